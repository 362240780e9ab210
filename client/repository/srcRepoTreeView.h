#pragma once

#include "client/repository/srcRepoTree.h"

#include <QStandardItemModel>

#include <functional>

class TRepoFilterProc;
class QStandardItem;
class QTreeView;

// Roles of a visible tree's items: the directory record and the filter state index
// (4 matches, 2 child of a match, -1 plain).
constexpr int RepoDirRole = Qt::UserRole + 1;
constexpr int RepoStateRole = Qt::UserRole + 2;

TRepoDirInfo* DirOfItem(const QStandardItem* item);
TRepoDirInfo* DirOfIndex(const QModelIndex& index);
// The directory's item in its visible tree; nullptr for none or one the filter hides.
QStandardItem* ItemOfDir(const TRepoDirInfo* dir);

// The image of a node: roots 13-16 by active and locked, directories 0-7 by pairing and
// (server side) whether the file list needs reloading; current adds one.
int RepoNodeImageIndex(const TRepoDirInfo& dir, bool local, bool current);

// A side's visible tree, rebuilt from its full tree under the filter. GUI thread only.
class TRepoVisibleTree {
public:
    TRepoVisibleTree(TRepoDirTree& full, TRepoFilterProc& filter);

    QStandardItemModel& Model() { return model_; }
    QStandardItem* AddVisibleNode(QStandardItem* parent, int state, TRepoDirInfo& dir);
    void CopyVisibleChildren(QStandardItem* item, int state);
    void RebuildVisibleRoot(QStandardItem* root);
    void RebuildVisibleTree();
    // The roots' items again, for a full tree whose roots changed.
    void RebuildRoots();
    // Forgets every item below the root before a worker rebuilds the root's subtree.
    void DropChildren(QStandardItem* root);
    void Clear();
    // Every item's image again, after pairing or file lists changed.
    void RefreshIcons();
    std::function<QIcon(const TRepoDirInfo&)> IconOf;

private:
    void forget(QStandardItem* item);

    TRepoDirTree& full_;
    TRepoFilterProc& filter_;
    QStandardItemModel model_;
};

// The descendants of every selected node join the selection: all of them, or the filter's
// matches (state 4); a selected node's subtree is taken as a whole. The current node stays.
void SelectSubDirectories(QTreeView& tree, bool all);
// The descendants of every selected node leave the selection.
void UnselectSubDirectories(QTreeView& tree);

// Which items of the server tree's menu are enabled.
struct TServerTreeMenuState {
    bool Active = false, ActiveChecked = false, SelectSub = false, SelectFiltered = false;
    bool Create = false, RenameDelete = false, Download = false, CleanUp = false;
    bool CreateRoot = false, ModifyRoot = false, Lock = false, Unlock = false;
};
TServerTreeMenuState ServerTreeMenuState(bool hasNode, bool active, bool isRoot, bool admin,
    bool locked, bool filterApplied, bool treeHasNodes);

struct TLocalTreeMenuState {
    bool Common = false, SelectFiltered = false, NeedsServer = false, ChangeRootPath = false;
    bool RenameDelete = false;
};
TLocalTreeMenuState LocalTreeMenuState(
    bool hasNode, bool isRoot, bool fixed, bool filterApplied, bool serverHasNodes);

// The mouse rules of both trees: a plain click inside a multi-selection reduces it to the
// clicked node, and a drag that starts then takes the whole former selection again.
class TTreeMouseRules {
public:
    void MouseDown(const void* tree, bool left, bool shiftOrCtrl, bool onLabel);
    // Returns true when the selection is to be reduced to the clicked node.
    bool MouseUp(const void* tree, int selectedCount);
    // True when the set-aside nodes are to be selected again.
    bool StartDrag(const void* tree) const;
    bool EditRequest = false;

private:
    const void* tree_ = nullptr;
    bool modifiers_ = false;
    bool onLabel_ = false;
    bool setAside_ = false;
};
