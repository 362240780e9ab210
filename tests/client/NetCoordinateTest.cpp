/*
 * Runs the coordination view against a test peer and checks both the requests it sends and what it
 * shows afterwards. SetUp installs the peer's replies, connects and signs in a coordinator; SignIn
 * builds the global team list and then a new view over it, so it has to come before a load. A load
 * asks for the team tasks with (10,1) and the project permissions with (10,3), a move sends
 * (10,2), and the container commands go out as (8,n). Requests reads the peer's journals and Shape
 * the displayed tree, so most checks compare plain values. Tests that use keys or clicks show the
 * view first.
 */
#include "client/detail/srcTaskHistory.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcShortCutKeys.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcChangeColor.h"
#include "client/tasks/srcCoordinateCtrl.h"
#include "client/tasks/srcCoordinateProcess.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcSelectCoordinator.h"
#include "client/tasks/srcSelectOwner.h"
#include "client/tasks/srcTaskLogDragProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/ScreenSampler.h"
#include "platform/ui/TaskIcons.h"
#include "platform/ui/TreeAdapter.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/CtrlMainServicesDouble.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/PropertyFixtures.h"
#include "tests/client/RecordingDetailRoles.h"
#include "tests/client/TextLines.h"
#include "tests/client/WhenShown.h"
#include "tests/peer/PeerCodec.h"
#include "tests/peer/PeerLogMoves.h"
#include "tests/peer/PeerPropertyChanges.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleCoordination.h"
#include "tests/peer/SampleHistory.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include <functional>

using namespace recbytes;
using testsupport::Hex;
namespace {

// The signed-in user's own groups, as the main window keeps them.
class OwnGroupsServices : public CtrlMainServicesDouble {
public:
    // This is the "1" that the load sends as GROUPS.
    std::vector<int32_t> OwnGroups() override { return { 1 }; }
};

// One membership, not one person: somebody in two teams has two entries. The team's name is taken
// from the first entry with its number.
struct MemberSpec {
    int32_t teamNo;
    const char* teamName;
    int32_t userNo;
};

// The view shown at the narrow width and active, its tree taking the keys.
void ShowActive(TfrmCoordinateCtrl& view) {
    view.resize(380, 700);
    view.show();
    QApplication::setActiveWindow(&view);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    // Set once the window is active, because the tests send F2, F4, Delete and the like to this
    // tree.
    view.tvCtrlTasks->setFocus();
}

// Where the container's row of that member shows in the displayed tree's viewport.
QPoint RowPos(TfrmCoordinateCtrl& view, TTaskViewNode* node) {
    // In viewport coordinates, so the click has to go to the viewport and not to the tree itself.
    // Nothing is scrolled here, so the row must already be in view.
    return view.tvCtrlTasks->visualRect(view.TaskModel().IndexOf(node)).center();
}

// A detail window that asks the view for its current container whenever its logs are
// cleared, as the Logs tab does to set its buttons.
class AskingDetail : public RecordingDetailRoles {
public:
    void ClearLogs() override {
        // The base class still records the call. Nothing is asked until a test sets ctrlForm, so
        // the clears made while opening the view stay out of the list.
        RecordingDetailRoles::ClearLogs();
        if (ctrlForm) {
            currentWhenCleared.push_back(ctrlForm->GetSelectedTask() != nullptr);
        }
    }
    // One entry for each clear, true if the view still had a current container at that moment.
    std::vector<bool> currentWhenCleared;
};

class NetCoordinateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->Server = { peer_.Host(), peer_.Port() };
        // The replies are installed before the client connects, so the peer can answer from the
        // first request on.
        peer::InstallSampleOrganisation(peer_, {}, true);
        peer::InstallSampleCoordination(peer_, store_);
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_));
        SetCtrlMainServices(&services_);
        // The log goes to a directory of its own, where the failure tests read its last line.
        OpenLog(logs_.path(), "");
        // The sample coordinator's teams: bob in both.
        SignIn(peer::sample::AliceNo, true,
            { { 20, "Backend", peer::sample::BobNo }, { 21, "Frontend", peer::sample::BobNo },
                { 21, "Frontend", peer::sample::CarolNo } });
    }
    void TearDown() override {
        // The view goes first, while the teams, services, connection and configuration it works
        // with still exist. The globals are then emptied one by one, so that none keeps pointing
        // at a member of a finished test.
        view_.reset();
        Teams.reset();
        SetCtrlMainServices(nullptr);
        SetMainConnection(nullptr);
        OpenLog("", "");
        ClientConfig.reset();
    }

    // Changes the client's idea of who is signed in and keeps the connection made in SetUp, so a
    // test can call it again to become someone else.
    void SignIn(int32_t userNo, bool admin, const std::vector<MemberSpec>& members) {
        // The old view refers to the old teams, so it has to go before they are replaced.
        view_.reset();
        main_->UserNo = userNo;
        ClientConfig->IsAdmin = admin;
        ClientConfig->CanChangeOwners = admin;
        ClientConfig->IsTopCoordinator = true;
        Teams = std::make_unique<TTeams>();
        for (const MemberSpec& m : members) {
            // A team is created at its first member and found again for the next: the three
            // entries of SetUp give two teams, Backend with bob and Frontend with bob and carol.
            TTeam* team = Teams->FindTeam(m.teamNo, nullptr);
            if (!team) {
                auto fresh = std::make_unique<TTeam>();
                fresh->TeamNo = m.teamNo;
                fresh->TeamName = m.teamName;
                // AddTeam takes the team over and returns the pointer to go on with, since fresh
                // is empty after the move.
                team = Teams->AddTeam(std::move(fresh));
            }
            auto member = std::make_unique<TTeamMember>();
            member->TeamNo = m.teamNo;
            member->UserNo = m.userNo;
            team->AddMember(std::move(member));
        }
        view_ = std::make_unique<TfrmCoordinateCtrl>();
        detail_.window = &host_;
        view_->SetDetailWindow(&detail_);
        // Project commands go to the same peer as the coordination requests, so one set of
        // journals shows both.
        view_->ProjectServer = { peer_.Host(), peer_.Port() };
    }

    std::vector<peer::Packet> Requests(uint16_t sub) const {
        std::vector<peer::Packet> found;
        // Connection 0 is the main one and is left out; the coordination requests are looked for
        // on the connections opened after it. Entries without a decoded packet are passed over.
        // What is returned are copies, in order of connection and then of arrival.
        for (int c = 1; c < peer_.Connections(); ++c) {
            for (const peer::Received& r : peer_.Journal(c)) {
                if (r.packet && r.packet->mainCmd == 10 && r.packet->subCmd == sub) {
                    found.push_back(*r.packet);
                }
            }
        }
        return found;
    }

    // "Backend: bob[c3,c4] Frontend: ..." with the displayed containers' numbers.
    std::string Shape() const {
        // Members appear by number, so the sample reads "Backend: 8[2,3,4,7] Frontend: 8[2]
        // 9[2,5,6,11,1]". Only displayed rows are in it, which lets a test see what the filters
        // hide.
        std::string text;
        view_->TaskModel().Tree().ForEach([&](TTaskViewNode* n) {
            if (auto* team = dynamic_cast<TTeam*>(n->Item)) {
                text += (text.empty() ? "" : " ") + team->TeamName + ":";
            } else if (auto* member = dynamic_cast<TTeamMember*>(n->Item)) {
                text += " " + std::to_string(member->UserNo) + "[";
            } else if (auto* task = TCoordinateProcess::TaskOf(n)) {
                // The member's last container, the one with no next sibling, closes the bracket.
                text += std::to_string(task->No) + (n->NextSibling() ? "," : "]");
            }
            return true;
        });
        return text;
    }

    // Loaded as the coordination window's view, shown and active, the member's container
    // clicked.
    bool OpenAndClick(int32_t userNo, int32_t taskNo) {
        // The kind is set before the load, so the view already knows it belongs to a coordination
        // window. False means that the load failed or the member has no such row on display.
        detail_.kind = TDetailWindowRoles::dkCoordination;
        if (view_->LoadTeamTasks(nullptr, true) != 0) {
            return false;
        }
        ShowActive(*view_);
        // Looked up only after the load, which is what creates the rows.
        TTaskViewNode* row = TaskNode(userNo, taskNo);
        if (row) {
            QTest::mouseClick(
                view_->tvCtrlTasks->viewport(), Qt::LeftButton, {}, RowPos(*view_, row));
        }
        return row != nullptr;
    }

    TTaskViewNode* TaskNode(int32_t userNo, int32_t taskNo) const {
        TTaskViewNode* found = nullptr;
        view_->TaskModel().Tree().ForEach([&](TTaskViewNode* n) {
            TTeamTask* task = TCoordinateProcess::TaskOf(n);
            // The number alone is not enough, because a group's container is listed under each of
            // its members. For someone in two teams the first row wins: bob's container 2 is the
            // one under Backend.
            if (task && task->No == taskNo && task->Member->UserNo == userNo) {
                found = n;
            }
            // False ends the walk at the first match. The node belongs to the rows now shown, so
            // after a reload it has to be looked up again.
            return !found;
        });
        return found;
    }

    // Declared first and so destroyed last, it also covers the destruction of the other members if
    // that should hang.
    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir dir_;
    testsupport::TempDir logs_;
    peer::TestPeer peer_;
    // Shared with the peer's replies, so an order stored by one request is still there at the next
    // load. Tests can also write to it directly.
    std::shared_ptr<peer::CoordinationStore> store_ = std::make_shared<peer::CoordinationStore>();
    // Declared after the peer, so the client's end is gone before the peer is.
    std::unique_ptr<TSockClient> main_;
    OwnGroupsServices services_;
    // Answers the message boxes in place of a person and keeps their texts; without it a box would
    // stop the test.
    nettest::BoxAnswerer boxes_;
    QWidget host_;
    // Stands before the view, which holds a pointer to it and is therefore destroyed first.
    AskingDetail detail_;
    std::unique_ptr<TfrmCoordinateCtrl> view_;
};

} // namespace

TEST_F(NetCoordinateTest, LoadShowsEveryMembershipWithItsContainers) {
    ASSERT_EQ(view_->LoadTeamTasks(nullptr, true), 0);

    const auto tasks = Requests(1);
    ASSERT_EQ(tasks.size(), 1u);
    // USERS has one entry for each membership, not for each person, so bob's 8 is there twice.
    EXPECT_EQ(Hex(tasks[0].params.value_or("")),
        Hex(Long("8,8,9", "USERS") + Long("1", "GROUPS")));
    // An administrator asks for no entries.
    const auto permits = Requests(3);
    ASSERT_EQ(permits.size(), 1u);
    EXPECT_EQ(Hex(permits[0].params.value_or("")), Hex(Bool(false, "PERMIT") + Str("1,2", "PRJNOS")));
    EXPECT_EQ(view_->Process().PermitTrees().GetItem(0)->Entries().Count(), 0);

    // bob's own go to his first membership only; the group's to each of his; on hold,
    // virtual and finished ones stay hidden.
    EXPECT_EQ(Shape(), "Backend: 8[2,3,4,7] Frontend: 8[2] 9[2,5,6,11,1]");
    // Four and one for bob and five for carol make ten, with container 2 counted once for every
    // row it has.
    EXPECT_EQ(view_->pnlFilteredCaption->text().toStdString(), "Show: 10, Total: 10 Container(s)  ");
    TTeamTask* lander = TCoordinateProcess::TaskOf(TaskNode(peer::sample::CarolNo, 1));
    ASSERT_TRUE(lander && lander->PermitTree);
    EXPECT_EQ(lander->PermitTree->PrjName, "Apollo Lander");
    EXPECT_EQ(lander->GetMainPrjNo(), peer::sample::ApolloMainPrjNo);
    EXPECT_TRUE(boxes_.Boxes().empty());

    // The On Hold box shows that stage; the virtual box the virtual one.
    view_->chkStateOnHold->setChecked(true);
    view_->chkVirtual->click();
    EXPECT_EQ(Shape(), "Backend: 8[2,3,4,7,8] Frontend: 8[2] 9[2,5,6,11,1]");
    // bob's Backend list now has six containers but shows five, as a member's rows are limited: 5
    // + 1 + 5 are shown out of 12. Raising the limit to 10 below brings out the sixth, the virtual
    // 9.
    EXPECT_EQ(view_->pnlFilteredCaption->text().toStdString(), "Show: 11, Total: 12 Container(s)  ");
    view_->speTeamTask->setValue(10);
    view_->btnChangeTeamTaskRowClick();
    EXPECT_EQ(Shape(), "Backend: 8[2,3,4,7,8,9] Frontend: 8[2] 9[2,5,6,11,1]");
    EXPECT_EQ(ClientConfig->TeamTaskRow, 10);
}

TEST_F(NetCoordinateTest, NonAdministratorKeepsOnlyEntriesForHimAndHisGroups) {
    // This team has number 0 and no name and gets no row of its own, which is why the expected
    // shape starts with the blank in front of a member.
    SignIn(peer::sample::CarolNo, false, { { 0, "", peer::sample::CarolNo } });
    ASSERT_EQ(view_->LoadTeamTasks(nullptr, true), 0);
    const auto permits = Requests(3);
    ASSERT_EQ(permits.size(), 1u);
    // The same projects as for an administrator, but with PERMIT true, which asks for the entries
    // as well.
    EXPECT_EQ(Hex(permits[0].params.value_or("")), Hex(Bool(true, "PERMIT") + Str("1,2", "PRJNOS")));
    TPermitTreeList& trees = view_->Process().PermitTrees();
    TTaskPermitTree* apollo = trees.GetItem(trees.IndexOf(peer::sample::ApolloPrjNo));
    ASSERT_TRUE(apollo);
    // Everybody's from the project down, carol's two, the three modifiers; not bob's, not the
    // managers'.
    EXPECT_EQ(apollo->Entries().Count(), 6);
    EXPECT_EQ(Shape(), " 9[2,5,6,11,1]");
}

TEST_F(NetCoordinateTest, NoMemberSendsNothing) {
    SignIn(peer::sample::CarolNo, false, {});
    // The result is the same 1 as for a failed load, but with nobody to ask about there is neither
    // a request nor a box.
    EXPECT_EQ(view_->LoadTeamTasks(nullptr, true), 1);
    EXPECT_TRUE(Requests(1).empty());
    EXPECT_TRUE(boxes_.Boxes().empty());
    EXPECT_EQ(Shape(), "");
}

TEST_F(NetCoordinateTest, FailuresLogAndShowTheirBoxes) {
    // One failing reply and all it should lead to: the result of the load, the line in the log,
    // the box and whether any rows appear.
    struct Case {
        const char* what;
        uint16_t sub;
        peer::Packet reply;
        uint8_t result;
        const char* line;
        const char* box;
        bool shown;
    };
    peer::Packet damaged;
    damaged.mainCmd = 10;
    damaged.subCmd = 1;
    // The count promises three containers and the record ends there.
    damaged.params = Int(3, "CNT");
    const std::vector<Case> cases {
        { "tasks not signed in", 1, peer::TeamTasksReply(-34, {}, {}), 1,
            "Not Login Error : Load Coordinate Team Tasks", "Login Error", false },
        { "tasks refused", 1, peer::TeamTasksReply(-1, {}, {}), 1,
            "Error : Load Coordinate Team Tasks", "Loading Fail", false },
        { "tasks damaged", 1, damaged, 1, "Error : Load Coordinate Team Tasks", "Loading Fail", false },
        // A failed permission request still ends the load, without project data.
        { "permissions refused", 3, peer::PermissionReply(-34, {}, {}), 0,
            "Not Login Error : Load Coordinate Team Tasks", "Login Error", true },
    };
    for (const Case& c : cases) {
        // The order matters: a new view, then the good replies again, which replace the failing
        // one of the case before, and only then the failure of this case.
        SignIn(peer::sample::AliceNo, true, { { 20, "Backend", peer::sample::BobNo } });
        peer::InstallSampleCoordination(peer_, store_);
        peer_.SetReply(10, c.sub, { peer::Step::Reply(c.reply) });
        // Boxes pile up over the cases, so each case expects exactly one more than before.
        const size_t boxes = boxes_.Boxes().size();
        EXPECT_EQ(view_->LoadTeamTasks(nullptr, true), c.result) << c.what;
        ASSERT_EQ(boxes_.Boxes().size(), boxes + 1) << c.what;
        EXPECT_EQ(boxes_.Boxes().back().text, c.box) << c.what;
        EXPECT_EQ(boxes_.Boxes().back().caption, "Error") << c.what;
        EXPECT_EQ(nettest::ErrorLines(logs_.path()).back(), c.line) << c.what;
        EXPECT_EQ(Shape().empty(), !c.shown) << c.what;
    }
    // Relies on the refused permissions being the last case, the one that leaves rows on display.
    // The container still has a permission tree, but no server is known for it.
    TTeamTask* task = TCoordinateProcess::TaskOf(TaskNode(peer::sample::BobNo, 3));
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->PermitTree->HasServer());
}

TEST_F(NetCoordinateTest, MoveUpIsStoredAndKeptAcrossReload) {
    ASSERT_EQ(view_->LoadTeamTasks(nullptr, true), 0);
    // bob's first list: 2 (the group's, never ordered), 3, 4, 7 by name; move 7 above 4.
    TTaskViewNode* seven = TaskNode(peer::sample::BobNo, 7);
    ASSERT_TRUE(seven);
    view_->SelectTaskNode(seven);
    view_->Process().MoveUp(seven);
    const auto sent = Requests(2);
    ASSERT_EQ(sent.size(), 1u);
    const auto asked = peer::DecodeReorder(sent[0]);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->userNo, peer::sample::BobNo);
    // Every container was unordered: all go, as new, 6 hidden ones included.
    EXPECT_EQ(asked->entries.size(), 7u);
    EXPECT_TRUE(std::all_of(asked->entries.begin(), asked->entries.end(),
        [](const peer::ReorderEntry& e) { return e.isNew; }));
    // The first load and the one that follows the accepted move.
    EXPECT_EQ(Requests(1).size(), 2u); // reloaded
    EXPECT_EQ(Shape(), "Backend: 8[2,3,7,4] Frontend: 8[2] 9[2,5,6,11,1]");
    // The moved container stays selected across the reload.
    TTaskViewNode* moved = TaskNode(peer::sample::BobNo, 7);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->Selected);
    view_->Reload();
    EXPECT_EQ(Shape(), "Backend: 8[2,3,7,4] Frontend: 8[2] 9[2,5,6,11,1]");

    // An unchanged order still goes, with no entries, and reloads.
    view_->Process().SetMove(view_->Process().TaskOf(TaskNode(peer::sample::BobNo, 3)),
        { view_->Process().TaskOf(TaskNode(peer::sample::BobNo, 2)) });
    view_->Process().Reorder(false);
    ASSERT_EQ(Requests(2).size(), 2u);
    EXPECT_EQ(Hex(Requests(2)[1].params.value_or("")), Hex(Int(8, "USER_NO") + Int(0, "CNT")));
    // The first load, the one after the move, the explicit Reload and this one.
    EXPECT_EQ(Requests(1).size(), 4u);

    // A refused reorder keeps the order shown and does not reload.
    peer::Packet refused;
    refused.mainCmd = 10;
    refused.subCmd = 2;
    refused.status = -1;
    peer_.SetReply(10, 2, { peer::Step::Reply(refused) });
    TTaskViewNode* four = TaskNode(peer::sample::BobNo, 4);
    view_->Process().MoveUp(four);
    // Still four: the refusal left the rows as they were, with 4 behind 7.
    EXPECT_EQ(Requests(1).size(), 4u);
    ASSERT_FALSE(boxes_.Boxes().empty());
    EXPECT_EQ(boxes_.Boxes().back().text, "Fail \"Move Container\"");
    EXPECT_EQ(nettest::ErrorLines(logs_.path()).back(), "Error : Reorder Coordinate Task");
    EXPECT_EQ(Shape(), "Backend: 8[2,3,7,4] Frontend: 8[2] 9[2,5,6,11,1]");
}

TEST_F(NetCoordinateTest, VeryBottomAnchorsAtTheLastContainerShownOrNot) {
    ASSERT_EQ(view_->LoadTeamTasks(nullptr, true), 0);
    // bob's list ends with 8 (on hold), 9 (virtual) and 10 (finished), none of them shown.
    TTaskViewNode* three = TaskNode(peer::sample::BobNo, 3);
    view_->SelectTaskNode(three);
    // The target is behind 10, the real end of the list, although 7 is the last row to be seen.
    view_->Process().MoveToVeryBottom(three);
    const auto sent = Requests(2);
    ASSERT_EQ(sent.size(), 1u);
    const auto asked = peer::DecodeReorder(sent[0]);
    ASSERT_TRUE(asked);
    const auto last = std::find_if(asked->entries.begin(), asked->entries.end(),
        [](const peer::ReorderEntry& e) { return e.taskNo == 3; });
    ASSERT_NE(last, asked->entries.end());
    // Seven containers are numbered from 7 at the top down to 1, so 1 is the very end.
    EXPECT_EQ(last->order, 1);
    // The three boxes and ten rows for each member bring out the hidden containers, so the stored
    // order can be read in full.
    view_->chkStateOnHold->setChecked(true);
    view_->chkState26->setChecked(true);
    view_->chkVirtual->click();
    view_->speTeamTask->setValue(10);
    view_->btnChangeTeamTaskRowClick();
    EXPECT_EQ(Shape(), "Backend: 8[2,4,7,8,9,10,3] Frontend: 8[2] 9[2,5,6,11,1]");
}

TEST_F(NetCoordinateTest, VeryTopAnchorsAtAHiddenFirstContainer) {
    // Stored orders put the on-hold 8 first in bob's list.
    peer::ReorderRequest stored { peer::sample::BobNo, {} };
    int32_t order = 8;
    for (int32_t no : { 8, 2, 3, 4, 7, 9, 10 }) {
        // A higher order stands further up. Counting down before use gives 8 the order 7, then 2
        // gets 6, 3 gets 5, 4 gets 4, 7 gets 3, 9 gets 2 and 10 gets 1.
        stored.entries.push_back({ false, peer::sample::ApolloPrjNo, no, --order });
    }
    // Written straight into the peer's store before the load, so the client meets these orders as
    // existing ones.
    store_->Apply(stored);
    ASSERT_EQ(view_->LoadTeamTasks(nullptr, true), 0);
    EXPECT_EQ(Shape(), "Backend: 8[2,3,4,7] Frontend: 8[2] 9[2,5,6,11,1]");
    TTaskViewNode* four = TaskNode(peer::sample::BobNo, 4);
    view_->SelectTaskNode(four);
    view_->Process().MoveToVeryTop(four);
    EXPECT_EQ(view_->Process().Anchor(), nullptr); // a reload forgets it
    const auto sent = Requests(2);
    ASSERT_EQ(sent.size(), 1u);
    const auto asked = peer::DecodeReorder(sent[0]);
    ASSERT_TRUE(asked);
    std::vector<std::pair<int32_t, int32_t>> entries;
    for (const peer::ReorderEntry& e : asked->entries) {
        entries.emplace_back(e.taskNo, e.order);
    }
    // 4, 8, 2, 3, 7, 9, 10 from 7 down to 1: only the first four change.
    EXPECT_EQ(entries, (std::vector<std::pair<int32_t, int32_t>> { { 4, 7 }, { 8, 6 }, { 2, 5 }, { 3, 4 } }));
    EXPECT_EQ(Shape(), "Backend: 8[4,2,3,7] Frontend: 8[2] 9[2,5,6,11,1]");
}

TEST_F(NetCoordinateTest, LongProjectListGoesInSeveralPermissionRequests) {
    std::vector<peer::TeamTaskSpec> tasks;
    // Sixty containers in sixty projects. They can all have number 1, since a container is known
    // by its project and its number together.
    for (int i = 0; i < 60; ++i) {
        peer::ContainerSpec c;
        c.no = 1;
        c.name = "P" + std::to_string(i);
        c.ownerNo = peer::sample::BobNo;
        tasks.push_back({ c, 100000 + i, "0|" });
    }
    peer_.SetReply(10, 1, { peer::Step::Reply(peer::TeamTasksReply(1, tasks, {})) });
    // Answers for exactly the projects named in each request, so a project left out of both would
    // stay without a name.
    peer_.SetResponder(10, 3, [](const peer::Packet& request) -> peer::Script {
        const auto asked = peer::DecodePermission(request);
        std::vector<peer::PermitProject> projects;
        for (int32_t no : asked ? asked->projects : std::vector<int32_t> {}) {
            projects.push_back({ no, no, "Q" + std::to_string(no), "127.0.0.1", 1 });
        }
        return { peer::Step::Reply(peer::PermissionReply(1, projects, std::nullopt)) };
    });
    ASSERT_EQ(view_->LoadTeamTasks(nullptr, true), 0);
    const auto permits = Requests(3);
    // Sixty numbers of six digits with commas between them are 419 characters, too long for one
    // request within the bound checked below but not for two.
    ASSERT_EQ(permits.size(), 2u);
    std::vector<int32_t> all;
    for (const auto& p : permits) {
        const auto asked = peer::DecodePermission(p);
        ASSERT_TRUE(asked);
        EXPECT_LE(p.params->size(), 255u + 20u);
        all.insert(all.end(), asked->projects.begin(), asked->projects.end());
    }
    EXPECT_EQ(all.size(), 60u);
    // Both replies reached their projects.
    TPermitTreeList& trees = view_->Process().PermitTrees();
    // The first and the last project asked for, which are in different requests.
    EXPECT_EQ(trees.GetItem(trees.IndexOf(100000))->PrjName, "Q100000");
    EXPECT_EQ(trees.GetItem(trees.IndexOf(100059))->PrjName, "Q100059");
}

TEST_F(NetCoordinateTest, ContainerCommandsWorkOnTheTeamTasksOfTheView) {
    // Each command gets a plain success from the peer, so what is checked is the client's side.
    // Only 32 needs a body, the time of the change.
    for (const uint16_t sub : { 15, 19, 29, 32, 33, 44 }) {
        const std::string body
            = sub == 32 ? peer::RecordWriter().DateTime("20240501090000", "NOW").Bytes() : "";
        peer_.SetReply(8, sub, { peer::Step::Reply(peer::ReplyPacket(8, sub, 1, body)) });
    }
    // A coordination window's detail window.
    detail_.kind = TDetailWindowRoles::dkCoordination;
    ASSERT_EQ(view_->LoadTeamTasks(nullptr, true), 0);
    const auto select = [this](int32_t userNo, int32_t taskNo) {
        TTaskViewNode* node = TaskNode(userNo, taskNo);
        // Makes the row current through the selection model, because the window is not shown in
        // this test and cannot be clicked. Clear and whole rows leave just this container
        // selected.
        view_->tvCtrlTasks->selectionModel()->setCurrentIndex(view_->TaskModel().IndexOf(node),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return TCoordinateProcess::TaskOf(node);
    };
    const auto sent = [this](uint16_t sub) { return nettest::RequestsOf(peer_, 8, sub).size(); };
    TTeamTask* task = select(peer::sample::CarolNo, 5);
    ASSERT_TRUE(task);
    // The pop-up offers the container's commands on its row.
    view_->PrepareTaskPopup(view_->tvCtrlTasks->CurrentNode());
    for (QAction* a : { view_->piModifyTask, view_->piDeleteTask, view_->piRenameTask,
             view_->piChangeColors, view_->piChangeStatus, view_->piChangeOwner,
             view_->piChangeCoordinator, view_->piMarkAsRead, view_->piClearChanges }) {
        EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
    }

    // run gives the command as the view would, and done looks for its effect on the loaded
    // container. Commands that leave nothing to see there are judged by their request alone.
    struct Case {
        const char* what;
        uint16_t sub;
        std::function<void()> run;
        std::function<bool()> done;
    };
    const Case cases[] = {
        { "rename", 32,
            [this] {
                view_->StartRename();
                view_->edtTaskName->setText(QStringLiteral("Renamed"));
                view_->FinishRename();
            },
            [&task] { return task->Name == "Renamed"; } },
        { "mark as read", 29, [this] { view_->MarkRead(true); }, [&task] { return task->Read; } },
        { "clear favourite changes", 33, [this] { view_->ClearChanges(); }, [] { return true; } },
        { "top of coordinate", 44, [this] { view_->MoveToTopOfCoordinate(); },
            [] { return true; } },
        { "colours", 19,
            [this] {
                TfrmChangeColor dialog(view_.get());
                // The dialog keeps control until it is closed, so the click on OK is queued
                // beforehand and comes as soon as the dialog handles events.
                QTimer::singleShot(0, &dialog, [&dialog] { dialog.btnOk->click(); });
                view_->RunPropertyDialog(dialog, false, false);
            },
            [] { return true; } },
        { "delete", 15, [this] { view_->DeleteSelectedTasks(); }, [] { return true; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to unread before every command, so that "mark as read" has something to change and
        // cannot pass on an old value.
        task->Read = false;
        const std::size_t before = sent(c.sub);
        c.run();
        // The peer notes a request in its journal just after it has answered it; the count is
        // checked below.
        (void)QTest::qWaitFor([&] { return sent(c.sub) > before; }, testsupport::kHangGuardMs);
        // Exactly one: the wait above only shows that at least one request arrived.
        EXPECT_EQ(sent(c.sub), before + 1);
        EXPECT_TRUE(c.done());
        EXPECT_TRUE(boxes_.Boxes().empty()
            || boxes_.Boxes().back().text.find("Permission") == std::string::npos);
        if (c.sub != 15) {
            // Makes container 5 current again for the next command. After the delete, the last
            // case, there is no next one.
            task = select(peer::sample::CarolNo, 5);
        }
    }
    // The delete reloads the view.
    EXPECT_EQ(Requests(1).size(), 2u);
}

// For bob the menu enables Rename exactly where F2 renames, and keeps it grey where F2
// answers that he may not.
TEST_F(NetCoordinateTest, RenameIsEnabledWhereTheContainersRightsLetF2Rename) {
    // Sets up the shortcuts, so that F2 in the tree means rename.
    InitShortCutKeys();
    SignIn(peer::sample::BobNo, false, { { 20, "Backend", peer::sample::BobNo } });
    // SignIn sets only the user number, so the name is changed here to match.
    main_->UserID = "bob";
    detail_.kind = TDetailWindowRoles::dkCoordination;
    ASSERT_EQ(view_->LoadTeamTasks(nullptr, true), 0);
    ShowActive(*view_);
    std::vector<TTaskViewNode*> rows;
    view_->TaskModel().Tree().ForEach([&rows](TTaskViewNode* n) {
        if (TCoordinateProcess::TaskOf(n)) {
            rows.push_back(n);
        }
        return true;
    });
    ASSERT_GT(rows.size(), 1u);
    // Whatever the sample gives bob, he may manage the first container.
    TCoordinateProcess::TaskOf(rows.front())->SetRights("111111111111111111111111");
    int enabled = 0;
    for (TTaskViewNode* row : rows) {
        const TTeamTask* task = TCoordinateProcess::TaskOf(row);
        SCOPED_TRACE("container " + std::to_string(task->No));
        QWidget* viewport = view_->tvCtrlTasks->viewport();
        QTest::mouseClick(viewport, Qt::RightButton, {}, RowPos(*view_, row));
        ASSERT_TRUE(view_->piRenameTask->isVisible());
        // Read while the menu is up, as it is prepared for the row that was clicked. The menu is
        // then closed so that the next click and F2 reach the tree.
        const bool offered = view_->piRenameTask->isEnabled();
        view_->popCtrlTasks->hide();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, RowPos(*view_, row));
        const std::size_t boxes = boxes_.Boxes().size();
        QTest::keyClick(view_->tvCtrlTasks, Qt::Key_F2);
        // A refusal shows as a new box. A permitted F2 opens the name edit and no box, so exactly
        // one of the two must happen for each row.
        const bool refused = boxes_.Boxes().size() > boxes;
        EXPECT_EQ(offered, !refused);
        EXPECT_EQ(view_->edtTaskName->isVisible(), !refused);
        if (view_->edtTaskName->isVisible()) {
            // Ends the rename without a change, so the next row starts with no edit open.
            QTest::keyClick(view_->edtTaskName, Qt::Key_Escape);
        }
        enabled += offered ? 1 : 0;
    }
    // Both kinds have to occur: with all rows enabled, or none, the comparison in the loop would
    // have tested one side only.
    EXPECT_GT(enabled, 0);
    EXPECT_LT(enabled, static_cast<int>(rows.size()));
}

// The project and the coordination view give every listed container the same people and
// state: carol's container 5 is carol's in the project window too.
TEST_F(NetCoordinateTest, TheListedContainersAreThoseOfTheProjectWithTheirPeople) {
    auto containers = std::make_shared<peer::ProjectStore>();
    peer::InstallSampleProjectInfo(peer_, containers);
    // Replaces the replies from SetUp by ones that read the project's own store, so both views
    // draw on the same containers.
    peer::InstallSampleCoordination(
        peer_, store_, [containers] { return containers->Containers(peer::sample::ApolloPrjNo); });
    ASSERT_TRUE(OpenAndClick(peer::sample::CarolNo, 5));
    // rfind from position 0 tests the beginning only, so whatever the line says about the
    // coordinator does not matter.
    EXPECT_EQ(view_->sbOwner->text().toStdString().rfind("Owner : carol,", 0), 0u)
        << view_->sbOwner->text().toStdString();
    int compared = 0;
    view_->TaskModel().Tree().ForEach([&](TTaskViewNode* n) {
        const TTeamTask* task = TCoordinateProcess::TaskOf(n);
        if (!task || task->GetPrjNo() != peer::sample::ApolloPrjNo) {
            return true;
        }
        SCOPED_TRACE(task->No);
        const auto project = containers->Get(peer::sample::ApolloPrjNo, task->No);
        // An EXPECT and an if, because an ASSERT returns without a value and this function has to
        // return one.
        EXPECT_TRUE(project);
        if (project) {
            EXPECT_EQ(task->OwnerNo, project->ownerNo);
            EXPECT_EQ(task->OwnerID, project->ownerId);
            EXPECT_EQ(task->OwnerIsGroup, project->ownerIsGroup);
            EXPECT_EQ(task->Status, project->status);
            EXPECT_EQ(task->Virtual, project->isVirtual);
            ++compared;
        }
        return true;
    });
    // Without this, a walk that found no container of the project would pass with nothing
    // compared.
    EXPECT_GT(compared, 5);
}

// Logs moved out of a container that the view lists under several members leave every row
// of it with the count the move gave, not only the row they were dragged from.
TEST_F(NetCoordinateTest, EveryRowOfAContainerShowsTheCountALogMoveGave) {
    peer::InstallLogMoves(peer_, std::make_shared<peer::LogCountBook>());
    ASSERT_EQ(view_->LoadTeamTasks(nullptr, true), 0);
    // Container 2 belongs to the group: each of its members lists it.
    const std::vector<TTaskBase*> rows = view_->CopiesOf(peer::sample::ApolloPrjNo, 2);
    // Twice under bob, who is in both teams, and once under carol.
    ASSERT_EQ(rows.size(), 3u);
    TTaskBase* target = TCoordinateProcess::TaskOf(TaskNode(peer::sample::BobNo, 7));
    ASSERT_TRUE(target);
    TTaskLogHead log;
    log.LogNo = log.RefLogNo = 46;
    log.AuthorNo = peer::sample::AliceNo;
    TTaskLogDragProc& drag = *view_->LogDragProc;
    drag.Reset();
    drag.SetSourceDetail(&detail_);
    // The middle one is dragged, so there is a row before it and one after it that have to follow.
    drag.SourceTask = rows[1];
    drag.TargetTask = target;
    drag.Project->Assign(*rows[1]->GetPrjSvc());
    // Only the log's address is kept; log lives until the end of the test, well past the move.
    drag.List = { &log };
    EXPECT_TRUE(drag.MoveLogsTo(nullptr, 'U'))
        << (boxes_.Boxes().empty() ? "" : boxes_.Boxes().back().text);
    ASSERT_EQ(nettest::RequestsOf(peer_, 8, 17).size(), 1u);
    for (const TTaskBase* row : rows) {
        EXPECT_EQ(row->LogCount, 0);
    }
    EXPECT_EQ(target->LogCount, 1);
}

// F4 gives bob's container to carol: after the reload it is carol's, under carol, the
// status line no longer names bob, and the container's history has the change.
TEST_F(NetCoordinateTest, ChangeOwnerMovesTheContainerToItsNewOwner) {
    InitShortCutKeys();
    auto containers = std::make_shared<peer::ProjectStore>();
    auto history = std::make_shared<peer::HistoryBook>();
    peer::InstallSampleProjectInfo(peer_, containers);
    // Owner changes write to the same containers that the reloads read and to the same history
    // that the tab shows later, so one change can be followed through all three.
    peer::InstallPropertyChanges(peer_, containers, peer::NowDigits, history);
    peer::InstallSampleHistory(peer_, history);
    peer::InstallSampleCoordination(peer_, store_,
        [containers] { return containers->Containers(peer::sample::ApolloPrjNo); });
    ASSERT_TRUE(OpenAndClick(peer::sample::BobNo, 4));
    EXPECT_EQ(view_->sbOwner->text().toStdString(), "Owner : bob, Coordinator : unassigned");
    bool picked = false;
    {
        // Prepared before F4, because the key press returns only when the dialog is closed. The
        // braces limit it to this one dialog.
        uitest::WhenShown<TfrmSelectOwner> pick([&picked](TfrmSelectOwner* dialog) {
            // The members have no contacts here: carol goes by her number.
            for (QTreeWidgetItemIterator it(dialog->tvTeamMember); *it && !picked; ++it) {
                // Only rows with a parent are members. The rows above them stand for something
                // else and must not be read as a member.
                if ((*it)->parent()
                    && plat::TreeAdapter::objectAs<TTeamMember>(*it)->UserNo
                        == peer::sample::CarolNo) {
                    dialog->tvTeamMember->setCurrentItem(*it);
                    picked = true;
                }
            }
            // Pressed even if carol was not found, so the dialog closes and the test fails at the
            // check below instead of waiting.
            dialog->btnOK->click();
        });
        QTest::keyClick(view_->tvCtrlTasks, Qt::Key_F4);
    }
    ASSERT_TRUE(picked) << (boxes_.Boxes().empty() ? "" : boxes_.Boxes().back().text);
    ASSERT_EQ(nettest::RequestsOf(peer_, 8, 14).size(), 1u);
    // The first pass checks the view right after the change, the second after the Ctrl+R at the
    // end of the first, which shows that the peer kept the new owner.
    for (const char* pass : { "after OK", "after Ctrl+R" }) {
        SCOPED_TRACE(pass);
        EXPECT_FALSE(TaskNode(peer::sample::BobNo, 4));
        ASSERT_TRUE(TaskNode(peer::sample::CarolNo, 4));
        // The moved row stays the current one, and the detail window shows it.
        EXPECT_EQ(view_->tvCtrlTasks->CurrentNode(), TaskNode(peer::sample::CarolNo, 4));
        EXPECT_TRUE(TaskNode(peer::sample::CarolNo, 4)->Selected);
        EXPECT_EQ(detail_.Journal().back(), "SelectTask 4");
        EXPECT_EQ(view_->sbOwner->text().left(8), QStringLiteral("Owner : "));
        EXPECT_EQ(TCoordinateProcess::TaskOf(TaskNode(peer::sample::CarolNo, 4))->OwnerNo,
            peer::sample::CarolNo);
        EXPECT_EQ(view_->sbOwner->text().toStdString().find("bob"), std::string::npos)
            << view_->sbOwner->text().toStdString();
        QTest::keyClick(view_->tvCtrlTasks, Qt::Key_R, Qt::ControlModifier);
    }
    QTest::mouseClick(view_->tvCtrlTasks->viewport(), Qt::LeftButton, {},
        RowPos(*view_, TaskNode(peer::sample::CarolNo, 4)));
    // The history tab asks the detail window for its view and the view for the current container,
    // so the row is clicked and the view set before the tab loads.
    detail_.ctrlForm = view_.get();
    QWidget tools;
    QWidget body;
    TTaskHistoryProcess tab(detail_, &tools, &body);
    tab.LoadHistory();
    const QString listed = tab.rvTaskHistory->document()->toPlainText();
    EXPECT_NE(listed.indexOf(QStringLiteral("Owner changed")), -1) << listed.toStdString();
}

// A coordinator given in the view is the team task's after the reload: the status line names
// him and the Coordinator box finds the container.
TEST_F(NetCoordinateTest, AGivenCoordinatorIsTheTeamTasksAfterTheReload) {
    InitShortCutKeys();
    auto containers = std::make_shared<peer::ProjectStore>();
    peer::InstallSampleProjectInfo(peer_, containers);
    peer::InstallPropertyChanges(peer_, containers);
    peer::InstallSampleCoordination(peer_, store_,
        [containers] { return containers->Containers(peer::sample::ApolloPrjNo); });
    // Teams with coordinators to pick from; bob (8) is a member there too.
    proptest::Organisation org;
    // Done before the load, which asks for the members of whatever teams exist by then.
    org.LoadTeams(*Teams);
    ASSERT_TRUE(OpenAndClick(peer::sample::BobNo, 4));
    ASSERT_EQ(view_->sbOwner->text().toStdString(), "Owner : bob, Coordinator : unassigned");
    {
        uitest::WhenShown<TfrmSelectCoordinator> pick([](TfrmSelectCoordinator* dialog) {
            // The whole text has to match, so another coordinator whose name merely contains bob
            // is not taken.
            const QList<QListWidgetItem*> found
                = dialog->lvCoordinators->findItems(QStringLiteral("bob (Bob)"), Qt::MatchExactly);
            if (!found.isEmpty()) {
                dialog->lvCoordinators->setCurrentItem(found.front());
            }
            dialog->btnOK->click();
        });
        QTest::keyClick(view_->tvCtrlTasks, Qt::Key_F5);
    }
    // A single (8,51) shows that the choice was sent once; the text of the last box helps if it
    // was not.
    ASSERT_EQ(nettest::RequestsOf(peer_, 8, 51).size(), 1u)
        << (boxes_.Boxes().empty() ? "" : boxes_.Boxes().back().text);
    // As with the owner: once after OK, once after loading again from the peer.
    for (const char* pass : { "after OK", "after Ctrl+R" }) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(view_->sbOwner->text().toStdString(), "Owner : bob, Coordinator : bob");
        QTest::keyClick(view_->tvCtrlTasks, Qt::Key_R, Qt::ControlModifier);
    }
    // Typed and confirmed with Return as a person would. The container stays listed only if the
    // box matches it by its new coordinator.
    view_->cmbCoordinatorID->setEditText(QStringLiteral("bob"));
    QTest::keyClick(view_->cmbCoordinatorID, Qt::Key_Return);
    EXPECT_TRUE(TaskNode(peer::sample::BobNo, 4)) << Shape();
}

// The quick filter rebuilds the rows while a container is current: the rows it removed are no
// longer anybody's current container when the detail window clears its logs.
TEST_F(NetCoordinateTest, TheQuickFilterEmptiesTheRowsBeforeTheLogsAskForTheCurrentOne) {
    ASSERT_TRUE(OpenAndClick(peer::sample::BobNo, 4));
    ASSERT_TRUE(view_->GetSelectedTask());
    // Set after the view is open, and the list emptied, so that only the clears caused by the
    // filter are recorded.
    detail_.ctrlForm = view_.get();
    detail_.currentWhenCleared.clear();
    view_->cmbTaskName->setEditText(QStringLiteral("Container"));
    QTest::keyClick(view_->cmbTaskName, Qt::Key_Return);
    // Needed for the next check, where two empty lists would be equal and prove nothing.
    ASSERT_FALSE(detail_.currentWhenCleared.empty());
    // As many false values as there were clears: not one of them may have found a current
    // container.
    EXPECT_EQ(detail_.currentWhenCleared, std::vector<bool>(detail_.currentWhenCleared.size(), false));
    // The container passes the filter, so it was not missing as the current one merely for having
    // been filtered out.
    EXPECT_TRUE(TaskNode(peer::sample::BobNo, 4)) << Shape();
}

// A refused delete: while its progress and its box are up the panels keep their places.
TEST_F(NetCoordinateTest, ARefusedDeleteLeavesThePanelsWhereTheyWere) {
    InitShortCutKeys();
    // A status below zero refuses the delete, so the view has to show a box and keep the
    // container.
    peer_.SetReply(8, 15, { peer::Step::Reply(peer::ReplyPacket(8, 15, -42, "")) });
    ASSERT_TRUE(OpenAndClick(peer::sample::BobNo, 3));
    // Both places are noted after the view is shown and active, when its layout has settled.
    const QRect label = view_->lblMiniTree->geometry();
    const QRect search = view_->pnlQuickSearchTop->geometry();
    int moved = 0;
    int samples = 0;
    QTimer watch;
    // The key press below holds the test until the last box is answered, but timers go on firing
    // in the meantime. The samples are therefore taken while the progress and the boxes are up.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++samples;
        if (view_->lblMiniTree->geometry() != label
            || view_->pnlQuickSearchTop->geometry() != search) {
            ++moved;
        }
    });
    watch.start(1);
    QTest::keyClick(view_->tvCtrlTasks, Qt::Key_Delete);
    watch.stop();
    // The question whether to delete and then the refusal.
    ASSERT_GE(boxes_.Boxes().size(), 2u) << (boxes_.Boxes().empty() ? "" : boxes_.Boxes().back().text);
    EXPECT_EQ(boxes_.Boxes().back().text.find("Cannot delete"), 0u) << boxes_.Boxes().back().text;
    // With no sample taken, "nothing moved" would say nothing.
    EXPECT_GT(samples, 0);
    EXPECT_EQ(moved, 0);
}
