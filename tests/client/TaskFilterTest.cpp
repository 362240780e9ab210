/*
 * Checks how a task tree is cut down to the picked tasks. A test builds a fresh ShownTree and
 * writes marks into each node's StateIndex, through MarkCategoryMembers or by hand; PruneUnmarked
 * then reads those marks, so marking has to come first. What survives is compared in document
 * order together with its states, its match count and the deepest level left.
 */
#include "client/tasks/srcTaskFilterProc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// 0 -> 12 -> (40, 13 -> 41), 0 -> 14; 20 -> 21 (a second picked top node).
struct ShownTree {
    // Owns the task infos that the tree nodes point to; declared before the tree so that it is
    // destroyed after it.
    std::vector<std::unique_ptr<TTaskInfo>> records;
    TTaskViewTree tree;

    ShownTree() {
        const std::vector<std::pair<int32_t, int32_t>> shape { { 0, -1 }, { 12, 0 }, { 40, 12 },
            { 13, 12 }, { 41, 13 }, { 14, 0 }, { 20, -1 }, { 21, 20 } };
        std::vector<std::pair<int32_t, TTaskViewNode*>> made;
        for (const auto& [no, parent] : shape) {
            records.push_back(std::make_unique<TTaskInfo>());
            records.back()->No = no;
            TTaskViewNode* p = nullptr;
            for (const auto& [n, node] : made) {
                // A parent has to stand before its children in the shape list; -1 matches no
                // number, so p stays null and the node becomes a top node.
                p = n == parent ? node : p;
            }
            made.emplace_back(no, tree.Add(p, false, records.back().get(), int(tnsPlain)));
        }
    }
    // "number:state" in document order.
    std::vector<std::string> Marks() const {
        std::vector<std::string> marks;
        tree.ForEach([&](TTaskViewNode* n) {
            marks.push_back(std::to_string(n->Record()->No) + ":" + std::to_string(n->StateIndex));
            return true;
        });
        return marks;
    }
};

TEST(TaskFilterTest, CategoryMembersKeepTheirSubtreesAndPaths) {
    struct Case {
        const char* name;
        std::vector<int32_t> members;
        std::vector<std::string> kept;
        int32_t deepest;
    };
    const std::vector<Case> cases {
        { "member with a member below it", { 12, 40 }, { "0:-1", "12:3", "40:3", "13:1", "41:1" },
            3 },
        { "members in two branches", { 41, 21 },
            { "0:-1", "12:-1", "13:-1", "41:3", "20:-1", "21:3" }, 3 },
        { "a top node", { 20 }, { "20:3", "21:1" }, 1 },
        { "no member shown", { 99 }, {}, 1 },
        { "nothing picked", {}, {}, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownTree t;
        MarkCategoryMembers(t.tree, c.members);
        // No case expects 7, so a call that left the value untouched would fail, even where the
        // tree ends up empty and 1 is expected.
        int32_t deepest = 7;
        EXPECT_EQ(PruneUnmarked(t.tree, deepest), 0);
        EXPECT_EQ(t.Marks(), c.kept);
        EXPECT_EQ(deepest, c.deepest);
    }
}

TEST(TaskFilterTest, PruneCountsOnlySearchMatches) {
    ShownTree t;
    t.records[4]->No = 41;
    t.tree.ForEach([](TTaskViewNode* n) {
        const int32_t no = n->Record()->No;
        n->StateIndex = no == 41 || no == 14 ? tnsMatch : no == 21 ? tnsInsideMatch : tnsPlain;
        return true;
    });
    int32_t deepest = 0;
    // Logs 41 and 14 are the two matches; 21 survives through its own mark but is not counted.
    EXPECT_EQ(PruneUnmarked(t.tree, deepest), 2);
    EXPECT_EQ(t.Marks(),
        (std::vector<std::string> { "0:-1", "12:-1", "13:-1", "41:4", "14:4", "20:-1", "21:2" }));
    EXPECT_EQ(deepest, 3);
}

} // namespace
