/*
 * Builds the item model that a tree view shows from a side's full tree, and holds the selection,
 * menu and mouse rules of those views. Each item stores its record's address and the record's
 * ViewNode points back, so the two are set and cleared together. A rebuild drops the items below a
 * root, copies the directories again with a filter state for each and then, with a filter on,
 * takes out branches without a match. Dropping an item writes to its record, so items must go
 * before the records they stand for.
 */
#include "client/repository/srcRepoTreeView.h"

#include "client/repository/srcRepoFilter.h"
#include "foundation/Unit_Utils.h"
#include "platform/core/AnsiCodec.h"

#include <QTreeView>

#include <vector>

TRepoDirInfo* DirOfItem(const QStandardItem* item) {
    return item ? reinterpret_cast<TRepoDirInfo*>(item->data(RepoDirRole).value<quintptr>())
                : nullptr;
}

TRepoDirInfo* DirOfIndex(const QModelIndex& index) {
    return index.isValid()
        ? reinterpret_cast<TRepoDirInfo*>(index.data(RepoDirRole).value<quintptr>())
        : nullptr;
}

QStandardItem* ItemOfDir(const TRepoDirInfo* dir) {
    return dir ? static_cast<QStandardItem*>(dir->ViewNode) : nullptr;
}

int RepoNodeImageIndex(const TRepoDirInfo& dir, bool local, bool current) {
    const TRepoDirNode* node = FullNodeOf(&dir);
    if (node && !node->Parent() && dir.RootInfo) {
        const bool locked = dir.RootInfo->Locked;
        return dir.RootInfo->Active ? (locked ? 15 : 13) : (locked ? 16 : 14);
    }
    // The three parts add up without overlap: an unpaired server directory that needs a reload
    // gives 4 + 2 = 6, and 7 when it is current.
    const bool paired = dir.GetTwinDir() != nullptr;
    const bool reload = !local && dir.NeedsReload();
    return (paired ? 0 : 4) + (reload ? 2 : 0) + (current ? 1 : 0);
}

TRepoVisibleTree::TRepoVisibleTree(TRepoDirTree& full, TRepoFilterProc& filter)
    : full_(full)
    , filter_(filter) { }

QStandardItem* TRepoVisibleTree::AddVisibleNode(
    QStandardItem* parent, int state, TRepoDirInfo& dir) {
    auto* item = new QStandardItem(plat::AnsiCodec::ToUnicode(dir.Name));
    // Only a rename request opens an editor (the views have no edit triggers).
    item->setEditable(true);
    item->setData(QVariant::fromValue(reinterpret_cast<quintptr>(&dir)), RepoDirRole);
    // A match overrides the state handed in, so a directory below a match that matches too gets 4
    // and not 2.
    const bool match = filter_.Applied && filter_.MatchDirectory(dir);
    item->setData(match ? 4 : state, RepoStateRole);
    if (IconOf) {
        item->setIcon(IconOf(dir));
    }
    if (match) {
        QFont font = item->font();
        font.setUnderline(true);
        item->setFont(font);
    }
    (parent ? parent : model_.invisibleRootItem())->appendRow(item);
    dir.ViewNode = item;
    return item;
}

void TRepoVisibleTree::CopyVisibleChildren(QStandardItem* item, int state) {
    // Depth-first without recursion: the server decides how deep a tree goes.
    struct Open {
        QStandardItem* item;
        int state;
    };
    std::vector<Open> open { { item, state } };
    while (!open.empty()) {
        const Open o = open.back();
        open.pop_back();
        TRepoDirNode* node = FullNodeOf(DirOfItem(o.item));
        if (!node) {
            continue;
        }
        for (TRepoDirNode* c = node->FirstChild(); c; c = c->NextSibling()) {
            QStandardItem* child = AddVisibleNode(o.item, o.state, *c->Record());
            // With HidesChildren the children are shown but not opened, so the copy ends one level
            // below the item it was called with.
            const bool hides = filter_.Applied && filter_.HidesChildren();
            if (!hides) {
                const int childState = child->data(RepoStateRole).toInt();
                // What the children inherit: below a match with ShowChildren on it is 2, which is
                // passed on to the levels beneath. Otherwise they take this level's state, which
                // starts as -1 in a call from RebuildVisibleRoot.
                open.push_back({ child,
                    filter_.DirFilter.ShowChildren && childState == 4 ? 2 : o.state });
            }
        }
    }
}

// Cuts the way back from the records to the items of this subtree. It writes through the stored
// addresses, so it has to run while items and records both exist; left out before a removal, it
// would leave ViewNode pointing at freed items.
void TRepoVisibleTree::forget(QStandardItem* item) {
    std::vector<QStandardItem*> open { item };
    while (!open.empty()) {
        QStandardItem* i = open.back();
        open.pop_back();
        if (TRepoDirInfo* dir = DirOfItem(i)) {
            dir->ViewNode = nullptr;
        }
        for (int r = 0; r < i->rowCount(); ++r) {
            open.push_back(i->child(r));
        }
    }
}

void TRepoVisibleTree::DropChildren(QStandardItem* root) {
    for (int r = 0; r < root->rowCount(); ++r) {
        forget(root->child(r));
    }
    root->removeRows(0, root->rowCount());
}

void TRepoVisibleTree::RebuildVisibleRoot(QStandardItem* root) {
    DropChildren(root);
    CopyVisibleChildren(root, -1);
    if (filter_.Applied) {
        // Branches without a match go bottom-up: children before their parents.
        std::vector<QStandardItem*> order;
        std::vector<QStandardItem*> open { root };
        while (!open.empty()) {
            QStandardItem* i = open.back();
            open.pop_back();
            order.push_back(i);
            for (int r = 0; r < i->rowCount(); ++r) {
                open.push_back(i->child(r));
            }
        }
        // order lists parents before their children, so read backwards it meets the children
        // first. With A below the root, B below A and no match, B goes as a leaf; A then has no
        // rows left and goes too, while the root stays. States 4 and 2 keep a directory.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            QStandardItem* i = *it;
            if (i != root && i->rowCount() == 0 && i->data(RepoStateRole).toInt() == -1) {
                forget(i);
                i->parent()->removeRow(i->row());
            }
        }
    }

}

void TRepoVisibleTree::RebuildVisibleTree() {
    for (int r = 0; r < model_.rowCount(); ++r) {
        RebuildVisibleRoot(model_.item(r));
    }
}

void TRepoVisibleTree::RebuildRoots() {
    Clear();
    for (TRepoDirNode* root = full_.FirstRoot(); root; root = root->NextSibling()) {
        AddVisibleNode(nullptr, -1, *root->Record());
    }

}

void TRepoVisibleTree::RefreshIcons() {
    if (!IconOf) {
        return;
    }
    std::vector<QStandardItem*> open;
    for (int r = 0; r < model_.rowCount(); ++r) {
        open.push_back(model_.item(r));
    }
    while (!open.empty()) {
        QStandardItem* i = open.back();
        open.pop_back();
        if (TRepoDirInfo* dir = DirOfItem(i)) {
            i->setIcon(IconOf(*dir));
        }
        for (int r = 0; r < i->rowCount(); ++r) {
            open.push_back(i->child(r));
        }
    }
}

void TRepoVisibleTree::Clear() {
    for (int r = 0; r < model_.rowCount(); ++r) {
        forget(model_.item(r));
    }
    model_.clear();
}

namespace {

// Every node below the index, in tree order.
void collectDescendants(const QAbstractItemModel& model, const QModelIndex& index,
    std::vector<QModelIndex>& out) {
    for (int r = 0; r < model.rowCount(index); ++r) {
        const QModelIndex child = model.index(r, 0, index);
        out.push_back(child);
        collectDescendants(model, child, out);
    }
}

// The selected nodes that no selected ancestor covers.
std::vector<QModelIndex> selectedTops(const QTreeView& tree) {
    const QAbstractItemModel& model = *tree.model();
    const QItemSelectionModel& selection = *tree.selectionModel();
    std::vector<QModelIndex> tops;
    std::vector<QModelIndex> open;
    // Rows are pushed last to first, so the stack gives them back in tree order.
    for (int r = model.rowCount() - 1; r >= 0; --r) {
        open.push_back(model.index(r, 0));
    }
    while (!open.empty()) {
        const QModelIndex i = open.back();
        open.pop_back();
        if (selection.isSelected(i)) {
            tops.push_back(i); // the walk goes on after its subtree
            continue;
        }
        for (int r = model.rowCount(i) - 1; r >= 0; --r) {
            open.push_back(model.index(r, 0, i));
        }
    }
    return tops;
}

} // namespace

void SelectSubDirectories(QTreeView& tree, bool all) {
    QItemSelectionModel& selection = *tree.selectionModel();
    const QModelIndex current = selection.currentIndex();
    QItemSelection add;
    // A selected node inside another is reached through the outer one, so no descendant is
    // collected twice.
    for (const QModelIndex& top : selectedTops(tree)) {
        std::vector<QModelIndex> below;
        collectDescendants(*tree.model(), top, below);
        for (const QModelIndex& i : below) {
            if (all || i.data(RepoStateRole).toInt() == 4) {
                add.select(i, i);
            }
        }
    }
    tree.setUpdatesEnabled(false);
    // One call for the whole batch, so listeners hear of one selection change instead of one for
    // each directory.
    selection.select(add, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate sets the current index without touching the selection just made.
    selection.setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    tree.setUpdatesEnabled(true);
}

void UnselectSubDirectories(QTreeView& tree) {
    QItemSelectionModel& selection = *tree.selectionModel();
    QItemSelection drop;
    for (const QModelIndex& top : selectedTops(tree)) {
        std::vector<QModelIndex> below;
        collectDescendants(*tree.model(), top, below);
        for (const QModelIndex& i : below) {
            drop.select(i, i);
        }
    }
    selection.select(drop, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

TServerTreeMenuState ServerTreeMenuState(bool hasNode, bool active, bool isRoot, bool admin,
    bool locked, bool filterApplied, bool treeHasNodes) {
    TServerTreeMenuState s;
    // Unlike the items that follow from a, this one does not need active to be set; with locked
    // set it takes an admin.
    s.Active = hasNode && (admin || !locked);
    s.ActiveChecked = hasNode && active;
    const bool a = hasNode && active;
    s.SelectSub = a;
    s.SelectFiltered = a && filterApplied;
    s.Create = a;
    s.RenameDelete = a && !isRoot;
    s.Download = a && treeHasNodes;
    s.CleanUp = a;
    s.CreateRoot = admin;
    s.ModifyRoot = admin && hasNode && isRoot;
    // Both build on ModifyRoot and split on locked, so at most one is enabled: an admin on a
    // locked root gets Unlock, and on a directory below it neither.
    s.Lock = s.ModifyRoot && !locked;
    s.Unlock = s.ModifyRoot && locked;
    return s;
}

TLocalTreeMenuState LocalTreeMenuState(
    bool hasNode, bool isRoot, bool fixed, bool filterApplied, bool serverHasNodes) {
    TLocalTreeMenuState s;
    if (!hasNode) {
        return s;
    }
    s.Common = true;
    s.SelectFiltered = filterApplied;
    s.NeedsServer = serverHasNodes;
    s.ChangeRootPath = isRoot && !fixed;
    s.RenameDelete = !isRoot;
    return s;
}

void TTreeMouseRules::MouseDown(const void* tree, bool left, bool shiftOrCtrl, bool onLabel) {
    EditRequest = false;
    tree_ = tree;
    modifiers_ = shiftOrCtrl;
    onLabel_ = left && onLabel;
}

bool TTreeMouseRules::MouseUp(const void* tree, int selectedCount) {
    if (tree != tree_) {
        return false;
    }
    // Three selected nodes and a plain left press on a label give true; with Shift or Ctrl held,
    // or with one node selected, it is false. The answer is kept for StartDrag, which comes later.
    setAside_ = onLabel_ && !modifiers_ && selectedCount > 1;
    return setAside_;
}

bool TTreeMouseRules::StartDrag(const void* tree) const {
    return tree == tree_ && setAside_;
}
