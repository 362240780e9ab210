// The contact list's six jobs against the test peer: what each sends, what a status-1 reply
// changes, what is refused before anything is sent, and that a failure changes nothing.
#include "client/messaging/srcChat.h"
#include "client/session/srcRequestTexts.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/ContactSession.h"

using namespace contacttest;
using namespace recbytes;
using testsupport::Hex;

namespace {

const Lines Sample { "Friends (0/1)", "  bob", "Work (0/1)", "  carol" };

class NetContactJobs : public ContactSession { };

TEST_F(NetContactJobs, EachJobSendsItsFieldsAndTheTreeFollowsItsReply) {
    ASSERT_EQ(Outline(), Sample);
    struct Step {
        const char* what;
        uint16_t sub;
        std::function<void()> act;
        std::string fields; // written from the request tables
        Lines outline;
    };
    std::unique_ptr<WhenShown<TfrmInput>> input;
    std::unique_ptr<WhenShown<TfrmSelectUser>> pick;
    const Step steps[] = {
        { "create a group", 12,
            [&] {
                input = Answer(QStringLiteral("Zeta"));
                buddies_.NewContactGroup();
            },
            Str("Zeta", "NAME"),
            { "Friends (0/1)", "  bob", "Work (0/1)", "  carol", "Zeta (0/0)" } },
        { "rename it", 13,
            [&] {
                Select("Zeta");
                input = Answer(QStringLiteral("Alpha"));
                buddies_.RenameContactGroup();
            },
            Int(500, "NO") + Str("Alpha", "NAME"),
            { "Alpha (0/0)", "Friends (0/1)", "  bob", "Work (0/1)", "  carol" } },
        { "remove carol", 16,
            [&] {
                Select("carol");
                buddies_.DeleteContact();
            },
            Int(2, "BUDDYNO") + Int(peer::sample::CarolNo, "REFNO") + Bool(true, "AUTH"),
            { "Alpha (0/0)", "Friends (0/1)", "  bob", "Work (0/0)" } },
        { "add carol to the new group", 15,
            [&] {
                Select("Alpha");
                pick = Pick(peer::sample::CarolNo);
                buddies_.AddContact();
            },
            Int(500, "GRPNO") + Int(peer::sample::CarolNo, "REFNO") + Str("carol", "REFID")
                + Bool(true, "ADMIN"),
            { "Alpha (0/1)", "  carol - Not Approved", "Friends (0/1)", "  bob", "Work (0/0)" } },
        { "drop bob on a contact of another group", 17,
            [&] {
                Select("bob");
                ASSERT_TRUE(buddies_.BuddyTreeDragOver(&view_, &view_));
                buddies_.BuddyTreeDragDrop(At("carol"));
            },
            Int(1, "BUDDYNO") + Int(500, "NEWGRPNO"),
            { "Alpha (0/2)", "  bob", "  carol - Not Approved", "Friends (0/0)", "Work (0/0)" } },
        { "delete the emptied group", 14,
            [&] {
                Select("Friends");
                buddies_.DeleteContactGroup();
            },
            Int(100, "NO"), { "Alpha (0/2)", "  bob", "  carol - Not Approved", "Work (0/0)" } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Requests(step.sub), Lines { Hex(step.fields) });
        EXPECT_EQ(Outline(), step.outline);
        EXPECT_TRUE(view_.isEnabled());
    }
    const TMyBuddy* carol = contacts_.GetBuddy(contacts_.IndexOfBuddy(peer::sample::CarolNo));
    ASSERT_NE(carol, nullptr);
    EXPECT_EQ(carol->Number, 501) << "the reply's number";
    EXPECT_EQ(carol->State, bsNotApproved);
    EXPECT_TRUE(carol->Node->parent()->isExpanded());
    EXPECT_EQ(picker_.GetSelectedCount(), 0);
    EXPECT_EQ(host_.boxes, Lines { "Delete: Would you like to delete?" });
    EXPECT_TRUE(WorkerBoxes().empty()) << testing::PrintToString(WorkerBoxes());
    // What the server keeps is what the tree shows.
    TCmdPacket packet;
    ASSERT_TRUE(buddies_.LoadContacts(*main_, packet));
    EXPECT_EQ(Outline(), steps[5].outline);
}

TEST_F(NetContactJobs, WhatCannotBeDoneIsRefusedBeforeAnythingIsSent) {
    const struct {
        const char* what;
        const char* selected; // empty: nothing
        std::function<std::unique_ptr<WhenShown<TfrmSelectUser>>(NetContactJobs&)> act;
        std::string box;
        const char* selectedAfter;
    } cases[] = {
        { "rename without a group", "bob",
            [](NetContactJobs& t) {
                t.buddies_.RenameContactGroup();
                return nullptr;
            },
            "Error: Please select Group", "bob" },
        { "delete without a group", "",
            [](NetContactJobs& t) {
                t.buddies_.DeleteContactGroup();
                return nullptr;
            },
            "Error: Please select Group", "" },
        { "add without a group", "carol",
            [](NetContactJobs& t) {
                t.buddies_.AddContact();
                return nullptr;
            },
            "Error: Please select Group", "carol" },
        { "remove a group as a contact", "Work",
            [](NetContactJobs& t) {
                t.buddies_.DeleteContact();
                return nullptr;
            },
            "Error: Please select a Contact", "Work" },
        { "add oneself", "Work",
            [](NetContactJobs& t) {
                auto pick = t.Pick(peer::sample::AliceNo);
                t.buddies_.AddContact();
                return pick;
            },
            "Error: Can not Add - Current Login User", "Work" },
        { "add a contact again", "Work",
            [](NetContactJobs& t) {
                auto pick = t.Pick(peer::sample::BobNo);
                t.buddies_.AddContact();
                return pick;
            },
            "Error: Can not Add - Already added user", "bob" },
        { "delete a group with children", "Friends",
            [](NetContactJobs& t) {
                t.buddies_.DeleteContactGroup();
                return nullptr;
            },
            "Error: If it has children, please delete children first", "Friends" },
        { "move onto its own group", "bob",
            [](NetContactJobs& t) {
                t.buddies_.BuddyTreeDragDrop(t.At("Friends"));
                return nullptr;
            },
            "Error: Cannot Move", "bob" },
        { "move onto a contact of its own group", "bob",
            [](NetContactJobs& t) {
                t.buddies_.BuddyTreeDragDrop(t.At("bob"));
                return nullptr;
            },
            "Error: Cannot Move", "bob" },
        { "move onto no node", "bob",
            [](NetContactJobs& t) {
                t.buddies_.BuddyTreeDragDrop(t.At(""));
                return nullptr;
            },
            "Error: Cannot Move", "bob" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.selected);
        host_.boxes.clear();
        const auto pick = c.act(*this);
        EXPECT_EQ(host_.boxes, Lines { c.box });
        EXPECT_EQ(view_.currentItem(), Node(c.selectedAfter));
        EXPECT_EQ(picker_.GetSelectedCount(), 0);
        EXPECT_EQ(Outline(), Sample);
    }
    for (const uint16_t sub : { 12, 13, 14, 15, 16, 17 }) {
        EXPECT_TRUE(Requests(sub).empty()) << sub;
    }
    EXPECT_EQ(peer_.Connections(), 1) << "no job was started";
}

TEST_F(NetContactJobs, ADragIsTakenOnlyFromThisTreeWithAContactSelected) {
    QTreeWidget other;
    const struct {
        const char* selected;
        const QObject* source;
        bool accepted;
    } cases[] = {
        { "bob", &view_, true },
        { "Friends", &view_, false },
        { "bob", &other, false },
        { "bob", nullptr, false },
    };
    for (const auto& c : cases) {
        Select(c.selected);
        EXPECT_EQ(buddies_.BuddyTreeDragOver(&view_, c.source), c.accepted) << c.selected;
    }
    Select("bob");
    EXPECT_FALSE(buddies_.BuddyTreeDragOver(&other, &view_)) << "a drop elsewhere";
}

// Every operation with a status other than 1: its log line names it and its subject, its
// box is its own failure text.
TEST_F(NetContactJobs, ARefusedJobLogsAndShowsItsOwnTextsAndChangesNothing) {
    std::unique_ptr<WhenShown<TfrmInput>> input;
    std::unique_ptr<WhenShown<TfrmSelectUser>> pick;
    peer::Packet refusal;
    refusal.mainCmd = 3;
    refusal.status = -1;
    const struct {
        uint16_t sub;
        std::function<void()> act;
        const char* line;
        const char* box;
    } cases[] = {
        { 12,
            [&] {
                input = Answer(QStringLiteral("Zeta"));
                buddies_.NewContactGroup();
            },
            "Error : Add New Buddy Group - Zeta", "Fail Create New Group" },
        { 13,
            [&] {
                Select("Work");
                input = Answer(QStringLiteral("Jobs"));
                buddies_.RenameContactGroup();
            },
            "Error : Rename Buddy Group - Jobs", "Fail Rename Group" },
        { 14,
            [&] {
                contacts_.RemoveItem(
                    contacts_.GetBuddy(contacts_.IndexOfBuddy(peer::sample::CarolNo)), true);
                Select("Work");
                buddies_.DeleteContactGroup();
            },
            "Error : Delete Buddy Group - Work", "Fail Delete Group" },
        { 15,
            [&] {
                Select("Work");
                pick = Pick(peer::sample::CarolNo);
                buddies_.AddContact();
            },
            "Error : Add New Buddy User - carol", "Fail Add New User" },
        { 16,
            [&] {
                Select("bob");
                buddies_.DeleteContact();
            },
            "Error : Delete a Contact - bob", "Cannot delete" },
        { 17,
            [&] {
                Select("bob");
                buddies_.BuddyTreeDragDrop(At("Work"));
            },
            "Error : Move a Contact - bob", "Cannot Move" },
    };
    const Lines before { "Friends (0/1)", "  bob", "Work (0/0)" };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sub);
        refusal.subCmd = c.sub;
        peer_.SetReply(3, c.sub, { peer::Step::Reply(refusal) });
        const size_t boxes = boxes_.Boxes().size();
        c.act();
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Requests(c.sub).size(), 1u);
        ASSERT_EQ(boxes_.Boxes().size(), boxes + 1);
        EXPECT_EQ(WorkerBoxes().back(), std::string("Error: ") + c.box);
        EXPECT_EQ(ErrorLines().back(), c.line);
        if (c.sub != 12 && c.sub != 13) {
            EXPECT_EQ(Outline(), before);
        }
        EXPECT_TRUE(view_.isEnabled());
    }
    EXPECT_EQ(Outline(), before);
}

// The ways one job can fail, each leaving the tree as it was.
TEST_F(NetContactJobs, NotSignedInADropMidFrameAndACancelledSilenceChangeNothing) {
    peer::Packet answer;
    answer.mainCmd = 3;
    answer.subCmd = 12;
    answer.params = Int(77, "NO");
    const struct {
        const char* what;
        peer::Script reply;
        bool cancel;
        Lines lines;
        Lines boxes;
    } cases[] = {
        { "-34", { peer::Step::Reply([&] {
             auto p = answer;
             p.status = -34;
             return p;
         }()) },
            false, { "Not Login Error : Add New Buddy Group - Zeta" }, { "Error: Login Error" } },
        { "-42", { peer::Step::Reply([&] {
             auto p = answer;
             p.status = -42;
             return p;
         }()) },
            false, { "Error : Add New Buddy Group - Zeta" }, { "Error: Fail Create New Group" } },
        { "dropped mid-frame", { peer::Step::Reply(answer, peer::Fault::CloseInBody) }, false,
            { "Error : Add New Buddy Group - Zeta" }, { "Error: Fail Create New Group" } },
        { "silent, cancelled", {}, true, {}, { "Confirmation: Would you like to cancel?" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peer_.SetReply(3, 12, c.reply);
        const size_t lines = ErrorLines().size();
        const size_t boxes = boxes_.Boxes().size();
        std::unique_ptr<nettest::CancelWhenAsked> cancel;
        if (c.cancel) {
            cancel = std::make_unique<nettest::CancelWhenAsked>(peer_, peer_.Connections());
        }
        const auto input = Answer(QStringLiteral("Zeta"));
        buddies_.NewContactGroup();
        ASSERT_TRUE(Settle());
        const Lines logged = ErrorLines();
        EXPECT_EQ(Lines(logged.begin() + static_cast<long>(lines), logged.end()), c.lines);
        Lines shown = WorkerBoxes();
        shown.erase(shown.begin(), shown.begin() + boxes);
        if (c.cancel) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(boxes_.Boxes().back().text, "Would you like to cancel?");
        } else {
            EXPECT_EQ(shown, c.boxes);
        }
        EXPECT_EQ(Outline(), Sample);
        EXPECT_TRUE(view_.isEnabled());
    }
}

// The send of every contact job and of the request answer: the connection is gone when the
// request goes out.
TEST_F(NetContactJobs, AFailedSendIsLoggedWithItsCommandAndShownWithItsText) {
    const struct {
        const char* command;
        const char* failure;
    } cases[] = { { "SUB_CLI_NEW_BUDDY_GROUP", "Fail Create New Group" },
        { "SUB_CLI_APPROVE_BUDDY_REQ", "Fail Approve Contact Request" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        bool answered = true;
        const auto work = [&](TSockThread* t) {
            if (ConnectWorker(t)) {
                t->Disconnect();
                t->GetRequestPacket()->Init(3, 12);
                answered = ContactExchange(t, { c.command, {}, {}, c.failure });
            }
        };
        EXPECT_EQ(RunTransferOnMain(nullptr, *main_, "Send", work, {}, {}, nullptr), 1);
        EXPECT_FALSE(answered);
        EXPECT_EQ(ErrorLines().back(), std::string("Error - Send ") + c.command + " CMD");
        EXPECT_EQ(WorkerBoxes().back(), std::string("Error: ") + c.failure);
    }
    EXPECT_TRUE(Requests(12).empty());
}

// A sign-out while jobs wait for their replies empties the tree; the replies that come
// afterwards find nothing to change and touch no freed node.
TEST_F(NetContactJobs, ASignOutUnderPendingRenameAndMoveLeavesNoNodeBehind) {
    peer_.SetReply(3, 13, {});
    peer_.SetReply(3, 17, {});
    Select("Work");
    const auto input = Answer(QStringLiteral("Jobs"));
    buddies_.RenameContactGroup();
    ASSERT_TRUE(
        plat::WaitPumping([&] { return Requests(13).size() == 1; }, testsupport::kHangGuardMs));
    const int renameConnection = peer_.Connections() - 1;
    Select("bob");
    buddies_.BuddyTreeDragDrop(At("Work"));
    ASSERT_TRUE(
        plat::WaitPumping([&] { return Requests(17).size() == 1; }, testsupport::kHangGuardMs));
    const int moveConnection = peer_.Connections() - 1;

    contacts_.Clear();
    peer::Packet done;
    done.mainCmd = 3;
    for (const auto& [connection, sub] :
        { std::pair { renameConnection, 13 }, std::pair { moveConnection, 17 } }) {
        done.subCmd = static_cast<uint16_t>(sub);
        peer_.Send(connection, { peer::Step::Reply(done) });
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view_.topLevelItemCount(), 0);
    EXPECT_EQ(contacts_.GroupCount(), 0);
    EXPECT_TRUE(view_.isEnabled());
    EXPECT_TRUE(view_.updatesEnabled());

    // Loaded again, the same numbers are back as the server had them.
    TCmdPacket packet;
    ASSERT_TRUE(buddies_.LoadContacts(*main_, packet));
    EXPECT_EQ(Outline(), Sample);
}

TEST_F(NetContactJobs, ReloadRebuildsTheTreeFromTheServer) {
    {
        std::lock_guard lock(store_->mutex);
        store_->Of(peer::sample::AliceNo).groups.push_back({ 300, "Later" });
    }
    buddies_.StartReloadContacts();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(nettest::RequestsOf(peer_, 2, 4).size(), 1u);
    EXPECT_EQ(
        Outline(), (Lines { "Friends (0/1)", "  bob", "Later (0/0)", "Work (0/1)", "  carol" }));
    EXPECT_TRUE(view_.isEnabled());
}

// The contact entries are built anew; the one of a user in an open conversation is still
// counted and drawn bold, until the conversation closes.
TEST_F(NetContactJobs, ReloadKeepsTheOpenConversationOfAContact) {
    config_.LoginUser = users_.FindUser(peer::sample::AliceNo);
    TfrmChat* chat
        = buddies_.OpenConversation({ config_.LoginUser, users_.FindUser(peer::sample::BobNo) });
    const auto bold = [this] {
        QFont font;
        buddies_.BuddyTreeCustomDrawItem(Node("bob"), font);
        return font.bold();
    };
    ASSERT_EQ(Outline()[1], "  bob (1)");
    ASSERT_TRUE(bold());
    buddies_.StartReloadContacts();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Outline(), (Lines { "Friends (0/1)", "  bob (1)", "Work (0/1)", "  carol" }));
    EXPECT_TRUE(bold());
    delete chat;
    EXPECT_EQ(Outline(), Sample);
    EXPECT_FALSE(bold());
}

} // namespace
