#pragma once

#include "client/session/srcMyModalForm.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// The one-line text prompt: a caption, a prompt and a value.
class TfrmInput : public TMyModalForm {
    Q_OBJECT
public:
    explicit TfrmInput(TMyModalParentForm* parentForm);

    // The prompt.
    void SetTitle(const QString& text);
    // The window caption and the prompt.
    void SetTitle(const QString& caption, const QString& prompt);
    QString GetValue() const;
    void SetValue(const QString& text);

    // An empty value is refused unless this is set.
    bool AllowEmpty = false;

    QLabel* lblTitle;
    QLineEdit* edtValue;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void FormCreate();
    void FormKeyDown(QKeyEvent* event);
    // Percent-decodes the value ("%" and two hex digits become that byte) and accepts it.
    void btnOkClick();
    void edtValueKeyUp(QKeyEvent* event);

protected:
    // The form sees every key before its controls do.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
