/*
 * Works the icon, colour, owner and coordinator dialogs through their own widgets against a
 * TestPeer backed by a ProjectStore. CollectTargets takes the containers the user may change from
 * a selection, OK sends them in one request on a connection of its own, and a good reply is what
 * changes the client's containers. Tests then compare three places: the containers in project_,
 * the peer's store and the decoded request, along with boxes and log lines on failure.
 * ClientConfig, Teams and the main connection are globals that SetUp must fill before a dialog is
 * made.
 */
#include "client/session/MessengerTreeRoleGroup.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcChangeColor.h"
#include "client/tasks/srcChangeTaskIcon.h"
#include "client/tasks/srcSelectCoordinator.h"
#include "client/tasks/srcSelectOwner.h"
#include "client/tasks/srcTaskIcons.h"
#include "client/tasks/srcTeams.h"
#include "client/tasks/srcUserIcons.h"
#include "foundation/MessengerTree.h"
#include "foundation/TaskRights.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "platform/core/DateTime.h"
#include "platform/ui/DrawGrid.h"
#include "platform/ui/ScreenSampler.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/PropertyFixtures.h"
#include "tests/client/RightStrings.h"
#include "tests/client/TextLines.h"
#include "tests/peer/PeerPropertyChanges.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace recbytes;

namespace {

// The time the peer reports as its own, so a container's last log date can be compared exactly.
constexpr char NowText[] = "20240315102030";
using rightstest::Manage;
using rightstest::ReadOnly;

// A screen that is one colour wherever the pointer is.
class FixedSampler : public plat::ScreenSampler {
public:
    FixedSampler(bool available, QColor color)
        : available_(available)
        , color_(color) { }
    bool Available() const override { return available_; }
    // Gives the colour even when Available says no; the flag and the colour are independent here.
    std::optional<QColor> PixelUnderPointer() override { return color_; }

private:
    bool available_;
    QColor color_;
};

// Copies the fields these tests compare into the peer's form, so client and store start out equal.
// Rights, coordinator and log count are not copied.
peer::ContainerSpec SpecOf(const TTaskInfo& task) {
    peer::ContainerSpec c;
    c.no = task.No;
    c.name = task.Name;
    c.ownerNo = task.OwnerNo;
    c.ownerId = task.OwnerID;
    c.status = task.Status;
    c.fontColor = task.FontColor;
    c.bgColor = task.BgColor;
    return c;
}

// The container's whole stream record as bytes, so comparing two snapshots notices a change in any
// field that is written, not just the one a dialog edits.
std::string Snapshot(const TTaskBase& task) {
    TStreamData record;
    task.WriteToStream(record);
    return record.Stream().Bytes();
}

// The fixture is public: the failure table drives each dialog from a plain function.
class NetPropertyDialogs : public ::testing::Test {
public:
    void SetUp() override {
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        // User 7 is alice; her number is also the one the main connection signs in with below and
        // the key of her colours in the store.
        ClientConfig->LoginUser = org_.users.FindUser(7);
        ClientConfig->Server = Server();
        Teams = std::make_unique<TTeams>();
        org_.LoadTeams(*Teams);
        // The named containers are made manageable, since CollectTargets leaves out those the user
        // has no right to change, and are put in the store as part of project 12.
        for (const char* name : { "Apollo", "Design", "Docs", "Build" }) {
            project_[name].Rights = Manage;
            store_->Put(12, SpecOf(project_[name]));
        }
        peer::InstallPropertyChanges(peer_, store_, [] { return std::string(NowText); });
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_, 7)); // the workers copy the session identity
    }
    // The main connection is unregistered before the objects that its users read are released. The
    // log is reopened last because a test may have pointed it at a temporary folder that is
    // already gone.
    void TearDown() override {
        SetMainConnection(nullptr);
        Teams.reset();
        ClientConfig.reset();
        OpenLog("", "");
    }

    TSvrInfo Server() const { return { peer_.Host(), peer_.Port() }; }
    // The selection holds pointers into project_ and keeps the order of the names, which matters
    // because the dialogs take their starting values from the first one.
    TTaskSelection Sel(std::initializer_list<const char*> names) {
        TTaskSelection s;
        for (const char* n : names) {
            s.push_back(&project_[n]);
        }
        return s;
    }
    // What the connections after the main one sent.
    std::vector<peer::Packet> Requests() const {
        // Connection 0 is the main one and is skipped. Packets come grouped by connection, and as
        // a dialog sends on a new connection, back() is the latest dialog's request.
        std::vector<peer::Packet> list;
        for (int c = 1; c < peer_.Connections(); ++c) {
            for (const peer::Received& r : peer_.Journal(c)) {
                if (r.packet) {
                    list.push_back(*r.packet);
                }
            }
        }
        return list;
    }
    // A click on the status cell of a state, as the user makes it.
    static void ClickState(TfrTaskIcons& frame, int state) {
        frame.SetIconPage(TfrTaskIcons::StatusPage);
        // Ordinary states fill six columns row by row, so state 9 is column 3, row 1. States from
        // 24 on stand in a seventh column: 24 is column 6, row 0.
        const bool special = state >= 24;
        const int col = special ? 6 : state % 6;
        const int row = special ? state - 24 : state / 6;
        QTest::mouseClick(
            frame.dgStatus, Qt::LeftButton, {}, frame.dgStatus->CellRect(col, row).center());
    }

    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir dir_;
    proptest::Organisation org_;
    proptest::Project project_;
    peer::TestPeer peer_;
    // Shared with the handlers installed on the peer, so a test sees what a request did to it.
    std::shared_ptr<peer::ProjectStore> store_ = std::make_shared<peer::ProjectStore>();
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
    TMyModalParentForm parent_;
};

} // namespace

TEST_F(NetPropertyDialogs, IconDialogSendsTheNewStateAndStampsTheTargets) {
    project_["Design"].Status = 0;
    project_["Docs"].Status = 7;
    project_["Docs"].LogCount = 4;
    TfrmChangeTaskIcon dialog(&parent_);
    ASSERT_EQ(dialog.CollectTargets(Sel({ "Docs", "Design" }), Server()), 2);
    // Docs was selected first, so its state 7 is shown and not Design's 0.
    EXPECT_EQ(dialog.frIconsTask->GetStatusIcon(), 7); // from the first selected
    ClickState(*dialog.frIconsTask, 1); // "I - Review"
    // Picking a status marks that part alone as changed; the other icons of the targets are not to
    // be overwritten.
    EXPECT_EQ(dialog.ChangeBits(), StatusBit);
    EXPECT_EQ(dialog.lblIcon->palette().color(QPalette::WindowText), QColor(Qt::red));
    // The click returns after the request has ended, so the result and the containers can be
    // checked right away.
    dialog.btnOk->click();

    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_TRUE(boxes_.Boxes().empty());
    for (const char* name : { "Design", "Docs" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(project_[name].Status, 1);
        // The date comes from the peer's reply and not from the client's clock, which keeps both
        // sides equal.
        EXPECT_EQ(plat::FormatDateTimeText(project_[name].LastLogDate), NowText);
        EXPECT_EQ(store_->Get(12, project_[name].No)->status, 1);
        EXPECT_EQ(store_->Get(12, project_[name].No)->lastLogDate, NowText);
    }
    // A successful change adds one log entry: 4 becomes 5.
    EXPECT_EQ(project_["Docs"].LogCount, 5);
    const auto requests = Requests();
    // Two targets travel in a single request.
    ASSERT_EQ(requests.size(), 1u);
    const auto sent = peer::DecodeIconChange(requests[0]);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->changed);
    ASSERT_EQ(sent->targets.size(), 2u);
    // Sorted by project, one project: the selection order stays.
    EXPECT_EQ(sent->targets[0].no, 2);
    ASSERT_TRUE(sent->targets[0].place);
    // Docs lies in Design, which lies in Apollo. Design itself, the second target, lies directly
    // in Apollo, whose number is 0.
    EXPECT_EQ(sent->targets[0].place->parentAddress, "Apollo\\Design\\");
    EXPECT_EQ(sent->targets[1].place->parentNumbers, "0|");
}

TEST_F(NetPropertyDialogs, OwnerDialogTakesTheGroupFlagFromThePageShownAtOk) {
    struct Case {
        const char* name;
        bool pickGroup;
        bool backToMembers;
        std::string id;
        int32_t no;
        bool group;
    };
    const Case cases[] = {
        { "a group", true, false, "Leads", 7, true },
        { "a group chosen, then the member page shown again", true, true, "bob", 9, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : { "Design", "Docs" }) {
            // The first case leaves the group Leads as owner, so both the containers and the store
            // are put back to bob before the next one.
            project_[name].OwnerNo = 9;
            project_[name].OwnerID = "bob";
            project_[name].OwnerIsGroup = false;
            store_->Put(12, SpecOf(project_[name]));
        }
        TfrmSelectOwner dialog(&parent_, &org_.groups, &org_.icons);
        ASSERT_EQ(dialog.CollectTargets(Sel({ "Design", "Docs" }), Server()), 2);
        EXPECT_FALSE(dialog.IsGroupSelected());
        ASSERT_TRUE(dialog.tvTeamMember->currentItem());
        EXPECT_EQ(dialog.tvTeamMember->currentItem()->text(0), "bob (Bob)");
        if (c.pickGroup) {
            dialog.pcTrees->setCurrentWidget(dialog.tsGroups);
            // Groups can be nested in the tree, so a search of its top level alone might miss the
            // name.
            const auto found = dialog.tvGroups->findItems("Leads", Qt::MatchRecursive);
            ASSERT_FALSE(found.isEmpty());
            dialog.tvGroups->setCurrentItem(found.front());
        }
        // The chosen group stays selected on its hidden page; what counts at OK is the page in
        // front, so bob is the owner sent.
        if (c.backToMembers) {
            dialog.pcTrees->setCurrentWidget(dialog.tsTeamMember);
        }
        dialog.btnOK->click();

        EXPECT_EQ(dialog.ModalResult(), mrOk);
        for (const char* name : { "Design", "Docs" }) {
            EXPECT_EQ(project_[name].OwnerID, c.id);
            EXPECT_EQ(project_[name].OwnerNo, c.no);
            EXPECT_EQ(project_[name].OwnerIsGroup, c.group);
        }
        const auto sent = peer::DecodeOwnerChange(Requests().back());
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->group, c.group);
        // Unchanged owners travel as a bare flag; the reply still sets them.
        ASSERT_EQ(sent->targets.size(), 2u);
        // In the first case the owner goes from bob to Leads, so both targets are marked changed.
        // In the second it is bob before and after, so neither is. The flag therefore equals the
        // case's group value.
        EXPECT_EQ(sent->targets[0].changed, c.group);
        EXPECT_EQ(sent->targets[1].changed, c.group);
        EXPECT_EQ(store_->Get(12, 1)->ownerIsGroup, c.group);
        EXPECT_EQ(store_->Get(12, 2)->ownerId, c.id);
    }
}

TEST_F(NetPropertyDialogs, CoordinatorDialogWithoutCoordinatorOpensOnUnassigned) {
    // Number 0 means no coordinator, and the dialog shows that as the ticked box with no user
    // selected in the list.
    project_["Build"].CoordinatorNo = 0;
    TfrmSelectCoordinator dialog(&parent_, &org_.icons);
    ASSERT_EQ(dialog.CollectTargets(Sel({ "Build" }), Server()), 1);
    EXPECT_TRUE(dialog.chkUnassigned->isChecked());
    EXPECT_EQ(dialog.lvCoordinators->currentItem(), nullptr);
    QStringList captions;
    for (int i = 0; i < dialog.lvCoordinators->count(); ++i) {
        captions << dialog.lvCoordinators->item(i)->text();
    }
    EXPECT_EQ(captions, (QStringList { "alice (Alice)", "bob (Bob)", "carol (Carol)" }));
    dialog.btnOK->click();
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    // OK without a change still sends a request, with the target marked as unchanged.
    auto sent = peer::DecodeCoordinatorChange(Requests().back());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->id, "unassigned");
    EXPECT_EQ(sent->no, 0);
    ASSERT_EQ(sent->targets.size(), 1u);
    EXPECT_FALSE(sent->targets[0].changed);

    TfrmSelectCoordinator again(&parent_, &org_.icons);
    ASSERT_EQ(again.CollectTargets(Sel({ "Build", "Docs" }), Server()), 2);
    // Choosing a user has to clear the box, as the two exclude each other. Row 2 is carol, whose
    // number is 8.
    again.lvCoordinators->setCurrentRow(2);
    EXPECT_FALSE(again.chkUnassigned->isChecked());
    again.btnOK->click();
    EXPECT_EQ(again.ModalResult(), mrOk);
    EXPECT_EQ(project_["Docs"].CoordinatorID, "carol");
    EXPECT_EQ(project_["Build"].CoordinatorNo, 8);
    EXPECT_EQ(store_->Get(12, 2)->coordinatorId, "carol");
    sent = peer::DecodeCoordinatorChange(Requests().back());
    ASSERT_TRUE(sent);
    // The selection order was Build, Docs, so Docs is the second target. Its owner, number 9, goes
    // along although only the coordinator changes.
    EXPECT_EQ(sent->targets[1].ownerNo, 9);
    EXPECT_EQ(sent->targets[1].place->name, "Docs");
}

TEST_F(NetPropertyDialogs, ColourDialogPicksFromTheScreenAndChangesTheTargets) {
    project_["Docs"].FontColor = 0x123456;
    project_["Docs"].BgColor = 0xABCDEF;
    // The sampler has the same colour for any pointer position, so the test does not depend on
    // what the screen shows.
    TfrmChangeColor dialog(&parent_, std::make_unique<FixedSampler>(true, QColor(0, 128, 255)));
    ASSERT_EQ(dialog.CollectTargets(Sel({ "Docs", "Build" }), Server()), 2);
    EXPECT_EQ(dialog.FontColor(), 0x123456);
    EXPECT_EQ(dialog.BgColor(), 0xABCDEF);
    EXPECT_TRUE(dialog.imgPickFontColor->isEnabled());
    QTest::mousePress(dialog.imgPickBGColor, Qt::LeftButton);
    EXPECT_TRUE(dialog.ColorPicker.isActive());
    // The picker samples from a timer while the button is held, so the colour arrives after some
    // turns of the event loop. Colours are stored with red in the lowest byte: red 0, green 128
    // and blue 255 make 0xFF8000.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.BgColor(), 0xFF8000, testsupport::kHangGuardMs);
    QTest::mouseRelease(dialog.imgPickBGColor, Qt::LeftButton);
    EXPECT_FALSE(dialog.ColorPicker.isActive());
    EXPECT_EQ(dialog.FontColor(), 0x123456); // only the swatch held is picked
    EXPECT_EQ(dialog.pnlDispColor->palette().color(QPalette::Window), QColor(0, 128, 255));
    // The same byte order read back: 0x123456 is red 0x56, green 0x34 and blue 0x12.
    EXPECT_EQ(dialog.pnlDispColor->palette().color(QPalette::WindowText), QColor(0x56, 0x34, 0x12));
    dialog.btnOk->click();

    EXPECT_EQ(dialog.ModalResult(), mrOk);
    for (const char* name : { "Docs", "Build" }) {
        EXPECT_EQ(project_[name].BgColor, 0xFF8000);
        // Build gets the font colour too, though nobody picked one. The dialog applies both of its
        // colours to its targets, and it started from those of Docs.
        EXPECT_EQ(project_[name].FontColor, 0x123456);
        EXPECT_EQ(store_->Get(12, project_[name].No)->bgColor, 0xFF8000);
    }
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(peer::DecodeColorChange(requests[0]));
}

TEST_F(NetPropertyDialogs, UserColoursGoToTheMainServerAsTheirOwnCommand) {
    ClientConfig->FontColor = 0x000080;
    ClientConfig->BackColor = 0xC0C0C0;
    TfrmChangeColor dialog(&parent_, std::make_unique<FixedSampler>(true, Qt::black));
    // Takes the starting colours from the configuration instead of from containers, so there are
    // no targets, and OK sends 3,4 instead of the container command.
    dialog.PrepareUserColors();
    EXPECT_EQ(dialog.FontColor(), 0x000080);
    dialog.SetBgColor(0xE0FFFF);
    dialog.btnOk->click();

    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_EQ(ClientConfig->BackColor, 0xE0FFFF);
    EXPECT_EQ(ClientConfig->FontColor, 0x000080);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mainCmd, 3);
    EXPECT_EQ(requests[0].subCmd, 4);
    // The font colour was left alone but is stored with the background, as the command carries the
    // pair.
    EXPECT_EQ(store_->UserColors(7), std::make_pair(0x000080, 0xE0FFFF));
}

TEST_F(NetPropertyDialogs, PickersSendNothing) {
    TfrmSelectOwner owner(&parent_, &org_.groups, &org_.icons);
    // Prepare opens the dialog as a plain picker: OK just leaves the choice in its fields for the
    // caller. User 8 is preselected and comes back as carol.
    owner.Prepare(Teams.get(), 8, false);
    owner.btnOK->click();
    EXPECT_EQ(owner.ModalResult(), mrOk);
    EXPECT_EQ(owner.OwnerID, "carol");
    EXPECT_EQ(owner.OwnerNo, 8);

    TfrmSelectCoordinator coordinator(&parent_, &org_.icons);
    coordinator.Prepare(Teams.get(), 9);
    coordinator.btnOK->click();
    EXPECT_EQ(coordinator.ModalResult(), mrOk);
    EXPECT_EQ(coordinator.CoordinatorID, "bob");

    TfrmChangeTaskIcon icon(&parent_);
    // The icon dialog has no Prepare step here; this flag is what keeps OK from sending.
    icon.ApplyOnOk = false;
    icon.frIconsTask->SetStatusIcon(16);
    icon.btnOk->click();
    EXPECT_EQ(icon.ModalResult(), mrOk);
    EXPECT_EQ(icon.frIconsTask->GetStatusIcon(), 16);

    // Gives a request started by mistake a chance to show before the connections are counted. One
    // connection means just the main one, and its journal is empty as well.
    QApplication::processEvents();
    EXPECT_EQ(peer_.Connections(), 1);
    EXPECT_TRUE(peer_.Journal(0).empty());
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(NetPropertyDialogs, FailuresChangeNothingAndKeepTheDialogOpen) {
    // One row per dialog: its command numbers, the texts it reports failures with, and a function
    // that works it up to OK. Five dialogs and six kinds make 26 runs, since the missing field
    // applies to the icons alone.
    struct Dialog {
        const char* name;
        uint16_t main;
        uint16_t sub;
        const TPropertyRequestTexts* texts;
        // Makes the dialog with a change and presses OK; the dialog's result.
        std::function<int(NetPropertyDialogs&)> run;
    };
    // The dialog lives inside the function, so a run starts from the containers as they are. The
    // result is read after OK: mrNone means the dialog would have stayed open.
    const auto icons = [](NetPropertyDialogs& t) {
        TfrmChangeTaskIcon d(&t.parent_);
        d.CollectTargets(t.Sel({ "Design", "Docs" }), t.Server());
        ClickState(*d.frIconsTask, 9);
        d.btnOk->click();
        // The dialog has to accept input again after the failure, or the user could not retry or
        // cancel.
        EXPECT_TRUE(d.isEnabled());
        return d.ModalResult();
    };
    const auto colours = [](NetPropertyDialogs& t) {
        // No screen sampler is available here; the colour is set directly, so picking plays no
        // part.
        TfrmChangeColor d(&t.parent_, std::make_unique<FixedSampler>(false, Qt::red));
        d.CollectTargets(t.Sel({ "Design", "Docs" }), t.Server());
        d.SetFontColor(0xFF);
        d.btnOk->click();
        return d.ModalResult();
    };
    const auto userColours = [](NetPropertyDialogs& t) {
        TfrmChangeColor d(&t.parent_, std::make_unique<FixedSampler>(false, Qt::red));
        d.PrepareUserColors();
        d.SetFontColor(0xFF);
        d.btnOk->click();
        return d.ModalResult();
    };
    const auto owner = [](NetPropertyDialogs& t) {
        TfrmSelectOwner d(&t.parent_, &t.org_.groups, &t.org_.icons);
        d.CollectTargets(t.Sel({ "Design", "Docs" }), t.Server());
        d.chkUnassigned->click();
        d.btnOK->click();
        return d.ModalResult();
    };
    const auto coordinator = [](NetPropertyDialogs& t) {
        TfrmSelectCoordinator d(&t.parent_, &t.org_.icons);
        d.CollectTargets(t.Sel({ "Design", "Docs" }), t.Server());
        // Row 0 is alice, the first of the users listed.
        d.lvCoordinators->setCurrentRow(0);
        d.btnOK->click();
        return d.ModalResult();
    };
    const Dialog dialogs[] = {
        { "icons", 8, 38, &ChangeIconsTexts, icons },
        { "container colours", 8, 19, &ChangeTaskColorsTexts, colours },
        { "user colours", 3, 4, &ChangeUserColorsTexts, userColours },
        { "owner", 8, 14, &ChangeOwnerTexts, owner },
        { "coordinator", 8, 51, &ChangeCoordinatorTexts, coordinator },
    };
    enum class Kind { NotLogin, OtherStatus, DropInBody, BadCheck, NoFields, Silence };
    const Kind kinds[] = { Kind::NotLogin, Kind::OtherStatus, Kind::DropInBody, Kind::BadCheck,
        Kind::NoFields, Kind::Silence };
    for (const Dialog& d : dialogs) {
        for (const Kind kind : kinds) {
            SCOPED_TRACE(std::string(d.name) + " " + std::to_string(static_cast<int>(kind)));
            // Only the icons reply carries a field the client needs.
            if (kind == Kind::NoFields && d.sub != 38) {
                continue;
            }
            testsupport::TempDir logs;
            // A fresh folder for this run, so the error lines read below cannot come from an
            // earlier one.
            OpenLog(logs.path(), "");
            peer::Packet reply;
            reply.mainCmd = d.main;
            reply.subCmd = d.sub;
            // The last four kinds keep the good status 1, so their failure must come from the
            // transport, from the missing field or from the user's cancelling.
            reply.status = kind == Kind::NotLogin ? -34 : (kind == Kind::OtherStatus ? -41 : 1);
            // NOW is the time with which the icons dialog stamps its targets. Sending it in the
            // other kinds rules out its absence as their cause of failure.
            reply.params = peer::RecordWriter().DateTime(NowText, "NOW").Bytes();
            if (kind == Kind::NoFields) {
                reply.params = std::string();
            }
            peer::Fault fault = kind == Kind::DropInBody
                ? peer::Fault::CloseInBody
                : (kind == Kind::BadCheck ? peer::Fault::BadCheck : peer::Fault::None);
            if (kind == Kind::Silence) {
                // An empty script means the peer never answers, and the request waits until it is
                // cancelled.
                peer_.SetReply(d.main, d.sub, {});
            } else {
                peer_.SetReply(d.main, d.sub, { peer::Step::Reply(reply, fault) });
            }
            const int32_t fontBefore = ClientConfig->FontColor;
            std::vector<std::string> before;
            for (const char* name : { "Design", "Docs" }) {
                before.push_back(Snapshot(project_[name]));
            }
            // Boxes are collected over the whole test, so this run's start at this index.
            const size_t boxesBefore = boxes_.Boxes().size();
            std::optional<nettest::CancelWhenAsked> canceller;
            if (kind == Kind::Silence) {
                // Has to exist before the dialog runs, because OK does not return while the peer
                // is silent. Connections count from 0, so the present count is the index the
                // dialog's own connection will get.
                canceller.emplace(peer_, peer_.Connections());
            }

            EXPECT_EQ(d.run(*this), mrNone);

            std::vector<std::string> after;
            for (const char* name : { "Design", "Docs" }) {
                after.push_back(Snapshot(project_[name]));
            }
            // Nothing may be changed ahead of the reply: the full records are compared, not just
            // the edited field.
            EXPECT_EQ(after, before);
            EXPECT_EQ(ClientConfig->FontColor, fontBefore);
            std::vector<std::string> texts;
            for (size_t i = boxesBefore; i < boxes_.Boxes().size(); ++i) {
                texts.push_back(boxes_.Boxes()[i].text);
            }
            if (kind == Kind::Silence) {
                // Cancelling is the user's own wish: the question, no failure.
                EXPECT_EQ(texts, std::vector<std::string> { "Would you like to cancel?" });
                EXPECT_EQ(nettest::ErrorLines(logs.path()), Lines {});
            } else if (kind == Kind::NotLogin) {
                EXPECT_EQ(texts, std::vector<std::string> { "Login Error" });
                EXPECT_EQ(nettest::ErrorLines(logs.path()), Lines { d.texts->notLoginLog });
            } else {
                EXPECT_EQ(texts, std::vector<std::string> { d.texts->failureText });
                EXPECT_EQ(nettest::ErrorLines(logs.path()), Lines { d.texts->replyLog });
            }
        }
    }
}

// Holds the expected words as literals, as the failure table above reads them from the same
// objects the dialogs use and would accept any wording.
TEST_F(NetPropertyDialogs, EachRequestNamesItsFailuresInItsOwnWords) {
    struct Case {
        const TPropertyRequestTexts* texts;
        const char* caption;
        const char* notLogin;
        const char* reply;
        const char* send;
        const char* failure;
    };
    const Case cases[] = {
        { &ChangeIconsTexts, "Modify Container Icons", "Change Task Icons Error - Not Login",
            "Error - Receive Change Task Icons", "Error - Sending Change Task Icons",
            "Fail Change Icon" },
        { &ChangeTaskColorsTexts, "Modify Container Colors", "Modify Task Colors Error - Not Login",
            "Error - Receive Modify Task Colors", "Error - Sending Modify Task Colors",
            "Fail Change Color" },
        { &ChangeUserColorsTexts, "Change user colors", "Change User Colors Error - Not Login",
            "Error - Receive Change User Colors", "Error - Sending Chage User Colors",
            "Fail Change Color" },
        { &ChangeOwnerTexts, "Change Ownership", "Not Login Error : Change Owner",
            "Error : Change Owner", "Error - Send SUB_PRJ_MULTI_TASK_OWNER CMD",
            "Fail \"Change Owner\"" },
        { &ChangeCoordinatorTexts, "Change Coordinator", "Not Login Error : Change Coordinator",
            "Error : Change Coordinator", "Error - Send SUB_PRJ_MULTI_TASK_COORDINATOR CMD",
            "Fail \"Change Coordinator\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.texts->caption, c.caption);
        EXPECT_EQ(c.texts->notLoginLog, c.notLogin);
        EXPECT_EQ(c.texts->replyLog, c.reply);
        EXPECT_EQ(c.texts->failureText, c.failure);
        // The send path: the connection is gone when the request goes out.
        testsupport::TempDir logs;
        OpenLog(logs.path(), "");
        const size_t boxesBefore = boxes_.Boxes().size();
        TStreamData params;
        // Starts as true so that the check for false also proves the send was reached. Had the
        // worker failed to connect, it would have stayed true.
        bool sent = true;
        // Connects properly and then hangs up, so the request fails while being sent and not while
        // connecting, which is reported in other words. The command numbers are the same for all
        // cases; just the texts vary.
        const auto work = [&](TSockThread* t) {
            if (ConnectWorker(t)) {
                t->Disconnect();
                sent = SendPropertyRequest(t, 8, 14, params, *c.texts);
            }
        };
        // The transfer itself counts as run, with result 1; the failed send shows in the flag, the
        // log line and the box.
        EXPECT_EQ(RunTransferOnServer(nullptr, Server(), c.caption, work, {}, {}, nullptr), 1);
        EXPECT_FALSE(sent);
        EXPECT_EQ(nettest::ErrorLines(logs.path()), Lines { c.send });
        // One failure must give one box, not one from the send and another from the transfer.
        ASSERT_EQ(boxes_.Boxes().size(), boxesBefore + 1);
        EXPECT_EQ(boxes_.Boxes().back().text, c.failure);
        EXPECT_EQ(boxes_.Boxes().back().caption, "Error");
    }
}

namespace {

// Once a shown dialog of the type is up, acts on it (from the program's event loop).
template <class Dialog> class WhenShown {
public:
    // Polls every 5 ms. The timer also fires inside the event loop of a modal dialog, so it can
    // act while the caller waits for that dialog to close. Make the object before opening the
    // dialog.
    explicit WhenShown(std::function<void(Dialog&)> act) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, act] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // Visibility is checked because a dialog can exist for a while before it is shown,
                // and acting then would be too early.
                if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible()) {
                    // Stopped before acting: pressing OK runs an event loop during the transfer,
                    // and a running timer would act on the same dialog again.
                    timer_.stop();
                    seen_ = true;
                    act(*dialog);
                    return;
                }
            }
        });
        timer_.start();
    }
    bool Seen() const { return seen_; }

private:
    QTimer timer_;
    bool seen_ = false;
};

} // namespace

TEST_F(NetPropertyDialogs, RegistColoursStoresTheUsersColoursOnTheServer) {
    ClientConfig->FontColor = 0x000010;
    ClientConfig->BackColor = 0xFFFFFF;
    // Has to be made first, since RunUserColorsDialog returns only when its dialog is closed.
    WhenShown<TfrmChangeColor> ok([](TfrmChangeColor& d) {
        d.SetBgColor(0x202020);
        d.btnOk->click();
    });
    EXPECT_EQ(RunUserColorsDialog(parent_), mrOk);
    EXPECT_TRUE(ok.Seen());
    // The font colour from the configuration and the new background, stored under user 7.
    EXPECT_EQ(store_->UserColors(7), std::make_pair(0x000010, 0x202020));
    EXPECT_EQ(ClientConfig->BackColor, 0x202020);
}

TEST_F(NetPropertyDialogs, PropertyCommandShowsTheDialogOnlyWithTargets) {
    for (const char* name : { "Design", "Docs" }) {
        project_[name].Rights = ReadOnly;
    }
    {
        // Presses Cancel if the dialog does appear, so a failure ends the test instead of blocking
        // it. The block around it also ends this watcher before the second dialog, which it would
        // otherwise cancel.
        WhenShown<TfrmSelectCoordinator> never(
            [](TfrmSelectCoordinator& d) { d.btnCacel->click(); });
        TfrmSelectCoordinator dialog(&parent_, &org_.icons);
        // With both containers read-only there are no targets, so the user gets the message in
        // place of the dialog and the call returns mrCancel.
        EXPECT_EQ(ShowPropertyDialog(dialog, Sel({ "Design", "Docs" }), Server()), mrCancel);
        EXPECT_FALSE(never.Seen());
        ASSERT_EQ(boxes_.Boxes().size(), 1u);
        EXPECT_EQ(boxes_.Boxes()[0].text, "Sorry, You don't have a Permission");
        EXPECT_EQ(boxes_.Boxes()[0].caption, "Error");
    }
    project_["Docs"].Rights = Manage;
    // Gives Docs a coordinator, so the box starts unticked and one click ticks it.
    project_["Docs"].CoordinatorNo = 8;
    WhenShown<TfrmSelectCoordinator> ok([](TfrmSelectCoordinator& d) {
        d.chkUnassigned->click();
        d.btnOK->click();
    });
    TfrmSelectCoordinator dialog(&parent_, &org_.icons);
    EXPECT_EQ(ShowPropertyDialog(dialog, Sel({ "Design", "Docs" }), Server()), mrOk);
    // Design is still read-only and is left out without a message, because one target remains.
    EXPECT_EQ(dialog.Targets, (std::vector<TTaskBase*> { &project_["Docs"] }));
    EXPECT_EQ(project_["Docs"].CoordinatorNo, 0);
    EXPECT_EQ(project_["Docs"].CoordinatorID, "unassigned");
    EXPECT_EQ(store_->Get(12, 2)->coordinatorNo, 0);
}

TEST_F(NetPropertyDialogs, AnOwnersNewStateGoesOnlyToTheContainersItIsFreeFor) {
    for (const auto& [name, state] : { std::pair { "Design", 7 }, std::pair { "Docs", 16 } }) {
        // Alice has no right to manage these containers and can change their state just as their
        // owner.
        project_[name].Rights = ReadOnly;
        project_[name].OwnerNo = 7;
        project_[name].OwnerID = "alice";
        project_[name].Status = static_cast<uint8_t>(state); // II - Review, III - Complete
        store_->Put(12, SpecOf(project_[name]));
    }
    TfrmChangeTaskIcon dialog(&parent_);
    // Both count as targets at this point; which of them may take a state is decided when that
    // state is sent.
    ASSERT_EQ(dialog.CollectTargets(Sel({ "Design", "Docs" }), Server()), 2);

    // Refused first: the list stays whole, so another state can still reach both.
    peer_.SetReply(8, 38, { peer::Step::Reply([] {
        peer::Packet p;
        p.mainCmd = 8;
        p.subCmd = 38;
        p.status = -41;
        return p;
    }()) });
    ClickState(*dialog.frIconsTask, 0); // "I - To-Do"
    dialog.btnOk->click();
    EXPECT_EQ(dialog.ModalResult(), mrNone);
    EXPECT_EQ(dialog.Targets.size(), 2u);
    auto sent = peer::DecodeIconChange(Requests().back());
    ASSERT_TRUE(sent);
    // State 0 is open to the owner for Design, now in state 7, but not for Docs in state 16, so
    // Design alone is in the request.
    ASSERT_EQ(sent->targets.size(), 1u);
    EXPECT_EQ(sent->targets[0].no, 1);

    // Puts the store's own handlers back in place of the scripted refusal, so that the second OK
    // on the same open dialog can succeed.
    peer::InstallPropertyChanges(peer_, store_, [] { return std::string(NowText); });
    dialog.btnOk->click();
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_EQ(project_["Design"].Status, 0);
    EXPECT_EQ(project_["Docs"].Status, 16);
    // Narrowed to the containers really changed, and just after the success: following the refusal
    // above it still held both.
    EXPECT_EQ(dialog.Targets, (std::vector<TTaskBase*> { &project_["Design"] }));
    EXPECT_EQ(store_->Get(12, 1)->status, 0);
    EXPECT_EQ(store_->Get(12, 2)->status, 16); // the peer was never asked to change Docs
}
