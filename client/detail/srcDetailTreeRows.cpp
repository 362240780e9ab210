#include "client/detail/srcDetailTreeRows.h"

#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

std::vector<void*> TreeRowNodes(const TfrmCtrl* ctrl) {
    std::vector<void*> nodes;
    const TTaskTreeModel* model = ctrl ? ctrl->tvCtrlTasks->TaskModel() : nullptr;
    if (!model) {
        return nodes;
    }
    // Pre-order without recursion: deep trees stay off the stack.
    std::vector<TTaskViewNode*> pending;
    for (TTaskViewNode* n = model->FirstRoot(); n; n = n->NextSibling()) {
        pending.push_back(n);
    }
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        TTaskViewNode* n = pending.back();
        pending.pop_back();
        nodes.push_back(n);
        for (int i = n->ChildCount() - 1; i >= 0; --i) {
            pending.push_back(n->Child(i));
        }
    }
    return nodes;
}

int TreeRowHeight(const TfrmCtrl* ctrl) {
    const TTaskTreeModel* model = ctrl ? ctrl->tvCtrlTasks->TaskModel() : nullptr;
    if (!model || !model->FirstRoot()) {
        return 0;
    }
    const TTaskTreeView& view = *ctrl->tvCtrlTasks;
    const QRect first = view.visualRect(model->IndexOf(model->FirstRoot()));
    return first.height() > 0 ? first.height() : view.sizeHintForRow(0);
}

void LevelWithTreeRows(QWidget& above, const QWidget& rows, const QWidget& treeRows, int minAbove) {
    if (!above.isVisible() || !rows.isVisible() || !treeRows.isVisible()) {
        return;
    }
    // A height set before still waits for its layout, which would place the rows where the
    // offset already counts them: the places are read once the layouts have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int offset = treeRows.mapToGlobal(QPoint(0, 0)).y() - rows.mapToGlobal(QPoint(0, 0)).y();
    const int height = std::max(minAbove, above.height() + offset);
    if (height != above.height()) {
        above.setFixedHeight(height);
    }
}
