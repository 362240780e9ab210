#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The find dialog: text, match case, whole word and direction; Find Next reports the
// options as the find-option bits (FindOptions.h). Stays open until closed.
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);
    unsigned Options() const;

    QLineEdit* edtFind;
    QCheckBox* chkWholeWord;
    QCheckBox* chkMatchCase;
    QRadioButton* rbUp;
    QRadioButton* rbDown;
    QPushButton* btnFindNext;
    QPushButton* btnCancel;

signals:
    void Find();
};
