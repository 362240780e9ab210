/*
 * Drives the project window TfrmTaskControl against a scripted peer and checks what it sends,
 * shows and keeps. The fixture joins the window to a main connection, a recording detail window
 * and a helper that answers message boxes. A test scripts replies by command pair, such as (8,2)
 * for the load, opens a project, and then calls the window or sends it real keys and clicks.
 * Results are read from the peer's journal, the box texts and three trees linked by container
 * number: full, mini and displayed. Replies needed while opening must be scripted before
 * OpenProject.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcPositionConfig.h"
#include "client/session/srcShortCutKeys.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcAdvSearch.h"
#include "client/tasks/srcCategory.h"
#include "client/tasks/srcNewTask.h"
#include "client/tasks/srcNewTaskDialog.h"
#include "client/tasks/srcNewTaskForms.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcSelectOwner.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskDragProc.h"
#include "client/tasks/srcTaskProperty.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/TaskRights.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "platform/ui/ViewDrag.h"
#include "platform/ui/ZQSpliter.h"
#include "tests/support/DesktopWindow.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RecordingDetailRoles.h"
#include "tests/client/WhenShown.h"
#include "tests/peer/PeerContainerMoves.h"
#include "tests/peer/PeerPropertyChanges.h"
#include "tests/peer/PeerTaskSearch.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/SampleRights.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/GuiThreadWatch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace {

namespace fs = std::filesystem;

// A plain click on a category node: the modifiers an earlier key or mouse event left held
// must not turn it into a Ctrl+click.
void SelectNode(TfrmTaskControl& window, QTreeWidgetItem* node) {
    window.tvCategory->setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
}

// The box for a project that may not be opened. It also comes second after a failed lookup, behind
// that failure's own box, as the rows of FailedOpensShowTheirBoxesAndStop list it.
const std::string NotEnabled
    = "The Project is not enabled\nPlease contact the system administrator";
// Goes out as REPO_SVR_PORT and is expected back in RepositoryServer.Port, while
// ProjectServer.Port must be the peer's port. Together the two checks show that each server is
// taken from its own field of the lookup.
constexpr int kTaskControlRepoPort = 10999;

// Builds the body of the (3,21) project lookup. PNO is the number of the main project and may
// differ from the project being opened: the sub-project tests open 12 and answer 7. A false
// ENABLED or an empty host makes the open stop with a box of its own, which the failure table
// uses.
std::string LookupRecord(bool enabled, int32_t pno, const std::string& prjHost, int prjPort,
    const std::string& repoHost) {
    return peer::RecordWriter()
        .Bool(enabled, "ENABLED")
        .Integer(pno, "PNO")
        .Short(prjHost, "PRJ_SVR_ADDR")
        .Integer(prjPort, "PRJ_SVR_PORT")
        .Short(repoHost, "REPO_SVR_ADDR")
        .Integer(kTaskControlRepoPort, "REPO_SVR_PORT")
        .Bytes();
}

class NetTaskControlTest : public ::testing::Test {
protected:
    // The sample replies are only defaults: a test replaces one by calling SetReply or
    // SetResponder for the same command pair. ConnectMain makes the peer's connection 0, which
    // Requests leaves out later. The window has its detail window and alice's login before a test
    // body runs, so a test may call OpenProject at once. A second window made inside a test needs
    // both set again.
    void SetUp() override {
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->Server = { peer_.Host(), peer_.Port() };
        peer::InstallSampleOrganisation(peer_, {}, true);
        peer::InstallSampleProjectLookup(peer_, kTaskControlRepoPort);
        peer::InstallSampleProjectInfo(peer_);
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_));
        detail_.window = &host_;
        window_.SetDetailWindow(&detail_);
        window_.SetLoginIdentity({ peer::sample::AliceNo, true, {} });
    }
    void TearDown() override {
        SetNewTaskForms({}); // a test that put in its own dialogs may have stopped half-way
        // main_ is a member and is destroyed after TearDown, so the global main connection is
        // cleared here and does not outlive the socket it points to. window_ goes later still,
        // with the fixture, at a time when ClientConfig is already empty.
        SetMainConnection(nullptr);
        ClientConfig.reset();
    }
    // Runs the event loop until the condition holds or 10000 ms have passed, and returns whether
    // it came true. A plain sleep would not do, since timers, focus changes and repaints need the
    // loop to turn.
    static bool Within(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 10000);
    }

    // The requests of the workers' connections, in the order they were made.
    std::vector<peer::Packet> Requests() const {
        std::vector<peer::Packet> all;
        // Connection 0 is the session made in SetUp, so counting begins at 1. The list is grouped
        // by connection and ordered by request within each one, which is the order of sending as
        // long as the transfers follow one another.
        for (int c = 1; c < peer_.Connections(); ++c) {
            for (const peer::Received& r : peer_.Journal(c)) {
                if (r.packet) {
                    all.push_back(*r.packet);
                }
            }
        }
        return all;
    }
    std::vector<peer::Packet> RequestsOf(uint16_t cmd, uint16_t sub) const {
        std::vector<peer::Packet> found;
        for (const peer::Packet& p : Requests()) {
            if (p.mainCmd == cmd && p.subCmd == sub) {
                found.push_back(p);
            }
        }
        return found;
    }
    // A request without a body, or with one that cannot be parsed, gives an empty list. A test
    // therefore asserts the size before it indexes the fields.
    static std::vector<peer::Field> Fields(const peer::Packet& p) {
        return peer::ParseRecord(p.params.value_or(std::string()))
            .value_or(std::vector<peer::Field> {});
    }
    // Scripts a successful (8,25) reply with a count of 0, so that an open gets past its category
    // step with nothing to list. It replaces the sample categories and has to be called before
    // OpenProject, which asks for them ahead of the load.
    void NoCategories() {
        peer_.SetReply(8, 25,
            { peer::Step::Reply(
                peer::ReplyPacket(8, 25, 1, peer::RecordWriter().Integer(0, "CNT").Bytes())) });
    }
    // The detail window's and the tree's windows shown, Apollo open, the program's keys on.
    void OpenShownApollo() {
        host_.resize(500, 400);
        host_.show();
        window_.resize(400, 900);
        window_.show();
        // A fatal failure in a helper leaves just the helper, so the callers wrap this call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(window_.OpenProject(peer::sample::ApolloPrjNo, -1, 0));
        InitShortCutKeys();
    }
    // The list grows over the whole test and is not cleared between steps. A test that wants the
    // boxes of one step notes the count first and compares what follows it, or looks at the last
    // text.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : boxes_.Boxes()) {
            texts.push_back(b.text);
        }
        return texts;
    }

    // Members are built in this order and destroyed in reverse. The window therefore goes before
    // the detail window, the box answerer and the peer that it works with, and home_ exists before
    // dataHome_ uses its path. Keep window_ last when adding a member that it uses.
    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir dir_;
    testsupport::TempDir home_;
    testsupport::ScopedEnv dataHome_ { "XDG_DATA_HOME", home_.path() };
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
    QWidget host_;
    RecordingDetailRoles detail_;
    TfrmTaskControl window_;
};

// Follows one open from the first request to the shown tree, and then a reload. The sample's load
// reply carries the deletion date 2024-03-15 10:20:30; the window keeps it, and the second (8,2)
// request must bring it back as DEL_DATE with the text 20240315102030.
TEST_F(NetTaskControlTest, OpensTheSampleProjectAndOffersItsDeletionDateNextTime) {
    ASSERT_TRUE(window_.OpenProject(peer::sample::ApolloPrjNo, -1, 0));
    EXPECT_TRUE(BoxTexts().empty());

    // The lookup first, then the load; both with their fields in order.
    std::vector<std::pair<int, int>> order;
    for (const peer::Packet& p : Requests()) {
        // Keeps the lookup and each request of main command 8. Others made during an open, such as
        // the class file's (2,6), are left out, so the comparison is not tied to them.
        if ((p.mainCmd == 3 && p.subCmd == 21) || p.mainCmd == 8) {
            order.emplace_back(p.mainCmd, p.subCmd);
        }
    }
    EXPECT_EQ(order, (std::vector<std::pair<int, int>> { { 3, 21 }, { 8, 25 }, { 8, 2 } }));
    const auto categories = Fields(RequestsOf(8, 25).at(0));
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0].name, "PrjNO");
    EXPECT_EQ(categories[0].AsInt(), 1);
    const auto lookup = Fields(RequestsOf(3, 21).at(0));
    ASSERT_EQ(lookup.size(), 2u);
    EXPECT_EQ(lookup[0].name, "PRJ_VIEW");
    EXPECT_EQ(lookup[0].AsInt(), 1);
    EXPECT_EQ(lookup[1].name, "PRJNO");
    EXPECT_EQ(lookup[1].type, 4);
    EXPECT_EQ(lookup[1].AsInt(), 1);
    const auto load = Fields(RequestsOf(8, 2).at(0));
    ASSERT_EQ(load.size(), 3u);
    EXPECT_EQ(load[0].name, "PRJNO");
    EXPECT_EQ(load[0].AsInt(), 1);
    EXPECT_EQ(load[1].name, "PARENT");
    EXPECT_EQ(load[1].AsInt(), 1);
    EXPECT_EQ(load[2].name, "DEL_DATE");
    EXPECT_EQ(load[2].type, 12);

    // The project's servers and the shown tree with its root current.
    EXPECT_EQ(window_.Project.SvrInfo.Port, peer_.Port());
    EXPECT_EQ(window_.ProjectServer.Port, peer_.Port());
    EXPECT_EQ(window_.RepositoryServer.Host, "127.0.0.1");
    EXPECT_EQ(window_.RepositoryServer.Port, kTaskControlRepoPort);
    EXPECT_EQ(window_.windowTitle().toStdString(), "Apollo");
    ASSERT_NE(window_.GetRootTask(), nullptr);
    EXPECT_EQ(window_.GetRootTask()->Name, "Apollo");
    // The -1 given to OpenProject names no container, and the fresh folder holds no saved
    // selection, so the project's own node, number 0, is the one selected.
    EXPECT_EQ(window_.GetSelectedTaskNo(), 0);
    EXPECT_GT(window_.LastLoadTime, 0);
    EXPECT_TRUE(window_.CategoryEventsOn);
    const auto calls = detail_.Journal();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SelectTask 0"), calls.end());

    // A reload sends the date the last load kept.
    ASSERT_EQ(window_.ReloadTasks(nullptr, 5), 0);
    const auto reloads = RequestsOf(8, 2);
    ASSERT_EQ(reloads.size(), 2u);
    const auto again = Fields(reloads[1]);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2].AsText(), "20240315102030");
    EXPECT_EQ(RequestsOf(3, 21).size(), 1u);
    EXPECT_EQ(window_.GetSelectedTaskNo(), 5);
}

// One failing open. An empty lookup stands for a good body that names the row's own peer; the loop
// fills it in, because the port is known only once that peer exists. The rows with lookup status
// -34 and -3 get this good body too, so their boxes come from the status alone. boxes lists what
// this one open shows, in order, and loadSent tells whether the open got as far as the (8,2)
// request.
struct OpenFailureCase {
    const char* name;
    int8_t lookupStatus;
    std::string lookup;
    int8_t loadStatus;
    std::vector<std::string> boxes;
    bool loadSent;
    int8_t cateStatus = 1;
};

// Each row runs with its own peer, main connection and window, so that a status scripted for one
// row cannot reach the next. Both globals, ClientConfig->Server and the main connection, are
// pointed at the row's peer before the window opens anything.
TEST_F(NetTaskControlTest, FailedOpensShowTheirBoxesAndStop) {
    const std::vector<OpenFailureCase> cases {
        { "not enabled", 1, LookupRecord(false, 1, "127.0.0.1", 1, "127.0.0.1"), 1, { NotEnabled },
            false },
        { "no project server", 1, LookupRecord(true, 1, "", 0, "127.0.0.1"), 1,
            { "Can not find Project Service Server\nPlease contact the system administrator" },
            false },
        { "no repository server", 1, LookupRecord(true, 1, "127.0.0.1", 1, ""), 1,
            { "Can not find Repository Service Server\nPlease contact the system administrator" },
            false },
        { "lookup not signed in", -34, "", 1, { "Login Error", NotEnabled }, false },
        { "lookup refused", -3, "", 1, { "Fail preparing", NotEnabled }, false },
        { "load not signed in", 1, {}, -34, { "Login Error" }, true },
        { "load of a disabled project", 1, {}, -35, { NotEnabled }, true },
        { "load refused", 1, {}, -2, { "Get Project Detail Fail" }, true },
        { "categories refused", 1, {}, 1, { "Fail \"Get Category List in Project\"" }, false, -2 },
        { "categories not signed in", 1, {}, 1, { "Login Error" }, false, -34 },
    };
    for (const OpenFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        peer::TestPeer server;
        peer::InstallSampleOrganisation(server, {}, true);
        const std::string lookup = c.lookup.empty()
            ? LookupRecord(true, 1, server.Host(), server.Port(), "127.0.0.1")
            : c.lookup;
        server.SetReply(
            3, 21, { peer::Step::Reply(peer::ReplyPacket(3, 21, c.lookupStatus, lookup)) });
        server.SetReply(8, 2, { peer::Step::Reply(peer::ReplyPacket(8, 2, c.loadStatus, "")) });
        server.SetReply(8, 25,
            { peer::Step::Reply(peer::ReplyPacket(
                8, 25, c.cateStatus, peer::RecordWriter().Integer(0, "CNT").Bytes())) });
        ClientConfig->Server = { server.Host(), server.Port() };
        TSockClient main(server.Host(), server.Port());
        ASSERT_TRUE(main.Connect());
        SetMainConnection(&main);
        // The boxes of the earlier rows are still in the list; what comes after this count belongs
        // to the present row.
        const std::size_t shown = boxes_.Boxes().size();
        TfrmTaskControl window;
        window.SetDetailWindow(&detail_);

        EXPECT_FALSE(window.OpenProject(1, -1, 0));
        const std::vector<std::string> texts = BoxTexts();
        EXPECT_EQ(std::vector<std::string>(
                      texts.begin() + static_cast<std::ptrdiff_t>(shown), texts.end()),
            c.boxes);
        // Tells where the open stopped. The lookup and the categories come before the load, so a
        // failure in either leaves no (8,2) in the journal. With the statuses -34, -35 and -2 on
        // the load itself, the request must be there.
        bool loadSent = false;
        for (int conn = 1; conn < server.Connections(); ++conn) {
            for (const peer::Received& r : server.Journal(conn)) {
                loadSent
                    = loadSent || (r.packet && r.packet->mainCmd == 8 && r.packet->subCmd == 2);
            }
        }
        EXPECT_EQ(loadSent, c.loadSent);
        EXPECT_EQ(window.GetRootTask(), nullptr);
        // The local connection ends with this pass of the loop, so the global goes back to the
        // fixture's connection first and is not left pointing at a destroyed object.
        SetMainConnection(main_.get());
    }
}

// Opens project 12, whose lookup names 7 as the main project, while the load reply lists 0, 3, 5,
// 4 and -2 as deleted. In the folder of 7, container folder 3 must go with everything below it,
// and 6 stays because it is not listed. The folder P12 keeps its file. Folder 4 is a link to a
// directory elsewhere, and the purge must not follow it to the file there.
TEST_F(NetTaskControlTest, SubProjectPurgesOnlyContainerFoldersOfItsMainProject) {
    constexpr int32_t prjNo = 12;
    constexpr int32_t mainNo = 7;
    peer_.SetReply(3, 21,
        { peer::Step::Reply(peer::ReplyPacket(
            3, 21, 1, LookupRecord(true, mainNo, peer_.Host(), peer_.Port(), "127.0.0.1"))) });
    NoCategories();
    peer::ProjectInfo info = peer::SampleApolloInfo();
    peer_.SetReply(8, 2,
        { peer::Step::Reply(peer::ReplyPacket(8, 2, 1,
            peer::ProjectInfoReply(info.Bytes(), { 0, 3, 5, 4, -2 }, "20240102030405"))) });

    const fs::path folder = ClientConfig->GetProjectFolder(prjNo, mainNo);
    testsupport::TempDir outside;
    fs::create_directories(folder / "3" / "9");
    std::ofstream(folder / "3" / "9" / "log.dat") << "x";
    fs::create_directories(folder / ("P" + std::to_string(prjNo)));
    std::ofstream(folder / ("P" + std::to_string(prjNo)) / "keep.dat") << "x";
    fs::create_directories(folder / "6");
    std::ofstream(fs::path(outside.path()) / "other.dat") << "x";
    fs::create_directory_symlink(outside.path(), folder / "4");

    ASSERT_TRUE(window_.OpenProject(prjNo, -1, 0));
    const auto load = Fields(RequestsOf(8, 2).at(0));
    ASSERT_EQ(load.size(), 3u);
    EXPECT_EQ(load[0].AsInt(), prjNo);
    EXPECT_EQ(load[1].AsInt(), mainNo);

    EXPECT_FALSE(fs::exists(folder / "3"));
    EXPECT_TRUE(fs::exists(folder / ("P" + std::to_string(prjNo)) / "keep.dat"));
    EXPECT_TRUE(fs::exists(folder / "6"));
    EXPECT_TRUE(fs::exists(fs::path(outside.path()) / "other.dat"));
    // The missing folder 5 did not keep the new date from being written.
    TStreamData kept;
    kept.LoadFromFile((folder / "DeletedDate.dat").string());
    kept.Rewind();
    // The reply's 20240102030405 as a day number: 45293 is 2 January 2024, and 3:04:05 is 11045 of
    // 86400 seconds, or about 0.12783. The tolerance of 1e-4 day is a little under nine seconds.
    EXPECT_NEAR(kept.ReadDateTimeByName("DEL_DATE"), 45293.12783, 1e-4);
}

// The record claims 1000000 entries but holds three, so reading has to end with the data and not
// with the count. Of 8, 0 and 11 the 0 gives no folder, which leaves /p/7/8/ and /p/7/11/. Each
// path is the given prefix, the number and a closing slash.
TEST(DeletedContainersTest, CountStopsAtTheEndOfTheRecord) {
    TStreamData list;
    list.WriteDateTimeByName(45000.5, "DEL_DATE");
    list.WriteIntegerByName(1000000, "CNT");
    list.WriteInteger(8);
    list.WriteInteger(0);
    list.WriteInteger(11);
    const TDeletedContainers read = ReadDeletedContainers(list, "/p/7/");
    EXPECT_DOUBLE_EQ(read.DelDate, 45000.5);
    EXPECT_EQ(read.Folders, (std::vector<std::string> { "/p/7/8/", "/p/7/11/" }));
}

} // namespace

namespace {

// A script without steps leaves the (8,2) request unanswered, so the open can end only through the
// cancel. OpenCancelled lets a caller tell the two ways of returning false apart: it is true after
// the cancel, and false again when the second open fails with -35.
TEST_F(NetTaskControlTest, CancelDuringASilentLoadLeavesTheTreesEmpty) {
    peer_.SetResponder(8, 2, [](const peer::Packet&) { return peer::Script {}; });
    // Connections: the session, the lookup, the categories, the class file, the load.
    nettest::CancelWhenAsked cancel(peer_, 4);
    EXPECT_FALSE(window_.OpenProject(peer::sample::ApolloPrjNo, -1, 0));
    EXPECT_TRUE(window_.OpenCancelled()) << "the caller reports nothing";
    EXPECT_EQ(window_.GetRootTask(), nullptr);
    EXPECT_EQ(window_.TreeProc->MiniTree().FirstRoot(), nullptr);
    EXPECT_EQ(window_.TreeProc->DisplayedTree().FirstRoot(), nullptr);
    EXPECT_EQ(RequestsOf(8, 2).size(), 1u);
    // A project that cannot be opened is a failure.
    peer_.SetResponder(8, 2, [](const peer::Packet& r) {
        return peer::Script { peer::Step::Reply(peer::ReplyTo(r, -35, std::string())) };
    });
    EXPECT_FALSE(window_.OpenProject(peer::sample::ApolloPrjNo, -1, 0));
    EXPECT_FALSE(window_.OpenCancelled());
}

// The sanitizers make the GUI thread's part of a load, building the trees, about twelve
// times slower (100,000 containers: 1245 ms against 106 ms): their builds load a tenth, so
// that one bound below a visible hitch holds in every build.
constexpr int kLargeProject = testsupport::kSanitizedBuild ? 10000 : 100000;

// The load is left unanswered at first. A timer in the window's own thread ticks every 10 ms and
// sends the prepared frame on the 50th tick after the request came in, about half a second later.
// The ticks need a turning event loop, so reaching 50 shows that the window went on working while
// it waited. The watch then bounds the longest stall, which includes building the trees from the
// reply.
TEST_F(NetTaskControlTest, LargeSlowProjectLoadsWithoutFreezingTheWindow) {
    peer::ProjectShape shape;
    shape.depth = 5;
    shape.fanOut = 10;
    shape.maxContainers = kLargeProject;
    shape.entriesEvery = 0;
    const std::string reply
        = peer::ProjectInfoReply(peer::GenerateProject(shape).Bytes(), {}, "20240315102030");
    // The server takes its time: it answers once the window has gone on working a while.
    // The frame is made now; making it is the server's work, not the window's.
    peer_.SetResponder(8, 2, [](const peer::Packet&) { return peer::Script {}; });
    const std::string frame
        = peer::EncodeFrame(peer::EncodePacket(peer::ReplyPacket(8, 2, 1, reply)), 1, true);
    int turns = 0;
    QTimer server;
    QObject::connect(&server, &QTimer::timeout, [&] {
        const int connection = peer_.FirstRequest(8, 2).first;
        // turns is raised only when the (8,2) request has been seen, because && stops at the first
        // false operand. Stopping the timer at 50 makes sure that the frame goes out once.
        if (connection >= 0 && ++turns == 50) {
            server.stop();
            peer_.Send(connection, { peer::Step::Raw(frame) });
        }
    });
    server.start(10);
    testsupport::GuiThreadWatch watch;
    ASSERT_TRUE(window_.OpenProject(peer::sample::ApolloPrjNo, -1, 0));
    watch.Stop();
    EXPECT_EQ(turns, 50);
    EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
    // The full tree holds the project's own node besides the generated containers, hence the one
    // more.
    EXPECT_EQ(window_.TreeProc->FullTree().Count(), kLargeProject + 1);
    ASSERT_NE(window_.TreeProc->DisplayedTree().FirstRoot(), nullptr);
}

} // namespace

namespace {

// The selection and the expanded nodes travel through a file between windows. The test writes such
// a file, lets a window open with it, and makes that window's reload fail. The failed reload
// empties the tree, and the window is destroyed at the end of the block, yet the file must still
// name 5 as selected and 0 and 2 as expanded. An emptied tree must therefore not be saved over the
// state of the full one.
TEST_F(NetTaskControlTest, RemembersTheSelectionAcrossWindowsAndAFailedReload) {
    const std::string path = ClientConfig->GetOpenedTasksFile(1, 1);
    {
        TStreamData file;
        // The fields follow the form that TExpandedTaskNos reads back at the end of the test:
        // user, project, selected container, a count, and then that many expanded numbers, here 0
        // and 2. Container 1 is missing from them and so has to open collapsed.
        file.WriteIntegerByName(peer::sample::AliceNo, "USER_NO");
        file.WriteIntegerByName(1, "PRJ_NO");
        file.WriteIntegerByName(5, "SEL_NO");
        file.WriteIntegerByName(2, "CNT");
        file.WriteInteger(0);
        file.WriteInteger(2);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(file.SaveToFile(path));
    }
    {
        TfrmTaskControl window;
        window.SetDetailWindow(&detail_);
        window.SetLoginIdentity({ peer::sample::AliceNo, true, {} });
        ASSERT_TRUE(window.OpenProject(1, -1, 0));
        EXPECT_EQ(window.GetSelectedTaskNo(), 5);
        EXPECT_TRUE(window.FindFullNode(2)->Expanded);
        EXPECT_FALSE(window.FindFullNode(1)->Expanded);

        peer_.SetReply(8, 2, { peer::Step::Reply(peer::ReplyPacket(8, 2, -2, "")) });
        // A return of 1 reports the refused load, as against 0 for a reload that went through.
        EXPECT_EQ(window.ReloadTasks(nullptr, -1), 1);
        EXPECT_EQ(window.GetRootTask(), nullptr);
    }
    TExpandedTaskNos saved(peer::sample::AliceNo, 1, 1, path);
    ASSERT_TRUE(saved.LoadFromFile());
    EXPECT_EQ(saved.SelNo, 5);
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved.GetItem(1), 2);
}

// Project 12 belongs to main project 7, so its state goes into the folder of 7 under a name that
// carries its own number, opened_tasks_12.lst. That way projects sharing a main project do not
// overwrite each other's selection. The inner block destroys the window first, so whatever it
// saves on its way out is in the file before it is read.
TEST_F(NetTaskControlTest, SubProjectKeepsItsOwnStateFileInTheMainProjectsFolder) {
    peer_.SetReply(3, 21,
        { peer::Step::Reply(peer::ReplyPacket(
            3, 21, 1, LookupRecord(true, 7, peer_.Host(), peer_.Port(), "127.0.0.1"))) });
    NoCategories();
    peer_.SetReply(8, 2,
        { peer::Step::Reply(peer::ReplyPacket(8, 2, 1,
            peer::ProjectInfoReply(peer::SampleApolloInfo().Bytes(), {}, "20240102030405"))) });
    {
        TfrmTaskControl window;
        window.SetDetailWindow(&detail_);
        window.SetLoginIdentity({ peer::sample::AliceNo, true, {} });
        ASSERT_TRUE(window.OpenProject(12, 3, 0));
    }
    const std::filesystem::path folder = ClientConfig->GetProjectFolder(12, 7);
    EXPECT_NE(folder.string().find("/Prj/7/"), std::string::npos);
    TExpandedTaskNos saved(peer::sample::AliceNo, 12, 7, (folder / "opened_tasks_12.lst").string());
    ASSERT_TRUE(saved.LoadFromFile());
    EXPECT_EQ(saved.SelNo, 3);
}

} // namespace

namespace {

// Sample tree: 0 -> 1 -> 3 -> 7 (7 is a mini-tree root, so 0, 1, 3 and 7 are mini-tree nodes).
TEST_F(NetTaskControlTest, GotoTaskPicksMiniTreeRootsByOpenMode) {
    struct Go {
        int32_t no;
        bool found;
    };
    // mode is the value given to OpenProject, gotos are the calls made in turn, picked is the
    // resulting mini-tree selection in tree order, and modeAfter shows whether a goto has used the
    // mode up.
    struct Case {
        const char* name;
        uint8_t mode;
        std::vector<Go> gotos;
        std::vector<int32_t> picked;
        uint8_t modeAfter;
    };
    // A mode other than 0 makes the next goto that leaves the current container replace the picks,
    // after which the mode is 0 and gotos add. With mode 1, going to 7 replaces the root by 7, and
    // going on to 3 adds it, which gives 3 and 7. Going to 3 first covers 7, which lies below it,
    // so 3 stays alone. A goto to the missing 9999 also uses up the mode, and then 7 is covered by
    // the picked root 0.
    const std::vector<Case> cases {
        { "current container keeps the mode", 1, { { 0, true } }, { 0 }, 1 },
        { "plain open only adds", 0, { { 7, true } }, { 0 }, 0 },
        { "first goto after a goto open is exclusive", 1, { { 7, true } }, { 7 }, 0 },
        { "later gotos add", 1, { { 7, true }, { 3, true } }, { 3, 7 }, 0 },
        { "covered by a picked ancestor", 1, { { 3, true }, { 7, true } }, { 3 }, 0 },
        { "missing container consumes the mode", 2, { { 9999, false }, { 7, true } }, { 0 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the project's root, not from the last case's selection.
        std::filesystem::remove(ClientConfig->GetOpenedTasksFile(1, 1));
        TfrmTaskControl window;
        window.SetDetailWindow(&detail_);
        window.SetLoginIdentity({ peer::sample::AliceNo, true, {} });
        ASSERT_TRUE(window.OpenProject(1, -1, c.mode));
        for (const Go& go : c.gotos) {
            EXPECT_EQ(window.GotoTask(go.no), go.found) << go.no;
            if (go.found) {
                EXPECT_EQ(window.GetSelectedTaskNo(), go.no);
            }
        }
        EXPECT_EQ(window.OpenMode, c.modeAfter);
        std::vector<int32_t> picked;
        // ForEach goes on for as long as the callback returns true; a callback that searches for
        // one node returns false to stop the walk.
        window.TreeProc->MiniTree().Tree().ForEach([&](TTaskViewNode* n) {
            if (n->Selected) {
                picked.push_back(n->Record()->No);
            }
            return true;
        });
        EXPECT_EQ(picked, c.picked);
    }
}

} // namespace

namespace {

std::vector<int32_t> Members(const TTaskCategory& category) {
    std::vector<int32_t> members;
    for (int i = 0; i < category.Count(); ++i) {
        members.push_back(category.GetMember(i));
    }
    return members;
}

// A category arrives with its number, kind and name but without members. Loaded stays false until
// LoadCategoryContainers has fetched them with (8,21). The request count traces the rule: one
// after the first call, still one after a second call that is not forced, and two after a forced
// one. A forced fetch replaces the members, so 3, 7 and 9 are not doubled.
TEST_F(NetTaskControlTest, CategoriesLoadWithTheProjectAndFetchMembersOnce) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    ASSERT_EQ(window_.tvCategory->topLevelItemCount(), 3);
    EXPECT_EQ(window_.ShowAllNode()->text(0).toStdString(), "Show All");
    ASSERT_EQ(window_.PublicNode()->childCount(), 1);
    ASSERT_EQ(window_.PrivateNode()->childCount(), 1);
    EXPECT_TRUE(window_.PublicNode()->isExpanded());
    EXPECT_EQ(window_.PrivateNode()->child(0)->text(0).toStdString(), "My Work");
    EXPECT_EQ(TfrmTaskControl::CategoryOf(window_.ShowAllNode()), nullptr);

    TTaskCategory* milestones = TfrmTaskControl::CategoryOf(window_.PublicNode()->child(0));
    ASSERT_NE(milestones, nullptr);
    EXPECT_EQ(milestones->Number, 12);
    EXPECT_FALSE(milestones->Loaded);
    EXPECT_EQ(window_.LoadCategoryContainers(nullptr, "Loading...", false, milestones), 0);
    EXPECT_EQ(Members(*milestones), (std::vector<int32_t> { 3, 7, 9 }));
    EXPECT_EQ(window_.PublicNode()->child(0)->text(0).toStdString(), "Milestones (3)");
    const auto asked = Fields(RequestsOf(8, 21).at(0));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].name, "PrjNO");
    EXPECT_EQ(asked[1].name, "CateNO");
    EXPECT_EQ(asked[1].AsInt(), 12);

    // A second pick uses what is held; a forced one asks again.
    EXPECT_EQ(window_.LoadCategoryContainers(nullptr, "Loading...", false, milestones), 0);
    EXPECT_EQ(RequestsOf(8, 21).size(), 1u);
    EXPECT_EQ(window_.LoadCategoryContainers(nullptr, "Loading...", true, milestones), 0);
    EXPECT_EQ(RequestsOf(8, 21).size(), 2u);
    EXPECT_EQ(Members(*milestones), (std::vector<int32_t> { 3, 7, 9 }));

    // A refused fetch leaves the category unloaded, so the next pick tries again.
    peer_.SetReply(8, 21, { peer::Step::Reply(peer::ReplyPacket(8, 21, -2, "")) });
    // The forced fetch drops the members held before, so a refusal leaves the category empty and
    // unloaded instead of showing a list that may be out of date.
    EXPECT_EQ(window_.LoadCategoryContainers(nullptr, "Loading...", true, milestones), 1);
    EXPECT_FALSE(milestones->Loaded);
    EXPECT_EQ(milestones->Count(), 0);
    EXPECT_EQ(BoxTexts().back(), "Fail \"Get Containers in Category\"");
}

// A category's name is the server's bytes in the code page, like every name it sends.
TEST_F(NetTaskControlTest, CategoryNamesShowInTheCodePage) {
    // The single byte E9 is the letter é in the client's code page. It is not a complete character
    // in UTF-8, so a label decoded as UTF-8 would not match the expected text.
    const std::string name = "Caf\xE9";
    // The inner record gives the number 12, the kind 0 and the name. Kind 0 puts the category
    // below the public node, and 12 is a category the sample peer has members for, so the label
    // can later grow to show a count of 3.
    peer_.SetReply(8, 25,
        { peer::Step::Reply(peer::ReplyPacket(8, 25, 1,
            peer::RecordWriter()
                .Integer(1, "CNT")
                .Record(peer::RecordWriter().Integer(12).Word(0).Short(name).Bytes())
                .Bytes())) });
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    ASSERT_EQ(window_.PublicNode()->childCount(), 1);
    QTreeWidgetItem* node = window_.PublicNode()->child(0);
    EXPECT_EQ(node->text(0), QStringLiteral("Caf\u00E9"));

    EXPECT_EQ(window_.LoadCategoryContainers(
                  nullptr, "Loading...", false, TfrmTaskControl::CategoryOf(node)),
        0);
    EXPECT_EQ(node->text(0), QStringLiteral("Caf\u00E9 (3)"));
}

// Merging keeps the order and skips duplicates: 3 and 7 joined by 7 and 5 give 3, 7, 5. Removing a
// number that is not a member, here 99, changes nothing. The label shows the count once the
// members are loaded, and ClearMembers takes it back to the bare name, since an unloaded category
// does not know its size.
TEST(TaskCategoryTest, DisplayTextAndMerging) {
    TTaskCategory a(12, 0, "Milestones");
    EXPECT_EQ(a.GetDisplayText(), "Milestones");
    a.Add(3);
    a.Add(7);
    TTaskCategory b(40, 1, "My Work");
    b.Add(7);
    b.Add(5);
    a.AddMembersFrom(b);
    EXPECT_TRUE(a.Loaded);
    EXPECT_EQ(Members(a), (std::vector<int32_t> { 3, 7, 5 }));
    EXPECT_EQ(a.GetDisplayText(), "Milestones (3)");
    a.Remove(99);
    a.Remove(7);
    EXPECT_EQ(Members(a), (std::vector<int32_t> { 3, 5 }));
    a.ClearMembers();
    EXPECT_FALSE(a.Loaded);
    EXPECT_EQ(a.GetDisplayText(), "Milestones");
}

} // namespace

namespace {

std::vector<int32_t> ShownTaskNos(TfrmTaskControl& window) {
    std::vector<int32_t> numbers;
    window.TreeProc->DisplayedTree().Tree().ForEach([&](TTaskViewNode* n) {
        numbers.push_back(n->Record()->No);
        return true;
    });
    return numbers;
}

// Counts the displayed nodes that the window itself regards as hits. Nodes shown just for context,
// as a path to a hit or as part of its subtree, are not among them. With neither a category nor a
// search the result is 0, although the whole tree is displayed.
int CountedNodes(TfrmTaskControl& window) {
    int counted = 0;
    window.TreeProc->DisplayedTree().Tree().ForEach([&](TTaskViewNode* n) {
        counted += window.IsCounted(n) ? 1 : 0;
        return true;
    });
    return counted;
}

// Sample tree: 0 -> 1 -> 3 -> (7, 8 -> ...), 1 -> 4 -> (9, 10 -> ...); category 12 holds 3, 7
// and 9, so 3's and 9's subtrees stay with 0, 1 and 4 as their paths.
TEST_F(NetTaskControlTest, CategoriesAndSearchNarrowTheDisplayedTree) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    const int total = window_.TreeProc->FullTree().Count();
    EXPECT_EQ(static_cast<int>(ShownTaskNos(window_).size()), total);
    EXPECT_EQ(CountedNodes(window_), 0);

    // A category: its members with their subtrees, and the paths to them.
    SelectNode(window_, window_.PublicNode()->child(0));
    EXPECT_EQ(window_.PublicNode()->child(0)->text(0).toStdString(), "Milestones (3)");
    const std::vector<int32_t> shown = ShownTaskNos(window_);
    for (int32_t no : shown) {
        TTaskFullNode* full = window_.FindFullNode(no);
        // A shown node is accepted if 3 or 9 is the node itself or one of its ancestors; otherwise
        // it has to be 0, 1 or 4, the path to them. Member 7 needs no test of its own because it
        // lies below 3.
        const bool inMember = [&] {
            for (TTaskFullNode* n = full; n; n = n->Parent()) {
                if (n->Record()->No == 3 || n->Record()->No == 9) {
                    return true;
                }
            }
            return false;
        }();
        EXPECT_TRUE(inMember || no == 0 || no == 1 || no == 4) << no;
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), 9), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), 10), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), 2), shown.end());
    // The three members 3, 7 and 9 count; the rest of their subtrees and the paths do not.
    EXPECT_EQ(CountedNodes(window_), 3);

    // With a search on top only its matches count.
    window_.FilterProc->SearchOption->TaskOption.Keywords = { "container 7" };
    window_.FilterProc->SearchOption->TaskOption.IncludeDescendants = false;
    window_.FilterProc->SearchOption->Evaluate();
    window_.FilterProc->Reapply();
    // The threshold is 4 while a search is on and 3 when a category alone narrows the tree. Search
    // matches carry the state index 4, as SubKeepsTheSubtreesOfSearchMatches checks, so container
    // 7 counts now and the plain category members 3 and 9 do not.
    EXPECT_EQ(window_.FilterProc->MatchThreshold, 4);
    EXPECT_EQ(CountedNodes(window_), 1);
    EXPECT_EQ(ShownTaskNos(window_), (std::vector<int32_t> { 0, 1, 3, 7 }));

    // "Apply" while the search is on drops it; "Show All" shows everything again.
    window_.FilterProc->ApplyToggle();
    EXPECT_FALSE(window_.btnApplyFilter->isChecked());
    EXPECT_EQ(window_.FilterProc->MatchThreshold, 3);
    SelectNode(window_, window_.ShowAllNode());
    EXPECT_EQ(static_cast<int>(ShownTaskNos(window_).size()), total);
    EXPECT_FALSE(window_.PublicNode()->child(0)->isSelected());

    // A search that matches nothing leaves an empty tree and says so.
    window_.FilterProc->SearchOption->TaskOption.Keywords = { "no such container" };
    window_.FilterProc->SearchOption->Evaluate();
    window_.FilterProc->Reapply();
    // Without a match there is no path to keep either, so even the project's node is gone.
    EXPECT_TRUE(ShownTaskNos(window_).empty());
    EXPECT_EQ(window_.pnlFilteredCaption->text().toStdString(),
        "Filtered: 0, Displayed: 0, Total: " + std::to_string(total) + " Container(s)");
}

// The click on the button does not return until the dialog is closed. The single-shot timer is
// therefore set up beforehand and runs inside the dialog's own event loop, where ModalChild is the
// open dialog. An ASSERT in the lambda leaves only the lambda, so seen tells the test body whether
// the dialog was really found and filled in.
TEST_F(NetTaskControlTest, AdvancedFilterEditsTheProjectsCriteriaAndRunsTheLogSearch) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    // The log search answers with the pairs { 1, 7 } and { 5, 2 }. Container 7 of the open project
    // 1 becomes the one hit, while container 2 must not appear in its tree.
    peer_.SetResponder(8, 47, peer::TaskLogSearchResponder({ { 1, 7 }, { 5, 2 } }));
    bool seen = false;
    QTimer::singleShot(0, &window_, [&] {
        auto* dialog = qobject_cast<TfrmAdvSearch*>(window_.ModalChild.data());
        ASSERT_TRUE(dialog);
        seen = true;
        EXPECT_EQ(dialog->Mode(), TfrmAdvSearch::amProject);
        EXPECT_EQ(dialog->lvProjects->topLevelItem(0)->text(0).toStdString(), "Apollo");
        dialog->memLogKeyword->setPlainText(QStringLiteral("Roof"));
        dialog->chkShowSub->setChecked(false);
        dialog->btnOK->click();
    });
    window_.btnAdvFilter->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(window_.FilterProc->SearchOption->LogOption.Keywords, (TStringList { "roof" }));
    EXPECT_TRUE(window_.btnApplyFilter->isChecked());
    EXPECT_EQ(CountedNodes(window_), 1);
    EXPECT_EQ(ShownTaskNos(window_), (std::vector<int32_t> { 0, 1, 3, 7 }));
}

} // namespace

namespace {

// Replaces the selection of the displayed tree with the rows of the given containers. The current
// row stays where it was, unlike with MakeCurrent, which matters to commands that go by the
// current container. A number that is not displayed is passed over without a failure, so a test
// has to make sure that its containers are shown.
void SelectShown(TfrmTaskControl& window, const std::vector<int32_t>& numbers) {
    QItemSelectionModel* selection = window.tvCtrlTasks->selectionModel();
    selection->clearSelection();
    for (int32_t no : numbers) {
        window.TreeProc->DisplayedTree().Tree().ForEach([&](TTaskViewNode* n) {
            if (n->Record()->No == no) {
                selection->select(window.TreeProc->DisplayedTree().IndexOf(n),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
                return false;
            }
            return true;
        });
    }
}

// Turns a whole request into a list of integers, so that its values and their order can be
// compared in one step. The field names are not looked at here.
std::vector<int64_t> Values(const std::vector<peer::Field>& fields) {
    std::vector<int64_t> values;
    for (const peer::Field& f : fields) {
        values.push_back(f.AsInt());
    }
    return values;
}

// Walks AddMiniTreeRoots through a mixed selection, one with nothing to add, and a refusal. The
// MiniTreeRoot flag changes only after the server has accepted the (8,45) request, so the refused
// change for container 6 leaves its flag false and brings up a box.
TEST_F(NetTaskControlTest, MiniTreeRootsChangeOnTheServer) {
    peer_.SetReply(8, 45, { peer::Step::Reply(peer::ReplyPacket(8, 45, 1, "")) });
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    TTaskCtrlProc& ctrl = *window_.CtrlProc;
    ASSERT_TRUE(ctrl.HasRootCreateRight());

    // The root and a container already a root are left out; the rest become roots.
    SelectShown(window_, { 0, 5, 7 });
    ctrl.AddMiniTreeRoots();
    auto sent = RequestsOf(8, 45);
    ASSERT_EQ(sent.size(), 1u);
    auto fields = Fields(sent[0]);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].name, "PRJNO");
    EXPECT_EQ(fields[1].name, "VALUE");
    EXPECT_EQ(fields[2].name, "CNT");
    // The values are project 1, VALUE 1 for adding, a count of 1 and container 5. Of the selected
    // 0, 5 and 7, the project's node 0 and the existing root 7 have been left out. A removal sends
    // the same request with VALUE 0.
    EXPECT_EQ(Values(fields), (std::vector<int64_t> { 1, 1, 1, 5 }));
    EXPECT_TRUE(window_.FindFullNode(5)->Record()->MiniTreeRoot);
    EXPECT_NE(
        MiniNodeOf(*window_.FindFullNode(5)->Record(), window_.GetMiniTreeGeneration()), nullptr);

    // Nothing left to add: the empty list still goes out.
    SelectShown(window_, { 0, 7 });
    ctrl.AddMiniTreeRoots();
    sent = RequestsOf(8, 45);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Values(Fields(sent[1])), (std::vector<int64_t> { 1, 1, 0 }));

    // A refused change keeps the flags.
    peer_.SetReply(8, 45, { peer::Step::Reply(peer::ReplyPacket(8, 45, -2, "")) });
    SelectShown(window_, { 6 });
    ctrl.AddMiniTreeRoots();
    EXPECT_FALSE(window_.FindFullNode(6)->Record()->MiniTreeRoot);
    EXPECT_EQ(BoxTexts().back(), "Cannot remove");
}

TEST_F(NetTaskControlTest, MiniTreeAndReorderCommandsRefuseWithoutRights) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    TTaskCtrlProc& ctrl = *window_.CtrlProc;
    // Only the project's root record loses its rights; the selected container 5 keeps its own. The
    // three mini-tree commands must refuse all the same, which shows that they go by the right on
    // the root and not on the selection.
    window_.GetRootTask()->SetRights(NoRights);
    SelectShown(window_, { 5 });
    const std::size_t before = boxes_.Boxes().size();
    ctrl.AddMiniTreeRoots();
    ctrl.RemoveMiniTreeRoots();
    ctrl.ClearMiniTree();
    EXPECT_EQ(BoxTexts().size() - before, 3u);
    for (std::size_t i = before; i < BoxTexts().size(); ++i) {
        EXPECT_EQ(BoxTexts()[i], "Sorry, You don't have a Permission");
    }
    EXPECT_TRUE(RequestsOf(8, 45).empty());
    EXPECT_TRUE(RequestsOf(8, 46).empty());

    // The first selected container without TM and IP names itself; nothing is sent.
    window_.FindFullNode(6)->Record()->SetRights(NoRights);
    // Container 5 still has its rights and 6 has none, so the box names 6. One container without
    // the right stops the whole reorder, and no (8,12) is sent for the other.
    SelectShown(window_, { 5, 6 });
    ctrl.ReorderSubTasks(2);
    EXPECT_EQ(BoxTexts().back(), "Sorry, You do not have TM and IP Permission : (Container 6)");
    EXPECT_TRUE(RequestsOf(8, 12).empty());
}

// Checks the body of a reorder and what follows it. After the two leading numbers come ORDTYPE
// with the 2 passed to ReorderSubTasks, a count of 2, and the containers 5 and 3. The second (8,2)
// in the journal is the reload that fetches the new order; the first one was the open.
TEST_F(NetTaskControlTest, ReorderSendsTheOrderTypeAndReloads) {
    peer_.SetReply(8, 12, { peer::Step::Reply(peer::ReplyPacket(8, 12, 1, "")) });
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    SelectShown(window_, { 5, 3 });
    window_.CtrlProc->ReorderSubTasks(2);
    const auto sent = RequestsOf(8, 12);
    ASSERT_EQ(sent.size(), 1u);
    const auto fields = Fields(sent[0]);
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[2].name, "ORDTYPE");
    EXPECT_EQ(fields[2].type, 3);
    EXPECT_EQ(Values(fields), (std::vector<int64_t> { 1, 1, 2, 2, 5, 3 }));
    EXPECT_EQ(RequestsOf(8, 2).size(), 2u);
}

// The generated project has no mini-tree roots, so its mini-tree holds the project's node alone
// and there is nothing to clear. ClearMiniTree then ends without a question and without the (8,46)
// request. Both replies are scripted before the open, since the sample's project would bring roots
// with it.
TEST_F(NetTaskControlTest, ClearingAMiniTreeOfOneNodeAsksNothing) {
    peer::ProjectShape shape;
    shape.depth = 2;
    NoCategories();
    peer_.SetReply(8, 2,
        { peer::Step::Reply(peer::ReplyPacket(8, 2, 1,
            peer::ProjectInfoReply(peer::GenerateProject(shape).Bytes(), {}, "20240315102030"))) });
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    ASSERT_EQ(window_.TreeProc->MiniTree().Tree().Count(), 1);
    const std::size_t before = boxes_.Boxes().size();
    window_.CtrlProc->ClearMiniTree();
    EXPECT_EQ(boxes_.Boxes().size(), before);
    EXPECT_TRUE(RequestsOf(8, 46).empty());
}

} // namespace

namespace {

// Follows the members of category 12 through drops, a refusal, a search and a removal. The plain
// replies set here take the place of the sample's own handling, so the peer does not store the
// change. The first drop holds 3 and 8, of which 3 is a member already, so 8 alone is sent. The
// (8,21) count rises from one to two because the window fetches the members again.
TEST_F(NetTaskControlTest, CategoryMembersChangeOnTheServer) {
    peer_.SetReply(8, 26, { peer::Step::Reply(peer::ReplyPacket(8, 26, 1, "")) });
    peer_.SetReply(8, 28, { peer::Step::Reply(peer::ReplyPacket(8, 28, 1, "")) });
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    QTreeWidgetItem* node = window_.PublicNode()->child(0);
    TTaskCategory* milestones = TfrmTaskControl::CategoryOf(node);
    SelectNode(window_, node);
    ASSERT_TRUE(milestones->Loaded);

    // A drop sends only the containers not yet members, then fetches the members again.
    SelectShown(window_, { 3, 8 });
    window_.tvCategoryDragDrop(node);
    auto added = RequestsOf(8, 26);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].params.value_or(""),
        peer::RecordWriter()
            .Integer(1, "PrjNO")
            .Integer(12, "CateNO")
            .Integer(1, "CNT")
            .Integer(8)
            .Bytes());
    EXPECT_EQ(RequestsOf(8, 21).size(), 2u);

    // Members only: nothing is sent and nothing fetched.
    SelectShown(window_, { 3, 7 });
    window_.tvCategoryDragDrop(node);
    EXPECT_EQ(RequestsOf(8, 26).size(), 1u);
    EXPECT_EQ(RequestsOf(8, 21).size(), 2u);

    // A fixed node takes nothing.
    window_.tvCategoryDragDrop(window_.PublicNode());
    EXPECT_EQ(BoxTexts().back(), "Cannot add");

    // A refused addition leaves the members as they were.
    peer_.SetReply(8, 26, { peer::Step::Reply(peer::ReplyPacket(8, 26, -2, "")) });
    SelectShown(window_, { 8 });
    window_.tvCategoryDragDrop(node);
    // The peer did not keep the first addition either, so 8 was no member after the fetch and
    // could be sent once more. The refused request must not have added it on the client's side.
    EXPECT_EQ(milestones->IndexOf(8), -1);
    EXPECT_EQ(BoxTexts().back(), "Cannot add");

    // While a search is on the category marks are gone: nothing to remove.
    window_.FilterProc->SearchOption->TaskOption.Keywords = { "container 7" };
    window_.FilterProc->SearchOption->Evaluate();
    window_.FilterProc->Reapply();
    SelectShown(window_, { 7 });
    window_.CtrlProc->RemoveFromCategory();
    EXPECT_EQ(BoxTexts().back(), "Please Select other Container");
    EXPECT_TRUE(RequestsOf(8, 28).empty());

    window_.FilterProc->ApplyToggle();
    SelectShown(window_, { 7 });
    window_.CtrlProc->RemoveFromCategory();
    const auto removed = RequestsOf(8, 28);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].params.value_or(""),
        peer::RecordWriter()
            .Integer(1, "PrjNO")
            .Integer(12, "CateNO")
            .Integer(1, "CNT")
            .Integer(7)
            .Bytes());
    EXPECT_EQ(milestones->IndexOf(7), -1);
    // Leaves 3 and 9. The label drops from 3 to 2 because the client takes 7 out of the list it
    // holds once the server has agreed.
    EXPECT_EQ(node->text(0).toStdString(), "Milestones (2)");

    // "Delete" after Yes; "Reload" leaves nothing picked.
    peer_.SetReply(8, 24, { peer::Step::Reply(peer::ReplyPacket(8, 24, 1, "")) });
    // The values of the delete request are project 1 and category 40. The node goes at once, but
    // the plain reply changed nothing at the peer, so the reload lists the category again and the
    // private node is back to one child.
    SelectNode(window_, window_.PrivateNode()->child(0));
    window_.piDeleteCategoryClick();
    EXPECT_EQ(Values(Fields(RequestsOf(8, 24).at(0))), (std::vector<int64_t> { 1, 40 }));
    EXPECT_EQ(window_.PrivateNode()->childCount(), 0);
    window_.piReloadCateTreeClick();
    EXPECT_TRUE(window_.tvCategory->selectedItems().isEmpty());
    EXPECT_EQ(window_.PrivateNode()->childCount(), 1);
}

} // namespace

namespace {

// Types the name into the "Category" dialog once it shows and presses OK.
class CategoryDialogAnswerer {
public:
    explicit CategoryDialogAnswerer(QString name)
        : name_(std::move(name)) {
        timer_.setInterval(5);
        // Looks every 5 ms for the dialog. The timer keeps firing while the request started by OK
        // runs, and by then the edit already holds the name, so the comparison stops a second
        // press. A dialog that is disabled is passed over. The object has to be alive before the
        // command that opens the dialog, since that command returns only after the dialog has
        // closed.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<TfrmCategory*>(w);
                if (dialog && dialog->isVisible() && dialog->isEnabled()
                    && dialog->edtName->text() != name_) {
                    dialog->edtName->setText(name_);
                    dialog->btnOk->click();
                    // The list of widgets was taken before the click, and the click may close
                    // windows, so the loop is left at once and does not go on over it.
                    return;
                }
            }
        });
        timer_.start();
    }

private:
    QString name_;
    QTimer timer_;
};

// The branch of the picked node decides the kind: with a category below the private node picked,
// CKIND is sent as 1. The CNO in the reply, 77, becomes the number of the new category. Its label
// shows "(0)" straight away, because a category just made is known to have no members and needs no
// fetch.
TEST_F(NetTaskControlTest, NewCategoriesAreNamedOnTheServer) {
    peer_.SetReply(8, 22,
        { peer::Step::Reply(
            peer::ReplyPacket(8, 22, 1, peer::RecordWriter().Integer(77, "CNO").Bytes())) });
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));

    SelectNode(window_, window_.ShowAllNode());
    window_.piNewCategoryClick();
    EXPECT_EQ(BoxTexts().back(), "Cannot add");

    {
        CategoryDialogAnswerer answer(QStringLiteral("Design"));
        SelectNode(window_, window_.PrivateNode()->child(0));
        window_.piNewCategoryClick();
    }
    const auto sent = Fields(RequestsOf(8, 22).at(0));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].name, "PRJ_NO");
    EXPECT_EQ(sent[0].AsInt(), 1);
    EXPECT_EQ(sent[1].name, "CKIND");
    EXPECT_EQ(sent[1].type, 3);
    EXPECT_EQ(sent[1].AsInt(), 1);
    EXPECT_EQ(sent[2].name, "CNAME");
    EXPECT_EQ(sent[2].AsText(), "Design");
    ASSERT_EQ(window_.PrivateNode()->childCount(), 2);
    const TTaskCategory* made = TfrmTaskControl::CategoryOf(window_.PrivateNode()->child(1));
    EXPECT_EQ(made->Number, 77);
    EXPECT_EQ(window_.PrivateNode()->child(1)->text(0).toStdString(), "Design (0)");
}

// The button's handler is called directly on a dialog that was never shown. ModalResult staying at
// mrNone is what would keep an open dialog on the screen, and the empty name must be caught before
// a request goes out.
TEST_F(NetTaskControlTest, CategoryDialogRefusesAnEmptyName) {
    TfrmCategory dialog(&window_);
    dialog.PrepareNew({ peer_.Host(), peer_.Port() }, 1, 1);
    dialog.btnOkClick();
    EXPECT_EQ(BoxTexts().back(), "Please Insert Name");
    EXPECT_EQ(dialog.ModalResult(), mrNone);
    EXPECT_TRUE(RequestsOf(8, 22).empty());
}

} // namespace

namespace {

TEST_F(NetTaskControlTest, EnterInTheNameBoxSearchesAndClearShowsAllAgain) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    const int total = window_.TreeProc->FullTree().Count();
    window_.cmbTaskName->setEditText(QStringLiteral("Container 7"));
    QTest::keyClick(window_.cmbTaskName->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(window_.btnApplyFilter->isChecked());
    // The threshold of 4 shows that the text in the box was run as a search, in the same way as
    // one made in the search option itself.
    EXPECT_EQ(window_.FilterProc->MatchThreshold, 4);
    EXPECT_LT(static_cast<int>(ShownTaskNos(window_).size()), total);
    EXPECT_GE(CountedNodes(window_), 1);

    window_.btnClearFilter->click();
    EXPECT_FALSE(window_.btnApplyFilter->isChecked());
    EXPECT_EQ(static_cast<int>(ShownTaskNos(window_).size()), total);
    EXPECT_TRUE(window_.cmbTaskName->currentText().isEmpty());
}

} // namespace

namespace {

// The sample peer keeps what the requests changed: a reload shows it.
TEST_F(NetTaskControlTest, SampleProjectKeepsRootsAndMembersAcrossReloads) {
    // Here the (8,45) and (8,26) requests are left to the sample's handlers, which store the
    // changes. The label shows 4 for the members 3, 7 and 9 and the added 8. Because both reloads
    // read from the peer, the root flag and the member must come from there and not from what the
    // client remembered.
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    SelectShown(window_, { 5 });
    window_.CtrlProc->AddMiniTreeRoots();
    QTreeWidgetItem* node = window_.PublicNode()->child(0);
    SelectNode(window_, node);
    SelectShown(window_, { 8 });
    window_.tvCategoryDragDrop(node);
    EXPECT_EQ(node->text(0).toStdString(), "Milestones (4)");

    ASSERT_EQ(window_.ReloadTasks(nullptr, -1), 0);
    EXPECT_TRUE(window_.FindFullNode(5)->Record()->MiniTreeRoot);
    window_.piReloadCateTreeClick();
    // The category is looked up again because the reload rebuilt the category tree. The node used
    // above belongs to the tree before it and must not be used any more.
    TTaskCategory* milestones = TfrmTaskControl::CategoryOf(window_.PublicNode()->child(0));
    ASSERT_EQ(window_.LoadCategoryContainers(nullptr, "Loading...", false, milestones), 0);
    EXPECT_NE(milestones->IndexOf(8), -1);
}

} // namespace

namespace {

// A reload after which the user may see nothing closes the detail window.
TEST_F(NetTaskControlTest, ReloadThatLeavesNothingVisibleClosesTheDetailWindow) {
    TMyModalParentForm detailWindow;
    detailWindow.show();
    detail_.window = &detailWindow;
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));

    // No entries for the user any more: an ordinary user sees nothing.
    window_.SetLoginIdentity({ peer::sample::CarolNo, false, {} });
    peer::ProjectInfo hidden = peer::SampleApolloInfo();
    hidden.entries.clear();
    peer_.SetReply(8, 2,
        { peer::Step::Reply(peer::ReplyPacket(
            8, 2, 1, peer::ProjectInfoReply(hidden.Bytes(), {}, "20240315102030"))) });
    // The transfer itself went through, so the result is 0 even though the user may see none of
    // it; the box and the closed detail window carry that message.
    EXPECT_EQ(window_.ReloadTasks(nullptr, -1), 0);
    EXPECT_EQ(BoxTexts().back(), "Sorry, You don't have a Permission");
    EXPECT_FALSE(detailWindow.isVisible());
    // detailWindow is local and ends with the test, while detail_ and the window live on until the
    // fixture goes, so the pointer is set back to the fixture's host.
    detail_.window = &host_;
}

} // namespace

namespace {

// Opens two sample projects that are not main projects of the other tests. The lander project must
// report the main project's number through GetPNo and keep its state file in that project's
// folder. The disabled one must leave the caption empty and the number 0, since the open stops
// before anything is taken over.
TEST_F(NetTaskControlTest, SampleProjectsOpenAsTheSampleServerNamesThem) {
    struct Case {
        int32_t prjNo;
        bool opens;
        std::string caption;
        int32_t mainPrjNo;
    };
    const std::vector<Case> cases {
        { peer::sample::LanderPrjNo, true, "Apollo Lander", peer::sample::ApolloMainPrjNo },
        { peer::sample::DisabledPrjNo, false, "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prjNo);
        TfrmTaskControl window;
        window.SetDetailWindow(&detail_);
        window.SetLoginIdentity({ peer::sample::AliceNo, true, {} });
        EXPECT_EQ(window.OpenProject(c.prjNo, -1, 0), c.opens);
        EXPECT_EQ(window.windowTitle().toStdString(), c.caption);
        EXPECT_EQ(window.GetPNo(), c.mainPrjNo);
    }
    EXPECT_EQ(BoxTexts().back(), NotEnabled);
    EXPECT_TRUE(std::filesystem::exists(ClientConfig->GetOpenedTasksFile(
        peer::sample::LanderPrjNo, peer::sample::ApolloMainPrjNo)));
}

} // namespace

namespace {

// The search marks of the displayed tree: with "Sub" a match keeps its whole subtree (2 for
// the non-matching part); without, only matches and the paths to them stay.
TEST_F(NetTaskControlTest, SubKeepsTheSubtreesOfSearchMatches) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    // Compares by name in the way the search does, as a part of the text and without regard to
    // case. "container 3" also fits a name such as "Container 30", so the number of matches is
    // counted during the walk and not written down as a fixed value.
    const auto matches = [](const TTaskViewNode* n) {
        return QString::fromStdString(n->Record()->Name)
            .contains("container 3", Qt::CaseInsensitive);
    };
    for (const bool sub : { true, false }) {
        SCOPED_TRACE(sub ? "Sub" : "no Sub");
        window_.FilterProc->SearchOption->TaskOption.Keywords = { "container 3" };
        window_.FilterProc->SearchOption->TaskOption.IncludeDescendants = sub;
        window_.FilterProc->SearchOption->Evaluate();
        window_.FilterProc->Reapply();
        int matched = 0;
        window_.TreeProc->DisplayedTree().Tree().ForEach([&](TTaskViewNode* n) {
            bool belowMatch = false;
            // Climbs from the parent upwards, so that a node counts as below a match at whatever
            // depth the match lies. The node itself is tested separately, because a match keeps
            // state 4 even when it lies inside another match.
            for (const TTaskViewNode* p = n->Parent(); p && !belowMatch; p = p->Parent()) {
                belowMatch = matches(p);
            }
            if (matches(n)) {
                ++matched;
                EXPECT_EQ(n->StateIndex, 4) << n->Record()->No;
            } else if (sub && belowMatch) {
                EXPECT_EQ(n->StateIndex, 2) << n->Record()->No;
            } else {
                EXPECT_EQ(n->StateIndex, -1) << n->Record()->No;
                EXPECT_TRUE(n->HasChildren()) << n->Record()->No << " is only a path";
            }
            return true;
        });
        EXPECT_GT(matched, 0);
        EXPECT_EQ(window_.FilteredCount, matched);
        int kept = 0;
        // The comma makes the callback add first and then return true, which keeps the walk going.
        // With "Sub" some nodes must be kept that do not match, for instance below container 3;
        // without it there must be none.
        window_.TreeProc->DisplayedTree().Tree().ForEach(
            [&](TTaskViewNode* n) { return kept += n->StateIndex == 2 ? 1 : 0, true; });
        EXPECT_EQ(kept > 0, sub);
    }
}

// Does for the mini-tree what SelectShown does for the displayed tree. The walk follows the tree
// and not the list, so the order of the numbers does not matter, and numbers outside the mini-tree
// are ignored.
QItemSelectionModel& PickMiniTree(TfrmTaskControl& window, const std::vector<int32_t>& numbers) {
    QItemSelectionModel& selection = *window.tvMiniTree->selectionModel();
    selection.clearSelection();
    window.TreeProc->MiniTree().Tree().ForEach([&](TTaskViewNode* n) {
        if (std::find(numbers.begin(), numbers.end(), n->Record()->No) != numbers.end()) {
            selection.select(window.TreeProc->MiniTree().IndexOf(n),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        return true;
    });
    return selection;
}

std::vector<int32_t> MiniTreeNumbers(TfrmTaskControl& window) {
    std::vector<int32_t> numbers;
    window.TreeProc->MiniTree().Tree().ForEach([&](TTaskViewNode* n) {
        numbers.push_back(n->Record()->No);
        return true;
    });
    return numbers;
}

TEST_F(NetTaskControlTest, RemovingAndClearingRootsAskFirst) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    std::vector<int32_t> roots;
    window_.TreeProc->FullTree().ForEach([&](TTaskFullNode* n) {
        if (n->Record()->No != 0 && n->Record()->MiniTreeRoot) {
            roots.push_back(n->Record()->No);
        }
        return true;
    });
    // Two roots are needed for the later steps. One is removed first, and another must be left so
    // that the mini-tree still has more than the project's node. With that node alone
    // ClearMiniTree would ask nothing and send nothing.
    ASSERT_GE(roots.size(), 2u) << "the sample has roots to remove";

    // "No" keeps everything.
    boxes_.AnswerNo(true);
    PickMiniTree(window_, { 0, roots[0] });
    window_.CtrlProc->RemoveMiniTreeRoots();
    EXPECT_EQ(BoxTexts().back(), "Would you like to remove?");
    EXPECT_TRUE(RequestsOf(8, 45).empty());

    // Yes: only the picked roots go, the root container shown for context does not.
    boxes_.AnswerNo(false);
    PickMiniTree(window_, { 0, roots[0] });
    window_.CtrlProc->RemoveMiniTreeRoots();
    const auto sent = RequestsOf(8, 45);
    ASSERT_EQ(sent.size(), 1u);
    // The values are project 1, VALUE 0 for removing, a count of 1 and the picked root. Node 0 was
    // picked as well and is not sent.
    EXPECT_EQ(Values(Fields(sent[0])), (std::vector<int64_t> { 1, 0, 1, roots[0] }));
    EXPECT_FALSE(window_.FindFullNode(roots[0])->Record()->MiniTreeRoot);
    const std::vector<int32_t> left = MiniTreeNumbers(window_);
    EXPECT_EQ(std::find(left.begin(), left.end(), roots[0]), left.end());

    // Clearing a mini-tree of several nodes asks, then every root goes on the server.
    const std::size_t before = boxes_.Boxes().size();
    window_.CtrlProc->ClearMiniTree();
    ASSERT_EQ(boxes_.Boxes().size(), before + 1);
    EXPECT_EQ(boxes_.Boxes().back().text, "Would you like to clear all?");
    EXPECT_EQ(boxes_.Boxes().back().caption, "Clear");
    // Clearing takes one request with the project number alone, without a list of containers,
    // whereas the removal above names each root.
    const auto cleared = RequestsOf(8, 46);
    ASSERT_EQ(cleared.size(), 1u);
    const auto fields = Fields(cleared[0]);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].name, "PRJNO");
    EXPECT_EQ(MiniTreeNumbers(window_), (std::vector<int32_t> { 0 }));
    window_.TreeProc->FullTree().ForEach([](TTaskFullNode* n) {
        EXPECT_TRUE(n->Record()->No == 0 || !n->Record()->MiniTreeRoot) << n->Record()->No;
        return true;
    });
}

TEST_F(NetTaskControlTest, ExpandingInTheDisplayedTreeReachesTheFullTreeUnlessBusy) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    TTaskViewNode* shown = nullptr;
    window_.TreeProc->DisplayedTree().Tree().ForEach([&](TTaskViewNode* n) {
        // The callback returns false at container 3, and the walk has to end there: one more visit
        // would set shown back to null.
        shown = n->Record()->No == 3 ? n : nullptr;
        return shown == nullptr;
    });
    ASSERT_NE(shown, nullptr);
    const QModelIndex index = window_.TreeProc->DisplayedTree().IndexOf(shown);
    TTaskFullNode* full = window_.FindFullNode(3);
    window_.tvCtrlTasks->collapse(index);
    EXPECT_FALSE(full->Expanded);
    window_.tvCtrlTasks->expand(index);
    EXPECT_TRUE(full->Expanded);
    window_.BeginBusy();
    window_.tvCtrlTasks->collapse(index);
    window_.EndBusy();
    EXPECT_TRUE(full->Expanded) << "a rebuild's own expanding is not the user's";
}

TEST_F(NetTaskControlTest, OpeningLogsTheShownProjectAtTheLowestLevel) {
    const std::string logs = dir_.path() + "/Logs/";
    OpenLog(logs, "");
    // The result is kept in a variable so that the log is switched off again before anything is
    // asserted. The files are read after that, and a failed open does not leave logging on for the
    // tests that follow.
    const bool opened = window_.OpenProject(1, -1, 0);
    OpenLog("", "");
    ASSERT_TRUE(opened);
    std::string text;
    for (const auto& entry : fs::directory_iterator(logs)) {
        std::ifstream file(entry.path());
        text.append(std::istreambuf_iterator<char>(file), {});
    }
    const auto line = text.find("Start Project Detail (Apollo #1) Form");
    ASSERT_NE(line, std::string::npos) << text;
    // Steps back from the message to the start of its line and compares the six characters of the
    // level mark. On the first line rfind finds no line break and returns npos, and adding 1 wraps
    // that around to 0, the start of the text, so this case needs no branch.
    EXPECT_EQ(text.substr(text.rfind('\n', line) + 1, 6), "[LOW] ");
}

// "Show All" is no category and is refused before a dialog opens. Picking the real node also loads
// its members, which is why the label later reads "Gates (3)". The category object is the same one
// before and after, so the pointer taken here can be used to check the new name.
TEST_F(NetTaskControlTest, RenamedCategoriesAreNamedOnTheServerFirst) {
    peer_.SetReply(8, 23, { peer::Step::Reply(peer::ReplyPacket(8, 23, 1, "")) });
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    QTreeWidgetItem* node = window_.PublicNode()->child(0);
    SelectNode(window_, window_.ShowAllNode());
    window_.piModifyCategoryClick();
    EXPECT_EQ(BoxTexts().back(), "Cannot modify");
    SelectNode(window_, node);
    const TTaskCategory* category = TfrmTaskControl::CategoryOf(node);
    {
        CategoryDialogAnswerer answer(QStringLiteral("Gates"));
        window_.piModifyCategoryClick();
    }
    const auto sent = Fields(RequestsOf(8, 23).at(0));
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].name, "PRJ_NO");
    EXPECT_EQ(sent[1].name, "CNO");
    EXPECT_EQ(sent[1].AsInt(), category->Number);
    EXPECT_EQ(sent[2].name, "CKIND");
    EXPECT_EQ(sent[2].type, 3);
    EXPECT_EQ(sent[2].AsInt(), 0);
    EXPECT_EQ(sent[3].name, "CNAME");
    EXPECT_EQ(sent[3].AsText(), "Gates");
    // The members stay with the new name.
    EXPECT_EQ(category->Name, "Gates");
    EXPECT_EQ(node->text(0).toStdString(), "Gates (3)");
}

// One request that fails. sub has two uses: it is the subcommand that gets the script, and it
// selects the action in the loop, 23 for a rename and 24 for a delete. The statuses and the
// dropped connection lead to the texts in box, where -34 has a box of its own and the other
// failures share one per action.
struct CategoryFailure {
    const char* name;
    uint16_t sub;
    std::vector<peer::Step> script;
    std::string box;
};

// A failed rename keeps the dialog open; a failed delete keeps the node.
TEST_F(NetTaskControlTest, CategoryRequestsThatFailKeepWhatWasThere) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    const std::vector<CategoryFailure> cases {
        { "rename not signed in", 23, { peer::Step::Reply(peer::ReplyPacket(8, 23, -34, "")) },
            "Login Error" },
        { "rename refused", 23, { peer::Step::Reply(peer::ReplyPacket(8, 23, -2, "")) },
            "Update Fail!" },
        { "rename dropped", 23, { peer::Step::Close() }, "Update Fail!" },
        { "delete not signed in", 24, { peer::Step::Reply(peer::ReplyPacket(8, 24, -34, "")) },
            "Login Error" },
        { "delete refused", 24, { peer::Step::Reply(peer::ReplyPacket(8, 24, -41, "")) },
            "Cannot delete" },
        { "delete dropped", 24, { peer::Step::Close() }, "Cannot delete" },
    };
    // The rows share one window and one category. That works because each failure must leave the
    // category as it was, so the next row finds the same first node with the name "Milestones".
    for (const CategoryFailure& c : cases) {
        SCOPED_TRACE(c.name);
        peer_.SetReply(8, c.sub, c.script);
        QTreeWidgetItem* node = window_.PublicNode()->child(0);
        TTaskCategory* category = TfrmTaskControl::CategoryOf(node);
        if (c.sub == 23) {
            // The dialog is driven directly and not through the menu command. A failed OK leaves
            // it open, and a modal run would then wait for someone to close it, whereas here
            // ModalResult can be read right after the click.
            TfrmCategory dialog(&window_);
            dialog.PrepareModify(window_.Project.SvrInfo, 1, category->Name,
                static_cast<uint8_t>(category->Kind), category->Number);
            dialog.edtName->setText(QStringLiteral("Gates"));
            dialog.btnOkClick();
            EXPECT_EQ(dialog.ModalResult(), mrNone);
        } else {
            SelectNode(window_, node);
            window_.piDeleteCategoryClick();
            EXPECT_EQ(window_.PublicNode()->child(0), node);
        }
        EXPECT_EQ(BoxTexts().back(), c.box);
        EXPECT_EQ(category->Name, "Milestones");
    }
}

} // namespace

namespace {

TEST_F(NetTaskControlTest, ButtonsAndMenuFollowTheCurrentContainer) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    window_.SelectionChanged(nullptr);
    EXPECT_TRUE(window_.btnNewTask->isEnabled());
    EXPECT_TRUE(window_.FindFullNode(window_.GetSelectedTaskNo())->Selected);

    // Changing the rights on the record tells the window nothing. SelectionChanged is called by
    // hand after it, so that the buttons are set again from the new rights.
    window_.FindFullNode(window_.GetSelectedTaskNo())->Record()->SetRights(NoRights);
    window_.SelectionChanged(nullptr);
    EXPECT_FALSE(window_.btnNewTask->isEnabled());
    EXPECT_FALSE(window_.btnModifyTask->isEnabled());

    // "Show All" picked: no category to remove from. Without TM and IP on the selection
    // nothing is reordered, even sorted by order.
    window_.UpdateTaskPopup(window_.tvCtrlTasks->CurrentNode());
    EXPECT_FALSE(window_.piRemovefromCategory->isEnabled());
    ASSERT_TRUE(window_.FilterProc->IsOrderSort());
    EXPECT_FALSE(window_.piReorderSubTasks->menuAction()->isEnabled());
    SelectNode(window_, window_.PublicNode()->child(0));
    window_.UpdateTaskPopup(window_.tvCtrlTasks->CurrentNode());
    EXPECT_TRUE(window_.piRemovefromCategory->isEnabled());
}

} // namespace

namespace {

// The containers of the shown tree that are leaves, in tree order.
std::vector<int32_t> ShownLeaves(TfrmTaskControl& window) {
    std::vector<int32_t> leaves;
    // The walk covers the full tree, so a filter on the displayed tree does not change the result.
    // The project's node 0 is left out even when it has no children.
    window.TreeProc->FullTree().ForEach([&](TTaskFullNode* n) {
        if (!n->HasChildren() && n->Record()->No != 0) {
            leaves.push_back(n->Record()->No);
        }
        return true;
    });
    return leaves;
}

// The shown tree's row of a container; invalid when it is not shown.
QModelIndex ShownIndex(TfrmTaskControl& window, int32_t no) {
    QModelIndex index;
    window.TreeProc->DisplayedTree().Tree().ForEach([&](TTaskViewNode* n) {
        if (n->Record()->No == no) {
            index = window.TreeProc->DisplayedTree().IndexOf(n);
        }
        return !index.isValid();
    });
    return index;
}

// Makes the container's row both the current one and the only selected one, as a plain click
// would. If the container is not displayed, nothing happens and the former row stays current.
void MakeCurrent(TfrmTaskControl& window, int32_t no) {
    const QModelIndex index = ShownIndex(window, no);
    if (index.isValid()) {
        window.tvCtrlTasks->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

// Answers each request with the next status of the list, the last one from then on.
peer::TestPeer::Responder Statuses(uint16_t sub, std::vector<int8_t> statuses) {
    // The position in the list lives behind a shared pointer. The lambda may be copied when it is
    // stored as a responder, and its captures cannot be changed inside it; this way every copy
    // moves the same counter on.
    auto next = std::make_shared<std::size_t>(0);
    return [sub, statuses, next](const peer::Packet&) {
        // With { 1, -42 } the first request gets 1, and the second and later ones get -42, as the
        // index stops at the last entry. The list must not be empty, because the size minus 1
        // would then wrap around.
        const int8_t status = statuses[std::min(*next, statuses.size() - 1)];
        ++*next;
        return peer::Script { peer::Step::Reply(peer::ReplyPacket(8, sub, status, "")) };
    };
}

// Gathers the integer of each field with this name over a run of requests, in the order sent.
// Bodies that are absent or cannot be parsed add nothing, so a missing request shows up as a
// shorter list.
std::vector<int64_t> SentNumbers(const std::vector<peer::Packet>& sent, const char* name) {
    std::vector<int64_t> numbers;
    for (const peer::Packet& p : sent) {
        const auto fields = peer::ParseRecord(p.params.value_or(std::string()));
        for (const peer::Field& f : fields.value_or(std::vector<peer::Field> {})) {
            if (f.name == name) {
                numbers.push_back(f.AsInt());
            }
        }
    }
    return numbers;
}

TEST_F(NetTaskControlTest, DeletingGoesChildrenFirstAndTakesOnlyTheDeletedCaches) {
    TaskClipBoard = std::make_unique<TTaskClipBoard>();
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    // A parent whose children are all leaves, and a container that stays.
    const int32_t leaf = ShownLeaves(window_).front();
    TTaskFullNode* parent = window_.FindFullNode(leaf)->Parent();
    ASSERT_EQ(parent->ChildCount(), 2);
    const int32_t first = parent->Child(0)->Record()->No;
    const int32_t second = parent->Child(1)->Record()->No;
    const int32_t parentNo = parent->Record()->No;
    const int32_t kept = ShownLeaves(window_).back();
    std::vector<std::string> folders;
    for (int32_t no : { first, kept }) {
        folders.push_back(ClientConfig->GetCacheFolder(1, 1, 'T', -1, no));
        fs::create_directories(folders.back() + "logs");
    }
    // A cut of the first child must not outlive it.
    TaskClipBoard->Kind = TTaskClipBoard::ckContainersCut;
    TaskClipBoard->SourceWindow = &window_;
    TaskClipBoard->Root()->AddChild(
        std::make_unique<TTaskClipItem>(window_.FindFullNode(first), nullptr));

    SelectShown(window_, { parentNo, first, second });
    // The walk goes from the last shown to the first.
    std::vector<int64_t> expected;
    // Inserting at the front turns the displayed order around. A parent is displayed above its
    // children, so in the reversed list it comes after them, and the server is not asked to delete
    // a container that still has children.
    for (int32_t no : ShownTaskNos(window_)) {
        if (no == parentNo || no == first || no == second) {
            expected.insert(expected.begin(), no);
        }
    }
    window_.DeleteSelectedTasks();
    EXPECT_EQ(BoxTexts().back(),
        "The selected container(s) will be deleted.\r\nAre you sure you want to delete?");
    const auto sent = RequestsOf(8, 15);
    EXPECT_EQ(SentNumbers(sent, "TASKNO"), expected);
    EXPECT_EQ(expected.back(), parentNo);
    const auto fields = Fields(sent.at(0));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].name, "PRJNO");
    EXPECT_EQ(fields[1].name, "PARENT");
    for (int32_t no : { parentNo, first, second }) {
        EXPECT_EQ(window_.FindFullNode(no), nullptr) << no;
    }
    const std::vector<int32_t> shown = ShownTaskNos(window_);
    EXPECT_EQ(std::find(shown.begin(), shown.end(), first), shown.end());
    EXPECT_FALSE(fs::exists(folders[0]));
    EXPECT_TRUE(fs::exists(folders[1] + "logs"));
    EXPECT_TRUE(TaskClipBoard->IsEmpty());
    TaskClipBoard.reset();
}

// The run goes from the last shown container to the first. 8 is sent first, gets status 1 and
// disappears; 7 gets -42, stays, and is the one container the closing box counts. The project's
// node selected by itself counts as an empty selection, so no request is added for it.
TEST_F(NetTaskControlTest, ADeleteRefusedForItsChildrenStopsTheRunAndIsCounted) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    peer_.SetResponder(8, 15, Statuses(15, { 1, -42 }));
    SelectShown(window_, { 7, 8 });
    window_.DeleteSelectedTasks();
    EXPECT_EQ(SentNumbers(RequestsOf(8, 15), "TASKNO"), (std::vector<int64_t> { 8, 7 }));
    EXPECT_EQ(window_.FindFullNode(8), nullptr);
    EXPECT_NE(window_.FindFullNode(7), nullptr);
    EXPECT_EQ(BoxTexts().back(),
        "Cannot delete 1 Container(s)\r\nIf it has children, please delete children first");

    // The root is never a target; nothing else selected, nothing goes.
    SelectShown(window_, { 0 });
    window_.DeleteSelectedTasks();
    EXPECT_EQ(BoxTexts().back(), "Please Select other Container");
    EXPECT_EQ(RequestsOf(8, 15).size(), 2u);

    // Refused at once: the rest is not tried.
    peer_.SetResponder(8, 15, Statuses(15, { -34 }));
    SelectShown(window_, { 9, 10 });
    window_.DeleteSelectedTasks();
    // Of the two selected containers only the first one tried was sent, which takes the total from
    // two to three. The closing box still counts 2: the one refused and the one not tried after
    // the login error.
    EXPECT_EQ(RequestsOf(8, 15).size(), 3u);
    EXPECT_NE(window_.FindFullNode(9), nullptr);
    EXPECT_NE(window_.FindFullNode(10), nullptr);
    const auto texts = BoxTexts();
    EXPECT_EQ(texts[texts.size() - 2], "Login Error");
    EXPECT_EQ(texts.back(),
        "Cannot delete 2 Container(s)\r\nIf it has children, please delete children first");
}

// The dialog's OK sends; a refused dialog stays open, and the person closes it.
void OkThenCloseIfRefused(TfrmNewTask* dialog) {
    dialog->btnOk->click();
    if (dialog->isVisible()) {
        dialog->close();
    }
}

// The window's rights say yes (they changed since the tree was read), the peer's no: each
// change of containers bob sends (new, renamed, changed, moved, deleted) comes back refused
// with the client's box, and the peer keeps the containers as they were; alice's go.
TEST_F(NetTaskControlTest, ContainerChangesTheSampleRightsForbidAreRefusedAndNothingIsKept) {
    const struct {
        int32_t userNo;
        const char* id;
        bool refused;
    } users[] = {
        { peer::sample::BobNo, "bob", true }, // reads Apollo and changes none of it
        { peer::sample::AliceNo, "alice", false },
    };
    constexpr int32_t changed = 5; // carol's
    constexpr int32_t parent = 3;
    InstallNewTaskForms();
    for (const auto& u : users) {
        SCOPED_TRACE(u.id);
        // Each user gets a fresh store, so that alice's run does not start from what bob's left
        // behind. The rights rules look at the same store that the replies come from.
        auto store = std::make_shared<peer::ProjectStore>();
        peer::InstallSampleProjectInfo(peer_, store, {}, nullptr, peer::ApolloRights(store));
        // Reads the container as the peer holds it, not as the window shows it, and gives no value
        // once it has been deleted there.
        const auto kept = [&](int32_t no) { return store->Get(peer::sample::ApolloPrjNo, no); };
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_, u.userNo, u.id));
        ASSERT_TRUE(window_.OpenProject(peer::sample::ApolloPrjNo, -1, 0));
        window_.show();
        const int32_t leaf = ShownLeaves(window_).front();
        const std::string name = kept(changed)->name;
        const bool wasVirtual = kept(changed)->isVirtual;
        const int32_t leafParent = kept(leaf)->parentNo;
        // The move case puts the leaf below this parent. If it were there already, an accepted
        // move and a refused one would look the same.
        ASSERT_NE(leafParent, parent);
        const auto named = [&](const std::string& n) {
            for (const auto& c : store->Containers(peer::sample::ApolloPrjNo)) {
                if (c.name == n) {
                    return true;
                }
            }
            return false;
        };
        // The commands set this watcher, and it has to live until the dialog shows, so it stands
        // outside them. The loop drops it after each command, so that it cannot answer a dialog of
        // the next one.
        std::unique_ptr<uitest::WhenShown<TfrmNewTask>> dialogOk;
        // Each row gives a command, the boxes it shows, and a check of the peer's store. The rows
        // run in this order on one project: move and delete both use the same leaf, so delete has
        // to come last. When an accepted move has put the leaf elsewhere, deleting it still works,
        // because it is found by its number.
        const struct {
            const char* request;
            std::function<void()> run;
            std::vector<std::string> refusedBoxes; // bob's; alice's are the rest
            std::vector<std::string> boxes;
            std::function<bool()> keptAsItWas;
        } cases[] = {
            { "new",
                [&] {
                    MakeCurrent(window_, parent);
                    dialogOk = std::make_unique<uitest::WhenShown<TfrmNewTask>>([](TfrmNewTask* d) {
                        d->etName->setText(QStringLiteral("Cellar"));
                        OkThenCloseIfRefused(d);
                    });
                    window_.NewSubTask();
                },
                { "Fail adding new Container" }, {}, [&] { return !named("Cellar"); } },
            { "rename",
                [&] {
                    MakeCurrent(window_, changed);
                    window_.StartRename();
                    ASSERT_TRUE(window_.edtTaskName->isVisible());
                    window_.edtTaskName->setText(QStringLiteral("Walls"));
                    window_.FinishRename();
                },
                { "Update Fail!" }, {}, [&] { return kept(changed)->name == name; } },
            { "change",
                [&] {
                    MakeCurrent(window_, changed);
                    dialogOk = std::make_unique<uitest::WhenShown<TfrmNewTask>>(
                        [](TfrmNewTask* d) {
                            d->chkVirtual->click();
                            OkThenCloseIfRefused(d);
                        });
                    window_.ModifyTask();
                },
                { "Update Fail!" }, {},
                [&] { return kept(changed)->isVirtual == wasVirtual; } },
            { "move",
                [&] {
                    SelectShown(window_, { leaf });
                    TTaskDragProc& drag = *window_.CtrlProc->DragProc;
                    // The drop point is the middle of the parent's row, from which the target is
                    // worked out. MoveInto then carries out the move as a child of that row,
                    // without a click in the menu.
                    drag.DropContainers(window_.tvCtrlTasks, window_.tvCtrlTasks,
                        window_.tvCtrlTasks->visualRect(ShownIndex(window_, parent)).center());
                    drag.MoveInto();
                },
                { "Fail \"Move Container\"" }, {},
                [&] { return kept(leaf)->parentNo == leafParent; } },
            { "delete",
                [&] {
                    SelectShown(window_, { leaf });
                    window_.DeleteSelectedTasks();
                },
                { "Cannot delete 1 Container(s)\r\nIf it has children, please delete children "
                  "first" },
                { "The selected container(s) will be deleted.\r\nAre you sure you want to "
                  "delete?" },
                [&] { return kept(leaf).has_value(); } },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.request);
            const size_t seen = boxes_.Boxes().size();
            std::vector<std::string> expected = c.boxes;
            if (u.refused) {
                expected.insert(expected.end(), c.refusedBoxes.begin(), c.refusedBoxes.end());
            }
            c.run();
            dialogOk.reset();
            const std::vector<std::string> texts = BoxTexts();
            EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(seen), texts.end()),
                expected);
            // One check serves both users: the store must be unchanged for bob, where refused is
            // true, and changed for alice, where it is false. A request that the peer quietly
            // ignored would therefore fail in alice's run.
            EXPECT_EQ(c.keptAsItWas(), u.refused);
        }
    }
}

// Two containers are selected and the peer leaves the first delete unanswered. After the cancel no
// second request may follow, and neither the box with the number of failures nor an error line in
// the log may appear. The two boxes left are the question before the delete and the one about
// cancelling.
TEST_F(NetTaskControlTest, ADeleteCancelledOnTheWaySaysNothingAfterTheCancel) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    const std::string logs = dir_.path() + "/DeleteLogs/";
    OpenLog(logs, "");
    peer_.SetResponder(8, 15, [](const peer::Packet&) { return peer::Script {}; });
    SelectShown(window_, { 7, 8 });
    const size_t before = BoxTexts().size();
    // Connections count from 0, so the present number of them is the index of the next one, the
    // connection on which the delete request will go out.
    nettest::CancelWhenAsked cancel(peer_, peer_.Connections());
    window_.DeleteSelectedTasks();
    OpenLog("", "");
    EXPECT_EQ(RequestsOf(8, 15).size(), 1u);
    const auto texts = BoxTexts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<ptrdiff_t>(before), texts.end()),
        (std::vector<std::string> {
            "The selected container(s) will be deleted.\r\nAre you sure you want to delete?",
            "Would you like to cancel?" }));
    EXPECT_TRUE(nettest::ErrorLines(logs).empty());
    EXPECT_NE(window_.FindFullNode(7), nullptr);
    EXPECT_NE(window_.FindFullNode(8), nullptr);
}

// One rename. after is the name the record must have at the end; it differs from the former name
// only where the server accepted the change. An empty box means that no message may appear.
struct RenameCase {
    const char* name;
    QString typed;
    std::vector<int8_t> status;
    std::string sent; // empty: nothing sent
    std::string box;
    std::string after;
};

TEST_F(NetTaskControlTest, RenamesDecodeFirstAndChangeTheNameOnlyOnceTaken) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    window_.show();
    detail_.activeTab = RecordingDetailRoles::tabHistory;
    MakeCurrent(window_, 5);
    TTaskInfo& task = *window_.FindFullNode(5)->Record();
    const std::string old = task.Name;
    // The typed text is decoded before it is judged. "a%5Cb" becomes a, backslash, b, and is
    // turned down without a request, and "%41bc" becomes "Abc", which is sent in that form. An
    // unchanged name sends nothing. The row that succeeds has to stay last, because the rows
    // before it count on the former name both in OLDNAME and in their result.
    const std::vector<RenameCase> cases {
        { "a backslash typed as %5C", QStringLiteral("a%5Cb"), { 1 }, "", "Cannot use \"\\\"",
            old },
        { "the same name", QString::fromStdString(old), { 1 }, "", "", old },
        { "not signed in", QStringLiteral("Walls"), { -34 }, "Walls", "Login Error", old },
        { "refused", QStringLiteral("Walls"), { -2 }, "Walls", "Update Fail!", old },
        { "percent codes decoded", QStringLiteral("%41bc"), { 1 }, "Abc", "", "Abc" },
    };
    for (const RenameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted rename is answered with the server's time in NOW. Statuses sends an empty
        // body, so it serves for the refusals alone.
        peer_.SetResponder(8, 32,
            c.status.front() == 1 ? peer::TestPeer::Responder([](const peer::Packet& r) {
                return peer::Script { peer::Step::Reply(peer::ReplyTo(
                    r, 1, peer::RecordWriter().DateTime("20240316090000", "NOW").Bytes())) };
            })
                                  : Statuses(32, c.status));
        const std::size_t sentBefore = RequestsOf(8, 32).size();
        const std::size_t boxesBefore = boxes_.Boxes().size();
        detail_.ClearJournal();
        window_.StartRename();
        ASSERT_TRUE(window_.edtTaskName->isVisible());
        window_.edtTaskName->setText(c.typed);
        window_.FinishRename();
        const auto sent = RequestsOf(8, 32);
        if (c.sent.empty()) {
            EXPECT_EQ(sent.size(), sentBefore);
        } else {
            ASSERT_EQ(sent.size(), sentBefore + 1);
            const auto fields = Fields(sent.back());
            ASSERT_EQ(fields.size(), 7u);
            EXPECT_EQ(fields[2].name, "TASK_NO");
            EXPECT_EQ(fields[2].AsInt(), 5);
            EXPECT_EQ(fields[5].name, "OLDNAME");
            EXPECT_EQ(fields[5].AsText(), old);
            EXPECT_EQ(fields[6].name, "NEWNAME");
            EXPECT_EQ(fields[6].AsText(), c.sent);
            // With the history tab active, a rename that was sent makes the detail window load its
            // history again, whether the server accepted it or not. The journal was cleared before
            // the rename, so the call belongs to this row.
            const auto calls = detail_.Journal();
            EXPECT_NE(std::find(calls.begin(), calls.end(), "LoadHistory"), calls.end());
        }
        if (c.box.empty()) {
            EXPECT_EQ(boxes_.Boxes().size(), boxesBefore);
        } else {
            EXPECT_EQ(BoxTexts().back(), c.box);
        }
        // A refused name keeps the editor open for another try.
        EXPECT_EQ(window_.edtTaskName->isVisible(), c.box.rfind("Cannot use", 0) == 0);
        EXPECT_EQ(task.Name, c.after);
        // A name the server took goes to the caption and the other windows.
        const auto calls = detail_.Journal();
        EXPECT_EQ(
            std::count(calls.begin(), calls.end(), "ContainersChanged 5"), c.after == old ? 0 : 1);
        // Closes the editor that a refused name leaves open, so that the next row starts its
        // rename afresh.
        window_.HideRenameEditor(true);
    }
    EXPECT_GT(task.LastLogDate, 0);
}

// A container changed in another window: the window's own record of it takes the values,
// that of the same number in another project does not.
TEST_F(NetTaskControlTest, AnotherWindowsChangeReachesTheRecordOfTheSameContainer) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    TTaskInfo& record = *window_.FindFullNode(5)->Record();
    TPrjSvc lander;
    lander.PrjNo = 2;
    lander.MainPrjNo = 1;
    for (TPrjSvc* project : { &lander, &window_.Project }) {
        TTaskInfo changed(project);
        // Takes over the data of the window's record, number 5 included, through the base class's
        // Assign. The two passes then differ in the project given to the constructor, which is
        // what ApplyContainerChange has to tell them apart by.
        changed.TTaskInfoData::Assign(record);
        changed.Name = project == &lander ? "Elsewhere" : "Walls";
        changed.OwnerID = "bob";
        changed.SupportiveIcon = 9;
        EXPECT_EQ(window_.ApplyContainerChange(changed), project != &lander);
    }
    EXPECT_EQ(record.Name, "Walls");
    EXPECT_EQ(record.OwnerID, "bob");
    EXPECT_EQ(record.SupportiveIcon, 9);
}

TEST_F(NetTaskControlTest, ReadMarksChangeOnlyWhenTheServerTookThem) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    for (int32_t no : { 5, 6 }) {
        window_.FindFullNode(no)->Record()->Read = false;
    }
    // One container gets a log date and the other is left as loaded, so the request covers both
    // situations; each must still be sent with a date field.
    window_.FindFullNode(6)->Record()->LastLogDate = 45000.25;
    SelectShown(window_, { 5, 6 });
    peer_.SetResponder(8, 29, Statuses(29, { -2 }));
    window_.MarkRead(true);
    EXPECT_EQ(BoxTexts().back(), "Fail \"Mark as Read\"");
    EXPECT_FALSE(window_.FindFullNode(5)->Record()->Read);

    peer_.SetResponder(8, 29, Statuses(29, { 1 }));
    window_.MarkRead(true);
    const auto sent = RequestsOf(8, 29);
    ASSERT_EQ(sent.size(), 2u);
    const auto fields = Fields(sent.back());
    // READ and CNT are followed by three fields for each container: project, number and date. For
    // two containers that makes 2 + 2 * 3 = 8. The numbers are compared as a set, so the order of
    // the two containers is left open.
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[0].name, "READ");
    EXPECT_EQ(fields[0].AsInt(), 1);
    EXPECT_EQ(fields[1].name, "CNT");
    EXPECT_EQ(fields[1].AsInt(), 2);
    EXPECT_EQ(fields[2].AsInt(), 1);
    EXPECT_EQ(fields[5].AsInt(), 1);
    EXPECT_EQ(
        (std::set<int64_t> { fields[3].AsInt(), fields[6].AsInt() }), (std::set<int64_t> { 5, 6 }));
    EXPECT_EQ(fields[4].type, 12);
    EXPECT_EQ(fields[7].type, 12);
    EXPECT_TRUE(window_.FindFullNode(5)->Record()->Read);
    EXPECT_TRUE(window_.FindFullNode(6)->Record()->Read);

    // Nothing left to change: nothing is sent.
    window_.MarkRead(true);
    EXPECT_EQ(RequestsOf(8, 29).size(), 2u);
}

TEST_F(NetTaskControlTest, ClearingChangesNeedsAContainerTheUserMayModify) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    for (int32_t no : { 5, 6 }) {
        TTaskInfo& task = *window_.FindFullNode(no)->Record();
        task.SetRights(NoRights);
        task.OwnerNo = peer::sample::BobNo;
    }
    // Without rights and with bob as owner, neither 5 nor 6 may be modified by alice. 6 is made
    // current first, and SelectShown then leaves it current, so the check below shows that the
    // refused command did not move the selection elsewhere.
    MakeCurrent(window_, 6);
    SelectShown(window_, { 5, 6 });
    window_.ClearChanges();
    EXPECT_EQ(BoxTexts().back(), "Please Select other Container");
    EXPECT_EQ(window_.GetSelectedTaskNo(), 6);
    EXPECT_TRUE(RequestsOf(8, 33).empty());

    // Modifiable ones go, without waiting for an answer the server never sends.
    SelectShown(window_, { 5, 7, 9 });
    window_.ClearChanges();
    EXPECT_EQ(BoxTexts().back(), "Would you like to clear changes?");
    // ClearChanges returns without waiting for a reply, so the request may reach the peer a little
    // later. The test therefore waits for it to appear and does not look at the journal straight
    // away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return RequestsOf(8, 33).size() == 1; }, 30000));
    const auto fields = Fields(RequestsOf(8, 33).front());
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0].name, "COUNT");
    // A count of 2 and then pairs of project and container, { 1, 7 } and { 1, 9 }. Container 5 was
    // selected too, but may not be modified and is left out.
    EXPECT_EQ(Values(fields), (std::vector<int64_t> { 2, 1, 7, 1, 9 }));
}

// The new-container dialog of the tests: it makes three containers named after the given
// numbers, in that order.
class ThreeNewTasks : public TNewTaskDialog {
public:
    void PrepareAdd(TTaskInfo& parent, const TTaskBase&, const std::string& name,
        const TDefaultOwner& owner) override {
        parentNo = parent.No;
        proposed = name;
        defaultOwner = owner;
        for (int32_t no : { 901, 902, 903 }) {
            auto task = std::make_unique<TTaskInfoData>();
            task->No = no;
            task->Name = "New " + std::to_string(no);
            task->ParentNo = parent.No;
            made.push_back(std::move(task));
        }
    }
    // Reports OK without showing anything. The containers were already made in PrepareAdd, so
    // CreatedTasks can hand them out as soon as this returns.
    int ShowPseudoModal() override { return mrOk; }
    // The pointers lead into made, which belongs to the dialog. They are good for as long as the
    // dialog lives, so the caller has to copy what it wants to keep.
    std::vector<const TTaskInfoData*> CreatedTasks() const override {
        std::vector<const TTaskInfoData*> list;
        for (const auto& t : made) {
            list.push_back(t.get());
        }
        return list;
    }

    int32_t parentNo = -1;
    std::string proposed;
    TDefaultOwner defaultOwner;
    std::vector<std::unique_ptr<TTaskInfoData>> made;
};

TEST_F(NetTaskControlTest, NewContainersBecomeTheFirstChildrenTheLastOnTop) {
    int dialogs = 0;
    SetNewTaskForms({ [&dialogs](TfrmCtrl&) {
                         ++dialogs;
                         return std::make_unique<ThreeNewTasks>();
                     },
        {} });
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    MakeCurrent(window_, 3);
    TTaskFullNode* parent = window_.FindFullNode(3);
    const int before = parent->ChildCount();
    const int total = window_.TreeProc->FullTree().Count();
    window_.NewSubTask();
    ASSERT_EQ(dialogs, 1);
    ASSERT_EQ(parent->ChildCount(), before + 3);
    // The status line counts them at once.
    EXPECT_TRUE(window_.pnlFilteredCaption->text().endsWith(
        QStringLiteral("Total: %1 Container(s)").arg(total + 3)))
        << window_.pnlFilteredCaption->text().toStdString();
    // The dialog made 901, 902 and 903 in that order, and each is put in as the first child. The
    // last one made is therefore at index 0 and the first at index 2, which is 903 - i. The dialog
    // did not set rights or a project, so the window has to add both.
    for (int i = 0; i < 3; ++i) {
        const TTaskInfo* made = parent->Child(i)->Record();
        EXPECT_EQ(made->No, 903 - i);
        EXPECT_EQ(made->GetRights(), parent->Record()->GetRights());
        EXPECT_EQ(made->GetPrjSvc(), &window_.Project);
    }
    const TTaskViewNode* shown = window_.tvCtrlTasks->CurrentNode();
    ASSERT_GE(shown->ChildCount(), 3);
    EXPECT_EQ(shown->Child(0)->Record()->No, 903);
    EXPECT_TRUE(parent->Expanded);

    // Without the right below it, the dialog does not even open.
    parent->Record()->SetRights(NoRights);
    window_.NewSubTask();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(BoxTexts().back(), "You don't have a Create or Inherit Permission");
}

TEST_F(NetTaskControlTest, ThePopUpShowsWhatTheContainerAndTheUserAllow) {
    InitShortCutKeys();
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    // Both switches are set outright, so the expected list does not rest on the defaults of the
    // configuration. No owner command is in the list below; the test that changes an owner with F4
    // turns the first switch on.
    ClientConfig->CanChangeOwners = false;
    ClientConfig->IsTopCoordinator = false;
    MakeCurrent(window_, 5);
    window_.PrepareTaskPopup(window_.tvCtrlTasks->CurrentNode());
    std::vector<std::string> shown;
    for (QAction* a : window_.popCtrlTasks->actions()) {
        if (a->isVisible()) {
            // A separator that is still visible fails here, so the list compared below consists of
            // real commands.
            EXPECT_FALSE(a->isSeparator());
            shown.push_back(a->text().toStdString());
        }
    }
    EXPECT_EQ(shown,
        (std::vector<std::string> { "New", "Modify", "Delete", "Rename", "Change Colors",
            "Change Status/Icon", "Clear Favourite Changes", "Copy Name", "Copy Name with Link",
            "Copy Name with Option", "Mark as Read", "Mark as Unread", "Select Sub Nodes",
            "Unselect Sub Nodes", "Collapse", "Expand", "&Reload", "Move Up", "Move Down",
            "Reorder Sub Containers", "Cut", "Copy", "Paste", "Create Container From Log",
            "Remove from Category" }));
    EXPECT_EQ(window_.piDeleteTask->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(window_.piRenameTask->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(window_.piNewTask->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
}

} // namespace

namespace {

// A property dialog that takes the base's targets and is confirmed as soon as it shows.
class ConfirmedAtOnce : public TTaskPropertyForm {
public:
    explicit ConfirmedAtOnce(TMyModalParentForm* parent)
        : TTaskPropertyForm(parent) { }

protected:
    void showEvent(QShowEvent* event) override {
        TTaskPropertyForm::showEvent(event);
        // Posted to the event loop and not set on the spot, so the dialog is confirmed after its
        // showing has finished, as a person's click would come.
        QTimer::singleShot(0, this, [this] { SetModalResult(mrOk); });
    }
};

TEST_F(NetTaskControlTest, PropertyDialogsRefreshInPlaceOrReloadTheCoordinationView) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    detail_.activeTab = RecordingDetailRoles::tabHistory;
    // With nothing selected there is nothing for the dialog to work on, so a permission box is
    // what the user gets.
    SelectShown(window_, {});
    {
        ConfirmedAtOnce dialog(&window_);
        window_.RunPropertyDialog(dialog, true, true);
        EXPECT_EQ(BoxTexts().back(), "Sorry, You don't have a Permission");
    }
    struct Case {
        uint8_t kind;
        bool reloadHistory;
        std::size_t loads;
        bool history;
    };
    // What follows a confirmed dialog depends on the kind of the detail window. For a project no
    // new (8,2) is sent and the history is loaded once, as the third argument asks. For the
    // coordination view the tree is loaded again, one request more, and the history is left alone.
    for (const Case& c : std::vector<Case> { { TDetailWindowRoles::dkProject, true, 0, true },
             { TDetailWindowRoles::dkCoordination, false, 1, false } }) {
        detail_.kind = c.kind;
        detail_.ClearJournal();
        const std::size_t loads = RequestsOf(8, 2).size();
        SelectShown(window_, { 5 });
        ConfirmedAtOnce dialog(&window_);
        window_.RunPropertyDialog(dialog, true, c.reloadHistory);
        ASSERT_EQ(dialog.Targets.size(), 1u);
        EXPECT_EQ(RequestsOf(8, 2).size(), loads + c.loads) << int(c.kind);
        const auto calls = detail_.Journal();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "LoadHistory"), c.history ? 1 : 0);
    }
    detail_.kind = TDetailWindowRoles::dkProject;
}

// The expected set is worked out by climbing from each displayed node and keeping those that meet
// container 3 on the way. Container 3 itself is added, because the current node stays selected.
// Both lists are sorted, since the order of a selection is not what is tested. Unselecting the sub
// nodes then leaves the current one by itself.
TEST_F(NetTaskControlTest, SubNodesJoinAndLeaveTheSelectionAroundTheCurrentNode) {
    ASSERT_TRUE(window_.OpenProject(1, -1, 0));
    detail_.activeTab = RecordingDetailRoles::tabGantt;
    MakeCurrent(window_, 3);
    std::vector<int32_t> below;
    window_.TreeProc->DisplayedTree().Tree().ForEach([&](TTaskViewNode* n) {
        for (const TTaskViewNode* p = n->Parent(); p; p = p->Parent()) {
            if (p->Record()->No == 3) {
                below.push_back(n->Record()->No);
                break;
            }
        }
        return true;
    });
    ASSERT_FALSE(below.empty());
    window_.SelectSubNodes(true);
    std::vector<int32_t> selected;
    for (TTaskBase* task : SelectionOf(*window_.tvCtrlTasks)) {
        selected.push_back(task->No);
    }
    std::sort(selected.begin(), selected.end());
    below.push_back(3);
    std::sort(below.begin(), below.end());
    EXPECT_EQ(selected, below);
    EXPECT_EQ(window_.GetSelectedTaskNo(), 3);
    const auto calls = detail_.Journal();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "GanttActivate"), calls.end());

    window_.SelectSubNodes(false);
    EXPECT_EQ(SelectionOf(*window_.tvCtrlTasks).size(), 1u);
    EXPECT_EQ(window_.GetSelectedTaskNo(), 3);
}

} // namespace

namespace {

// The category panel keeps the height the user gave it, across windows.
TEST_F(NetTaskControlTest, CategoryPanelHeightIsKeptInThePositions) {
    PositionConfig = std::make_unique<TPositionConfig>();
    PositionConfig->TaskCateHeight = 123;
    window_.resize(380, 700);
    window_.show();
    window_.LoadGeometry();
    // The stored 123 takes effect through LoadGeometry. The panel starts at the top of the window,
    // so the splitter's top edge must be at 123 too. On the way back SaveGeometry reads the
    // panel's real height, here 150.
    EXPECT_EQ(window_.pnlCategory->height(), 123);
    // Below the panel the splitter, then the mini-tree take the rest.
    EXPECT_EQ(window_.spCategory->geometry().top(), 123);
    EXPECT_GT(window_.tvMiniTree->height(), 100);

    window_.pnlCategory->resize(window_.pnlCategory->width(), 150);
    window_.SaveGeometry();
    EXPECT_EQ(PositionConfig->TaskCateHeight, 150);
    // The position store is a global, so it is emptied again and the next test starts without it.
    PositionConfig.reset();
}

} // namespace

// A detail window that fills its tabs through a transfer, as the real one does: a progress
// window comes and goes with each selection.
class TabLoadingDetail : public RecordingDetailRoles {
public:
    // Has to be filled in before the first SelectTask, as the transfer below runs on this server.
    TSvrInfo server;
    // Records the call like its base and then runs a transfer. The worker only reports that it is
    // done and asks the server for nothing: what the test needs is the progress window that opens
    // and closes around it.
    void SelectTask(TTaskBase* task, TfrmProgress* progress) override {
        RecordingDetailRoles::SelectTask(task, progress);
        RunTransferOnServer(
            progress, server, "Loading Container Logs...",
            [](TSockThread* thread) { TTransThread::SetResult(thread, TTransThread::resDone); }, {},
            {}, nullptr);
    }
};

TEST_F(NetTaskControlTest, TheTreeKeepsItsKeysAfterAClickFillsTheDetailWindow) {
    TabLoadingDetail detail;
    detail.window = &host_;
    detail.ctrlForm = &window_;
    detail.server = { peer_.Host(), peer_.Port() };
    window_.SetDetailWindow(&detail);
    // The window outlives this detail window: it goes back to the fixture's at the end.
    struct Restore {
        TfrmTaskControl& window;
        TDetailWindowRoles& detail;
        // restore is declared after detail and is thus destroyed before it, also when an ASSERT
        // ends the test early. The window is never left with a pointer to a detail window that has
        // gone.
        ~Restore() { window.SetDetailWindow(&detail); }
    } restore { window_, detail_ };
    ASSERT_NO_FATAL_FAILURE(OpenShownApollo());
    window_.activateWindow();
    ASSERT_TRUE(Within([this] { return window_.isActiveWindow(); }));
    boxes_.AnswerNo(true);
    // Finds the row of a container, scrolls it into view and returns a point in the viewport 20
    // pixels to the right of the row's middle. The scroll has to come first, since the rectangle
    // is that of the row's present place.
    const auto rowOf = [this](int32_t no) {
        TTaskTreeModel& shown = window_.TreeProc->DisplayedTree();
        QModelIndex index;
        shown.Tree().ForEach([&](TTaskViewNode* n) {
            index = n->Record() && n->Record()->No == no ? shown.IndexOf(n) : QModelIndex();
            return !index.isValid();
        });
        window_.tvCtrlTasks->scrollTo(index);
        return window_.tvCtrlTasks->visualRect(index).center() + QPoint(20, 0);
    };
    const auto progressShown = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(),
            [](QWidget* w) { return qobject_cast<TfrmProgress*>(w) && w->isVisible(); });
    };
    struct Case {
        int32_t clicked;
        Qt::Key key;
        std::function<bool()> taken;
    };
    const Case cases[] = {
        { 3, Qt::Key_F2, [this] { return window_.edtTaskName->isVisible(); } },
        { 4, Qt::Key_Delete,
            [this] {
                return !boxes_.Boxes().empty()
                    && boxes_.Boxes().back().text.starts_with("The selected container(s)");
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        QTest::mouseClick(window_.tvCtrlTasks->viewport(), Qt::LeftButton, {}, rowOf(c.clicked));
        ASSERT_TRUE(Within([&] { return !progressShown(); }));
        EXPECT_EQ(window_.GetSelectedTaskNo(), c.clicked);
        EXPECT_TRUE(Within([this] { return window_.isActiveWindow(); }));
        ASSERT_EQ(QApplication::focusWidget(), window_.tvCtrlTasks);
        // The key goes to whichever widget has the focus and not to the tree by name. A key sent
        // straight to the tree would work even after the focus was lost, and that loss is what the
        // test is there to catch.
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_TRUE(Within(c.taken));
        window_.HideRenameEditor(true);
    }
}

// Every command of the tree, given by its key, its menu item or its tool button, brings up a
// box, a dialog or a progress window that comes and goes, and so does every refusal: the
// tree's window stays the active one, as the platform and the window manager report it, and
// the tree keeps the keys. After New and OK the next Ctrl+N did nothing.
TEST_F(NetTaskControlTest, TheTreeKeepsItsKeysAfterItsCommands) {
    InstallNewTaskForms();
    ClientConfig->CanChangeOwners = true;
    TaskClipBoard = std::make_unique<TTaskClipBoard>();
    peer::InstallPropertyChanges(peer_, std::make_shared<peer::ProjectStore>());
    peer_.SetResponder(8, 32, [](const peer::Packet& r) {
        return peer::Script { peer::Step::Reply(
            peer::ReplyTo(r, 1, peer::RecordWriter().DateTime("20240316090000", "NOW").Bytes())) };
    });
    // The counter is raised before use, so new containers get 901, 902 and so on. "New" is given
    // several times in one run, and each container needs a number of its own. The shared pointer
    // lets the responder change the counter.
    auto made = std::make_shared<int32_t>(900);
    peer_.SetResponder(8, 4, [made](const peer::Packet& r) {
        return peer::Script { peer::Step::Reply(
            peer::ReplyTo(r, 1, peer::AddContainerReply(++*made, 1))) };
    });
    ASSERT_NO_FATAL_FAILURE(OpenShownApollo());
    const std::vector<int32_t> leaves = ShownLeaves(window_);
    ASSERT_GE(leaves.size(), 4u);
    // The first two containers shown below container 1, the upper one in its own place above
    // the lower one.
    std::vector<int32_t> belowOne;
    window_.TreeProc->DisplayedTree().Tree().ForEach([&belowOne](TTaskViewNode* n) {
        if (n->Parent() && n->Parent()->Record() && n->Parent()->Record()->No == 1) {
            belowOne.push_back(n->Record()->No);
        }
        return true;
    });
    ASSERT_GE(belowOne.size(), 2u);
    // The focused widget is looked up when the key is pressed, not when the table is built, so
    // each row tests the focus as it is at that moment.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        return [k, modifiers] { QTest::keyClick(QApplication::focusWidget(), k, modifiers); };
    };
    const auto clickCurrentRow = [this](Qt::MouseButton button) {
        QTreeView& tree = *window_.tvCtrlTasks;
        tree.scrollTo(tree.currentIndex());
        QTest::mouseClick(tree.viewport(), button, {},
            tree.visualRect(tree.currentIndex()).center() + QPoint(20, 0));
    };
    // A right click on the current row, then a click on the item of the menu it opens.
    const auto menuItem = [this, clickCurrentRow](QAction* TfrmCtrl::*item) {
        return [this, item, clickCurrentRow] {
            clickCurrentRow(Qt::RightButton);
            QMenu& menu = *window_.popCtrlTasks;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
            QAction* action = window_.*item;
            ASSERT_TRUE(action->isVisible() && action->isEnabled()) << action->text().toStdString();
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
        };
    };
    // A click on the current row, which the buttons follow, then one on the button.
    const auto button = [this, clickCurrentRow](QToolButton* TfrmTaskControl::*b) {
        return [this, b, clickCurrentRow] {
            clickCurrentRow(Qt::LeftButton);
            ASSERT_TRUE((window_.*b)->isEnabled());
            QTest::mouseClick(window_.*b, Qt::LeftButton);
        };
    };
    // The current container dropped on a row, then the move menu's item clicked, or the menu
    // left with Escape (none). A drop that is refused shows no menu.
    const auto dropThen = [this, clickCurrentRow](int32_t on, QAction* TTaskDragProc::*item) {
        return [this, on, item, clickCurrentRow] {
            // The press that begins the drag picks the container.
            clickCurrentRow(Qt::LeftButton);
            QTreeView& tree = *window_.tvCtrlTasks;
            QModelIndex index;
            window_.TreeProc->DisplayedTree().Tree().ForEach([&](TTaskViewNode* n) {
                index = n->Record() && n->Record()->No == on
                    ? window_.TreeProc->DisplayedTree().IndexOf(n)
                    : QModelIndex();
                return !index.isValid();
            });
            tree.scrollTo(index);
            // The drop, then the drag's end at the source, as the drag machinery delivers them.
            plat::ViewDrag* events = plat::ViewDrag::Of(window_.tvCtrlTasks);
            const QPoint at = tree.visualRect(index).center();
            events->OnDragDrop(tree.viewport(), window_.tvCtrlTasks, at);
            events->OnEndDrag(window_.tvCtrlTasks, tree.viewport(), at);
            TTaskDragProc& drag = *window_.CtrlProc->DragProc;
            // A refused drop shows its box and no menu, so there is nothing more to click and the
            // step ends here.
            if (!drag.popTaskMove->isVisible()) {
                return;
            }
            ASSERT_TRUE(QTest::qWaitForWindowExposed(drag.popTaskMove));
            if (item) {
                QTest::mouseClick(drag.popTaskMove, Qt::LeftButton, {},
                    drag.popTaskMove->actionGeometry(drag.*item).center());
            } else {
                QTest::keyClick(drag.popTaskMove, Qt::Key_Escape);
            }
        };
    };
    const auto moves = [this] { peer_.SetResponder(8, 16, Statuses(16, { 1 })); };
    const auto newOk = [&] {
        return std::make_unique<uitest::WhenShown<TfrmNewTask>>([](TfrmNewTask* d) {
            d->etName->setText(QStringLiteral("Next"));
            d->btnOk->click();
        });
    };
    // The current container without any right of the user's, as bob sees a container of
    // alice's; given back before the next command.
    TTaskBase* refused = nullptr;
    std::string rights;
    const auto refuse = [&] {
        // Must run when the row's container is already current, because it takes the rights from
        // the selected one. It remembers the record and its former rights, and the loop puts them
        // back once the command is over.
        refused = window_.GetSelectedTask();
        rights = refused->GetRights();
        refused->SetRights(NoRights);
    };
    // What a command shows: a request to the server, a box, or nothing at all.
    enum Shows { sends, box, nothing };
    // One command. answer runs before give: it sets up what will deal with the dialog, the box or
    // the reply. give may not return until a dialog has been closed, so an answer prepared after
    // it would come too late. current is the container made current beforehand, and shows names
    // the trace by which the command is known to have run.
    struct Case {
        const char* name;
        int32_t current;
        std::function<void()> give;
        std::function<void()> answer;
        Shows shows;
    };
    // Hold the helper that waits for a dialog. They outlive the row's answer function, since the
    // dialog opens only later, in give, and are replaced when a later row sets a new one.
    std::unique_ptr<uitest::WhenShown<TfrmNewTask>> dialogOk;
    std::unique_ptr<uitest::WhenShown<TfrmSelectOwner>> ownerOk;
    // The rows run from top to bottom on one window, and some build on earlier ones. "Delete
    // refused for children" turns the box answer back to yes after "Delete, No". "Delete" sets the
    // accepting reply for (8,15), which the deletes from the menu and from the button go on using.
    // The paste row fills the clipboard itself, with container 3, and then refuses at another
    // container. Moving or removing a row may need its preparations moved too.
    const Case cases[] = {
        { "Reload", 3, key(Qt::Key_R, Qt::ControlModifier), [] {}, sends },
        { "Reload from the menu", 3, menuItem(&TfrmCtrl::piReload), [] {}, sends },
        { "Reload from the button", 3, button(&TfrmTaskControl::btnReload), [] {}, sends },
        { "New", 3, key(Qt::Key_N, Qt::ControlModifier), [&] { dialogOk = newOk(); }, sends },
        { "New again", 3, key(Qt::Key_N, Qt::ControlModifier), [&] { dialogOk = newOk(); }, sends },
        { "New from the menu", 3, menuItem(&TfrmCtrl::piNewTask), [&] { dialogOk = newOk(); },
            sends },
        { "New from the button", 3, button(&TfrmTaskControl::btnNewTask),
            [&] { dialogOk = newOk(); }, sends },
        { "Modify", 3, key(Qt::Key_F2, Qt::ControlModifier),
            [&] {
                dialogOk = std::make_unique<uitest::WhenShown<TfrmNewTask>>(
                    [](TfrmNewTask* d) { d->btnOk->click(); });
            },
            sends },
        { "Modify from the button", 3, button(&TfrmTaskControl::btnModifyTask),
            [&] {
                dialogOk = std::make_unique<uitest::WhenShown<TfrmNewTask>>(
                    [](TfrmNewTask* d) { d->btnOk->click(); });
            },
            sends },
        { "Change Owner", 3, key(Qt::Key_F4),
            [&] {
                ownerOk
                    = std::make_unique<uitest::WhenShown<TfrmSelectOwner>>([](TfrmSelectOwner* d) {
                          d->chkUnassigned->setChecked(true);
                          d->btnOK->click();
                      });
            },
            sends },
        { "Delete, No", leaves[0], key(Qt::Key_Delete), [this] { boxes_.AnswerNo(true); }, box },
        { "Delete refused for children", 3, key(Qt::Key_Delete),
            [this] {
                boxes_.AnswerNo(false);
                peer_.SetResponder(8, 15, Statuses(15, { -42 }));
            },
            sends },
        { "Delete", leaves[0], key(Qt::Key_Delete),
            [this] { peer_.SetResponder(8, 15, Statuses(15, { 1 })); }, sends },
        { "Delete from the menu", leaves[1], menuItem(&TfrmCtrl::piDeleteTask), [] {}, sends },
        { "Delete from the button", leaves[2], button(&TfrmTaskControl::btnDelTask), [] {}, sends },
        { "Rename", 3, key(Qt::Key_F2),
            [this] {
                // Typed into the editor that F2 opens; Enter sends it.
                QTimer::singleShot(0, &window_, [this] {
                    window_.edtTaskName->setText(QStringLiteral("Renamed"));
                    QTest::keyClick(window_.edtTaskName, Qt::Key_Return);
                });
            },
            sends },
        { "Rename refused", 3, key(Qt::Key_F2), refuse, box },
        { "Cut refused", 3, key(Qt::Key_X, Qt::ControlModifier), refuse, box },
        { "Copy refused", 3, key(Qt::Key_C, Qt::ControlModifier), refuse, box },
        { "Paste refused", leaves[3], key(Qt::Key_V, Qt::ControlModifier),
            [&] {
                TaskClipBoard->Clear();
                MakeCurrent(window_, 3);
                window_.CtrlProc->DragProc->CopyToClipboard(TTaskClipBoard::ckContainersCopied);
                ASSERT_FALSE(TaskClipBoard->IsEmpty());
                MakeCurrent(window_, leaves[3]);
                refuse();
            },
            box },
        { "Drop, Sub", leaves[0], dropThen(6, &TTaskDragProc::miMoveSub), moves, sends },
        { "Drop, Down", leaves[1], dropThen(5, &TTaskDragProc::miMoveDown), moves, sends },
        { "Drop, Up", leaves[2], dropThen(5, &TTaskDragProc::miMoveUp), moves, sends },
        { "Drop, Cancel", leaves[0], dropThen(6, nullptr), [] {}, nothing },
        { "Drop on itself refused", 3, dropThen(3, nullptr), [] {}, box },
        { "Drop, Sub onto its own child refused", 3, dropThen(7, &TTaskDragProc::miMoveSub), [] {},
            box },
        { "Drop, Up onto its own place refused", belowOne[0],
            dropThen(belowOne[1], &TTaskDragProc::miMoveUp), [] {}, box },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCurrent(window_, c.current);
        window_.activateWindow();
        window_.tvCtrlTasks->setFocus();
        ASSERT_TRUE(Within([this] { return window_.isActiveWindow(); }));
        const std::size_t boxes = boxes_.Boxes().size();
        c.answer();
        // Counted after answer has run, so that a request made during the preparations is not
        // taken for one made by the command.
        const std::size_t before = Requests().size();
        c.give();
        if (c.shows == sends) {
            ASSERT_TRUE(Within([&] { return Requests().size() > before; }));
        } else if (c.shows == box) {
            ASSERT_GT(boxes_.Boxes().size(), boxes);
        } else {
            EXPECT_EQ(Requests().size(), before);
            EXPECT_EQ(boxes_.Boxes().size(), boxes);
        }
        // The rights come back before the final key check. Without them F2 would be refused as
        // well and the editor would not open, which would look like lost keys.
        if (refused) {
            refused->SetRights(rights);
            refused = nullptr;
        }
        EXPECT_TRUE(Within([this] {
            return QGuiApplication::focusWindow() == window_.windowHandle()
                && desktoptest::IsActiveOnDesktop(window_);
        })) << "active: "
            << (QGuiApplication::focusWindow()
                       ? QGuiApplication::focusWindow()->title().toStdString()
                       : "none");
        ASSERT_EQ(QApplication::focusWidget(), window_.tvCtrlTasks);
        // Opening the editor with F2 is the real proof that the tree still gets the keys. The
        // editor is closed again right away, and nothing is renamed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        EXPECT_TRUE(Within([this] { return window_.edtTaskName->isVisible(); }));
        window_.HideRenameEditor(true);
    }
    TaskClipBoard.reset();
}

// Reload and the filter run that every drop and paste ends in keep the current container in
// view, a third of the page down, whatever the tree showed before.
TEST_F(NetTaskControlTest, TheFilterStepScrollsTheCurrentContainerToAThirdOfThePage) {
    ASSERT_NO_FATAL_FAILURE(OpenShownApollo());
    window_.resize(400, 500);
    // Far enough down to need a scroll, and far enough from the end to stand a third down.
    const std::vector<int32_t> leaves = ShownLeaves(window_);
    // Takes the leaf two thirds of the way through the list; with 30 leaves that is index 20.
    // Multiplying before dividing keeps the integer division from rounding the factor down to 0.
    const int32_t picked = leaves[leaves.size() * 2 / 3];
    const std::pair<const char*, std::function<void()>> cases[] = {
        { "Reload", [this] { window_.Reload(); } },
        { "filter run", [this] { window_.ApplyFilter(); } },
    };
    for (const auto& [name, run] : cases) {
        SCOPED_TRACE(name);
        // Picked as the user picks it: the click marks it in the full tree too.
        MakeCurrent(window_, picked);
        QTreeView& shown = *window_.tvCtrlTasks;
        shown.scrollTo(shown.currentIndex());
        QTest::mouseClick(shown.viewport(), Qt::LeftButton, {},
            shown.visualRect(shown.currentIndex()).center() + QPoint(20, 0));
        // Moves the view away from the picked row, so that the position found afterwards can come
        // only from the command under test.
        shown.scrollToTop();
        run();
        ASSERT_EQ(window_.GetSelectedTaskNo(), picked);
        const QRect row = shown.visualRect(shown.currentIndex());
        const int rows = shown.viewport()->height() / row.height();
        // With fewer than six rows to a page a third would be nearly the top. At six rows the row
        // expected is number 2, counted from 0, and at 20 rows it is number 6. The row's top
        // divided by its height gives the place on the page in whole rows, so a few pixels of
        // offset do not matter.
        ASSERT_GE(rows, 6);
        EXPECT_TRUE(shown.viewport()->rect().contains(row)) << row.top();
        EXPECT_EQ(row.top() / row.height(), rows / 3);
    }
}

// Opened at a container, the tree shows the branch of its mini-tree node alone; a click on
// the mini-tree's project node, its current node, brings the whole tree back.
TEST_F(NetTaskControlTest, AClickOnTheMiniTreesProjectShowsAllAfterOpeningAContainer) {
    window_.resize(400, 900);
    window_.show();
    ASSERT_TRUE(window_.OpenProject(peer::sample::ApolloPrjNo, 5, 2));
    // Gives the container number at the top of the displayed tree, or -1 when the tree is empty,
    // which cannot be mistaken for the project's number 0.
    const auto shownRoot = [this] {
        const TTaskViewNode* root = window_.TreeProc->DisplayedTree().FirstRoot();
        return root && root->Record() ? root->Record()->No : -1;
    };
    ASSERT_EQ(window_.GetSelectedTaskNo(), 5);
    ASSERT_EQ(shownRoot(), 2);
    TTaskTreeModel& mini = window_.TreeProc->MiniTree();
    const QModelIndex project = mini.IndexOf(mini.FirstRoot());
    // The mini-tree got the keys once (a Tab, a click): its first node became current.
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_.isActiveWindow(); }, 10000));
    window_.tvMiniTree->setFocus(Qt::TabFocusReason);
    // The project's node is already current before the click, so clicking it does not change the
    // current index. The branch of 2 is still displayed at this point, which shows that getting
    // the focus alone changed nothing. The whole tree must therefore come back because of the
    // click itself.
    ASSERT_EQ(window_.tvMiniTree->currentIndex(), project);
    ASSERT_EQ(shownRoot(), 2);
    QTest::mouseClick(window_.tvMiniTree->viewport(), Qt::LeftButton, {},
        window_.tvMiniTree->visualRect(project).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownRoot() == 0; }, 10000)) << shownRoot();
}
