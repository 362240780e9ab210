/*
 * Drives a dialog that picks users, role groups or modifiers, and a permission list that gets its
 * entries through that dialog. The base fixture fills a user tree and a role group tree inside the
 * picker. The picker tests call Prepare to set single or multi mode and the preselected user, then
 * change the selection, press OK or double-click, and read the result back as pairs of type and
 * number. The second fixture derives from the first, so its frame shares the same picker and user
 * tree, and its tests load, add, delete and save entries.
 */
#include "client/session/MessengerTreeView.h"
#include "client/tasks/srcPermissionFrame.h"
#include "client/tasks/srcSelectUser.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RoleGroupFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using nettest::WhenModalShows;

// Matches by prefix at any depth and returns the first hit in tree order, or null when there is
// none. "Dev" stands in two places, so this finds the top one, not the alias below Ops.
QTreeWidgetItem* ItemWithText(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// visualItemRect is in viewport coordinates, so the event goes to the viewport. The item must be
// laid out with its parents expanded, otherwise the rectangle is empty and the click misses it.
void Click(QTreeWidget* tree, QTreeWidgetItem* item, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, keys, tree->visualItemRect(item).center());
}

// The view's double-click on the node, as the view reports it after making it current.
void DoubleClick(QTreeWidget* tree, QTreeWidgetItem* item) {
    tree->setCurrentItem(item);
    emit tree->itemDoubleClicked(item, 0);
}

// Reduces a picked entry to the two values that tests compare, so whole result lists can be
// checked with one EXPECT_EQ, order included.
struct Pick {
    int type;
    int member;
    bool operator==(const Pick&) const = default;
};

// Lets gtest print a failed comparison as readable pairs such as (0,9) instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Pick& p) {
    return out << "(" << p.type << "," << p.member << ")";
}

// Users ann (7), bob (8), cid (9) under Staff and dan (10) under Guests; role groups
// Everyone, Dev (ann's), Ops (holding an alias place of Dev) and Board. Ann is signed in.
class GuiSelectUser : public ::testing::Test {
protected:
    void SetUp() override {
        // The user tree is bound before it is filled. The window must be exposed at the end
        // because the tests send mouse clicks to real item positions.
        picker.BindUserTree(users);
        AddUsers("Staff", { { 7, "ann", "Ann" }, { 8, "bob", "Bob" }, { 9, "cid", "Cid" } });
        AddUsers("Guests", { { 10, "dan", "Dan" } });
        // The node number names a place in the tree and the second number names the group. Place
        // 21 under place 20 carries group number 10, which makes it an alias of the Dev group at
        // place 10.
        const auto group = [this](int32_t node, int32_t no, int32_t parent, const char* name,
                               std::vector<int32_t> members = {}) {
            picker.GetRoleGroupTree().AddGroup(
                nullptr, MakeRoleGroup(node, no, parent, name, std::move(members)));
        };
        group(0, 0, 0, "Groups");
        group(1, 1, 0, "Everyone");
        group(10, 10, 0, "Dev", { 7 });
        group(20, 20, 0, "Ops");
        group(21, 10, 20, "Dev");
        group(30, 30, 0, "Board", { 8 });
        // Runs after the groups are in the tree, as it collects from them. For user 7 the label
        // test expects Dev, where she is a member, and also Ops, which merely holds the alias of
        // Dev.
        picker.GetRoleGroupTree().CollectUserGroups(7, picker.GetOwnGroups(), true);
        picker.tvUser->expandAll();
        picker.tvGroups->expandAll();
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    }

    void AddUsers(
        const char* groupName, std::vector<std::tuple<int, const char*, const char*>> list) {
        auto g = std::make_unique<TMessengerGroup>();
        g->Name = groupName;
        QTreeWidgetItem* item = users.AddGroup(nullptr, std::move(g));
        for (auto [no, id, name] : list) {
            auto user = std::make_unique<TMessengerUser>();
            user->Number = no;
            user->UserID = id;
            user->Name = name;
            users.AddUser(item, std::move(user));
        }
    }

    // The result of FindUser is used without a null check, so pass only numbers that SetUp added:
    // 7 to 10.
    QTreeWidgetItem* User(int32_t no) { return users.FindUser(no)->Node; }
    QTreeWidgetItem* Group(const char* name) { return ItemWithText(picker.tvGroups, name); }

    // Also checks on the way that a fresh pick carries no owner number and no rights, so tests
    // using this helper cover that too.
    std::vector<Pick> Picks() const {
        std::vector<Pick> picks;
        for (int i = 0; i < picker.GetSelectedCount(); ++i) {
            const TPrjUser* entry = picker.GetSelected(i);
            EXPECT_EQ(entry->OwnerNo, -1);
            EXPECT_EQ(entry->Rights, "");
            picks.push_back({ entry->EntryType, entry->MemberNo });
        }
        return picks;
    }

    // Declared before the user tree wrapper, which is constructed on the picker's tvUser widget
    // and is destroyed first.
    TfrmSelectUser picker;
    TMessengerTree users { *picker.tvUser };
};

TEST_F(GuiSelectUser, SingleModeReturnsOneUser) {
    // Multi mode lets two users be selected at once. Switching to single mode with -1, meaning no
    // preselected user, must then leave nothing selected.
    picker.Prepare(false, -1);
    User(7)->setSelected(true);
    User(8)->setSelected(true);
    picker.Prepare(true, -1);
    EXPECT_TRUE(picker.tvUser->selectedItems().isEmpty()) << "an earlier pick is not kept";
    picker.Prepare(true, 8);
    EXPECT_TRUE(picker.tsSelect->isHidden());
    EXPECT_EQ(picker.nbcSelect->currentWidget(), picker.pgUser);
    EXPECT_EQ(picker.tvUser->currentItem(), User(8)) << "preselected";

    // Control and Shift clicks would extend the selection in multi mode. Here the last click
    // replaces what came before, so 8 and 7 drop out and 9 remains.
    Click(picker.tvUser, User(7), Qt::ControlModifier);
    Click(picker.tvUser, User(9), Qt::ShiftModifier);
    picker.btnOk->click();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    ASSERT_EQ(Picks(), (std::vector<Pick> { { etUser, 9 } }));
    EXPECT_EQ(std::get<TMessengerUser*>(picker.GetSelected(0)->Link), users.FindUser(9));
}

TEST_F(GuiSelectUser, MultiModeReturnsUsersGroupsOrModifiersOfThePageShown) {
    picker.Prepare(false, 9);
    EXPECT_FALSE(picker.tsSelect->isHidden());
    EXPECT_EQ(picker.tvUser->currentItem(), User(9)) << "preselected";
    // Adds to the preselected user 9 in the order 10, Staff, 7. The result comes back as 7, 9, 10,
    // without the Staff node, so it follows the tree and not the clicks.
    Click(picker.tvUser, User(10), Qt::ControlModifier);
    Click(picker.tvUser, ItemWithText(picker.tvUser, "Staff"), Qt::ControlModifier);
    Click(picker.tvUser, User(7), Qt::ControlModifier);
    picker.btnOk->click();
    EXPECT_EQ(Picks(), (std::vector<Pick> { { etUser, 7 }, { etUser, 9 }, { etUser, 10 } }))
        << "users only, in tree order";

    picker.Prepare(false, -1);
    picker.tsSelect->setCurrentIndex(1);
    EXPECT_EQ(picker.nbcSelect->currentWidget(), picker.pgGroup);
    picker.tvGroups->clearSelection();
    for (QTreeWidgetItem* node : { Group("Groups"), Group("Board"), Group("Ops") }) {
        node->setSelected(true);
    }
    // The last "Dev" in tree order is the alias at place 21. It yields group number 10, between
    // Ops (20) and Board (30), although Board was selected before Ops.
    picker.tvGroups->findItems("Dev", Qt::MatchStartsWith | Qt::MatchRecursive)
        .last()
        ->setSelected(true);
    picker.btnOk->click();
    EXPECT_EQ(Picks(), (std::vector<Pick> { { etGroup, 20 }, { etGroup, 10 }, { etGroup, 30 } }))
        << "not the root; an alias place gives its group";
    EXPECT_TRUE(std::holds_alternative<TRoleGroup*>(picker.GetSelected(0)->Link));

    picker.Prepare(false, -1);
    picker.tsSelect->setCurrentIndex(2);
    // Checked in the order owner, group, user, yet returned as user, group, owner: the output
    // order is fixed. Modifiers refer to no member, so their number is -1.
    for (QCheckBox* box :
        { picker.chkOwnerModifier, picker.chkGroupModifier, picker.chkUserModifier }) {
        box->setChecked(true);
    }
    picker.btnOk->click();
    EXPECT_EQ(Picks(),
        (std::vector<Pick> {
            { etUserModifier, -1 }, { etGroupModifier, -1 }, { etOwnerModifier, -1 } }));
}

TEST_F(GuiSelectUser, NothingPickedShowsTheMessageAndStaysOpen) {
    picker.Prepare(false, -1);
    picker.tsSelect->setCurrentIndex(2);
    QString text;
    QString caption;
    // Registered before the click, because the message box opens during it. The ASSERT leaves just
    // this lambda; the text would then stay empty and fail the checks below.
    WhenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
        caption = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    picker.btnOk->click();
    EXPECT_EQ(text, "Please Select User or Group");
    EXPECT_EQ(caption, "Error");
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(picker.GetSelectedCount(), 0);
}

TEST_F(GuiSelectUser, DoubleClickPicksUsersAndGroupsOnly) {
    picker.Prepare(false, -1);
    DoubleClick(picker.tvUser, ItemWithText(picker.tvUser, "Staff"));
    EXPECT_TRUE(picker.isVisible()) << "a group of the user tree does nothing";
    EXPECT_EQ(picker.GetSelectedCount(), 0);
    DoubleClick(picker.tvUser, User(8));
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(Picks(), (std::vector<Pick> { { etUser, 8 } }));

    // The accepted double-click closed the dialog, so it has to be shown again before the group
    // page can be tried.
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    picker.Prepare(false, -1);
    picker.tsSelect->setCurrentIndex(1);
    DoubleClick(picker.tvGroups, Group("Groups"));
    EXPECT_TRUE(picker.isVisible()) << "the top level does nothing";
    DoubleClick(picker.tvGroups, Group("Board"));
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(Picks(), (std::vector<Pick> { { etGroup, 30 } }));
}

TEST_F(GuiSelectUser, SelectedLabelNamesTheCurrentNode) {
    // The suffix depends on the node: users show their name, user tree groups show Discipline, and
    // role groups show whether ann belongs to them. Board has only bob as member and therefore no
    // suffix, while the root falls back to the prompt.
    const std::pair<QTreeWidgetItem*, const char*> cases[] = {
        { User(7), "ann (Ann)" },
        { ItemWithText(picker.tvUser, "Staff"), "Staff (Discipline)" },
        { Group("Groups"), "Please Select User or Group" },
        { Group("Everyone"), "Everyone (Anonymous group)" },
        { Group("Dev"), "Dev (My Group)" },
        { Group("Ops"), "Ops (My Group)" },
        { Group("Board"), "Board" },
    };
    for (const auto& [node, label] : cases) {
        SCOPED_TRACE(label);
        node->treeWidget()->setCurrentItem(node);
        EXPECT_EQ(picker.lblSelected->text(), label);
    }
}

class GuiPermissionFrame : public GuiSelectUser {
protected:
    void SetUp() override {
        GuiSelectUser::SetUp();
        // The base fixture leaves the picker open. It is hidden here so that the add button can
        // open it as a modal dialog.
        picker.hide();
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    // The add button, with the user picking through `pick` and pressing OK.
    void AddThrough(std::function<void()> pick) {
        // The handler must be in place before the click that opens the picker. It makes the
        // selection first, since OK evaluates what is selected at that moment.
        WhenModalShows([this, pick](QWidget*) {
            pick();
            picker.btnOk->click();
        });
        frame.btnAddPermission->click();
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (int i = 0; i < frame.lvPermission->topLevelItemCount(); ++i) {
            captions.push_back(frame.lvPermission->topLevelItem(i)->text(0).toStdString());
        }
        return captions;
    }
    // Sets just type and number. The link to the user object is left for the frame to resolve,
    // which the save test checks.
    static std::unique_ptr<TPrjUser> Entry(uint8_t type, int32_t member) {
        auto entry = std::make_unique<TPrjUser>();
        entry->EntryType = type;
        entry->MemberNo = member;
        return entry;
    }

    TfrPermission frame { picker, users };
};

TEST_F(GuiPermissionFrame, AddListsEachEntryOnce) {
    const auto pickBob = [this] {
        picker.tvUser->clearSelection();
        User(8)->setSelected(true);
    };
    AddThrough(pickBob);
    AddThrough(pickBob);
    EXPECT_EQ(Captions(), (std::vector<std::string> { "bob" }));
    EXPECT_EQ(picker.GetSelectedCount(), 0) << "the picks are cleared";

    TPrjUsersList entries;
    // Loading replaces the list, so bob is gone afterwards. Number 10 is the Dev group here;
    // adding Dev through the picker as a plain group must find this entry and add no second row.
    entries.Add(Entry(etOverrule, 10));
    frame.LoadEntries(entries, false);
    AddThrough([this] {
        picker.tsSelect->setCurrentIndex(1);
        picker.tvGroups->clearSelection();
        Group("Dev")->setSelected(true);
    });
    EXPECT_EQ(Captions(), (std::vector<std::string> { "Dev" })) << "type 3 matches type 2";
    // Dan also has number 10, so duplicates must be judged by kind as well as number. The new row
    // becomes the selected one and the old row loses its selection.
    AddThrough([this] {
        picker.tsSelect->setCurrentIndex(0);
        picker.tvUser->clearSelection();
        User(10)->setSelected(true);
    });
    EXPECT_EQ(Captions(), (std::vector<std::string> { "Dev", "dan" })) << "user 10 is not group 10";
    EXPECT_FALSE(frame.lvPermission->topLevelItem(0)->isSelected());
    EXPECT_TRUE(frame.lvPermission->topLevelItem(1)->isSelected());
}

TEST_F(GuiPermissionFrame, LoadShowsKnownEntriesAndSaveCopiesThem) {
    TPrjUsersList entries;
    entries.Add(Entry(etUser, 8));
    // No user 99 exists in the tree. Six entries go in and five rows come out, so Board moves up
    // to index 1 in both the list and the saved copy.
    entries.Add(Entry(etUser, 99));
    entries.Add(Entry(etGroup, 30));
    entries.Add(Entry(etOwnerModifier, -1));
    entries.Add(Entry(etUserModifier, -1));
    entries.Add(Entry(etGroupModifier, -1));
    frame.LoadEntries(entries, false);
    EXPECT_EQ(Captions(),
        (std::vector<std::string> {
            "bob", "Board", "Owner Modifier", "User Modifier", "Group Modifier" }))
        << "the unknown user is left out";
    EXPECT_EQ(frame.lvPermission->selectedItems().size(), 5);

    TPrjUsersList saved;
    // False reports that the any box is not checked, so the saved entries are what counts.
    EXPECT_FALSE(frame.SaveEntries(saved));
    ASSERT_EQ(saved.Count(), 5);
    EXPECT_EQ(std::get<TMessengerUser*>(saved.GetUser(0)->Link), users.FindUser(8));
    EXPECT_EQ(saved.GetUser(1)->MemberNo, 30);

    frame.lvPermission->clearSelection();
    // Rows 1 and 3 are Board and User Modifier. Deleting both in one step must not let the first
    // removal shift the second target.
    frame.lvPermission->topLevelItem(1)->setSelected(true);
    frame.lvPermission->topLevelItem(3)->setSelected(true);
    frame.btnDelPermissions->click();
    EXPECT_EQ(Captions(), (std::vector<std::string> { "bob", "Owner Modifier", "Group Modifier" }));
}

TEST_F(GuiPermissionFrame, AnyBoxStandsForEveryEntry) {
    TPrjUsersList entries;
    entries.Add(Entry(etUser, 7));
    frame.LoadEntries(entries, false);
    frame.chkAnyPermission->click();
    EXPECT_FALSE(frame.lvPermission->isEnabled());
    EXPECT_FALSE(frame.btnAddPermission->isEnabled());
    EXPECT_FALSE(frame.btnDelPermissions->isEnabled());
    TPrjUsersList saved;
    // Prefilled so that the check below proves saving empties the target list, instead of leaving
    // user 8 behind, when the any box is checked.
    saved.Add(Entry(etUser, 8));
    EXPECT_TRUE(frame.SaveEntries(saved));
    EXPECT_EQ(saved.Count(), 0);
    EXPECT_TRUE(frame.HasEntries());

    // Clear undoes both parts of the state: the any box is unchecked with the list usable again,
    // and the loaded entry for user 7 is gone, so HasEntries turns false.
    frame.Clear();
    EXPECT_FALSE(frame.chkAnyPermission->isChecked());
    EXPECT_TRUE(frame.lvPermission->isEnabled());
    EXPECT_FALSE(frame.HasEntries());

    // The second argument checks the any box on loading, with the same effect on the add button as
    // clicking it.
    frame.LoadEntries(entries, true);
    EXPECT_TRUE(frame.chkAnyPermission->isChecked());
    EXPECT_FALSE(frame.btnAddPermission->isEnabled());
    frame.SetFrameEnabled(false);
    EXPECT_FALSE(frame.chkAnyPermission->isEnabled());
}

} // namespace
