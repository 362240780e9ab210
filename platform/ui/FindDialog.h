#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

// The find dialog: text, match case, whole word and direction; Find Next reports the
// options as the find-option bits (FindOptions.h). Stays open until closed.
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);
    unsigned Options() const;
    // Moves the dialog off the view's selection, above or below it, when it covers it.
    void KeepClearOf(const QTextEdit& view);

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

// Where a dialog at `dialog` goes so that it leaves `found` free (all in screen
// coordinates): where it is when it does not cover it, else just below it, else just
// above it, within the screen.
QPoint FindDialogPlace(const QRect& dialog, const QRect& found, const QRect& screen);
