#include "client/tasks/srcExpandedTaskNos.h"
#include "foundation/Unit_Strm.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Root 0 with 1 (children 3, 4) and 2 (child 5).
struct SmallTree {
    TTaskFullTree tree;
    std::vector<TTaskFullNode*> nodes;

    SmallTree() {
        const std::vector<std::pair<int32_t, int32_t>> shape { { 0, -1 }, { 1, 0 }, { 2, 0 },
            { 3, 1 }, { 4, 1 }, { 5, 2 } };
        nodes.resize(shape.size());
        for (const auto& [no, parent] : shape) {
            auto task = std::make_unique<TTaskInfo>();
            task->No = no;
            nodes[static_cast<std::size_t>(no)]
                = tree.Add(parent < 0 ? nullptr : nodes[static_cast<std::size_t>(parent)], false,
                    std::move(task));
        }
    }
    std::vector<int32_t> Expanded() const {
        std::vector<int32_t> open;
        tree.ForEach([&](TTaskFullNode* n) {
            if (n->Expanded) {
                open.push_back(n->Record()->No);
            }
            return true;
        });
        return open;
    }
};

std::string FileBytes(
    int32_t user, int32_t prj, int32_t sel, int32_t cnt, const std::vector<int32_t>& numbers) {
    TStreamData file;
    file.WriteIntegerByName(user, "USER_NO");
    file.WriteIntegerByName(prj, "PRJ_NO");
    file.WriteIntegerByName(sel, "SEL_NO");
    file.WriteIntegerByName(cnt, "CNT");
    for (int32_t no : numbers) {
        file.WriteInteger(no);
    }
    const auto& bytes = file.Stream().Bytes();
    return std::string(bytes.begin(), bytes.end());
}

TEST(ExpandedTaskNosTest, FileIsTakenOnlyForItsUserAndProject) {
    struct Case {
        const char* name;
        bool write;
        int32_t user;
        int32_t prj;
        int32_t cnt;
        bool loaded;
        int32_t selNo;
        std::vector<int32_t> items;
    };
    const std::vector<Case> cases {
        { "own file", true, 7, 12, 2, true, 4, { 1, 3 } },
        { "no file", false, 7, 12, 2, false, 0, { 0 } },
        { "another user's file", true, 8, 12, 2, false, 0, {} },
        { "another project's file", true, 7, 13, 2, false, 0, {} },
        { "forged count", true, 7, 12, 1000000, true, 4, { 1, 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string path = dir.file("opened_tasks_12.lst");
        if (c.write) {
            ASSERT_TRUE(
                testsupport::WriteFileBytes(path, FileBytes(c.user, c.prj, 4, c.cnt, { 1, 3 })));
        }
        TExpandedTaskNos state(7, 12, 7, path);
        EXPECT_EQ(state.LoadFromFile(), c.loaded);
        EXPECT_EQ(state.SelNo, c.selNo);
        std::vector<int32_t> items;
        for (int i = 0; i < state.Count(); ++i) {
            items.push_back(state.GetItem(i));
        }
        EXPECT_EQ(items, c.items);
    }
}

TEST(ExpandedTaskNosTest, CapturedStateSurvivesTheNextWindowAndAFailedLoad) {
    testsupport::TempDir dir;
    const std::string path = dir.file("opened_tasks_12.lst");
    {
        TExpandedTaskNos state(7, 12, 7, path);
        SmallTree t;
        state.Capture(t.tree); // first use: reads the (missing) file
        t.nodes[0]->Expanded = t.nodes[2]->Expanded = true;
        t.nodes[5]->Selected = true;
        state.Capture(t.tree);
        // A load that failed leaves an empty tree: it must not overwrite what was captured.
        TTaskFullTree empty;
        state.Capture(empty);
    }
    EXPECT_EQ(testsupport::ReadFileBytes(path), FileBytes(7, 12, 5, 2, { 0, 2 }));

    TExpandedTaskNos next(7, 12, 7, path);
    SmallTree t;
    next.Capture(t.tree);
    EXPECT_TRUE(next.HasState);
    EXPECT_EQ(next.SelNo, 5);
    next.Restore(t.tree);
    EXPECT_EQ(t.Expanded(), (std::vector<int32_t> { 0, 2 }));
}

TEST(ExpandedTaskNosTest, WithoutStateTheFirstNodeOpensWithAllBelowIt) {
    testsupport::TempDir dir;
    TExpandedTaskNos state(7, 12, 7, dir.file("none.lst"));
    SmallTree t;
    state.Capture(t.tree);
    EXPECT_FALSE(state.HasState);
    state.Restore(t.tree);
    EXPECT_EQ(t.Expanded(), (std::vector<int32_t> { 0, 1, 3, 4, 2, 5 }));
}

} // namespace
