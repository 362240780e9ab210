#pragma once

#include "client/tasks/srcTaskRowDelegate.h"
#include "client/tasks/srcTaskTreeModel.h"

#include <QTreeView>

// A view of the mini-tree or the displayed tree. The nodes' expanded and selected marks and
// the view agree both ways: a rebuilt model shows the marks, the user's clicks set them.
class TTaskTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TTaskTreeView(QWidget* parent = nullptr);

    void SetTaskModel(TTaskTreeModel* model);
    TTaskTreeModel* TaskModel() const { return model_; }
    // The delegate that draws the rows; the view also asks it for the band left of them.
    void SetRowDelegate(TTaskRowDelegate* delegate);
    TTaskRowDelegate* RowDelegate() const { return delegate_; }

    TTaskViewNode* CurrentNode() const { return TTaskTreeModel::NodeOf(currentIndex()); }
    // Scrolls so that the node stands about a third of a page from the top.
    void ScrollNodeToThird(TTaskViewNode* node);
    // Every selected node opens or closes with its whole subtree.
    void ExpandSelectedSubtrees(bool expand);
    // The first node in the multi-selection, in document order.
    TTaskViewNode* FirstSelectedNode() const;

signals:
    // Rows were added, removed or reordered, or the model was reset; the view has taken
    // the change and shows the nodes' expanded marks.
    void rowListChanged();

protected:
    void drawBranches(
        QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    void showMarks();
    void takeSelection(const QItemSelection& selected, const QItemSelection& deselected);

    TTaskTreeModel* model_ = nullptr;
    TTaskRowDelegate* delegate_ = nullptr;
    bool showingMarks_ = false;
};
