/*
 * Exercises TPrjList against a TestPeer that answers over a real connection with sample projects
 * or scripted replies. A test calls a button handler or ApplyRows, WaitLoaded runs the event loop
 * until the load and the row filling have ended, and the test then compares rows, widgets, message
 * boxes and the requests the peer recorded. ClientConfig and the main connection are globals that
 * the list depends on, so SetUp fills them before it builds the list and TearDown drops the list
 * before it clears them. Tests that need images or another reply change the fixture's state first
 * and then load again.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcPrjList.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataPages.h"
#include "platform/core/Synchronize.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TaskIcons.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/PeerFieldReader.h"
#include "tests/peer/SampleProjectList.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/GuiThreadWatch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Owns both ends of the conversation and the widgets between them. Members are destroyed in
// reverse order of declaration, so the list goes before its widgets and the main connection before
// the peer it talks to.
class NetProjectListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The configuration writes under dir_, so rows and dates stored by one test are gone for
        // the next.
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->Server = { peer_.Host(), peer_.Port() };
        ClientConfig->IsAdmin = true;
        ClientConfig->PrjRow = 20;
        ClientConfig->PrjPage = 20;
        // Has to come before TPrjList is made, since that takes *main_ by reference. A failed
        // ASSERT in SetUp also keeps the test body from running with a null connection.
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_));
        seRows_.setMinimum(5);
        seRows_.setMaximum(1000);
        // Filled by position, so the order must follow the fields of TProjectsPageControls. Images
        // is not among them here; tests that measure it set the field and build the list again.
        controls_
            = { &page_, &list_, &seRows_, &cbPages_, &prev2_, &prev_, &next_, &next2_, &reload_ };
        prj_ = std::make_unique<TPrjList>(controls_, *main_);
    }
    // The order matters: the list goes while the connection and the configuration still exist,
    // then the global stops pointing at main_, which itself lives until the fixture's members are
    // destroyed.
    void TearDown() override {
        prj_.reset();
        SetMainConnection(nullptr);
        ClientConfig.reset();
    }

    // Takes the peer as a parameter because the delete test counts requests on two further servers
    // as well as on peer_.
    static std::vector<peer::Packet> RequestsOf(
        const peer::TestPeer& peer, uint16_t cmd, uint16_t sub) {
        return nettest::RequestsOf(peer, cmd, sub, 0);
    }
    // Turns a request's record into name and number pairs in the order they were sent, so a
    // comparison also checks field order. A packet without parameters, or one that does not parse,
    // gives an empty vector.
    static std::vector<std::pair<std::string, int64_t>> Fields(const peer::Packet& p) {
        std::vector<std::pair<std::string, int64_t>> fields;
        for (const peer::Field& f :
            peer::ParseRecord(p.params.value_or("")).value_or(std::vector<peer::Field> {})) {
            fields.emplace_back(f.name, f.AsInt());
        }
        return fields;
    }
    // Rows are zero-based, and a child project is a top-level item like its parent, so Select(1)
    // picks Apollo Lander, the child of row 0. Call it again after a reload, which makes new
    // items.
    void Select(int row) { list_.setCurrentItem(list_.topLevelItem(row)); }

    // Gives the PAGE of the list requests (8,1) in the order sent. A request with no readable PAGE
    // counts as -1 instead of being skipped, so the length is still the number of requests.
    std::vector<int32_t> PagesAsked() const {
        std::vector<int32_t> pages;
        for (const peer::Packet& p : RequestsOf(peer_, 8, 1)) {
            const auto fields = peer::ParseRecord(p.params.value_or(""));
            const peer::Field* page = fields ? peer::FindNamed(*fields, "PAGE") : nullptr;
            pages.push_back(page ? static_cast<int32_t>(page->AsInt()) : -1);
        }
        return pages;
    }
    // Runs the event loop until a load has ended (its progress window gone) and the page is
    // enabled again.
    bool WaitLoaded() {
        // Both conditions are needed: the progress window can be gone while a long page is still
        // being filled, and the page stays disabled until that ends. When no load was started both
        // hold already, so this also returns true for a user who may not ask.
        return plat::WaitPumping(
            [this] { return nettest::LiveProgressWindows().empty() && page_.isEnabled(); },
            testsupport::kHangGuardMs);
    }

    // Declared first, so it is destroyed last and still guards against a hang while the other
    // members are torn down.
    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir dir_;
    testsupport::TempDir home_;
    // Declared after home_, whose path it uses, and so undone before that folder is removed.
    testsupport::ScopedEnv dataHome_ { "XDG_DATA_HOME", home_.path() };
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    // Answers the message boxes that would otherwise wait for a user, and keeps their texts in
    // order for the tests to read.
    nettest::BoxAnswerer boxes_;
    QWidget page_;
    QTreeWidget list_;
    QSpinBox seRows_;
    QComboBox cbPages_;
    QToolButton prev2_, prev_, next_, next2_, reload_;
    TProjectsPageControls controls_;
    std::unique_ptr<TPrjList> prj_;
};

TEST_F(NetProjectListTest, PagesThroughTheListAndSendsOnlyForAnotherPage) {
    // 45 projects at 20 rows make three pages, the last holding 45 - 40 = 5 rows.
    peer::InstallSampleProjectList(peer_, 45);
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_TRUE(prj_->Loaded);
    ASSERT_EQ(prj_->RowCount(), 20);
    EXPECT_EQ(list_.topLevelItem(1)->text(0), "Apollo Lander");
    EXPECT_EQ(list_.topLevelItem(2)->text(1), "Disabled");
    EXPECT_EQ(prj_->Pages->PageCount, 3);
    EXPECT_EQ(cbPages_.count(), 3);
    EXPECT_FALSE(prev_.isEnabled());
    EXPECT_TRUE(next_.isEnabled());

    // "+5" on page 1 asks the last page.
    prj_->btnNext2Click();
    ASSERT_TRUE(WaitLoaded());
    // Five pages on from page 1 would be page 6; the list stops at the last one, 3.
    EXPECT_EQ(prj_->Pages->CurrentPage, 3);
    EXPECT_EQ(prj_->RowCount(), 5);
    // The page shown asks nothing; reloading always asks.
    prj_->cbPagesChange(cbPages_.currentIndex());
    // There is no load to wait for here, so pending events are run once before the requests are
    // counted.
    QApplication::processEvents();
    EXPECT_EQ(PagesAsked(), (std::vector<int32_t> { 1, 3 }));
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(PagesAsked(), (std::vector<int32_t> { 1, 3, 3 }));

    // Letters in the rows box: its minimum, and page 1 since the rows changed.
    seRows_.findChild<QLineEdit*>()->setText("ab");
    // QLineEdit::setText does not run the validator, so the letters get into the box although
    // typing them would be refused.
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(seRows_.value(), 5);
    EXPECT_EQ(PagesAsked().back(), 1);
    // The page is now five rows long, so page 1 holds five of the 45 projects; keeping page 3
    // would have shown rows 11 to 15.
    EXPECT_EQ(prj_->RowCount(), 5);
    EXPECT_EQ(ClientConfig->PrjRow, 5);
}

TEST_F(NetProjectListTest, DeletedProjectsLeaveNoCacheAndTheDateIsKept) {
    // The pairs are a project number and its main project's number: main project 12 and its child
    // 15 are reported as deleted, while 13 is not and serves as the control.
    peer::InstallSampleProjectList(peer_, 3, { { 12, 12 }, { 15, 12 } });
    const std::string main12 = ClientConfig->GetProjectFolder(12, 12);
    const std::string child = ClientConfig->GetCacheFolder(15, 12, 'T', -1, 0);
    const std::string opened = ClientConfig->GetOpenedTasksFile(15, 12);
    const std::string main13 = ClientConfig->GetProjectFolder(13, 13);
    for (const std::string& folder : { child, main13 }) {
        fs::create_directories(folder);
        std::ofstream(folder + "keep.dat") << "x";
    }
    // Written after the folders are made, because an ofstream creates no missing directories.
    std::ofstream(opened) << "x";
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_FALSE(fs::exists(main12));
    EXPECT_FALSE(fs::exists(opened));
    EXPECT_TRUE(fs::exists(main13 + "keep.dat"));
    EXPECT_GT(ReadProjectsDeletedDate(*ClientConfig), 45000);
}

TEST_F(NetProjectListTest, FailedLoadsLeaveAnEmptyListAndSayWhy) {
    struct Case {
        const char* name;
        peer::Step reply;
        std::string box;
    };
    // The cases fail at different depths: two refusals by status, a record whose ROWS promises 4
    // projects but carries none, and a good reply of three projects cut off on the way. Only -34
    // has its own text.
    const Case cases[] = {
        { "not signed in", peer::Step::Reply(peer::ReplyPacket(8, 1, -34, "")), "Login Error" },
        { "refused", peer::Step::Reply(peer::ReplyPacket(8, 1, -3, "")), "Get Project Lists Fail" },
        { "more rows than records",
            peer::Step::Reply(peer::ReplyPacket(
                8, 1, 1, peer::RecordWriter().Integer(9, "TOTAL").Integer(4, "ROWS").Bytes())),
            "Get Project Lists Fail" },
        { "cut mid-frame",
            peer::Step::Reply(
                peer::ReplyPacket(8, 1, 1,
                    peer::ProjectListReply(3, peer::SampleProjectList(3), "20240315102030", {})),
                peer::Fault::CloseInBody),
            "Get Project Lists Fail" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer_.SetReply(8, 1, { c.reply });
        prj_->ApplyRows();
        ASSERT_TRUE(WaitLoaded());
        EXPECT_EQ(prj_->RowCount(), 0);
        EXPECT_EQ(list_.topLevelItemCount(), 0);
        // Stops the test before back() is called on an empty list. Boxes pile up over the cases,
        // so the last one belongs to the current case.
        ASSERT_FALSE(boxes_.Boxes().empty());
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
    }
    // Users who are not administrators send nothing.
    ClientConfig->IsAdmin = false;
    // Compared as a difference, since the failed loads above have already sent their requests.
    const std::size_t asked = PagesAsked().size();
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(PagesAsked().size(), asked);
}

TEST_F(NetProjectListTest, MovesSendTheOrdersOfTheLevelAndReloadWhateverTheReply) {
    peer::InstallSampleProjectList(peer_, 45);
    peer_.SetReply(8, 36, { peer::Step::Reply(peer::ReplyPacket(8, 36, 1, "")) });
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    // Saturn (row 3) goes above Gemini, the main project above it.
    Select(3);
    // Orders count main projects only. Apollo is 1, Gemini 2 and Saturn 3, though Saturn stands in
    // row 3 below Apollo's child; moving up therefore sends SRC_ORD 3 and TAR_ORD 2. CHILD is 0
    // and SRC_PNO equals SRC_NO because Saturn is its own main project.
    prj_->MoveSelectedUp();
    ASSERT_TRUE(WaitLoaded());
    const auto moves = RequestsOf(peer_, 8, 36);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(Fields(moves[0]),
        (std::vector<std::pair<std::string, int64_t>> { { "CHILD", 0 }, { "SRC_NO", 4 },
            { "SRC_PNO", 4 }, { "SRC_ORD", 3 }, { "TAR_ORD", 2 } }));
    // One request for the first load and one for the reload after the move.
    EXPECT_EQ(PagesAsked().size(), 2u);

    // A refused move still reloads.
    peer_.SetReply(8, 37, { peer::Step::Reply(peer::ReplyPacket(8, 37, -9, "")) });
    Select(0);
    prj_->MoveSelectedDown();
    ASSERT_TRUE(WaitLoaded());
    ASSERT_EQ(RequestsOf(peer_, 8, 37).size(), 1u);
    // The fifth field is the target order: Apollo goes from 1 to 2.
    EXPECT_EQ(
        Fields(RequestsOf(peer_, 8, 37)[0])[4], (std::pair<std::string, int64_t> { "TAR_ORD", 2 }));
    EXPECT_EQ(boxes_.Boxes().back().text, "Cannot Move");
    EXPECT_EQ(PagesAsked().size(), 3u);

    // Apollo Lander is the first child of Apollo: nowhere to go up.
    Select(1);
    prj_->MoveSelectedUp();
    EXPECT_EQ(boxes_.Boxes().back().text, "Cannot Move");
    // Still the single request of the Saturn move, so this refusal was decided without asking the
    // server.
    EXPECT_EQ(RequestsOf(peer_, 8, 36).size(), 1u);
    // A child dropped on a main project opens no menu.
    EXPECT_FALSE(prj_->CanDropItem(1, 0));
    // Saturn on Gemini, two main projects, is a move within one level.
    EXPECT_TRUE(prj_->CanDropItem(3, 2));
}

TEST_F(NetProjectListTest, DeleteRunsItsChainAcrossTheServersAndStopsAtTheFirstFailure) {
    // Separate peers on separate ports, so the journals show which server got which step: 8,39 to
    // the main server, 7,19 to the repository, 8,40 to the project server and 8,41 back to the
    // main server.
    peer::TestPeer projectPeer;
    peer::TestPeer repoPeer;
    peer::InstallSampleProjectList(peer_, 5);
    // Builds the reply to 8,39 that tells the client where to send the next two steps. The
    // repository port is a parameter so that the second half can name a port that refuses.
    const auto servers = [&](int repoPort) {
        return peer::RecordWriter()
            .Short("127.0.0.1", "PRJ_SVR_ADDR")
            .Integer(projectPeer.Port(), "PRJ_SVR_PORT")
            .Short("127.0.0.1", "REPO_SVR_ADDR")
            .Integer(repoPort, "REPO_SVR_PORT")
            .Bytes();
    };
    peer_.SetReply(
        8, 39, { peer::Step::Reply(peer::ReplyPacket(8, 39, 1, servers(repoPeer.Port()))) });
    repoPeer.SetReply(7, 19, { peer::Step::Reply(peer::ReplyPacket(7, 19, 1, "")) });
    projectPeer.SetReply(8, 40, { peer::Step::Reply(peer::ReplyPacket(8, 40, 1, "")) });
    peer_.SetReply(8, 41, { peer::Step::Reply(peer::ReplyPacket(8, 41, 1, "")) });
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    Select(1);
    prj_->DeleteSelected();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(boxes_.Boxes().at(0).text,
        "Would you like to delete?\r\nIt might be taken serveral minutes");
    // Row 1 is Apollo Lander, project 2 under main project 1. The project server gets the same two
    // numbers under other field names.
    const std::vector<std::pair<std::string, int64_t>> numbers { { "NO", 2 }, { "PNO", 1 } };
    ASSERT_EQ(RequestsOf(peer_, 8, 39).size(), 1u);
    EXPECT_EQ(Fields(RequestsOf(peer_, 8, 39)[0]), numbers);
    ASSERT_EQ(RequestsOf(repoPeer, 7, 19).size(), 1u);
    EXPECT_EQ(Fields(RequestsOf(repoPeer, 7, 19)[0]), numbers);
    ASSERT_EQ(RequestsOf(projectPeer, 8, 40).size(), 1u);
    EXPECT_EQ(Fields(RequestsOf(projectPeer, 8, 40)[0]),
        (std::vector<std::pair<std::string, int64_t>> { { "PRJNO", 2 }, { "PARENT", 1 } }));
    ASSERT_EQ(RequestsOf(peer_, 8, 41).size(), 1u);
    EXPECT_EQ(PagesAsked().size(), 2u);

    // A repository server that cannot be reached ends the chain after its first step.
    peer::RefusingPort nobody;
    peer_.SetReply(
        8, 39, { peer::Step::Reply(peer::ReplyPacket(8, 39, 1, servers(nobody.Port()))) });
    Select(1);
    prj_->DeleteSelected();
    ASSERT_TRUE(WaitLoaded());
    // The first step was sent again, while the counts of 8,40 and 8,41 stay where the successful
    // run left them. The list is reloaded all the same.
    EXPECT_EQ(RequestsOf(peer_, 8, 39).size(), 2u);
    EXPECT_EQ(RequestsOf(projectPeer, 8, 40).size(), 1u);
    EXPECT_EQ(RequestsOf(peer_, 8, 41).size(), 1u);
    EXPECT_EQ(PagesAsked().size(), 3u);
    // The scripted replies take nothing out of the sample, so it still lists five projects.
    EXPECT_EQ(prj_->RowCount(), 5);
}

TEST_F(NetProjectListTest, TheSamplePeerKeepsMovesAndDeletions) {
    // No step is scripted here: the sample peer carries out moves and deletions itself, and the
    // names read after each reload show its new order.
    peer::InstallSampleProjectList(peer_, 6);
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    Select(3);
    prj_->MoveSelectedUp();
    ASSERT_TRUE(WaitLoaded());
    ASSERT_EQ(prj_->RowCount(), 6);
    EXPECT_EQ(prj_->Item(2)->Name, "Saturn");
    EXPECT_EQ(prj_->Item(3)->Name, "Gemini");
    // Apollo goes below Saturn with its child.
    Select(0);
    prj_->MoveSelectedDown();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(prj_->Item(0)->Name, "Saturn");
    EXPECT_EQ(prj_->Item(1)->Name, "Apollo");
    EXPECT_EQ(prj_->Item(2)->Name, "Apollo Lander");
    // Row 3 is Gemini by now, after Saturn, Apollo and Apollo Lander. With it gone, Project 5
    // moves up into that row.
    Select(3);
    prj_->DeleteSelected();
    ASSERT_TRUE(WaitLoaded());
    ASSERT_EQ(prj_->RowCount(), 5);
    EXPECT_EQ(prj_->Item(3)->Name, "Project 5");
}

// A name longer than the Name column widens it, a short one leaves it as the user left it.
TEST_F(NetProjectListTest, NoProjectNameIsCut) {
    const plat::ImageList images = plat::MakeTaskIconList();
    controls_.Images = &images;
    // The list from SetUp was given controls without images, so it is built again from the changed
    // ones.
    prj_ = std::make_unique<TPrjList>(controls_, *main_);
    list_.setColumnCount(2);
    list_.setColumnWidth(0, 170);
    const std::string longName(60, 'W');
    std::vector<peer::ProjectListEntry> rows = peer::SampleProjectList(3);
    peer_.SetReply(8, 1,
        { peer::Step::Reply(
            peer::ReplyPacket(8, 1, 1, peer::ProjectListReply(3, rows, "20240315102030", {}))) });
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(list_.columnWidth(0), 170);
    rows[1].name = longName; // a child of "Apollo"
    peer_.SetReply(8, 1,
        { peer::Step::Reply(
            peer::ReplyPacket(8, 1, 1, peer::ProjectListReply(3, rows, "20240315102030", {}))) });
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    const int text = QFontMetrics(list_.font()).horizontalAdvance(QString::fromStdString(longName));
    // A child's name starts one image further right than a main project's, hence two image widths
    // before the text. The check is a lower bound, leaving room for margins.
    EXPECT_GE(list_.columnWidth(0), 2 * images.Width() + text);
}

// After a project was made the list starts again at its first page, at the rows of the box.
TEST_F(NetProjectListTest, AfterANewProjectTheListShowsTheFirstPage) {
    peer::InstallSampleProjectList(peer_, 45);
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    prj_->btnNextClick();
    ASSERT_TRUE(WaitLoaded());
    prj_->LoadNewProjectPage();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(prj_->Pages->CurrentPage, 1);
    prj_->btnNext2Click();
    ASSERT_TRUE(WaitLoaded());
    seRows_.setValue(10);
    prj_->LoadNewProjectPage();
    ASSERT_TRUE(WaitLoaded());
    // The first load, the next page, the new project, the jump to the last page, and the new
    // project again after the box was set to 10 rows.
    EXPECT_EQ(PagesAsked(), (std::vector<int32_t> { 1, 2, 1, 3, 1 }));
    EXPECT_EQ(prj_->Pages->CurrentPage, 1);
    EXPECT_EQ(prj_->Pages->RowsPerPage, 10);
}

TEST_F(NetProjectListTest, TenThousandProjectsOnOnePageNeverFreezeTheWindow) {
    peer::InstallSampleProjectList(peer_, 10000);
    // setValue would otherwise be cut to the 1000 set in SetUp, and the projects would spread over
    // ten pages.
    seRows_.setMaximum(20000);
    seRows_.setValue(10000);
    testsupport::GuiThreadWatch watch;
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    // Stopped before the checks, so their own time is not counted as a freeze.
    watch.Stop();
    EXPECT_EQ(prj_->RowCount(), 10000);
    EXPECT_EQ(list_.topLevelItemCount(), 10000);
    EXPECT_EQ(prj_->Item(9999)->Name, "Project 10000");
    EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
}

// A long page's rows are made a slice a turn and shown together: every record gets its row in
// order, a long name in a later slice still widens the Name column, and the page stays
// disabled until the last slice, or until a clear (a sign-out) ends the fill.
TEST_F(NetProjectListTest, ALongPageFillsSliceBySliceWithThePageDisabled) {
    const plat::ImageList images = plat::MakeTaskIconList();
    controls_.Images = &images;
    prj_ = std::make_unique<TPrjList>(controls_, *main_);
    // Two full slices and one of five rows. The long name sits in the last but one row, so it
    // falls in that last slice.
    const int count = 2 * TPrjList::kRowsPerTurn + 5;
    const std::string longName(80, 'W');
    const auto name = [&](int row) {
        return row == count - 2 ? longName : "Project " + std::to_string(row + 1);
    };
    const auto reply = [&] {
        TProjectListReply r;
        for (int row = 0; row < count; ++row) {
            auto item = std::make_unique<TPrjListItem>();
            item->PrjNo = row + 1;
            // The long name is a child's, one image further right.
            item->MainPrjNo = row == count - 2 ? 1 : row + 1;
            item->Name = name(row);
            r.Items.push_back(std::move(item));
        }
        return r;
    };
    // Cleared halfway on purpose; the complete fill below starts from a reply built afresh.
    TProjectListReply cut = reply();
    prj_->FillRows(cut);
    // The records are there at once; only their rows in the widget are still being made.
    EXPECT_EQ(prj_->RowCount(), count);
    EXPECT_FALSE(page_.isEnabled());
    prj_->Clear();
    EXPECT_TRUE(page_.isEnabled());
    EXPECT_EQ(list_.topLevelItemCount(), 0);

    TProjectListReply whole = reply();
    prj_->FillRows(whole);
    // FillRows returns before the last slice, and the rest need the event loop to run.
    EXPECT_LT(list_.topLevelItemCount(), count);
    ASSERT_TRUE(plat::WaitPumping([this] { return page_.isEnabled(); }, testsupport::kHangGuardMs));
    ASSERT_EQ(list_.topLevelItemCount(), count);
    // The first row, both sides of the first slice boundary and the very last row, where a lost or
    // doubled record would show.
    for (const int row : { 0, TPrjList::kRowsPerTurn - 1, TPrjList::kRowsPerTurn, count - 1 }) {
        EXPECT_EQ(list_.topLevelItem(row)->text(0).toStdString(), name(row)) << row;
    }
    const int text = QFontMetrics(list_.font()).horizontalAdvance(QString::fromStdString(longName));
    EXPECT_GE(list_.columnWidth(0), 2 * images.Width() + text);
}

} // namespace
