/*
 * Drives a TSockClientMain through sign-in and sign-out against a peer::TestPeer that answers from
 * scripted replies, and checks the result on both ends. On the client's side a FakeView records
 * pages, progress, errors and caption; on the server's side the journal shows which requests came,
 * in which order and with which bytes. The first fixture scripts single replies for refusals,
 * timeouts, cancel and caching. The second installs a sample organisation and runs whole sessions,
 * with real teams and messaging behind the window. The last one builds the program's settings and
 * session anew for each case, over paths that cannot be used. In each fixture the client comes
 * after the server, view, window and settings it refers to, so it is destroyed before them.
 */
#include "client/detail/srcLogBody.h"
#include "client/messaging/srcMemoText.h"
#include "client/messaging/srcMessagingControllers.h"
#include "client/session/MessengerTreeBuddy.h"
#include "client/session/MessengerTreeRoleGroup.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcMainSocket.h"
#include "client/session/srcTaskClassID.h"
#include "client/tasks/srcTeams.h"
#include "foundation/Unit_EncDec.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "platform/ui/RichViewControl.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/LogsTabFixture.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/SubsystemStubs.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/GuiThreadWatch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>

using namespace testsupport;

namespace {

// Stands in for the sign-in page. It stores what it is told, and its three hooks run inside the
// call that triggers them, so a test can look at the client or call back into it in the middle of
// a sign-in.
struct FakeView : TSignInView {
    void ShowSignInInput(bool, bool, const std::string&, const std::string&) override {
        ++inputPages;
    }
    void ShowSignInProgressPage() override {
        ++progressPages;
        if (onProgressPage) {
            onProgressPage();
        }
    }
    std::function<void()> onProgressPage;
    void SetSignInStatusText(const std::string& text) override { status = text; }
    void SetSignInProgress(int64_t maximum, int64_t position) override {
        progress.emplace_back(maximum, position);
        // Sticky: one report from another thread turns the flag false for good, so a test can
        // check it once after the sign-in has ended.
        progressOnGuiThread = progressOnGuiThread
            && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    std::vector<std::pair<int64_t, int64_t>> progress;
    bool progressOnGuiThread = true;
    void SetCaption(const std::string& text) override { caption = text; }
    void SetMainTimerInterval(int ms) override { timerMs = ms; }
    void ShowSignInError(const std::string& text, const std::string& cap) override {
        // Caption and text are joined into one string, so one comparison covers both: a box with
        // caption "Error" and text "Login Error" is kept as "Error|Login Error".
        errors.push_back(cap + "|" + text);
        if (onError) {
            onError();
        }
    }
    void ShowSignedIn(bool) override { }
    void ClickSignIn() override {
        ++clicks;
        if (onClick) {
            onClick();
        }
    }
    int clicks = 0;
    std::function<void()> onClick;
    int inputPages = 0;
    int progressPages = 0;
    int timerMs = 0;
    std::string status;
    std::string caption;
    std::vector<std::string> errors;
    std::function<void()> onError;
};

struct FakeMainWindow : StubSessionMainWindow {
    void ClearSessionViews() override { ++cleared; }
    int cleared = 0;
};

// Builds an answer to main command 2 for user 7. Without params the packet has none at all, which
// is not the same as passing std::string(), where they are present but empty. Tests that need
// another user overwrite the number afterwards.
peer::Packet SignInReply(uint16_t sub, int8_t status, std::optional<std::string> params = {}) {
    peer::Packet p;
    p.mainCmd = 2;
    p.subCmd = sub;
    p.status = status;
    p.userNo = 7;
    p.params = std::move(params);
    return p;
}

class NetSignInTest : public ::testing::Test {
protected:
    // The order of the members matters here. XDG_DATA_HOME is set by dataHome_ before config_ is
    // constructed, so the files of a test land in its own temporary folder, and tree_ exists
    // before users_ wraps it.
    NetSignInTest()
        : dataHome_("XDG_DATA_HOME", home_.path())
        , users_(tree_)
        , client_(server_.Host(), server_.Port(), view_, mainWindow_, config_, users_, nullptr) {
        config_.Server.Host = server_.Host();
        config_.Server.Port = server_.Port();
        // Long limits by default, so that a slow machine does not fail a test that is not about
        // time. Tests that wait for a timeout set shorter ones before they sign in.
        client_.SetTimeouts(testsupport::kHangGuardMs, testsupport::kHangGuardMs);
    }

    // Describes the fields of one request as "name:type", such as "P_VER:4". A missing entry, a
    // packet without params or a record that does not parse gives an empty list, so the caller's
    // comparison fails with a readable message instead of a crash.
    std::vector<std::string> fieldNames(int connection, size_t index) {
        std::vector<std::string> names;
        const auto journal = server_.Journal(connection);
        if (index < journal.size() && journal[index].packet && journal[index].packet->params) {
            const auto fields = peer::ParseRecord(*journal[index].packet->params);
            for (const auto& f : fields.value_or(std::vector<peer::Field> {})) {
                names.push_back(f.name + ":" + std::to_string(f.type));
            }
        }
        return names;
    }

    TempDir home_;
    ScopedEnv dataHome_;
    peer::TestPeer server_;
    FakeView view_;
    FakeMainWindow mainWindow_;
    TClientConfig config_;
    QTreeWidget tree_;
    TMessengerTree users_;
    TSockClientMain client_;
};

TEST_F(NetSignInTest, RefusedSignInShowsItsMessageAndReturnsToSignInPage) {
    const struct {
        int8_t status;
        std::string firstLine;
    } cases[] = {
        { -31, "Error|Please check your ID" },
        { -32, "Error|Please check your password" },
        { -33, "Error|An upgrade is available from the server.\r\n" },
        { -35, "Error|Login Error" },
    };
    // The same client is used for each status, so a case also shows that the refusal before it
    // left the client able to sign in again. The errors are cleared each time because the check
    // expects exactly one.
    for (const auto& c : cases) {
        server_.SetReply(2, 1, { peer::Step::Reply(SignInReply(1, c.status)) });
        view_.errors.clear();
        EXPECT_FALSE(client_.SignIn("alice", "secret", ""));
        ASSERT_EQ(view_.errors.size(), 1u) << int(c.status);
        // Compares the beginning alone, since a message may go on after its first line. The -33
        // text shows this: its expected part ends with a line break.
        EXPECT_EQ(view_.errors[0].substr(0, c.firstLine.size()), c.firstLine);
        // State 1 is the sign-in page. Other tests here see 2 while a sign-in is under way and 3
        // once it has succeeded.
        EXPECT_EQ(client_.State(), 1);
        EXPECT_EQ(view_.caption, "Vantorelle - Logon");
        EXPECT_EQ(view_.timerMs, 30000);
    }
}

TEST_F(NetSignInTest, ProgressFollowsAReplyOnTheGuiThread) {
    // Random bytes: the frame is compressed, and they stay about as large.
    std::string padding(200000, '\0');
    // The fixed seed gives the same bytes in each run, so the compressed size does not vary from
    // one run to the next.
    std::mt19937 random(7);
    for (char& c : padding) {
        c = static_cast<char>(random());
    }
    // The reply is a refusal (-31), so the sign-in ends with this one large packet and the last
    // progress report belongs to it.
    server_.SetReply(2, 1,
        { peer::Step::Reply(
            SignInReply(1, -31, peer::RecordWriter().Long(padding, "PAD").Bytes())) });
    EXPECT_FALSE(client_.SignIn("alice", "secret", ""));
    EXPECT_TRUE(view_.progressOnGuiThread);
    ASSERT_GE(view_.progress.size(), 2u);
    // The first report must be 0 of 0, before a size is known, and the last one must have reached
    // its maximum. The limit of 150000 leaves room below the 200000 bytes of padding, as the exact
    // size on the wire is not fixed here.
    EXPECT_EQ(view_.progress.front(), std::make_pair(int64_t { 0 }, int64_t { 0 }));
    const auto [maximum, position] = view_.progress.back();
    EXPECT_GT(maximum, 150000);
    EXPECT_EQ(position, maximum);
}

TEST_F(NetSignInTest, SignInRequestCarriesVersionAndEncodedFieldsInOrder) {
    server_.SetReply(2, 1, { peer::Step::Reply(SignInReply(1, -31)) });
    client_.SignIn("  alice ", "secret", "");
    // The sign-in has returned by now, but the journal belongs to the server. Waiting for one
    // entry on connection 0 keeps journal[0] from being read before it is there.
    ASSERT_TRUE(server_.WaitJournal(0, 1));
    const auto journal = server_.Journal(0);
    ASSERT_TRUE(journal[0].packet);
    EXPECT_EQ(journal[0].packet->mainCmd, 2);
    EXPECT_EQ(journal[0].packet->subCmd, 1);
    // SWITCH and SWITCH_ID are expected although the third argument of SignIn is empty: the
    // request has the same five fields either way, and their order is part of the check.
    EXPECT_EQ(fieldNames(0, 0),
        (std::vector<std::string> { "P_VER:4", "ID:7", "PW:7", "SWITCH:5", "SWITCH_ID:7" }));
    // Named int32 132, then the named encoded ID.
    EXPECT_EQ(Hex(journal[0].packet->params->substr(0, 14)),
        Hex(Bytes("24 05 50 5F 56 45 52 84 00 00 00 27 02 49")));
}

TEST_F(NetSignInTest, CachedUsersAreRewrittenOnlyWhenServerSendsData) {
    constexpr int32_t serverAge = 0x586F528F;
    // No reply is scripted for (2,3), so both sign-ins below run into the time limit. The short
    // second value keeps that wait small.
    client_.SetTimeouts(2000, 300);
    // A users record of no user: the cache is offered by its age only when it reads whole.
    const std::string cached = peer::RecordWriter().Integer(0, "CNT").Bytes();
    server_.SetReply(2, 1, { peer::Step::Reply(SignInReply(1, 1, std::string())) });
    server_.SetReply(2, 2,
        { peer::Step::Reply(SignInReply(2, 1,
            peer::RecordWriter()
                .Integer(serverAge, "FileAge")
                .Record(cached, "Data")
                .Bytes())) });
    EXPECT_FALSE(client_.SignIn("alice", "secret", "")); // stops later: no (2,3) answer
    const std::string usersFile = config_.GetUsersFile();
    // The sign-in as a whole failed, yet the users file stays: it is written and dated when the
    // (2,2) reply is handled, before the step that gets no answer.
    EXPECT_EQ(ReadFileBytes(usersFile), cached);
    EXPECT_EQ(GetFileAge(usersFile), serverAge);

    // An age of 0 with empty Data is how the server says that the client's copy is current.
    // Writing this reply to disk would replace the good cache with an empty file, which the next
    // check would show.
    server_.SetReply(2, 2,
        { peer::Step::Reply(SignInReply(
            2, 1, peer::RecordWriter().Integer(0, "FileAge").Record("", "Data").Bytes())) });
    client_.SignIn("alice", "secret", "");
    EXPECT_EQ(ReadFileBytes(usersFile), cached);
    std::vector<int64_t> offered;
    // Goes over all connections, because each sign-in opens its own and the two offers are
    // therefore in different journals.
    for (int c = 0; c < server_.Connections(); ++c) {
        for (const auto& r : server_.Journal(c)) {
            if (r.packet && r.packet->subCmd == 2) {
                const auto fields = peer::ParseRecord(*r.packet->params);
                ASSERT_TRUE(fields && peer::FindNamed(*fields, "FileAge"));
                offered.push_back(peer::FindNamed(*fields, "FileAge")->AsInt());
            }
        }
    }
    // -1 is sent when there is no cache yet. The second sign-in offers the age the server gave
    // with the first reply, which shows that the age was stored with the file and read back from
    // it.
    EXPECT_EQ(offered, (std::vector<int64_t> { -1, serverAge }));
}

TEST_F(NetSignInTest, CancelDuringSilentReplyReturnsQuicklyWithoutMessage) {
    // Only the cancel can end the silent sign-in in time.
    client_.SetTimeouts(testsupport::kHangGuardMs, 4 * testsupport::kHangGuardMs);
    // The timer can fire only if SignIn keeps the event loop of this thread running while it
    // waits. If it blocked, the cancel would come too late and the elapsed time would fail the
    // check.
    QTimer::singleShot(200, [this] { client_.CancelSignIn(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(client_.SignIn("alice", "secret", ""));
    EXPECT_LT(clock.elapsed(), testsupport::kHangGuardMs);
    EXPECT_TRUE(view_.errors.empty());
    EXPECT_EQ(client_.State(), 1);
}

TEST_F(NetSignInTest, SilentServerTimesOutWhileWindowKeepsTicking) {
    client_.SetTimeouts(2000, 500);
    testsupport::GuiThreadWatch watch;
    // Starts as true so that the test also fails when the second SignIn never runs: only a call
    // that really returned false can change it.
    bool secondResult = true;
    // Enter again once the first sign-in is under way.
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (client_.State() == 2) {
            // Stopped before the nested SignIn, not after it. That call could run the event loop
            // too, and a timer still ticking would then enter this function again.
            again.stop();
            secondResult = client_.SignIn("alice", "secret", "");
        }
    });
    again.start(5);
    EXPECT_FALSE(client_.SignIn("alice", "secret", ""));
    watch.Stop();
    EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
    EXPECT_FALSE(secondResult) << "a second Enter during the sign-in is ignored";
    // The refused second call must not have reached the network, so the server has seen one
    // connection, and the one error below comes from the first sign-in timing out.
    EXPECT_EQ(server_.Connections(), 1);
    ASSERT_EQ(view_.errors.size(), 1u);
    EXPECT_EQ(view_.errors[0], "Error|Login Error");
}

TEST_F(NetSignInTest, AutoSignInTickDuringOpenBoxDoesNotOpenAnother) {
    client_.SetAutoSignInPending(true);
    int boxes = 0;
    // The click finds no saved password and opens its box; the timer ticks on meanwhile.
    view_.onClick = [&] {
        // The two calls inside the click stand for timer ticks behind an open box. If a tick could
        // click again, each click would lead to two more and the recursion would not end, so the
        // count of 1 shows that the client blocks ticks while a click is being handled.
        ++boxes;
        client_.TryAutoSignIn();
        client_.TryAutoSignIn();
    };
    client_.TryAutoSignIn();
    EXPECT_EQ(boxes, 1);
    client_.TryAutoSignIn(); // a later tick, after the box was answered
    // The block ends with the click. While auto sign-in is still pending the next tick clicks
    // again, giving 2, and once pending is false a further tick leaves the count at 2.
    EXPECT_EQ(boxes, 2);
    client_.SetAutoSignInPending(false);
    client_.TryAutoSignIn();
    EXPECT_EQ(boxes, 2);
}

TEST_F(NetSignInTest, OverlongIdOrPasswordIsRefusedBeforeConnecting) {
    // The limit lies between these two: 63 characters pass and 64 are refused, for the ID and the
    // password alike. The refusal shows an error but opens no connection.
    const std::string sixtyFour(64, 'x');
    const std::string sixtyThree(63, 'x');
    EXPECT_FALSE(client_.SignIn(sixtyFour, "pw", ""));
    EXPECT_FALSE(client_.SignIn("id", sixtyFour, ""));
    EXPECT_EQ(server_.Connections(), 0);
    EXPECT_EQ(view_.errors.size(), 2u);
    EXPECT_TRUE(CheckSignInText(sixtyThree, sixtyThree).empty());
}

// The session's parts as the main window gives them: its own teams; the messaging subsystem
// over a contact view of the test's own follows through the session.
struct WiredMainWindow : StubSessionMainWindow {
    // The window keeps references to the users and the settings, so both must outlive it. Since
    // contactView is declared before messaging, the view exists when messaging is built on it and
    // is destroyed after it.
    WiredMainWindow(TMessengerTree& users, TClientConfig& config)
        : users_(users)
        , config_(config)
        , messaging(contactView, users, config) { }
    bool LoadTeams(TSockClient& c, int32_t group, TCmdPacket& p) override {
        // The login is put together at the moment of the call, since LoginUser, the user number
        // and the right to change owners are known only during a sign-in. The session must have
        // set them before it asks for the teams.
        const TTeamsLogin login { &users_, config_.LoginUser, c.UserNo, config_.CanChangeOwners };
        return teams.Load(c, group, p, p, login);
    }
    // The session's call to clear the task clipboard is used here to drop the teams. The sign-out
    // test depends on it when it expects a team count of 0.
    void ClearTaskClipboard() override { teams.ClearTeams(); }

    TMessengerTree& users_;
    TClientConfig& config_;
    QTreeWidget contactView;
    TMessagingControllers messaging;
    TTeams teams;
};

class NetSignInSampleTest : public ::testing::Test {
protected:
    // mainWindow_ is built from users_ and config_, and client_ from nearly everything else, so
    // these two stand last among the members. Moving them up would hand out references to objects
    // not yet constructed.
    NetSignInSampleTest()
        : dataHome_("XDG_DATA_HOME", home_.path())
        , users_(userView_)
        , groups_(&groupView_)
        , mainWindow_(users_, config_)
        , client_(server_.Host(), server_.Port(), view_, mainWindow_, config_, users_, &groups_,
              &ownGroups_) {
        config_.Server.Host = server_.Host();
        config_.Server.Port = server_.Port();
        client_.SetTimeouts(testsupport::kHangGuardMs, testsupport::kHangGuardMs);
        client_.SetSessionSubsystems(&mainWindow_.messaging, &mainWindow_.messaging);
        // With an ID given, the sample peer is set up for alice. Tests that sign in other users
        // install it again with {} so that the ID in the request decides.
        peer::InstallSampleOrganisation(server_, EncodeString("alice"));
    }

    // Every request of the connection as (main, sub).
    std::vector<std::pair<int, int>> commands(int connection) {
        std::vector<std::pair<int, int>> out;
        for (const auto& r : server_.Journal(connection)) {
            if (r.packet) {
                out.emplace_back(r.packet->mainCmd, r.packet->subCmd);
            }
        }
        return out;
    }

    TempDir home_;
    ScopedEnv dataHome_;
    peer::TestPeer server_;
    FakeView view_;
    TClientConfig config_;
    QTreeWidget userView_;
    QTreeWidget groupView_;
    TMessengerTree users_;
    TRoleGroupTree groups_;
    TIntArray ownGroups_;
    WiredMainWindow mainWindow_;
    TSockClientMain client_;
};

TEST_F(NetSignInSampleTest, SignInFillsSessionAndSignOutEmptiesIt) {
    ASSERT_TRUE(client_.SignIn("alice", "pw", "")) << testing::PrintToString(view_.errors);
    EXPECT_EQ(client_.State(), 3);
    EXPECT_EQ(client_.UserNo, peer::sample::AliceNo);
    EXPECT_EQ(client_.UserID, "alice");
    EXPECT_EQ(client_.UnitNo, 3);
    EXPECT_EQ(client_.SessionB, peer::sample::SessionB);
    // SessionA is not taken over as sent: it is derived from the server's value together with the
    // user number. SessionB, checked just above, is used as it comes.
    EXPECT_EQ(
        client_.SessionA, DeriveSessionValue(peer::sample::ServerSessionA, peer::sample::AliceNo));
    EXPECT_EQ(view_.caption, "Vantorelle - alice");
    EXPECT_TRUE(config_.IsAdmin && config_.CanChangeOwners && config_.IsTopCoordinator);
    EXPECT_EQ(config_.FontColor, 0x80);
    EXPECT_EQ(config_.BackColor, 16777215);

    EXPECT_EQ(users_.UserCount(), 3);
    EXPECT_EQ(users_.GroupCount(), 3);
    EXPECT_EQ(groups_.NodeCount(), 6);
    EXPECT_EQ(ownGroups_.ToCommaText(), "1,10,2"); // the alias of 10 adds nothing
    // Stops the test on null, as the next line reads through the pointer. LoginUser is the
    // signed-in user's entry, so it can be set only after the user list has been loaded.
    ASSERT_NE(config_.LoginUser, nullptr);
    EXPECT_EQ(config_.LoginUser->UserID, "alice");
    const struct {
        int32_t userNo;
        int presence;
    } presence[] = { { peer::sample::AliceNo, 3 }, { peer::sample::BobNo, 3 },
        { peer::sample::CarolNo, 4 } };
    for (const auto& p : presence) {
        ASSERT_NE(users_.FindUser(p.userNo), nullptr);
        EXPECT_EQ(users_.FindUser(p.userNo)->Presence, p.presence) << p.userNo;
    }
    EXPECT_EQ(mainWindow_.messaging.Contacts().GroupCount(), 2);
    EXPECT_EQ(mainWindow_.messaging.Contacts().BuddyCount(), 2);
    EXPECT_EQ(mainWindow_.teams.GetTeamCount(), 2);
    EXPECT_EQ(mainWindow_.messaging.Buddies().MsgAddr, peer::sample::MsgAddr);
    EXPECT_EQ(mainWindow_.messaging.Buddies().MsgPort, peer::sample::MsgPort);
    ASSERT_EQ(mainWindow_.messaging.MemoList().Memos().size(), 2u);
    EXPECT_EQ(mainWindow_.messaging.MemoList().Memos()[0]->Title, "Call bob");
    EXPECT_EQ(mainWindow_.messaging.MemoList().Memos()[1]->MonthMask, "FFFFFFFFFFFF");
    // Both memos share one start time, and an alarm is active exactly when its kind is not 0. The
    // title in the trace tells which memo failed.
    for (const auto& memo : mainWindow_.messaging.MemoList().Memos()) {
        SCOPED_TRACE(memo->Title);
        EXPECT_EQ(memo->DecodedStart, (TMemoAlarmStart { 2024, 3, 15, 10, 20 }));
        EXPECT_EQ(memo->AlarmActive, memo->AlarmKind != 0);
    }

    // The caches hold the server's data byte for byte, not a form rewritten by the client. The age
    // is kept too, because the next sign-in offers it to the server.
    EXPECT_EQ(ReadFileBytes(config_.GetUsersFile()), peer::SampleUsersFile());
    EXPECT_EQ(ReadFileBytes(config_.GetGroupsFile()), peer::SampleGroupsFile());
    EXPECT_EQ(ReadFileBytes(config_.GetClassIDFile()), peer::SampleClassesFile());
    EXPECT_EQ(GetFileAge(config_.GetUsersFile()), peer::sample::UsersAge);
    {
        // The sample's classes carry formula fields, bound by group name.
        TTaskClassIDFile classes;
        classes.LoadFromFile(config_.GetClassIDFile());
        ASSERT_EQ(classes.Classes.Count(), 3);
        const TTaskClassID* design = classes.Classes.GetItem(1);
        ASSERT_TRUE(design->FieldGroup);
        ASSERT_EQ(design->FieldGroup->FieldCount(), 3);
        const TFormulaField* cost = design->FieldGroup->GetField(2);
        EXPECT_EQ(cost->Kind, ffkCalculation);
        EXPECT_EQ(cost->Formula, "${Hours}*${Rate}");
        EXPECT_EQ(cost->Texts.Count(), 3);
        EXPECT_TRUE(design->FieldGroup->GetField(1)->ReadOnly);
        ASSERT_TRUE(classes.Classes.GetItem(2)->FieldGroup);
        EXPECT_EQ(classes.Classes.GetItem(2)->FieldGroup->FieldCount(), 2);
        EXPECT_EQ(classes.GlobalFormulas.Count(), 2);
    }

    // The whole exchange in order, compared as one list. The table below uses positions in this
    // list: index 5, for example, is (2,5), which carries the group number 10.
    EXPECT_EQ(commands(0),
        (std::vector<std::pair<int, int>> {
            { 2, 1 }, { 2, 2 }, { 2, 3 }, { 2, 6 }, { 2, 4 }, { 2, 5 }, { 2, 7 }, { 9, 2 } }));
    {
        using namespace recbytes;
        const struct {
            size_t index;
            std::string params;
        } requests[] = {
            { 0,
                Int(132, "P_VER") + Enc(EncodeString("alice"), "ID") + Enc(EncodeString("pw"), "PW")
                    + Bool(false, "SWITCH") + Enc(EncodeString(""), "SWITCH_ID") },
            { 1, Int(-1, "FileAge") },
            { 2, Int(-1, "FileAge") },
            { 3, Int(-1, "FileAge") },
            { 4, "" },
            { 5, Int(10, "GRPNO") },
            { 6, "" },
            { 7, "" },
        };
        const auto journal = server_.Journal(0);
        for (const auto& r : requests) {
            ASSERT_LT(r.index, journal.size());
            // An empty string in the table means params that are present but empty. A packet
            // without params turns into "absent" here, so the two cannot be taken for each other.
            EXPECT_EQ(Hex(journal[r.index].packet->params.value_or("absent")), Hex(r.params))
                << r.index;
        }
        // From (2,2) on, every request carries the session the sign-in reply gave.
        EXPECT_EQ(journal[1].packet->userNo, peer::sample::AliceNo);
        EXPECT_EQ(journal[7].packet->sessionA,
            DeriveSessionValue(peer::sample::ServerSessionA, peer::sample::AliceNo));
    }
    // The reader thread starts with a successful sign-in and goes on afterwards to take what the
    // server sends unasked.
    ASSERT_NE(client_.ListenThread(), nullptr);
    EXPECT_TRUE(client_.ListenThread()->isRunning());

    mainWindow_.messaging.MemoList().Memos()[1]->Left
        = 321; // its window moved; "Memo.lst" keeps it
    client_.SignOut(false);
    EXPECT_EQ(client_.State(), 1);
    EXPECT_EQ(users_.UserCount(), 0);
    EXPECT_EQ(groups_.NodeCount(), 0);
    EXPECT_EQ(ownGroups_.Count(), 0);
    EXPECT_EQ(mainWindow_.messaging.Contacts().BuddyCount(), 0);
    EXPECT_TRUE(mainWindow_.messaging.MemoList().Memos().empty());
    EXPECT_EQ(mainWindow_.teams.GetTeamCount(), 0);
    EXPECT_EQ(config_.LoginUser, nullptr);
    EXPECT_EQ(view_.caption, "Vantorelle - Logon");
    // Sign-out must also end the connection as seen from the server, not just reset the client's
    // own state.
    EXPECT_TRUE(server_.WaitClosed(0));

    // The caches are current now: the server sends no data and the files stay.
    peer::InstallSampleOrganisation(server_, EncodeString("alice"), true);
    ASSERT_TRUE(client_.SignIn("alice", "pw", ""));
    EXPECT_EQ(ReadFileBytes(config_.GetUsersFile()), peer::SampleUsersFile());
    EXPECT_EQ(users_.UserCount(), 3);
    ASSERT_EQ(mainWindow_.messaging.MemoList().Memos().size(), 2u);
    // 321 was set before the sign-out, so it must have been saved there and read back by this
    // sign-in. The other memo still has 10, which shows that the stored place goes to the right
    // memo.
    EXPECT_EQ(mainWindow_.messaging.MemoList().Memos()[1]->Left, 321);
    EXPECT_EQ(mainWindow_.messaging.MemoList().Memos()[0]->Left, 10);
    std::vector<int64_t> offered;
    for (const auto& r : server_.Journal(1)) {
        // Picks the three requests that offer the age of a cache. A request without the field
        // would add -99, a value that cannot be mistaken for the -1 of a missing file.
        if (r.packet && r.packet->mainCmd == 2
            && (r.packet->subCmd == 2 || r.packet->subCmd == 3 || r.packet->subCmd == 6)) {
            const auto fields = peer::ParseRecord(r.packet->params.value_or(""));
            ASSERT_TRUE(fields);
            const peer::Field* age = peer::FindNamed(*fields, "FileAge");
            offered.push_back(age ? age->AsInt() : -99);
        }
    }
    EXPECT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0], peer::sample::UsersAge);
    EXPECT_EQ(client_.ListenThread()->isRunning(), true);

    // Signing in again over a listening session: the old reader has ended before the new
    // connection exists, so it can never take the new session's replies.
    bool oldReaderRunning = true;
    view_.onProgressPage
        = [&] { oldReaderRunning = client_.ListenThread() && client_.ListenThread()->isRunning(); };
    ASSERT_TRUE(client_.SignIn("alice", "pw", "")) << testing::PrintToString(view_.errors);
    EXPECT_EQ(users_.UserCount(), 3);
    EXPECT_FALSE(oldReaderRunning);
}

// The sample peer scrambles as the programs do, so that it can tell its users apart.
// A cache that cannot be read or written is as none: the sign-in takes the server's list
// and the log names the file that could not be used.
TEST_F(NetSignInSampleTest, ACacheInTheWayOrTornSignsInWithTheServersList) {
    // The path comes from a function so that it is taken from the settings when the case runs. The
    // last member is the beginning of the log line that must name this path.
    struct Case {
        const char* name;
        std::function<std::string()> file;
        std::function<void(const std::string&)> spoil;
        const char* logged;
    };
    // A folder at the path of a file lets neither a read nor a write succeed, and unlike removed
    // permissions it also works for a user who may write everywhere.
    const auto folder
        = [](const std::string& path) { ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path))); };
    // Cut, yet dated as the server's copy: offered with that age it would stay torn.
    const auto cut = [](const std::string& path) {
        const std::string whole = peer::SampleUsersFile();
        // Half of the file still exists and can be opened, so the damage shows only when the
        // record is read. This is why the case expects "Fail Load" while the folders expect "Fail
        // Save".
        ASSERT_TRUE(WriteFileBytes(path, whole.substr(0, whole.size() / 2)));
        ASSERT_EQ(SetFileAge(path, peer::sample::UsersAge), 0);
    };
    const Case cases[] = {
        { "Users.dat a folder", [&] { return config_.GetUsersFile(); }, folder, "Fail Save " },
        { "Groups.dat a folder", [&] { return config_.GetGroupsFile(); }, folder, "Fail Save " },
        { "Users.dat cut", [&] { return config_.GetUsersFile(); }, cut, "Fail Load " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.file();
        // Earlier cases leave a folder or a file at these paths, so both ways of removing are
        // tried and the one that does not apply does nothing. Each case thus starts without the
        // two caches.
        for (const std::string& cache : { config_.GetUsersFile(), config_.GetGroupsFile() }) {
            QDir(QString::fromStdString(cache)).removeRecursively();
            std::remove(cache.c_str());
        }
        // The first case runs before a sign-in has made the cache folder, so the parent is created
        // here: the path up to its last slash.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/')))));
        c.spoil(path);
        // A log folder for each case, so that a line found below cannot come from the case before.
        // The log is switched away from it again before its lines are read.
        TempDir logs;
        OpenLog(logs.path(), "");
        view_.errors.clear();
        const bool signedIn = client_.SignIn("alice", "pw", "");
        OpenLog("", "");
        EXPECT_TRUE(signedIn) << testing::PrintToString(view_.errors);
        EXPECT_TRUE(view_.errors.empty()) << testing::PrintToString(view_.errors);
        EXPECT_EQ(users_.UserCount(), 3);
        EXPECT_GT(groups_.NodeCount(), 0);
        const std::vector<std::string> lines = nettest::ErrorLines(logs.path());
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            // The text must have the message, this very path and " : " together. The reason after
            // the colon is left open, as it differs between a folder and a torn file.
            return line.find(c.logged + path + " : ") != std::string::npos;
        })) << testing::PrintToString(lines);
        // Ends the session, so that the next case signs in from the start and reads the spoiled
        // cache again.
        client_.SignOut(false);
    }
}

TEST_F(NetSignInSampleTest, OrdinaryUsersSignInAsThemselves) {
    for (const char* id : { "alice", "bob", "carol" }) {
        // The peer knows its users by the encoded ID that arrives on the wire. If its encoding
        // differed from the client's, the sign-ins below would be refused for a reason that is
        // hard to see, so this is checked first.
        EXPECT_EQ(peer::SampleWireId(id), EncodeString(id)) << id;
    }
    peer::InstallSampleOrganisation(server_, {});
    ASSERT_TRUE(client_.SignIn("bob", "pw", "")) << testing::PrintToString(view_.errors);
    EXPECT_EQ(client_.UserNo, peer::sample::BobNo);
    EXPECT_EQ(client_.UserID, "bob");
    // The counterpart to alice, who has all three rights: an ordinary user must end up with none
    // of them.
    EXPECT_FALSE(config_.IsAdmin || config_.CanChangeOwners || config_.IsTopCoordinator);
}

// Only the sample's users sign in, with any password; a mistyped or unknown ID is told so.
TEST_F(NetSignInSampleTest, AnIdTheSampleDoesNotHoldIsNotSignedIn) {
    peer::InstallSampleOrganisation(server_, {});
    const struct {
        const char* id;
        const char* password;
        int32_t userNo; // 0: refused
    } cases[] = {
        { "mallory", "pw", 0 },
        { "Alcie", "pw", 0 },
        { "alice", "anything", peer::sample::AliceNo },
        { "carol", "", peer::sample::CarolNo },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        view_.errors.clear();
        const bool signedIn = client_.SignIn(c.id, c.password, "");
        EXPECT_EQ(signedIn, c.userNo != 0);
        if (c.userNo == 0) {
            EXPECT_EQ(view_.errors, (std::vector<std::string> { "Error|Please check your ID" }));
            EXPECT_NE(client_.State(), 3);
            // A refused case has no session to end, so it skips the sign-out. The cases that
            // follow also show that a refusal does not keep the next user from signing in.
            continue;
        }
        EXPECT_EQ(client_.UserNo, c.userNo);
        EXPECT_EQ(client_.UserID, c.id);
        client_.SignOut(false);
    }
}

TEST_F(NetSignInSampleTest, PresenceCountBeyondItsPairsStopsAtTheFieldsAfterThem) {
    peer::Packet presence = SignInReply(7, 1,
        peer::RecordWriter()
            .Integer(0x7FFFFFFF, "CNT")
            .Integer(peer::sample::BobNo)
            .Byte(4)
            .Short(peer::sample::MsgAddr, "MSG_ADDR")
            .Integer(peer::sample::MsgPort, "MSG_PORT")
            .Bytes());
    // SignInReply fills in user 7, so the packet is made to belong to alice, whose session is
    // asking.
    presence.userNo = peer::sample::AliceNo;
    presence.userId = EncodeString("alice");
    server_.SetReply(2, 7, { peer::Step::Reply(presence) });
    // A loop through the count would spend seconds of the thread's own time.
    const auto start = testsupport::ThreadCpuTime();
    ASSERT_TRUE(client_.SignIn("alice", "pw", "")) << testing::PrintToString(view_.errors);
    EXPECT_LT(testsupport::ThreadCpuTime() - start, std::chrono::seconds(2));
    ASSERT_NE(users_.FindUser(peer::sample::BobNo), nullptr);
    // The ordinary sample gives bob presence 3, so 4 proves that the one real pair was applied.
    // The address below proves that the fields after it were not swallowed as further pairs.
    EXPECT_EQ(users_.FindUser(peer::sample::BobNo)->Presence, 4);
    EXPECT_EQ(mainWindow_.messaging.Buddies().MsgAddr, peer::sample::MsgAddr);
}

TEST_F(NetSignInSampleTest, SignedInUserMissingFromUsersFails) {
    {
        peer::Packet stranger;
        stranger.mainCmd = 2;
        stranger.subCmd = 1;
        stranger.userNo = 99;
        stranger.userId = EncodeString("zed");
        stranger.params = std::string();
        // Replaces the sign-in reply alone; the user list still comes from the sample and has no
        // user 99. The sign-in is therefore accepted at first and fails once the list is there,
        // and the users already loaded must be cleared again.
        server_.SetReply(2, 1, { peer::Step::Reply(stranger) });
    }
    EXPECT_FALSE(client_.SignIn("zed", "pw", ""));
    EXPECT_EQ(view_.errors, (std::vector<std::string> { "Error|Login Error" }));
    EXPECT_EQ(config_.LoginUser, nullptr);
    EXPECT_EQ(users_.UserCount(), 0);
}

// A new user's run over files that cannot be used: a Config.ini whose USER_DATA is not used as
// written, or a cache with a folder in its place. The sign-in and the part of the program the
// file serves still work, and the start's box or the log says what is wrong, with the file.
class NetUnusableFilesTest : public ::testing::Test {
protected:
    // All that one case needs, rebuilt for each. The client refers to the view, trees and parts
    // declared above it, and the Logs tab to the roles and widgets, so destruction from the bottom
    // up takes the users of an object before the object itself.
    struct Run {
        std::unique_ptr<peer::TestPeer> server = std::make_unique<peer::TestPeer>();
        std::shared_ptr<peer::LogStore> store = std::make_shared<peer::LogStore>();
        FakeView view;
        QTreeWidget userView;
        QTreeWidget groupView;
        TMessengerTree users { userView };
        TRoleGroupTree groups { &groupView };
        TIntArray ownGroups;
        std::unique_ptr<WiredMainWindow> parts;
        std::unique_ptr<TSockClientMain> client;
        LogsCtrl ctrl;
        RecordingDetailRoles roles;
        QWidget tools;
        QWidget body;
        std::unique_ptr<TTaskLogProcess> logs;
    };

    // Covers a test that stops at a failed assertion with a run still open. After a normal end
    // run_ is null and End has nothing left to sign out.
    void TearDown() override { End(); }

    // As the program starts: Config.ini read, the settings over it, the session made. The
    // settings meet a TMPDIR that names a file when noTempFolder.
    void Start(const std::string& userData, bool noTempFolder) {
        // The program's folder and its Config.ini must be there before the settings are
        // constructed further down, because USER_DATA is read from that file.
        ASSERT_TRUE(ForceFolders(Prog() + "/Conf"));
        ASSERT_TRUE(
            WriteFileBytes(Prog() + "/Conf/Config.ini", "[PATH]\nUSER_DATA=" + userData + "\n"));
        run_ = std::make_unique<Run>();
        peer::InstallSampleOrganisation(*run_->server, EncodeString("alice"));
        peer::InstallSampleLogs(*run_->server, run_->store);
        // The changed TMPDIR lasts until Start returns, long enough for the settings to look for a
        // temporary folder and find a file instead. Without noTempFolder the value set by the
        // caller stays in force.
        std::optional<ScopedEnv> temp;
        if (noTempFolder) {
            temp.emplace("TMPDIR", dir_.file("plain"));
        }
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(Prog()), nullptr);
        ClientConfig->Server = { run_->server->Host(), run_->server->Port() };
        ClientConfig->LogRule = "2";
        ClientConfig->PrjRow = 10;
        // Window and client get references to the global settings object, so this must follow its
        // construction, and End releases them in the opposite order.
        run_->parts = std::make_unique<WiredMainWindow>(run_->users, *ClientConfig);
        run_->client = std::make_unique<TSockClientMain>(run_->server->Host(), run_->server->Port(),
            run_->view, *run_->parts, *ClientConfig, run_->users, &run_->groups, &run_->ownGroups);
        run_->client->SetTimeouts(kHangGuardMs, kHangGuardMs);
        run_->client->SetSessionSubsystems(&run_->parts->messaging, &run_->parts->messaging);
    }
    void End() {
        if (run_) {
            // The Logs tab goes first, while the connection it uses still exists. The global
            // pointer to the client is cleared before the client is destroyed, and the settings go
            // last because window and client refer to them until run_ is reset.
            run_->logs.reset();
            SetMainConnection(nullptr);
            run_->client->SignOut(false);
        }
        run_.reset();
        ClientConfig.reset();
    }

    // What the sign-in page shows after alice's sign-in.
    std::string SignIn() {
        if (!run_->client->SignIn("alice", "pw", "")) {
            return "not signed in: " + testing::PrintToString(run_->view.errors);
        }
        return "signed in, " + std::to_string(run_->users.UserCount()) + " users, "
            + std::to_string(run_->parts->messaging.MemoList().Memos().size()) + " memos";
    }
    // The Logs tab of the sample container: the log the reading rule shows, once its body is in.
    std::string Preview() {
        // Needs a signed-in client, so SignIn has to come first. The tab finds its connection
        // through this global and not through an argument.
        SetMainConnection(run_->client.get());
        run_->ctrl.server_ = { run_->server->Host(), run_->server->Port() };
        run_->roles.ctrlForm = &run_->ctrl;
        run_->logs = std::make_unique<TTaskLogProcess>(run_->roles, &run_->tools, &run_->body);
        TTaskInfo& task = run_->ctrl.Select(peer::sample::LogsTaskNo);
        if (run_->logs->LoadPage(&task, 1, nullptr) != 0) {
            return "no page";
        }
        auto* view = run_->logs->rvTaskLog;
        // The body arrives after LoadPage has returned, so events are processed until the view
        // shows a log or says that none was found. If neither comes in time, the text returned
        // below does not match what the case expects.
        QTest::qWaitFor(
            [view] {
                const QString text = view->toPlainText();
                return text.contains("Written by") || text.startsWith("Not found(");
            },
            kHangGuardMs);
        // The body's second line names its author; "Not found(...)" is one line.
        const QString text = view->toPlainText();
        // Lines count from 0, so for a log section 1 to 1 is the author's line, giving "log 9:
        // Written by carol." For "Not found(" it starts at 0, since the message would be lost
        // otherwise.
        return "log " + std::to_string(run_->logs->CurrentLogNo()) + ": "
            + text.section('\n', text.startsWith("Not found(") ? 0 : 1, 1).toStdString();
    }
    std::string CacheFolder() const {
        return ClientConfig->GetCacheFolder(peer::sample::ApolloPrjNo, peer::sample::ApolloPrjNo,
            'T', -1, peer::sample::LogsTaskNo);
    }
    // The cached body of log 9, the one Preview is expected to show. A folder at this path
    // therefore hits exactly the file that the preview reads and writes.
    std::string BodyFile() const {
        return ClientConfig->GetCacheFolder(peer::sample::ApolloPrjNo, peer::sample::ApolloPrjNo,
                   'L', 9, peer::sample::LogsTaskNo)
            + LogBodyFileName;
    }
    // The file is named by the memo's number, here memo 1, in the memo folder of alice on this
    // server. The case below looks up the memo with the same number.
    std::string MemoFile() const {
        return ClientConfig->ConfFiles->GetMemoDir(ClientConfig->Server.Host, "alice") + "1";
    }
    std::string Prog() const { return dir_.file("prog"); }

    TempDir dir_;
    nettest::Watchdog watchdog_ { 120 };
    nettest::BoxAnswerer boxes_;
    std::unique_ptr<Run> run_;
};

TEST_F(NetUnusableFilesTest, TheFileServesItsPartAndTheBoxOrTheLogSaysWhatIsWrong) {
    // One plain file serves several cases: as USER_DATA itself, as the parent of a folder that
    // then cannot be made, and as TMPDIR. Using it as a folder gives the "Not a directory" that
    // the messages quote.
    ASSERT_TRUE(WriteFileBytes(dir_.file("plain"), "a file in the way"));
    const auto folderAt
        = [](const std::string& path) { ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path))); };
    const std::string signedIn = "signed in, 3 users, 2 memos";
    const std::string shown = "log 9: Written by carol.";
    // The parts that depend on the settings are functions, because ClientConfig does not exist
    // while the table is built. They may be called only between Start and End.
    struct Case {
        const char* kind;
        std::string userData; // empty: the test's own folder
        std::function<std::string()> inTheWay; // the path a folder is made at
        std::function<std::string()> use; // the part the file serves
        std::string works;
        std::function<std::vector<std::string>()> box; // what the start's box says, in order
        std::function<std::vector<std::string>()> logged; // lines of the error log
        bool noTempFolder = false; // TMPDIR names a file
    };
    const auto signInAndPreview = [this] { return SignIn() + "; " + Preview(); };
    // The box names the setting, why it is not used, and the run's own folder.
    const auto inRunFolder = [this](std::string why) {
        return [this, why] {
            return std::vector<std::string> { "USER_DATA of " + Prog()
                    + "/Conf/Config.ini names a folder that "
                    + "cannot be used (Not a directory):\n" + why + "/\n",
                "This run uses a temporary folder of its own instead, removed at its end:\n"
                    + ClientConfig->ConfFiles->UserDataDir() + "\nNothing is saved in this run." };
        };
    };
    const Case cases[] = {
        { "USER_DATA names a file", dir_.file("plain"), nullptr, signInAndPreview,
            signedIn + "; " + shown, inRunFolder(dir_.file("plain")) },
        { "USER_DATA cannot be made", dir_.file("plain") + "/data", nullptr, signInAndPreview,
            signedIn + "; " + shown, inRunFolder(dir_.file("plain") + "/data") },
        { "USER_DATA names a file, TMPDIR too", dir_.file("plain"), nullptr, signInAndPreview,
            signedIn + "; " + shown,
            [this] {
                return std::vector<std::string> { "USER_DATA of " + Prog()
                        + "/Conf/Config.ini names a folder that cannot be used (Not a directory):\n"
                        + dir_.file("plain") + "/\n",
                    "No temporary folder could be made either (Not a directory): the caches are "
                    "kept in memory.\nNothing is saved in this run." };
            },
            [this] {
                return std::vector<std::string> { "Fail Save " + ClientConfig->GetServerFolder()
                    + " : Not a directory" };
            },
            true },
        { "USER_DATA of 4,000 bytes", std::string(4000, 'x'), nullptr, signInAndPreview,
            signedIn + "; " + shown,
            [this] {
                return std::vector<std::string> { "USER_DATA of " + Prog()
                        + "/Conf/Config.ini is not an absolute " + "folder:\n"
                        + std::string(64, 'x') + "... (4000 bytes)\n",
                    "This run uses the default folder instead:\n" + dir_.file("data")
                        + "/Vantorelle/" };
            } },
        { "Classid.dat a folder", "", [] { return ClientConfig->GetClassIDFile(); },
            [this] { return SignIn(); }, signedIn, {},
            [] {
                return std::vector<std::string> { "Fail Save " + ClientConfig->GetClassIDFile()
                    + " : Is a directory" };
            } },
        { "the body cache a folder", "", [this] { return BodyFile(); }, signInAndPreview,
            signedIn + "; " + shown, {},
            [this] {
                return std::vector<std::string> { "Fail Load " + BodyFile() + " : Is a directory",
                    "Fail Save " + BodyFile() + " : Is a directory" };
            } },
        { "task_logs.dat a folder", "", [this] { return CacheFolder() + "task_logs.dat"; },
            signInAndPreview, signedIn + "; " + shown, {},
            [this] {
                return std::vector<std::string> { "Fail Save " + CacheFolder()
                    + "task_logs.dat : Is a directory" };
            } },
        { "task_logs.lst a folder", "", [this] { return CacheFolder() + "task_logs.lst"; },
            signInAndPreview, signedIn + "; " + shown, {},
            [this] {
                return std::vector<std::string> { "Fail Save " + CacheFolder()
                    + "task_logs.lst : Is a directory" };
            } },
        { "a memo's text a folder", "", [this] { return MemoFile(); },
            [this] {
                const std::string session = SignIn();
                const auto& memos = run_->parts->messaging.MemoList().Memos();
                // Looks for the memo by its number, as its place in the list is not what this case
                // is about. If it is missing, the text returned says so and no end iterator is
                // read.
                const auto first = std::find_if(
                    memos.begin(), memos.end(), [](const auto& m) { return m->MemoNo == 1; });
                if (first == memos.end()) {
                    return session + "; no memo 1";
                }
                const TMemoHead& memo = **first;
                std::string text;
                const std::string folder = ClientConfig->GetMemoFolder();
                // Saving and loading are both tried, and both have to fail for the expected text.
                // A success in either would mean that the folder had been taken for a usable memo
                // file.
                const bool kept
                    = SaveMemoText(folder, memo, "Call bob at ten", "alice", peer::sample::AliceNo);
                const bool read = LoadMemoText(folder, memo, text, "alice", peer::sample::AliceNo);
                return session + "; " + (kept || read ? "kept" : "asked of the server");
            },
            signedIn + "; asked of the server", {},
            [this] {
                return std::vector<std::string> { "Fail Save " + MemoFile() + " : Is a directory",
                    "Fail Load " + MemoFile() + " : Is a directory" };
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir here;
        TempDir logs;
        // Set before Start, because the settings look up their folders when they are constructed.
        // The three variables keep a case away from the real home folder of whoever runs the
        // tests.
        ScopedEnv home("HOME", here.path());
        ScopedEnv data("XDG_DATA_HOME", dir_.file("data"));
        ScopedEnv temp("TMPDIR", here.path());
        // Removes what the case before has stored. A cache left over from it could answer in place
        // of the server and hide the failure under test.
        QDir(QString::fromStdString(dir_.file("data"))).removeRecursively();
        // Opened before Start, so that errors met while the settings are constructed are in the
        // log as well.
        OpenLog(logs.path(), "");
        Start(c.userData.empty() ? dir_.file("data") + "/Vantorelle" : c.userData, c.noTempFolder);
        // Done between Start and use: the path can be asked for only once the settings exist, and
        // the folder must be in place before the sign-in tries the file.
        if (c.inTheWay) {
            folderAt(c.inTheWay());
        }
        EXPECT_EQ(c.use(), c.works);
        // The box text and both expected lists are fetched here because they read the settings,
        // which End destroys.
        const std::string box = ClientConfig->ConfFiles->UserDataProblem();
        const std::vector<std::string> says = c.box ? c.box() : std::vector<std::string> {};
        const std::vector<std::string> expected
            = c.logged ? c.logged() : std::vector<std::string> {};
        size_t at = 0;
        for (const std::string& part : says) {
            // Each search starts where the last part was found, so the parts must come in the
            // given order. After a miss the position is npos, and the parts that follow are then
            // reported as missing too.
            at = box.find(part, at);
            EXPECT_NE(at, std::string::npos) << part << "\nin the box:\n" << box;
        }
        if (says.empty()) {
            EXPECT_EQ(box, "");
        }
        // The run is ended and the log switched away before the lines are read, so messages
        // written while signing out count as well.
        End();
        OpenLog("", "");
        const std::vector<std::string> lines = nettest::ErrorLines(logs.path());
        for (const std::string& line : expected) {
            // Looks for each expected line somewhere in the log and allows others beside it, as a
            // case may log more than the lines it names.
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                [&](const std::string& l) { return l.find(line) != std::string::npos; }))
                << line << "\nin the log:\n"
                << testing::PrintToString(lines);
        }
    }
}

} // namespace
