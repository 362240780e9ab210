/*
 * Exercises the role-group tree from building to saving. Groups are added by number and then read
 * back as document order, aliases, parents and the set of groups a user belongs to; the fixture's
 * tree serves the first two tests, and the others build their own. The last two tests compare
 * saved bytes and read a group back from hand-made bytes.
 */
#include "client/session/MessengerTreeRoleGroup.h"

#include "tests/client/RoleGroupFixture.h"
#include "tests/foundation/HandRecord.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace handrecord;
using testsupport::Hex;

namespace {

// Sorting frees the comparison from the order of collection, but duplicates stay, so a group
// collected twice would fail it.
std::vector<int32_t> Sorted(const TIntArray& groups) {
    std::vector<int32_t> numbers;
    for (int i = 0; i < groups.Count(); ++i) {
        numbers.push_back(groups.GetItem(i));
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Org > All Users, Dept A > Team X (user 101), Dept B > Team X again (an alias, which lists
// user 555 although aliases carry no members), Dept C (user 101 directly).
class RoleGroupMembership : public ::testing::Test {
protected:
    void SetUp() override {
        // With nullptr as the first argument the place comes from ParentNo, so each parent is
        // added ahead of its children.
        tree.AddGroup(nullptr, MakeRoleGroup(0, 0, 0, "Org"));
        tree.AddGroup(nullptr, MakeRoleGroup(1, 1, 0, "All Users", { 101, 102, 555 }));
        tree.AddGroup(nullptr, MakeRoleGroup(10, 10, 0, "Dept A"));
        tree.AddGroup(nullptr, MakeRoleGroup(20, 20, 10, "Team X", { 101 }));
        tree.AddGroup(nullptr, MakeRoleGroup(30, 30, 0, "Dept B"));
        // Node 40 carries group number 20, which node 20 already has; this repeated group number
        // is what makes it an alias.
        tree.AddGroup(nullptr, MakeRoleGroup(40, 20, 30, "Team X", { 555 }));
        tree.AddGroup(nullptr, MakeRoleGroup(50, 50, 0, "Dept C", { 101 }));
    }
    TRoleGroupTree tree { nullptr };
};

} // namespace

TEST_F(RoleGroupMembership, ParentsAreFoundByNumber) {
    std::vector<std::string> names;
    std::vector<int> levels;
    for (const TRoleGroupNode* node : tree.DocumentOrder()) {
        names.push_back(node->Group->Name);
        levels.push_back(node->Level());
    }
    EXPECT_EQ(names,
        (std::vector<std::string> {
            "Org", "All Users", "Dept A", "Team X", "Dept B", "Team X", "Dept C" }));
    EXPECT_EQ(levels, (std::vector<int> { 0, 1, 1, 2, 1, 2, 1 }));
    ASSERT_EQ(tree.Aliases().size(), 1U);
    EXPECT_EQ(tree.Aliases()[0]->Group->NodeNo, 40);
    EXPECT_EQ(tree.FindNode(40)->Parent->Group->NodeNo, 30);
    EXPECT_EQ(tree.FindNode(99), nullptr);
    // An unknown parent number gives the first node.
    EXPECT_EQ(tree.FindParentNode(tree.FindNode(50), *MakeRoleGroup(60, 60, 99, "Lost")), tree.FirstNode());
}

TEST_F(RoleGroupMembership, UserGroupsIncludeAncestorsOfEveryPlace) {
    const struct {
        int32_t user;
        std::vector<int32_t> groups;
    } cases[] = {
        { 101, { 1, 10, 20, 30, 50 } },
        { 102, { 1 } },
        { 555, { 1 } },
    };
    // The array is not cleared between cases, so CollectUserGroups has to replace its contents:
    // user 102 expects {1} right after 101 left five groups.
    TIntArray groups;
    for (const auto& c : cases) {
        tree.CollectUserGroups(c.user, groups, false);
        EXPECT_EQ(Sorted(groups), c.groups) << c.user;
    }
}

TEST(RoleGroupTreeTest, MarkingADeepChainDoesNotRecurse) {
    TRoleGroupTree tree(nullptr);
    TRoleGroupNode* previous = tree.AddGroup(nullptr, MakeRoleGroup(0, 0, 0, "Org"));
    constexpr int32_t depth = 200000;
    // Number 1 is skipped, so node 2 hangs under the root. Nodes 2 to 200000 give 199999 groups,
    // and group 1 makes up the 200000 expected.
    for (int32_t n = 2; n < depth; ++n) {
        previous = tree.AddGroup(previous, MakeRoleGroup(n, n, n - 1 == 1 ? 0 : n - 1, "g"));
    }
    tree.AddGroup(previous, MakeRoleGroup(depth, depth, depth - 1, "leaf", { 7 }));
    TIntArray groups;
    tree.CollectUserGroups(7, groups, false);
    EXPECT_EQ(groups.Count(), depth); // group 1 and every node but the root
}

TEST(RoleGroupTreeTest, SavesTheGroupsFileForm) {
    TRoleGroupTree tree(nullptr);
    tree.AddGroup(nullptr, MakeRoleGroup(0, 0, 0, "Org"));
    tree.AddGroup(nullptr, MakeRoleGroup(1, 1, 0, "All Users", { 101, 102 }));
    TStreamData record;
    record.WriteInteger(99); // replaced, not appended to
    tree.SaveToStream(record);
    // Each group becomes a sub-record of four numbers, the name, the member count and the members.
    EXPECT_EQ(Hex(record.Stream().Bytes()),
        Hex(NamedU16("VER", 1) + NamedI32("CNT", 2)
            + Sub(I32(0) + I32(0) + I32(0) + I32(0) + LStr("Org") + I32(0))
            + Sub(I32(1) + I32(1) + I32(1) + I32(0) + LStr("All Users") + I32(2) + I32(101)
                + I32(102))));
}

TEST(RoleGroupTreeTest, ForgedMemberCountStopsAtTheEnd) {
    TStreamData record;
    // The count claims 2147483647 members but only two follow, so loading must end with the data
    // and keep what it has read.
    record.Stream().SetBytes(
        I32(5) + I32(5) + I32(0) + LStr("Sales") + I32(0x7fffffff) + I32(101) + I32(102));
    TRoleGroup group;
    group.LoadFromStream(record);
    EXPECT_EQ(group.Members, (std::vector<int32_t> { 101, 102 }));
}
