/*
 * Drives the memo list against a scripted peer and checks what a change leaves behind: the list's
 * rows, the memo windows, the requests the peer received, the boxes and the error log. The usual
 * path is to sign in, act on proc_, let Settle finish the background work, and compare. The memo
 * list file and the text cache carry state from one sign-in to the next, so some tests write them
 * and sign in again. Requests, boxes and log lines pile up within a test, so later checks expect
 * running totals or count from a mark.
 */
#include "client/messaging/srcMemoStatus.h"
#include "client/messaging/srcMemoText.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/MemoFixture.h"
#include "tests/client/MemoStatusRow.h"
#include "tests/client/TextLines.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

using namespace memotest;
using namespace recbytes;
using testsupport::Hex;

namespace {

// Signing in gives alice three memos, from top to bottom Stand-up (number 3), Call bob (1) and
// Plan week (2). The numbers in the expected requests and file rows below come from that set.
class NetMemoListTest : public MemoSession {
protected:
    // The titles and orders as the list shows them and as the server keeps them.
    std::vector<std::pair<std::string, int32_t>> ClientOrder() const {
        std::vector<std::pair<std::string, int32_t>> rows;
        for (const auto& memo : proc_->Memos()) {
            rows.emplace_back(memo->Title, memo->Order);
        }
        return rows;
    }
    // Rows come in the holder's own sequence, so comparing this with ClientOrder checks the
    // sorting as well as the order numbers.
    std::vector<std::pair<std::string, int32_t>> ServerOrder() const {
        std::vector<std::pair<std::string, int32_t>> rows;
        for (const auto& memo : store_->List(peer::sample::AliceNo)) {
            rows.emplace_back(memo.title, memo.order);
        }
        return rows;
    }
    // Drops the old selection first, so exactly the given rows end up selected. Each title must be
    // in the list, because the head from MemoNamed is used unchecked.
    void Select(const std::vector<std::string>& titles) {
        list_.clearSelection();
        for (const std::string& title : titles) {
            MemoNamed(title)->Row->setSelected(true);
        }
    }
    // Opening may have to fetch the text, so the window is read only after Settle. A failed Settle
    // is recorded with EXPECT, since ASSERT works only in functions that return void, so the
    // window can still come back null.
    TfrmMemo* Open(const std::string& title) {
        TMemoHead* memo = MemoNamed(title);
        proc_->OpenMemo(memo);
        EXPECT_TRUE(Settle());
        return memo->Window;
    }
};

} // namespace

// Makes a full round: open two notes, record them, tear the list down and sign in from that file.
// One window is rolled up, one lies off the screen and the third memo is not opened, so each kind
// of row is read back.
TEST_F(NetMemoListTest, SignInReopensTheRecordedWindowsRolledUpAtTheirPlaces) {
    ASSERT_TRUE(SignIn());
    ASSERT_EQ(Titles(), (Lines { "Stand-up", "Call bob", "Plan week" }));
    TfrmMemo* week = Open("Plan week");
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->moContent->toPlainText(), "Plan the week\nReview the open containers");
    week->move(300, 200);
    week->RollUp();
    TfrmMemo* standUp = Open("Stand-up");
    ASSERT_NE(standUp, nullptr);
    standUp->move(5000, 5000); // a screen that has gone since
    EXPECT_EQ(Requests(9, 3).size(), 2u);

    const std::string path = ClientConfig->GetMemoListFile();
    ASSERT_TRUE(TMemoStatus::SaveToFile(path, proc_->Memos(), "alice", 7));
    // After the user and the count comes one row per memo in list order: number, left, top, width,
    // height, open, rolled up. A rolled-up note keeps its full height here: Plan week is written
    // as 222 although it reopens 24 high.
    EXPECT_EQ(Hex(testsupport::ReadFileBytes(path)),
        Hex(Int(7, "USERNO") + Str("alice", "USERID") + Int(3, "CNT")
            + MemoStatusRow(3, 5000, 5000, 245, 222, true, false)
            + MemoStatusRow(1, 10, 10, 245, 222, false, false)
            + MemoStatusRow(2, 300, 200, 245, 222, true, true)));
    // The window's deletion is deferred, so it is carried out by hand below; otherwise it would
    // wait for an event loop. The QPointer turns null once the window is really destroyed.
    QPointer<TfrmMemo> gone(week);
    proc_->ClearMemoList();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());

    ASSERT_TRUE(SignIn());
    const TMemoHead* reopened = MemoNamed("Plan week");
    ASSERT_NE(reopened->Window, nullptr);
    EXPECT_TRUE(reopened->Window->RolledUp);
    EXPECT_EQ(reopened->Window->pos(), QPoint(300, 200));
    EXPECT_EQ(reopened->Window->height(), 24);
    EXPECT_EQ(reopened->Window->moContent->toPlainText(),
        "Plan the week\nReview the open containers");
    ASSERT_NE(MemoNamed("Stand-up")->Window, nullptr);
    // The recorded 5000, 5000 is off the screen, so the note comes back at 10, 10, the place the
    // file gives the unopened Call bob.
    EXPECT_EQ(MemoNamed("Stand-up")->Window->pos(), QPoint(10, 10));
    EXPECT_EQ(MemoNamed("Call bob")->Window, nullptr);
    EXPECT_EQ(Requests(9, 3).size(), 2u); // both texts came from the cache
}

// The server keeps a stopped once alarm armed (the stop is the client's own until the memo is
// next saved), so each later sign-in must switch it off itself: the note reopens quiet.
TEST_F(NetMemoListTest, AStoppedOnceAlarmStaysQuietAtEveryLaterSignIn) {
    // Replaces sample memo 3 before the first sign-in with one whose once alarm is set to
    // 10:21:00.
    store_->Delete(peer::sample::AliceNo, { 3 });
    store_->Put(peer::sample::AliceNo,
        *peer::SampleMemoStore("20300107102100")->Find(peer::sample::AliceNo, 3));
    // Kept to show in the loop that neither the stop nor a later sign-in changes the server's
    // copy.
    const std::string armed = store_->Find(peer::sample::AliceNo, 3)->look;
    now_ = At(2030, 1, 7, 10, 19, 30);
    ASSERT_TRUE(SignIn());
    // The sign-in was 90 seconds before the alarm and this check is 5 seconds after it, so the
    // alarm falls due while signed in and rings. From here on sounds_.loops must stay at 1.
    now_ = At(2030, 1, 7, 10, 21, 5);
    proc_->CheckAlarms();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(MemoNamed("Stand-up")->Alarming);
    MemoNamed("Stand-up")->Window->btnStopAlarm->click();
    ASSERT_EQ(sounds_.loops, 1);

    // Sign-ins (minutes after the ring, seconds): within the ring's minute, a few minutes
    // after and long after; the note was left open, so each one reopens it.
    const std::pair<int, int> signIns[] = { { 0, 40 }, { 4, 10 }, { 5, 30 }, { 7, 0 }, { 12, 0 } };
    for (const auto& [minutes, seconds] : signIns) {
        SCOPED_TRACE(testing::Message() << minutes << " min " << seconds << " s after the ring");
        // Recorded while the note's window is still open and before ClearMemoList empties the
        // memos it is written from; the other way round the file would have no open note to bring
        // back.
        ASSERT_TRUE(TMemoStatus::SaveToFile(ClientConfig->GetMemoListFile(), proc_->Memos(),
            "alice", peer::sample::AliceNo));
        proc_->ClearMemoList();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(store_->Find(peer::sample::AliceNo, 3)->look, armed);

        // The clock may go back here, because the ticks of the round before ran past this sign-in:
        // the first round goes from 10:21:40 to 10:36:40, and the second starts at 10:25:10.
        const plat::TDateTime signIn = At(2030, 1, 7, 10, 21 + minutes, seconds);
        now_ = signIn;
        ASSERT_TRUE(SignIn());
        TMemoHead* standUp = MemoNamed("Stand-up");
        ASSERT_NE(standUp->Window, nullptr);
        EXPECT_FALSE(standUp->AlarmActive);
        EXPECT_FALSE(standUp->Window->Alarm.Active) << "the note shows its alarm armed";
        EXPECT_FALSE(standUp->Window->btnStopAlarm->isEnabled());
        // The main timer's ticks over the next quarter of an hour.
        for (int tick = 0; tick <= 15 * 60; tick += 20) {
            // TDateTime counts days, so 20 seconds are 20 / 86400. The loop makes 46 checks from 0
            // to 900 seconds, three to a minute, which gives an alarm that is still armed its
            // chance to ring.
            now_ = signIn + tick / 86400.0;
            proc_->CheckAlarms();
        }
        EXPECT_FALSE(standUp->Alarming);
        EXPECT_EQ(sounds_.loops, 1);
    }
}

TEST_F(NetMemoListTest, AnotherUsersCacheIsFetchedAgainOnTheSignInConnection) {
    ASSERT_TRUE(SignIn());
    TMemoHead* week = MemoNamed("Plan week");
    // The cached text has alice's number 7 but another user ID, so the ID alone must be enough to
    // reject it.
    ASSERT_TRUE(SaveMemoText(ClientConfig->GetMemoFolder(), *week, "bob's copy", "bob", 7));
    // Marks Plan week as open, because the sign-in reopens, and so needs the text of, the memos
    // recorded as open.
    ASSERT_TRUE(testsupport::WriteFileBytes(ClientConfig->GetMemoListFile(),
        Int(7, "USERNO") + Str("alice", "USERID") + Int(1, "CNT")
            + MemoStatusRow(2, 40, 50, 245, 222, true, false)));
    // No listed memo has the number 77, so the sign-in is expected to remove this file from the
    // folder.
    ASSERT_TRUE(testsupport::WriteFileBytes(ClientConfig->GetMemoFolder() + "/77", "stray"));

    ASSERT_TRUE(SignIn());
    const auto fetched = Requests(9, 3);
    // The first sign-in opened no note, so the only text request of the whole test is the second
    // one's, for memo 2.
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(Hex(fetched[0].params.value_or("")), Hex(Int(2, "NO")));
    week = MemoNamed("Plan week");
    ASSERT_NE(week->Window, nullptr);
    EXPECT_EQ(week->Window->moContent->toPlainText(), "Plan the week\nReview the open containers");
    std::string cached;
    EXPECT_TRUE(LoadMemoText(ClientConfig->GetMemoFolder(), *week, cached, "alice", 7));
    EXPECT_FALSE(testsupport::PathExists(ClientConfig->GetMemoFolder() + "/77"));
}

TEST_F(NetMemoListTest, ReloadKeepsTheOpenWindowsOpen) {
    ASSERT_TRUE(SignIn());
    Open("Plan week")->RollUp();
    // The list is fetched again, so the memos are looked up anew by title afterwards. What must
    // carry over is the window state: Plan week open and rolled up, Stand-up closed.
    proc_->ReloadMemoList();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Titles(), (Lines { "Stand-up", "Call bob", "Plan week" }));
    ASSERT_NE(MemoNamed("Plan week")->Window, nullptr);
    EXPECT_TRUE(MemoNamed("Plan week")->Window->RolledUp);
    EXPECT_EQ(MemoNamed("Stand-up")->Window, nullptr);
}

TEST_F(NetMemoListTest, DeletingThreeSendsOneRequestWithTheirNumbers) {
    ASSERT_TRUE(SignIn());
    QPointer<TfrmMemo> open(Open("Call bob"));
    Select({ "Stand-up", "Call bob", "Plan week" });
    proc_->DeleteSelectedMemos();
    ASSERT_TRUE(Settle());
    const auto deletes = Requests(9, 5);
    ASSERT_EQ(deletes.size(), 1u);
    // The count comes first, then the numbers in list order, 3, 1, 2, not sorted by number.
    EXPECT_EQ(Hex(deletes[0].params.value_or("")), Hex(Int(3, "CNT") + Int(3) + Int(1) + Int(2)));
    EXPECT_TRUE(Titles().empty());
    EXPECT_EQ(list_.topLevelItemCount(), 0);
    EXPECT_TRUE(store_->List(peer::sample::AliceNo).empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(BoxesSince(0), (Lines { "Would you like to delete?" }));

    // Nothing is left to select, so a hint takes the place of the question. BoxesSince(1) skips
    // the box already checked.
    proc_->DeleteSelectedMemos();
    EXPECT_EQ(BoxesSince(1), (Lines { "Please select Memo" }));
}

TEST_F(NetMemoListTest, MovesRenumberAsTheServerDoes) {
    ASSERT_TRUE(SignIn());
    Select({ "Plan week" });
    proc_->MoveUpSelected();
    ASSERT_TRUE(Settle());
    const auto ups = Requests(9, 6);
    ASSERT_EQ(ups.size(), 1u);
    // Up means a higher order: Plan week (number 2, order 1) names the row above it, Call bob
    // (number 1, order 2), as the target, and the two change places.
    EXPECT_EQ(Hex(ups[0].params.value_or("")),
        Hex(Int(2, "SRC_NO") + Int(1, "SRC_ORD") + Int(1, "TAR_NO") + Int(2, "TAR_ORD")));
    EXPECT_EQ(ClientOrder(), ServerOrder());
    EXPECT_EQ(Titles(), (Lines { "Stand-up", "Plan week", "Call bob" }));

    Select({ "Stand-up" });
    proc_->MoveDownSelected();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Requests(9, 7).size(), 1u);
    EXPECT_EQ(ClientOrder(), ServerOrder());
    EXPECT_EQ(Titles(), (Lines { "Plan week", "Stand-up", "Call bob" }));

    // A drop of the top row on the last, then "Move Down" of the drop menu.
    Select({ "Plan week" });
    // The centre of the target's row serves as the drop point. The popup then offers the drop's
    // own move item in place of the ordinary one.
    proc_->MemoListDragDrop(list_.visualItemRect(MemoNamed("Call bob")->Row).center());
    EXPECT_TRUE(proc_->piDropMoveDown->isVisible());
    EXPECT_FALSE(proc_->piMoveDownMemo->isVisible());
    proc_->popMemo->hide();
    proc_->piDropMoveDown->trigger();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ClientOrder(), ServerOrder());
    // Unlike the single steps before, this takes the top row past two others, so both of them go
    // up one place.
    EXPECT_EQ(Titles(), (Lines { "Stand-up", "Call bob", "Plan week" }));
    EXPECT_TRUE(BoxesSince(0).empty());
}

TEST_F(NetMemoListTest, MovesWithNothingToMoveSendNothing) {
    ASSERT_TRUE(SignIn());
    Select({ "Stand-up" });
    // Three moves without a destination follow: the top row up, the last row down and a row
    // dropped on itself. None starts a job, hence no progress window and no drop menu.
    proc_->MoveUpSelected();
    Select({ "Plan week" });
    proc_->MoveDownSelected();
    proc_->MemoListDragDrop(list_.visualItemRect(MemoNamed("Plan week")->Row).center());
    EXPECT_FALSE(proc_->popMemo->isVisible());
    EXPECT_TRUE(nettest::LiveProgressWindows().empty());

    // Rows of the same order: the job runs and asks nothing.
    MemoNamed("Call bob")->Order = 1;
    Select({ "Plan week" });
    // Call bob now has order 1 like Plan week, so exchanging their orders would change nothing.
    proc_->MoveUpSelected();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Requests(9, 6).empty());
    EXPECT_TRUE(Requests(9, 7).empty());
    EXPECT_EQ(Titles(), (Lines { "Stand-up", "Call bob", "Plan week" }));
}

TEST_F(NetMemoListTest, RefusedOrBrokenRepliesLeaveTheListAsItWas) {
    ASSERT_TRUE(SignIn());
    // Builds a reply with an empty body. Status -34 is reported as not signed in, the other
    // statuses used here as a plain failure.
    const auto refuse = [](uint16_t sub, int8_t status) {
        return peer::Step::Reply(peer::ReplyPacket(9, sub, status, std::string()));
    };
    const std::string deleteFailure = "Fail delete memo\r\nPlease reload list";
    // The dropped replies carry the success status 1, but the connection closes inside their 40
    // bytes of body, so a good status alone must not count as done.
    const struct {
        const char* name;
        uint16_t sub;
        peer::Step reply;
        std::string logLine;
        std::string box;
    } cases[] = {
        { "delete, signed out", 5, refuse(5, -34), "Delete Memo Error - Not Login", "Login Error" },
        { "delete, refused", 5, refuse(5, 0), "Receive Error - Delete Memo Error", deleteFailure },
        { "delete, dropped inside the reply", 5,
            peer::Step::Reply(peer::ReplyPacket(9, 5, 1, std::string(40, 'x')),
                peer::Fault::CloseInBody),
            "Receive Error - Delete Memo Error", deleteFailure },
        { "move up, signed out", 6, refuse(6, -34), "Move Memo Up Error - Not Login",
            "Login Error" },
        { "move up, refused", 6, refuse(6, -3), "Receive Error - Move Memo Up Error",
            "Cannot Move" },
        { "move down, dropped inside the reply", 7,
            peer::Step::Reply(peer::ReplyPacket(9, 7, 1, std::string(40, 'x')),
                peer::Fault::CloseInBody),
            "Receive Error - Move Memo Down Error", "Cannot Move" },
    };
    const auto before = ClientOrder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer_.SetReply(9, c.sub, { c.reply });
        // Marks taken before the action, because boxes and log lines of earlier cases are still
        // there.
        const size_t boxes = boxes_.Boxes().size();
        const size_t lines = nettest::ErrorLines(logs_.path()).size();
        // Call bob is the middle row, so it has a neighbour in both directions and either move has
        // something to ask the server.
        if (c.sub == 5) {
            Select({ "Call bob" });
            proc_->DeleteSelectedMemos();
        } else {
            Select({ "Call bob" });
            c.sub == 6 ? proc_->MoveUpSelected() : proc_->MoveDownSelected();
        }
        ASSERT_TRUE(Settle());
        Lines expected { c.box };
        if (c.sub == 5) {
            // A delete asks first, so its question stands before the failure box; a move asks
            // nothing.
            expected.insert(expected.begin(), "Would you like to delete?");
        }
        EXPECT_EQ(BoxesSince(boxes), expected);
        const Lines errors = nettest::ErrorLines(logs_.path());
        ASSERT_EQ(errors.size(), lines + 1);
        EXPECT_EQ(errors.back(), c.logLine);
        // The unchanged order also gives the next case the same list to start from.
        EXPECT_EQ(ClientOrder(), before);
        EXPECT_TRUE(list_.isEnabled());
    }
}

namespace {

// Every way the list's reply can fail ends the same: "Login Error" and the one log line,
// whether the server said not signed in or anything else.
const struct ListFailure {
    const char* name;
    peer::Step reply;
} listFailures[] = {
    { "signed out", peer::Step::Reply(peer::ReplyPacket(9, 2, -34, std::string())) },
    { "refused", peer::Step::Reply(peer::ReplyPacket(9, 2, 0, std::string())) },
    { "no such ID", peer::Step::Reply(peer::ReplyPacket(9, 2, -31, std::string())) },
};

} // namespace

TEST_F(NetMemoListTest, AFailedListReplyFailsTheSignIn) {
    std::vector<std::string> shown;
    // A failed sign-in hands its text to OnError, so it is collected here; a failed reload shows
    // the same text in a box instead.
    proc_->OnError = [&](const std::string& text, const std::string&) { shown.push_back(text); };
    for (const ListFailure& c : listFailures) {
        SCOPED_TRACE(c.name);
        shown.clear();
        const size_t lines = nettest::ErrorLines(logs_.path()).size();
        peer_.SetReply(9, 2, { c.reply });
        EXPECT_FALSE(SignIn());
        EXPECT_EQ(shown, (Lines { "Login Error" }));
        const Lines errors = nettest::ErrorLines(logs_.path());
        // Leaves out the lines of earlier cases and keeps those this sign-in added.
        EXPECT_EQ(Lines(errors.begin() + std::ptrdiff_t(lines), errors.end()),
            (Lines { "Fail Get My Memo List" }));
        EXPECT_TRUE(Titles().empty());
    }
}

TEST_F(NetMemoListTest, ASilentServerWaitsForTheUsersCancelAndChangesNothing) {
    ASSERT_TRUE(SignIn());
    // With an empty script the peer sends nothing back, so the job waits until the user cancels.
    peer_.SetReply(9, 5, {});
    Select({ "Call bob" });
    // Must be in place before the delete starts, because nothing else ends the wait that Settle
    // sits through.
    const nettest::CancelWhenAsked cancel(peer_, peer_.Connections());
    proc_->DeleteSelectedMemos();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Titles(), (Lines { "Stand-up", "Call bob", "Plan week" }));
    EXPECT_EQ(BoxesSince(0), (Lines { "Would you like to delete?", "Would you like to cancel?" }));
    EXPECT_TRUE(nettest::ErrorLines(logs_.path()).empty());
    EXPECT_TRUE(list_.isEnabled());
}

TEST_F(NetMemoListTest, AFailedReloadLeavesTheListEmpty) {
    ASSERT_TRUE(SignIn());
    for (const ListFailure& c : listFailures) {
        SCOPED_TRACE(c.name);
        const size_t boxes = boxes_.Boxes().size();
        const size_t lines = nettest::ErrorLines(logs_.path()).size();
        // Set after the sign-in, which needs a good list. Unlike a failed delete or move, a failed
        // reload does not keep the rows; from the second case on the list is empty already.
        peer_.SetReply(9, 2, { c.reply });
        proc_->ReloadMemoList();
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(Titles().empty());
        EXPECT_EQ(list_.topLevelItemCount(), 0);
        EXPECT_EQ(BoxesSince(boxes), (Lines { "Login Error" }));
        const Lines errors = nettest::ErrorLines(logs_.path());
        EXPECT_EQ(Lines(errors.begin() + std::ptrdiff_t(lines), errors.end()),
            (Lines { "Fail Get My Memo List" }));
        EXPECT_TRUE(list_.isEnabled());
    }
}
