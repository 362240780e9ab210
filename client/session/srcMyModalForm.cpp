#include "client/session/srcMyModalForm.h"

#include "platform/ui/WindowFront.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QEventLoop>

struct TMyModalForm::Run {
    QEventLoop loop;
    int result = mrNone;
    bool alive = true;
};

TMyModalParentForm::TMyModalParentForm(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags) { }

bool TMyModalParentForm::CloseIfFree() {
    if (HasModalChild()) {
        return false;
    }
    close();
    return true;
}

void TMyModalParentForm::SetFocus() {
    TMyModalParentForm* inner = this;
    while (inner->ModalChild && inner->ModalChild->isVisible()) {
        inner = inner->ModalChild;
    }
    QWidget* target = inner->ModalDialog && inner->ModalDialog->isVisible()
        ? inner->ModalDialog.data()
        : static_cast<QWidget*>(inner);
    plat::RaiseAndActivate(*target);
    target->setFocus();
}

// A blocked window brought forward hands the focus on to the dialog in front of it.
void TMyModalParentForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && HasModalChild()) {
        SetFocus();
    }
}

TMyModalForm::TMyModalForm(TMyModalParentForm* parentForm)
    : TMyModalParentForm(parentForm, Qt::Dialog)
    , parentForm_(parentForm) { }

// A dialog destroyed while it runs ends its loop with the result it had.
TMyModalForm::~TMyModalForm() {
    if (run_) {
        run_->alive = false;
        run_->result = modalResult_;
        run_->loop.quit();
    }
}

void TMyModalForm::SetModalResult(int result) {
    modalResult_ = result;
    if (run_ && result != mrNone) {
        run_->loop.quit();
    }
}

void TMyModalForm::SetButtonModalResult(QAbstractButton* button, int result) {
    connect(button, &QAbstractButton::clicked, this, [this, result] { SetModalResult(result); });
}

void TMyModalForm::closeEvent(QCloseEvent* event) {
    if (modalResult_ == mrNone) {
        SetModalResult(mrCancel);
    }
    TMyModalParentForm::closeEvent(event);
}

int TMyModalForm::ShowPseudoModal() {
    QDrag::cancel();
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }

    QPointer<TMyModalParentForm> parent = parentForm_;
    QPointer<TMyModalForm> previous = parent ? parent->ModalChild : nullptr;
    if (parent) {
        parent->ModalChild = this;
    }
    // Window modality over the parent blocks the parent's window alone; disabling the
    // parent widget would disable this dialog with it.
    setWindowModality(Qt::WindowModal);
    modalResult_ = mrNone;
    show();

    Run run;
    run_ = &run;
    // The loop also ends when the program quits, which ends every nested loop.
    if (modalResult_ == mrNone) {
        run.loop.exec();
    }
    if (run.alive) {
        run_ = nullptr;
        if (modalResult_ == mrNone) {
            modalResult_ = mrCancel;
        }
        run.result = modalResult_;
        hide();
    }

    if (parent) {
        parent->ModalChild = previous;
        if (parent->isVisible()) {
            parent->SetFocus();
        }
    }
    return run.result;
}
