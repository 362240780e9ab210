#include "client/detail/srcDetailGantt.h"

#include "client/detail/srcDetailForm.h"
#include "client/detail/srcDetailTreeRows.h"
#include "client/detail/srcGantt.h"
#include "client/detail/srcGanttFrame.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/srcPrjDataTeam.h"
#include "platform/ui/GanttChart.h"

#include <QLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

TTaskViewNode* ViewNode(void* node) {
    return static_cast<TTaskViewNode*>(node);
}

// The window and its task-tree window as the controller sees them.
class TDetailGanttHost : public TGanttHost, public TGanttTree {
public:
    explicit TDetailGanttHost(TfrmDetail& window)
        : window_(window) { }

    TGanttTree* GanttTree() override { return window_.GetCtrlForm() ? this : nullptr; }
    bool IsGanttTabActive() const override { return window_.IsActiveTab(TfrmDetail::tabGantt); }
    bool IsWindowShown() const override { return window_.isVisible(); }
    bool IsCoordination() const override {
        return window_.Kind() == TDetailWindowRoles::dkCoordination;
    }
    void DisablePanels() override { window_.DisablePanels(); }
    void EnablePanels() override { window_.EnablePanels(); }
    void ShowProgressBar(bool show) override {
        show ? window_.ShowProgressBar() : window_.HideProgressBar();
    }
    QProgressBar* ProgressBar() override { return window_.pgbDetail; }

    std::vector<void*> Nodes() const override { return TreeRowNodes(window_.GetCtrlForm()); }
    int Level(void* node) const override { return ViewNode(node)->Level(); }
    // The view's own state: a tree expanded by the program need not mark its nodes.
    bool Expanded(void* node) const override {
        const TTaskTreeModel* model = treeModel();
        return model
            && window_.GetCtrlForm()->tvCtrlTasks->isExpanded(model->IndexOf(ViewNode(node)));
    }
    bool Selected(void* node) const override { return ViewNode(node)->Selected; }
    bool Focused(void* node) const override {
        const TfrmCtrl* ctrl = window_.GetCtrlForm();
        return ctrl && ctrl->tvCtrlTasks->CurrentNode() == node;
    }
    // A coordination row holds its team, member or team task instead of a record.
    TGantData* Record(void* node) const override {
        TTaskViewNode* n = ViewNode(node);
        return n->Record() ? n->Record() : n->Item;
    }
    TTaskBase* Task(void* node) const override {
        TTaskViewNode* n = ViewNode(node);
        return n->Record() ? n->Record() : dynamic_cast<TTaskBase*>(n->Item);
    }
    int RowKind(void* node) const override {
        const TGantData* item = ViewNode(node)->Item;
        return dynamic_cast<const TTeamData*>(item)  ? 1
            : dynamic_cast<const TTeamMemberData*>(item) ? 2
                                                         : 0;
    }
    TTaskBase* GetSelectedTask() override {
        TfrmCtrl* ctrl = window_.GetCtrlForm();
        return ctrl ? ctrl->GetSelectedTask() : nullptr;
    }
    void SelectTaskNode(void* node) override {
        if (TfrmCtrl* ctrl = window_.GetCtrlForm()) {
            ctrl->SelectTaskNode(ViewNode(node));
        }
    }
    void SyncGanttScroll() override {
        if (TfrmCtrl* ctrl = window_.GetCtrlForm()) {
            ctrl->FollowTopRow();
        }
    }
    void SetTopNode(void* node) override {
        const TTaskTreeModel* model = treeModel();
        if (model) {
            window_.GetCtrlForm()->tvCtrlTasks->scrollTo(
                model->IndexOf(ViewNode(node)), QAbstractItemView::PositionAtTop);
        }
    }
    int RowHeight() const override { return TreeRowHeight(window_.GetCtrlForm()); }
    void Repaint() override {
        if (TfrmCtrl* ctrl = window_.GetCtrlForm()) {
            ctrl->tvCtrlTasks->viewport()->update();
        }
    }

private:
    const TTaskTreeModel* treeModel() const {
        const TfrmCtrl* ctrl = window_.GetCtrlForm();
        return ctrl ? ctrl->tvCtrlTasks->TaskModel() : nullptr;
    }

    TfrmDetail& window_;
};

// The host is made before the controller that holds on to it.
struct TDetailGanttRoles {
    TDetailGanttRoles(TfrmDetail& window)
        : Host(window)
        , Body(new TfrGantt(window.pgGanttBody)) { }
    TDetailGanttHost Host;
    TfrGantt* Body; // the window's page owns it
};

class TDetailGantt : private TDetailGanttRoles, public TGanttProcess {
public:
    explicit TDetailGantt(TfrmDetail& window)
        : TDetailGanttRoles(window)
        , TGanttProcess(Host, *Body) { }
};

} // namespace

std::unique_ptr<TGanttTab> MakeDetailGantt(TfrmDetail& window) {
    auto gantt = std::make_unique<TDetailGantt>(window);
    TfrGantt& frame = gantt->Frame();
    if (!window.pgGanttBody->layout()) {
        auto* layout = new QVBoxLayout(window.pgGanttBody);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    window.pgGanttBody->layout()->addWidget(&frame);
    frame.btnSaveGant = window.btnSaveGant;
    frame.chkGantEditMode = window.chkGantEditMode;
    frame.chkGantSnapMode = window.chkGantSnapMode;
    frame.piGantEditMode = window.piGantEditMode;
    frame.piGantSnapMode = window.piGantSnapMode;
    frame.dtpGantStart = window.dtpGantStart;
    frame.dtpGantStop = window.dtpGantStop;
    frame.lblTimeLine = window.lblTimeLine;

    // The chart's own events that the window handles: the date under the mouse and menus.
    plat::GanttChart& chart = *frame.phGant;
    chart.OnAreaMouseDown = [&window](double date) { window.SetGanttPointDate(date); };
    chart.OnAreaMouseMove = [&window](double date) { window.ShowGanttTimeLine(date); };
    const auto menuOn = [](QWidget* source, QWidget* area, QMenu* menu) {
        QObject::connect(source, &QWidget::customContextMenuRequested, source,
            [area, menu](const QPoint& pos) { menu->popup(area->mapToGlobal(pos)); });
    };
    // Over the scale the Move and Zoom menu, over the area the modes.
    menuOn(chart.ScaleBar(), chart.ScaleBar(), window.popGantScaler);
    menuOn(&chart, chart.Area(), window.popGant);
    return gantt;
}
