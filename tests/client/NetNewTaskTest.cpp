/*
 * Runs the dialog that creates and modifies containers and projects against a scripted peer, and
 * checks what it sends, what it tells the user and what it leaves in the records. A typical test
 * prepares the dialog for a new container, a new project or a set of targets, edits its widgets
 * and calls btnOkClick, which has its answer from the peer when it returns. ModalResult then tells
 * whether the dialog would close (mrOk) or stay (mrNone). The dialogs of one test share the
 * fixture's tree, so a later one sees the changes of an earlier one.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcColorSwatches.h"
#include "client/tasks/srcNewTask.h"
#include "client/tasks/srcNewTaskRules.h"
#include "client/tasks/srcTaskIcons.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "foundation/MessengerTree.h"
#include "foundation/TaskRights.h"
#include "foundation/srcClientSock.h"
#include "platform/core/DateTime.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/PeerContainerMoves.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

namespace {

// A sampler with no screen to read: it reports itself unavailable and gives no colour, so the
// dialog does not depend on what the display shows.
class NoScreen : public plat::ScreenSampler {
public:
    bool Available() const override { return false; }
    std::optional<QColor> PixelUnderPointer() override { return std::nullopt; }
};

// A changed property is marked by the text colour of its caption, so reading the widget's palette
// is enough and nothing has to be painted.
bool IsRed(const QWidget* caption) {
    return caption->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

// Project 1 of main project 1 on the peer: Apollo (0) > Plans (3) > Draft (4), Apollo > Ops (5).
class NetNewTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The configuration is a global, so it is filled before any dialog is made. LoginUser
        // points to the alice_ member and is valid only as long as the fixture lives.
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->Server = { peer_.Host(), peer_.Port() };
        alice_.Number = 7;
        alice_.UserID = "alice";
        ClientConfig->LoginUser = &alice_;
        ClientConfig->CanChangeOwners = true;
        peer::InstallSampleOrganisation(peer_, {}, true);
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_));
        svc_.PrjNo = 1;
        svc_.MainPrjNo = 1;
        svc_.SvrInfo = { peer_.Host(), peer_.Port() };
        // The order of these calls matters, because task() finds records by position: containers
        // 0, 3, 4 and 5 land at 0, 1, 2 and 3.
        TTaskFullNode* root = add(nullptr, 0, "Apollo");
        TTaskFullNode* plans = add(root, 3, "Plans");
        add(plans, 4, "Draft");
        add(root, 5, "Ops");
        // Numbers in the order the requests come.
        peer_.SetResponder(8, 4, [next = std::make_shared<int32_t>(50)](const peer::Packet& r) {
            const auto add = peer::DecodeAddContainer(r);
            // The counter sits behind a shared_ptr, so copies of the responder count on together.
            // A request that cannot be decoded uses up a number too and is answered with -1.
            const int32_t no = (*next)++;
            return peer::Script { peer::Step::Reply(peer::ReplyTo(
                r, add ? 1 : -1, peer::AddContainerReply(no, add ? add->container.order : 0))) };
        });
    }
    void TearDown() override {
        // Clears the globals while the objects behind them still live: main_ and alice_ are
        // destroyed only after TearDown, and the next test must not find pointers to them.
        SetMainConnection(nullptr);
        ClientConfig.reset();
    }

    // Turns a container number into its place in records_: 0 stays 0, and 3, 4, 5 become 1, 2, 3.
    // Pass only numbers that SetUp added: 1 makes at() throw, while 2 gives the root.
    TTaskInfo& task(int32_t no) {
        return *records_.at(static_cast<std::size_t>(no == 0 ? 0 : no - 2));
    }
    std::unique_ptr<TfrmNewTask> dialog() {
        return std::make_unique<TfrmNewTask>(&parent_, std::make_unique<NoScreen>());
    }
    std::vector<peer::Packet> RequestsOf(uint16_t cmd, uint16_t sub) const {
        return nettest::RequestsOf(peer_, cmd, sub);
    }
    // A request that cannot be decoded fails the test and is left out, so an index here matches
    // the request's place only when all of them decode.
    std::vector<peer::AddContainerRequest> Adds() const {
        std::vector<peer::AddContainerRequest> adds;
        for (const peer::Packet& p : RequestsOf(8, 4)) {
            if (auto add = peer::DecodeAddContainer(p)) {
                adds.push_back(*add);
            } else {
                ADD_FAILURE() << "an (8,4) out of order";
            }
        }
        return adds;
    }
    // Gives an empty text when no box has come up, so a comparison fails in the normal way and
    // back() is not called on an empty list.
    std::string LastBox() const {
        return boxes_.Boxes().empty() ? std::string() : boxes_.Boxes().back().text;
    }
    // Switches the box on before filling it: switching brings in the one-line name, as the last
    // test shows with the button, so names set earlier could be replaced.
    static void SetNames(TfrmNewTask& d, const char* lines) {
        d.SetMultiNames(true);
        d.memNames->setPlainText(QString::fromUtf8(lines));
    }

    // Members are destroyed in reverse order, and the sequence relies on it: home_ outlives the
    // variable naming its path, peer_ outlives main_, and svc_ outlives the tree whose records
    // point to it.
    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir dir_;
    testsupport::TempDir home_;
    // Sends what is kept under the XDG data directory to a temporary folder, away from the user's
    // own files.
    testsupport::ScopedEnv dataHome_ { "XDG_DATA_HOME", home_.path() };
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
    TMessengerUser alice_;
    TMyModalParentForm parent_;
    TPrjSvc svc_;

private:
    // Adds a container owned by bob (9), not by the signed-in alice (7). The tree takes over the
    // record, so the raw pointer is taken before the move and records_ owns nothing. The order is
    // ten times the number, for example 40 for Draft.
    TTaskFullNode* add(TTaskFullNode* parent, int32_t no, const char* name) {
        auto record = std::make_unique<TTaskInfo>(&svc_);
        record->No = no;
        record->Name = name;
        record->OwnerNo = 9;
        record->OwnerID = "bob";
        record->Order = 10 * no;
        record->StatusIconMode = true;
        record->SetRights(AllRights);
        TTaskInfo* raw = record.get();
        TTaskFullNode* node = tree_.Add(parent, false, std::move(record));
        raw->FullTreeNode = node;
        records_.push_back(raw);
        return node;
    }
    TTaskFullTree tree_;
    std::vector<TTaskInfo*> records_;
};

TEST_F(NetNewTaskTest, SeveralNamesUnderAParentGoLastLineFirst) {
    auto d = dialog();
    d->PrepareNewContainer(task(3), &task(4), "", 9, "bob", false);
    EXPECT_EQ(d->windowTitle(), "Add Container");
    // Of the five pieces between the line breaks two are empty; they give no name and no request.
    SetNames(*d, "one\n\ntwo\nthree\n");
    d->btnOkClick();
    EXPECT_EQ(d->ModalResult(), mrOk);
    const auto adds = Adds();
    ASSERT_EQ(adds.size(), 3u);
    // The created items keep the sending order, not that of the lines: three gets number 50 from
    // the peer, two gets 51 and one gets 52.
    const char* order[] = { "three", "two", "one" };
    for (std::size_t i = 0; i < adds.size(); ++i) {
        EXPECT_EQ(adds[i].container.name, order[i]);
        EXPECT_EQ(adds[i].position, 2);
        EXPECT_EQ(adds[i].prjNo, 1);
        EXPECT_EQ(adds[i].mainPrjNo, 1);
        EXPECT_EQ(adds[i].container.parentNo, 3);
        EXPECT_EQ(adds[i].container.ownerId, "bob");
        EXPECT_TRUE(adds[i].prjView);
        // Both paths run from the root to the parent, Apollo (0) and Plans (3), and end with a
        // separator; the new container is not part of them.
        EXPECT_EQ(adds[i].address, "Apollo\\Plans\\");
        EXPECT_EQ(adds[i].numberPath, "0|3|");
    }
    ASSERT_EQ(d->CreatedCount(), 3);
    EXPECT_EQ(d->CreatedItem(0)->Name, "three");
    EXPECT_EQ(d->CreatedItem(0)->No, 50);
    EXPECT_TRUE(d->CreatedItem(2)->Read);
    // The valid indexes are 0 to 2; one past the end gives null.
    EXPECT_EQ(d->CreatedItem(3), nullptr);
}

TEST_F(NetNewTaskTest, RelativeDownRaisesTheOrderAfterEachName) {
    auto d = dialog();
    d->PrepareRelativeContainer(task(4), 3, 1);
    SetNames(*d, "first\nsecond");
    d->btnOkClick();
    const auto adds = Adds();
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0].container.name, "second");
    // Draft's own order is 10 * 4 = 40. The first request takes it and the next name adds one, so
    // the top line, which is sent last, gets 41.
    EXPECT_EQ(adds[0].container.order, 40);
    EXPECT_EQ(adds[1].container.name, "first");
    EXPECT_EQ(adds[1].container.order, 41);
    EXPECT_EQ(adds[0].position, 1);
    EXPECT_FALSE(adds[0].prjView);
    EXPECT_EQ(adds[0].container.parentNo, 3);
    EXPECT_TRUE(adds[0].container.statusIconMode);
}

TEST_F(NetNewTaskTest, CreatedContainersCountEvenWhenTheFirstLineFails) {
    peer_.SetResponder(8, 4, [](const peer::Packet& r) {
        const auto add = peer::DecodeAddContainer(r);
        // Refuses only the top line. As the lines go out from the bottom up, three and two have
        // been created by the time it fails.
        const bool bad = add && add->container.name == "one";
        return peer::Script { peer::Step::Reply(
            peer::ReplyTo(r, bad ? -41 : 1, peer::AddContainerReply(bad ? 0 : 70, 1))) };
    });
    auto d = dialog();
    d->PrepareNewContainer(task(3), nullptr, "", 7, "alice", false);
    SetNames(*d, "one\ntwo\nthree");
    d->btnOkClick();
    EXPECT_EQ(RequestsOf(8, 4).size(), 3u);
    EXPECT_EQ(LastBox(),
        "Fail adding new Container\r\nParent Container does not exist!\r\n\r\nPlease Reload "
        "Container Tree");
    // Two containers exist on the server, so the dialog closes with mrOk in spite of the failure
    // box, and the caller can pick them up through CreatedItem.
    EXPECT_EQ(d->ModalResult(), mrOk);
    ASSERT_EQ(d->CreatedCount(), 2);
    EXPECT_EQ(d->CreatedItem(0)->Name, "three");
    EXPECT_EQ(d->CreatedItem(1)->Name, "two");

    // Nothing made: the dialog stays.
    peer_.SetReply(8, 4, { peer::Step::Reply(peer::ReplyPacket(8, 4, -35, "")) });
    auto again = dialog();
    again->PrepareNewContainer(task(3), nullptr, "lone", 7, "alice", false);
    again->btnOkClick();
    // The text depends on the status: -35 tells of the project that is not enabled, where -41
    // above told of the missing parent.
    EXPECT_EQ(LastBox(), "The Project is not enabled\nPlease contact the system administrator");
    EXPECT_EQ(again->ModalResult(), mrNone);
    EXPECT_EQ(again->CreatedCount(), 0);
}

TEST_F(NetNewTaskTest, NewWorkOnAWeekendStartsOnMonday) {
    // This is 09:36, as 0.4 of a day is 9.6 hours. The fraction proves that the start is the plain
    // date of Monday and does not keep the time of day.
    const TDateTime saturday = *plat::TryEncodeDate(2024, 3, 16) + 0.4;
    const TDateTime monday = *plat::TryEncodeDate(2024, 3, 18);
    for (int kind = 0; kind < 2; ++kind) {
        auto d = dialog();
        // The clock must be replaced before the preparation, which is where the dates are worked
        // out; the checks below read them without a click on OK.
        d->Clock = [saturday] { return saturday; };
        if (kind == 0) {
            d->PrepareNewProject(ClientConfig->Server, nullptr);
            EXPECT_EQ(d->windowTitle(), "New Project");
            // A new project takes a single name, so there is no switching to several lines.
            EXPECT_FALSE(d->btnMultiLines->isEnabled());
        } else {
            d->PrepareNewContainer(task(3), nullptr, "x", 7, "alice", false);
        }
        EXPECT_EQ(d->Record().StartDate, monday);
        // New work lasts one day by default: it ends at the end of the Monday it starts on.
        EXPECT_EQ(d->Record().EndDate, EndOfDay(monday));
        EXPECT_EQ(d->Record().BgColor, 0xFFFFFF);
        EXPECT_EQ(d->Record().CoordinatorID, "alice");
    }
}

TEST_F(NetNewTaskTest, NewProjectsAreNumberedByTheServer) {
    // The number is not the client's to choose: 31 comes from NO in this reply and must be in
    // Record().No after OK.
    peer_.SetReply(8, 3,
        { peer::Step::Reply(peer::ReplyPacket(8, 3, 1,
            peer::RecordWriter()
                .Integer(31, "NO")
                .DateTime("20240318090000", "LOGDATE")
                .Bytes())) });
    TPrjData parent;
    parent.PrjNo = 12;
    parent.Name = "Apollo";
    auto d = dialog();
    d->PrepareNewProject(ClientConfig->Server, &parent);
    EXPECT_EQ(d->windowTitle(), "New Child Project of \"Apollo\"");
    // The parent's name and an underscore are only a start for the child's name. The tie to the
    // parent travels separately, as project number 12.
    EXPECT_EQ(d->etName->text(), "Apollo_");
    d->etName->setText("Apollo_Lander");
    d->btnOkClick();
    EXPECT_EQ(d->ModalResult(), mrOk);
    const auto sent = RequestsOf(8, 3);
    ASSERT_EQ(sent.size(), 1u);
    const auto project = peer::DecodeAddProject(sent[0]);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->parentPrjNo, 12);
    EXPECT_EQ(project->record.name, "Apollo_Lander");
    EXPECT_EQ(d->Record().No, 31);

    // Status -34 has a text of its own, while -2 gets the general one. Both leave the dialog open.
    const struct {
        int8_t status;
        std::string box;
    } failures[] = { { -34, "Login Error" }, { -2, "Fail adding new project" } };
    for (const auto& f : failures) {
        peer_.SetReply(8, 3, { peer::Step::Reply(peer::ReplyPacket(8, 3, f.status, "")) });
        auto failed = dialog();
        failed->PrepareNewProject(ClientConfig->Server, nullptr);
        failed->etName->setText("Mars");
        failed->btnOkClick();
        EXPECT_EQ(LastBox(), f.box);
        EXPECT_EQ(failed->ModalResult(), mrNone);
    }
}

TEST_F(NetNewTaskTest, NamesAreCheckedAsTheyWillBeSent) {
    struct Case {
        const char* name;
        bool modify;
        const char* lines; // the multi-name box, or the one-line name
        bool multi;
        std::string box;
    };
    // %5C is the escape for a backslash, so a%5Cb looks harmless as typed and is caught only after
    // decoding. In the second case the first line is good, yet the batch as a whole is refused.
    // The last name is x and one Chinese character in UTF-8; the box quotes just the character
    // that does not fit.
    const Case cases[] = {
        { "decoded backslash", true, "a%5Cb", false, "Cannot use \"\\\"" },
        { "backslash in a line", false, "good\na\\b", true, "Cannot use \"\\\"" },
        { "only empty lines", false, "\n\n", true, "Please Insert Name" },
        { "outside the code page", false, "x\xe4\xb8\xad", false, "Cannot use \"\xe4\xb8\xad\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = dialog();
        if (c.modify) {
            ASSERT_EQ(d->CollectTargets({ &task(4) }, svc_.SvrInfo), 1);
        } else {
            d->PrepareNewContainer(task(3), nullptr, "", 7, "alice", false);
        }
        if (c.multi) {
            SetNames(*d, c.lines);
        } else {
            d->etName->setText(QString::fromUtf8(c.lines));
        }
        d->btnOkClick();
        EXPECT_EQ(LastBox(), c.box);
        EXPECT_EQ(d->ModalResult(), mrNone);
    }
    // Checked once for all cases: a bad name must stop everything before the first request,
    // including the good line beside it.
    EXPECT_TRUE(RequestsOf(8, 4).empty());
    EXPECT_TRUE(RequestsOf(8, 31).empty());
}

TEST_F(NetNewTaskTest, ModifyChangesEveryTargetOnlyAfterTheServerTookIt) {
    peer_.SetReply(8, 31,
        { peer::Step::Reply(peer::ReplyPacket(
            8, 31, 1, peer::RecordWriter().DateTime("20240318090000", "NOW").Bytes())) });
    // Gives Ops to alice while Draft stays bob's, so the two targets have different owners and are
    // still modified together.
    task(5).OwnerNo = 7;
    auto d = dialog();
    ASSERT_EQ(d->CollectTargets({ &task(4), &task(5) }, svc_.SvrInfo), 2);
    EXPECT_EQ(d->windowTitle(), "Modify 2 Containers");
    // With several targets the name box starts with the name of the first one.
    EXPECT_EQ(d->etName->text(), "Draft");
    // An unchanged name asks nothing.
    d->chkVirtual->click();
    d->btnOkClick();
    EXPECT_TRUE(boxes_.Boxes().empty());
    EXPECT_EQ(d->ModalResult(), mrOk);
    ASSERT_EQ(RequestsOf(8, 31).size(), 1u);
    auto sent = peer::DecodeModifyContainers(RequestsOf(8, 31)[0]);
    ASSERT_TRUE(sent);
    // Only the clicked property has its bit set, so the name and the other values are not
    // announced as changed.
    EXPECT_EQ(sent->bits, ntbVirtual);
    EXPECT_TRUE(task(4).Virtual);
    EXPECT_TRUE(task(5).Virtual);
    // The date is 0 until a change succeeds; it is then taken from NOW in the reply.
    EXPECT_GT(task(4).LastLogDate, 0);

    // "50%41" goes as "50A", after the question for several targets.
    auto rename = dialog();
    ASSERT_EQ(rename->CollectTargets({ &task(4), &task(5) }, svc_.SvrInfo), 2);
    rename->etName->setText("50%41");
    rename->btnOkClick();
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(
        boxes_.Boxes()[0].text, "You are renaming multiple containers, would you like to proceed?");
    EXPECT_EQ(boxes_.Boxes()[0].caption, "Warning");
    ASSERT_EQ(RequestsOf(8, 31).size(), 2u);
    // Index 1, because the request of the first dialog is still in the peer's record.
    sent = peer::DecodeModifyContainers(RequestsOf(8, 31)[1]);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->record.name, "50A");
    // Each target carries its present name next to the new one. Draft is still that name when the
    // request is built; the records take 50A only after the reply.
    ASSERT_EQ(sent->targets.size(), 2u);
    EXPECT_TRUE(sent->targets[0].name);
    EXPECT_EQ(sent->targets[0].presentName, "Draft");
    EXPECT_EQ(task(4).Name, "50A");
    EXPECT_EQ(task(5).Name, "50A");

    // No to the question: nothing goes.
    boxes_.AnswerNo(true);
    auto refused = dialog();
    ASSERT_EQ(refused->CollectTargets({ &task(4), &task(5) }, svc_.SvrInfo), 2);
    refused->etName->setText("Other");
    refused->btnOkClick();
    EXPECT_EQ(RequestsOf(8, 31).size(), 2u);
    EXPECT_EQ(refused->ModalResult(), mrNone);
}

TEST_F(NetNewTaskTest, FailedModifyChangesNothing) {
    struct Case {
        const char* name;
        peer::Step reply;
        std::string box;
    };
    // Success needs both status 1 and a complete body with NOW. The third case has the good status
    // but no time, and the fourth breaks off inside the body, so both count as failures.
    const Case cases[] = {
        { "not signed in", peer::Step::Reply(peer::ReplyPacket(8, 31, -34, "")), "Login Error" },
        { "refused", peer::Step::Reply(peer::ReplyPacket(8, 31, -7, "")), "Update Fail!" },
        { "no change time", peer::Step::Reply(peer::ReplyPacket(8, 31, 1, "")), "Update Fail!" },
        { "cut mid-frame",
            peer::Step::Reply(peer::ReplyPacket(8, 31, 1,
                                  peer::RecordWriter().DateTime("20240318090000", "NOW").Bytes()),
                peer::Fault::CloseInBody),
            "Update Fail!" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer_.SetReply(8, 31, { c.reply });
        auto d = dialog();
        // A single target raises no rename question, so the last box is the one for the failure.
        ASSERT_EQ(d->CollectTargets({ &task(4) }, svc_.SvrInfo), 1);
        d->etName->setText("Changed");
        d->btnOkClick();
        EXPECT_EQ(LastBox(), c.box);
        EXPECT_EQ(d->ModalResult(), mrNone);
        // The new name existed only in the dialog. Draft keeping its old values also gives the
        // next case the same start.
        EXPECT_EQ(task(4).Name, "Draft");
        EXPECT_EQ(task(4).LastLogDate, 0);
    }
}

TEST_F(NetNewTaskTest, ChangedPropertiesPaintTheirCaptionsUntilTheNextPreparation) {
    auto d = dialog();
    d->PrepareNewContainer(task(3), &task(4), "n", 7, "alice", false);
    // Filling the widgets from the prepared values does not count as an edit, so the bits start at
    // 0.
    EXPECT_EQ(d->ChangeBits(), 0u);
    EXPECT_FALSE(IsRed(d->lblName));
    d->etName->setText("m");
    d->chkVirtual->click();
    d->chkShowNo->click();
    d->cbShowDate->setCurrentIndex(2);
    d->cbLogExpiration->setCurrentIndex(3);
    d->chkCopyOwner->click();
    d->rdoSupportIcon->click();
    EXPECT_EQ(d->ChangeBits(),
        ntbName | ntbVirtual | ntbShowNumber | ntbDateDisplay | ntbLogExpiration | ntbCopyOwner
            | ntbIconMode);
    // Seven bits are set but eight captions turn red, because both radio buttons of the icon mode
    // are painted for ntbIconMode. The font was not touched, so its label must stay plain.
    for (const QWidget* w : std::initializer_list<const QWidget*> { d->lblName, d->chkVirtual,
             d->chkShowNo, d->lblSubDate, d->lblLogExpirationDays, d->chkCopyOwner,
             d->rdoStatusIcon, d->rdoSupportIcon }) {
        EXPECT_TRUE(IsRed(w)) << w->metaObject()->className();
    }
    EXPECT_FALSE(IsRed(d->lblFont));
    // Entry 3 is a fixed choice of 7 days, so the number box shows the value but cannot be edited.
    EXPECT_EQ(d->seLogExpiration->value(), 7);
    EXPECT_FALSE(d->seLogExpiration->isEnabled());

    // Preparing the same dialog again starts a new comparison, so the bits and red captions of the
    // earlier edits must go.
    d->PrepareRelativeContainer(task(4), 3, 0);
    EXPECT_EQ(d->ChangeBits(), 0u);
    EXPECT_FALSE(IsRed(d->lblName));
    EXPECT_FALSE(IsRed(d->rdoSupportIcon));
}

TEST_F(NetNewTaskTest, LogExpirationAndIconModeShowTheRecord) {
    // Set before the dialog reads the record. As 45 days match no fixed choice, the list shows
    // Custom and the number box is enabled, without this counting as a change.
    task(4).LogExpirationDays = 45;
    auto d = dialog();
    ASSERT_EQ(d->CollectTargets({ &task(4) }, svc_.SvrInfo), 1);
    EXPECT_EQ(d->cbLogExpiration->currentText(), "Custom");
    EXPECT_EQ(d->seLogExpiration->value(), 45);
    EXPECT_TRUE(d->seLogExpiration->isEnabled());
    EXPECT_EQ(d->ChangeBits(), 0u);

    // "Custom" chosen starts at one day.
    d->cbLogExpiration->setCurrentIndex(0);
    // Custom is the last entry. It was already chosen, and a combo box reports no change when its
    // index stays the same, hence the detour through entry 0. The earlier 45 does not come back.
    d->cbLogExpiration->setCurrentIndex(d->cbLogExpiration->count() - 1);
    EXPECT_EQ(d->seLogExpiration->value(), 1);

    // "Supportive" greys the type group; the class stays what it was.
    EXPECT_TRUE(d->gbTaskClass->isEnabled());
    d->rdoSupportIcon->click();
    EXPECT_FALSE(d->gbTaskClass->isEnabled());
    // The icon page follows the chosen mode, so the supportive icons are in front while the type
    // group is greyed.
    EXPECT_EQ(d->frIconsTask->GetIconPage(), TfrTaskIcons::SupportivePage);
    d->rdoStatusIcon->click();
    EXPECT_TRUE(d->gbTaskClass->isEnabled());
}

TEST_F(NetNewTaskTest, AnEmptiedIconPageIsRefused) {
    auto d = dialog();
    ASSERT_EQ(d->CollectTargets({ &task(4) }, svc_.SvrInfo), 1);
    // An icon is required even when nothing else was edited: OK stops at the box, before a request
    // is sent.
    d->frIconsTask->ClearSelection();
    d->btnOkClick();
    EXPECT_EQ(LastBox(), "Plase select an icon");
    EXPECT_TRUE(RequestsOf(8, 31).empty());
}

TEST_F(NetNewTaskTest, TheMultiNameBoxTakesAndGivesBackTheFirstLine) {
    auto d = dialog();
    d->PrepareNewContainer(task(3), nullptr, "Alpha", 7, "alice", false);
    EXPECT_FALSE(d->MultiNames());
    EXPECT_EQ(d->height(), 370);
    d->btnMultiLines->click();
    EXPECT_TRUE(d->MultiNames());
    EXPECT_EQ(d->memNames->toPlainText(), "Alpha");
    // The dialog grows by 130 pixels, from 370 to 500, while the multi-name box is in use.
    EXPECT_EQ(d->height(), 500);
    d->memNames->setPlainText("Beta\nGamma");
    d->btnMultiLines->click();
    // Only the first line returns to the one-line box; Gamma is not carried over.
    EXPECT_EQ(d->etName->text(), "Beta");
    // The dialog itself is not shown, so isVisible() would be false in any case; isVisibleTo asks
    // whether the box would appear if the dialog did.
    EXPECT_FALSE(d->memNames->isVisibleTo(d.get()));
}

} // namespace
