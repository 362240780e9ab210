/*
 * Turns a project's records into a tree that owns them and derives two views that point at the
 * same records. LoadProject reads the stream, BuildFullTree links the records and trims them by
 * rights, and TakeFullTree installs the result. BuildMiniTree then copies the flagged nodes with
 * their ancestors, and BuildDisplayedTree copies the full subtrees of the nodes selected there, so
 * it needs a mini-tree built from the current full tree. The views are emptied before the records
 * they show are freed or replaced.
 */
#include "client/tasks/srcTaskTreeProc.h"

#include "client/tasks/srcTaskTreeView.h"
#include "foundation/Unit_Strm.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcPrjData.h"

#include <algorithm>

namespace {

// The named sub-record as a record of its own; empty when it is missing.
struct SubRecord {
    // Must stay declared before the record, which is constructed over these bytes: members are
    // initialised in order of declaration.
    plat::MemoryStream bytes;
    TStreamData record { bytes };

    SubRecord(TStreamData& info, std::string_view name) {
        info.ReadStreamByName(bytes, name);
        record.Rewind();
    }
};

} // namespace

// The header marks are the only memory of the previous sort. With images {mark, none, none}, a
// click on section 1 gives column 1 and {none, mark, none}; a click on section 0 leaves the
// default column 2 and no mark, as does a section number outside the list.
TSortChoice ChooseSortColumn(const std::vector<int>& sectionImages, int clickedSection) {
    TSortChoice choice;
    choice.SectionImages.assign(sectionImages.size(), TTaskTreeModel::NoImage);
    for (int i = 0; i < static_cast<int>(sectionImages.size()); ++i) {
        if (i == clickedSection
            && sectionImages[static_cast<std::size_t>(i)] == TTaskTreeModel::NoImage) {
            choice.SortColumn = static_cast<uint8_t>(i);
            choice.SectionImages[static_cast<std::size_t>(i)] = SortMarkImage;
        }
    }
    return choice;
}

// Orders 5 and 3 give 3 - 5 = -2 and so -1: the task of order 5 goes first.
int CompareByOrder(const TTaskInfo& task1, const TTaskInfo& task2) {
    // 64 bits: the difference of two int32 order values can overflow int32.
    const int64_t d = int64_t(task2.Order) - int64_t(task1.Order);
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

int CompareTaskNodes(const TTaskInfo& task1, bool topLevel1, const TTaskInfo& task2, bool topLevel2,
    uint8_t sortColumn) {
    // Two top-level nodes count as equal, so a stable sort leaves them in the order they had,
    // whatever the column.
    if (topLevel1 && topLevel2) {
        return 0;
    }
    // One task without StatusIconMode is enough to compare the pair by order; the column matters
    // only when both have it.
    if (!task1.StatusIconMode || !task2.StatusIconMode) {
        return CompareByOrder(task1, task2);
    }
    int result = 0;
    switch (sortColumn) {
    case 0:
        result = CompareNatural(task1.Name, task2.Name);
        return result != 0 ? result : CompareNatural(task1.ClassID, task2.ClassID);
    case 1:
        result = CompareNatural(task1.OwnerID, task2.OwnerID);
        if (result == 0) {
            result = CompareNatural(task1.ClassID, task2.ClassID);
        }
        return result != 0 ? result : CompareNatural(task1.Name, task2.Name);
    case 2:
        return CompareByOrder(task1, task2);
    default:
        return 0;
    }
}

std::string FormatStatusText(int filtered, int displayed, int total) {
    return "Filtered: " + std::to_string(filtered) + ", Displayed: " + std::to_string(displayed)
        + ", Total: " + std::to_string(total) + " Container(s)";
}

TTaskTreeProc::TTaskTreeProc()
    : fullTree_(std::make_unique<TTaskFullTree>()) { }

TTaskTreeProc::~TTaskTreeProc() {
    Clear();
}

// Relies on the entries of one owner standing together and on BuildIndex having run. With owners
// 0, 0, 4, 4, 7, task 4 gets entries 2 and 3 and the loop stops at 7. A negative position adds
// nothing. The task receives copies, so the list may be discarded afterwards.
void TTaskTreeProc::AttachEntries(const TPrjUserAdvList& entries, TTaskInfo& task) {
    for (int i = entries.FindContainer(task.No); i >= 0 && i < entries.Count(); ++i) {
        const TPrjUser* entry = entries.GetUser(i);
        if (entry->OwnerNo != task.No) {
            break;
        }
        task.Permissions.Add(std::make_unique<TPrjUser>(*entry));
    }
}

TTaskInfo* TTaskTreeProc::LoadProject(TTaskFullTree& tree, TPrjSvc* prjSvc, TStreamData& info,
    const TLoginIdentity& login, const StatusSink& status) {
    auto project = std::make_unique<TTaskInfo>(prjSvc);
    {
        SubRecord prjInfo(info, "PrjInfo");
        project->ReadFromStream(prjInfo.record);
    }
    // Number 0 ties the root to the rest: entries of owner 0 go to the project, and records with
    // parent number 0 become its children in BuildFullTree. It is set after reading, which could
    // fill in another number, and before AttachEntries.
    project->No = 0;

    TPrjUserAdvList entries;
    {
        SubRecord users(info, "USERS");
        ReadCountedEntries<TPrjUser>(users.record, users.record.ReadIntegerByName("CNT"),
            [&](std::unique_ptr<TPrjUser> entry) { entries.Add(std::move(entry)); });
    }
    entries.BuildIndex();
    AttachEntries(entries, *project);

    std::vector<std::unique_ptr<TTaskInfo>> loaded;
    {
        SubRecord tasks(info, "TASKS");
        ReadCountedEntries<TTaskInfo>(tasks.record, tasks.record.ReadIntegerByName("CNT"),
            [&](std::unique_ptr<TTaskInfo> task) {
                task->PrjSvc = prjSvc;
                // BuildFullTree receives no entry list, so each record must carry its own entries
                // before it is handed over.
                AttachEntries(entries, *task);
                loaded.push_back(std::move(task));
            });
    }
    if (status) {
        status(project->Name + " : " + "Setting permissions...");
    }
    return BuildFullTree(tree, std::move(project), std::move(loaded), login);
}

TTaskInfo* TTaskTreeProc::BuildFullTree(TTaskFullTree& tree, std::unique_ptr<TTaskInfo> project,
    std::vector<std::unique_ptr<TTaskInfo>> loaded, const TLoginIdentity& login) {
    // Where the run of each parent number starts: only the first run of a parent is placed.
    // The starts sorted by parent (first run first), looked up by binary search.
    std::vector<int32_t> parents(loaded.size());
    std::vector<std::pair<int32_t, std::size_t>> runs;
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        // Copied because records leave the list while it is still being walked. Sorting inside a
        // run does not disturb the copy, as a run has a single parent number.
        parents[i] = loaded[i]->ParentNo;
        // Parent numbers 0, 0, 5, 0 give the runs (0, 0), (5, 2) and (0, 3); a lookup of 0 finds
        // position 0, so the record at position 3 is not placed.
        if (i == 0 || parents[i] != parents[i - 1]) {
            runs.emplace_back(parents[i], i);
        }
    }
    // A parent's children stand as the displayed tree shows them, the higher order value
    // first, those of equal value as they came: the moves read a container's neighbours and
    // a parent's first child here, and a server that sent a run in another order would have
    // them name other containers than the person sees beside the one moved.
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto begin = loaded.begin() + static_cast<std::ptrdiff_t>(runs[r].second);
        const auto end = r + 1 < runs.size()
            ? loaded.begin() + static_cast<std::ptrdiff_t>(runs[r + 1].second)
            : loaded.end();
        std::stable_sort(begin, end, [](const auto& a, const auto& b) {
            return a && b ? CompareByOrder(*a, *b) < 0 : a && !b;
        });
    }
    // Sorted only now, because the loop above needs the runs in list order to see where each one
    // ends.
    std::stable_sort(
        runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto runOf = [&](int32_t key) {
        const auto found = std::lower_bound(runs.begin(), runs.end(), key,
            [](const auto& run, int32_t k) { return run.first < k; });
        // A number without children yields the list's size, which the loop below takes as a
        // finished run.
        return found != runs.end() && found->first == key ? found->second : loaded.size();
    };

    TTaskFullNode* top = tree.Add(nullptr, false, std::move(project));
    top->Record()->FullTreeNode = top;

    // Depth first with an explicit stack. A record leaves the load list when placed, so none
    // is placed twice: duplicate numbers, a record that is its own parent and cycles end.
    // Numbers are positive; a record numbered 0 or below would find the root's own
    // children again and is never placed.
    struct Open {
        TTaskFullNode* node;
        int32_t key;
        std::size_t next;
    };
    // Each entry holds a node, its number and the position of its next child. With records 1 and 2
    // below 0 and record 3 below 1, the order of placing is 1, 3, 2.
    std::vector<Open> open { { top, 0, runOf(0) } };
    while (!open.empty()) {
        Open& at = open.back();
        if (at.next >= loaded.size() || parents[at.next] != at.key) {
            open.pop_back();
            continue;
        }
        std::unique_ptr<TTaskInfo>& task = loaded[at.next++];
        if (!task || task->No <= 0) {
            continue;
        }
        const int32_t no = task->No;
        TTaskFullNode* node = tree.Add(at.node, false, std::move(task));
        node->Record()->FullTreeNode = node;
        // The push may move the stack's storage and leave the reference "at" dangling, so it is
        // not used after this.
        open.push_back({ node, no, runOf(no) });
    }
    loaded.clear();

    // Rights are computed once all nodes are in place and before DropInvisibleLeaves, which
    // decides by them.
    TCalcPermission(login).CalcTree(top);
    TTaskInfo* result = top->Record();
    if (!login.IsAdmin && !DropInvisibleLeaves(tree, top)) {
        // The top node was deleted, so the record pointer fetched above must not be returned.
        result = nullptr;
    }
    // The tree may hold other projects too, so a default is set only when nothing in the whole
    // tree is selected.
    if (TTaskFullNode* first = tree.FirstRoot()) {
        bool anySelected = false;
        tree.ForEach([&](TTaskFullNode* n) { return !(anySelected = n->Selected); });
        if (!anySelected) {
            first->Selected = true;
        }
    }
    return result;
}

// A node is deleted only from its parent, after the walk has left it, so n stays valid. If B lies
// below A below the top and none has a right, A deletes B, the top finds A a leaf and deletes it,
// and the top is tested last. A node without rights stays while something visible remains below
// it.
bool TTaskTreeProc::DropInvisibleLeaves(TTaskFullTree& tree, TTaskFullNode* top) {
    auto invisibleLeaf
        = [](TTaskFullNode* n) { return !n->HasChildren() && !HasAnyRight(n->Record()->Rights); };
    // From the subtree's last node back to its top: children are done before their parent,
    // so a parent whose children have all gone is tested after them.
    TTaskFullNode* n = top;
    while (n->HasChildren()) {
        n = n->LastChild();
    }
    for (;;) {
        if (n->HasChildren()) {
            tree.DeleteChildrenIf(n, invisibleLeaf);
        }
        if (n == top) {
            break;
        }
        n = PrevNodeInTreeOrder(n);
    }
    if (invisibleLeaf(top)) {
        tree.Delete(top);
        return false;
    }
    return true;
}

// The views are emptied before the assignment frees the old tree. A null argument installs an
// empty tree, so fullTree_ does not become null here.
void TTaskTreeProc::TakeFullTree(std::unique_ptr<TTaskFullTree> tree) {
    displayedTree_.Clear();
    miniTree_.Clear();
    fullTree_ = tree ? std::move(tree) : std::make_unique<TTaskFullTree>();
}

void TTaskTreeProc::Clear() {
    // The views go first: they must never show a record that is gone.
    displayedTree_.Clear();
    miniTree_.Clear();
    fullTree_->Clear();
}

TTaskFullNode* TTaskTreeProc::AddFullNode(
    TTaskFullNode* parent, std::unique_ptr<TTaskInfo> task, bool first) {
    TTaskFullNode* node = fullTree_->Add(parent, first, std::move(task));
    node->Record()->FullTreeNode = node;
    return node;
}

TTaskViewNode* TTaskTreeProc::AddDisplayedNode(
    TTaskViewNode* parent, TTaskInfo* task, int32_t& deepestLevel, bool first, int stateIndex) {
    TTaskViewNode* node = displayedTree_.AddNode(parent, task, stateIndex, first);
    deepestLevel = std::max(deepestLevel, node->Level());
    return node;
}

// No list and an empty list differ: without a list the top-level nodes are selected, with an empty
// one nothing is.
void TTaskTreeProc::InitMiniNode(
    TTaskViewNode* node, int stateIndex, const std::optional<std::vector<int32_t>>& keptNumbers) {
    node->StateIndex = stateIndex;
    TTaskInfo* task = node->Record();
    // Tells links of this build from older ones: a record that is not copied this time keeps its
    // earlier number.
    task->MiniTreeGeneration = MiniTreeGeneration;
    task->MiniTreeNode = node;
    if (keptNumbers) {
        node->Selected
            = std::find(keptNumbers->begin(), keptNumbers->end(), task->No) != keptNumbers->end();
    } else {
        node->Selected = node->Parent() == nullptr;
    }
    node->Expanded = true;
}

void TTaskTreeProc::BuildMiniTree(const std::optional<std::vector<int32_t>>& keptNumbers) {
    ++MiniTreeGeneration;
    if (fullTree_->IsEmpty()) {
        return;
    }
    // The full tree in document order, each node with its parent's position; from the last
    // node back, a flagged node keeps itself and its ancestors. Only what is kept is copied.
    std::vector<TTaskFullNode*> order;
    std::vector<int> parentAt;
    fullTree_->ForEach([&](TTaskFullNode* f) {
        int parent = -1;
        if (TTaskFullNode* p = f->Parent()) {
            // The parent is the nearest earlier node one level up: walk the parents' chain.
            for (parent = static_cast<int>(order.size()) - 1;
                 order[static_cast<std::size_t>(parent)] != p;) {
                // For nodes R, A, A1, B in this order, B starts at position 2 (A1), steps to 1 (A)
                // and then to 0 (R), its parent.
                parent = parentAt[static_cast<std::size_t>(parent)];
            }
        }
        order.push_back(f);
        parentAt.push_back(parent);
        return true;
    });
    std::vector<char> keep(order.size(), 0);
    // Children come after their parent in this order, so going backwards a mark reaches the parent
    // before the parent is tested, and one pass carries it to the root.
    for (std::size_t i = order.size(); i-- > 0;) {
        if (order[i]->Record()->MiniTreeRoot) {
            keep[i] = 1;
        }
        if (keep[i] && parentAt[i] >= 0) {
            keep[static_cast<std::size_t>(parentAt[i])] = 1;
        }
    }

    miniTree_.BeginUpdate();
    TTaskViewTree& mini = miniTree_.EditTree();
    mini.Clear();
    std::vector<TTaskViewNode*> copies(order.size(), nullptr);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (!keep[i]) {
            continue;
        }
        // Ancestors of a kept node are kept and come earlier, so the parent's copy already exists.
        TTaskViewNode* parent
            = parentAt[i] >= 0 ? copies[static_cast<std::size_t>(parentAt[i])] : nullptr;
        TTaskViewNode* node
            = mini.Add(parent, false, order[i]->Record(), static_cast<int>(tnsPlain));
        copies[i] = node;
        InitMiniNode(node, order[i]->Record()->MiniTreeRoot ? tnsMarked : tnsPlain, keptNumbers);
    }
    miniTree_.EndUpdate();
    if (miniView_) {
        miniView_->ScrollNodeToThird(miniView_->FirstSelectedNode());
    }
}

// Uses its own stack, so deep trees do not exhaust the call stack. All children of a node are
// added in one pass, which keeps siblings in order although the subtrees are filled in later, the
// last one first.
void TTaskTreeProc::CopySubtree(TTaskFullNode* from, TTaskViewNode* to, int32_t& deepestLevel) {
    TTaskViewTree& shown = displayedTree_.EditTree();
    struct Open {
        TTaskFullNode* from;
        TTaskViewNode* to;
        int32_t level; // of the children
    };
    std::vector<Open> open { { from, to, to->Level() + 1 } };
    while (!open.empty()) {
        // Taken by value, since the entry is removed at once and the pushes below may reuse its
        // place.
        const Open at = open.back();
        open.pop_back();
        for (TTaskFullNode* c = at.from->FirstChild(); c; c = c->NextSibling()) {
            TTaskViewNode* copy = shown.Add(at.to, false, c->Record(), static_cast<int>(tnsPlain));
            copy->Expanded = c->Expanded;
            copy->Selected = c->Selected;
            deepestLevel = std::max(deepestLevel, at.level);
            if (c->HasChildren()) {
                open.push_back({ c, copy, at.level + 1 });
            }
        }
    }
}

void TTaskTreeProc::BuildDisplayedTree(int32_t& deepestLevel) {
    displayedTree_.BeginUpdate();
    TTaskViewTree& shown = displayedTree_.EditTree();
    TTaskViewNode* n = miniTree_.FirstRoot();
    while (n) {
        if (!n->Selected) {
            n = NextNodeInTreeOrder(n);
            continue;
        }
        TTaskInfo* task = n->Record();
        TTaskViewNode* top = shown.Add(nullptr, false, task, static_cast<int>(tnsPlain));
        deepestLevel = std::max(deepestLevel, 0);
        if (TTaskFullNode* full = FullNodeOf(*task)) {
            CopySubtree(full, top, deepestLevel);
            top->Selected = full->Selected;
        }
        top->Expanded = true;
        // CopySubtree has brought in the whole subtree, so selected nodes inside it are skipped;
        // visiting them would show the same containers twice.
        n = NextNodeAfterSubtree(n);
    }
    displayedTree_.EndUpdate();
}

void TTaskTreeProc::SortByColumn(int clickedSection) {
    std::vector<int> images;
    for (int i = 0; i < displayedTree_.columnCount(); ++i) {
        images.push_back(displayedTree_.HeaderImage(i));
    }
    const TSortChoice choice = ChooseSortColumn(images, clickedSection);
    // Must be set before SortAll, because Compare reads it.
    SortColumn = choice.SortColumn;
    for (int i = 0; i < static_cast<int>(choice.SectionImages.size()); ++i) {
        displayedTree_.SetHeaderImage(i, choice.SectionImages[static_cast<std::size_t>(i)]);
    }
    displayedTree_.SortAll([this](TTaskViewNode* a, TTaskViewNode* b) { return Compare(a, b); });
}

// Top level means having no parent in the displayed tree, so a container picked from deep inside a
// project counts as top-level here.
int TTaskTreeProc::Compare(TTaskViewNode* node1, TTaskViewNode* node2) const {
    if (!node1->Record() || !node2->Record()) {
        return 0;
    }
    return CompareTaskNodes(*node1->Record(), node1->Parent() == nullptr, *node2->Record(),
        node2->Parent() == nullptr, SortColumn);
}

std::string TTaskTreeProc::GetStatusText(int filteredCount) const {
    return FormatStatusText(filteredCount, displayedTree_.Tree().Count(), fullTree_->Count());
}
