#include "client/tasks/srcCtrl.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcWindowPlace.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcTaskTreeView.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/WindowFront.h"
#include "platform/ui/ZQSpliter.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>

#include <optional>
#include <utility>
#include <vector>

namespace {

// Rows of the visible tree before the node in document order: the grid's row of it.
int absoluteIndex(const TTaskViewNode* node, const TTaskTreeModel& model) {
    int index = 0;
    int found = -1;
    model.Tree().ForEach([&](TTaskViewNode* n) {
        if (n == node) {
            found = index;
            return false;
        }
        ++index;
        return true;
    });
    return found;
}

// The node's descendants in document order, one row each: whether each is visible, every
// node between it and the node being expanded.
std::vector<bool> ShownBelow(const TTaskViewNode& node) {
    std::vector<bool> shown;
    std::vector<const TTaskViewNode*> stack;
    for (const TTaskViewNode* c = node.LastChild(); c; c = c->PrevSibling()) {
        stack.push_back(c);
    }
    while (!stack.empty()) {
        const TTaskViewNode* d = stack.back();
        stack.pop_back();
        bool visible = true;
        for (const TTaskViewNode* p = d->Parent(); p && visible;
             p = p == &node ? nullptr : p->Parent()) {
            visible = p->Expanded;
        }
        shown.push_back(visible);
        for (const TTaskViewNode* c = d->LastChild(); c; c = c->PrevSibling()) {
            stack.push_back(c);
        }
    }
    return shown;
}

} // namespace

// Scrolling and expanding in step with the detail window ----------------------------------

TTaskViewNode* TfrmCtrl::topVisibleNode() const {
    return TTaskTreeModel::NodeOf(tvCtrlTasks->indexAt(QPoint(1, 1)));
}

void TfrmCtrl::treeScrolled() {
    HideRenameEditor(false);
    FollowTopRow();
}

void TfrmCtrl::FollowTopRow() {
    TTaskTreeModel* model = tvCtrlTasks->TaskModel();
    if (!DetailWindow || !model || !model->FirstRoot()) {
        return;
    }
    const TTaskViewNode* top = topVisibleNode();
    if (!top) {
        return;
    }
    // Found once, and only for a follower that follows now.
    std::optional<int> row;
    for (TTreeRowFollower* follower : DetailWindow->RowFollowers()) {
        if (follower->Following()) {
            if (!row) {
                row = absoluteIndex(top, *model);
            }
            follower->FollowTopRow(top->Record(), *row);
        }
    }
}

void TfrmCtrl::FollowRowList() {
    if (DetailWindow) {
        TellRowFollowers(*DetailWindow, &TTreeRowFollower::FollowRows);
    }
}

void TfrmCtrl::FollowExpand(TTaskViewNode* node, bool expanded) {
    TTaskTreeModel* model = tvCtrlTasks->TaskModel();
    if (!DetailWindow || !node || !model) {
        return;
    }
    std::optional<std::pair<int, std::vector<bool>>> rows;
    for (TTreeRowFollower* follower : DetailWindow->RowFollowers()) {
        if (!follower->Following()) {
            continue;
        }
        if (!rows) {
            rows.emplace(absoluteIndex(node, *model), ShownBelow(*node));
        }
        follower->FollowExpand(node->Record(), expanded, rows->first, rows->second);
    }
}

// Header -----------------------------------------------------------------------------------

bool TfrmCtrl::SetHeaderSectionWidth(int index, int width) {
    if (!hcTask->model() || hcTask->count() < 2) {
        return false;
    }
    TNameColumnLimits limits;
    limits.Indent = tvCtrlTasks->indentation();
    limits.DeepestLevel = DeepestLevel;
    limits.IconWidth = TaskImages().Width();
    limits.HeaderClientWidth = tvCtrlTasks->viewport()->width();
    const int fitted = index == 1 ? OwnerColumnWidth(width) : NameColumnWidth(width, limits);
    if (hcTask->sectionSize(index) == fitted) {
        return false;
    }
    hcTask->resizeSection(index, fitted);
    return true;
}

void TfrmCtrl::FitHeaderSections(bool fromRight, bool repaint) {
    HideRenameEditor(false);
    if (headerGuard_ || !hcTask->model() || hcTask->count() < 2) {
        return;
    }
    headerGuard_ = true;
    const int client = tvCtrlTasks->viewport()->width();
    // The Owner column keeps its width; the Name column takes the rest, its names cut with "...".
    bool changed = SetHeaderSectionWidth(
        0, fromRight ? client - hcTask->sectionSize(1) : hcTask->sectionSize(0));
    changed = SetHeaderSectionWidth(1, client - hcTask->sectionSize(0)) || changed;
    if (repaint && changed) {
        tvCtrlTasks->viewport()->update();
    }
    headerGuard_ = false;
}

void TfrmCtrl::sectionResized() {
    FitHeaderSections(false, true);
}

// Geometry and docking ---------------------------------------------------------------------

void TfrmCtrl::setSplitterCollapsed(bool collapsed) {
    if (collapsed && !spBody->Collapsed()) {
        spBody->Collapse();
    } else if (!collapsed && spBody->Collapsed()) {
        spBody->Expand();
    }
}

void TfrmCtrl::LoadGeometry() {
    if (!PositionConfig) {
        return;
    }
    TPositionConfig& positions = *PositionConfig;
    if (!positions.PrjToolRect.IsSaved()) {
        positions.DetailDocked = false;
    }
    // A frame rectangle, placed as the detail window places its own (a docked pair moves
    // as one).
    const QList<QRect> areas = ScreenAreas();
    const QRect rect = CtrlWindowRect(positions.PrjToolRect, areas, plat::FormScaleOf(*this));
    // Only a saved detail window docks, so it needs no default.
    const QRect detail = SavedRectOnScreen(positions.DetailRect, QRect(), areas);
    // The window's minimum comes from its layout, which a window not shown yet has not
    // applied: the rectangle given is the one the window then keeps.
    if (layout()) {
        layout()->activate();
    }
    const QWidget* detailWindow = DetailWindow ? DetailWindow->Window() : nullptr;
    SetFrameGeometry(*this,
        PairOnScreen({ rect, LeastFrameSize(*this) },
            { detail, detailWindow ? LeastFrameSize(*detailWindow) : QSize() },
            positions.DetailDocked && positions.DetailRect.IsSaved(), areas)
            .Left);
    if (positions.TaskCateWidth > 1) {
        pnlLeftBody->resize(positions.TaskCateWidth, pnlLeftBody->height());
        pnlBody->layout()->invalidate();
    }
    setSplitterCollapsed(ClientConfig && !ClientConfig->TaskCateVisible);
    fitLeftPane();
    // A tree not shown yet has not its width: its columns wait for it.
    pendingOwnerWidth_ = positions.TreeColumnWidth;
    if (tvCtrlTasks->isVisible()) {
        applyColumnWidths();
    }
}

void TfrmCtrl::applyColumnWidths() {
    const int owner = std::exchange(pendingOwnerWidth_, 0);
    // Each width as given: the fitting of one must not take the other's.
    headerGuard_ = true;
    SetHeaderSectionWidth(0, tvCtrlTasks->viewport()->width() - owner);
    SetHeaderSectionWidth(1, owner);
    headerGuard_ = false;
    tvCtrlTasks->viewport()->update();
}

void TfrmCtrl::fitLeftPane() {
    // Before the window is shown the body has not its width yet.
    if (spBody->Collapsed() || !isVisible()) {
        return;
    }
    const int width = FittedLeftPaneWidth(
        pnlLeftBody->width(), pnlBody->width(), spBody->width(), plat::FormScaleOf(*this));
    if (width != pnlLeftBody->width()) {
        pnlLeftBody->resize(width, pnlLeftBody->height());
        plat::Realign(pnlBody);
    }
}

void TfrmCtrl::SaveGeometry() {
    if (!PositionConfig) {
        return;
    }
    TPositionConfig& positions = *PositionConfig;
    const QRect g = FrameRectOf(*this);
    positions.PrjToolRect = { g.left(), g.top(), g.width(), g.height() };
    if (ClientConfig) {
        ClientConfig->TaskCateVisible = !spBody->Collapsed();
    }
    positions.TaskCateWidth = spBody->Collapsed() ? spBody->RestoreSize() : pnlLeftBody->width();
    if (hcTask->model() && hcTask->count() > 1) {
        positions.TreeColumnWidth = hcTask->sectionSize(1);
    }
}

void TfrmCtrl::moveEvent(QMoveEvent* event) {
    TMyModalParentForm::moveEvent(event);
    if (isVisible() && !userMoving_) {
        sizeMoveTimer_.start();
    }
}

void TfrmCtrl::resizeEvent(QResizeEvent* event) {
    TMyModalParentForm::resizeEvent(event);
    if (isVisible() && !userMoving_) {
        sizeMoveTimer_.start();
    }
}

void TfrmCtrl::changeEvent(QEvent* event) {
    TMyModalParentForm::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) {
        return;
    }
    if (!isActiveWindow()) {
        HideRenameEditor(false);
        return;
    }
    // Its detail window comes forward with it, just below it.
    QWidget* detail = DetailWindow ? DetailWindow->Window() : nullptr;
    if (detail && detail->isVisible() && !detail->isMinimized()) {
        plat::RaiseWindow(*detail);
        plat::RaiseWindow(*this);
    }
}

void TfrmCtrl::ExitSizeMove() {
    if (!DetailWindow) {
        return;
    }
    QWidget* detail = DetailWindow->Window();
    if (!detail) {
        return;
    }
    const QRect d = detail->frameGeometry();
    const QRect c = frameGeometry();
    const bool docked = DocksToDetail(d.left(), c.left(), c.width());
    if (PositionConfig) {
        PositionConfig->DetailDocked = docked;
    }
    if (docked) {
        SetBoundsAboveTaskbar(d.left() - c.width(), d.top(), d.height());
    }
}

void TfrmCtrl::SetBoundsAboveTaskbar(int left, int top, int height) {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect whole = screen->geometry();
    const QRect work = screen->availableGeometry();
    TTaskbarPlace bar;
    bar.AtBottom = work.bottom() < whole.bottom();
    bar.Left = whole.left();
    bar.Right = whole.right() + 1;
    bar.Top = work.bottom() + 1;
    // The window moves by its frame, framed yet or not; the guard keeps its own move from
    // docking again.
    userMoving_ = true;
    const int fitted = HeightAboveTaskbar(bar, left, top, height);
    SetFrameGeometry(*this, QRect(left, top, FrameRectOf(*this).width(), fitted));
    userMoving_ = false;
}
