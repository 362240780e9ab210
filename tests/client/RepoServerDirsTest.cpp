// The checks the directory commands make before anything is sent: which selected
// directories a delete takes, when a move is refused, which typed names pass.
#include "client/repository/srcRepoDirExpiration.h"
#include "client/repository/srcRepoLocalOps.h"
#include "client/repository/srcRepoRequest.h"
#include "foundation/Unit_Strm.h"
#include "client/repository/srcRepoServerDirs.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include "platform/core/AnsiCodec.h"
#include "tests/client/RepoFixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Two roots: Docs(A(A1,Hidden),B(Locked),C) and Media(M).
class DirTree : public ::testing::Test {
protected:
    // Members are filled before root() stores their addresses in the records. The two infos are
    // declared ahead of tree_, so the tree is destroyed first and its RootInfo pointers never
    // outlive what they point to.
    void SetUp() override {
        docs_.Name = "Docs";
        docs_.No = 1;
        media_.Name = "Media";
        media_.No = 2;
        TRepoDirNode* docs = root(docs_);
        a = add(docs, "A");
        a1 = add(a, "A1");
        hidden = add(a, "Hidden", false);
        b = add(docs, "B");
        locked = add(b, "Locked");
        c = add(docs, "C");
        TRepoDirNode* media = root(media_);
        m = add(media, "M");
    }
    // ViewNode gets the fixture's own address because these tests need only a non-null value to
    // mean that the node is shown. No view item exists here, so nothing may use that pointer as
    // one.
    TRepoDirNode* root(TRepoRootInfo& info) {
        auto rec = std::make_unique<TRepoDirInfo>();
        rec->Name = info.Name;
        rec->RootInfo = &info;
        rec->ViewNode = this;
        return tree_.AddRoot(std::move(rec));
    }
    // The child takes RootInfo from its parent, so a whole branch shares one root. The refusal to
    // move C under M and the "[Docs]" in the expected lines depend on that. With visible false,
    // ViewNode stays null, which is how a directory hidden by the filter looks to the delete
    // check.
    TRepoDirNode* add(TRepoDirNode* parent, const char* name, bool visible = true) {
        auto rec = std::make_unique<TRepoDirInfo>();
        rec->Name = name;
        rec->RootInfo = parent->Record()->RootInfo;
        rec->ViewNode = visible ? this : nullptr;
        return parent->AddChild(std::move(rec));
    }
    void select(std::initializer_list<TRepoDirNode*> nodes) {
        for (TRepoDirNode* n : nodes) {
            n->Selected = true;
        }
    }
    // The set is captured by value, so the returned function stays valid after the argument is
    // gone. It compares bare names, so a refused name counts wherever in the tree it occurs.
    std::function<bool(const TRepoDirInfo&)> manageAllBut(std::set<std::string> refused) {
        return [refused](const TRepoDirInfo& d) { return !refused.count(d.Name); };
    }
    static std::vector<std::string> names(const std::vector<TRepoDirNode*>& nodes) {
        std::vector<std::string> out;
        for (TRepoDirNode* n : nodes) {
            out.push_back(n->Text());
        }
        return out;
    }

    TRepoRootInfo docs_, media_;
    TRepoDirTree tree_;
    TRepoDirNode *a, *a1, *hidden, *b, *locked, *c, *m;
};

// Every selected directory ends as a taken node or as a reason in SkipLines, unless a taken
// ancestor already covers it. With A and A1 both selected only A is returned, since deleting A
// removes A1 too. With B selected, the missing right on Locked below it keeps all of B, and the
// line names Locked, the directory that stands in the way.
TEST_F(DirTree, DeleteCollectionTakesWhatMayGoAndNamesTheRest) {
    struct Case {
        const char* what;
        std::vector<TRepoDirNode*> selected;
        bool local;
        std::vector<std::string> taken;
        // Hidden directories do not stop a delete. They are reported with root and full path, as
        // in "[Docs] A\Hidden\", because the user cannot see them in the tree and has to be told
        // what goes along with A.
        std::vector<std::string> hidden;
        std::vector<std::string> skipped;
    };
    const std::vector<Case> cases {
        { "a root is refused, its selected directories still go", { tree_.FirstRoot(), c }, false,
            { "C" }, {}, { "Cannnot Delete Root Directory (Docs)" } },
        { "a child the user may not manage keeps its parent", { b }, false, {}, {},
            { "Skip Delete Directory (No permission) : [Docs] B\\Locked\\" } },
        { "a filter-hidden child is listed for confirmation", { a }, false, { "A" },
            { "[Docs] A\\Hidden\\" }, {} },
        { "a selected child of a taken node is not taken twice", { a, a1 }, false, { "A" },
            { "[Docs] A\\Hidden\\" }, {} },
        { "the local side tests no rights", { b }, true, { "B" }, {}, {} },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // All cases share one tree, so the marks of the case before must go first. Otherwise C,
        // selected in the first case, would be taken again in the second.
        for (TRepoDirNode* n = tree_.FirstRoot(); n; n = NextNodeInTreeOrder(n)) {
            n->Selected = false;
        }
        for (TRepoDirNode* n : k.selected) {
            n->Selected = true;
        }
        // An empty function stands for the local side, where rights do not exist.
        // CollectDirectoriesToDelete has to test for it before calling, as an empty std::function
        // throws when called.
        const auto found = CollectDirectoriesToDelete(
            tree_, k.local ? std::function<bool(const TRepoDirInfo&)>() : manageAllBut({ "Locked" }));
        EXPECT_EQ(names(found.Nodes), k.taken);
        EXPECT_EQ(found.HiddenLines, k.hidden);
        EXPECT_EQ(found.SkipLines, k.skipped);
    }
}

// An empty result allows the move, and any other text is the refusal to show. The check goes
// through the selection in order: with C and B selected, C passes and the answer names B, so one
// bad directory refuses the whole move.
TEST_F(DirTree, MoveChecksStopAtTheFirstRefusal) {
    // A second directory named like Locked except for case, placed under A, gives the move of
    // Locked into A something to collide with. Moving C onto its own parent needs no such help,
    // because C itself is the directory of that name already there.
    add(a, "LOCKED");
    const auto manage = manageAllBut({ "B" });
    struct Case {
        const char* what;
        std::vector<TRepoDirNode*> selected;
        TRepoDirNode* target;
        std::string refusal;
    };
    const std::vector<Case> cases {
        { "into a sibling", { c }, a, "" },
        { "another root", { c }, m, "Can not move Directory (C : not same repository)" },
        { "without the right to manage", { c, b }, a, "Sorry, You do not have MD or CD Permission : (B)" },
        { "onto itself", { a }, a, "Cannot Move : A" },
        { "onto its own child", { a }, a1, "Cannot Move : A" },
        { "a same name in other letter case", { locked }, a,
            "Cannot Move : Locked\nSame Directory exists already" },
        { "onto its own parent", { c }, tree_.FirstRoot(), "Cannot Move : C\nSame Directory exists already" },
        { "no target", { c }, nullptr, "Please Select Other Directory" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(CheckDirectoryMove(k.selected, k.target, manage), k.refusal);
    }
    // The local side tests no rights and moves between roots.
    EXPECT_EQ(CheckDirectoryMove({ b }, m, {}), "");
}

// Docs starts as A, B, C. After the move B must have no previous sibling, which shows that the
// links around the gap were closed, and A must still be the same node with A1 and Hidden below it,
// so pointers held to it stay good.
TEST_F(DirTree, AMovedNodeBecomesTheLastChildWithItsSubtree) {
    a->MoveTo(c);
    EXPECT_EQ(repotest::Dump(tree_.FirstRoot()), "B(Locked),C(A(A1,Hidden))");
    EXPECT_EQ(a->Parent(), c);
    EXPECT_EQ(b->PrevSibling(), nullptr);
}

// The typed text must be one path component: separators of either kind, the parent name and an
// empty text are refused. The accented letter passes because the code page has it, while the two
// Chinese characters fail. A name of 256 characters is too long.
TEST(TypedRepoName, OnlyOneComponentTheCodePageHolds) {
    struct Case {
        QString typed;
        bool accepted;
    };
    const std::vector<Case> cases {
        { QStringLiteral("Reports 2024"), true },
        { QStringLiteral("Caf\u00e9"), true },
        { QStringLiteral("a\\b"), false },
        { QStringLiteral("../x"), false },
        { QStringLiteral(".."), false },
        { QStringLiteral(""), false },
        { QString(256, QLatin1Char('x')), false },
        { QStringLiteral("\u4e2d\u6587"), false }, // not in the code page
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        EXPECT_EQ(TypedRepoName(k.typed).has_value(), k.accepted);
    }
}

// Index 12 is the custom choice and takes each day count that has no choice of its own. Nothing is
// rounded to a neighbour: 2 lies between the choices for 1 and 7 days and still gives 12, as does
// the negative count. The day number appears in the text only for the custom choice.
TEST(DirExpirationChoice, DaysAndTexts) {
    const std::vector<std::pair<int32_t, int>> choices { { 0, 0 }, { 1, 1 }, { 7, 3 }, { 30, 5 },
        { 1095, 11 }, { 45, 12 }, { -3, 12 }, { 2, 12 } };
    for (const auto& [days, index] : choices) {
        EXPECT_EQ(ExpirationChoiceOfDays(days), index) << days;
    }
    EXPECT_EQ(ExpirationText(12, 10), "Custom(10 days)");
    EXPECT_EQ(ExpirationText(4, 14), "2 Weeks");
    EXPECT_EQ(ExpirationText(0, 0), "None");
}

// The home itself is refused with and without a closing slash, so a command on it cannot remove
// the whole repository folder. The path made of the home plus "x/a" begins with the same
// characters but lies beside the home, so comparing text prefixes alone would let it through.
TEST(LocalItems, OnlyBelowTheHomeAndNeverThroughALink) {
    testsupport::TempDir home, outside;
    const QString h = QString::fromStdString(home.path());
    std::filesystem::create_directories(home.path() + "/a/b");
    // The link points to a directory that exists, so its refusal comes from its being a link and
    // not from a dangling target. A path leading through it is refused as well, since the item
    // would really lie outside.
    std::filesystem::create_directory_symlink(outside.path(), home.path() + "/link");
    struct Case {
        QString path;
        bool trashable;
    };
    const std::vector<Case> cases {
        { h + "/a", true },
        { h + "/a/b/", true },
        { h, false },
        { h + "/", false },
        { h + "/../x", false },
        { h + "/link", false },
        { h + "/link/file", false },
        { QString::fromStdString(outside.path()), false },
        { h + "x/a", false },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path.toStdString());
        EXPECT_EQ(IsTrashableLocalItem(h, k.path), k.trashable);
    }
}

// The third argument chooses between copying and moving: after the copy src is still there, after
// the move it is gone. Both failures must leave the files as they were, whether source and target
// are the same file or the source is missing.
TEST(LocalItems, APlacedFileReplacesTheTargetOnlyWhenWhole) {
    testsupport::TempDir dir;
    const auto at = [&](const char* name) { return QString::fromStdString(dir.file(name)); };
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("src"), "new"));
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("dst"), "old"));
    EXPECT_FALSE(PlaceLocalFile(at("src"), at("src"), false, nullptr));
    EXPECT_EQ(testsupport::ReadFileBytes(dir.file("src")), "new");
    EXPECT_FALSE(PlaceLocalFile(at("missing"), at("dst"), false, nullptr));
    EXPECT_EQ(testsupport::ReadFileBytes(dir.file("dst")), "old");
    EXPECT_TRUE(PlaceLocalFile(at("src"), at("dst"), false, nullptr));
    EXPECT_EQ(testsupport::ReadFileBytes(dir.file("dst")), "new");
    EXPECT_TRUE(std::filesystem::exists(dir.file("src")));
    EXPECT_TRUE(PlaceLocalFile(at("src"), at("moved"), true, nullptr));
    EXPECT_FALSE(std::filesystem::exists(dir.file("src")));
    // No temporary file stays behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    // The two entries are dst and moved. A leftover temporary file would make the count three.
    EXPECT_EQ(entries, 2);
}

// IDX counts from zero in the list of names, so 1 gives B. A negative index takes the belowZero
// text when there is one and otherwise the first name, which also serves when the reply has no
// IDX. An index past the end, such as 5, leaves the brackets empty and reads nothing outside the
// list.
TEST(NotFoundAtIndex, NamesTheDirectoryTheServerCounted) {
    struct Case {
        std::optional<int32_t> idx; // none: the reply has no "IDX"
        std::optional<std::string> belowZero;
        std::string text;
    };
    const std::vector<Case> cases {
        { 1, std::nullopt, "Directory does not exist (B)" },
        { -1, "T\\", "Directory does not exist (T\\)" },
        { -1, std::nullopt, "Directory does not exist (A)" },
        { std::nullopt, std::nullopt, "Directory does not exist (A)" },
        { 5, std::nullopt, "Directory does not exist ()" },
    };
    for (const Case& k : cases) {
        TStreamData reply;
        if (k.idx) {
            reply.WriteIntegerByName(*k.idx, "IDX");
        }
        // The reply is written and read through one stream, so it has to return to the start
        // before the handler looks for IDX.
        reply.Rewind();
        // NotFoundAtIndex returns a handler, which is then called with the status and the reply.
        // It answers only for status -41; for -42 it returns nothing, and the caller's general
        // handling applies.
        const std::optional<TRequestFailure> failure
            = NotFoundAtIndex({ "A", "B" }, k.belowZero)(-41, reply);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->LogLine, k.text);
        EXPECT_EQ(failure->BoxText, k.text);
    }
    // Any other status is the request's ordinary failure.
    TStreamData reply;
    EXPECT_FALSE(NotFoundAtIndex({ "A" }, std::nullopt)(-42, reply));
}

} // namespace
