/*
 * Drives a task permission list as a user would, through real clicks, keys and menu actions, and
 * compares the rows, stored rights and message boxes that result. Each test builds its own
 * fixture, selects a task with a set of rights for the login, then calls RefreshPermissionList,
 * which fills or hides the panel for that selection. Row indices come from Find by name and own
 * flag, because one name can have both an own and an inherited row. Rights are strings with one
 * character per right, so before and after states compare as plain text.
 */
#include "client/detail/srcTaskUserRules.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/TaskUserFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>

#include <functional>

using namespace taskuser;

namespace {

using Rows = std::vector<std::string>;

// Compared in order, not as a set: bob's inherited row must come before his own, and groups follow
// the users.
const Rows WallsRows { "alice (own)", "bob (inherited)", "bob (own)", "carol (inherited)",
    "Managers (own)", "All Users (inherited)" };

// The login keeps alice's number and her Managers group but has the flag set. With it the Managers
// row can take a paste, while the click test shows the same row refused to a login without it.
TLoginIdentity Admin() {
    return { AliceNo, true, { ManagersNo } };
}

} // namespace

// A selected task without GR and no selection at all must both end with a hidden panel and no
// rows, so a refresh has to clear the list and not merely skip filling it.
TEST(GuiTaskUserTest, ListShowsInheritedAndOwnRowsOnlyToAGranter) {
    struct Case {
        const char* name;
        int32_t select; // -1: none
        std::string rights;
        bool shown;
        Rows rows;
    };
    const Case cases[] = {
        { "GR on Walls", 4, std::string(AllRights), true, WallsRows },
        { "GR on Design", 1, Rights({ trGR }), true,
            { "alice (own)", "bob (own)", "carol (own)", "All Users (inherited)" } },
        { "no GR", 4, Rights({ trTC, trMR, trIP }), false, {} },
        { "nothing selected", -1, "", false, {} },
    };
    UsersListFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.process->RefreshPermissionList(); // rows of an earlier case must go
        if (c.select >= 0) {
            f.Select(c.select, c.rights);
        } else {
            f.ctrl.tvCtrlTasks->setCurrentIndex({});
        }
        f.process->RefreshPermissionList();
        EXPECT_EQ(f.panel->isVisible(), c.shown);
        EXPECT_EQ(f.Rows(), c.rows);
        if (c.shown) {
            // The panel's height follows the tab, less a fixed part, and is checked just while the
            // panel is shown.
            EXPECT_EQ(f.panel->height(), f.tab.height() - TTaskUsersPanel::TabHeightLeft);
        }
    }
}

TEST(GuiTaskUserTest, ClickFlipsOnlyEditableCellsWithTheirTies) {
    // alice is no administrator; Walls grants her everything but AU.
    std::string walls(AllRights);
    // GetRightIndex counts from 1 and the string from 0, hence the - 1: a right with index 3 sits
    // at position 2. '0' means not granted.
    walls[static_cast<size_t>(GetRightIndex(trAU) - 1)] = '0';
    struct Case {
        const char* name;
        const char* row;
        bool own;
        int right; // -1: the name cell
        std::string before;
        std::string after;
        // True where a message box must appear. A right she lacks, an inherited row and the name
        // cell leave the rights alone silently; her own entry and her group's do so with a box.
        bool refused;
    };
    const std::string ir = Rights({ trIR });
    const Case cases[] = {
        { "MC sets MR", "bob", true, trMC, ir, Rights({ trMR, trMC, trIR }), false },
        { "clearing MR clears MC", "bob", true, trMR, Rights({ trMR, trMC, trIR }), ir, false },
        { "IM sets IR, which stays", "bob", true, trIM, ir, Rights({ trIR, trIM }), false },
        { "a right she lacks", "bob", true, trAU, ir, ir, false },
        { "an inherited row", "bob", false, trTC, Rights({ trMR, trIP }), Rights({ trMR, trIP }),
            0 },
        { "her own entry", "alice", true, trTC, Rights({ trMR }), Rights({ trMR }), true },
        { "her group", "Managers", true, trTC, Rights({ trMR }), Rights({ trMR }), true },
        { "the name cell", "bob", true, -1, ir, ir, false },
    };
    nettest::BoxAnswerer boxes;
    UsersListFixture f;
    f.Select(4, walls);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.process->RefreshPermissionList();
        // Looked up after each refresh, because the refresh rebuilds the rows. The assertion ends
        // the test before a negative index could reach entry().
        const int i = f.Find(c.row, c.own);
        ASSERT_GE(i, 0);
        // Written straight into the entry, so that each case starts from known rights whatever the
        // case before it did.
        f.entry(i).Rights = c.before;
        // The answerer collects boxes over the whole test, so each case checks the growth of the
        // list and not its size.
        const size_t boxesBefore = boxes.Boxes().size();
        if (c.right >= 0) {
            f.Click(i, c.right);
        } else {
            // The name cell has no right to pass to Click, so the mouse goes 100 pixels left of
            // the row's centre.
            QTest::mouseClick(f.list().viewport(), Qt::LeftButton, {},
                f.list().visualItemRect(f.row(i)).center() - QPoint(100, 0));
        }
        EXPECT_EQ(f.entry(i).Rights, c.after);
        // An assertion and not an expectation, since back() below must not run on an empty list.
        ASSERT_EQ(boxes.Boxes().size(), boxesBefore + (c.refused ? 1 : 0));
        if (c.refused) {
            EXPECT_EQ(boxes.Boxes().back().text, "Sorry, you Can not change your permissions");
        }
    }
}

// Paste works on the selection and the role templates on the focused row. The first argument of
// Pick is the focused row, the list after it is what is selected along with it.
TEST(GuiTaskUserTest, PasteChangesEverySelectedRowAndATemplateTheFocusedOne) {
    nettest::BoxAnswerer boxes;
    UsersListFixture f(Admin());
    f.Select(4);
    f.process->RefreshPermissionList();
    const int bob = f.Find("bob", true);
    const int managers = f.Find("Managers", true);
    const int inherited = f.Find("bob", false);
    const int alice = f.Find("alice", true);
    const std::string aliceBefore = f.entry(alice).Rights;

    // Nothing copied yet: Paste stays off and does nothing.
    f.Pick(bob, { managers });
    // Emitting the signal runs the popup's update of its actions without opening a menu that would
    // block the test.
    emit f.panel->popUsers->aboutToShow();
    EXPECT_FALSE(f.panel->piPastePermission->isEnabled());

    // Copying from an inherited row is allowed, since it changes nothing there.
    f.Pick(f.Find("carol", false));
    f.panel->piCopyPermission->trigger();
    EXPECT_EQ(f.copied, Rights({ trTC, trIP }));

    f.Pick(bob, { managers, inherited });
    emit f.panel->popUsers->aboutToShow();
    ASSERT_TRUE(f.panel->piPastePermission->isEnabled());
    f.panel->piPastePermission->trigger();
    EXPECT_EQ(f.entry(bob).Rights, f.copied);
    EXPECT_EQ(f.entry(managers).Rights, f.copied);
    EXPECT_EQ(f.entry(inherited).Rights, f.copied);
    EXPECT_EQ(f.entry(alice).Rights, aliceBefore);

    // The selection still holds three rows, yet bob's alone takes the template; Managers keeps the
    // pasted rights.
    f.panel->piOwnerRolePermission->trigger();
    EXPECT_EQ(f.entry(bob).Rights, OwnerRoleRights);
    EXPECT_EQ(f.entry(managers).Rights, f.copied);
    f.panel->piUncheckAllPermission->trigger();
    EXPECT_EQ(f.entry(bob).Rights, NoRights);

    EXPECT_TRUE(boxes.Boxes().empty());
    // clearSelection leaves the current item in place, so it is enough to test Paste, while Copy
    // also needs the current item cleared. The popup is not shown again in between: its update
    // could disable the actions, and trigger() on a disabled QAction does nothing, so no box would
    // appear.
    f.list().clearSelection();
    f.panel->piPastePermission->trigger();
    f.list().setCurrentItem(nullptr);
    f.panel->piCopyPermission->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    for (const auto& box : boxes.Boxes()) {
        EXPECT_EQ(box.text, "Please Select User or Group");
        EXPECT_EQ(box.caption, "Error");
    }
}

TEST(GuiTaskUserTest, OverruleFollowsTheFocusedRowAndSwitchesEverySelectedGroup) {
    UsersListFixture f(Admin());
    f.Select(4);
    f.process->RefreshPermissionList();
    QAction* overrule = f.panel->piSetOverRuleGroup;
    struct State {
        const char* row;
        bool own;
        bool enabled;
        bool checked;
    };
    // Picks one row alone and lets the popup update itself, so the action's state depends on that
    // row and on nothing left from an earlier pick.
    const auto popupOn = [&](const State& s) {
        SCOPED_TRACE(s.row);
        f.Pick(f.Find(s.row, s.own));
        emit f.panel->popUsers->aboutToShow();
        EXPECT_EQ(overrule->isEnabled(), s.enabled);
        EXPECT_EQ(overrule->isChecked(), s.checked);
    };
    popupOn({ "bob", true, false, false });
    // An inherited group does not enable the action when it is the focused row. It is still
    // switched below, where Managers has the focus and All Users is merely selected.
    popupOn({ "All Users", false, false, false });
    popupOn({ "Managers", true, true, false });

    f.Pick(f.Find("Managers", true), { f.Find("All Users", false), f.Find("bob", true) });
    overrule->trigger();
    EXPECT_EQ(f.entry(f.Find("Managers", true)).EntryType, etOverrule);
    EXPECT_EQ(f.entry(f.Find("All Users", false)).EntryType, etOverrule);
    EXPECT_EQ(f.entry(f.Find("bob", true)).EntryType, etUser);
    // Picks Managers alone, which also brings the check mark up to date, so the second trigger
    // switches that one group back.
    popupOn({ "Managers", true, true, true });
    overrule->trigger();
    EXPECT_EQ(f.entry(f.Find("Managers", true)).EntryType, etGroup);
}

TEST(GuiTaskUserTest, DeleteRemovesOnlySelectedOwnRows) {
    UsersListFixture f(Admin());
    f.Select(4);
    f.process->RefreshPermissionList();
    // The selection mixes own and inherited rows on purpose: bob's inherited row must survive the
    // key that removes his own.
    f.Pick(f.Find("bob", true), { f.Find("bob", false), f.Find("Managers", true) });
    f.list().setFocus();
    QTest::keyClick(&f.list(), Qt::Key_Delete);
    EXPECT_EQ(f.Rows(),
        (Rows { "alice (own)", "bob (inherited)", "carol (inherited)", "All Users (inherited)" }));
    // Deleting rows keeps the container's stored entries until a submit.
    EXPECT_EQ(f.ctrl.FindTask(1, 4)->Permissions.Count(), 4);
}

TEST(GuiTaskUserTest, AddGivesPickedEntriesNoRightsAndSelectsThem) {
    UsersListFixture f(Admin());
    f.Select(2);
    f.process->RefreshPermissionList();
    ASSERT_EQ(f.Rows(), (Rows { "All Users (inherited)" }));
    // Set up before the click, because the click shows the picker modally and returns once the
    // picker has closed.
    nettest::WhenModalShows([&f](QWidget*) {
        f.picker.tsSelect->setCurrentIndex(1);
        // MatchRecursive reaches items nested in the tree, and MatchStartsWith accepts text after
        // the group's name.
        const auto found
            = f.picker.tvGroups->findItems("Managers", Qt::MatchStartsWith | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty());
        f.picker.tvGroups->setCurrentItem(found.first());
        f.picker.btnOk->click();
    });
    f.panel->btnAddUsers->click();
    EXPECT_EQ(f.Rows(), (Rows { "Managers (own)", "All Users (inherited)" }));
    // Managers is listed first, so entry 0 is the new one. Its owner is 2, the task selected
    // above, which makes the row an own one.
    const TPrjUser& added = f.entry(0);
    EXPECT_EQ(added.EntryType, etGroup);
    EXPECT_EQ(added.OwnerNo, 2);
    EXPECT_EQ(added.Rights, NoRights);
    EXPECT_TRUE(f.row(0)->isSelected());
    EXPECT_FALSE(f.row(1)->isSelected());
    // The picker is used again for later additions, so its selection must not outlive this one.
    EXPECT_EQ(f.picker.GetSelectedCount(), 0);
}

TEST(GuiTaskUserTest, RowsPaintTheirTypeColourAndTheStateOfEachRight) {
    UsersListFixture f;
    f.Select(4, Rights({ trGR, trTC }));
    f.process->RefreshPermissionList();
    // A selected or focused row could be drawn in highlight colours, which would hide the colours
    // sampled below.
    f.list().clearSelection();
    f.list().setCurrentItem(nullptr);
    // The picture is in viewport coordinates, the same ones that the header and the row rectangles
    // give, so the points need no conversion.
    const QImage shot = f.list().viewport()->grab().toImage();
    const QHeaderView* header = f.list().header();
    // A point of a row's type cell right of its text, and one inside a right's picture.
    const auto typeCell = [&](int i) {
        return QPoint(header->sectionViewportPosition(ucType) + header->sectionSize(ucType) - 6,
            f.list().visualItemRect(f.row(i)).center().y());
    };
    const auto inPicture = [&](int i, int right) { return f.Cell(i, right) + QPoint(-4, -4); };
    EXPECT_EQ(QColor(shot.pixel(typeCell(f.Find("bob", true)))), EntryRowColor(etUser));
    EXPECT_EQ(QColor(shot.pixel(typeCell(f.Find("Managers", true)))), EntryRowColor(etGroup));
    // TC is hers to give on an own row only; TM she lacks.
    EXPECT_EQ(QColor(shot.pixel(inPicture(f.Find("bob", true), trTC))), QColor(Qt::white));
    // White stands for a cell she may change. Here the two reasons against it are tested apart: a
    // right she has on an inherited row, then a right she lacks on an own row.
    EXPECT_NE(QColor(shot.pixel(inPicture(f.Find("bob", false), trTC))), QColor(Qt::white));
    EXPECT_NE(QColor(shot.pixel(inPicture(f.Find("bob", true), trTM))), QColor(Qt::white));
}

// A user's hint puts the full name in brackets after the login name; a group's has the word Group
// there.
TEST(GuiTaskUserTest, HintsNameTheRowsEntry) {
    UsersListFixture f;
    f.Select(4);
    f.process->RefreshPermissionList();
    EXPECT_EQ(f.process->GetInfoTip(f.row(f.Find("bob", true))), QStringLiteral("bob (Bob)"));
    EXPECT_EQ(
        f.process->GetInfoTip(f.row(f.Find("Managers", true))), QStringLiteral("Managers (Group)"));
}
