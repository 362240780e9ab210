/*
 * Checks how the rights of a user on containers and repository folders follow from permission
 * entries. An entry must first apply to him, by his number, through one of his groups or through
 * ownership; of those that apply the strongest type decides, and entries of the same type are
 * ANDed right by right. Entries with the inherit right also count further down the tree. The same
 * calculator is run on single entry lists, on plain test trees reached through plat::TreeTraits,
 * and on permit trees that load their entries when asked.
 */
#include "client/repository/srcRepoClientData.h"
#include "client/session/MessengerTreeRoleGroup.h"
#include "client/tasks/srcCalcPermission.h"
#include "foundation/srcPrjDataTask.h"
#include "tests/client/RoleGroupFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A plain tree of records for the walks.
template <class Record> struct TestNode {
    Record record;
    // A plain back pointer: the parent owns this node and has to stay where it is, so a tree must
    // not be copied or moved once it has children.
    TestNode* parent = nullptr;
    // Holding the nodes by pointer keeps the addresses that Add returned valid when the vector
    // grows.
    std::vector<std::unique_ptr<TestNode>> children;

    TestNode* Add(int32_t no, int32_t ownerNo = 8, bool ownerIsGroup = false) {
        auto child = std::make_unique<TestNode>();
        child->parent = this;
        child->record.No = no;
        child->record.OwnerNo = ownerNo;
        // Folder records have no such field, so for them the argument is ignored and the line
        // below is not compiled.
        if constexpr (requires { child->record.OwnerIsGroup; }) {
            child->record.OwnerIsGroup = ownerIsGroup;
        }
        children.push_back(std::move(child));
        return children.back().get();
    }
};

} // namespace

// Gives the calculator's walks their way through TestNode. It stands outside the unnamed namespace
// because a specialization has to be declared in a namespace that encloses the template.
template <class Rec> struct plat::TreeTraits<TestNode<Rec>> {
    using Node = TestNode<Rec>;
    static Node* FirstChild(Node* n) {
        return n->children.empty() ? nullptr : n->children[0].get();
    }
    static Node* NextSibling(Node* n) {
        // The root has no parent and so no siblings.
        if (!n->parent) {
            return nullptr;
        }
        auto& siblings = n->parent->children;
        // Nodes keep no sibling link, so the place is searched in the parent's list. Comparing i +
        // 1 stops before the last child, which has no successor, and needs no subtraction from an
        // unsigned size.
        for (size_t i = 0; i + 1 < siblings.size(); ++i) {
            if (siblings[i].get() == n) {
                return siblings[i + 1].get();
            }
        }
        return nullptr;
    }
    static Rec* Record(Node* n) { return &n->record; }
};

namespace {

using TaskNode = TestNode<TTaskInfo>;
using DirNode = TestNode<TRepoDirInfo>;

// A task rights string granting exactly the listed rights.
std::string R(std::initializer_list<int> rights) {
    std::string text(NoRights);
    for (int right : rights) {
        // GetRightIndex counts from 1, the characters of the string from 0.
        text[size_t(GetRightIndex(right) - 1)] = '1';
    }
    return text;
}

// The first argument is the number of the container or folder that the entry belongs to, not the
// number of the user who owns it.
std::unique_ptr<TPrjUser> PermissionEntry(
    int32_t ownerNo, uint8_t type, int32_t member, std::string rights) {
    auto entry = std::make_unique<TPrjUser>();
    entry->OwnerNo = ownerNo;
    entry->EntryType = type;
    entry->MemberNo = member;
    entry->Rights = std::move(rights);
    return entry;
}

// User 7 is a member of Dev (10); an alias place of Dev stands under Ops (20); Board (30)
// is not his. The groups come from the role-group tree as at sign-in.
TLoginIdentity User7() {
    TRoleGroupTree tree(nullptr);
    const auto add = [&tree](int32_t node, int32_t group, int32_t parent, const char* name,
                         std::vector<int32_t> members = {}) {
        tree.AddGroup(nullptr, MakeRoleGroup(node, group, parent, name, std::move(members)));
    };
    add(0, 0, 0, "Root");
    // Lists no members, yet its number 1 is among the groups collected for user 7.
    add(1, 1, 0, "Everyone");
    add(10, 10, 0, "Dev", { 7 });
    add(20, 20, 0, "Ops");
    // Node 21 carries group number 10 a second time, below Ops. It names no members of its own;
    // user 7 comes in through the membership of Dev, and that brings Ops into his groups.
    add(21, 10, 20, "Dev");
    add(30, 30, 0, "Board", { 8 });
    TIntArray groups;
    tree.CollectUserGroups(7, groups, false);
    TLoginIdentity login;
    login.UserNo = 7;
    for (int i = 0; i < groups.Count(); ++i) {
        login.GroupNos.push_back(groups.GetItem(i));
    }
    return login;
}

// Has the same user number and groups as User7, so a difference in the result comes from the flag
// alone.
TLoginIdentity AdminLogin() {
    TLoginIdentity login = User7();
    login.IsAdmin = true;
    return login;
}

// A and B have no right in common, and C and D share only trTM. A result therefore shows whether
// one entry was picked or several were ANDed.
const std::string A = R({ trTC });
const std::string B = R({ trTM });
const std::string C = R({ trTC, trTM });
const std::string D = R({ trTM, trTD });

} // namespace

TEST(Permission, LoginGroupsIncludeAliasPlaces) {
    // Ops is in the list only because of the place of Dev below it; Board, whose only member is
    // user 8, is not.
    EXPECT_EQ(User7().GroupNos, (std::vector<int32_t> { 1, 10, 20 }));
}

// One entry on one container: does it reach user 7?
TEST(Permission, EachEntryTypeAppliesToItsOwnKindOfMember) {
    struct Case {
        const char* name;
        uint8_t type;
        int32_t member;
        int32_t ownerNo;
        bool ownerIsGroup;
        bool applies;
    };
    // The numbers collide on purpose: 7 also appears as a group and 10 as a user. An entry that
    // compared the number but not its kind would give a wrong row. The modifier entries name no
    // member and carry -1.
    const Case cases[] = {
        { "user entry for the user", etUser, 7, 8, false, true },
        { "user entry for another user", etUser, 8, 7, false, false },
        { "user entry naming one of his group numbers", etUser, 10, 8, false, false },
        { "group entry for his group", etGroup, 10, 8, false, true },
        { "group entry for everyone", etGroup, 1, 8, false, true },
        { "group entry above an alias place", etGroup, 20, 8, false, true },
        { "group entry for another group", etGroup, 30, 7, false, false },
        { "group entry naming his user number", etGroup, 7, 8, false, false },
        { "overrule for his group", etOverrule, 10, 8, false, true },
        { "overrule above an alias place", etOverrule, 20, 8, false, true },
        { "overrule for another group", etOverrule, 30, 8, false, false },
        { "owner modifier, he owns it", etOwnerModifier, -1, 7, false, true },
        { "owner modifier, another user owns it", etOwnerModifier, -1, 8, false, false },
        { "owner modifier, his group owns it", etOwnerModifier, -1, 10, true, true },
        { "owner modifier, alias group owns it", etOwnerModifier, -1, 20, true, true },
        { "owner modifier, another group owns it", etOwnerModifier, -1, 30, true, false },
        { "owner modifier, a group numbered like him", etOwnerModifier, -1, 7, true, false },
        { "owner modifier, a user numbered like his group", etOwnerModifier, -1, 10, false, false },
        { "user modifier", etUserModifier, -1, 8, false, true },
        { "group modifier", etGroupModifier, -1, 8, false, true },
        { "unknown type", 9, 7, 7, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPrjUsersList entries;
        entries.Add(PermissionEntry(0, c.type, c.member, A));
        TCalcPermission calc(User7());
        // With a single entry the result is either its rights unchanged or none at all.
        EXPECT_EQ(calc.CalcTaskRights(entries, c.ownerNo, c.ownerIsGroup),
            c.applies ? A : std::string(NoRights));
    }
}

TEST(Permission, BestPriorityDecidesAndTiesAreAnded) {
    struct E {
        uint8_t type;
        int32_t member;
        std::string rights;
    };
    struct Case {
        const char* name;
        std::vector<E> entries;
        int32_t ownerNo;
        std::string expected;
    };
    const std::string andCD = R({ trTM });
    // The first five rows give the order from strong to weak: user modifier, user, owner modifier,
    // group modifier, overrule, group. Each of them lists the weaker entry first, so neither the
    // first place in the list nor a merge of the two could give the expected rights.
    const Case cases[] = {
        { "user modifier over user", { { etUser, 7, B }, { etUserModifier, -1, A } }, 7, A },
        { "user over owner modifier", { { etOwnerModifier, -1, B }, { etUser, 7, A } }, 7, A },
        { "owner modifier over group modifier",
            { { etGroupModifier, -1, B }, { etOwnerModifier, -1, A } }, 7, A },
        { "group modifier over overrule", { { etOverrule, 10, B }, { etGroupModifier, -1, A } }, 7,
            A },
        { "overrule over group", { { etGroup, 10, B }, { etOverrule, 10, A } }, 7, A },
        { "an owner modifier that does not apply is passed over",
            { { etOwnerModifier, -1, A }, { etGroup, 10, B } }, 8, B },
        { "two groups of his", { { etGroup, 10, C }, { etGroup, 20, D } }, 8, andCD },
        { "two user entries, a worse group after them",
            { { etUser, 7, C }, { etGroup, 10, A }, { etUser, 7, D } }, 8, andCD },
        { "nothing applies", { { etUser, 8, A }, { etGroup, 30, B } }, 8, std::string(NoRights) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPrjUsersList entries;
        for (const E& e : c.entries) {
            entries.Add(PermissionEntry(0, e.type, e.member, e.rights));
        }
        TCalcPermission calc(User7());
        EXPECT_EQ(calc.CalcTaskRights(entries, c.ownerNo, false), c.expected);
    }
}

// root(0) - A(1) - A1(2) - A11(3), and root - B(4); owners are user 8 unless a case says.
class PermissionTree : public ::testing::Test {
protected:
    // Creates parents before children and puts no entries anywhere; each test adds its own with
    // Give.
    void SetUp() override {
        root.record.No = 0;
        root.record.OwnerNo = 8;
        a = root.Add(1);
        a1 = a->Add(2);
        a11 = a1->Add(3);
        b = root.Add(4);
    }
    void Give(TaskNode* node, uint8_t type, int32_t member, const std::string& rights) {
        // The entry gets the number of the node whose list it goes into, as the calculation would
        // find it in real data.
        node->record.Permissions.Add(PermissionEntry(node->record.No, type, member, rights));
    }
    // The walk writes the rights into the records. They are returned by name, so a failed
    // comparison prints all five containers at once.
    std::map<std::string, std::string> Calc(const TLoginIdentity& login) {
        TCalcPermission calc(login);
        calc.CalcTree(&root);
        return { { "root", root.record.Rights }, { "A", a->record.Rights },
            { "A1", a1->record.Rights }, { "A11", a11->record.Rights }, { "B", b->record.Rights } };
    }
    static std::map<std::string, std::string> Expect(
        std::string rootR, std::string aR, std::string a1R, std::string a11R, std::string bR) {
        return { { "root", rootR }, { "A", aR }, { "A1", a1R }, { "A11", a11R }, { "B", bR } };
    }
    const std::string none { NoRights };
    TaskNode root;
    TaskNode* a = nullptr;
    TaskNode* a1 = nullptr;
    TaskNode* a11 = nullptr;
    TaskNode* b = nullptr;
};

TEST_F(PermissionTree, InheritedUserEntryBeatsAGroupEntryBelow) {
    // trIP is what hands an entry on to the containers below.
    const std::string inherit = R({ trMR, trIP });
    Give(&root, etUser, 7, inherit);
    // The group entry is nearer to A1 than the user entry, but the type decides and not the
    // distance.
    Give(a1, etGroup, 10, B);
    EXPECT_EQ(Calc(User7()), Expect(inherit, inherit, inherit, inherit, inherit));
}

TEST_F(PermissionTree, EntryWithoutInheritReachesItsContainerOnly) {
    // A holds no trIP, so even the direct child A gets nothing.
    Give(&root, etUser, 7, A);
    EXPECT_EQ(Calc(User7()), Expect(A, none, none, none, none));
}

TEST_F(PermissionTree, InheritedOwnerModifierAppliesWhereHeOwns) {
    const std::string owner = R({ trMC, trIP });
    Give(&root, etOwnerModifier, -1, owner);
    // User 7 owns A himself and A1 through group 20, which the alias place gives him; group 30 is
    // not his. The root and A11 stay with user 8. The modifier is passed down the whole tree and
    // compared with each owner anew, so A11 gets nothing although A1 above it does.
    a->record.OwnerNo = 7;
    a1->record.OwnerNo = 20;
    a1->record.OwnerIsGroup = true;
    b->record.OwnerNo = 30;
    b->record.OwnerIsGroup = true;
    EXPECT_EQ(Calc(User7()), Expect(none, owner, owner, none, none));
}

TEST_F(PermissionTree, InheritedAndOwnUserEntriesAreAnded) {
    Give(&root, etUser, 7, R({ trTC, trTM, trIP }));
    // At A1 the inherited trTC, trTM and trIP meet trTM and trTD, and only trTM is left. This
    // entry has no trIP, so A11 sees the root's entry alone and gets its full rights again.
    Give(a1, etUser, 7, D);
    const std::string inherit = R({ trTC, trTM, trIP });
    EXPECT_EQ(Calc(User7()), Expect(inherit, inherit, R({ trTM }), inherit, inherit));
}

TEST_F(PermissionTree, UserModifierDecidesAloneWhereItStands) {
    const std::string everyone = R({ trMR, trIR, trIP });
    Give(&root, etGroup, 1, everyone);
    // The modifier sets the inherited group entry aside at A1. Without trIP it ends there, and A11
    // is back to the rights for everyone.
    Give(a1, etUserModifier, -1, A);
    EXPECT_EQ(Calc(User7()), Expect(everyone, everyone, A, everyone, everyone));
}

// A sibling never inherits, also when an entry carries another container's number.
TEST_F(PermissionTree, InheritanceStopsAtTheSubtree) {
    const std::string inherit = R({ trMR, trIP });
    Give(a, etUser, 7, inherit);
    EXPECT_EQ(Calc(User7()), Expect(none, inherit, inherit, inherit, none));
    // Only the number inside the entry changes; it still lies in the list of A. The result must
    // stay the same, so the place in the tree sets the reach of the entry.
    a->record.Permissions.GetUser(0)->OwnerNo = 99;
    EXPECT_EQ(Calc(User7()), Expect(none, inherit, inherit, inherit, none));
}

TEST_F(PermissionTree, AdministratorGetsEverythingWhateverTheEntries) {
    Give(&root, etUser, 7, A);
    // Even the strongest type of entry, granting nothing, takes no right away from an
    // administrator.
    Give(a1, etUserModifier, -1, none);
    const std::string all { AllRights };
    EXPECT_EQ(Calc(AdminLogin()), Expect(all, all, all, all, all));
}

TEST_F(PermissionTree, OneCalculatorGivesTheSameResultEveryWalk) {
    const std::string inherit = R({ trMR, trIP });
    Give(a, etUser, 7, inherit);
    TCalcPermission calc(User7());
    // A node that belongs to no tree, given the same inheritable entry that stands on A.
    TTaskPermitNode stray(5);
    stray.Entries.Push(a->record.Permissions.GetUser(0));
    calc.CalcNode(stray); // leaves its inheritable entry behind
    calc.CalcTree(&root);
    // B lies outside A. If the entry from the call before were still on the calculator's stack, B
    // would inherit it.
    EXPECT_EQ(b->record.Rights, none);
    // A second walk over the same tree must neither add up entries nor build on the rights that
    // the first one wrote.
    calc.CalcTree(&root);
    EXPECT_EQ(b->record.Rights, none);
    EXPECT_EQ(a11->record.Rights, inherit);
}

// Repository folders: 16 characters, IP at position 15, the owner always a user.
TEST(PermissionDirTree, EachFolderGetsItsSixteenCharacterRights) {
    const std::string readInherit = "0000000001000010"; // RF, IP
    const std::string ownerWrite = "0000000100110010"; // CD, AF, WF, IP
    // RF, and "1" where a container string keeps IP, which a folder string does not.
    const std::string taskStyle = "000000000100000000000010";
    // The tree is root(0) with docs(1) and pub(4) below it, sub(2) and mine(3) below docs, and
    // deep(5) below sub. User 7 owns docs, mine and pub.
    DirNode root;
    root.record.No = 0;
    root.record.OwnerNo = 5;
    DirNode* docs = root.Add(1, 7);
    DirNode* sub = docs->Add(2, 9);
    DirNode* deep = sub->Add(5, 9);
    DirNode* mine = docs->Add(3, 7);
    DirNode* pub = root.Add(4, 7);
    const auto give = [](DirNode* node, uint8_t type, int32_t member, const std::string& r) {
        node->record.GetUsers().Add(PermissionEntry(node->record.No, type, member, r));
    };
    give(&root, etGroup, 1, readInherit);
    give(docs, etOwnerModifier, -1, ownerWrite);
    give(pub, etUser, 8, ownerWrite);
    // Stands on sub only. Its position 15 is 0 and the later 1 is at position 23, so nothing from
    // it may reach deep.
    give(sub, etUser, 7, taskStyle);

    TCalcPermission calc(User7());
    calc.CalcDirTree(&root);
    EXPECT_EQ(root.record.Permissions, readInherit);
    // The owner modifier replaces the group rights and is not added to them: the result has no RF,
    // although the entry on the root grants it.
    EXPECT_EQ(docs->record.Permissions, ownerWrite) << "he owns it";
    EXPECT_EQ(sub->record.Permissions, taskStyle) << "his user entry beats the rest";
    // Two inherited entries arrive here, but user 9 owns deep, so the owner modifier from docs
    // does not apply and the group entry is left.
    EXPECT_EQ(deep->record.Permissions, readInherit) << "no folder IP: not inherited";
    EXPECT_EQ(mine->record.Permissions, ownerWrite) << "inherited owner modifier, he owns it";
    // He owns pub, yet the owner modifier stands on docs, a sibling, and the entry on pub itself
    // names user 8.
    EXPECT_EQ(pub->record.Permissions, readInherit);

    TCalcPermission admin(AdminLogin());
    admin.CalcDirTree(&root);
    for (DirNode* node : { &root, docs, sub, deep, mine, pub }) {
        EXPECT_EQ(node->record.Permissions, AdminRepoPermissions);
    }
}

TEST(PermissionDirTree, FolderWithoutEntriesGetsNothing) {
    DirNode root;
    // User 7 owns this folder. Ownership gives no rights by itself, only through an owner
    // modifier.
    root.Add(1, 7);
    TCalcPermission calc(User7());
    calc.CalcDirTree(&root);
    EXPECT_EQ(root.children[0]->record.Permissions, NoRepoPermissions);
}

namespace {

// Document order, collected along the order links, forwards and backwards.
std::vector<int32_t> Forward(TTaskPermitNode& root) {
    std::vector<int32_t> numbers;
    for (TTaskPermitNode* n = &root; n; n = n->NextNodeInOrder()) {
        numbers.push_back(n->ContainerNo);
    }
    return numbers;
}

std::vector<int32_t> Backward(TTaskPermitNode& root) {
    // The last node is found along the forward links, and the way back then uses only the backward
    // ones.
    TMemTreeNode* last = &root;
    while (last->NextInOrder()) {
        last = last->NextInOrder();
    }
    std::vector<int32_t> numbers;
    for (TMemTreeNode* n = last; n; n = n->PrevInOrder()) {
        // Each number goes in at the front, so when the links of both directions agree the list
        // equals that of Forward.
        numbers.insert(numbers.begin(), static_cast<TTaskPermitNode*>(n)->ContainerNo);
    }
    return numbers;
}

std::vector<int32_t> Children(const TTaskPermitNode& node) {
    std::vector<int32_t> numbers;
    for (TTaskPermitNode* c = node.FirstChildNode(); c; c = c->NextSiblingNode()) {
        numbers.push_back(c->ContainerNo);
    }
    return numbers;
}

} // namespace

TEST(PermitTree, AddPathReusesMatchedNodesAndCreatesTheRest) {
    TTaskPermitTree tree;
    // The first part, "0", stands for the root, which is already there; 12 and 34 are created
    // below it.
    TTaskPermitNode* n34 = tree.AddPath({ "0", "12", "34" }, 7, false);
    ASSERT_NE(n34, nullptr);
    EXPECT_EQ(n34->ContainerNo, 34);
    TTaskPermitNode* n12 = n34->ParentNode();
    EXPECT_EQ(n12->ContainerNo, 12);
    EXPECT_EQ(n12->ParentNode(), &tree.Root());
    EXPECT_EQ(n12->OwnerNo, -1) << "nodes on the way have no owner";
    EXPECT_EQ(n34->OwnerNo, 7);

    TTaskPermitNode* n56 = tree.AddPath({ "0", "12", "56" }, 20, true);
    EXPECT_EQ(n56->ParentNode(), n12);
    EXPECT_EQ(Children(*n12), (std::vector<int32_t> { 34, 56 }));
    EXPECT_TRUE(n56->OwnerIsGroup);

    // A path that ends at a node made on the way fills in its owner, replacing the -1, and creates
    // nothing.
    EXPECT_EQ(tree.AddPath({ "0", "12" }, 9, false), n12) << "an existing node takes the owner";
    EXPECT_EQ(n12->OwnerNo, 9);
    tree.AddPath({ "0", "12", "34", "78" }, 7, false);
    tree.AddPath({ "0", "90" }, 7, false);
    // Depth first, not by age: 78 was added after 56 but comes before it, because it lies below
    // 34.
    EXPECT_EQ(Forward(tree.Root()), (std::vector<int32_t> { 0, 12, 34, 78, 56, 90 }));
    EXPECT_EQ(Backward(tree.Root()), Forward(tree.Root()));

    // Three paths that give no node: an empty one, one with a part that is not a number, and one
    // whose last number does not fit into 32 bits.
    EXPECT_EQ(tree.AddPath({}, 7, false), nullptr);
    EXPECT_EQ(tree.AddPath({ "0", "x1" }, 7, false), nullptr);
    EXPECT_EQ(tree.AddPath({ "0", "12", "99999999999" }, 7, false), nullptr);
    EXPECT_EQ(Forward(tree.Root()).size(), 6u) << "a bad path adds nothing";
}

TEST(PermitTree, ClearChildrenUnlinksTheWholeSubtree) {
    TTaskPermitTree tree;
    tree.AddPath({ "0", "1", "2", "3" }, 7, false);
    tree.AddPath({ "0", "1", "4" }, 7, false);
    TTaskPermitNode* n5 = tree.AddPath({ "0", "5" }, 7, false);
    TTaskPermitNode* n1 = tree.Root().FirstChildNode();

    // Removes 2 and 4 and also 3, which lies one level deeper; 1 itself stays in the tree.
    n1->ClearChildren();
    EXPECT_FALSE(n1->HasChildren());
    EXPECT_EQ(Forward(tree.Root()), (std::vector<int32_t> { 0, 1, 5 }));
    EXPECT_EQ(Backward(tree.Root()), Forward(tree.Root()));
    // With the subtree gone, the order links have to join 1 and 5 directly, in both directions.
    EXPECT_EQ(n5->PrevInOrder(), n1);

    tree.AddPath({ "0", "1", "6" }, 7, false);
    // A new child is linked in at the end of its parent's subtree, so 6 comes before 5 although it
    // was added later.
    EXPECT_EQ(Forward(tree.Root()), (std::vector<int32_t> { 0, 1, 6, 5 }));
    // Number 4 was in the tree before. The path has to lead to a new node after 6, since the old
    // one no longer exists.
    tree.AddPath({ "0", "1", "4" }, 7, false);
    EXPECT_EQ(Forward(tree.Root()), (std::vector<int32_t> { 0, 1, 6, 4, 5 }))
        << "a cleared child is made anew";
    // The root outlives a Clear, and the tree can be filled again from it.
    tree.Clear();
    EXPECT_EQ(Forward(tree.Root()), (std::vector<int32_t> { 0 }));
    EXPECT_EQ(tree.Root().ChildCount(), 0);
    tree.AddPath({ "0", "5" }, 7, false);
    EXPECT_EQ(Forward(tree.Root()), (std::vector<int32_t> { 0, 5 })) << "so is one of the root";
}

TEST(PermitTree, CanReadLoadsWhatItNeedsAndHonoursTheRules) {
    TTaskPermitTree tree;
    TTaskPermitNode* n12 = tree.AddPath({ "0", "12" }, 8, false);
    TTaskPermitNode* n34 = tree.AddPath({ "0", "12", "34" }, 8, false);
    TTaskPermitNode* n56 = tree.AddPath({ "0", "56" }, 8, false);
    TPrjUserAdvList& entries = tree.Entries();
    // Only this entry on the root concerns user 7: it gives Dev the right to read and is passed
    // on. The one for Board below does not apply to him.
    entries.Add(PermissionEntry(0, etGroup, 10, R({ trIR, trIP })));
    entries.Add(PermissionEntry(0, etGroup, 30, R({ trTC, trIP })));
    entries.Add(PermissionEntry(34, etUser, 7, R({ trTC })));
    entries.Add(PermissionEntry(34, etUser, 8, R({ trMR })));
    entries.Add(PermissionEntry(56, etGroup, 20, R({ trTC })));
    // Comes after the last Add and before the first question, as the entries of a node are loaded
    // later on.
    entries.BuildIndex();

    TCalcPermission calc(User7());
    EXPECT_TRUE(tree.CanRead(*n12, calc)) << "inherited group entry grants IR";
    // The question about 12 needs the entries of its ancestors, so the root is loaded too, while
    // 34 below it is left alone.
    EXPECT_TRUE(tree.Root().EntriesLoaded);
    EXPECT_FALSE(n34->EntriesLoaded);
    // His user entry on 34 grants only trTC and outranks the group entry from the root, so the
    // inherited trIR does not help.
    EXPECT_FALSE(tree.CanRead(*n34, calc)) << "his own user entry decides";
    // Two entries belong to 34; the one for user 8 is left out when loading.
    EXPECT_EQ(n34->Entries.Count(), 1) << "only the entries that can apply to him";
    // The inherited entry for group 10 and the one here for group 20 have the same type. trIR and
    // trIP ANDed with trTC leave nothing.
    EXPECT_FALSE(tree.CanRead(*n56, calc)) << "entries of one weight restrict each other";

    TCalcPermission admin(AdminLogin());
    EXPECT_TRUE(tree.CanRead(*n34, admin));
}

// The one-node calculation (ancestors' entries gathered afresh) and the walk (entries
// carried on a stack) must agree on every node of any tree.
TEST(PermitTree, WalkAgreesWithTheOneNodeCalculation) {
    // A fixed seed gives the same trees on every run, so a failing round can be repeated. The
    // standard defines the numbers of mt19937 but not those of its distributions, hence the plain
    // remainder in pick.
    std::mt19937 random(20240229);
    const auto pick = [&random](int n) { return static_cast<int>(random() % unsigned(n)); };
    // His own number, another user, Dev, Ops, Board, and the -1 of entries that name nobody.
    const int32_t members[] = { 7, 8, 10, 20, 30, -1 };
    for (int round = 0; round < 200; ++round) {
        TTaskPermitTree tree;
        std::vector<TTaskPermitNode*> nodes { &tree.Root() };
        for (int i = 1; i < 16; ++i) {
            // The parent is one of the nodes made so far, so the result is a proper tree.
            // Container number i also stays at index i of the list.
            TTaskPermitNode* parent = nodes[size_t(pick(int(nodes.size())))];
            const bool group = pick(3) == 0;
            // About one node in three belongs to group 20, which is his; the others belong to user
            // 7 or 8.
            auto* node = static_cast<TTaskPermitNode*>(parent->AddChild(
                std::make_unique<TTaskPermitNode>(i, group ? 20 : 7 + pick(2), group)));
            nodes.push_back(node);
        }
        for (TTaskPermitNode* node : nodes) {
            // Each node gets 0, 1 or 2 entries.
            for (int e = pick(3); e > 0; --e) {
                std::string rights(NoRights);
                for (char& c : rights) {
                    c = pick(2) ? '1' : '0';
                }
                tree.Entries().Add(PermissionEntry(
                    node->ContainerNo, uint8_t(1 + pick(7)), members[pick(6)], rights));
            }
        }
        tree.Entries().BuildIndex();
        // Done for all the nodes before either calculation, so that both work from the same
        // entries.
        tree.LoadAllEntries(User7());

        TCalcPermission calc(User7());
        calc.CalcPermitTree(&tree.Root());
        std::vector<std::string> walked;
        for (TTaskPermitNode* node : nodes) {
            // Copied now, because CalcNode below writes its result into the same field.
            walked.push_back(node->Rights);
        }
        for (size_t i = 0; i < nodes.size(); ++i) {
            calc.CalcNode(*nodes[i]);
            // Stops at the first difference and names the round and the node, which together with
            // the seed is enough to find the tree.
            ASSERT_EQ(nodes[i]->Rights, walked[i]) << "round " << round << " node " << i;
        }
    }
}

TEST(PermitTreeList, TreesPerProjectInOrderOfCreation) {
    TPermitTreeList list;
    EXPECT_EQ(list.JoinProjectNumbers(), "");
    // Asking for a project that is not in the list yet creates its tree.
    TTaskPermitTree* five = list.GetProjectTree(5);
    list.GetProjectTree(9);
    list.GetProjectTree(2);
    // The same tree comes back, at the same address, after two others were added.
    EXPECT_EQ(list.GetProjectTree(5), five);
    EXPECT_EQ(list.Count(), 3);
    // Joined in the order in which the projects were first asked for, not sorted by number.
    EXPECT_EQ(list.JoinProjectNumbers(), "5,9,2");
    EXPECT_EQ(list.IndexOf(2), 2);
    EXPECT_EQ(list.IndexOf(4), -1);
    // Empty parts, from the doubled and from the trailing separator, are dropped.
    EXPECT_EQ(list.SplitPath("0|12||34|"), (TStringList { "0", "12", "34" }));
    EXPECT_TRUE(list.SplitPath("").empty());
}
