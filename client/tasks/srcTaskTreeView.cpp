/*
 * Keeps a tree view and the flags stored in its model's nodes in step, in both directions. After a
 * model reset, showMarks puts the nodes' expanded and selected flags onto the view; from then on
 * the view's signals write changes back into the nodes. SetTaskModel makes these connections, and
 * the methods that walk or scroll the tree return early without a model.
 */
#include "client/tasks/srcTaskTreeView.h"

#include "platform/ui/TreeNodes.h"

#include <QHeaderView>
#include <QScrollBar>

TTaskTreeView::TTaskTreeView(QWidget* parent)
    : QTreeView(parent) {
    setRootIsDecorated(false);
    // ScrollNodeToThird relies on equal heights, as it measures row 0 only.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setIndentation(19);
    setExpandsOnDoubleClick(true);
}

void TTaskTreeView::SetTaskModel(TTaskTreeModel* model) {
    if (model_) {
        disconnect(model_, nullptr, this, nullptr);
    }
    model_ = model;
    // Comes before the connections: it installs a new selection model, and it connects the view's
    // own reset handling first, so showMarks runs after a reset has dropped the old expansion.
    setModel(model);
    if (!model) {
        return;
    }
    // The mini-tree has no header.
    setHeaderHidden(model->columnCount() == 1);
    connect(model, &QAbstractItemModel::modelReset, this, &TTaskTreeView::showMarks);
    // After the marks: whoever follows the rows reads which are hidden.
    connect(model, &QAbstractItemModel::modelReset, this, &TTaskTreeView::rowListChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TTaskTreeView::rowListChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TTaskTreeView::rowListChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TTaskTreeView::rowListChanged);
    connect(this, &QTreeView::expanded, this, [](const QModelIndex& index) {
        if (TTaskViewNode* node = TTaskTreeModel::NodeOf(index)) {
            node->Expanded = true;
        }
    });
    connect(this, &QTreeView::collapsed, this, [](const QModelIndex& index) {
        if (TTaskViewNode* node = TTaskTreeModel::NodeOf(index)) {
            node->Expanded = false;
        }
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &TTaskTreeView::takeSelection);
    // The model may already be filled, in which case no reset follows to apply its flags.
    showMarks();
}

// The view does not take ownership in setItemDelegate, so the delegate must outlive its use here.
void TTaskTreeView::SetRowDelegate(TTaskRowDelegate* delegate) {
    delegate_ = delegate;
    setItemDelegate(delegate);
}

void TTaskTreeView::showMarks() {
    if (!model_) {
        return;
    }
    // The select call below raises selectionChanged; this flag keeps takeSelection from writing
    // the change back into the nodes being shown.
    showingMarks_ = true;
    QItemSelection selection;
    model_->Tree().ForEach([&](TTaskViewNode* node) {
        if (node->Expanded && node->HasChildren()) {
            setExpanded(model_->IndexOf(node), true);
        }
        if (node->Selected) {
            const QModelIndex index = model_->IndexOf(node);
            selection.select(index, index.siblingAtColumn(model_->columnCount() - 1));
        }
        return true;
    });
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    showingMarks_ = false;
}

void TTaskTreeView::takeSelection(
    const QItemSelection& selected, const QItemSelection& deselected) {
    if (showingMarks_ || !model_) {
        return;
    }
    for (const auto& [range, on] :
        { std::pair { deselected, false }, std::pair { selected, true } }) {
        for (const QModelIndex& index : range.indexes()) {
            // A selected row yields one index per column, so only column 0 is used and each row
            // sets its node once.
            if (TTaskViewNode* node = TTaskTreeModel::NodeOf(index); node && index.column() == 0) {
                node->Selected = on;
            }
        }
    }
}

TTaskViewNode* TTaskTreeView::FirstSelectedNode() const {
    TTaskViewNode* found = nullptr;
    if (model_) {
        model_->Tree().ForEach([&](TTaskViewNode* node) {
            found = node->Selected ? node : nullptr;
            return !found;
        });
    }
    return found;
}

void TTaskTreeView::ScrollNodeToThird(TTaskViewNode* node) {
    if (!node || !model_) {
        return;
    }
    // The size hint is -1 when there is no row, hence the lower bound of 1 for the division. A
    // viewport of 300 pixels with rows of 20 gives 15 rows.
    const int rowHeight = std::max(1, sizeHintForRow(0));
    const int rows = viewport()->height() / rowHeight;
    if (TTaskViewNode* top = ThirdTopNode(node, rows)) {
        scrollTo(model_->IndexOf(top), QAbstractItemView::PositionAtTop);
    }
}

void TTaskTreeView::drawBranches(
    QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    if (delegate_) {
        delegate_->PaintBand(*painter, rect, index, indentation());
    } else {
        QTreeView::drawBranches(painter, rect, index);
    }
}

void TTaskTreeView::ExpandSelectedSubtrees(bool expand) {
    if (!model_) {
        return;
    }
    TTaskViewNode* n = model_->FirstRoot();
    while (n) {
        if (!n->Selected) {
            n = NextNodeInTreeOrder(n);
            continue;
        }
        // A null end means the subtree reaches the end of the tree. Continuing from here skips
        // selected nodes inside the subtree, which the loop already covers. The Expanded flags are
        // written by the handlers connected in SetTaskModel, not here.
        TTaskViewNode* end = NextNodeAfterSubtree(n);
        for (TTaskViewNode* d = n; d && d != end; d = NextNodeInTreeOrder(d)) {
            setExpanded(model_->IndexOf(d), expand);
        }
        n = end;
    }
}
