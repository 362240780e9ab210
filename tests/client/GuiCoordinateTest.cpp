/*
 * Checks the tree of the coordination window: the popup items per kind of row and right, where a
 * drop is accepted, how cut, paste and reorder fill their lists, and what stays shown without the
 * owners right. The fixture fills the globals ClientConfig and Teams, makes the view, and lets its
 * process object build the team tree and then the displayed rows. Tests pick rows by member and
 * container index and switch rights on the global ClientConfig directly.
 */
#include "client/session/srcClientConfig.h"
#include "client/tasks/srcCoordinateCtrl.h"
#include "client/tasks/srcCoordinateProcess.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/srcConfFile.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RecordingDetailRoles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QWidget>

namespace {

// Two members of one team with three containers each, shown without a request.
class GuiCoordinateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->CanChangeOwners = true;
        ClientConfig->IsTopCoordinator = true;
        Teams = std::make_unique<TTeams>();
        auto team = std::make_unique<TTeam>();
        team->TeamNo = 1;
        team->TeamName = "Alpha";
        // Member 0 gets user 10 and containers 0, 1 and 2, member 1 gets user 11 and containers
        // 100, 101 and 102. The names T0 to T2 repeat in both, so the number is what tells them
        // apart.
        for (int m = 0; m < 2; ++m) {
            auto member = std::make_unique<TTeamMember>();
            member->TeamNo = 1;
            member->UserNo = 10 + m;
            for (int i = 0; i < 3; ++i) {
                auto task = std::make_unique<TTeamTask>();
                task->No = 100 * m + i;
                task->PrjNo = 1;
                task->Name = "T" + std::to_string(i);
                member->AddTask(std::move(task));
            }
            team->AddMember(std::move(member));
        }
        Teams->AddTeam(std::move(team));
        view_ = std::make_unique<TfrmCoordinateCtrl>();
        detail_.window = &host_;
        view_->SetDetailWindow(&detail_);
        // ClientConfig and Teams must be filled by now, since the member list is built from both.
        // A right changed later reaches that list through another build, as in the last test.
        view_->Process().BuildTeamTree();
        view_->Process().RebuildDisplay();
    }
    void TearDown() override {
        // The view goes first, since its nodes point to members that Teams owns.
        view_.reset();
        Teams.reset();
        ClientConfig.reset();
    }

    // Node(1, 2) is the third container of the second member, Node(0, -1) the first member's own
    // row. Without a team root the result is null.
    TTaskViewNode* Node(int member, int task) const {
        TTaskViewNode* team = view_->TaskModel().FirstRoot();
        TTaskViewNode* m = team ? team->Child(member) : nullptr;
        return task < 0 || !m ? m : m->Child(task);
    }
    // Lets the view prepare its popup for the node, then reads back the texts left visible.
    // Disabled items are in the list too, so tests check on the action itself whether it is
    // enabled.
    std::vector<std::string> Shown(TTaskViewNode* node) {
        view_->PrepareTaskPopup(node);
        std::vector<std::string> shown;
        for (QAction* a : view_->popCtrlTasks->actions()) {
            if (a->isVisible() && !a->isSeparator()) {
                shown.push_back(a->text().toStdString());
            }
        }
        return shown;
    }
    static bool Has(const std::vector<std::string>& list, const char* text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    }

    testsupport::TempDir dir_;
    // A reorder here has no server to reach: its box is answered.
    nettest::BoxAnswerer boxes_;
    QWidget host_;
    RecordingDetailRoles detail_;
    std::unique_ptr<TfrmCoordinateCtrl> view_;
};

} // namespace

TEST_F(GuiCoordinateTest, PopupFollowsTheNodeKindAndTheCoordinatorRight) {
    ASSERT_TRUE(Node(1, 2));
    const auto onTeam = Shown(view_->TaskModel().FirstRoot());
    EXPECT_TRUE(view_->piSelectSubNodes->isEnabled());
    EXPECT_TRUE(view_->piCollapse->isEnabled());
    EXPECT_FALSE(Has(onTeam, "Move Up"));
    EXPECT_FALSE(Has(onTeam, "New in project"));

    const auto onTask = Shown(Node(0, 1));
    EXPECT_FALSE(view_->piSelectSubNodes->isEnabled());
    EXPECT_FALSE(view_->piExpand->isEnabled());
    for (const char* item : { "New in project", "Move Up", "Move Down", "Move to Top",
             "Move to Bottom", "Move to Very Top", "Move to Very Bottom", "Cut", "Paste",
             "Reorder by Name", "Reorder by Icon", "Reorder by Gantt Date", "Go to Container" }) {
        EXPECT_TRUE(Has(onTask, item)) << item;
    }
    EXPECT_FALSE(view_->piNewTask->isVisible());
    EXPECT_TRUE(view_->piChangeOwner->isEnabled());
    // Shown leaves separators out, so they are checked here, while the popup is still as the call
    // for the container left it.
    for (QAction* s : view_->separators) {
        EXPECT_FALSE(s->isVisible());
    }

    // The tree is not built again, so the popup has to read the rights at each call for the second
    // list to come out shorter.
    ClientConfig->IsTopCoordinator = false;
    ClientConfig->CanChangeOwners = false;
    const auto plain = Shown(Node(0, 1));
    EXPECT_TRUE(Has(plain, "New in project"));
    EXPECT_TRUE(Has(plain, "Go to Container"));
    for (const char* item : { "Move Up", "Move to Very Top", "Cut", "Paste", "Reorder by Name" }) {
        EXPECT_FALSE(Has(plain, item)) << item;
    }
    EXPECT_FALSE(view_->piChangeOwner->isEnabled());
}

TEST_F(GuiCoordinateTest, DropOnlyOnAnotherContainerOfTheSameMember) {
    TCoordinateProcess& p = view_->Process();
    EXPECT_TRUE(p.CanDrop(Node(0, 0), Node(0, 2)));
    EXPECT_FALSE(p.CanDrop(Node(0, 0), Node(1, 2))); // another member's
    EXPECT_FALSE(p.CanDrop(Node(0, 0), Node(0, 0)));
    EXPECT_FALSE(p.CanDrop(Node(0, 0), Node(0, -1))); // a member row
    EXPECT_FALSE(p.CanDrop(Node(0, 0), nullptr)); // empty space
    // The same pair was accepted at the start, so the lost right alone makes the difference.
    ClientConfig->IsTopCoordinator = false;
    EXPECT_FALSE(p.CanDrop(Node(0, 0), Node(0, 2)));
}

TEST_F(GuiCoordinateTest, CutEnablesPasteUntilTheNextRebuild) {
    view_->SelectTaskNodes({ Node(0, 0), Node(1, 1) });
    EXPECT_EQ(view_->Process().CutSelection(), 2);
    EXPECT_TRUE(view_->piPasteTeamTask->isEnabled());
    view_->Process().RebuildDisplay();
    EXPECT_FALSE(view_->piPasteTeamTask->isEnabled());

    // Pasted on another member's container, nothing of the cut list is left to move.
    view_->SelectTaskNodes({ Node(0, 0) });
    view_->Process().CutSelection();
    view_->Process().Paste(Node(1, 2), true);
    EXPECT_FALSE(view_->piPasteTeamTask->isEnabled());
    EXPECT_TRUE(view_->Process().Moved().empty());
    EXPECT_TRUE(view_->Process().LastEntries().empty());
}

TEST_F(GuiCoordinateTest, ReorderBySortsOnlyASelectionOfTwoOrMore) {
    TCoordinateProcess& p = view_->Process();
    view_->SelectTaskNodes({ Node(0, 1) });
    p.ReorderSelectionBy(tskName);
    EXPECT_TRUE(p.LastEntries().empty());
    // The first selected is the member's first shown: it is its own anchor, the block goes
    // above it.
    view_->SelectTaskNodes({ Node(0, 0), Node(0, 2) });
    p.ReorderSelectionBy(tskName);
    EXPECT_EQ(p.Anchor(), TCoordinateProcess::TaskOf(Node(0, 0)));
    // The anchor counts among the moved: container 0 marks the place of the block and is part of
    // it.
    ASSERT_EQ(p.Moved().size(), 2u);
    // A container above the first selected is the anchor, the block below it.
    view_->SelectTaskNodes({ Node(0, 1), Node(0, 2) });
    // Containers 1 and 2 are selected, so container 0 above them becomes the anchor without being
    // selected itself.
    p.ReorderSelectionBy(tskIcon);
    EXPECT_EQ(p.Anchor(), TCoordinateProcess::TaskOf(Node(0, 0)));
}

TEST_F(GuiCoordinateTest, OnlyOneCoordinationMemberWithoutTheOwnersRight) {
    ClientConfig->CanChangeOwners = false;
    // The fixture built the list with the right granted, so it is built again for the change to
    // count. The single root is then the member itself, with no team above it.
    view_->Process().BuildTeamTree();
    ASSERT_EQ(view_->MiniModel().Tree().Count(), 1);
    EXPECT_EQ(view_->MiniModel().FirstRoot()->Item, Teams->GetTeam(0)->GetMember(0));
    view_->Process().RebuildDisplay();
    // Three of the six containers: the total, too, leaves out the other member's. The text ends in
    // two spaces.
    EXPECT_EQ(view_->pnlFilteredCaption->text().toStdString(), "Show: 3, Total: 3 Container(s)  ");
}
