// The stand-alone test peer: its push commands, its port switch and its sample answers.
#include "client/detail/srcPrjTaskLogRules.h"
#include "client/favourites/srcChangeCheckReply.h"
#include "client/mainwindow/srcProjectLookup.h"
#include "client/session/srcTaskClassID.h"
#include "client/tasks/srcAddContainer.h"
#include "client/tasks/srcCalcPermission.h"
#include "client/tasks/srcChangeColor.h"
#include "client/tasks/srcChangeTaskIcon.h"
#include "client/tasks/srcCoordinateData.h"
#include "client/tasks/srcSearchCtrl.h"
#include "client/tasks/srcSearchOption.h"
#include "client/tasks/srcTaskLogDragRules.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_EncDec.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjData.h"
#include "tests/peer/PeerCodec.h"
#include "tests/peer/PeerCommands.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each row is one input line and the push it must turn into; mainCmd 0 marks a line that must give
// none, whether for an unknown name, a missing word, an extra word or a number out of range. The
// literal is split before the "e" of the Gr... rows because a hex escape takes in every hex digit
// that follows it.
TEST(PeerCommands, LinesBecomePushesOrNothing) {
    const struct {
        const char* line;
        int mainCmd; // 0: no push
        int subCmd;
        // Goes into the push's own user number. In this table only the presence rows fill it, with
        // bob resolved to 8 and a bare 42 taken as the number itself; the others expect 0.
        int32_t userNo;
        const char* params;
    } cases[] = {
        { "presence bob 4", 3, 2, 8, "02 04" },
        { "presence 42 1", 3, 2, 42, "02 01" },
        { "message Hello you", 4, 4, 0,
            "26 03 4D 53 47 09 48 65 6C 6C 6F 20 79 6F 75"
            " 2C 04 44 41 54 45 0E 32 30 32 36 31 32 31 35 31 30 30 30 30 30" },
        // The terminal's UTF-8 goes out in the client's code page.
        { "message Gr\xC3\xBC\xC3\x9F" "e", 4, 4, 0,
            "26 03 4D 53 47 05 47 72 FC DF 65"
            " 2C 04 44 41 54 45 0E 32 30 32 36 31 32 31 35 31 30 30 30 30 30" },
        { "message \xE6\x97\xA5", 0, 0, 0, "" },
        { "message Gr\xFC\xDF" "e", 0, 0, 0, "" },
        { "request bob carol", 3, 15, 0,
            "24 03 43 4E 54 02 00 00 00 04 08 00 00 00 04 84 03 00 00"
            " 04 09 00 00 00 04 85 03 00 00" },
        { "approved alice", 3, 19, 0, "24 03 43 4E 54 01 00 00 00 04 07 00 00 00" },
        { "requests 3", 3, 20, 0, "24 03 43 4E 54 03 00 00 00" },
        { "wants carol alice", 4, 14, 0,
            "24 04 53 45 4E 44 09 00 00 00 24 04 52 45 43 56 07 00 00 00" },
        { "requests-changed", 4, 15, 0, "" },
        { "blocked bob", 4, 16, 0, "24 05 52 45 46 4E 4F 08 00 00 00" },
        { "request", 0, 0, 0, "" },
        { "request dave", 0, 0, 0, "" },
        { "wants bob", 0, 0, 0, "" },
        { "requests -1", 0, 0, 0, "" },
        { "blocked bob carol", 0, 0, 0, "" },
        { "presence dave 3", 0, 0, 0, "" },
        { "presence bob 6", 0, 0, 0, "" },
        { "presence bob 0", 0, 0, 0, "" },
        { "presence bob 3 extra", 0, 0, 0, "" },
        { "presence bob", 0, 0, 0, "" },
        { "presence -1 3", 0, 0, 0, "" },
        { "message", 0, 0, 0, "" },
        { "hello", 0, 0, 0, "" },
        { "", 0, 0, 0, "" },
    };
    for (const auto& c : cases) {
        // The time is passed in instead of read from a clock, so the bytes expected for a message
        // row can be written down in full.
        const auto push = peer::PushOfCommand(c.line, "20261215100000");
        if (c.mainCmd == 0) {
            EXPECT_FALSE(push) << c.line;
            continue;
        }
        // Fatal on purpose: the lines below dereference the push, which an empty optional would
        // not survive.
        ASSERT_TRUE(push) << c.line;
        EXPECT_EQ(push->mainCmd, c.mainCmd) << c.line;
        EXPECT_EQ(push->subCmd, c.subCmd) << c.line;
        EXPECT_EQ(push->userNo, c.userNo) << c.line;
        // Both sides go through Hex, so spacing in the table does not matter and a mismatch prints
        // readably. A push without parameters and one with empty parameters both pass as "", as in
        // the requests-changed row.
        EXPECT_EQ(Hex(push->params.value_or("")), Hex(Bytes(c.params))) << c.line;
    }
    // 256 characters, one more than a single byte can count, must give no push instead of a
    // shortened text.
    EXPECT_FALSE(peer::PushOfCommand("message " + std::string(256, 'x'), "20261215100000"));
}

// The root is the rest of the line after the command word. Leading spaces are dropped and inner
// ones kept, so "unlock  Team Notes" gives "Team Notes". The command word must match whole: "locks
// Docs" is refused, and so is "lock" with no name.
TEST(PeerCommands, LockLinesNameARoot) {
    const struct {
        const char* line;
        bool parsed;
        const char* root;
        bool locked;
    } cases[] = {
        { "lock Docs", true, "Docs", true },
        { "unlock  Team Notes", true, "Team Notes", false },
        { "lock", false, "", false },
        { "locks Docs", false, "", false },
    };
    for (const auto& c : cases) {
        const auto command = peer::RootLockOfCommand(c.line);
        // Compares parsed or not first; the fields are then looked at only where there is a
        // command, so the root and locked values of a refused row are never compared.
        ASSERT_EQ(command.has_value(), c.parsed) << c.line;
        if (command) {
            EXPECT_EQ(command->root, c.root) << c.line;
            EXPECT_EQ(command->locked, c.locked) << c.line;
        }
    }
}

// The three words set two flags: "silent" gives silent, "hostile" gives hostile with silent off,
// and "answer" gives neither. The number must stand alone after the word, and 0 and 256 are
// refused, as are "8x" and "8 9".
TEST(PeerCommands, SilenceLinesNameARepositoryCommand) {
    const struct {
        const char* line;
        bool parsed;
        uint16_t sub;
        bool silent;
        // Defaults to false so that only the "hostile 4" row has to spell it out.
        bool hostile = false;
    } cases[] = {
        { "silent 8", true, 8, true },
        { "answer  8", true, 8, false },
        { "hostile 4", true, 4, false, true },
        { "silent", false, 0, false },
        { "silent 0", false, 0, false },
        { "silent 256", false, 0, false },
        { "silent 8x", false, 0, false },
        { "silent 8 9", false, 0, false },
        { "silence 8", false, 0, false },
        { "hostile", false, 0, false },
    };
    for (const auto& c : cases) {
        const auto command = peer::RepoSilenceOfCommand(c.line);
        ASSERT_EQ(command.has_value(), c.parsed) << c.line;
        if (command) {
            EXPECT_EQ(command->sub, c.sub) << c.line;
            EXPECT_EQ(command->silent, c.silent) << c.line;
            EXPECT_EQ(command->hostile, c.hostile) << c.line;
        }
    }
}

// Runs the real peer program as a child process for each test, with fresh ports and a temporary
// repository folder, so changes one test makes to the sample cannot reach another. Tests talk to
// it over sockets and through its standard input, and follow what it does by its standard output,
// collected in output_.
class NetPeerProgram : public ::testing::Test {
protected:
    void SetUp() override {
        {
            peer::RefusingPort free; // ports nobody listens on, given back at once
            // All three ports are held at the same time, which keeps the numbers different from
            // each other. The inner scope ends before the program starts, so that the program can
            // take them over.
            peer::RefusingPort freeRepo;
            peer::RefusingPort freeMessages;
            port_ = free.Port();
            repoPort_ = freeRepo.Port();
            messagePort_ = freeMessages.Port();
        }
        program_.start(QStringLiteral(QUOV_PEER_PROGRAM),
            { "--port", QString::number(port_), "--repo", QString::fromStdString(repo_.path()),
                "--repo-port", QString::number(repoPort_), "--message-port",
                QString::number(messagePort_) });
        // A started process need not be listening yet, so the next line also waits for the
        // program's own message. A connection made before that could be refused. If either check
        // fails, the test body is not run, but TearDown still is.
        ASSERT_TRUE(program_.waitForStarted(testsupport::kHangGuardMs));
        ASSERT_TRUE(waitForOutput("listening on 127.0.0.1:" + std::to_string(port_))) << output_;
    }
    void TearDown() override {
        program_.kill();
        // Waits for the killed process to be gone, so that it no longer uses its ports or the
        // repository folder when the fixture is destroyed.
        program_.waitForFinished(5000);
    }

    // Connects and signs in as the given user, the request's ID in its header.
    void signIn(TSockClient& client, const std::string& user, TCmdPacket& reply) {
        // The ASSERT macros return from this helper only, not from the test, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(client.Connect(2000));
        client.UserID = user;
        // The one packet serves both ways: it is set up as the sign-in request (2,1), sent, and
        // then overwritten by the reply the caller inspects.
        reply.Init(2, 1);
        ASSERT_EQ(client.SendPacket(reply), 1);
        ASSERT_EQ(client.ReceivePacket(reply), 1);
    }
    // A connection that speaks as alice, whose session the peer takes without a sign-in.
    bool connectAsAlice(TSockClient& main) {
        // User number and ID are set before connecting, and no (2,1) is exchanged; requests sent
        // afterwards count as alice's.
        main.UserNo = peer::sample::AliceNo;
        main.UserID = "alice";
        return main.Connect(2000);
    }
    // Looks through everything printed since the start, so a text that came earlier is found at
    // once, and waiting for a line that was already printed once proves nothing new. It gives up
    // after 50 rounds of at most 100 ms, about 5 seconds; each chunk of output uses up a round
    // too.
    bool waitForOutput(const std::string& text) {
        for (int i = 0; i < 50 && output_.find(text) == std::string::npos; ++i) {
            // No event loop runs in these tests, so this call is what moves the child's data
            // along, including lines queued with write().
            program_.waitForReadyRead(100);
            output_ += program_.readAllStandardOutput().toStdString();
        }
        return output_.find(text) != std::string::npos;
    }

    int port_ = 0;
    int repoPort_ = 0;
    int messagePort_ = 0;
    // Declared before program_, so it is destroyed after it: the folder outlasts the process that
    // works in it.
    testsupport::TempDir repo_;
    QProcess program_;
    // Only ever appended to, by waitForOutput. Tests that search it directly see just what had
    // been read up to the last wait.
    std::string output_;
};

TEST_F(NetPeerProgram, ServesTheSampleSignInOnItsPortAndPushesWhatItIsTold) {
    TSockClient client("127.0.0.1", port_);
    TCmdPacket reply;
    ASSERT_NO_FATAL_FAILURE(signIn(client, "carol", reply));
    // The reply carries back the ID the request's header gave, and carol is herself.
    EXPECT_EQ(reply.Status, 1);
    // The client compares against the plain ID, not a scrambled one.
    EXPECT_EQ(reply.UserID, "carol");
    EXPECT_EQ(reply.UserNo, peer::sample::CarolNo);

    // Both lines go in with one write and only the second one's message is awaited. The peer takes
    // them in order, so by then the presence push is out as well and is the first packet to be
    // received.
    program_.write("presence bob 4\nmessage Hello\n");
    ASSERT_TRUE(waitForOutput("sent (4,4) on 1 connection(s)")) << output_;
    TCmdPacket presence;
    ASSERT_EQ(client.ReceivePacket(presence), 1);
    // Folds the command pair into one number, so (3,2) reads as 302 and a failure shows both parts
    // at once.
    EXPECT_EQ(presence.MainCmd * 100 + presence.SubCmd, 302);
    EXPECT_EQ(presence.UserNo, peer::sample::BobNo);
    EXPECT_EQ(presence.GetParams().ReadByte(), 4);
    TCmdPacket message;
    ASSERT_EQ(client.ReceivePacket(message), 1);
    EXPECT_EQ(message.MainCmd * 100 + message.SubCmd, 404);
    EXPECT_EQ(message.GetParams().ReadStringByName("MSG"), "Hello");
}

// A second peer on the machine had no message server, so nobody's presence changes went on.
TEST_F(NetPeerProgram, ItsMessageServerListensOnTheGivenPortThatThePresenceListNames) {
    // Searched without waiting: SetUp has read the output up to the listening message, and a
    // complaint about the message server would have to be in there by then.
    EXPECT_EQ(output_.find("no message server"), std::string::npos) << output_;
    TSockClient client("127.0.0.1", port_);
    TCmdPacket reply;
    ASSERT_NO_FATAL_FAILURE(signIn(client, "carol", reply));
    TCmdPacket presence(2, 7);
    // The presence list is asked for with the number the sign-in reply gave, so the sign-in has to
    // come first.
    presence.UserNo = reply.UserNo;
    ASSERT_EQ(client.SendPacket(presence), 1);
    ASSERT_EQ(client.ReceivePacket(presence), 1);
    // The default 0 can never equal the port that was handed out, so a reply without MSG_PORT
    // fails here.
    EXPECT_EQ(presence.GetParams().ReadIntegerByName("MSG_PORT", 0), messagePort_);
    // The name alone would not show that the server is up; a second connection proves that
    // something accepts on that port.
    EXPECT_TRUE(TSockClient("127.0.0.1", messagePort_).Connect(2000));
}

TEST_F(NetPeerProgram, TheProjectLookupNamesTheSeededSampleRepository) {
    // Relies on the program reporting the seeding no later than its listening message, as nothing
    // is awaited here.
    EXPECT_NE(output_.find("sample repository written to " + repo_.path()), std::string::npos)
        << output_;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(repo_.path() + "/Docs/Scans/scan-a.txt")));

    TSockClient main("127.0.0.1", port_);
    ASSERT_TRUE(main.Connect(2000));
    // 999 is the counterexample: a project the sample does not offer must come back disabled, with
    // port 0 and an empty address instead of the repository's.
    for (const int32_t prjNo : { peer::sample::ApolloPrjNo, 999 }) {
        TCmdPacket lookup(3, 21);
        lookup.GetParams().WriteBoolByName(true, "PRJ_VIEW");
        lookup.GetParams().WriteIntegerByName(prjNo, "PRJNO");
        ASSERT_EQ(main.SendPacket(lookup), 1);
        ASSERT_EQ(main.ReceivePacket(lookup), 1);
        TStreamData& reply = lookup.GetParams();
        const bool apollo = prjNo == peer::sample::ApolloPrjNo;
        EXPECT_EQ(reply.ReadBoolByName("ENABLED"), apollo) << prjNo;
        // The port must be the one given with --repo-port, which differs from run to run, so a
        // fixed answer would not pass.
        EXPECT_EQ(reply.ReadIntegerByName("REPO_SVR_PORT"), apollo ? repoPort_ : 0) << prjNo;
        EXPECT_EQ(reply.ReadStringByName("REPO_SVR_ADDR"), apollo ? "127.0.0.1" : "") << prjNo;
    }

    // The repository server has a port and connection of its own; the roots request (7,15) goes
    // there and not to the main server.
    TSockClient repository("127.0.0.1", repoPort_);
    ASSERT_TRUE(repository.Connect(2000));
    TCmdPacket roots(7, 15);
    roots.GetParams().WriteIntegerByName(peer::sample::ApolloPrjNo, "PRJNO");
    ASSERT_EQ(repository.SendPacket(roots), 1);
    ASSERT_EQ(repository.ReceivePacket(roots), 1);
    EXPECT_EQ(roots.Status, 1);
    EXPECT_EQ(roots.GetParams().ReadIntegerByName("CNT"), 2);
}

// One request on a connection of the sample's main server; its reply takes its place.
TCmdPacket& Exchange(TSockClient& client, TCmdPacket& packet) {
    // Non-fatal checks, because a function that returns a value cannot use ASSERT. After a failed
    // send or receive the caller still goes on, with whatever the packet then holds.
    EXPECT_EQ(client.SendPacket(packet), 1);
    // Cleared between sending and receiving, so that a failed receive leaves the caller with no
    // parameters instead of its own request, which could pass for a reply.
    packet.GetParams().Clear();
    EXPECT_EQ(client.ReceivePacket(packet), 1);
    // The reference is to the caller's own packet, so the reply lives as long as that packet and
    // is lost with the next exchange on it.
    return packet;
}

// A project as the program's project server sends it, in a tree of its own.
struct LoadedProject {
    int8_t status = 0;
    // Handed to the loader by address together with the tree. It is declared before the tree, so
    // it is destroyed after it.
    TPrjSvc service;
    std::unique_ptr<TTaskFullTree> tree = std::make_unique<TTaskFullTree>();
    // Stays null when the reply brought no TASKS stream, as for a project that was refused; check
    // it or the status before use.
    TTaskInfo* root = nullptr;
    // Walks the tree for the record with this number and returns null if there is none. The result
    // points to a record reached through this project's tree, so the LoadedProject must outlive
    // its use.
    TTaskInfo* Find(int32_t no) const {
        TTaskInfo* found = nullptr;
        tree->ForEach([&](TTaskFullNode* n) {
            // Nodes without a record are passed over, and a match already made is kept when a
            // later node does not fit.
            found = n->Record() && n->Record()->No == no ? n->Record() : found;
            return !found;
        });
        return found;
    }
};

// Asks the main server for the project (8,2) and builds its tree from the TASKS stream with the
// client's own loader. A new tree is made on each call, so loading again shows the peer's present
// state while trees loaded earlier keep the old one.
std::unique_ptr<LoadedProject> LoadProject(TSockClient& client, int32_t prjNo) {
    auto project = std::make_unique<LoadedProject>();
    project->service.PrjNo = prjNo;
    project->service.MainPrjNo = prjNo;
    TCmdPacket request(8, 2);
    request.GetParams().WriteIntegerByName(prjNo, "PRJNO");
    TCmdPacket& reply = Exchange(client, request);
    // Kept as a signed byte, so that a refusal compares as the negative number the tests expect,
    // such as -35.
    project->status = static_cast<int8_t>(reply.Status);
    plat::MemoryStream tasksBytes;
    reply.GetParams().Rewind();
    // A refusal is not an error here: without the stream the tree stays empty, root stays null,
    // and the caller judges the status.
    if (reply.GetParams().ReadStreamByName(tasksBytes, "TASKS")) {
        TStreamData tasks(tasksBytes);
        TLoginIdentity admin;
        admin.IsAdmin = true;
        project->root = TTaskTreeProc::LoadProject(*project->tree, &project->service, tasks, admin);
    }
    return project;
}

// What a user of the stand-alone peer sees stays one story: a change one dialog made is
// there at the next opening, a container made now has no past, the counts of unread logs
// are logs that open, and a project the list shows enabled opens.
TEST_F(NetPeerProgram, TheSampleStaysConsistentAcrossItsRequests) {
    TSockClient main("127.0.0.1", port_);
    ASSERT_TRUE(connectAsAlice(main));
    auto apollo = LoadProject(main, peer::sample::ApolloPrjNo);
    ASSERT_EQ(apollo->status, 1);
    ASSERT_NE(apollo->root, nullptr);
    // Checks each sample container against the sample's own logs. The Read flag must follow from
    // the count: true exactly when there are no logs, so a container with 3 logs has to arrive
    // unread.
    for (int32_t no = 1; no <= peer::sample::ApolloLastTaskNo; ++no) {
        const TTaskInfo* c = apollo->Find(no);
        ASSERT_NE(c, nullptr) << no;
        EXPECT_EQ(c->LogCount, static_cast<int32_t>(peer::SampleLogsOf(no).size())) << no;
        EXPECT_EQ(c->Read, c->LogCount == 0) << no;
    }

    // The colour dialog's change reaches the tree the next load sends.
    TTaskInfo* five = apollo->Find(5);
    TCmdPacket colours(8, 19);
    WriteChangeColorsParams(colours.GetParams(), 0x123456, 0x654321, { five });
    ASSERT_EQ(Exchange(main, colours).Status, 1);
    // Loads the project again, because the record behind "five" belongs to the earlier tree and
    // would not show what the peer stored. The temporary project lives to the end of this
    // statement, long enough for the pointer from Find.
    EXPECT_EQ(LoadProject(main, peer::sample::ApolloPrjNo)->Find(5)->FontColor, 0x123456);

    // A container made now: no history from before it was.
    TTaskInfoData fresh;
    fresh.Name = "Fresh";
    // Placed under container 5, which the loop above has already shown to exist if the sample
    // reaches that far.
    fresh.ParentNo = 5;
    TCmdPacket add(8, 4);
    WriteAddContainerRequest(add.GetParams(), fresh,
        { 2, peer::sample::ApolloPrjNo, peer::sample::ApolloMainPrjNo, false, "", "" });
    TCmdPacket& added = Exchange(main, add);
    ASSERT_EQ(added.Status, 1);
    const int32_t freshNo = added.GetParams().ReadIntegerByName("NO");
    // A number within the sample's range would clash with an existing container and bring that
    // one's history along.
    EXPECT_GT(freshNo, peer::sample::ApolloLastTaskNo);
    TCmdPacket history(8, 53);
    history.GetParams().WriteIntegerByName(peer::sample::ApolloPrjNo, "PRJNO");
    history.GetParams().WriteIntegerByName(freshNo, "TASKNO");
    TCmdPacket& past = Exchange(main, history);
    ASSERT_EQ(past.Status, 1);
    EXPECT_EQ(past.GetParams().ReadIntegerByName("CNT"), 0);

    // Every project the list shows enabled opens under its listed name; a disabled one not.
    for (const int32_t prjNo : { 41, peer::sample::DisabledPrjNo }) {
        SCOPED_TRACE(prjNo);
        TCmdPacket lookup(3, 21);
        lookup.GetParams().WriteBoolByName(true, "PRJ_VIEW");
        lookup.GetParams().WriteIntegerByName(prjNo, "PRJNO");
        TCmdPacket& where = Exchange(main, lookup);
        const bool enabled = prjNo != peer::sample::DisabledPrjNo;
        EXPECT_EQ(where.GetParams().ReadBoolByName("ENABLED"), enabled);
        const auto project = LoadProject(main, prjNo);
        EXPECT_EQ(project->status, enabled ? 1 : -35);
        // A missing root is turned into an empty name, so the disabled project can be compared
        // without dereferencing null.
        EXPECT_EQ(project->root ? project->root->Name : "", enabled ? "Project 41" : "");
    }
}

// A container as each view asks for it: the project tree (8,2), its log list (8,6), the
// coordination view (10,1), the search view (11,2) and My Containers of the main window
// (3,11); -1 where the view does not hold it.
struct ViewedContainer {
    // All start at -1, so a view that never mentions the container differs from one that shows it
    // with 0 logs.
    int32_t tree = -1, list = -1, team = -1, found = -1, mine = -1;
    std::string mineName;
};

// Gives -1 for a container the project lacks, which keeps it apart from 0, a container without
// logs.
int32_t CountIn(const LoadedProject& project, int32_t no) {
    const TTaskInfo* c = project.Find(no);
    return c ? c->LogCount : -1;
}

// The first page of an Apollo container's log list.
TLogListReply LogPage(TSockClient& main, int32_t no) {
    TCmdPacket page(8, 6);
    TLogListRequest asked;
    asked.PrjNo = peer::sample::ApolloPrjNo;
    asked.MainPrjNo = peer::sample::ApolloMainPrjNo;
    asked.TaskNo = no;
    asked.MR = asked.IR = true;
    WriteLogListRequest(page.GetParams(), asked, TSearchLogOption("alice"));
    return ReadLogListReply(Exchange(main, page).GetParams(), false);
}

// Sends five kinds of request over the same connection and picks the one container out of each
// reply. It changes nothing itself, so it can be called before and after a step to compare the
// two.
ViewedContainer View(TSockClient& main, int32_t no) {
    ViewedContainer v;
    v.tree = CountIn(*LoadProject(main, peer::sample::ApolloPrjNo), no);
    // Takes the total the reply states and not the number of heads in it, since only the first
    // page is asked for.
    v.list = LogPage(main, no).LogTotal;

    // The same member list builds the query and reads the reply, so the two must not drift apart.
    const std::vector<TCoordMember> members { { peer::sample::AliceNo, { 1 } },
        { peer::sample::BobNo, { 1 } }, { peer::sample::CarolNo, { 1 } } };
    TCmdPacket team(10, 1);
    WriteTeamTaskRequest(team.GetParams(), BuildTeamTaskQuery(members));
    TTeamTaskLoad load;
    TCmdPacket& teamReply = Exchange(main, team);
    teamReply.GetParams().Rewind();
    EXPECT_TRUE(ReadTeamTasksReply(teamReply.GetParams(), members, load));
    for (const auto& list : load.Tasks) {
        for (const auto& t : list) {
            // The view covers several members and can cover several projects, so project and
            // number both have to match. An earlier match is kept when a later entry does not fit.
            v.team = t->PrjNo == peer::sample::ApolloPrjNo && t->No == no ? t->LogCount : v.team;
        }
    }

    TCmdPacket search(11, 2);
    // Containers are searched and logs are not, since the count wanted here is the one on the
    // container's record.
    search.GetParams().WriteBoolByName(true, "TASK");
    search.GetParams().WriteBoolByName(false, "LOG");
    TStreamData prj;
    prj.WriteInteger(1);
    prj.WriteInteger(peer::sample::ApolloPrjNo);
    search.GetParams().WriteStreamByName(prj.Stream(), "PROJ");
    TCmdPacket& searchReply = Exchange(main, search);
    searchReply.GetParams().Rewind();
    for (auto& [prjNo, bytes] : ReadSearchReply(searchReply.GetParams()).Projects) {
        // Each project in the reply gets a tree of its own. The service's numbers are set before
        // loading, because the loader is handed the service.
        LoadedProject found;
        found.service.PrjNo = found.service.MainPrjNo = prjNo;
        TStreamData record(*bytes);
        record.Rewind();
        TLoginIdentity admin;
        admin.IsAdmin = true;
        found.root = TTaskTreeProc::LoadProject(*found.tree, &found.service, record, admin);
        // Overwritten for each project in the reply; Apollo is the only one asked for, so its
        // count is what remains.
        v.found = CountIn(found, no);
    }

    TCmdPacket check(3, 11);
    check.GetParams().WriteBoolByName(true, "RES");
    check.GetParams().WriteBoolByName(true, "ADMIN");
    check.GetParams().WriteLongStringByName("1", "GRPNO");
    TLoginIdentity alice;
    alice.UserNo = peer::sample::AliceNo;
    alice.IsAdmin = true;
    TChangeCheckReply changes;
    TCmdPacket& checkReply = Exchange(main, check);
    checkReply.GetParams().Rewind();
    ReadChangeCheckReply(checkReply.GetParams(), alice, changes);
    // The only place that also keeps the name, so that the rename test can see whether My
    // Containers follows it.
    for (const auto& t : changes.MyTasks) {
        if (t->No == no) {
            v.mine = t->LogCount;
            v.mineName = t->Name;
        }
    }
    return v;
}

// One container, one count: whatever the requests did to its logs, every view counts the
// logs its list holds, and My Containers names it as it is named now.
TEST_F(NetPeerProgram, EveryViewCountsTheLogsAContainersListHolds) {
    TSockClient main("127.0.0.1", port_);
    ASSERT_TRUE(connectAsAlice(main));
    // Compares the other four views with the list's total and names the step and container in any
    // failure. It returns what it saw, so that a caller can also check how the count moved from
    // step to step.
    const auto same = [&main](int32_t no, const char* step) {
        SCOPED_TRACE(std::string(step) + ", container " + std::to_string(no));
        const ViewedContainer v = View(main, no);
        EXPECT_EQ(v.tree, v.list);
        EXPECT_EQ(v.team, v.list);
        EXPECT_EQ(v.found, v.list);
        EXPECT_EQ(v.mine, v.list);
        return v;
    };
    constexpr int32_t five = 5;
    constexpr int32_t eight = 8;
    const int32_t before = same(five, "as the sample starts").list;
    // Views that all said 0 would agree without proving much, so container 5 must have logs.
    // Container 8 must have none, so that whatever it shows later came from the move.
    ASSERT_GT(before, 0);
    ASSERT_EQ(same(eight, "as the sample starts").list, 0);

    // A changed icon: one log more, as the client counts it.
    auto apollo = LoadProject(main, peer::sample::ApolloPrjNo);
    TIconChange icon;
    icon.status = 3;
    icon.bits = 1u << 5;
    TTaskClassIDList classes;
    std::vector<bool> flags;
    TCmdPacket change(8, 38);
    WriteChangeIconsParams(change.GetParams(), icon, classes, { apollo->Find(five) }, flags);
    ASSERT_EQ(Exchange(main, change).Status, 1);
    // A step may agree in every view and still be lost, so the count is also compared with the one
    // from the start: with 4 logs before, 5 are expected now.
    EXPECT_EQ(same(five, "after the icon").list, before + 1);

    // Logs moved from the sample's container into one without any, then a rename.
    TLogListReply listed = LogPage(main, peer::sample::LogsTaskNo);
    // Points into listed.Heads, so that reply must stay alive and unchanged until the move request
    // is written.
    std::vector<TTaskLogHead*> threads;
    for (TTaskLogHead& head : listed.Heads) {
        // Takes the first two heads that start a thread; replies, with a depth above 0, are not
        // picked on their own.
        if (head.ReplyDepth == 0 && threads.size() < 2) {
            threads.push_back(&head);
        }
    }
    ASSERT_EQ(threads.size(), 2u);
    TLogTransfer move;
    // Source and target are the same project on this same peer; only the container number differs.
    move.TargetHost = "127.0.0.1";
    move.TargetPort = port_;
    move.TargetPrjNo = move.SrcPrjNo = peer::sample::ApolloPrjNo;
    move.TargetMainPrjNo = move.SrcMainPrjNo = peer::sample::ApolloMainPrjNo;
    move.TargetTaskNo = eight;
    TCmdPacket moveLogs(8, 17);
    WriteMoveLogsRequest(moveLogs.GetParams(), move, peer::sample::LogsTaskNo, threads);
    ASSERT_EQ(Exchange(main, moveLogs).Status, 1);
    // At least 2 and not exactly 2: two threads were moved, and this leaves room for replies that
    // belong to them.
    EXPECT_GE(same(eight, "after the move").list, 2);
    // The container the logs left must agree in all views too, not just the one that received
    // them.
    same(peer::sample::LogsTaskNo, "after the move");

    TCmdPacket rename(8, 32);
    // This request spells its names PRJ_NO, PRJ_PNO and TASK_NO, unlike the PRJNO and TASKNO of
    // the requests above.
    rename.GetParams().WriteIntegerByName(peer::sample::ApolloPrjNo, "PRJ_NO");
    rename.GetParams().WriteIntegerByName(peer::sample::ApolloMainPrjNo, "PRJ_PNO");
    rename.GetParams().WriteIntegerByName(five, "TASK_NO");
    rename.GetParams().WriteIntegerByName(0, "OWNERNO");
    rename.GetParams().WriteBoolByName(false, "GRPOWNER");
    // The old name travels along with the new one, so it has to be what the container is called at
    // this point.
    rename.GetParams().WriteStringByName("Container 5", "OLDNAME");
    rename.GetParams().WriteStringByName("Container 5 M", "NEWNAME");
    ASSERT_EQ(Exchange(main, rename).Status, 1);
    EXPECT_EQ(same(five, "after the rename").mineName, "Container 5 M");
}

TEST_F(NetPeerProgram, AnswersWhichProjectASampleContainerBelongsTo) {
    // Handed over without a call to Connect, unlike the clients of the other tests;
    // FindProjectOfTask is given its time limits as arguments.
    TSockClient session("127.0.0.1", port_);
    std::vector<std::string> boxes;
    // Records the message boxes instead of showing them, as caption and text joined by a bar, so
    // the test can check that there was exactly one or none.
    const auto box = [&boxes](const std::string& text, const std::string& caption) {
        boxes.push_back(caption + "|" + text);
    };
    EXPECT_EQ(FindProjectOfTask(session, peer::sample::ApolloMainPrjNo, 5, box, 2000, 2000),
        peer::sample::ApolloPrjNo);
    EXPECT_TRUE(boxes.empty());
    // One past the last sample number is sure to be unknown while no container has been added; the
    // answer is -1 together with one error box.
    EXPECT_EQ(FindProjectOfTask(session, peer::sample::ApolloMainPrjNo,
                  peer::sample::ApolloLastTaskNo + 1, box, 2000, 2000),
        -1);
    EXPECT_EQ(boxes, std::vector<std::string> { "Error|Get Project Detail Fail" });
}

// A container moved into the sub-project is reached by its address there.
TEST_F(NetPeerProgram, AContainerMovedIntoTheSubProjectIsFoundThere) {
    TSockClient main("127.0.0.1", port_);
    ASSERT_TRUE(connectAsAlice(main));
    // Makes sure the target project opens at all, so that a failure further down is about the
    // move.
    ASSERT_EQ(LoadProject(main, peer::sample::LanderPrjNo)->status, 1);
    constexpr int32_t moved = peer::sample::ApolloLastTaskNo;
    TCmdPacket move(8, 16);
    TStreamData& p = move.GetParams();
    p.WriteIntegerByName(peer::sample::ApolloPrjNo, "SRC_PRJ");
    p.WriteIntegerByName(peer::sample::LanderPrjNo, "TARGET_PRJ");
    p.WriteBoolByName(false, "NEW_OWNER");
    p.WriteStringByName("0|", "Tar_ADDR_NOs");
    p.WriteStringByName("Apollo Lander\\", "Tar_ADDRESS");
    p.WriteIntegerByName(0, "Tar_Parent");
    p.WriteIntegerByName(0, "Tar_Order");
    // Announces one container. The four values after it carry no names and are told apart by
    // position alone, so their order must stay: number, name, then the two long strings.
    p.WriteIntegerByName(1, "CNT");
    p.WriteInteger(moved);
    p.WriteString("Container 40");
    p.WriteLongString("Apollo\\");
    p.WriteLongString("0|");
    ASSERT_EQ(Exchange(main, move).Status, 1);
    TSockClient session("127.0.0.1", port_);
    std::vector<std::string> boxes;
    const auto box = [&boxes](const std::string& text, const std::string&) { boxes.push_back(text); };
    // The lookup still names the main project, as before the move, yet must now answer with the
    // sub-project's number.
    EXPECT_EQ(FindProjectOfTask(session, peer::sample::ApolloMainPrjNo, moved, box, 2000, 2000),
        peer::sample::LanderPrjNo);
    EXPECT_TRUE(boxes.empty());
}

// Tries three switches with four bad values each, twelve runs in all. 0 and 65536 lie just outside
// the range of usable ports, and the other two are no numbers.
TEST(NetPeerProgramSwitches, BadPortIsRefusedWithTheUsage) {
    for (const char* name : { "--port", "--message-port", "--repo-port" }) {
        for (const char* port : { "0", "65536", "x", "" }) {
            QProcess program;
            program.start(QStringLiteral(QUOV_PEER_PROGRAM), { name, QString::fromLatin1(port) });
            // A program that accepted the port would go on serving and never finish, so it fails
            // here by the time limit.
            ASSERT_TRUE(program.waitForFinished(testsupport::kHangGuardMs)) << name << port;
            EXPECT_EQ(program.exitCode(), 2) << name << port;
            EXPECT_TRUE(program.readAllStandardError().startsWith("Usage: quov-peer"))
                << name << port;
        }
    }
}

TEST_F(NetPeerProgram, LockAndUnlockFromItsInputReachTheSignedInClients) {
    TSockClient client("127.0.0.1", port_);
    TCmdPacket reply;
    ASSERT_NO_FATAL_FAILURE(signIn(client, "alice", reply));

    // The first line names no root and must send nothing: the first packet the client receives
    // below is already the lock of Docs. The last line writes "docs" in small letters and must
    // still find the same root.
    program_.write("lock Nowhere\nlock Docs\nunlock docs\n");
    ASSERT_TRUE(waitForOutput("no root Nowhere")) << output_;
    // Awaits the answer to the last line, by which time all three have been handled.
    ASSERT_TRUE(waitForOutput("docs unlocked")) << output_;
    // The pushes must arrive in the order of the lines, the lock first and then the unlock.
    for (const bool locked : { true, false }) {
        TCmdPacket push;
        ASSERT_EQ(client.ReceivePacket(push), 1);
        EXPECT_EQ(push.MainCmd * 100 + push.SubCmd, 411);
        TStreamData& params = push.GetParams();
        EXPECT_EQ(params.ReadIntegerByName("MAINPRJNO"), peer::sample::ApolloPrjNo);
        EXPECT_EQ(params.ReadIntegerByName("ROOTNO"), 2) << "Archive comes first";
        EXPECT_EQ(params.ReadBoolByName("LOCKED"), locked);
    }
}

// One request and its reply on a connection of its own, as bytes: the sign-in's ID goes out
// scrambled as the test says, not as this process's settings would scramble it.
std::optional<peer::Packet> ExchangeRaw(int port, const peer::Packet& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Whole seconds only, so kHangGuardMs has to be at least 1000: a timeout of zero would mean
    // waiting without end.
    const timeval guard { testsupport::kHangGuardMs / 1000, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    const std::string frame = peer::EncodeFrame(peer::EncodePacket(request), 1, true);
    std::string got;
    // The size is the total that "got" should hold, not how much more to read. The first call asks
    // for the header, the second for header plus body, and bytes already there count. It never
    // takes more than is missing.
    const auto readUpTo = [&](size_t size) {
        char buffer[4096];
        while (got.size() < size) {
            const ssize_t n = recv(fd, buffer, std::min(sizeof buffer, size - got.size()), 0);
            // 0 means the peer closed the connection, below 0 an error or the timeout; either way
            // the reply is incomplete and the result stays empty.
            if (n <= 0) {
                return false;
            }
            got.append(buffer, static_cast<size_t>(n));
        }
        return true;
    };
    std::optional<peer::Packet> reply;
    // The && chain stops at the first step that fails. MSG_NOSIGNAL turns a connection closed by
    // the peer into an error return, where SIGPIPE would end the whole test program. A send that
    // takes only part of the frame counts as failed.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size())
        && readUpTo(peer::HeaderSize)) {
        const auto header = peer::DecodeHeader(got);
        // Bounds the announced body to less than 1 MiB (1 << 20 is 1048576), so a garbled length
        // does not keep the test reading until the timeout.
        if (header && header->length < (1 << 20) && readUpTo(peer::HeaderSize + header->length)) {
            const std::string wire = got.substr(peer::HeaderSize);
            // Inflating and decoding can each fail, and both failures end as an empty reply, the
            // same as no answer at all.
            const auto body = header->compressed ? peer::Inflate(wire) : std::optional(wire);
            reply = body ? peer::DecodePacket(*body) : std::nullopt;
        }
    }
    // Reached on success and failure alike, as nothing above returns from the function itself;
    // only the lambda has early returns.
    close(fd);
    return reply;
}

// A site's own scrambling in "Conf/Config.ini" beside the peer and the client: a sign-in as
// alice scrambled with it was refused with -31 ("Please check your ID"), the peer knowing
// the built-in key only. The peer program runs from a folder of its own with the settings
// beside it; the ID is scrambled as the client does with the settings it reads from them.
TEST(NetPeerProgramSettings, TheSignInIsScrambledWithTheSiteSettingsBesideThePeer) {
    // The first two rows share one file and differ only in how the ID is scrambled, which shows
    // that the file replaces the built-in settings and does not add to them. The third must be
    // read despite another section before it, different letter case, spaces and CRLF line ends. In
    // the row with SHIFT=x, the built-in scrambling must still be accepted.
    const struct {
        const char* ini; // nullptr: no Conf/Config.ini
        bool builtInScrambling; // the ID scrambled with the built-in settings, not the file's
        int status;
    } cases[] = {
        { "[SCRAMBLE]\nKEY=AbCdEfGh\nSHIFT=-7\n", false, 1 },
        { "[SCRAMBLE]\nKEY=AbCdEfGh\nSHIFT=-7\n", true, -31 },
        { "[PATH]\nUSER_DATA=%APPDATA%\\Vantorelle\\\r\n[scramble]\r\n key = "
          "Z\xC3\xBCrich\xE2\x82\xAC \r\n"
          "Shift = 250\r\n",
            false, 1 },
        { "[SCRAMBLE]\nSHIFT=3\n", false, 1 },
        { "[SCRAMBLE]\nKEY=\nSHIFT=x\n", true, 1 },
        { nullptr, true, 1 },
    };
    for (const auto& c : cases) {
        const std::string label = c.ini ? c.ini : "no settings";
        testsupport::TempDir folder;
        const QString program = QString::fromStdString(folder.file("quov-peer"));
        // The copy gives the program a folder of its own, so that it finds this row's settings
        // beside it. QFile::copy carries the permissions over, so the copy can be run.
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUOV_PEER_PROGRAM), program));
        const std::string ini = folder.file("Conf/Config.ini");
        if (c.ini) {
            // The Conf folder has to be there before the file can be written into it. For a null
            // row neither is made.
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.file("Conf"))));
            ASSERT_TRUE(testsupport::WriteFileBytes(ini, c.ini));
        }
        int port = 0;
        int otherPorts[2] = {};
        {
            peer::RefusingPort free; // ports nobody listens on, given back at once
            peer::RefusingPort freeRepo;
            peer::RefusingPort freeMessages;
            port = free.Port();
            otherPorts[0] = freeRepo.Port();
            otherPorts[1] = freeMessages.Port();
        }
        QProcess peerProgram;
        peerProgram.start(program,
            { "--port", QString::number(port), "--repo",
                QString::fromStdString(folder.file("repo")), "--repo-port",
                QString::number(otherPorts[0]), "--message-port", QString::number(otherPorts[1]) });
        ASSERT_TRUE(peerProgram.waitForStarted(testsupport::kHangGuardMs)) << label;
        std::string output;
        for (int i = 0; i < 200 && output.find("listening on") == std::string::npos; ++i) {
            peerProgram.waitForReadyRead(100);
            output += peerProgram.readAllStandardOutput().toStdString();
        }
        // Checked before anything connects, because ExchangeRaw tries just once and would give an
        // empty reply if the peer were not ready.
        ASSERT_NE(output.find("listening on"), std::string::npos) << label << output;

        // The client's scrambling, with the settings it reads from the file.
        const TScrambleSettings settings = ReadScrambleSettings(c.builtInScrambling ? "" : ini);
        TEncDecString codec;
        codec.Key = settings.Key;
        codec.SetShift(settings.Shift);
        // The plain ID goes in here, after key and shift are set, and Text() below gives the
        // scrambled form for the packet.
        codec.SetText("alice");
        peer::Packet signIn;
        signIn.mainCmd = 2;
        signIn.subCmd = 1;
        signIn.userId = codec.Text();
        const auto reply = ExchangeRaw(port, signIn);
        // The peer is stopped before the checks, because a failing ASSERT_TRUE leaves the test at
        // once, and the folder it runs from is removed with this scope.
        peerProgram.kill();
        peerProgram.waitForFinished(5000);
        ASSERT_TRUE(reply) << label;
        EXPECT_EQ(reply->status, c.status) << label;
        // A refused sign-in has no user to compare, so the number is checked only for the accepted
        // rows. It shows that the ID was unscrambled to alice and not merely let through.
        if (c.status == 1) {
            EXPECT_EQ(reply->userNo, peer::sample::AliceNo) << label;
        }
    }
}

} // namespace
