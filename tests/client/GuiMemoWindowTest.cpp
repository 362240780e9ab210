/*
 * Runs memo windows against a scripted peer, from opening and typing to the bytes sent, the reply
 * and what the window shows afterwards. Saves and text fetches finish later than the call that
 * starts them, so the tests call Settle() before they look at results, and they also send the
 * pending deferred deletes where a window may have closed. The later tests cover size, dragging,
 * alpha, alarms and the stored window states. Alarm tests move now_ by hand and call CheckAlarms()
 * themselves, so the rings depend on the test's clock.
 */
#include "client/messaging/srcMemoStatus.h"
#include "client/messaging/srcMemoText.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/support/DesktopWindow.h"
#include "tests/client/MemoFixture.h"
#include "tests/client/TextLines.h"
#include "tests/support/Printers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace memotest;
using namespace recbytes;
using testsupport::Hex;

namespace {

// An untagged date-time field.
std::string Dt(const std::string& digits) {
    // The type byte 0x0c, one length byte, then the digits: 14 digits give 0x0c 0x0e and the text.
    // The length has a single byte, so this is for short texts.
    return std::string("\x0c", 1) + char(digits.size()) + digits;
}

class GuiMemoWindowTest : public MemoSession {
protected:
    // Needs a signed-in session that holds the title. The window's text arrives later, so the
    // helper settles before it returns the window. It uses EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    TfrmMemo* OpenMemo(const std::string& title) {
        TMemoHead* memo = MemoNamed(title);
        proc_->OpenMemo(memo);
        EXPECT_TRUE(Settle());
        return memo->Window;
    }
    // Replaces the whole text in one go and sends no key events, so it works without focus.
    static void Type(TfrmMemo* window, const QString& text) {
        window->moContent->setPlainText(text);
    }
};

} // namespace

TEST_F(GuiMemoWindowTest, NewMemoSavedWithAddClosesAndStandsFirst) {
    ASSERT_TRUE(SignIn());
    // The QPointer turns null when the window is deleted, which is how the test sees that it
    // closed.
    QPointer<TfrmMemo> window(proc_->NewMemo());
    EXPECT_TRUE(window->IsNew);
    EXPECT_EQ(window->edtCaption->text(), QString::fromLatin1(MemoTitlePlaceholder));
    EXPECT_FALSE(window->btnSave->isEnabled());
    EXPECT_TRUE(window->StaysOnTop());
    EXPECT_EQ(window->size(), QSize(245, 222));
    Type(window, QStringLiteral("Buy milk\nand bread"));
    EXPECT_TRUE(window->btnSave->isEnabled());
    // The key goes to the text box, where the user would be typing, and has to reach the window's
    // save from there.
    QTest::keyClick(window->moContent, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(Settle());
    // Processing events alone may leave a deleteLater() pending, so the deferred deletes are sent
    // here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    const auto adds = Requests(9, 1);
    ASSERT_EQ(adds.size(), 1u);
    // A new memo's alarm start is the current time, so the expected text is taken from the test's
    // clock.
    const std::string start = plat::FormatDateTimeText(now_);
    // The record is compared byte for byte, so the order of the fields counts too. The title was
    // still the placeholder, so the first line, "Buy milk", is sent as the title. In the content
    // each line ends in CR LF, the last one included.
    EXPECT_EQ(Hex(adds[0].params.value_or("")),
        Hex(Int(0) + Str("Buy milk") + Dt("18991230000000") + Int(0) + Int(0) + Int(0x00D2F5FF)
            + Byte(255) + Bool(true) + Bool(false) + Byte(0) + Dt(start) + Byte(1) + Str("FFFFFFF")
            + Byte(1) + Byte(1) + Byte(0) + Str("FFFFFFFFFFFF")
            + Sub("Buy milk\r\nand bread\r\n", "CONTENT")));
    ASSERT_EQ(Titles(), (Lines { "Buy milk", "Stand-up", "Call bob", "Plan week" }));
    const TMemoHead& added = *proc_->Memos().front();
    EXPECT_EQ(added.MemoNo, 100);
    // The three sample memos are there already, so the new one gets order 4 and, as the highest,
    // stands first.
    EXPECT_EQ(added.Order, 4);
    EXPECT_EQ(added.Window, nullptr);
    EXPECT_EQ(list_.topLevelItem(0), added.Row);
    std::string cached;
    EXPECT_TRUE(LoadMemoText(ClientConfig->GetMemoFolder(), added, cached, "alice", 7));
    // The cached copy keeps plain line feeds and has no final one, unlike the text that was sent.
    EXPECT_EQ(cached, "Buy milk\nand bread");
    EXPECT_TRUE(BoxesSince(0).empty());
}

TEST_F(GuiMemoWindowTest, FailedSaveKeepsTheWindowOpenAndNew) {
    ASSERT_TRUE(SignIn());
    const struct {
        const char* name;
        peer::Step reply;
        std::string logLine;
        std::string box;
    } cases[] = {
        { "signed out", peer::Step::Reply(peer::ReplyPacket(9, 1, -34, std::string())),
            "Add New Memo Error - Not Login", "Login Error" },
        { "refused", peer::Step::Reply(peer::ReplyPacket(9, 1, -1, std::string())),
            "Error - Receive New Memo Number", "Fail adding new memo" },
        { "dropped inside the reply",
            peer::Step::Reply(peer::ReplyPacket(9, 1, 1, Int(5, "NO") + std::string(30, 'x')),
                peer::Fault::CloseInBody),
            "Error - Receive New Memo Number", "Fail adding new memo" },
    };
    // The third reply carries a good result code but breaks off inside its body, and must count as
    // a failure just like a refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer_.SetReply(9, 1, { c.reply });
        QPointer<TfrmMemo> window(proc_->NewMemo());
        Type(window, QStringLiteral("Call the plumber"));
        // Boxes pile up over the cases, so each case looks only at those that came after this
        // count.
        const size_t boxes = boxes_.Boxes().size();
        // True means that the save was started, not that it worked; the failure arrives with the
        // reply.
        EXPECT_TRUE(window->btnSaveClick());
        ASSERT_TRUE(Settle());
        // A window wrongly scheduled for deletion would go here, and the next check would catch
        // it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->IsNew);
        EXPECT_EQ(window->Head, nullptr);
        // Both the button and the panel must be usable again, so the user can retry without typing
        // the text anew.
        EXPECT_TRUE(window->btnSave->isEnabled());
        EXPECT_TRUE(window->pnlMain->isEnabled());
        EXPECT_EQ(BoxesSince(boxes), (Lines { c.box }));
        EXPECT_EQ(nettest::ErrorLines(logs_.path()).back(), c.logLine);
        EXPECT_EQ(Titles().size(), 3u);
        // The failed note stays open, so it is deleted by hand before the next case makes its own.
        delete window;
    }
}

// The job's own send failure, and the fetch's, on a connection that is gone.
TEST_F(GuiMemoWindowTest, FailedSendsGiveTheirBoxAndLogLine) {
    // Never connected, so sends on it fail although the peer itself is running.
    TSockClient gone(peer_.Host(), peer_.Port());
    TCmdPacket packet;
    for (const bool isNew : { true, false }) {
        SCOPED_TRACE(isNew);
        TMemoSaveRequest save;
        // The request owns its memo; an empty one will do, as nothing reaches the peer.
        save.Memo = std::make_unique<TMemoHead>();
        save.IsNew = isNew;
        const size_t boxes = boxes_.Boxes().size();
        EXPECT_FALSE(SendMemoSave({ gone, packet }, save));
        EXPECT_EQ(BoxesSince(boxes),
            (Lines { isNew ? "Fail adding new memo" : "Fail modifying memo" }));
        EXPECT_EQ(nettest::ErrorLines(logs_.path()).back(),
            isNew ? "Error - Sending New Memo" : "Error - Sending Modify Memo");
    }
    ASSERT_TRUE(main_->IsConnected());
    // Here the connection works and the peer answers -34, so the failure comes from the reply and
    // not from the send.
    peer_.SetReply(9, 3, { peer::Step::Reply(peer::ReplyPacket(9, 3, -34, std::string())) });
    EXPECT_FALSE(FetchMemoText({ *main_, packet }, 2).Ok);
    EXPECT_EQ(nettest::ErrorLines(logs_.path()).back(), "Load Memo Text Error - Not Login");
    EXPECT_FALSE(FetchMemoText({ gone, packet }, 2).Ok); // not connected: nothing asked
}

TEST_F(GuiMemoWindowTest, ModifySendsTheMemoAndShowsTheNewDate) {
    ASSERT_TRUE(SignIn());
    TfrmMemo* window = OpenMemo("Plan week");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->lblDateTime->text(), QStringLiteral("15/Mar/2024 10:20:30 "));
    // Filling the window from the stored memo must not count as a change by the user.
    EXPECT_FALSE(window->btnSave->isEnabled());
    Type(window, QStringLiteral("Plan the week\nand the month"));
    ASSERT_TRUE(window->btnSaveClick());
    ASSERT_TRUE(Settle());

    const auto modifies = Requests(9, 4);
    ASSERT_EQ(modifies.size(), 1u);
    // Parsed and not compared as bytes: the checks pick out the fields that matter here. The first
    // is the memo's number, 2, where a new memo sends 0; the last is the text.
    const auto fields = peer::ParseRecord(modifies[0].params.value_or(""));
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 18u);
    EXPECT_EQ((*fields)[0].AsInt(), 2);
    EXPECT_EQ((*fields)[1].AsText(), "Plan week");
    EXPECT_EQ((*fields)[3].AsInt(), 1);
    EXPECT_EQ((*fields)[17].AsRecord(), "Plan the week\r\nand the month\r\n");

    // The peer's store is the reference for the new date, so the test need not know beforehand
    // when the save happened.
    const auto kept = store_->Find(peer::sample::AliceNo, 2);
    ASSERT_TRUE(kept);
    const TMemoHead* memo = MemoNamed("Plan week");
    EXPECT_EQ(memo->Window, window);
    EXPECT_EQ(plat::FormatDateTimeText(memo->Date), kept->date);
    // Takes the stored digits apart by position: 20240315102030 becomes "15/Mar/2024 10:20:30 ",
    // with a space at the end. The C locale keeps the month name English whatever the machine's
    // language.
    EXPECT_EQ(window->lblDateTime->text().toStdString(),
        kept->date.substr(6, 2) + "/"
            + QLocale::c()
                  .monthName(std::stoi(kept->date.substr(4, 2)), QLocale::ShortFormat)
                  .toStdString()
            + "/" + kept->date.substr(0, 4) + " " + kept->date.substr(8, 2) + ":"
            + kept->date.substr(10, 2) + ":" + kept->date.substr(12, 2) + " ");
    EXPECT_FALSE(window->btnSave->isEnabled());
    // A modified memo stays open after saving, whereas a new one closes.
    EXPECT_TRUE(window->isVisible());
}

// After Ctrl+S the keys went nowhere: the locked note lost its focus, and a note that stays
// on top was shown again without being activated.
TEST_F(GuiMemoWindowTest, AfterCtrlSTheNoteKeepsTheFocusForTheNextKeys) {
    ASSERT_TRUE(SignIn());
    for (const bool onTop : { false, true }) {
        SCOPED_TRACE(onTop ? "on top" : "normal");
        TMemoHead* memo = MemoNamed("Plan week");
        // Set before opening, because the window takes its on-top state from the memo.
        memo->OnTop = onTop;
        TfrmMemo* window = OpenMemo("Plan week");
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->StaysOnTop(), onTop);
        window->activateWindow();
        // Focus can be checked only in an active window, and activation takes effect some time
        // after it is asked for.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->moContent->setFocus();
        Type(window, QStringLiteral("Plan the week"));
        QTest::keyClick(window->moContent, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(Settle());
        ASSERT_FALSE(window->btnSave->isEnabled()); // saved
        // The window may get its activation back a little after the save has finished, so this
        // waits for it.
        EXPECT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
        EXPECT_EQ(QApplication::focusWidget(), window->moContent);
        // The key goes to whichever widget has the focus, as from a real keyboard. Sent straight
        // to the text box, it would arrive even if the focus had been lost.
        if (QWidget* focus = QApplication::focusWidget()) {
            QTest::keyClicks(focus, QStringLiteral("!"));
        }
        EXPECT_TRUE(window->moContent->toPlainText().contains(QLatin1Char('!')));
        // Closes the window so that the next pass opens a new one with the other on-top state.
        memo->CloseWindow();
    }
}

TEST_F(GuiMemoWindowTest, F2EditsTheTitleAndAnEmptyTitleGetsThePlaceholderBack) {
    ASSERT_TRUE(SignIn());
    TfrmMemo* window = OpenMemo("Plan week");
    QTest::keyClick(window->moContent, Qt::Key_F2);
    EXPECT_FALSE(window->edtCaption->isReadOnly());
    // The whole title is selected, so typing replaces it. Starting to edit is not yet a change,
    // which is why the save button stays off until the text differs.
    EXPECT_EQ(window->edtCaption->selectedText(), QStringLiteral("Plan week"));
    EXPECT_FALSE(window->btnSave->isEnabled());
    window->edtCaption->setText(QStringLiteral("Weekly plan"));
    EXPECT_TRUE(window->btnSave->isEnabled());

    QPointer<TfrmMemo> fresh(proc_->NewMemo());
    QTest::keyClick(fresh->moContent, Qt::Key_F2);
    // On a new memo F2 takes the placeholder out, and that does not count as a change either.
    EXPECT_TRUE(fresh->edtCaption->text().isEmpty());
    EXPECT_FALSE(fresh->btnSave->isEnabled());
    // The event is sent by hand, so the outcome does not depend on which window the desktop has
    // made active.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(fresh->edtCaption, &out);
    EXPECT_TRUE(fresh->edtCaption->isReadOnly());
    EXPECT_EQ(fresh->edtCaption->text(), QString::fromLatin1(MemoTitlePlaceholder));
    // Saving a note with neither title nor text is refused.
    EXPECT_FALSE(fresh->btnSaveClick());
    EXPECT_EQ(BoxesSince(0), (Lines { "Please write down memo" }));
}

TEST_F(GuiMemoWindowTest, CloseImageWithChangesSavesFirstAndClosesOnlyOnSuccess) {
    ASSERT_TRUE(SignIn());
    QPointer<TfrmMemo> window(OpenMemo("Plan week"));
    Type(window, QStringLiteral("changed"));
    // The first attempt is answered with -34, so the save fails and the window with its changes
    // has to stay.
    peer_.SetReply(9, 4, { peer::Step::Reply(peer::ReplyPacket(9, 4, -34, std::string())) });
    window->imgClose->click();
    ASSERT_TRUE(Settle());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(BoxesSince(0), (Lines { "Login Error" }));

    // Puts the peer's normal answers back over the same store, so the second click can save and
    // then close.
    peer::InstallSampleMemos(peer_, store_);
    window->imgClose->click();
    ASSERT_TRUE(Settle());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(store_->Find(peer::sample::AliceNo, 2)->text, "changed\r\n");
    EXPECT_EQ(MemoNamed("Plan week")->Window, nullptr);
}

TEST_F(GuiMemoWindowTest, NeverSmallerThan20AndFixedWhileRolledUp) {
    ASSERT_TRUE(SignIn());
    TfrmMemo* window = OpenMemo("Plan week");
    window->resize(5, 3);
    // Each side is raised to 20 on its own: 5 by 3 becomes 20 by 20.
    EXPECT_EQ(window->size(), QSize(20, 20));
    window->resize(200, 150);
    window->RollUp();
    const QSize rolled = window->size();
    EXPECT_EQ(rolled.height(), 24);
    EXPECT_LE(rolled.width(), 200);
    EXPECT_TRUE(window->moContent->isHidden());
    // While rolled up the size is fixed, so this call changes nothing and must not replace the
    // size kept for unrolling, 200 by 150.
    window->resize(300, 300);
    EXPECT_EQ(window->size(), rolled);
    window->Unroll();
    EXPECT_EQ(window->size(), QSize(200, 150));
    EXPECT_FALSE(window->moContent->isHidden());
}

// A double click on the title rolls the note up and the next unrolls it, with the mouse as
// the X server routes it under a window manager: the press started the window manager's
// move at once, which took the pointer, and the second click never reached the title.
TEST_F(GuiMemoWindowTest, ADoubleClickOnTheTitleRollsTheNoteUpAndDown) {
    if (!desktoptest::UnderWindowManager()) {
        GTEST_SKIP() << "needs an X11 display under a window manager";
    }
    ASSERT_TRUE(SignIn());
    TfrmMemo* window = OpenMemo("Plan week");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, testsupport::kHangGuardMs));
    for (const bool rolledUp : { true, false }) {
        SCOPED_TRACE(rolledUp ? "roll up" : "unroll");
        // Worked out anew in each pass, as the window may stand differently after rolling up.
        const QPoint title = window->edtCaption->mapToGlobal(QPoint(20, 6));
        // The click goes through the display to whatever lies at that point, so the test waits
        // until it is the title.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QApplication::widgetAt(title) == window->edtCaption; },
                testsupport::kHangGuardMs));
        desktoptest::Click(title, Qt::LeftButton, 2);
        // The events come back through the X server after the click call, so the new state is
        // waited for.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window->RolledUp == rolledUp; }, testsupport::kHangGuardMs));
    }
}

// A note dragged by its title under a window manager: the point grabbed stays under the
// pointer. The window manager's move began where the pointer was once it had gone the drag
// distance, and the note trailed the pointer by that first step.
TEST_F(GuiMemoWindowTest, ANoteDraggedByItsTitleKeepsTheGrabbedPointUnderThePointer) {
    if (!desktoptest::UnderWindowManager()) {
        GTEST_SKIP() << "needs an X11 display under a window manager";
    }
    ASSERT_TRUE(SignIn());
    TfrmMemo* window = OpenMemo("Plan week");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, testsupport::kHangGuardMs));
    const QPoint grabbed = window->edtCaption->mapToGlobal(QPoint(20, 6));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::widgetAt(grabbed) == window->edtCaption; },
        testsupport::kHangGuardMs));
    const QPoint before = window->pos();
    const QPoint step(120, 40);
    ASSERT_TRUE(desktoptest::Drag(grabbed, grabbed + step));
    // The window manager moves the note as the pointer goes; the last move comes in last.
    (void)QTest::qWaitFor([&] { return window->pos() == before + step; }, testsupport::kHangGuardMs);
    // The result of the wait is dropped on purpose: on a timeout this comparison still prints how
    // far the note really went.
    EXPECT_EQ(window->pos() - before, step);
}

TEST_F(GuiMemoWindowTest, StoredAlphaIsAppliedWithinItsRange) {
    ASSERT_TRUE(SignIn());
    TMemoHead* memo = MemoNamed("Plan week");
    memo->Alpha = 0; // a memo stored without it
    TfrmMemo* window = OpenMemo("Plan week");
    EXPECT_EQ(window->Alpha(), 55);
    // The alpha 0 was raised to 55, which gives an opacity of about 0.216; the tolerance leaves
    // room for rounding in the window system.
    EXPECT_NEAR(window->windowOpacity(), 55 / 255.0, 0.01);
}

TEST_F(GuiMemoWindowTest, AlarmsRingOncePerMinuteAndStopAsTheirKindSays) {
    // The sample memos go before signing in, so the list that is loaded holds just the alarms of
    // this test.
    store_->Delete(peer::sample::AliceNo, { 1, 2, 3 });
    const auto alarm = [](int32_t no, const std::string& title, uint8_t kind,
                           const std::string& start) {
        peer::MemoStore::Memo memo;
        memo.no = no;
        memo.title = title;
        memo.date = "20240315102030";
        memo.order = no;
        // These fields stand in the same order as in the add record checked above, from the font
        // colour to the month mask. The two flags say not on top and alarm active.
        memo.look = peer::RecordWriter()
                        .Integer(0)
                        .Integer(0xD2EBFF)
                        .Byte(255)
                        .Bool(false)
                        .Bool(true)
                        .Byte(kind)
                        .DateTime(start)
                        .Byte(1)
                        .Short("TTTTTTT")
                        .Byte(1)
                        .Byte(1)
                        .Byte(0)
                        .Short("TTTTTTTTTTTT")
                        .Bytes();
        memo.text = title + "\r\n";
        return memo;
    };
    store_->Put(peer::sample::AliceNo, alarm(11, "Dentist", 0, "20300107102000"));
    // Weekly, each week and with every day ticked, so it rings on 7 January 2030 although it
    // started in 2024.
    store_->Put(peer::sample::AliceNo, alarm(12, "Water plants", 1, "20240101102000"));
    store_->Put(peer::sample::AliceNo, alarm(13, "Lunch", 1, "20240101112000"));
    ASSERT_TRUE(SignIn());
    // One memo is open and one closed when the alarms go off: the open window must be used again,
    // and the closed memo must get one.
    TfrmMemo* open = OpenMemo("Water plants");
    ASSERT_NE(open, nullptr);

    // Five seconds into the minute: an alarm goes by its minute and need not be met to the second.
    now_ = At(2030, 1, 7, 10, 20, 5);
    proc_->CheckAlarms();
    ASSERT_TRUE(Settle());
    TMemoHead* dentist = MemoNamed("Dentist");
    TMemoHead* plants = MemoNamed("Water plants");
    ASSERT_NE(dentist->Window, nullptr);
    EXPECT_EQ(plants->Window, open);
    for (TMemoHead* memo : { dentist, plants }) {
        SCOPED_TRACE(memo->Title);
        EXPECT_TRUE(memo->Alarming);
        EXPECT_TRUE(memo->Window->tmShake->isActive());
        EXPECT_TRUE(memo->Window->btnStopAlarm->isEnabled());
        EXPECT_FALSE(memo->Window->btnOption->isEnabled());
        EXPECT_TRUE(memo->Window->moContent->isReadOnly());
        // Neither memo is set to stay on top; the ringing alone lifts them.
        EXPECT_TRUE(memo->Window->StaysOnTop());
    }
    EXPECT_FALSE(MemoNamed("Lunch")->Alarming);
    EXPECT_EQ(sounds_.loops, 2);
    EXPECT_EQ(sounds_.files, (Lines { "/sounds/alarm.wav", "/sounds/alarm.wav" }));

    // The shake: five pixels right, then back. Its timer may have ticked already: where
    // the window rests is read from the phase, not from a frame of the shake.
    TfrmMemo* shaken = dentist->Window;
    const QPoint place = shaken->pos() - QPoint(shaken->ShakePhase ? 5 : 0, 0);
    if (shaken->ShakePhase) {
        // One extra step brings the window back to rest, so the steps below start from a known
        // phase.
        shaken->tmShakeTimer();
    }
    shaken->tmShakeTimer();
    EXPECT_EQ(shaken->pos(), place + QPoint(5, 0));
    shaken->tmShakeTimer();
    EXPECT_EQ(shaken->pos(), place);
    // Leaves the window out on the right, five pixels off, for the stop to put back.
    shaken->tmShakeTimer();

    // Still 10:20, so the check below must not ring again for memos that were just stopped.
    now_ = At(2030, 1, 7, 10, 20, 50);
    dentist->Window->btnStopAlarm->click();
    EXPECT_EQ(shaken->pos(), place) << "stopped out on the right, it comes back";
    plants->Window->btnStopAlarm->click();
    proc_->CheckAlarms(); // the same minute again
    EXPECT_EQ(sounds_.loops, 2);
    EXPECT_EQ(sounds_.stops, 2);
    EXPECT_FALSE(dentist->Alarming);
    // A one-time alarm is used up once it has rung, in the memo and in its open window alike; the
    // weekly one stays active for its next turn.
    EXPECT_FALSE(dentist->AlarmActive);
    EXPECT_FALSE(dentist->Window->Alarm.Active);
    EXPECT_TRUE(plants->AlarmActive);
    EXPECT_TRUE(plants->Window->Alarm.Active);
    EXPECT_FALSE(plants->Window->tmShake->isActive());
    EXPECT_TRUE(plants->Window->btnOption->isEnabled());
    EXPECT_FALSE(plants->Window->StaysOnTop());

    // No tick for exactly an hour: the minute of the hour is the same, the minute is not.
    now_ = At(2030, 1, 7, 11, 20, 0);
    proc_->CheckAlarms();
    ASSERT_TRUE(Settle());
    // Lunch is the one alarm due at 11:20, so the count of loops rises from 2 to 3.
    EXPECT_TRUE(MemoNamed("Lunch")->Alarming);
    EXPECT_EQ(sounds_.loops, 3);
}

TEST_F(GuiMemoWindowTest, SavedWindowStatesRecordOpenWindows) {
    ASSERT_TRUE(SignIn());
    TfrmMemo* window = OpenMemo("Call bob");
    window->move(120, 130);
    window->resize(200, 100);
    const std::string path = ClientConfig->GetMemoListFile();
    // Saved while the window is still open, because its place and size are what gets recorded.
    ASSERT_TRUE(TMemoStatus::SaveToFile(path, proc_->Memos(), "alice", 7));
    // A fresh object, so the open memo it reports must come from the file. Loading also needs the
    // memo list, since the result points at the heads in it.
    TMemoStatus status;
    status.LoadFromFile(path, proc_->Memos(), "alice", 7);
    ASSERT_EQ(status.OpenCount(), 1);
    EXPECT_EQ(status.GetOpenHead(0), MemoNamed("Call bob"));
    EXPECT_EQ(MemoNamed("Call bob")->Left, 120);
    EXPECT_EQ(MemoNamed("Call bob")->Height, 100);
}
