#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class TMyModalForm;

// The results a dialog closes with.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

// A top-level window over which pseudo-modal dialogs can open: such a dialog blocks this
// window (and any dialog between) but leaves every other window of the program usable.
// Keep top-level windows free of parents among each other, or a dialog over one would
// block its relatives too.
class TMyModalParentForm : public QWidget {
    Q_OBJECT
public:
    explicit TMyModalParentForm(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);

    bool HasModalChild() const { return ModalChild != nullptr || ModalDialog != nullptr; }
    // Refuses (false) while a pseudo-modal dialog is open over the window; otherwise closes it.
    bool CloseIfFree();
    // Focuses the innermost open dialog over this window, or the window itself.
    void SetFocus();

    // The dialog shown pseudo-modally over this window now.
    QPointer<TMyModalForm> ModalChild;
    // A dialog of the class library's kind shown modally over this window alone now (the
    // user picker, which one window owns and another may ask for).
    QPointer<QWidget> ModalDialog;

protected:
    void changeEvent(QEvent* event) override;
};

// A dialog shown over its parent form; it is also owned by it.
class TMyModalForm : public TMyModalParentForm {
    Q_OBJECT
public:
    explicit TMyModalForm(TMyModalParentForm* parentForm);
    ~TMyModalForm() override;

    // Blocks the parent and runs the program's events until a modal result is set or the
    // dialog is destroyed (then the result it had, possibly mrNone); mrCancel when the
    // program is quitting. The dialog is hidden at the end; the caller reads its values
    // and frees it. Other windows keep working meanwhile and may have changed.
    int ShowPseudoModal();

    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result);
    // A button that sets the modal result when clicked.
    void SetButtonModalResult(QAbstractButton* button, int result);

    TMyModalParentForm* ParentForm() const { return parentForm_; }

protected:
    // Closing the window (title bar, Alt+F4) answers mrCancel.
    void closeEvent(QCloseEvent* event) override;

private:
    struct Run;

    QPointer<TMyModalParentForm> parentForm_;
    int modalResult_ = mrNone;
    Run* run_ = nullptr;
};
