// Conversations between users, each with a controller of its own, through the test
// message server on loopback.
#include "client/messaging/srcBuddy.h"
#include "client/messaging/srcChat.h"
#include "client/messaging/srcChatHost.h"
#include "client/session/MessengerTreeBuddy.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcAlert.h"
#include "client/session/srcClientConfig.h"
#include "document/RichView.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/DateTime.h"
#include "platform/core/Synchronize.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/WindowState.h"
#include "tests/support/DesktopWindow.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/MessageServer.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/GuiThreadWatch.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// Holds only a number and pointers to string literals, so the three people below can be
// compile-time constants.
struct Person {
    int32_t no;
    const char* id;
    const char* name;
};
constexpr Person Alice { 1, "alice", "Alice" };
constexpr Person Bob { 2, "bob", "Bob" };
constexpr Person Carol { 3, "carol", "Carol" };

// Events are processed during the wait. The windows and connections of all sides belong to the one
// test thread, so a plain sleep would hold up the very delivery waited for. False means that the
// time ran out, so callers check the result.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = testsupport::kHangGuardMs) {
    return plat::WaitPumping(done, timeoutMs);
}

// Stands in for the main window that a chat controller talks to: it notes each alert, address,
// question and error for the test to read, and answers questions with confirmAnswer.
class FakeHost : public TChatHost {
public:
    TSockClient* MainConnection() const override { return main; }
    TAlertMsg* Alert(const void* owner, const QString& title, const QString& text,
        TAlertClickHandler handler) override {
        // Noted whether or not a desktop is set, as "title|text". Without a desktop no alert
        // window exists and the caller gets null.
        alerts.push_back(title + "|" + text);
        return desktop ? desktop->AddAlert(owner, title, text, std::move(handler)) : nullptr;
    }
    void DetachAlerts(const void* owner) override {
        if (desktop) {
            desktop->DetachOwner(owner);
        }
    }
    void GoToAddress(const std::string& address) override { addresses.push_back(address); }
    bool Confirm(const QString& text, const QString&) override {
        confirms.push_back(text);
        return confirmAnswer;
    }
    void ErrorBox(const QString& text, const QString&) override { errors.push_back(text); }

    // Not owned: the Side that holds this host also holds the connection.
    TSockClient* main = nullptr;
    std::vector<QString> alerts;
    std::vector<std::string> addresses;
    std::vector<QString> confirms;
    std::vector<QString> errors;
    bool confirmAnswer = true;
    // Real desktop alerts, for the tests that click them.
    std::unique_ptr<TAlerts> desktop;
};

// One signed-in user: the people trees, the settings, a main connection and the controller.
class Side {
public:
    // The members build on one another in the order of their declaration: each tree needs its
    // view, the contacts need the users, and the controller needs both trees. Moving a member
    // changes the order of construction.
    Side(const Person& me, const std::vector<Person>& everyone, const std::string& server,
        int mainPort, int msgPort)
        : users_(userView_)
        , contacts_(contactView_, users_)
        , config_(std::make_unique<TConfFiles>(dir_.path()), nullptr)
        , buddies_(contacts_, users_) {
        // Everyone, the signed-in user included, goes into one group of the users tree as
        // available. A test that needs someone offline changes that with SetPresence.
        auto group = std::make_unique<TMessengerGroup>();
        group->Name = "Staff";
        QTreeWidgetItem* staff = users_.AddGroup(nullptr, std::move(group));
        for (const Person& p : everyone) {
            auto user = std::make_unique<TMessengerUser>();
            user->Number = p.no;
            user->UserID = p.id;
            user->Name = p.name;
            user->Presence = psAvailable;
            users_.AddUser(staff, std::move(user));
        }
        for (const Person& p : everyone) {
            // Nobody is a contact of their own. The contact tree therefore holds the others in the
            // order given: for Alice, Bob is item 0 and Carol item 1, which some tests rely on.
            if (p.no == me.no) {
                continue;
            }
            auto contact = std::make_unique<TMyBuddy>();
            // The contact has a number apart from the user's: Bob is contact 102 but user 2.
            // Lookups of people have to go by UserNo.
            contact->Number = 100 + p.no;
            contact->UserNo = p.no;
            contact->UserID = p.id;
            contact->State = bsApproved;
            contacts_.AddBuddy(nullptr, std::move(contact));
        }
        config_.LoginUser = users_.FindUser(me.no);
        config_.MsgLogPath = dir_.path() + "/logs";
        // Silent by default; the sound test turns it on for itself.
        config_.MsgSnd = false;
        main_ = std::make_unique<TSockClient>(server, mainPort);
        main_->UserNo = me.no;
        main_->UserID = me.id;
        main_->Connect(2000);
        host_.main = main_.get();
        // The controller keeps the addresses of two members, so a Side must stay where it was
        // built; tests hold it through a unique_ptr.
        buddies_.SetChat(&config_, &host_);
        // This only names the server. A connection is made by ConnectMessageServer or by the first
        // send that needs one.
        buddies_.SetMessageServer(server, msgPort);
    }
    // Runs before any member is destroyed, so the windows close while the host, the settings and
    // the trees they use still exist.
    ~Side() { buddies_.CloseConversations(); }

    TMessengerUser* User(int32_t no) { return users_.FindUser(no); }
    // The list names all participants, the user's own number first, as the tests pass it.
    TfrmChat* Open(const std::vector<int32_t>& nos) {
        std::vector<TMessengerUser*> list;
        for (int32_t no : nos) {
            list.push_back(User(no));
        }
        return buddies_.OpenConversation(list);
    }
    // Changes the person in this side's tree alone; the other sides and the server hear nothing of
    // it.
    void SetPresence(int32_t no, uint8_t presence) { users_.SetUserStatus(no, presence); }

    TBuddyProc& buddies() { return buddies_; }
    FakeHost& host() { return host_; }
    TClientConfig& config() { return config_; }
    std::string folder() const { return dir_.path(); }
    QTreeWidget& contactView() { return contactView_; }

private:
    testsupport::TempDir dir_;
    QTreeWidget userView_;
    QTreeWidget contactView_;
    TMessengerTree users_;
    TMyBuddyTree contacts_;
    TClientConfig config_;
    std::unique_ptr<TSockClient> main_;
    FakeHost host_;
    TBuddyProc buddies_;
};

QString ConversationText(TfrmChat* window) {
    return window->rvConv->toPlainText();
}

// Goes through key events and not setPlainText, so that what the window does on typing, such as
// sending its typing notice, happens as well.
void Type(TfrmChat* window, const QString& text) {
    window->memoChat->setFocus();
    QTest::keyClicks(window->memoChat, text);
}

// Return alone sends the text; with Shift it breaks the line and sends nothing.
void Enter(TfrmChat* window, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window->memoChat, Qt::Key_Return, modifiers);
}

// Bytes that do not compress fill the socket buffers quickly.
std::string Incompressible(size_t size) {
    std::string noise(size, '\0');
    uint32_t x = 12345;
    for (char& c : noise) {
        // A linear congruential generator on unsigned arithmetic, which wraps by definition. The
        // seed is fixed, so each run gets the same bytes.
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short cycles
        // and would compress.
        c = static_cast<char>(x >> 24);
    }
    return noise;
}

// Gives each test a main peer and a message server of its own. The sides are local to the tests
// and so are gone before the servers they talk to.
class NetChat : public ::testing::Test {
protected:
    void SetUp() override {
        // The timeout and the clock below are static and shared by all controllers, so TearDown
        // has to put both back. The long bound keeps a slow machine from failing a test that is
        // not about timeouts.
        TBuddyProc::MsgConnectTimeoutMs = testsupport::kHangGuardMs;
        TCmdDates::Clock = [this] { return now_; };
        // The headers "[14:05]" and the log names beginning 2008-03-15 in the tests come from this
        // moment.
        now_ = plat::TryEncodeDateTime({ 2008, 3, 15, 14, 5, 0, 0 }).value();
    }
    void TearDown() override {
        // The clock captured this fixture, so it must not outlive it.
        TCmdDates::Clock = nullptr;
        TBuddyProc::MsgConnectTimeoutMs = 10000;
    }
    std::unique_ptr<Side> Make(const Person& me) {
        return std::make_unique<Side>(
            me, std::vector<Person> { Alice, Bob, Carol }, server_.Host(), main_.Port(),
            server_.Port());
    }
    // Counts what the server received from this user; each comparison adds 0 or 1.
    int Count(uint16_t mainCmd, uint16_t subCmd, int32_t user) const {
        int n = 0;
        for (const auto& e : server_.Journal()) {
            n += e.packet.mainCmd == mainCmd && e.packet.subCmd == subCmd && e.packet.userNo == user;
        }
        return n;
    }
    // Times are counted in days, so seconds are divided by 86400: 11 seconds add about 0.000127.
    void Advance(int seconds) { now_ += seconds / 86400.0; }
    struct FirstText {
        TfrmChat* a = nullptr; // alice's conversation
        TfrmChat* b = nullptr; // bob's
        QWidget* alertText = nullptr; // the text of bob's alert for it
    };
    // Alice's first text to bob, on bob's real desktop alerts: bob's conversation opens
    // minimised, iconic for the window manager, with one alert; what is missing stays null.
    FirstText SendFirstText(Side& alice, Side& bob) {
        FirstText first;
        // Set before any text can arrive, since without a desktop the host makes no alert window
        // to click.
        bob.host().desktop
            = std::make_unique<TAlerts>(QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 960));
        bob.buddies().ConnectMessageServer();
        // The server must know Bob before Alice sends, or the text would come back to her as
        // undelivered. An EXPECT, as an ASSERT cannot leave a function that returns a value.
        EXPECT_TRUE(server_.WaitUser(Bob.no));
        first.a = alice.Open({ Alice.no, Bob.no });
        Type(first.a, "hi");
        Enter(first.a);
        // On a timeout b and alertText stay null; callers assert alertText before they use b.
        if (!WaitUntil([&] { return bob.buddies().Conversations().size() == 1; })) {
            return first;
        }
        TfrmChat* b = first.b = bob.buddies().Conversations().front();
        EXPECT_TRUE(b->isMinimized());
        // isMinimized above is what Qt believes; this is the window manager's own state, which
        // follows later and has to be waited for.
        EXPECT_TRUE(WaitUntil([&] { return plat::IsIconic(*b); }));
        EXPECT_EQ(bob.host().desktop->AlertCount(), 1);
        // Alice's windows live in the same process, so the alert is picked out by its type and by
        // its owner, Bob's conversation.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* alert = qobject_cast<TAlertMsg*>(window); alert && alert->Owner() == b) {
                first.alertText = alert->TextLabel();
            }
        }
        return first;
    }

    nettest::Watchdog watchdog_ { 60 };
    peer::TestPeer main_;
    peer::MessageServer server_;
    double now_ = 0;
};

TEST_F(NetChat, TextOpensOneMinimisedWindowWithOneAlertUntilTheReplySends) {
    auto alice = Make(Alice);
    auto bob = Make(Bob);
    bob->buddies().ConnectMessageServer();
    // Bob has to be known to the server before Alice sends; she needs no call of her own, as her
    // first send connects.
    ASSERT_TRUE(server_.WaitUser(Bob.no));
    EXPECT_TRUE(bob->buddies().Listening());

    TfrmChat* a = alice->Open({ Alice.no, Bob.no });
    // A conversation of two is titled with the other person's name alone.
    EXPECT_EQ(a->windowTitle(), "Bob - Conversation");
    // Shift+Return joins the two typed pieces into one message, "first\nline"; only the plain
    // Return sends it.
    Type(a, "first");
    Enter(a, Qt::ShiftModifier);
    Type(a, "line");
    Enter(a);
    EXPECT_TRUE(a->memoChat->toPlainText().isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return bob->buddies().Conversations().size() == 1; }));
    TfrmChat* b = bob->buddies().Conversations().front();
    EXPECT_TRUE(b->isMinimized());
    EXPECT_TRUE(ConversationText(b).contains("Alice [14:05]:"));
    EXPECT_TRUE(ConversationText(b).contains("first\nline"));
    ASSERT_EQ(bob->host().alerts.size(), 1u);
    // The alert shows the sender, an empty line and then the text.
    EXPECT_TRUE(bob->host().alerts[0].startsWith("Message|Alice\r\n\r\nfirst"));

    // A second text finds the same window and raises no second alert.
    Type(a, "again");
    Enter(a);
    ASSERT_TRUE(WaitUntil([&] { return ConversationText(b).contains("again"); }));
    EXPECT_EQ(b->MessageCount(), 2);
    EXPECT_EQ(bob->buddies().Conversations().size(), 1u);
    EXPECT_EQ(bob->host().alerts.size(), 1u);

    // Typing in a window that has exchanged sends one notice; bob sees it, then it clears.
    Type(b, "x");
    // Bob has received texts in this window, so his first key is enough to send Alice the notice.
    ASSERT_TRUE(WaitUntil([&] { return a->StatusText() == "Bob is typing a message..."; }));
    Type(b, "yz");
    Advance(11);
    // The clock is moved 11 seconds on and the timer's handler is called by hand, so the notice
    // expires without real waiting.
    a->tmSecTimer();
    EXPECT_TRUE(a->StatusText().isEmpty());
    // "x" and "yz" are three keystrokes, yet only one notice went out.
    EXPECT_EQ(Count(5, 4, Bob.no), 1);

    // Once bob has sent, the next text that comes in while minimised alerts again.
    b->memoChat->clear();
    Type(b, "reply");
    Enter(b);
    ASSERT_TRUE(WaitUntil([&] { return ConversationText(a).contains("reply"); }));
    b->showMinimized();
    Type(a, "after");
    Enter(a);
    ASSERT_TRUE(WaitUntil([&] { return ConversationText(b).contains("after"); }));
    EXPECT_EQ(bob->host().alerts.size(), 1u);
    // Each side counts the texts it shows, its own among them, and none of the notices.
    EXPECT_EQ(a->MessageCount(), 4);
    // The four are "first" with its second line, "again", "reply" and "after".
    EXPECT_EQ(b->MessageCount(), 4);

    // Both wrote the same blocks to their day files.
    const std::string aliceLog
        = testsupport::ReadFileBytes(alice->config().MsgLogPath + "/2008-03-15_[alice,bob].log");
    // A block is the header line, the text with CR LF line ends and two empty lines. Each side's
    // file name puts its own user's ID first.
    EXPECT_NE(aliceLog.find("Alice [14:05]:\r\nfirst\r\nline\r\n\r\n\r\n"), std::string::npos);
    EXPECT_NE(aliceLog.find("Bob [14:05]:\r\nreply\r\n"), std::string::npos);
    EXPECT_TRUE(testsupport::PathExists(bob->config().MsgLogPath + "/2008-03-15_[bob,alice].log"));
}

// The first text opens the window minimised; a click on its alert's text restores the
// window, makes it the active one with the input box focused, and closes the alert. Run on
// an X11 display under a window manager, it reads the window manager's own state: the first
// message of a fresh client left its window iconic there, though Qt took it for restored.
TEST_F(NetChat, AClickOnTheAlertRestoresAndFocusesTheMinimisedConversation) {
    auto alice = Make(Alice);
    auto bob = Make(Bob);
    const FirstText first = SendFirstText(*alice, *bob);
    ASSERT_NE(first.alertText, nullptr);
    TfrmChat* b = first.b;
    // Alice's window is made the active one, so the click has to take the focus away from it.
    first.a->activateWindow();
    QTest::mouseClick(first.alertText, Qt::LeftButton);
    // Qt's own state changes within the click. The window manager's state, the focus and the end
    // of the alert come later and are waited for.
    EXPECT_FALSE(b->isMinimized());
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(
        WaitUntil([&] { return !plat::IsIconic(*b) && desktoptest::IsActiveOnDesktop(*b); }));
    EXPECT_TRUE(WaitUntil([&] { return b->isActiveWindow() && b->memoChat->hasFocus(); }));
    EXPECT_TRUE(WaitUntil([&] { return bob->host().desktop->AlertCount() == 0; }));
}

// That fault made certain: the window manager iconifies the restored conversation and Qt
// hears nothing of it, so Qt takes the window for restored, and unmapped as that first one
// was never mapped, and its own restore does nothing. The first text's alert is still up
// (for seconds; this takes a few round trips), and its click must still bring the window back.
TEST_F(NetChat, AClickOnTheAlertRestoresTheConversationQtTakesForRestored) {
    // Without a window manager nothing holds an iconic state that could differ from Qt's.
    if (!desktoptest::UnderWindowManager()) {
        GTEST_SKIP() << "needs an X11 display under a window manager";
    }
    auto alice = Make(Alice);
    auto bob = Make(Bob);
    const FirstText first = SendFirstText(*alice, *bob);
    ASSERT_NE(first.alertText, nullptr);
    TfrmChat* b = first.b;
    // Brings the window up first, so that Qt knows it as restored before its state is changed
    // behind Qt's back.
    b->BringToFront();
    ASSERT_TRUE(WaitUntil([&] { return !plat::IsIconic(*b) && b->windowHandle()->isExposed(); }));
    {
        // Lives to the end of the block and so covers the click too: Qt must still be unaware when
        // the alert is clicked.
        const desktoptest::StateChangesUnheard unheard(*b);
        desktoptest::Iconify(*b);
        // Until Qt has seen the window unmapped, as one shown minimised was never mapped.
        ASSERT_TRUE(
            WaitUntil([&] { return plat::IsIconic(*b) && !b->windowHandle()->isExposed(); }));
        // The state the test is about: iconic for the window manager, restored for Qt. Were Qt to
        // know, the click would take the ordinary way.
        ASSERT_FALSE(b->isMinimized());
        // The click needs the alert of the first text, so it must not have run out yet.
        ASSERT_EQ(bob->host().desktop->AlertCount(), 1);
        QTest::mouseClick(first.alertText, Qt::LeftButton);
    }
    ASSERT_TRUE(WaitUntil([&] {
        return !plat::IsIconic(*b) && desktoptest::IsActiveOnDesktop(*b);
    })) << "the window manager still holds the conversation iconic";
    EXPECT_TRUE(WaitUntil([&] { return b->isActiveWindow() && b->memoChat->hasFocus(); }));
}

// Alice's first text to bob and carol; carol clicks its alert as soon as it shows, while the
// window manager may not yet have taken her conversation, shown minimised, as iconic. The
// click restored what Qt knew, the window manager iconified the window after it, and the
// conversation stayed minimised with nothing active. Every click brings it up, active.
TEST_F(NetChat, AClickOnTheAlertOfAThreePartyTextAtOnceBringsTheConversationUp) {
    if (!desktoptest::UnderWindowManager()) {
        GTEST_SKIP() << "needs an X11 display under a window manager";
    }
    auto alice = Make(Alice);
    auto bob = Make(Bob);
    auto carol = Make(Carol);
    // Only Carol gets real alerts, as only hers is clicked; Bob's host just notes his.
    carol->host().desktop
        = std::make_unique<TAlerts>(QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 960));
    bob->buddies().ConnectMessageServer();
    carol->buddies().ConnectMessageServer();
    // Both must be known to the server before the text goes out, so that it reaches them and does
    // not come back.
    ASSERT_TRUE(server_.WaitUser(Bob.no));
    ASSERT_TRUE(server_.WaitUser(Carol.no));
    TfrmChat* a = alice->Open({ Alice.no, Bob.no, Carol.no });
    Type(a, "hi both");
    Enter(a);
    QWidget* alertText = nullptr;
    TfrmChat* c = nullptr;
    // The condition also picks up the window and its alert. It holds as soon as the alert exists
    // and deliberately does not wait for the iconic state, so the click can come before it.
    ASSERT_TRUE(WaitUntil([&] {
        if (carol->buddies().Conversations().size() != 1) {
            return false;
        }
        // Looked up only once the list is known to hold a conversation, since front on an empty
        // list is undefined.
        c = carol->buddies().Conversations().front();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* alert = qobject_cast<TAlertMsg*>(window); alert && alert->Owner() == c) {
                alertText = alert->TextLabel();
            }
        }
        return alertText != nullptr;
    }));
    // The text brought the whole party with it: Carol's window has all three, though only Alice
    // opened one.
    EXPECT_EQ(c->Participants().Count(), 3);
    QTest::mouseClick(alertText, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return !plat::IsIconic(*c) && desktoptest::IsActiveOnDesktop(*c); }))
        << "the conversation stayed minimised";
    EXPECT_TRUE(WaitUntil([&] { return c->isActiveWindow() && c->memoChat->hasFocus(); }));
}

TEST_F(NetChat, ATabInATextShowsAsATabOnBothSidesAndInTheLog) {
    auto alice = Make(Alice);
    auto bob = Make(Bob);
    bob->buddies().ConnectMessageServer();
    ASSERT_TRUE(server_.WaitUser(Bob.no));
    TfrmChat* a = alice->Open({ Alice.no, Bob.no });
    Type(a, "one");
    // The Tab key must put a tab into the input box and not move the focus on; otherwise the next
    // words would not join this text.
    QTest::keyClick(a->memoChat, Qt::Key_Tab);
    Type(a, "two,\tthree");
    Enter(a);
    ASSERT_TRUE(WaitUntil([&] { return bob->buddies().Conversations().size() == 1; }));
    TfrmChat* b = bob->buddies().Conversations().front();
    // The sender's window shows its own copy and the receiver's what came over the wire, so both
    // are read.
    for (TfrmChat* window : { a, b }) {
        EXPECT_TRUE(ConversationText(window).contains("one\ttwo,\tthree"))
            << ConversationText(window).toStdString();
    }
    const std::string log
        = testsupport::ReadFileBytes(alice->config().MsgLogPath + "/2008-03-15_[alice,bob].log");
    EXPECT_NE(log.find("one\ttwo,\tthree\r\n"), std::string::npos);
}

// A text with a character outside the code page went out empty: both windows and both day
// logs had the header alone, and the sender was told nothing. Each such character now goes
// out as "?" and every other one as typed (a letter typed with its accent apart as the one
// letter); the sender's window shows the text as typed.
TEST_F(NetChat, ATextBeyondTheCodePageGoesOutWithAQuestionMarkForEachCharacterItCannotHold) {
    // The expected literals are split where a hex escape is followed by a letter or digit that is
    // itself hexadecimal: "\xdfe" would be read as one escape too large for a char.
    const struct {
        const char* typed; // UTF-8
        const char* sent; // Windows-1252
    } cases[] = {
        { "abc Gr\u00fc\u00dfe \u00e7a \u65e5\u672c \U0001F600 z",
            "abc Gr\xfc\xdf"
            "e \xe7"
            "a ?? ? z" },
        { "two x \u65e5\u672c y", "two x ?? y" },
        { "three a \U0001F600 b", "three a ? b" },
        { "check mark \u2713 here", "check mark ? here" },
        { "cafe\u0301,\t\u20ac5 see www.\u65e5.example",
            "caf\xe9,\t\x80"
            "5 see www.?.example" },
    };
    auto alice = Make(Alice);
    auto bob = Make(Bob);
    bob->buddies().ConnectMessageServer();
    ASSERT_TRUE(server_.WaitUser(Bob.no));
    TfrmChat* a = alice->Open({ Alice.no, Bob.no });
    int shown = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        const QString typed = QString::fromUtf8(c.typed);
        // As an input method hands over what it composed.
        a->memoChat->setFocus();
        QInputMethodEvent composed;
        composed.setCommitString(typed);
        // The composed text is committed in one event. This also brings in characters that no
        // single key click stands for.
        QCoreApplication::sendEvent(a->memoChat, &composed);
        // The box must hold the text as composed: in the last case e and its accent are still two
        // characters here and become one only on the way out.
        ASSERT_EQ(a->memoChat->toPlainText(), typed);
        Enter(a);
        ++shown;
        // The count has to equal the texts sent so far, so the checks below do not run against the
        // previous text. The first half keeps front away from an empty list.
        ASSERT_TRUE(WaitUntil([&] {
            return bob->buddies().Conversations().size() == 1
                && bob->buddies().Conversations().front()->MessageCount() == shown;
        }));
        TfrmChat* b = bob->buddies().Conversations().front();
        // With the header before it and the line end after it, the text is matched whole, so
        // nothing added or lost at its ends would pass.
        EXPECT_TRUE(ConversationText(a).contains("Alice [14:05]:\n" + typed + "\n"))
            << ConversationText(a).toStdString();
        const QString received = plat::FromAnsi(c.sent);
        EXPECT_TRUE(ConversationText(b).contains("Alice [14:05]:\n" + received + "\n"))
            << ConversationText(b).toStdString();
        const std::string block = std::string("Alice [14:05]:\r\n") + c.sent + "\r\n\r\n\r\n";
        // Both logs hold the text as sent, the sender's too, although her window shows it as
        // typed.
        for (const std::string& log : { alice->config().MsgLogPath + "/2008-03-15_[alice,bob].log",
                 bob->config().MsgLogPath + "/2008-03-15_[bob,alice].log" }) {
            EXPECT_NE(testsupport::ReadFileBytes(log).find(block), std::string::npos) << log;
        }
    }
}

TEST_F(NetChat, SendFailuresAreReportedInTheConversation) {
    {
        // The inner block ends this side before the second one below is made.
        auto alice = Make(Alice);
        // Offline in Alice's own tree, so she can tell without asking the server; the count of 0
        // connections below proves that she did not.
        alice->SetPresence(Bob.no, psNotSignedIn);
        TfrmChat* a = alice->Open({ Alice.no, Bob.no });
        Type(a, "hello");
        Enter(a);
        EXPECT_TRUE(ConversationText(a).contains("hello"));
        EXPECT_TRUE(ConversationText(a).contains(
            "The message could not be delivered to recipient(s) who is offline"));
        EXPECT_EQ(server_.Connections(), 0);
    }
    // A port that refuses makes the connect fail at once, not by its timeout. Make would pass the
    // working server's port, so the side is built by hand.
    peer::RefusingPort refusing;
    auto alice = std::make_unique<Side>(Alice, std::vector<Person> { Alice, Bob, Carol },
        server_.Host(), main_.Port(), refusing.Port());
    TfrmChat* a = alice->Open({ Alice.no, Bob.no });
    Type(a, "hello");
    Enter(a);
    EXPECT_TRUE(ConversationText(a).contains("!! Cannot connect to the server !!"));
}

TEST_F(NetChat, UndeliveredTextComesBackShownAndLogged) {
    auto alice = Make(Alice);
    // Bob is available in Alice's tree but never connects, so her client sends and it is the
    // server that finds him missing. This is the other way to fail than the offline check in the
    // test above.
    alice->buddies().ConnectMessageServer();
    TfrmChat* a = alice->Open({ Alice.no, Bob.no });
    Type(a, "lost words");
    Enter(a);
    ASSERT_TRUE(WaitUntil([&] {
        return ConversationText(a).contains(
            "The following message could not be delivered to recipient(s)");
    }));
    EXPECT_TRUE(ConversationText(a).contains(" - Bob"));
    const std::string log
        = testsupport::ReadFileBytes(alice->config().MsgLogPath + "/2008-03-15_[alice,bob].log");
    // The log holds the notice, the recipients and the lost text in this order, so the words can
    // be found again after the window is closed.
    EXPECT_NE(log.find("The following message could not be delivered to recipient(s)\r\n - Bob\r\nlost words"),
        std::string::npos);
}

TEST_F(NetChat, KeepAliveEveryTwentiethTickAndReconnectAfterADrop) {
    auto alice = Make(Alice);
    alice->buddies().ConnectMessageServer();
    ASSERT_TRUE(server_.WaitUser(Alice.no));
    // Command 3, 23 goes out once for each connection made, so its count tells connects apart; 3,
    // 22 is the keep-alive.
    EXPECT_EQ(Count(3, 23, Alice.no), 1);
    // The caller's timer is replaced by plain calls: 19 of them send nothing and return false, the
    // 20th sends and returns true.
    for (int i = 0; i < 19; ++i) {
        EXPECT_FALSE(alice->buddies().KeepAliveMessageServer());
    }
    EXPECT_TRUE(alice->buddies().KeepAliveMessageServer());
    ASSERT_TRUE(server_.WaitFor([](const auto& e) { return e.packet.subCmd == 22; }));
    EXPECT_EQ(Count(3, 22, Alice.no), 1);

    // The connection is cut inside a frame, so the client is left with a part of one and must give
    // the connection up.
    server_.DropMidFrame(Alice.no);
    ASSERT_TRUE(WaitUntil([&] { return !alice->buddies().Listening(); }));
    // The same count of ticks governs the reconnect: 19 leave the number of hellos at 1, and the
    // 20th connects again and makes it 2.
    for (int i = 0; i < 19; ++i) {
        alice->buddies().KeepAliveMessageServer();
    }
    EXPECT_EQ(Count(3, 23, Alice.no), 1);
    alice->buddies().KeepAliveMessageServer();
    ASSERT_TRUE(WaitUntil([&] { return alice->buddies().Listening(); }));
    EXPECT_EQ(Count(3, 23, Alice.no), 2);
}

// The connection's own hello and keep-alive are command packets like every other: content
// flag 1, compressed, with the identity of the main connection.
TEST_F(NetChat, HelloAndKeepAliveGoOutAsCompressedCommandFrames) {
    using testsupport::Bytes;
    using testsupport::Hex;
    auto alice = Make(Alice);
    // Two values whose four bytes give away their order: written low byte first they are 04 03 02
    // 01 and, for -2, FE FF FF FF.
    alice->host().main->SessionA = 0x01020304;
    alice->host().main->SessionB = -2;
    alice->buddies().ConnectMessageServer();
    ASSERT_TRUE(server_.WaitUser(Alice.no));
    // Twenty ticks give exactly one keep-alive.
    for (int i = 0; i < 20; ++i) {
        alice->buddies().KeepAliveMessageServer();
    }
    ASSERT_TRUE(server_.WaitFor([](const auto& e) { return e.packet.subCmd == 22; }));
    // Writes the low byte first: le(528, 4) gives 10 02 00 00, as 528 is 210 in hexadecimal.
    const auto le = [](uint64_t value, int size) {
        std::string bytes;
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>(value >> (8 * i));
        }
        return bytes;
    };
    // The user ID field holds "alice" scrambled: #59#59#46#69#58.
    const std::string id = Bytes("07 0F") + "#59#59#46#69#58";
    const std::string session = Bytes("04 04030201  04 FEFFFFFF");
    // The two bodies differ only in the sub command: 17 in hexadecimal is 23, and 16 is 22.
    const struct {
        uint16_t sub;
        std::string body;
    } cases[] = {
        { 23, Bytes("03 0300  03 1700  02 01  04 01000000") + id + session },
        { 22, Bytes("03 0300  03 1600  02 01  04 01000000") + id + session },
    };
    // Kept in a variable because both ends of the search, and the entry found, must belong to one
    // and the same container.
    const auto journal = server_.Journal();
    for (const auto& c : cases) {
        const auto entry = std::find_if(journal.begin(), journal.end(),
            [&c](const auto& e) { return e.packet.mainCmd == 3 && e.packet.subCmd == c.sub; });
        ASSERT_NE(entry, journal.end()) << c.sub;
        const std::string& frame = entry->frame;
        // Checked before the subtraction below, which is unsigned and would wrap round for a frame
        // shorter than its 24-byte header.
        ASSERT_GT(frame.size(), 24u) << c.sub;
        // The header carries this length and a check value made from it: 40 bytes give (40 + 528)
        // % 1024 = 568, and 600 bytes give 104.
        const uint64_t length = frame.size() - 24;
        // Magic, reserved, body length, check value, content flag, compressed flag, reserved.
        EXPECT_EQ(Hex(frame.substr(0, 24)),
            Hex(Bytes("10 82 77 00  00 00 00 00") + le(length, 8) + le((length + 528) % 1024, 4)
                + Bytes("01  01  00 00")))
            << c.sub;
        // The body is compared after inflating, as the compressed bytes depend on the compressor.
        // A body that does not inflate shows as the fallback text in the failure message.
        EXPECT_EQ(Hex(peer::Inflate(frame.substr(24)).value_or("not a zlib stream")), Hex(c.body))
            << c.sub;
    }
}

TEST_F(NetChat, SilentServerGivesUpInItsBoundWithoutFreezingTheWindow) {
    // Short enough to be waited out; TearDown restores the usual bound.
    TBuddyProc::MsgConnectTimeoutMs = 400;
    server_.SetMode(peer::MessageServer::Mode::Silent);
    auto alice = Make(Alice);
    // Started after the side is built and stopped right after the connect, so that only the
    // connect's own blocking of the thread is measured.
    testsupport::GuiThreadWatch watch;
    QElapsedTimer clock;
    clock.start();
    alice->buddies().ConnectMessageServer();
    watch.Stop();
    EXPECT_LT(clock.elapsed(), testsupport::kHangGuardMs); // unbounded, it would wait for ever
    // The connect must have waited for its 400 ms and not failed early; 50 ms are allowed for
    // coarse timers.
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
    EXPECT_FALSE(alice->buddies().Listening());
    // Neither connected nor still trying, so the attempt is over and not merely left behind.
    EXPECT_FALSE(alice->buddies().Connecting);
}

TEST_F(NetChat, ServerThatStopsReadingBoundsTheSend) {
    TBuddyProc::MsgConnectTimeoutMs = 300;
    auto alice = Make(Alice);
    alice->buddies().ConnectMessageServer();
    ASSERT_TRUE(server_.WaitUser(Alice.no));
    // Changed only once Alice is connected, so that the sends and not the connect run into it.
    server_.SetMode(peer::MessageServer::Mode::StopReading);
    // One mebibyte. It has to resist compression, or a send would put only a few bytes on the wire
    // and the socket buffers would not fill.
    const std::string noise = Incompressible(1 << 20);
    testsupport::GuiThreadWatch watch;
    int result = trOk;
    qint64 last = 0;
    // The first sends may succeed by merely filling the socket buffers, so they are repeated until
    // one fails; 64 mebibytes is the limit.
    for (int i = 0; i < 64 && result == trOk; ++i) {
        TCmdPacket packet(5, 1);
        packet.GetParams().WriteLongString(noise);
        QElapsedTimer clock;
        clock.start();
        result = alice->buddies().SendChatPacket(packet);
        // After the loop this is the time of the last send, the one that failed on the bound.
        last = clock.elapsed();
    }
    watch.Stop();
    EXPECT_NE(result, trOk);
    EXPECT_LT(last, testsupport::kHangGuardMs); // unbounded, it would wait for ever
    EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
}

TEST_F(NetChat, SignOutDuringABlockedSendEndsItAndTheNextConnectionSends) {
    // Only the sign-out can end the blocked send in time.
    TBuddyProc::MsgConnectTimeoutMs = 4 * testsupport::kHangGuardMs;
    auto alice = Make(Alice);
    alice->buddies().ConnectMessageServer();
    ASSERT_TRUE(server_.WaitUser(Alice.no));
    server_.SetMode(peer::MessageServer::Mode::StopReading);
    // As in the test before, noise that does not shrink, so that the buffers fill and a send
    // blocks.
    const std::string noise = Incompressible(1 << 20);
    // Signs out once a send has been stuck for a while, so it lands inside a blocked one.
    QElapsedTimer clock;
    clock.start();
    qint64 sendStarted = 0;
    qint64 signedOutAt = -1;
    QTimer signOut;
    // The handler can run during a send because a blocked send keeps processing events.
    QObject::connect(&signOut, &QTimer::timeout, [&] {
        // Each send sets sendStarted anew, so more than 200 ms means that the present one is
        // stuck. The first half lets the sign-out happen only once.
        if (signedOutAt < 0 && clock.elapsed() - sendStarted > 200) {
            // Noted before the call, so the time the disconnect takes counts towards the bound
            // checked below.
            signedOutAt = clock.elapsed();
            alice->buddies().DisconnectMessageServer();
        }
    });
    signOut.start(10);
    int result = trOk;
    for (int i = 0; i < 64 && result == trOk && signedOutAt < 0; ++i) {
        TCmdPacket packet(5, 1);
        packet.GetParams().WriteLongString(noise);
        sendStarted = clock.elapsed();
        result = alice->buddies().SendChatPacket(packet);
    }
    signOut.stop();
    // If no send ever blocked, there was no sign-out and the rest would prove nothing.
    ASSERT_GE(signedOutAt, 0);
    // The connect timeout is four times this guard, so an end within it cannot have come from the
    // timeout.
    EXPECT_LT(clock.elapsed() - signedOutAt, testsupport::kHangGuardMs);
    EXPECT_EQ(alice->buddies().MsgClient, nullptr);

    // The sends of the next connection still go out.
    server_.SetMode(peer::MessageServer::Mode::Relay);
    // MsgClient is null by now, so this send has to make a connection of its own. A sign-out that
    // left the controller in a cancelled state would make it fail.
    TCmdPacket packet(3, 22);
    EXPECT_EQ(alice->buddies().SendChatPacket(packet), trOk);
}

TEST_F(NetChat, SignOutDuringTheConnectEndsItBeforeTheConnectionGoes) {
    // Only the sign-out can end the silent connect in time.
    TBuddyProc::MsgConnectTimeoutMs = 4 * testsupport::kHangGuardMs;
    server_.SetMode(peer::MessageServer::Mode::Silent);
    auto alice = Make(Alice);
    // Fires inside the ConnectMessageServer call below, which processes events while it waits for
    // the silent server.
    QTimer::singleShot(100, [&] { alice->buddies().DisconnectMessageServer(); });
    QElapsedTimer clock;
    clock.start();
    alice->buddies().ConnectMessageServer();
    EXPECT_LT(clock.elapsed(), testsupport::kHangGuardMs);
    // The client object is gone as soon as the interrupted connect has returned.
    EXPECT_EQ(alice->buddies().MsgClient, nullptr);
}

TEST_F(NetChat, InvitesAndThreePartyExit) {
    auto alice = Make(Alice);
    auto bob = Make(Bob);
    auto carol = Make(Carol);
    bob->buddies().ConnectMessageServer();
    carol->buddies().ConnectMessageServer();

    // Before any exchange an invite is local only.
    TfrmChat* a = alice->Open({ Alice.no, Bob.no });
    alice->contactView().clearSelection();
    alice->contactView().topLevelItem(1)->setSelected(true); // carol
    // Carol is made the current item as well as the selected one.
    alice->contactView().setCurrentItem(alice->contactView().topLevelItem(1));
    a->InviteSelectedContacts();
    EXPECT_EQ(a->Participants().Count(), 3);
    // With more than two people the title gives their number and all the names, the user's own
    // included.
    EXPECT_EQ(a->windowTitle(), "3 Participants - Alice,Bob,Carol");
    // No invite packet has left: nobody has chatted in this window yet, so nobody else has one to
    // update.
    EXPECT_EQ(Count(5, 2, Alice.no), 0);

    // A two-party window that has chatted closes without a packet; a three-party one asks.
    TfrmChat* pair = alice->Open({ Alice.no, Bob.no });
    // The first window now has three participants, so it no longer counts as the conversation of
    // Alice and Bob, and a second one opens.
    ASSERT_NE(pair, a);
    Type(pair, "hi");
    Enter(pair);
    ASSERT_TRUE(WaitUntil([&] { return bob->buddies().Conversations().size() == 1; }));
    pair->close();
    // The closed window may leave the list only when events are processed, so this waits; the
    // window with three stays.
    ASSERT_TRUE(WaitUntil([&] { return alice->buddies().Conversations().size() == 1; }));
    EXPECT_TRUE(alice->host().confirms.empty());

    Type(a, "all");
    Enter(a);
    // Bob now has two conversations, one for the pair and one for the three, while Carol was only
    // in the second.
    ASSERT_TRUE(WaitUntil([&] {
        return bob->buddies().Conversations().size() == 2 && carol->buddies().Conversations().size() == 1;
    }));
    TfrmChat* c = carol->buddies().Conversations().front();
    // A refused question must leave the window open; the same close is then tried again with yes.
    alice->host().confirmAnswer = false;
    a->close();
    ASSERT_EQ(alice->host().confirms.size(), 1u);
    EXPECT_EQ(alice->host().confirms[0], "Would you like to exit Conversation?");
    EXPECT_EQ(alice->buddies().Conversations().size(), 1u);
    alice->host().confirmAnswer = true;
    a->close();
    // Carol's window hears of the exit and drops to two people, so it also goes back to the title
    // of a pair.
    ASSERT_TRUE(WaitUntil([&] { return c->Participants().Count() == 2; }));
    EXPECT_TRUE(ConversationText(c).contains("Alice exits"));
    EXPECT_EQ(c->windowTitle(), "Bob - Conversation");
}

TEST_F(NetChat, ContactTreeOpensConversationsOnlyWithOnlineContacts) {
    auto alice = Make(Alice);
    QTreeWidget& tree = alice->contactView();
    // Items 0 and 1 are Bob and Carol, as Alice herself is not among her contacts.
    QTreeWidgetItem* bob = tree.topLevelItem(0);
    QTreeWidgetItem* carol = tree.topLevelItem(1);
    alice->SetPresence(Carol.no, psNotSignedIn);

    // A double click on an offline contact opens nothing.
    tree.setCurrentItem(carol);
    alice->buddies().StartConversation();
    EXPECT_TRUE(alice->buddies().Conversations().empty());
    // The refusal is told once through the host's error box and not written into a conversation.
    ASSERT_EQ(alice->host().errors.size(), 1u);
    EXPECT_EQ(alice->host().errors[0], "Cannot send a message");

    tree.setCurrentItem(bob);
    alice->buddies().StartConversation();
    ASSERT_EQ(alice->buddies().Conversations().size(), 1u);

    // "Send a Message" takes the online ones among the selected, and reuses a window.
    alice->SetPresence(Carol.no, psAway);
    bob->setSelected(true);
    carol->setSelected(true);
    alice->buddies().SendMessageToSelected();
    // Alice with Bob and Carol is a different set of people from the open pair, so a new window
    // comes; the second call finds the same three and reuses it.
    ASSERT_EQ(alice->buddies().Conversations().size(), 2u);
    TfrmChat* three = alice->buddies().Conversations().back();
    EXPECT_EQ(three->Participants().Count(), 3);
    alice->buddies().SendMessageToSelected();
    EXPECT_EQ(alice->buddies().Conversations().size(), 2u);
    EXPECT_EQ(alice->host().errors.size(), 1u);
}

TEST_F(NetChat, SignOutLeavesWindowsInertAndTheNextSignInRelinksThem) {
    auto alice = Make(Alice);
    TfrmChat* a = alice->Open({ Alice.no, Bob.no });
    alice->buddies().DisconnectMessageServer();
    alice->buddies().DisableConversations();
    EXPECT_FALSE(a->memoChat->isEnabled());
    // The participant stays in the window, but its pointer into the users tree is cleared while
    // signed out.
    EXPECT_EQ(a->Participants().Get(1).User, nullptr);
    alice->buddies().EnableConversations();
    EXPECT_TRUE(a->memoChat->isEnabled());
    // Linked again to the tree's own object for Bob, and not to some copy.
    EXPECT_EQ(a->Participants().Get(1).User, alice->User(Bob.no));
}

// Conversations kept across a sign-out belong to the user they were kept for: the next sign-in
// under the same ID as another user (a switched one) closes them rather than let them speak
// for him.
TEST_F(NetChat, TheNextSignInOfAnotherUserClosesTheKeptConversations) {
    auto alice = Make(Alice);
    // A QPointer turns null when its window is deleted, so the test can ask about windows that may
    // be gone.
    QPointer<TfrmChat> withCarol = alice->Open({ Alice.no, Carol.no });
    QPointer<TfrmChat> withBob = alice->Open({ Alice.no, Bob.no });
    Type(withCarol, "for carol from alice");
    alice->buddies().DisconnectMessageServer();
    alice->buddies().DisableConversations();
    // The signed-in user becomes Bob while the windows still belong to Alice.
    alice->config().LoginUser = alice->User(Bob.no);
    alice->buddies().EnableConversations();
    // No events are processed after EnableConversations, so the windows must have been deleted
    // within that call.
    EXPECT_TRUE(withCarol.isNull() && withBob.isNull()) << "alice's conversations go on as bob";
    EXPECT_TRUE(alice->buddies().Conversations().empty());
}

TEST_F(NetChat, DayLogsFollowTheClockAndTheSetting) {
    auto alice = Make(Alice);
    TfrmChat* a = alice->Open({ Alice.no, Bob.no });
    // With Bob offline the texts are not delivered, but they are still shown and logged, so this
    // test needs no second side.
    alice->SetPresence(Bob.no, psNotSignedIn);
    // 23:59 and 0:01 are two minutes apart but fall on different days, so each text must land in
    // its own file.
    now_ = plat::TryEncodeDateTime({ 2008, 3, 15, 23, 59, 0, 0 }).value();
    Type(a, "late");
    Enter(a);
    now_ = plat::TryEncodeDateTime({ 2008, 3, 16, 0, 1, 0, 0 }).value();
    Type(a, "early");
    Enter(a);
    const std::string folder = alice->config().MsgLogPath;
    EXPECT_NE(testsupport::ReadFileBytes(folder + "/2008-03-15_[alice,bob].log").find("late"),
        std::string::npos);
    const std::string second = testsupport::ReadFileBytes(folder + "/2008-03-16_[alice,bob].log");
    EXPECT_NE(second.find("early"), std::string::npos);
    EXPECT_EQ(second.find("late"), std::string::npos);

    // The folder is removed and the setting turned off; if the next text were still logged, the
    // folder would be there again.
    std::filesystem::remove_all(folder);
    alice->config().SaveMsgLog = false;
    Type(a, "unsaved");
    Enter(a);
    EXPECT_FALSE(testsupport::PathExists(folder));
}

TEST_F(NetChat, UnwritableLogFolderStillAnnouncesTheText) {
    auto alice = Make(Alice);
    auto bob = Make(Bob);
    bob->buddies().ConnectMessageServer();
    ASSERT_TRUE(server_.WaitUser(Bob.no));
    // A file where the folder should be: nothing can be created below it.
    bob->config().MsgLogPath = bob->folder() + "/blocked";
    ASSERT_TRUE(testsupport::WriteFileBytes(bob->config().MsgLogPath, "x"));
    testsupport::TempDir logs;
    // Sends the error log to a folder of this test, so that its lines can be counted below.
    OpenLog(logs.path(), "");
    TfrmChat* a = alice->Open({ Alice.no, Bob.no });
    Type(a, "hello");
    Enter(a);
    ASSERT_TRUE(WaitUntil([&] { return bob->buddies().Conversations().size() == 1; }));
    // Closes the log before it is read, and before its temporary folder is deleted.
    OpenLog("", "");
    TfrmChat* b = bob->buddies().Conversations().front();
    EXPECT_TRUE(ConversationText(b).contains("hello"));
    // The failed log write must not stop what follows the arrival of a text: the window, the alert
    // and the status line all still come.
    EXPECT_EQ(bob->host().alerts.size(), 1u);
    EXPECT_TRUE(b->StatusText().startsWith("Last Message received on 15/Mar/08 14:05:00"));
    const auto lines = nettest::ErrorLines(logs.path());
    // Exactly one line: the failure is reported, and nothing else went wrong on the way.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Cannot write the message log"), std::string::npos);
}

TEST_F(NetChat, MessageSoundRules) {
    auto alice = Make(Alice);
    auto bob = Make(Bob);
    bob->buddies().ConnectMessageServer();
    ASSERT_TRUE(server_.WaitUser(Bob.no));
    // The extension is in capitals, so the case that plays also shows that its letters are
    // compared without regard to case.
    const std::string wave = bob->folder() + "/ding.WAV";
    // A few bytes will do, since the player below only notes the file name and plays nothing.
    ASSERT_TRUE(testsupport::WriteFileBytes(wave, "RIFF"));
    ASSERT_TRUE(testsupport::WriteFileBytes(bob->folder() + "/ding.mp3", "ID3"));
    std::vector<QString> played;
    // Replaces the player for all chat windows, and refers to a local list, so it is taken out
    // again at the end of the test.
    TfrmChat::SoundPlayer = [&played](const QString& file) { played.push_back(file); };
    struct Case {
        const char* name;
        bool on;
        std::string file;
        bool played;
    };
    const Case cases[] = {
        { "on with a wave file", true, wave, true },
        { "off", false, wave, false },
        { "missing file", true, bob->folder() + "/none.wav", false },
        { "not a wave file", true, bob->folder() + "/ding.mp3", false },
    };
    TfrmChat* a = alice->Open({ Alice.no, Bob.no });
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bob->config().MsgSnd = c.on;
        bob->config().MsgSndFile = c.file;
        // Emptied for each case, so the count below belongs to this text alone.
        played.clear();
        // Each text is different, m1 to m4, so the wait cannot be met by an earlier one in the
        // same window.
        const QString text = QStringLiteral("m%1").arg(++sent);
        Type(a, text);
        Enter(a);
        ASSERT_TRUE(WaitUntil([&] {
            return !bob->buddies().Conversations().empty()
                && ConversationText(bob->buddies().Conversations().front()).contains(text);
        }));
        EXPECT_EQ(played.size(), c.played ? 1u : 0u);
    }
    TfrmChat::SoundPlayer = nullptr;
}

} // namespace
