// The strip of opened windows along the window's bottom edge.
#include "client/detail/srcDetailForm.h"

#include "client/detail/srcDetailRules.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcTaskTreeView.h"
#include "platform/ui/DragScroll.h"
#include "platform/ui/WindowFront.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTabBar>

void TfrmDetail::SetOpenedTabs(const QStringList& captions, int selected) {
    const QSignalBlocker block(tsProjects);
    while (tsProjects->count() > 0) {
        tsProjects->removeTab(0);
    }
    for (int i = 0; i < captions.size(); ++i) {
        tsProjects->addTab(captions[i]);
        // The board images: a coordination view shows a team, a search view a magnifier;
        // their tabs carry no name, so the mouse tells which window it is.
        switch (tsProjectsGetImageIndex(i)) {
        case 20:
            tsProjects->setTabIcon(i, style()->standardIcon(QStyle::SP_DirHomeIcon));
            tsProjects->setTabToolTip(i, QStringLiteral("Coordinate"));
            break;
        case 19:
            tsProjects->setTabIcon(i, style()->standardIcon(QStyle::SP_FileDialogContentsView));
            tsProjects->setTabToolTip(i, QStringLiteral("Search"));
            break;
        default:
            break;
        }
    }
    tsProjects->setCurrentIndex(selected);
    // A tab bar that is not shown does not tell the window's layout that its tabs changed,
    // and once its size was asked for it does not when it shows either: the layout would
    // keep the empty strip's height of 0.
    tsProjects->updateGeometry();
}

int TfrmDetail::ProjectTabCount() const {
    return host_ ? host_->DetailViewCount() : 0;
}

TfrmDetail* TfrmDetail::DetailAt(int index) const {
    TDetailView* view = host_ ? host_->GetDetailView(index) : nullptr;
    return view ? qobject_cast<TfrmDetail*>(view->Window()) : nullptr;
}

int TfrmDetail::tsProjectsGetImageIndex(int index) const {
    TDetailView* view = host_ ? host_->GetDetailView(index) : nullptr;
    return view ? ProjectTabImage(view->Kind()) : -1;
}

int TfrmDetail::tabAt(QPoint pos) const {
    return tsProjects->tabAt(pos);
}

void TfrmDetail::tsProjectsMouseUp(Qt::MouseButton button, QPoint pos) {
    popupTab_ = tabAt(pos);
    TDetailView* view = host_ ? host_->GetDetailView(popupTab_) : nullptr;
    if (button == Qt::LeftButton) {
        if (view != nullptr && view->Window() != this) {
            host_->ShowDetailView(view, true);
        }
    } else if (button == Qt::RightButton) {
        piCloseProject->setEnabled(view != nullptr);
        popProjectTab->popup(tsProjects->mapToGlobal(pos));
    }
}

void TfrmDetail::piCloseProjectClick() {
    TDetailView* view = host_ ? host_->GetDetailView(popupTab_) : nullptr;
    if (auto* form = view ? qobject_cast<TMyModalParentForm*>(view->Window()) : nullptr) {
        form->CloseIfFree();
    }
}

void TfrmDetail::piCloseAllProjectClick() {
    for (int i = ProjectTabCount() - 1; i >= 0; --i) {
        TDetailView* view = host_->GetDetailView(i);
        if (auto* form = view ? qobject_cast<TMyModalParentForm*>(view->Window()) : nullptr) {
            form->CloseIfFree();
        }
    }
}

void TfrmDetail::ShowProjectTab(int index) {
    TDetailView* view = host_ ? host_->GetDetailView(index) : nullptr;
    if (view == nullptr) {
        return;
    }
    if (view->Window() != this) {
        host_->ShowDetailView(view, true);
    }
    view->FocusTaskTree();
}

bool TfrmDetail::tsProjectsDragOver(QObject* source, QPoint pos) {
    // A drag from a view that scrolls by itself carries the view in its drag object.
    if (auto* dragObject = qobject_cast<TMyDragObject*>(source)) {
        source = dragObject->SourceView;
    }
    const QWidget* logList = LogsProc ? LogsProc->LogList() : nullptr;
    const QObject* tree = ctrl_ ? ctrl_->tvCtrlTasks : nullptr;
    if (source == nullptr || (source != logList && source != tree)) {
        return false;
    }
    TfrmDetail* window = DetailAt(tabAt(pos));
    if (window == nullptr) {
        return false;
    }
    // Containers move only inside one main project.
    if (source == tree && window->GetCtrlForm()->GetPNo() != ctrl_->GetPNo()) {
        HideDropTargetCtrl();
        return false;
    }
    ShowDropTargetCtrl(window);
    return true;
}

void TfrmDetail::ShowDropTargetCtrl(TfrmDetail* window) {
    if (window == dropTarget_) {
        return;
    }
    HideDropTargetCtrl();
    if (window == this || window == nullptr || !window->GetCtrlForm()) {
        return;
    }
    dropTarget_ = window;
    // The other task-tree window opens where this one stands, a little offset.
    TfrmCtrl* target = window->GetCtrlForm();
    if (ctrl_) {
        ctrl_->SaveGeometry();
    }
    target->LoadGeometry();
    // Client rectangles, as the task-tree windows keep their geometry.
    target->setGeometry(target->geometry().translated(20, 20));
    target->show();
    // Shown as a window the person turns to, it comes in front of this one's tree: a window
    // manager keeps a new window that does not take the activation below the active one.
    plat::RaiseAndActivate(*target);
}

void TfrmDetail::HideDropTargetCtrl() {
    TfrmCtrl* target = dropTarget_ ? dropTarget_->GetCtrlForm() : nullptr;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (target && menu && menu->parentWidget() && menu->parentWidget()->window() == target) {
        // The drag ended with a drop on the other tree, whose move menu stands over it: the
        // tree goes when the menu does.
        connect(
            menu, &QMenu::aboutToHide, this,
            [this, window = QPointer<TfrmDetail>(dropTarget_)] {
                if (window && window == dropTarget_) {
                    window->GetCtrlForm()->hide();
                    dropTarget_ = nullptr;
                }
            },
            Qt::SingleShotConnection);
        return;
    }
    if (target) {
        const bool hadKeys = target->isActiveWindow();
        target->hide();
        if (hadKeys && ctrl_) {
            ctrl_->TakeActivationBack();
        }
    }
    dropTarget_ = nullptr;
}

bool TfrmDetail::projectStripEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        tsProjectsMouseUp(mouse->button(), mouse->position().toPoint());
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const QMimeData* mime = drag->mimeData();
        const bool accept = plat::ViewDrag::IsInternalDrag(mime)
            && tsProjectsDragOver(plat::ViewDrag::SourceOf(mime), drag->position().toPoint());
        accept ? drag->acceptProposedAction() : drag->ignore();
        return true;
    }
    case QEvent::Drop:
        event->ignore();
        return true;
    default:
        return false;
    }
}
