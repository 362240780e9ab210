/*
 * Presents a node tree to Qt's views, with each index carrying its node's pointer, so that index
 * and node convert into each other without a search. A change outside the update bracket is
 * announced on its own as inserted, removed, moved or changed rows. Inside the bracket these
 * announcements are dropped, because the reset at the outermost end makes the views read
 * everything again. Node pointers held by indexes are valid only while the node exists, which is
 * why removals are announced before the node is deleted.
 */
#include "client/tasks/srcTaskTreeModel.h"

#include "platform/core/AnsiCodec.h"

#include <QCoreApplication>
#include <QThread>

// The clamp keeps every section below columns_ inside the two-element arrays for header images and
// captions.
TTaskTreeModel::TTaskTreeModel(int columns, QObject* parent)
    : QAbstractItemModel(parent)
    , columns_(std::clamp(columns, 1, 2)) { }

TTaskTreeModel::~TTaskTreeModel() = default;

// Before an application object exists there is no GUI thread to compare with, so the check passes.
// A violation ends the process through qFatal.
void TTaskTreeModel::requireGuiThread() const {
    if (QCoreApplication::instance()
        && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qFatal("A task tree model was changed off the GUI thread");
    }
}

void TTaskTreeModel::BeginUpdate() {
    requireGuiThread();
    // Only the step from 0 to 1 opens the reset; nested calls just count, and the matching last
    // EndUpdate closes it.
    if (updateDepth_++ == 0) {
        beginResetModel();
    }
}

void TTaskTreeModel::EndUpdate() {
    requireGuiThread();
    // An EndUpdate without a matching begin changes nothing, so the depth cannot go below 0.
    if (updateDepth_ > 0 && --updateDepth_ == 0) {
        endResetModel();
    }
}

TTaskViewTree& TTaskTreeModel::EditTree() {
    requireGuiThread();
    if (updateDepth_ == 0) {
        qFatal("A task tree was changed outside its update bracket");
    }
    return tree_;
}

TTaskViewNode* TTaskTreeModel::AddNode(
    TTaskViewNode* parent, TTaskInfo* record, int stateIndex, bool first) {
    requireGuiThread();
    if (updateDepth_ > 0) {
        return tree_.Add(parent, first, record, stateIndex);
    }
    const QModelIndex parentIndex = IndexOf(parent);
    // The row is worked out before the node is added, because Qt must hear of an insertion before
    // it happens. Appending to three children announces row 3.
    const int row = first ? 0 : rowCount(parentIndex);
    beginInsertRows(parentIndex, row, row);
    TTaskViewNode* node = tree_.Add(parent, first, record, stateIndex);
    endInsertRows();
    return node;
}

void TTaskTreeModel::DeleteNode(TTaskViewNode* node) {
    requireGuiThread();
    if (updateDepth_ > 0) {
        tree_.Delete(node);
        return;
    }
    // Parent and row are read while the node still exists; after the deletion neither could be
    // asked for.
    const QModelIndex parentIndex = IndexOf(node->Parent());
    beginRemoveRows(parentIndex, node->Row(), node->Row());
    tree_.Delete(node);
    endRemoveRows();
}

void TTaskTreeModel::Clear() {
    BeginUpdate();
    tree_.Clear();
    EndUpdate();
}

void TTaskTreeModel::SortAll(const std::function<int(TTaskViewNode*, TTaskViewNode*)>& compare) {
    requireGuiThread();
    // Inside the bracket the coming reset covers the new order, so persistent indexes need no care
    // here.
    const bool announce = updateDepth_ == 0;
    QModelIndexList before;
    std::vector<std::pair<TTaskViewNode*, int>> held;
    if (announce) {
        // Views may create persistent indexes in answer to this signal to remember their state, so
        // the list is fetched only afterwards.
        emit layoutAboutToBeChanged();
        before = persistentIndexList();
        held.reserve(static_cast<std::size_t>(before.size()));
        // A persistent index stores a row that the sort makes stale, while the node pointer
        // survives it. Holding node and column lets IndexOf read the new row later: a node moved
        // from row 4 to row 0 gets its index at row 0.
        for (const QModelIndex& i : before) {
            held.emplace_back(NodeOf(i), i.column());
        }
    }
    // Every sibling list once: the holder's, then each node's with children.
    tree_.SortChildren(nullptr, compare);
    tree_.ForEach([&](TTaskViewNode* n) {
        // A single child needs no sorting. The walk reaches a node before its children, so sorting
        // them now neither skips nor repeats any.
        if (n->ChildCount() > 1) {
            tree_.SortChildren(n, compare);
        }
        return true;
    });
    if (announce) {
        QModelIndexList after;
        after.reserve(before.size());
        for (const auto& [node, column] : held) {
            after.push_back(IndexOf(node, column));
        }
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }
}

void TTaskTreeModel::NodeChanged(TTaskViewNode* node) {
    requireGuiThread();
    // The range spans all columns, since a mark affects both the Name and the Owner cell.
    if (node && updateDepth_ == 0) {
        emit dataChanged(IndexOf(node, 0), IndexOf(node, columns_ - 1));
    }
}

void TTaskTreeModel::AllNodesChanged() {
    requireGuiThread();
    // An empty tree has no row 0, so there would be no valid index to announce.
    if (updateDepth_ > 0 || tree_.IsEmpty()) {
        return;
    }
    // A range of rows repaints the whole view.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columns_ - 1));
}

// A null node gives the invalid index, Qt's sign for the root. The parent of a top-level node
// comes out that way, because Parent() hides the holder.
QModelIndex TTaskTreeModel::IndexOf(const TTaskViewNode* node, int column) const {
    return node ? createIndex(node->Row(), column, const_cast<TTaskViewNode*>(node))
                : QModelIndex();
}

TTaskViewNode* TTaskTreeModel::NodeOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<TTaskViewNode*>(index.internalPointer()) : nullptr;
}

void TTaskTreeModel::SetHeaderImage(int section, int image) {
    // An unknown section or an unchanged image returns without a signal, sparing the header a
    // repaint.
    requireGuiThread();
    if (section < 0 || section >= columns_
        || headerImages_[static_cast<std::size_t>(section)] == image) {
        return;
    }
    headerImages_[static_cast<std::size_t>(section)] = image;
    emit headerDataChanged(Qt::Horizontal, section, section);
}

int TTaskTreeModel::HeaderImage(int section) const {
    return section >= 0 && section < columns_ ? headerImages_[static_cast<std::size_t>(section)]
                                              : NoImage;
}

void TTaskTreeModel::SetHeaderImageSource(std::function<QIcon(int)> source) {
    headerImageSource_ = std::move(source);
}

// The invalid index stands for the hidden holder, so the top level is read like any other list of
// children.
TTaskViewNode* TTaskTreeModel::nodeAt(const QModelIndex& parent) const {
    return parent.isValid() ? NodeOf(parent) : const_cast<TTaskViewTree&>(tree_).Holder();
}

QModelIndex TTaskTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 has children, as Qt's tree views expect; rowCount keeps to the same rule.
    if (column < 0 || column >= columns_ || (parent.isValid() && parent.column() != 0)) {
        return {};
    }
    TTaskViewNode* child = nodeAt(parent)->Child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex TTaskTreeModel::parent(const QModelIndex& child) const {
    TTaskViewNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TTaskTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) {
        return 0;
    }
    return nodeAt(parent)->ChildCount();
}

int TTaskTreeModel::columnCount(const QModelIndex&) const {
    return columns_;
}

QVariant TTaskTreeModel::data(const QModelIndex& index, int role) const {
    TTaskViewNode* node = NodeOf(index);
    if (!node) {
        return {};
    }
    switch (role) {
    case StateIndexRole:
        return node->StateIndex;
    case NodeRole:
        return QVariant::fromValue(static_cast<void*>(node));
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (const TTaskInfo* task = node->Record()) {
            // The same OwnerNo test as in DecideTaskRow, so the text given out here matches the
            // painted one.
            if (index.column() == 1) {
                return task->OwnerNo > 0 ? plat::AnsiCodec::ToUnicode(task->OwnerID) : QString();
            }
            // One column means the mini-tree, which shows the bare name; the displayed tree adds
            // the version.
            return plat::AnsiCodec::ToUnicode(
                columns_ == 1 ? task->Name : task->GetCaptionWithVersion());
        }
        return {};
    default:
        return {};
    }
}

QVariant TTaskTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return captions_[static_cast<std::size_t>(section)];
    }
    // An icon needs both a source and an image set for the section; otherwise the header gets no
    // decoration.
    if (role == Qt::DecorationRole && headerImageSource_ && HeaderImage(section) != NoImage) {
        return headerImageSource_(HeaderImage(section));
    }
    if (role == Qt::TextAlignmentRole && section == 1) {
        return QVariant::fromValue(Qt::AlignCenter);
    }
    return {};
}

Qt::ItemFlags TTaskTreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
