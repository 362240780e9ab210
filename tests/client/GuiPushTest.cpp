/*
 * Feeds server pushes, timer ticks and idle times to a TSockClientMain and checks what reaches its
 * views, its push target and the wire. The recording stubs write into one shared log, so a
 * comparison covers the calls and also their order across the stubs. On the other end a TestPeer
 * keeps a journal of what it received, which the tests wait for before they read it. Tests that
 * send packets or lose the session call goOnline first; plain dispatching of a push works without
 * a connection. The last test checks the table of presence looks without any client.
 */
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcMainSocket.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Strm.h"
#include "tests/client/SubsystemStubs.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace testsupport;

namespace {

using Log = std::vector<std::string>;

// Logs only the progress page and keeps the last status text. The other calls are swallowed, so
// they cannot disturb the exact log comparisons. It refers to the fixture's log and must not
// outlive it.
struct QuietView : TSignInView {
    explicit QuietView(Log& log)
        : log(log) { }
    void ShowSignInInput(bool, bool, const std::string&, const std::string&) override { }
    void ShowSignInProgressPage() override { log.push_back("progress page"); }
    void SetSignInStatusText(const std::string& text) override { status = text; }
    void SetSignInProgress(int64_t, int64_t) override { }
    void SetCaption(const std::string&) override { }
    void SetMainTimerInterval(int) override { }
    void ShowSignInError(const std::string&, const std::string&) override { }
    void ShowSignedIn(bool) override { }
    void ClickSignIn() override { }
    Log& log;
    std::string status;
};

// Clearing the session views is the visible mark of a sign-out, and its log line shows where in
// the sequence the sign-out happens.
struct RecordingMainWindow : StubSessionMainWindow {
    explicit RecordingMainWindow(Log& log)
        : log(log) { }
    void ClearSessionViews() override { log.push_back("signed out"); }
    Log& log;
};

// Implements both interfaces that pushes are handed to, so one object can be attached in both
// roles and the lines of both fall into the same log.
struct RecordingTarget : TSockClientMain::TPushTarget, TContactPushes {
    explicit RecordingTarget(Log& log)
        : log(log) { }
    // Records only the state and the tray hint; the icons and the user label are checked by the
    // presence look test at the end.
    void ShowPresence(uint8_t state, const TSockClientMain::TPresenceLook& look) override {
        log.push_back("presence " + std::to_string(state) + " " + look.TrayHint);
    }
    void ContactSignedOut(int32_t no) override { add("signed out contact", no); }
    void ContactStatus(int32_t no, uint8_t state) override {
        log.push_back("status " + std::to_string(no) + "=" + std::to_string(state));
    }
    // This push arrives as a packet that is not yet decoded, so reading RES is the receiver's job.
    void ChangeCheckReply(TCmdPacket& p) override {
        add("change check", p.GetParams().ReadBoolByName("RES"));
    }
    void ContactRequest(TCmdPacket&) override { log.push_back("contact request"); }
    void ContactsApproved(const std::vector<int32_t>& nos) override {
        std::string text = "approved";
        for (int32_t no : nos) {
            text += " " + std::to_string(no);
        }
        log.push_back(text);
    }
    void ContactRequestTotal(int32_t count) override { add("request total", count); }
    void ContactRequestAlert(int32_t s, int32_t r) override {
        log.push_back("request alert " + std::to_string(s) + ">" + std::to_string(r));
    }
    void RequestContactRequests() override { log.push_back("ask requests"); }
    void ContactBlocked(int32_t no) override { add("blocked", no); }
    void ShowPushBox(const std::string& text, const std::string& caption) override {
        log.push_back("box " + caption + ": " + text);
    }
    void ShowPlainBox(const std::string& text) override { log.push_back("plain " + text); }
    // Cuts the date to whole days: 46000.25 is logged as "@46000".
    void ShowServerMessage(const std::string& text, double date) override {
        log.push_back("server message " + text + " @" + std::to_string(int(date)));
    }
    // Project 77 counts as open and gives its title, which the client then puts into the message.
    // Any other number gives nullopt, as if no window were open.
    std::optional<std::string> CloseProjectWindow(int32_t no) override {
        add("close project", no);
        return no == 77 ? std::optional<std::string>("Apollo") : std::nullopt;
    }
    void BroadcastRootLock(int32_t m, int32_t r, bool locked) override {
        log.push_back("root lock " + std::to_string(m) + "/" + std::to_string(r) + "/"
            + (locked ? "1" : "0"));
    }
    // Shared formatter of the overrides above, not an override itself. A bool widens to 0 or 1,
    // hence "change check 1".
    void add(const char* what, int64_t value) {
        log.push_back(std::string(what) + " " + std::to_string(value));
    }
    Log& log;
};

class GuiPushTest : public ::testing::Test {
protected:
    // The target is attached twice, once for general pushes and once as the session's contact
    // subsystem. Without the second call the contact pushes would have no receiver.
    GuiPushTest()
        : dataHome_("XDG_DATA_HOME", home_.path())
        , view_(log_)
        , mainWindow_(log_)
        , target_(log_)
        , users_(tree_)
        , client_(server_.Host(), server_.Port(), view_, mainWindow_, config_, users_, nullptr) {
        client_.PushTarget = &target_;
        client_.SetSessionSubsystems(nullptr, &target_);
    }

    // Signed in as far as presence and pushes care: connected, state 3.
    void goOnline() {
        ASSERT_TRUE(client_.Connect(2000));
        ASSERT_TRUE(server_.WaitConnections(1));
        // Sets the state directly instead of going through a sign-in. The tick counter and the log
        // are then reset, so a test sees only what it causes itself.
        client_.SetStateValue(3);
        client_.TickCounter = 0;
        log_.clear();
    }

    // Main and sub command of the packets on the first connection, in order of arrival. Journal
    // entries that hold no packet are left out.
    std::vector<std::pair<int, int>> sentCommands() {
        std::vector<std::pair<int, int>> commands;
        for (const peer::Received& r : server_.Journal(0)) {
            if (r.packet) {
                commands.emplace_back(r.packet->mainCmd, r.packet->subCmd);
            }
        }
        return commands;
    }

    // The order of these members matters. The data folder is redirected before config_ is built,
    // the log exists before the stubs that refer to it, and client_ comes last because it takes
    // most of the others; it is also the first to be destroyed.
    TempDir home_;
    ScopedEnv dataHome_;
    Log log_;
    peer::TestPeer server_;
    QuietView view_;
    RecordingMainWindow mainWindow_;
    RecordingTarget target_;
    TClientConfig config_;
    QTreeWidget tree_;
    TMessengerTree users_;
    TSockClientMain client_;
};

TEST_F(GuiPushTest, EveryPushOfGroupsThreeAndFourReachesItsHandler) {
    // Two of the pushes, 3/20 and 4/14, are ignored for other users, so this table needs an
    // administrator.
    config_.IsAdmin = true;
    // An empty fill stands for a push without parameters, and an empty expected log for one that
    // must have no effect.
    struct Case {
        uint16_t main, sub;
        std::function<void(TStreamData&)> fill;
        Log expected;
    };
    const Case cases[] = {
        { 3, 1, {}, { "signed out contact 12" } },
        { 3, 2, [](TStreamData& p) { p.WriteByte(4); }, { "status 12=4" } },
        { 3, 11, [](TStreamData& p) { p.WriteBoolByName(true, "RES"); }, { "change check 1" } },
        { 3, 15, {}, { "contact request" } },
        { 3, 19,
            [](TStreamData& p) {
                // The count is a field with a name; the numbers behind it have none and are read
                // in sequence.
                p.WriteIntegerByName(2, "CNT");
                p.WriteInteger(5);
                p.WriteInteger(9);
            },
            { "approved 5 9" } },
        // A count beyond the numbers that follow stops at the end of the record, or at the
        // first field that is not a number.
        { 3, 19,
            [](TStreamData& p) {
                p.WriteIntegerByName(1000000, "CNT");
                p.WriteInteger(5);
            },
            { "approved 5" } },
        { 3, 19,
            [](TStreamData& p) {
                p.WriteIntegerByName(1000000, "CNT");
                p.WriteInteger(5);
                // A text field follows the only number. The reader must stop there and not take it
                // for another contact.
                p.WriteStringByName("x", "MSG");
            },
            { "approved 5" } },
        { 3, 20, [](TStreamData& p) { p.WriteIntegerByName(3, "CNT"); }, { "request total 3" } },
        { 3, 20, [](TStreamData& p) { p.WriteIntegerByName(0, "CNT"); }, {} },
        { 4, 3, {}, { "plain SUB_SVR_CHAT_STOP" } },
        { 4, 4,
            [](TStreamData& p) {
                // The angle brackets check that the text is handed on as it came.
                p.WriteStringByName("Back at 6 <b>", "MSG");
                p.WriteDateTimeByName(46000.25, "DATE");
            },
            { "server message Back at 6 <b> @46000" } },
        { 4, 5,
            [](TStreamData& p) {
                // Two steps are expected: the window is closed first, and the title it returns,
                // "Apollo", is then used in the message.
                p.WriteIntegerByName(77, "PRJNO");
                p.WriteDateTimeByName(46001, "DATE");
            },
            { "close project 77",
                "server message \"Apollo\" Project is disabled from now by administrator "
                "@46001" } },
        // No window of that project is open: nothing is shown.
        { 4, 5, [](TStreamData& p) { p.WriteIntegerByName(78, "PRJNO"); }, { "close project 78" } },
        { 4, 11,
            [](TStreamData& p) {
                p.WriteIntegerByName(3, "MAINPRJNO");
                p.WriteIntegerByName(40, "ROOTNO");
                p.WriteBoolByName(true, "LOCKED");
            },
            { "root lock 3/40/1" } },
        { 4, 14,
            [](TStreamData& p) {
                p.WriteIntegerByName(5, "SEND");
                p.WriteIntegerByName(6, "RECV");
            },
            { "request alert 5>6" } },
        { 4, 15, {}, { "ask requests" } },
        { 4, 16, [](TStreamData& p) { p.WriteIntegerByName(31, "REFNO"); }, { "blocked 31" } },
        // Other groups and unlisted sub commands have no effect.
        { 5, 1, {}, {} },
        { 1000, 1, {}, {} },
        { 3, 99, {}, {} },
        { 4, 99, {}, {} },
    };
    for (const Case& c : cases) {
        log_.clear();
        // The third argument is the packet's reference number. It turns up as the contact number
        // in the first two rows, "signed out contact 12" and "status 12=4".
        TCmdPacket packet(c.main, c.sub, 12);
        // Calling an empty std::function would throw, so rows without parameters skip this step.
        if (c.fill) {
            c.fill(packet.GetParams());
            packet.GetParams().Rewind(); // as received
        }
        client_.DispatchPush(packet);
        EXPECT_EQ(log_, c.expected) << c.main << "," << c.sub;
    }
}

// These are the request total and the request alert, which do reach the target in the test above.
// Here only IsAdmin differs.
TEST_F(GuiPushTest, AdministratorOnlyPushesAreIgnoredForOthers) {
    config_.IsAdmin = false;
    TCmdPacket total(3, 20);
    total.GetParams().WriteIntegerByName(3, "CNT");
    client_.DispatchPush(total);
    TCmdPacket alert(4, 14);
    alert.GetParams().WriteIntegerByName(5, "SEND");
    client_.DispatchPush(alert);
    EXPECT_TRUE(log_.empty());
}

TEST_F(GuiPushTest, DuplicateSignInAndServerClosingSignOutBeforeTheirBox) {
    const struct {
        uint16_t sub;
        std::string box;
    } cases[] = {
        { 1, "box Warning: Someone logined same ID from other machine, please check your ID" },
        { 2, "box Information: Server disconnected" },
    };
    for (const auto& c : cases) {
        // The previous round ended signed out, so each round has to go online again.
        goOnline();
        TCmdPacket packet(4, c.sub);
        client_.DispatchPush(packet);
        EXPECT_EQ(client_.State(), 1);
        // Unlike a lost connection, these two pushes do not schedule a new sign-in.
        EXPECT_FALSE(client_.AutoSignInPending);
        // The whole log is compared, so the views must be cleared and the presence updated before
        // the box is shown.
        EXPECT_EQ(log_, (Log { "signed out", "presence 1 Vantorelle - Not signed in", c.box }))
            << c.sub;
    }
}

TEST_F(GuiPushTest, NewSessionValuesAreStampedIntoLaterPackets) {
    goOnline();
    // Has to be set before the push arrives, because the first session value is derived from the
    // received number and the user number: DeriveSessionValue(1000, 7). The second one, -5, is
    // taken over as it is.
    client_.UserNo = 7;
    TCmdPacket packet(4, 9);
    packet.GetParams().WriteInteger(1000);
    packet.GetParams().WriteInteger(-5);
    packet.GetParams().Rewind();
    client_.DispatchPush(packet);
    EXPECT_EQ(client_.SessionA, DeriveSessionValue(1000, 7));
    EXPECT_EQ(client_.SessionB, -5);
    // Any later packet would do; the keep-alive is simply the next one sent, and so the first in
    // the journal.
    ASSERT_TRUE(client_.SendKeepAlive());
    ASSERT_TRUE(server_.WaitJournal(0, 1));
    EXPECT_EQ(server_.Journal(0)[0].packet->sessionA, DeriveSessionValue(1000, 7));
    EXPECT_EQ(server_.Journal(0)[0].packet->sessionB, -5);
}

TEST_F(GuiPushTest, KeepAliveGoesOutOnEveryTwentiethTickOnly) {
    goOnline();
    // With 45 ticks, packets go out at 20 and 40, and the counter is left at 5. The check at tick
    // 19 shows that none goes out early.
    for (int tick = 1; tick <= 45; ++tick) {
        ASSERT_TRUE(client_.KeepAliveTick()) << tick;
        if (tick == 19) {
            EXPECT_TRUE(sentCommands().empty());
        }
    }
    // Sending and receiving are not in step, so the journal is awaited before it is counted.
    ASSERT_TRUE(server_.WaitJournal(0, 2));
    EXPECT_EQ(sentCommands(), (std::vector<std::pair<int, int>> { { 3, 22 }, { 3, 22 } }));
    EXPECT_EQ(client_.TickCounter, 5);
}

TEST_F(GuiPushTest, ALostConnectionSignsOutForTheAutomaticSignIn) {
    goOnline();
    server_.Close(0);
    client_.Disconnect();
    // The tick is where the loss is noticed: it returns false, signs out and sets the pending
    // flag.
    EXPECT_FALSE(client_.KeepAliveTick());
    EXPECT_TRUE(client_.AutoSignInPending);
    EXPECT_EQ(client_.State(), 1);
    // rfind with position 0 tests for a beginning, so the rest of the status text is left open.
    EXPECT_EQ(view_.status.rfind("Vantorelle will attempt to sign in soon", 0), 0u);
    EXPECT_EQ(
        log_, (Log { "signed out", "presence 1 Vantorelle - Not signed in", "progress page" }));
}

TEST_F(GuiPushTest, IdleAndUserPresenceChanges) {
    uint32_t idleMs = 0;
    // The lambda refers to idleMs, so each row sets the idle time simply by assigning to it.
    client_.IdleMilliseconds = [&] { return idleMs; };
    struct Case {
        uint8_t state;
        uint32_t idleSeconds;
        int32_t limit;
        uint8_t expected;
    };
    const Case cases[] = {
        { 3, 900, 900, 5 }, // idle for the limit: idle away
        { 3, 899, 900, 3 },
        { 3, 0, -1, 5 }, // a negative limit is always reached
        { 5, 3, 900, 3 }, // input again: back to available
        { 5, 901, 900, 5 },
        { 4, 5000, 900, 4 }, // chosen away never ends by itself
        { 4, 0, 900, 4 },
        { 1, 5000, 900, 1 },
    };
    goOnline();
    size_t sent = 0;
    for (const Case& c : cases) {
        client_.SetStateValue(c.state);
        // Adds almost a full second to show that only whole seconds count: 899 becomes 899999 ms
        // and still stays below a limit of 900.
        idleMs = c.idleSeconds * 1000 + 999;
        client_.CheckIdle(c.limit);
        EXPECT_EQ(client_.State(), c.expected) << int(c.state) << " " << c.idleSeconds;
        // Only a change of state sends a packet. Three rows change it, 3 to 5 twice and 5 to 3
        // once, so sent ends at 3, and the final count proves that SetStateValue sends nothing by
        // itself.
        if (c.expected != c.state) {
            ++sent;
            ASSERT_TRUE(server_.WaitJournal(0, sent));
            const peer::Received last = server_.Journal(0).back();
            EXPECT_EQ(last.packet->subCmd, 2);
            // One untagged byte field: type 02, the state.
            EXPECT_EQ(Hex(*last.packet->params), Hex(Bytes("02") + char(c.expected)));
        }
    }
    EXPECT_EQ(sentCommands().size(), sent);

    // "Away" while away sends nothing; one that cannot be sent changes nothing shown.
    client_.SetStateValue(4);
    log_.clear();
    client_.ChangePresence(4);
    // Without a connection the change to available cannot be sent. State 4 and the empty log show
    // that the presence is updated only once the packet has gone out.
    client_.Disconnect();
    client_.ChangePresence(3);
    EXPECT_EQ(client_.State(), 4);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(sentCommands().size(), sent);
}

// States 4 and 5 look the same to the user, though only 5 ends by itself on input. A state outside
// the list gives an empty look instead of an error.
TEST(GuiPresenceLookTest, EachStateHasItsTrayHintIconAndLabel) {
    using Look = TSockClientMain::TPresenceLook;
    const struct {
        uint8_t state;
        Look look;
    } cases[] = {
        { 1, { 0, "Vantorelle - Not signed in", 3, "" } },
        { 3, { 1, "Vantorelle - ann (Available)", 4, "ann (Ann Lee)" } },
        { 4, { 2, "Vantorelle - ann (Away)", 5, "ann (Ann Lee) - Away" } },
        { 5, { 2, "Vantorelle - ann (Away)", 5, "ann (Ann Lee) - Away" } },
        { 2, { 0, "", 0, "" } },
    };
    for (const auto& c : cases) {
        // The fields are compared one by one so that a failure names the field. The state is cast
        // to int because a uint8_t would be printed as a character.
        const Look look = TSockClientMain::PresenceLook(c.state, "ann", "Ann Lee");
        EXPECT_EQ(look.TrayImage, c.look.TrayImage) << int(c.state);
        EXPECT_EQ(look.TrayHint, c.look.TrayHint) << int(c.state);
        EXPECT_EQ(look.StateIcon, c.look.StateIcon) << int(c.state);
        EXPECT_EQ(look.UserLabel, c.look.UserLabel) << int(c.state);
    }
}

} // namespace
