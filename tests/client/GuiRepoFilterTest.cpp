// The repository filter dialog's permission entries: what the frame shows and what the
// filter takes back from it.
#include "client/repository/srcRepoFilterDialog.h"
#include "client/repository/srcRepoTree.h"
#include "client/session/MessengerTreeView.h"
#include "client/tasks/srcPermissionFrame.h"
#include "client/tasks/srcSelectUser.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RoleGroupFixture.h"
#include "tests/client/UserTreeFixture.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The part of a permission entry that these tests compare. Type and number count together, so user
// 8 and group 8 are different entries.
struct FilterEntry {
    uint8_t type;
    int32_t member;
    bool operator==(const FilterEntry&) const = default;
};

// Lets a failed comparison print readable entries; without the cast the type would come out as a
// character.
std::ostream& operator<<(std::ostream& out, const FilterEntry& e) {
    return out << "(" << int(e.type) << "," << e.member << ")";
}

// Replaces the list's content instead of adding to it, and hands each new entry over to the list.
void FillMembers(TPrjUsersList& list, const std::vector<FilterEntry>& entries) {
    list.Clear();
    for (const FilterEntry& e : entries) {
        auto entry = std::make_unique<TPrjUser>();
        entry->EntryType = e.type;
        entry->MemberNo = e.member;
        list.Add(std::move(entry));
    }
}

// Keeps the order of the list, so comparisons with the result check the order as well.
std::vector<FilterEntry> EntriesOf(const TPrjUsersList& list) {
    std::vector<FilterEntry> out;
    for (int i = 0; i < list.Count(); ++i) {
        out.push_back({ list.GetUser(i)->EntryType, list.GetUser(i)->MemberNo });
    }
    return out;
}

// Users bob (8) and cid (9), the role group Dev (10); nobody is signed in.
class GuiRepoFilter : public ::testing::Test {
protected:
    void SetUp() override {
        picker.BindUserTree(users);
        AddUserGroup(users, "Staff", { { 8, "bob" }, { 9, "cid" } });
        picker.GetRoleGroupTree().AddGroup(nullptr, MakeRoleGroup(0, 0, 0, "Groups"));
        picker.GetRoleGroupTree().AddGroup(nullptr, MakeRoleGroup(10, 10, 0, "Dev"));
        picker.tvUser->expandAll();
        // Starts without presets; the tests that need some call Init again with a list and a file.
        dialog.Init(filter, {}, {}, -1, 0, nullptr);
    }

    // Declared in the order they depend on each other: users works on the picker's tree, and the
    // dialog refers to both. Destruction runs the other way round, so the dialog goes first.
    TfrmSelectUser picker;
    TMessengerTree users { *picker.tvUser };
    TRepoFilterProc filter { "alice" };
    TfrmRepoFilter dialog { nullptr, false, picker, users };
};

TEST_F(GuiRepoFilter, EntriesGoBackIntoTheFilterOnlyWithTheBoxOff) {
    struct Case {
        const char* name;
        std::vector<FilterEntry> shown;
        bool any;
        bool anyRead;
        std::vector<FilterEntry> read;
    };
    // Entries known to the tree come back first and unknown ones after them, so { 99, 8 } is read
    // as { 8, 99 }. With the box on, neither kind comes back.
    const Case cases[] = {
        { "a user, a group and a modifier",
            { { etUser, 8 }, { etGroup, 10 }, { etOwnerModifier, -1 } }, false, false,
            { { etUser, 8 }, { etGroup, 10 }, { etOwnerModifier, -1 } } },
        { "the box stands for every entry", { { etUser, 8 } }, true, true, {} },
        { "nothing chosen", {}, false, false, {} },
        { "a user the tree does not know is kept", { { etUser, 99 }, { etUser, 8 } }, false,
            false, { { etUser, 8 }, { etUser, 99 } } },
        { "the box stands for him too", { { etUser, 99 } }, true, true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDirFilterData shown;
        FillMembers(shown.Users, c.shown);
        shown.AnyUser = c.any;
        // One dialog serves all rows, so writing must also replace what the row before left
        // behind.
        dialog.WriteDirFilter(shown);
        EXPECT_EQ(dialog.frDirPermission->chkAnyPermission->isChecked(), c.any);
        EXPECT_EQ(dialog.frDirPermission->lvPermission->isEnabled(), !c.any);

        TDirFilterData read;
        // Reading has to replace this entry: user 9 is in none of the expected results, not even
        // when they are empty.
        FillMembers(read.Users, { { etUser, 9 } }); // what the filter held before
        dialog.ReadDirFilter(read);
        EXPECT_EQ(read.AnyUser, c.anyRead);
        EXPECT_EQ(EntriesOf(read.Users), c.read);
    }
}

TEST_F(GuiRepoFilter, ResetEmptiesTheEntriesAndClearsTheBox) {
    TDirFilterData shown;
    // User 8 appears in the list, while user 99 is unknown to the tree and has no row there. Reset
    // has to forget both.
    FillMembers(shown.Users, { { etUser, 8 }, { etUser, 99 } });
    shown.AnyUser = true;
    dialog.WriteDirFilter(shown);
    dialog.btnReset->click();
    EXPECT_EQ(dialog.frDirPermission->lvPermission->topLevelItemCount(), 0);
    EXPECT_FALSE(dialog.frDirPermission->chkAnyPermission->isChecked());
    // Reading back is what shows that the entry without a row is gone too; the empty list alone
    // could not prove it.
    TDirFilterData read;
    dialog.ReadDirFilter(read);
    EXPECT_FALSE(read.AnyUser);
    EXPECT_EQ(read.Users.Count(), 0);
}

// Saving a preset again keeps what the users tree cannot show: nothing is lost on save.
TEST_F(GuiRepoFilter, EditingAPresetKeepsItsEntriesOfUnknownUsers) {
    testsupport::TempDir folder;
    TRepoFilterPresets presets;
    auto preset = std::make_unique<TRepoFilterData>();
    preset->Name = "Mine";
    FillMembers(preset->DirFilter.Users, { { etUser, 8 }, { etUser, 99 } });
    presets.Private.Add(std::move(preset));
    dialog.Init(filter, {}, folder.path() + "/presets.dat", -1, 0, &presets);
    dialog.cmbPreset->setCurrentIndex(0);
    // Called directly, so the preset is loaded even if index 0 was already the current one and the
    // combo box sent no signal.
    dialog.cmbPresetChange();
    // One row for two entries: user 99 is held by the dialog but not shown.
    ASSERT_EQ(dialog.frDirPermission->lvPermission->topLevelItemCount(), 1);
    // Takes the place of the preset's name dialog and confirms at once, so the click below does
    // not wait for input.
    dialog.RunPresetDialog = [](TfrmRepoFilterPreset&) { return true; };
    dialog.btnEditPreset->click();
    EXPECT_EQ(EntriesOf(presets.Private.GetItem(0)->DirFilter.Users),
        (std::vector<FilterEntry> { { etUser, 8 }, { etUser, 99 } }));
    // A fresh object loads the file, so this second check covers what was written to disk and not
    // just the list in memory.
    TRepoFilters saved;
    saved.LoadFromFile(folder.path() + "/presets.dat");
    ASSERT_EQ(saved.GetCount(), 1);
    EXPECT_EQ(EntriesOf(saved.GetItem(0)->DirFilter.Users),
        (std::vector<FilterEntry> { { etUser, 8 }, { etUser, 99 } }));
}

// A keyword the code page cannot hold is refused as a typed name is, wherever it stands,
// before the dialog closes or a preset takes it.
TEST_F(GuiRepoFilter, AKeywordTheCodePageCannotHoldIsRefused) {
    testsupport::TempDir folder;
    TRepoFilterPresets presets;
    dialog.Init(filter, {}, folder.path() + "/presets.dat", -1, 0, &presets);
    bool presetAsked = false;
    // The assignment is intended: it notes that the dialog was asked for and returns true to
    // confirm it.
    dialog.RunPresetDialog = [&](TfrmRepoFilterPreset&) { return presetAsked = true; };
    // The first line is harmless and the second holds a snowman, which the code page lacks, so the
    // check has to look beyond the first line. The accented e alone is allowed.
    const QString refused = QStringLiteral("+plan\n-caf\u00e9 \u2603");
    for (QPlainTextEdit* memo :
        { dialog.memDirName, dialog.memDirOwners, dialog.memFileName, dialog.memFileOwners }) {
        SCOPED_TRACE(memo->toolTip().left(20).toStdString());
        // A new recorder for each field, so the two boxes counted below are the one from OK and
        // the one from the new preset.
        nettest::BoxAnswerer boxes;
        dialog.show();
        memo->setPlainText(refused);
        dialog.btnOK->click();
        dialog.btnNewPreset->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(presetAsked);
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Boxes()[0].text, "This name can not be used");
        EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
        // The whole offending line is selected, which shows the user where to correct it.
        EXPECT_EQ(memo->textCursor().selectedText(), QStringLiteral("-caf\u00e9 \u2603"));
        // Leaves an acceptable text behind, so the refusal in the next round can only come from
        // the next field.
        memo->setPlainText(QStringLiteral("+plan\n-caf\u00e9"));
    }
    EXPECT_EQ(presets.GetCount(), 0);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "every line fits the code page";
    dialog.GetFilter(filter);
    // The minus sign sorts the word into the excluded names and is not stored with it. The
    // accented e is kept as the single byte E9.
    EXPECT_EQ(filter.DirFilter.ExcludeNames, TStringList { "caf\xE9" });
}

// A user picked in the dialog narrows the directories to those with an entry of that user;
// a group of the same number is another member.
TEST_F(GuiRepoFilter, APickedUserMatchesDirectoriesWithHisOwnEntry) {
    dialog.show();
    // Has to be arranged before the click below, because the picker is modal and the click returns
    // only after it has closed.
    nettest::WhenModalShows([this](QWidget*) {
        picker.tvUser->clearSelection();
        users.FindUser(8)->Node->setSelected(true);
        picker.btnOk->click();
    });
    dialog.frDirPermission->btnAddPermission->click();
    dialog.GetFilter(filter);
    filter.Applied = true;
    // Stops here on failure, since the rows below mean something only if the filter holds exactly
    // user 8.
    ASSERT_EQ(EntriesOf(filter.DirFilter.Users), (std::vector<FilterEntry> { { etUser, 8 } }));

    // The directory's own entries and those of its twin are given separately, because only the
    // first may decide the match.
    struct Case {
        const char* name;
        std::vector<FilterEntry> own;
        std::vector<FilterEntry> twin;
        bool match;
    };
    const Case cases[] = {
        { "his entry among others", { { etGroup, 10 }, { etUser, 8 } }, {}, true },
        { "a group numbered as he is", { { etGroup, 8 } }, {}, false },
        { "another user", { { etUser, 9 } }, {}, false },
        { "only the twin has his entry", {}, { { etUser, 8 } }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRepoDirNode node(std::make_unique<TRepoDirInfo>());
        TRepoDirNode twin(std::make_unique<TRepoDirInfo>());
        FillMembers(node.Record()->GetUsers(), c.own);
        FillMembers(twin.Record()->GetUsers(), c.twin);
        // Linked in each row, so the twin's entries are within reach of the match. The last row
        // shows that they do not count.
        node.Record()->SetTwin(&twin);
        EXPECT_EQ(filter.MatchDirectory(*node.Record()), c.match);
    }
}

} // namespace
