/*
 * Opens the icon, colour, owner and coordinator dialogs, works them through their public widgets
 * and checks the answer each test is about: targets, change bits, chosen owner, modal result or
 * message box. The fixture builds the global ClientConfig and Teams anew for each test, with user
 * 7 signed in. The owner and coordinator dialogs get their tree content through Prepare, and the
 * icon dialog gets its tasks through CollectTargets, so one of these calls comes before a test
 * looks at such controls. The colour dialog takes a screen sampler, which is replaced here by one
 * without screen access.
 */
#include "client/session/srcClientConfig.h"
#include "client/tasks/srcChangeColor.h"
#include "client/tasks/srcChangeTaskIcon.h"
#include "client/tasks/srcSelectCoordinator.h"
#include "client/tasks/srcSelectOwner.h"
#include "client/tasks/srcTaskIcons.h"
#include "client/tasks/srcTeams.h"
#include "foundation/TaskRights.h"
#include "foundation/srcConfFile.h"
#include "platform/ui/DrawGrid.h"
#include "platform/ui/ScreenSampler.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/PropertyFixtures.h"
#include "tests/client/RightStrings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using rightstest::Manage;
using rightstest::ReadOnly;

// Says that the screen cannot be read, yet would hand out red if asked. A dialog that skipped the
// Available() check would therefore betray itself by a red colour instead of 0.
class UnavailableRedScreen : public plat::ScreenSampler {
public:
    bool Available() const override { return false; }
    std::optional<QColor> PixelUnderPointer() override { return QColor(Qt::red); }
};

// alice (7) signed in, with the teams of the fixture organisation.
class GuiPropertyDialogs : public ::testing::Test {
protected:
    // ClientConfig has to exist before LoginUser can be set on it. The signed-in user is looked up
    // in org_, so ownership checks compare task owners with number 7.
    void SetUp() override {
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->LoginUser = org_.users.FindUser(7);
        Teams = std::make_unique<TTeams>();
        org_.LoadTeams(*Teams);
    }
    // Members of the fixture are destroyed only after TearDown, so both globals are gone before
    // org_ and dir_, which they were built from.
    void TearDown() override {
        Teams.reset();
        ClientConfig.reset();
    }

    // The status cells that can be chosen, one character a state: "x" yes, "." no.
    static std::string EnabledStates(const TfrTaskIcons& frame) {
        // Character i of the result belongs to status number i, so a whole frame can be compared
        // with one string, and a failure shows which positions differ.
        std::string cells;
        for (int i = 0; i < frame.StatusCells()->Count(); ++i) {
            cells += frame.StatusCells()->GetCell(i)->Enabled() ? 'x' : '.';
        }
        return cells;
    }

    testsupport::TempDir dir_;
    proptest::Organisation org_;
    proptest::Project project_;
    TMyModalParentForm parent_;
};

} // namespace

// The targets are the selected tasks that the user may change, and the cells open to him depend on
// why he may change them: by owning them, by the right to manage one of them, or as top
// coordinator.
TEST_F(GuiPropertyDialogs, IconTargetsAndSelectableStatesFollowOwnershipAndRights) {
    // Per level the stages To-Do, Review, Signed I, Signed II, Complete, On Hold; four
    // levels, then the four special states.
    std::string freeStates;
    // A status number is level * 6 + stage, both counted from 0. "II - Review" is 1 * 6 + 1 = 7
    // and "III - Complete" is 2 * 6 + 4 = 16. Four levels of six and four special states make the
    // 28 characters.
    for (int level = 0; level < 4; ++level) {
        freeStates += "xx.xx.";
    }
    freeStates += "....";
    const std::string all(28, 'x');
    const std::string none(28, '.');
    // The expected targets are names in selection order with a space after each one, the last
    // included, because the loop below joins them that way.
    struct Case {
        const char* name;
        bool top;
        bool manageApollo;
        std::vector<const char*> selection;
        std::string targets;
        std::string cells;
    };
    // Ownership alone opens only part of the cells. In the second row nothing can be changed,
    // since Build shows its supportive icon and Apollo is read-only, so no cell is open. In the
    // last row the top coordinator gets Build in spite of its icon mode, but still not Apollo,
    // which is not his.
    const Case cases[] = {
        { "owned Review and Complete", false, false, { "Design", "Docs" }, "Design Docs ",
            freeStates },
        { "owned in supportive-icon mode, and bob's", false, false, { "Build", "Apollo" }, "",
            none },
        { "one the user may manage opens every cell", false, true, { "Design", "Apollo" },
            "Design Apollo ", all },
        { "top coordinator: every owned container, every cell", true, false,
            { "Build", "Design", "Apollo" }, "Build Design ", all },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each row, so that rights and states set for one row do not leak into
        // the next.
        proptest::Project p;
        // Everything starts read-only. What a row then allows comes from ownership, the Manage
        // right on Apollo or the coordinator flag, and from nothing else.
        for (TTaskInfo* t : { &p["Apollo"], &p["Design"], &p["Docs"], &p["Build"] }) {
            t->Rights = ReadOnly;
        }
        if (c.manageApollo) {
            p["Apollo"].Rights = Manage;
        }
        p["Design"].Status = 7; // II - Review
        p["Docs"].Status = 16; // III - Complete
        p["Build"].StatusIconMode = false;
        p["Build"].Status = 0;
        for (TTaskInfo* t : { &p["Design"], &p["Docs"], &p["Build"] }) {
            t->OwnerNo = 7;
            t->OwnerID = "alice";
        }
        // ClientConfig outlives the row, so the flag is written in each round, also when it is
        // false.
        ClientConfig->IsTopCoordinator = c.top;
        TTaskSelection selection;
        for (const char* name : c.selection) {
            selection.push_back(&p[name]);
        }
        TfrmChangeTaskIcon dialog(&parent_);
        dialog.CollectTargets(selection, { "host", 1 });
        std::string targets;
        for (const TTaskBase* t : dialog.Targets) {
            targets += t->Name + " ";
        }
        EXPECT_EQ(targets, c.targets);
        EXPECT_EQ(EnabledStates(*dialog.frIconsTask), c.cells);
    }
}

// Two tasks are targets, but only Design, the first, gets special values. The controls must show
// those and not a mixture with Docs.
TEST_F(GuiPropertyDialogs, IconControlsComeFromTheFirstTarget) {
    project_["Design"].Rights = Manage;
    project_["Docs"].Rights = Manage;
    project_["Design"].StatusIconMode = false;
    project_["Design"].SupportiveIcon = 12;
    project_["Design"].Status = 3;
    project_["Design"].Virtual = true;
    TfrmChangeTaskIcon dialog(&parent_);
    ASSERT_EQ(dialog.CollectTargets({ &project_["Design"], &project_["Docs"] }, { "h", 1 }), 2);
    EXPECT_EQ(dialog.FirstTarget, &project_["Design"]);
    EXPECT_EQ(dialog.frIconsTask->GetIconPage(), TfrTaskIcons::SupportivePage);
    EXPECT_EQ(dialog.frIconsTask->GetSupportiveIcon(), 12);
    EXPECT_EQ(dialog.frIconsTask->GetStatusIcon(), 3);
    EXPECT_FALSE(dialog.cbTaskClass->isEnabled()); // the class goes with the status page
    EXPECT_EQ(dialog.cbTaskClass->currentIndex(), 0); // the no-class entry
    EXPECT_TRUE(dialog.chkVirtual->isChecked());
    EXPECT_TRUE(dialog.frIconsTask->Dimmed());
    // Filling the controls from the target does not count as a change by the user; the bits start
    // at 0.
    EXPECT_EQ(dialog.ChangeBits(), 0u);

    // Design was virtual, so this click takes the tick away. The icons lose their dimming at once,
    // and the changed box turns red while the untouched icon label does not.
    dialog.chkVirtual->click();
    EXPECT_FALSE(dialog.frIconsTask->Dimmed());
    EXPECT_EQ(dialog.ChangeBits(), VirtualBit);
    EXPECT_EQ(dialog.chkVirtual->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_NE(dialog.lblIcon->palette().color(QPalette::WindowText), QColor(Qt::red));
    // A click on the supportive page changes the supportive icon, not the status.
    const QRect cell = dialog.frIconsTask->dgSupportive->CellRect(1, 0);
    QTest::mouseClick(dialog.frIconsTask->dgSupportive, Qt::LeftButton, {}, cell.center());
    // Bits add up: the earlier change of the virtual box is still reported beside the new icon.
    EXPECT_EQ(dialog.ChangeBits(), VirtualBit | SupportiveIconBit);
}

TEST_F(GuiPropertyDialogs, OkWithoutAPickSaysWhatIsMissing) {
    // One recorder serves all rows and keeps its boxes, which is why each row compares the count
    // with the one taken before it.
    nettest::BoxAnswerer boxes;
    // Each run function builds a dialog, presses OK without a usable choice and returns the modal
    // result. mrNone means that the dialog has not accepted the answer and stays open.
    struct Case {
        const char* name;
        std::function<int(TMyModalParentForm&, proptest::Organisation&)> run;
        const char* text;
    };
    const Case cases[] = {
        { "icon",
            [](TMyModalParentForm& parent, proptest::Organisation&) {
                TfrmChangeTaskIcon d(&parent);
                d.ApplyOnOk = false;
                d.btnOk->click();
                return d.ModalResult();
            },
            "Plase select an icon" },
        { "owner: nobody with that number",
            [](TMyModalParentForm& parent, proptest::Organisation& org) {
                TfrmSelectOwner d(&parent, &org.groups, &org.icons);
                // Number 55 belongs to no member, so Prepare finds nothing to select. The last
                // argument picks the page: false for members, true for groups.
                d.Prepare(Teams.get(), 55, false);
                d.btnOK->click();
                return d.ModalResult();
            },
            "Please Select User or Group" },
        { "owner: a team node",
            [](TMyModalParentForm& parent, proptest::Organisation& org) {
                TfrmSelectOwner d(&parent, &org.groups, &org.icons);
                d.Prepare(Teams.get(), 55, false);
                // Here the tree does have a current item, but it is a team and not a member, so a
                // check for "something is selected" would not be enough.
                d.tvTeamMember->setCurrentItem(d.tvTeamMember->topLevelItem(0));
                d.btnOK->click();
                return d.ModalResult();
            },
            "Please Select User or Group" },
        { "owner: the root of the groups",
            [](TMyModalParentForm& parent, proptest::Organisation& org) {
                TfrmSelectOwner d(&parent, &org.groups, &org.icons);
                d.Prepare(Teams.get(), 0, true);
                // The same holds for groups: the root is an item of the tree but no group that can
                // own a task.
                d.tvGroups->setCurrentItem(d.tvGroups->topLevelItem(0));
                d.btnOK->click();
                return d.ModalResult();
            },
            "Please Select User or Group" },
        { "coordinator",
            [](TMyModalParentForm& parent, proptest::Organisation&) {
                TfrmSelectCoordinator d(&parent, nullptr);
                d.Prepare(Teams.get(), 55);
                d.btnOK->click();
                return d.ModalResult();
            },
            "Please Select User" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = boxes.Boxes().size();
        EXPECT_EQ(c.run(parent_, org_), mrNone);
        // Has to stop the test on failure, because back() on an empty list would be undefined.
        ASSERT_EQ(boxes.Boxes().size(), before + 1);
        EXPECT_EQ(boxes.Boxes().back().text, c.text);
        EXPECT_EQ(boxes.Boxes().back().caption, "Error");
    }
}

TEST_F(GuiPropertyDialogs, OwnerPickerOpensOnTheCurrentOwner) {
    TfrmSelectOwner d(&parent_, &org_.groups, &org_.icons);
    // Group 7 stands twice: under Dev, and as an alias under Sales.
    d.Prepare(Teams.get(), 7, true);
    EXPECT_TRUE(d.IsGroupSelected());
    ASSERT_TRUE(d.tvGroups->currentItem());
    EXPECT_EQ(d.tvGroups->currentItem()->text(0), "Leads");
    EXPECT_EQ(d.tvGroups->currentItem()->parent()->text(0), "Dev");
    EXPECT_FALSE(d.chkUnassigned->isChecked());

    // No owner: the member page with "unassigned".
    d.Prepare(Teams.get(), 0, false);
    EXPECT_FALSE(d.IsGroupSelected());
    EXPECT_TRUE(d.chkUnassigned->isChecked());
    EXPECT_EQ(d.tvTeamMember->currentItem(), nullptr);
    // Teams by name in natural order, members by ID; the unknown member has a caption of
    // its own.
    QStringList shown;
    // Flattens the tree into lines, with members indented by two spaces, so that one comparison
    // covers grouping, order and captions.
    for (int t = 0; t < d.tvTeamMember->topLevelItemCount(); ++t) {
        const QTreeWidgetItem* team = d.tvTeamMember->topLevelItem(t);
        EXPECT_TRUE(team->isExpanded());
        shown << team->text(0);
        for (int m = 0; m < team->childCount(); ++m) {
            shown << "  " + team->child(m)->text(0);
        }
    }
    // Natural order puts 9 before 10, where a plain text comparison would put "Team 10" first.
    EXPECT_EQ(shown,
        (QStringList { "Team 9", "  Unknown", "  carol (Carol)", "Team 10", "  alice (Alice)",
            "  bob (Bob)" }));

    // A member clears "unassigned"; ticking it shows the member page again.
    d.tvTeamMember->setCurrentItem(d.tvTeamMember->topLevelItem(0)->child(1));
    EXPECT_FALSE(d.chkUnassigned->isChecked());
    // Leaves the member page first; otherwise the check after the click would hold without the
    // page having been switched.
    d.pcTrees->setCurrentWidget(d.tsGroups);
    d.chkUnassigned->click();
    EXPECT_FALSE(d.IsGroupSelected());
    d.btnOK->click();
    EXPECT_EQ(d.ModalResult(), mrOk);
    EXPECT_EQ(d.OwnerID, "unassigned");
    EXPECT_EQ(d.OwnerNo, 0);
}

// The number is what identifies such a member: the answer is accepted with OwnerNo 99 although
// OwnerID is empty. An empty ID therefore does not mean "unassigned", which has a text of its own
// and number 0.
TEST_F(GuiPropertyDialogs, AMemberWithoutContactGivesAnEmptyId) {
    TfrmSelectOwner d(&parent_, &org_.groups, &org_.icons);
    d.Prepare(Teams.get(), 99, false);
    ASSERT_TRUE(d.tvTeamMember->currentItem());
    EXPECT_EQ(d.tvTeamMember->currentItem()->text(0), "Unknown");
    // Emits the tree's signal directly. A double click on a member closes the dialog as OK would,
    // without the button.
    d.tvTeamMember->itemDoubleClicked(d.tvTeamMember->currentItem(), 0);
    EXPECT_EQ(d.ModalResult(), mrOk);
    EXPECT_EQ(d.OwnerID, "");
    EXPECT_EQ(d.OwnerNo, 99);
}

TEST_F(GuiPropertyDialogs, EscapeCancelsEveryDialog) {
    // Held through the common base form, so one loop can check that Escape gives the same result
    // in the four dialogs.
    std::vector<std::unique_ptr<TTaskPropertyForm>> dialogs;
    dialogs.push_back(std::make_unique<TfrmChangeTaskIcon>(&parent_));
    dialogs.push_back(
        std::make_unique<TfrmChangeColor>(&parent_, std::make_unique<UnavailableRedScreen>()));
    dialogs.push_back(std::make_unique<TfrmSelectOwner>(&parent_, &org_.groups, &org_.icons));
    dialogs.push_back(std::make_unique<TfrmSelectCoordinator>(&parent_, &org_.icons));
    for (auto& d : dialogs) {
        SCOPED_TRACE(d->windowTitle().toStdString());
        d->show();
        QApplication::setActiveWindow(d.get());
        QTest::keyClick(d.get(), Qt::Key_Escape);
        EXPECT_EQ(d->ModalResult(), mrCancel);
    }
}

TEST_F(GuiPropertyDialogs, WithoutScreenAccessThePickImagesAreOff) {
    TfrmChangeColor d(&parent_, std::make_unique<UnavailableRedScreen>());
    EXPECT_FALSE(d.imgPickFontColor->isEnabled());
    EXPECT_FALSE(d.imgPickBGColor->isEnabled());
    // Calls the handler directly, since a disabled widget gets no mouse input from Qt. The handler
    // itself must refuse as well: the picker does not start and the colour stays 0 instead of red.
    d.imgPickMouseDown(d.imgPickFontColor);
    EXPECT_FALSE(d.ColorPicker.isActive());
    EXPECT_EQ(d.FontColor(), 0);
}

TEST_F(GuiPropertyDialogs, TheColourDialogKeepsTheCustomColoursWhateverItsAnswer) {
    const std::string userColors = ClientConfig->ConfFiles->GetUserColorsPath();
    // The file is written before any dialog has run, so its folder may not exist yet.
    std::filesystem::create_directories(std::filesystem::path(userColors).parent_path());
    ASSERT_TRUE(testsupport::WriteFileBytes(userColors, "#112233\n#445566\n"));
    for (const bool accept : { true, false }) {
        SCOPED_TRACE(accept ? "accepted" : "rejected");
        TfrmChangeColor d(&parent_, std::make_unique<UnavailableRedScreen>());
        d.SetFontColor(0x0000FF);
        QColor custom;
        // Must be queued before the click below, which returns only when the colour dialog has
        // closed. The timer fires inside that dialog's event loop, and there the lambda reads slot
        // 0, changes slot 1 and gives the answer.
        QTimer::singleShot(0, [&] {
            custom = QColorDialog::customColor(0);
            d.ColorDialog1->setCustomColor(1, QColor(0x77, 0x88, 0x99));
            d.ColorDialog1->setCurrentColor(QColor(0, 255, 0));
            accept ? d.ColorDialog1->accept() : d.ColorDialog1->reject();
        });
        d.pnlFontColor->click();
        EXPECT_EQ(custom, QColor(0x11, 0x22, 0x33)); // loaded before it opened
        EXPECT_EQ(d.FontColor(), accept ? 0x00FF00 : 0x0000FF);
        // The new custom colour is on disk after a rejection too, although the font colour then
        // keeps its old value.
        EXPECT_NE(testsupport::ReadFileBytes(userColors).find("#778899"), std::string::npos);
        // Takes #778899 out of the file again, so the second round cannot pass on what the first
        // one saved.
        ASSERT_TRUE(testsupport::WriteFileBytes(userColors, "#112233\n"));
    }
}
