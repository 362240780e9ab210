// Contact requests: the dialog a (3,15) push opens, its answer (3,19) and how the returned
// contacts join the tree; the requests asked for at sign-in; and the peer carrying a
// request from one signed-in user to another and the approval back.
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/ContactSession.h"
#include "tests/support/DesktopWindow.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace contacttest;
using namespace recbytes;
using testsupport::Hex;

namespace {

// Not one of the people the dialog can name, so a request from this number must get no row.
constexpr int32_t Stranger = 4242;

// A (3,15) push: CNT, then (user number, request number) pairs.
std::unique_ptr<TCmdPacket> RequestPush(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    // CNT is written by name and the pairs follow as plain integers, so they can only be read in
    // order. One pair of bob (8) and request 901 gives CNT 1, then 8, then 901.
    std::string params = Int(static_cast<int64_t>(pairs.size()), "CNT");
    for (const auto& [userNo, refNo] : pairs) {
        params += Int(userNo) + Int(refNo);
    }
    auto push = std::make_unique<TCmdPacket>(3, 15);
    push->GetParams().Stream().SetBytes(params);
    // Handed over at its start, so that the handler finds CNT first.
    push->GetParams().Rewind();
    return push;
}

// The first number is the contact's own and the second the person's: carol's record below carries
// 610 and her user number, and her entry in the tree must end up with 610.
std::string ContactBytes(int32_t no, int32_t userNo, const std::string& id, uint8_t state) {
    return peer::ContactRecord({ no, userNo, id, 0, state });
}

class NetContactRequest : public ContactSession {
protected:
    // Null when no such window is open. The cast is unchecked, so it holds only while every window
    // in host_.open is a contact request dialog.
    TfrmBuddyRequest* Dialog(size_t index) const {
        return index < host_.open.size() ? static_cast<TfrmBuddyRequest*>(host_.open[index])
                                         : nullptr;
    }
    // One line for each row in display order, both columns and then the tick, so a single
    // comparison covers who is listed, in what order and whether ticked.
    Lines Rows(const TfrmBuddyRequest& dialog) const {
        Lines rows;
        for (int i = 0; i < dialog.RowCount(); ++i) {
            const QTreeWidgetItem* row = dialog.lvRequests->topLevelItem(i);
            rows.push_back(row->text(0).toStdString() + " " + row->text(1).toStdString()
                + (row->checkState(0) == Qt::Checked ? " [x]" : " [ ]"));
        }
        return rows;
    }
    // Has to be called before Add is clicked. A second call sets the reply for the next answer,
    // which lets one test go through two different failures. Status 1 is the success the merge
    // test relies on.
    void Answer(const std::string& params, int8_t status = 1) {
        peer::Packet reply;
        reply.mainCmd = 3;
        reply.subCmd = 19;
        reply.status = status;
        reply.params = params;
        peer_.SetReply(3, 19, { peer::Step::Reply(reply) });
    }
};

// Counts the presses of one key that reach a window's widgets, and those of them that came
// while the window stood under another.
class KeyLanding : public QObject {
public:
    // Installed on the application, the filter sees key events before the widgets get them. It
    // counts from here until its destructor, so the object has to stand in the scope of the
    // presses that matter.
    KeyLanding(const QWidget& window, const QWidget& other, int key)
        : window_(window)
        , other_(other)
        , key_(key) {
        qApp->installEventFilter(this);
    }
    ~KeyLanding() override { qApp->removeEventFilter(this); }
    int landed = 0;
    // A part of landed, never added to it: a press counts here only when it has been counted there
    // too.
    int unseen = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        // A press that a widget ignores travels on to its parents and passes this filter again
        // each time. Counting it only at the window's focus widget gives one count for one press.
        if (event->type() == QEvent::KeyPress && widget != nullptr && widget == widget->window()->focusWidget()
            && widget->window() == &window_ && static_cast<const QKeyEvent*>(event)->key() == key_) {
            ++landed;
            // The stacking is asked at the moment the key arrives, since the dialog may be raised
            // between two presses.
            unseen += desktoptest::IsAboveOnDesktop(window_, other_) ? 0 : 1;
        }
        // False lets the event go on, so counting does not change where the keys end up.
        return false;
    }

private:
    const QWidget& window_;
    const QWidget& other_;
    int key_;
};

// A request pushed while the person types in another window of the program, over the main
// window: the dialog either takes the keys and stands in front of that window, or opens
// behind it and the keys stay there. It took them from under other windows, where nobody saw
// what they did.
TEST_F(NetContactRequest, ARequestPushedWhileThePersonTypesElsewhereNeverTakesKeysUnseen) {
    // Which window is active and which stands on top is the window manager's decision, so without
    // one there is nothing to check and the test is skipped.
    if (!desktoptest::UnderWindowManager()) {
        GTEST_SKIP() << "needs an X11 display under a window manager";
    }
    // Same size as the window typed in and 50 pixels away from it, so the two overlap and their
    // order on the desktop matters.
    host_.parent.setGeometry(100, 100, 700, 500);
    host_.parent.show();
    QWidget typing;
    typing.setWindowTitle(QStringLiteral("Conversation"));
    auto* edit = new QLineEdit(&typing);
    edit->setGeometry(10, 10, 300, 24);
    typing.setGeometry(150, 150, 700, 500);
    typing.show();
    typing.activateWindow();
    // Both conditions must hold before the first key, or the keys could start out in the wrong
    // window.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return desktoptest::IsActiveOnDesktop(typing)
                && desktoptest::IsAboveOnDesktop(typing, host_.parent);
        },
        testsupport::kHangGuardMs));
    edit->setFocus();
    desktoptest::KeyDown(Qt::Key_H);
    desktoptest::KeyUp(Qt::Key_H);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->text() == "h"; }, testsupport::kHangGuardMs));
    buddies_.HandleContactRequest(*RequestPush({ { peer::sample::BobNo, 901 } }));
    ASSERT_EQ(host_.open.size(), 1u);
    TfrmBuddyRequest& dialog = *Dialog(0);
    // The person goes on typing for a second and a half.
    const KeyLanding inDialog(dialog, typing, Qt::Key_I);
    // Each key is held for 100 ms, so fifteen make the second and a half.
    constexpr int keys = 15;
    for (int i = 0; i < keys; ++i) {
        desktoptest::KeyDown(Qt::Key_I, 100);
        desktoptest::KeyUp(Qt::Key_I);
    }
    const auto typedInEdit = [&] { return static_cast<int>(edit->text().count(QLatin1Char('i'))); };
    // Every press has to turn up in one of the two windows before the result is judged; 4 in the
    // dialog and 11 in the edit would do. A lost key fails here, with both counts in the message.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return inDialog.landed + typedInEdit() == keys; }, testsupport::kHangGuardMs))
        << inDialog.landed << " in the dialog, " << typedInEdit() << " in the window typed in";
    // A dialog that took no key at all passes as well, since it may open behind and leave the keys
    // where they were.
    EXPECT_EQ(inDialog.unseen, 0) << "of " << inDialog.landed
                                  << " keys the dialog took, these while under the window typed in";
    dialog.close();
}

TEST_F(NetContactRequest, APushShowsTheKnownRequestersTicked) {
    auto push = RequestPush(
        { { peer::sample::BobNo, 901 }, { Stranger, 902 }, { peer::sample::CarolNo, 903 } });
    buddies_.HandleContactRequest(*push);
    ASSERT_EQ(host_.open.size(), 1u);
    TfrmBuddyRequest& dialog = *Dialog(0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), "Communication Contact Request");
    // The stranger between the two leaves no gap: the rows keep the order of the push without him.
    EXPECT_EQ(Rows(dialog), (Lines { "bob Bob Baker [x]", "carol Carol Cole [x]" }));

    // A count past the pairs ends with the record.
    auto forged = RequestPush({ { peer::sample::BobNo, 1 } });
    // CNT claims 2147483647 pairs but three integers follow. The first two make bob's row, and the
    // lone 9 is no pair and gives none.
    forged->GetParams().Stream().SetBytes(
        Int(0x7FFFFFFF, "CNT") + Int(peer::sample::BobNo) + Int(5) + Int(9));
    buddies_.HandleContactRequest(*forged);
    ASSERT_EQ(host_.open.size(), 2u);
    EXPECT_EQ(Rows(*Dialog(1)), Lines { "bob Bob Baker [x]" });

    // Nobody known: nothing to answer here.
    auto strangers = RequestPush({ { Stranger, 904 } });
    buddies_.HandleContactRequest(*strangers);
    EXPECT_EQ(host_.open.size(), 2u);
    Dialog(1)->btnCancel->click();
    dialog.btnCancel->click();
    EXPECT_TRUE(host_.open.empty());
    EXPECT_TRUE(nettest::RequestsOf(peer_, 3, 19).empty()) << "Cancel sends nothing";
}

TEST_F(NetContactRequest, AddSendsEveryRowAndMergesTheReturnedContacts) {
    // carol is no contact yet; bob is one and comes back blocked.
    contacts_.RemoveItem(contacts_.GetBuddy(contacts_.IndexOfBuddy(peer::sample::CarolNo)), true);
    Answer(Int(2, "CNT") + Sub(ContactBytes(1, peer::sample::BobNo, "bob", bsBlocked))
        + Sub(ContactBytes(610, peer::sample::CarolNo, "carol", bsApproved)));
    auto push = RequestPush({ { peer::sample::BobNo, 901 }, { peer::sample::CarolNo, 903 } });
    buddies_.HandleContactRequest(*push);
    TfrmBuddyRequest& dialog = *Dialog(0);
    for (int i = 0; i < dialog.RowCount(); ++i) {
        // Unticking does not drop a row from the answer; it only turns the first field of its
        // record to false.
        dialog.lvRequests->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    }
    dialog.btnAdd->click();
    ASSERT_TRUE(Settle());
    const auto sent = nettest::RequestsOf(peer_, 3, 19);
    ASSERT_EQ(sent.size(), 1u);
    // The push names the user first and the answer the request first: the pushed pair 8, 901 goes
    // back as false, 901, 8, "bob".
    EXPECT_EQ(Hex(sent[0].params.value_or("")),
        Hex(Int(0, "GRPNO") + Int(2, "CNT")
            + Sub(Bool(false) + Int(901) + Int(peer::sample::BobNo) + Str("bob"))
            + Sub(Bool(false) + Int(903) + Int(peer::sample::CarolNo) + Str("carol"))));
    EXPECT_TRUE(host_.open.empty()) << "the dialog closes after its answer";
    // bob keeps his place in Friends and only changes state. carol comes back with group 0 and so
    // stands outside the groups, which leaves Work empty.
    EXPECT_EQ(Outline(), (Lines { "Friends (0/1)", "  bob - Blocked", "Work (0/0)", "carol" }));
    const TMyBuddy* carol = contacts_.GetBuddy(contacts_.IndexOfBuddy(peer::sample::CarolNo));
    ASSERT_NE(carol, nullptr);
    EXPECT_EQ(carol->Number, 610);
    EXPECT_EQ(carol->GroupNo, 0);
    EXPECT_TRUE(WorkerBoxes().empty());
}

TEST_F(NetContactRequest, TwoPushesOpenTwoDialogsAndAFailedAnswerStillClosesItsOwn) {
    Answer({}, -34);
    auto first = RequestPush({ { peer::sample::BobNo, 901 } });
    auto second = RequestPush({ { peer::sample::CarolNo, 903 } });
    buddies_.HandleContactRequest(*first);
    buddies_.HandleContactRequest(*second);
    ASSERT_EQ(host_.open.size(), 2u);
    TfrmBuddyRequest* other = Dialog(1);
    Dialog(0)->btnAdd->click();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(host_.open.size(), 1u);
    // The window left must be the very one that was not answered, not just any one.
    EXPECT_EQ(host_.open.front(), other);
    EXPECT_TRUE(other->isVisible() && other->isEnabled());
    EXPECT_EQ(WorkerBoxes(), Lines { "Error: Login Error" });
    EXPECT_EQ(ErrorLines(), Lines { "Not Login Error : Approve Buddy Request" });
    // Neither contact moves or changes, because a failed answer brings nothing to merge.
    EXPECT_EQ(Outline(), (Lines { "Friends (0/1)", "  bob", "Work (0/1)", "  carol" }));

    // With -1 in place of -34 the box and the log line are different, but the dialog closes just
    // the same.
    Answer({}, -1);
    other->btnAdd->click();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(host_.open.empty());
    EXPECT_EQ(WorkerBoxes().back(), "Error: Fail Approve Contact Request");
    EXPECT_EQ(ErrorLines().back(), "Error : Approve Contact Request");
}

TEST_F(NetContactRequest, SignInAsksForPendingRequestsAndAdministratorsForTheirTotal) {
    const struct {
        bool administrator;
        std::vector<std::pair<int, int>> sent;
    } cases[] = { { false, { { 3, 18 } } }, { true, { { 3, 18 }, { 3, 20 } } } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.administrator);
        // Both cases share one connection, so each looks only at what was added after this point.
        const size_t before = peer_.Journal(0).size();
        buddies_.RequestContactRequests(c.administrator);
        ASSERT_TRUE(peer_.WaitJournal(0, before + c.sent.size()));
        std::vector<std::pair<int, int>> sent;
        const auto journal = peer_.Journal(0);
        for (size_t i = before; i < journal.size(); ++i) {
            const auto& r = journal[i];
            sent.emplace_back(r.packet->mainCmd, r.packet->subCmd);
            EXPECT_EQ(r.packet->params.value_or(""), "") << "no parameters";
        }
        // Compared as a whole list, so the order and any additional request count too.
        EXPECT_EQ(sent, c.sent);
    }
}

// The peer between two signed-in users: carol's new contact reaches alice as a request, and
// alice's approval reaches carol.
TEST_F(NetContactRequest, TheRequestAndItsApprovalTravelBetweenTwoSessions) {
    TSockClient carol(peer_.Host(), peer_.Port());
    carol.UserID = "carol";
    carol.UserNo = peer::sample::CarolNo;
    ASSERT_TRUE(carol.Connect());
    TCmdPacket hello(3, 18);
    ASSERT_EQ(carol.SendPacket(hello), trOk);
    buddies_.RequestContactRequests(false);
    // Once the peer has taken alice's (3,18), the (3,15) she receives later comes from carol's new
    // contact and not as the answer to her own question.
    ASSERT_TRUE(peer_.WaitJournal(0, 2));

    TCmdPacket group(3, 12);
    group.GetParams().WriteStringByName("Team", "NAME");
    ASSERT_EQ(carol.SendPacket(group), trOk);
    // The reply is read into the packet that asked, and its NO is the group the new contact goes
    // into.
    ASSERT_EQ(carol.ReceivePacket(group), trOk);
    const int32_t groupNo = group.GetParams().ReadIntegerByName("NO");
    TCmdPacket add(3, 15);
    add.GetParams().WriteIntegerByName(groupNo, "GRPNO");
    add.GetParams().WriteIntegerByName(peer::sample::AliceNo, "REFNO");
    add.GetParams().WriteStringByName("alice", "REFID");
    add.GetParams().WriteBoolByName(false, "ADMIN");
    ASSERT_EQ(carol.SendPacket(add), trOk);
    ASSERT_EQ(carol.ReceivePacket(add), trOk);
    ASSERT_EQ(add.Status, 1);

    TCmdPacket push;
    // The test reads alice's connection itself and passes the packet to the handler, so the dialog
    // opens from the bytes the peer really sent.
    ASSERT_EQ(main_->ReceivePacket(push), trOk);
    ASSERT_EQ(push.MainCmd * 100 + push.SubCmd, 315);
    buddies_.HandleContactRequest(push);
    ASSERT_EQ(host_.open.size(), 1u);
    EXPECT_EQ(Rows(*Dialog(0)), Lines { "carol Carol Cole [x]" });
    Dialog(0)->btnAdd->click();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Outline(), (Lines { "Friends (0/1)", "  bob", "Work (0/1)", "  carol" }))
        << "a known contact stays where it is";

    TCmdPacket approved;
    ASSERT_EQ(carol.ReceivePacket(approved), trOk);
    ASSERT_EQ(approved.MainCmd * 100 + approved.SubCmd, 319);
    EXPECT_EQ(approved.GetParams().ReadIntegerByName("CNT"), 1);
    // The user number has no name and follows CNT, so CNT must be read first.
    EXPECT_EQ(approved.GetParams().ReadInteger(), peer::sample::AliceNo);
    TCmdPacket list(2, 4);
    ASSERT_EQ(carol.SendPacket(list), trOk);
    ASSERT_EQ(carol.ReceivePacket(list), trOk);
    EXPECT_EQ(list.GetParams().ReadIntegerByName("USR_CNT"), 1);

    // Answered, the request is no longer pending.
    TCmdPacket again(3, 18);
    // With nothing pending, (3,18) gets no reply to wait for. The (3,20) sent behind it does get
    // one, so if that is the first packet to arrive, no request came before it.
    ASSERT_EQ(main_->SendPacket(again), trOk);
    TCmdPacket total(3, 20);
    ASSERT_EQ(main_->SendPacket(total), trOk);
    ASSERT_EQ(main_->ReceivePacket(total), trOk);
    EXPECT_EQ(total.MainCmd * 100 + total.SubCmd, 320) << "no (3,15) came first";
    EXPECT_EQ(total.GetParams().ReadIntegerByName("CNT"), 0);
}

} // namespace
