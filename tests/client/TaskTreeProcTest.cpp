/*
 * Follows a project from its bytes to the trees the user sees. LoadProject reads the records into
 * a full tree that holds only what the login may see; it needs no builder object and may run on a
 * worker thread. A TTaskTreeProc then takes the full tree over, builds the mini tree from the
 * flagged containers and their ancestors, and copies the subtrees picked there into the displayed
 * tree, which it can sort by name, owner or order. Each step rests on the one before, so the tests
 * call them in that order. Most results are compared as text, with children in parentheses.
 */
#include "client/tasks/srcTaskTreeProc.h"
#include "foundation/Unit_Strm.h"
#include "platform/ui/TaskPaths.h"
#include "tests/client/TestUsers.h"
#include "tests/peer/ProjectInfoGen.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using peer::ContainerSpec;
using peer::EntrySpec;
using peer::ProjectInfo;

namespace {

using testusers::Me;
// "IR" alone, not inherited; and "IR" with "IP".
constexpr const char* ReadNotInherited = "000000000000000000100000";
constexpr const char* ReadInherit = "000000000000000000100010";
// Only "IP" and "GR": neither counts as a right to see a container.
constexpr const char* InheritGrant = "000000000000000000000011";

// An empty name becomes "c" and the number, so container 4 is "c4". Parent 0 is the project.
ContainerSpec Entry(int32_t no, int32_t parent, std::string name = {}) {
    ContainerSpec c;
    c.no = no;
    c.parentNo = parent;
    c.name = name.empty() ? "c" + std::to_string(no) : name;
    return c;
}

ContainerSpec Ordered(int32_t no, int32_t parent, int32_t order) {
    ContainerSpec c = Entry(no, parent);
    c.order = order;
    return c;
}

EntrySpec MyRight(int32_t containerNo, const char* rights = ReadNotInherited) {
    return { containerNo, Me, 1, rights };
}

// The login has the user number that MyRight puts into its entries, so those entries apply to it.
// With admin set, the entries do not matter for what is seen.
TLoginIdentity Login(bool admin) {
    TLoginIdentity login;
    login.UserNo = Me;
    login.IsAdmin = admin;
    return login;
}

// The tree as text: each node's number, its children in parentheses.
template <class Node> std::string TreeShape(Node* first) {
    std::string out;
    for (Node* n = first; n; n = n->NextSibling()) {
        out += std::to_string(n->Record()->No);
        if (n->HasChildren()) {
            out += "(" + TreeShape(n->FirstChild()) + ")";
        }
        if (n->NextSibling()) {
            out += " ";
        }
    }
    return out;
}

// The result of one load. It lives on the heap as a whole because the records keep the address of
// svc, which must not change when the result is handed back to the test.
struct Loaded {
    TPrjSvc svc;
    std::unique_ptr<TTaskFullTree> tree = std::make_unique<TTaskFullTree>();
    TTaskInfo* project = nullptr;
    std::string status;
};

std::unique_ptr<Loaded> LoadTree(const std::string& bytes, bool admin) {
    auto loaded = std::make_unique<Loaded>();
    plat::MemoryStream stream(bytes);
    TStreamData record(stream);
    // The callback overwrites the text with each report, so status ends up with the last one.
    // Stream and record are gone when this function returns; the tree has its own records by then.
    loaded->project = TTaskTreeProc::LoadProject(*loaded->tree, &loaded->svc, record, Login(admin),
        [&](const std::string& text) { loaded->status = text; });
    return loaded;
}

std::unique_ptr<Loaded> LoadTree(const ProjectInfo& info, bool admin) {
    return LoadTree(info.Bytes(), admin);
}

// Project "P" with the containers 1 > 2 > 3 > 4, and 5 beside 1.
ProjectInfo Chain() {
    ProjectInfo info;
    info.project.name = "P";
    // Children of one parent stand next to each other, 1 and 5 under the project first. The loader
    // takes the children of a container from one unbroken run, so listing 5 at the end would lose
    // it.
    info.tasks = { Entry(1, 0), Entry(5, 0), Entry(2, 1), Entry(3, 2), Entry(4, 3) };
    return info;
}

} // namespace

TEST(TaskTreeProcLoad, ProjectRecordEntriesAndStatusText) {
    ProjectInfo info = Chain();
    info.project.no = 99; // the project record is number 0 whatever it says
    // The entries are grouped by container as well. Two belong to the project and one to container
    // 2, which are the counts expected below; the one on container 3 is for another number than
    // the login's.
    info.entries = { { 0, Me, 1, ReadInherit }, { 0, 8, 1, ReadNotInherited },
        { 2, Me, 1, ReadNotInherited }, { 3, 9, 3, ReadNotInherited } };
    auto loaded = LoadTree(info, false);
    // Stops the test here if nothing was loaded, since the lines below go through the pointer.
    ASSERT_NE(loaded->project, nullptr);
    EXPECT_EQ(loaded->project->No, 0);
    EXPECT_EQ(loaded->project->PrjSvc, &loaded->svc);
    EXPECT_EQ(loaded->project->Permissions.Count(), 2);
    EXPECT_EQ(loaded->status, "P : Setting permissions...");
    TTaskFullNode* c2 = loaded->tree->FirstRoot()->FirstChild()->FirstChild();
    EXPECT_EQ(c2->Record()->No, 2);
    EXPECT_EQ(c2->Record()->Permissions.Count(), 1);
    EXPECT_EQ(c2->Record()->PrjSvc, &loaded->svc);
    // Record and node point to each other. The builder relies on this link to get from a record to
    // its place in the full tree.
    EXPECT_EQ(c2->Record()->FullTreeNode, c2);
    EXPECT_TRUE(HasAnyRight(c2->Record()->Rights));
    EXPECT_TRUE(loaded->tree->FirstRoot()->Selected);
}

// One project, the entries that apply to it and the tree that must come out of both for the given
// login.
struct VisibilityCase {
    const char* name;
    std::vector<ContainerSpec> tasks;
    std::vector<EntrySpec> entries;
    bool admin;
    const char* shape; // "" : the tree is empty
};

class TaskTreeProcVisibility : public ::testing::TestWithParam<VisibilityCase> { };

TEST_P(TaskTreeProcVisibility, TreeShape) {
    const VisibilityCase& c = GetParam();
    ProjectInfo info;
    info.project.name = "P";
    info.tasks = c.tasks;
    info.entries = c.entries;
    auto loaded = LoadTree(info, c.admin);
    EXPECT_EQ(TreeShape(loaded->tree->FirstRoot()), c.shape);
    // The project pointer and the tree go together: where no container may be seen the loader
    // returns null and leaves the tree empty.
    EXPECT_EQ(loaded->project != nullptr, !std::string(c.shape).empty());
}

// A right shows its container and the path up to the project, not what lies beside or below: with
// the right on 3 alone, 4 and 5 are missing. If the right is inherited from 2, then 3 and 4 are
// shown too. In the separated run, 3 comes after a child of 1 and 4 after a child of the project,
// so both have left their runs and only "0(1(2))" remains.
INSTANTIATE_TEST_SUITE_P(Cases, TaskTreeProcVisibility,
    ::testing::Values(
        VisibilityCase { "AdminSeesEverything", Chain().tasks, {}, true, "0(1(2(3(4))) 5)" },
        VisibilityCase { "RightThreeLevelsDownShowsThePath", Chain().tasks, { MyRight(3) }, false,
            "0(1(2(3)))" },
        VisibilityCase { "InheritedRightShowsTheSubtree", Chain().tasks,
            { MyRight(2, ReadInherit) }, false, "0(1(2(3(4))))" },
        VisibilityCase { "NoRightAnywhereIsEmpty", Chain().tasks, {}, false, "" },
        VisibilityCase { "InheritAndGrantAloneAreNoRight", Chain().tasks,
            { MyRight(4, InheritGrant) }, false, "" },
        VisibilityCase { "RightOnTheProjectOnly", Chain().tasks, { MyRight(0) }, false, "0" },
        VisibilityCase { "OrphanIsNotShown", { Entry(1, 0), Entry(2, 40) }, {}, true, "0(1)" },
        VisibilityCase { "SeparatedRunIsNotPlaced",
            { Entry(1, 0), Entry(2, 1), Entry(3, 0), Entry(4, 1) }, {}, true, "0(1(2))" },
        VisibilityCase { "RecordNumberedZeroIsRefused", { Entry(1, 0), Entry(0, 0), Entry(2, 0) },
            {}, true, "0(1 2)" },
        VisibilityCase {
            "OwnParentIsRefused", { Entry(1, 0), Entry(2, 2), Entry(3, 1) }, {}, true, "0(1(3))" },
        VisibilityCase {
            "CycleIsNeverReached", { Entry(1, 0), Entry(2, 3), Entry(3, 2) }, {}, true, "0(1)" },
        VisibilityCase { "DuplicateNumberPlacesTheChildrenOnce",
            { Entry(1, 0), Entry(1, 0), Entry(2, 1) }, {}, true, "0(1(2) 1)" },
        // As the displayed tree shows them: the higher order first, equals as they came.
        VisibilityCase { "SiblingsStandHigherOrderFirst",
            { Ordered(1, 0, 10), Ordered(2, 0, 30), Ordered(3, 0, 10), Ordered(4, 2, 5),
                Ordered(5, 2, 7) },
            {}, true, "0(2(5 4) 1 3)" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TaskTreeProcLoad, SeparatedEntryRunIsNotAttached) {
    ProjectInfo info = Chain();
    // Container 1 has entries in first and third place with one for 2 between them. Only the first
    // run is attached, so the count is 1 and not 2.
    info.entries = { MyRight(1), MyRight(2), MyRight(1, ReadInherit) };
    auto loaded = LoadTree(info, true);
    EXPECT_EQ(loaded->tree->FirstRoot()->FirstChild()->Record()->Permissions.Count(), 1);
}

// Input whose counts, length or depth do not match an ordinary project. The bytes come from a
// function so that the long stream is made when its case runs and not when the cases are
// registered. The node count includes the project.
struct HostileCase {
    const char* name;
    std::function<std::string()> bytes;
    int nodes;
};

class TaskTreeProcHostile : public ::testing::TestWithParam<HostileCase> { };

// The deep chain's linear work takes a fraction of a second of the thread's CPU time (other
// processes on a loaded machine do not count), a few seconds under the sanitizers; work that
// grew with the square of the depth would take minutes.
constexpr auto HostileBound = std::chrono::milliseconds(testsupport::kHangGuardMs);
// Work that made a nested call per level would need 200000 frames on the stack, so this depth also
// shows that loading, building, sorting and clearing go through the tree without recursion.
constexpr int32_t DeepChainDepth = 200000;

// Each ends normally and quickly; the sanitizer builds see no fault or leak.
TEST_P(TaskTreeProcHostile, EndsQuickly) {
    // The bytes are made before the clock starts, so only the loader and the builder are measured.
    const std::string bytes = GetParam().bytes();
    const auto start = testsupport::ThreadCpuTime();
    auto loaded = LoadTree(bytes, true);
    EXPECT_EQ(loaded->tree->Count(), GetParam().nodes);
    TTaskTreeProc proc;
    // Hands over the ownership, so loaded->tree is null from here on and the count had to be taken
    // before.
    proc.TakeFullTree(std::move(loaded->tree));
    proc.BuildMiniTree();
    int32_t deepest = 0;
    proc.BuildDisplayedTree(deepest);
    proc.SortByColumn(0);
    // Taking the trees apart is part of the measured work too.
    proc.Clear();
    EXPECT_LT(testsupport::ThreadCpuTime() - start, HostileBound);
}

INSTANTIATE_TEST_SUITE_P(Cases, TaskTreeProcHostile,
    ::testing::Values(HostileCase { "DeepChain",
                          [] {
                              ProjectInfo info;
                              info.project.miniTreeRoot = true;
                              for (int32_t i = 1; i <= DeepChainDepth; ++i) {
                                  // Each container is the child of the one before it, and the
                                  // first has parent 0. The short name keeps the stream small.
                                  info.tasks.push_back(Entry(i, i - 1, "c"));
                              }
                              return info.Bytes();
                          },
                          DeepChainDepth + 1 },
        HostileCase { "CountBeyondTheRecords",
            [] {
                ProjectInfo info = Chain();
                // Leaves the records 1, 5 and 2 while the counts claim far more. Reading has to
                // end with the data and keep what was there, so the three and the project make 4
                // nodes.
                info.tasks.resize(3);
                info.tasksCount = 0x7FFFFFFF;
                info.usersCount = 0x7FFFFFFF;
                return info.Bytes();
            },
            4 },
        HostileCase { "CountTwoToThe31",
            [] {
                ProjectInfo info = Chain();
                info.tasks.resize(3);
                // Read as a signed number this is below zero, so no record is taken although three
                // follow, and the project stands alone.
                info.tasksCount = INT32_MIN; // 0x80000000 on the wire
                return info.Bytes();
            },
            1 },
        HostileCase { "NegativeCount",
            [] {
                ProjectInfo info = Chain();
                info.tasksCount = -1;
                return info.Bytes();
            },
            1 },
        HostileCase { "NoSubRecords", [] { return std::string(); }, 1 },
        HostileCase { "RecordCutShort",
            [] {
                std::string bytes = Chain().Bytes();
                // The cut falls into the last part of the stream. The expected count of 1 means
                // that a list which breaks off is not shown in part: none of the five containers
                // appears, only the project.
                return bytes.substr(0, bytes.size() - 40);
            },
            1 }),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// A loaded tree taken over by a builder.
struct Builder {
    TTaskTreeProc proc;
    explicit Builder(const ProjectInfo& info, bool admin = true) {
        auto loaded = LoadTree(info, admin);
        proc.TakeFullTree(std::move(loaded->tree));
    }
    // Returns the record with this number or null. The callback stops the walk by returning false,
    // which happens as soon as a record is found.
    TTaskInfo* Find(int32_t no) {
        TTaskInfo* found = nullptr;
        proc.FullTree().ForEach([&](TTaskFullNode* n) {
            if (n->Record()->No == no) {
                found = n->Record();
            }
            return !found;
        });
        return found;
    }
    // The numbers of the picked mini tree nodes in tree order, parted by blanks, such as "4 7".
    std::string Picked() {
        std::string out;
        proc.MiniTree().Tree().ForEach([&](TTaskViewNode* n) {
            if (n->Selected) {
                out += (out.empty() ? "" : " ") + std::to_string(n->Record()->No);
            }
            return true;
        });
        return out;
    }
    // Sets the mark on each node to what the list says, so it also takes away the project root
    // that the build picks by itself. An empty list leaves nothing picked.
    void Pick(std::vector<int32_t> numbers) {
        proc.MiniTree().Tree().ForEach([&](TTaskViewNode* n) {
            n->Selected
                = std::find(numbers.begin(), numbers.end(), n->Record()->No) != numbers.end();
            return true;
        });
    }
    // Builds the displayed tree anew on each call from the current picks in the mini tree, so
    // changed picks show up only through this step.
    std::string Displayed() {
        int32_t deepest = 0;
        proc.BuildDisplayedTree(deepest);
        return TreeShape(proc.DisplayedTree().FirstRoot());
    }
};

// 1(2(3 4) 5(6)) 7; flags on 2, 4 and 7.
ProjectInfo Flagged() {
    ProjectInfo info;
    // Siblings stand together here as well: 1 and 7, then 2 and 5, then 3 and 4, then 6.
    info.tasks = { Entry(1, 0), Entry(7, 0), Entry(2, 1), Entry(5, 1), Entry(3, 2), Entry(4, 2),
        Entry(6, 5) };
    for (ContainerSpec& c : info.tasks) {
        c.miniTreeRoot = c.no == 2 || c.no == 4 || c.no == 7;
    }
    return info;
}

} // namespace

TEST(TaskTreeProcMini, KeepsFlaggedContainersWithTheirAncestors) {
    Builder b(Flagged());
    b.proc.BuildMiniTree();
    // Container 1 has no flag but leads to 2 and 4, so it stays. 3, 5 and 6 neither have a flag
    // nor lead to one and are left out.
    EXPECT_EQ(TreeShape(b.proc.MiniTree().FirstRoot()), "0(1(2(4)) 7)");
    EXPECT_EQ(b.Picked(), "0") << "the project root is picked when none are kept";
    std::vector<std::pair<int32_t, int>> states;
    b.proc.MiniTree().Tree().ForEach([&](TTaskViewNode* n) {
        states.emplace_back(n->Record()->No, n->StateIndex);
        EXPECT_TRUE(n->Expanded);
        return true;
    });
    // State index 3 marks the flagged nodes and -1 those that are there for the path only. The row
    // drawing tells the two apart by this number.
    EXPECT_EQ(states,
        (std::vector<std::pair<int32_t, int>> {
            { 0, -1 }, { 1, -1 }, { 2, 3 }, { 4, 3 }, { 7, 3 } }));
}

TEST(TaskTreeProcMini, GenerationStampMarksTheCurrentMiniNodes) {
    Builder b(Flagged());
    // The second round matters: the records still carry the stamp and node of the first build. A
    // record counts as part of the mini tree only if its stamp equals the builder's generation, so
    // the pointer to a node of the old tree is not followed.
    for (int round = 1; round <= 2; ++round) {
        b.proc.BuildMiniTree();
        EXPECT_EQ(b.proc.MiniTreeGeneration, round);
        b.proc.FullTree().ForEach([&](TTaskFullNode* n) {
            const TTaskInfo& task = *n->Record();
            const bool inMini
                = task.No == 0 || task.No == 1 || task.No == 2 || task.No == 4 || task.No == 7;
            EXPECT_EQ(task.MiniTreeGeneration == b.proc.MiniTreeGeneration, inMini) << task.No;
            // For a record outside the current mini tree the lookup gives null, so only the five
            // kept containers get to the check inside.
            if (TTaskViewNode* node = MiniNodeOf(task, b.proc.MiniTreeGeneration)) {
                EXPECT_EQ(node->Record(), &task);
            }
            return true;
        });
    }
}

TEST(TaskTreeProcMini, KeptNumbersSurviveAReload) {
    Builder b(Flagged());
    // The numbers picked before a reload are given to the build, which marks those it finds and
    // passes over the rest. As some are found, the project root is not picked in their place.
    b.proc.BuildMiniTree(std::vector<int32_t> { 4, 7, 12 }); // 12 no longer exists
    EXPECT_EQ(b.Picked(), "4 7");
}

TEST(TaskTreeProcMini, ProjectAloneWithoutFlagGivesEmptyTrees) {
    ProjectInfo info;
    info.project.miniTreeRoot = false;
    Builder b(info);
    b.proc.BuildMiniTree();
    // The generation goes up even when the build yields no nodes, which makes stamps from an
    // earlier tree stale.
    EXPECT_EQ(b.proc.MiniTreeGeneration, 1);
    EXPECT_TRUE(b.proc.MiniTree().Tree().IsEmpty());
    EXPECT_EQ(b.Displayed(), "");
}

TEST(TaskTreeProcMini, EmptyFullTreeStillCountsABuild) {
    TTaskTreeProc proc;
    proc.BuildMiniTree();
    EXPECT_EQ(proc.MiniTreeGeneration, 1);
    EXPECT_TRUE(proc.MiniTree().Tree().IsEmpty());
}

TEST(TaskTreeProcDisplayed, CopiesPickedSubtreesOnce) {
    struct Case {
        std::vector<int32_t> picked;
        const char* shape;
    };
    for (const Case& c : std::vector<Case> {
             { { 2, 4 }, "2(3 4)" }, // 4 lies inside 2's copy
             { { 4, 7 }, "4 7" },
             { { 0 }, "0(1(2(3 4) 5(6)) 7)" },
             { {}, "" },
         }) {
        // A new builder for each case keeps the picks and trees of one case from leaking into the
        // next. In the first case both 2 and 4 are picked, but 4 comes along with the copy of 2
        // and must not appear a second time at the top.
        Builder b(Flagged());
        b.proc.BuildMiniTree();
        b.Pick(c.picked);
        EXPECT_EQ(b.Displayed(), c.shape);
    }
}

TEST(TaskTreeProcDisplayed, TakesMarksFromTheFullTreeAndTheDeepestLevel) {
    Builder b(Flagged());
    // The marks go on the full tree before the builds. That tree outlives the mini and displayed
    // trees, so expansion and selection are taken from it each time the displayed tree is made.
    FullNodeOf(*b.Find(2))->Expanded = true;
    FullNodeOf(*b.Find(3))->Selected = true;
    FullNodeOf(*b.Find(1))->Selected = true;
    b.proc.BuildMiniTree();
    b.Pick({ 1 });
    // The level goes in and comes out through the same variable. Container 1 is level 0 in the
    // displayed tree, 2 and 5 are level 1, and 3, 4 and 6 are level 2, so the starting value of 1
    // is raised to 2.
    int32_t deepest = 1;
    b.proc.BuildDisplayedTree(deepest);
    EXPECT_EQ(deepest, 2);
    TTaskViewNode* top = b.proc.DisplayedTree().FirstRoot();
    // The full tree has no such mark on container 1, so the build itself opens the top node. Below
    // the top only the marks count: 2 is open and 5 is not.
    EXPECT_TRUE(top->Expanded);
    EXPECT_TRUE(top->Selected);
    TTaskViewNode* two = top->FirstChild();
    EXPECT_TRUE(two->Expanded);
    EXPECT_FALSE(two->Selected);
    EXPECT_TRUE(two->FirstChild()->Selected);
    EXPECT_FALSE(two->NextSibling()->Expanded);
    EXPECT_EQ(two->FirstChild()->StateIndex, -1);
}

TEST(TaskTreeProcDisplayed, AddedNodesAndStatusText) {
    ProjectInfo info;
    info.project.miniTreeRoot = true;
    for (int32_t i = 1; i < 120; ++i) {
        // 39 containers lie under the project and 80 under container 1, which makes 120 with the
        // project itself.
        info.tasks.push_back(Entry(i, i <= 39 ? 0 : 1));
    }
    Builder b(info);
    b.proc.BuildMiniTree();
    int32_t deepest = 0;
    b.proc.BuildDisplayedTree(deepest);
    // The first child's subtree goes so that 40 nodes are shown.
    TTaskViewNode* top = b.proc.DisplayedTree().FirstRoot();
    // Takes container 1 and its 80 children from the displayed tree only, and 120 - 81 leaves 39.
    // The total in the status text counts the full tree and stays at 120.
    b.proc.DisplayedTree().DeleteNode(top->FirstChild());
    EXPECT_EQ(b.proc.GetStatusText(5), "Filtered: 5, Displayed: 39, Total: 120 Container(s)");
    auto task = std::make_unique<TTaskInfo>();
    task->No = 500;
    // The tree takes over the record in the next call, so a plain pointer is kept to find it
    // afterwards.
    TTaskInfo* raw = task.get();
    TTaskFullNode* full = b.proc.AddFullNode(FullNodeOf(*b.Find(2)), std::move(task), true);
    EXPECT_EQ(raw->FullTreeNode, full);
    // The first child is container 2 now that 1 is gone. The new node goes below it at level 2,
    // and both counts in the status text rise by one.
    TTaskViewNode* shown = b.proc.AddDisplayedNode(top->FirstChild(), raw, deepest, true, -1);
    EXPECT_EQ(top->FirstChild()->FirstChild(), shown);
    EXPECT_EQ(deepest, 2);
    EXPECT_EQ(b.proc.GetStatusText(5), "Filtered: 5, Displayed: 40, Total: 121 Container(s)");
}

namespace {

// The record fields that the comparison looks at, with defaults so that a case names only those
// that matter to it.
struct TaskRow {
    TaskRow(std::string name, int32_t order, bool statusMode = true,
        std::string owner = "unassigned", std::string classId = {})
        : name(std::move(name))
        , order(order)
        , statusMode(statusMode)
        , owner(std::move(owner))
        , classId(std::move(classId)) { }

    std::string name;
    int32_t order;
    bool statusMode;
    std::string owner;
    std::string classId;

    std::unique_ptr<TTaskInfo> Make() const {
        auto t = std::make_unique<TTaskInfo>();
        t->Name = name;
        t->Order = order;
        t->StatusIconMode = statusMode;
        t->OwnerID = owner;
        t->ClassID = classId;
        return t;
    }
};

} // namespace

TEST(TaskTreeProcSort, CompareTable) {
    struct Case {
        TaskRow a;
        TaskRow b;
        bool topLevel;
        uint8_t column;
        // Below zero means that a stands before b, and 0 means that neither goes first.
        int sign; // of Compare(a, b)
    };
    // Digits in names compare as numbers, so "Item 9" comes before "Item 10", and upper and lower
    // case are alike. Equal names are decided by the class ID and equal owners by the name. In the
    // last row the orders lie as far apart as the type allows: their difference would overflow, so
    // they must be compared and not subtracted.
    const std::vector<Case> cases = {
        { { "x", 1 }, { "a", 9 }, true, 0, 0 }, // both top level
        { { "Item 9", 1 }, { "Item 10", 9 }, false, 0, -1 },
        { { "item", 1 }, { "ITEM", 2 }, false, 0, 0 },
        { { "same", 1, true, "a", "B" }, { "same", 1, true, "a", "A" }, false, 0, 1 },
        { { "z", 1, true, "ann" }, { "a", 1, true, "bob" }, false, 1, -1 },
        { { "z", 1, true, "ann" }, { "a", 1, true, "ann" }, false, 1, 1 },
        { { "a", 1 }, { "b", 5 }, false, 2, 1 }, // the higher order first
        { { "a", 1 }, { "b", 5 }, false, 7, 0 },
        // One in supportive-icon mode: the order decides, also while sorted by name.
        { { "a", 1, false }, { "b", 5 }, false, 0, 1 },
        { { "a", INT32_MIN }, { "b", INT32_MAX }, false, 2, 1 },
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const int r = CompareTaskNodes(*c.a.Make(), c.topLevel, *c.b.Make(), c.topLevel, c.column);
        // Only the sign has a meaning, so the result is cut down to -1, 0 or 1 before it is
        // compared.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << "case " << i;
    }
}

TEST(TaskTreeProcSort, SortChoiceTable) {
    struct Case {
        // The header image of each section before the click: 4 is the sort mark and -1 is none.
        std::vector<int> images;
        int clicked;
        uint8_t column;
        std::vector<int> after;
    };
    for (const Case& c : std::vector<Case> {
             { { -1, -1 }, 0, 0, { 4, -1 } },
             { { 4, -1 }, 0, 2, { -1, -1 } }, // the marked section again: back to order
             { { 4, -1 }, 1, 1, { -1, 4 } },
             { { -1, 4 }, 5, 2, { -1, -1 } },
         }) {
        // A click on an unmarked section moves the mark there and sorts by it. A click on the
        // marked one, or on a section 5 that does not exist, clears the marks and gives column 2,
        // the sort by order.
        const TSortChoice choice = ChooseSortColumn(c.images, c.clicked);
        EXPECT_EQ(choice.SortColumn, c.column);
        EXPECT_EQ(choice.SectionImages, c.after);
    }
}

TEST(TaskTreeProcSort, NameTwiceReturnsToOrder) {
    ProjectInfo info;
    info.project.miniTreeRoot = true;
    // Top level: the project; children by order 3, 2, 1 but named in reverse.
    info.tasks = { Entry(1, 0, "Item 10"), Entry(2, 0, "Item 9"), Entry(3, 0, "Alpha"),
        Entry(4, 1, "b"), Entry(5, 1, "a") };
    info.tasks[0].order = 30;
    info.tasks[1].order = 20;
    info.tasks[2].order = 10;
    info.tasks[3].order = 2;
    info.tasks[4].order = 1;
    info.tasks[2].statusIconMode = false; // by order among the others, also by name
    Builder b(info);
    b.proc.BuildMiniTree();
    int32_t deepest = 0;
    b.proc.BuildDisplayedTree(deepest);
    TTaskTreeModel& shown = b.proc.DisplayedTree();
    b.proc.SortByColumn(0);
    EXPECT_EQ(b.proc.SortColumn, 0);
    EXPECT_EQ(shown.HeaderImage(0), SortMarkImage);
    // "Item 9" goes before "Item 10", and "a" before "b" below it. "Alpha" would be first by name,
    // but its icon mode makes the order decide, and 10 is less than both 30 and 20, so it stands
    // last.
    EXPECT_EQ(TreeShape(shown.FirstRoot()), "0(2 1(5 4) 3)");
    b.proc.SortByColumn(0);
    EXPECT_EQ(b.proc.SortColumn, 2);
    EXPECT_EQ(shown.HeaderImage(0), TTaskTreeModel::NoImage);
    EXPECT_EQ(shown.HeaderImage(1), TTaskTreeModel::NoImage);
    // By order the children stand 30, 20, 10 and below the first of them 2, 1.
    EXPECT_EQ(TreeShape(shown.FirstRoot()), "0(1(4 5) 2 3)");
}

TEST(TaskTreeProcSort, MixedIconModesKeepEveryNodeOnce) {
    // Name order among status-icon siblings, order values as soon as one is not: no strict
    // order, which only a merge sort may be given.
    ProjectInfo info;
    info.project.miniTreeRoot = true;
    for (int32_t i = 1; i <= 600; ++i) {
        // 7919 shares no factor with 600, so the remainders run through 0 to 599 in mixed order
        // and no name comes twice. With a third of the nodes in the other icon mode, name and
        // order contradict each other many times over.
        ContainerSpec c = Entry(i, 0, "n" + std::to_string((i * 7919) % 600));
        c.order = (i * 104729) % 1000;
        c.statusIconMode = i % 3 != 0;
        info.tasks.push_back(c);
    }
    Builder b(info);
    b.proc.BuildMiniTree();
    int32_t deepest = 0;
    b.proc.BuildDisplayedTree(deepest);
    // The second click on column 1 takes the mark away again, so the sort by order is tried as
    // well as those by name and owner.
    for (int column : { 0, 1, 1 }) {
        b.proc.SortByColumn(column);
        std::vector<int32_t> seen;
        TTaskViewNode* top = b.proc.DisplayedTree().FirstRoot();
        for (TTaskViewNode* n = top->FirstChild(); n; n = n->NextSibling()) {
            // The row a node reports must be its place among the siblings after the sort, since
            // the views find nodes by it.
            EXPECT_EQ(n->Row(), static_cast<int>(seen.size()));
            seen.push_back(n->Record()->No);
        }
        std::sort(seen.begin(), seen.end());
        ASSERT_EQ(seen.size(), 600u);
        // 600 numbers with no two alike mean that the sort neither lost a node nor linked one in
        // twice. The neighbours can show this because the numbers were sorted just before.
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    }
}

TEST(TaskTreeProcPaths, SharedTreeHelpersWalkTheTrees) {
    Builder b(Flagged());
    TTaskInfo& four = *b.Find(4);
    EXPECT_EQ(GetTaskNumberPath<TTaskFullNode>(four), "0|1|2|4");
    // The path begins with the separator because the project, which comes first, has no name here.
    EXPECT_EQ(GetTaskNamePath<TTaskFullNode>(four), "\\c1\\c2\\c4");
    b.proc.BuildMiniTree(std::vector<int32_t> { 4, 7 });
    TSelNodes<TTaskViewNode> picked;
    // Collects the picked nodes in tree order, so index 0 is container 4 and index 1 is 7.
    picked.LoadSelected(&b.proc.MiniTree().Tree());
    ASSERT_EQ(picked.Count(), 2);
    EXPECT_EQ(picked.GetNode(0)->Record(), &four);
    EXPECT_TRUE(
        IsNodeInSubtree(MiniNodeOf(*b.Find(1), b.proc.MiniTreeGeneration), picked.GetNode(0)));
    b.Displayed();
    TTaskViewNode* shown = b.proc.DisplayedTree().FirstRoot();
    EXPECT_EQ(plat::NodeLevel(shown), 0);
    // The displayed tree has 4 and 7 as its top nodes. Skipping the subtree of 4 therefore leads
    // on to 7.
    EXPECT_EQ(NextNodeAfterSubtree(shown)->Record()->No, 7);
}

TEST(TaskTreeProcLoad, WorkerBuildsAloneAndTheGuiThreadTakesTheTreeOver) {
    // The worker gets plain values only; touching a model there would stop the program.
    peer::ProjectShape shape;
    shape.depth = 4;
    shape.fanOut = 4;
    shape.rootFlagEvery = 7;
    const std::string bytes = peer::GenerateProject(shape).Bytes();
    TPrjSvc svc;
    TLoginIdentity login = Login(false);
    login.UserNo = shape.memberNo;
    std::unique_ptr<TTaskFullTree> built;
    // The login is copied into the thread and the rest is reached by reference, so bytes, svc and
    // built must live until the join. After it the worker has ended, and the tree can be read here
    // without a lock.
    std::thread worker([&, login] {
        plat::MemoryStream stream(bytes);
        TStreamData record(stream);
        auto tree = std::make_unique<TTaskFullTree>();
        TTaskTreeProc::LoadProject(*tree, &svc, record, login);
        built = std::move(tree);
    });
    worker.join();
    ASSERT_TRUE(built);
    const int total = built->Count();
    EXPECT_GT(total, 1);
    TTaskTreeProc proc;
    proc.TakeFullTree(std::move(built));
    proc.BuildMiniTree();
    int32_t deepest = 0;
    proc.BuildDisplayedTree(deepest);
    // Nothing is picked by hand, so the project root is, and its copy holds the whole full tree:
    // the two counts must agree. The deepest level equals the depth of the generated shape.
    EXPECT_EQ(proc.DisplayedTree().Tree().Count(), total);
    EXPECT_EQ(deepest, 4);
}

TEST(TaskTreeProcLoad, ContainerFieldsArriveInStreamOrder) {
    ProjectInfo info;
    // Neighbouring fields get values that differ, so a field read in the wrong place shows up as a
    // wrong value further down. The order is negative to prove that its sign survives.
    ContainerSpec c = Entry(3, 0, "Design");
    c.ownerNo = 8;
    c.ownerId = "bob";
    c.fontColor = 0x112233;
    c.bgColor = 0x445566;
    c.logCount = 12;
    c.read = true;
    c.classId = "QA";
    c.status = 17;
    c.order = -5;
    c.logExpirationDays = 9;
    c.isVirtual = true;
    c.statusIconMode = false;
    c.supportiveIcon = 26;
    c.miniTreeRoot = true;
    info.tasks = { c };
    auto loaded = LoadTree(info, true);
    const TTaskInfo& t = *loaded->tree->FirstRoot()->FirstChild()->Record();
    EXPECT_EQ(t.Name, "Design");
    EXPECT_EQ(t.OwnerNo, 8);
    EXPECT_EQ(t.OwnerID, "bob");
    EXPECT_EQ(t.FontColor, 0x112233);
    EXPECT_EQ(t.BgColor, 0x445566);
    EXPECT_EQ(t.LogCount, 12);
    EXPECT_TRUE(t.Read);
    EXPECT_EQ(t.ClassID, "QA");
    EXPECT_EQ(t.Status, 17);
    EXPECT_EQ(t.Order, -5);
    EXPECT_EQ(t.LogExpirationDays, 9);
    EXPECT_TRUE(t.Virtual);
    // The parent is the project, given as 0 when the entry was made above.
    EXPECT_EQ(t.ParentNo, 0);
    EXPECT_FALSE(t.StatusIconMode);
    EXPECT_EQ(t.SupportiveIcon, 26);
    EXPECT_TRUE(t.MiniTreeRoot);
}
