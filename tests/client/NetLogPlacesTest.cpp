// What the peer keeps of what a person does in the Logs tab: where logs land, what a copy
// holds, what a delete takes along, whose read marks change and what the rights refuse. Each
// case runs the person's commands on the real log list, then reads the list the client shows
// and the peer's record.
#include "client/detail/srcLogOperations.h"

#include "client/tasks/srcTaskLogDragProc.h"
#include "foundation/TaskRights.h"
#include "tests/client/LogsTabFixture.h"
#include "tests/peer/PeerLogMoves.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRights.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int32_t LogsTask = peer::sample::LogsTaskNo;

class NetLogPlaces : public LogChangesFixture {
protected:
    void SetUp() override {
        LogChangesFixture::SetUp();
        // The detail window whose log list drags and pastes.
        ctrl_.SetDetailWindow(&roles_);
        peer::InstallLogMoves(peer_, std::make_shared<peer::LogCountBook>(store_));
    }
    void Select(std::initializer_list<int32_t> logNos) {
        logs_->lvLogs->clearSelection();
        for (int32_t no : logNos) {
            ASSERT_GE(RowOf(no), 0) << no;
            logs_->lvLogs->topLevelItem(RowOf(no))->setSelected(true);
        }
    }
    // The interaction logs the list shows, in its order.
    std::vector<int32_t> Shown() const {
        std::vector<int32_t> numbers;
        for (const TTaskLogHead* head : logs_->Rows()) {
            if (!head->Manifest) {
                numbers.push_back(head->LogNo);
            }
        }
        return numbers;
    }
    // The peer's list of the container, interaction logs only.
    std::vector<int32_t> Kept() const {
        std::vector<int32_t> numbers;
        for (const peer::SampleLog& l : store_->Logs(LogsTask)) {
            if (!l.manifest) {
                numbers.push_back(l.no);
            }
        }
        return numbers;
    }
    std::optional<peer::SampleLog> KeptLog(int32_t no) const {
        for (const peer::SampleLog& l : store_->Logs(LogsTask)) {
            if (l.no == no) {
                return l;
            }
        }
        return std::nullopt;
    }
    // Refresh, as the Logs tab's button does.
    void Refresh() { ASSERT_EQ(logs_->LoadPage(task_, 1, nullptr), 0); }
    void DropOn(int32_t logNo) {
        const QRect target
            = logs_->lvLogs->visualItemRect(logs_->lvLogs->topLevelItem(RowOf(logNo)));
        logs_->lvLogsDragDrop(target.center());
    }
};

TEST_F(NetLogPlaces, ADraggedLogMovesWhereTheMenuSaysAndStaysThereAfterRefresh) {
    const struct {
        const char* name;
        int32_t dragged;
        int32_t target;
        QAction* TLogOpControls::*item;
        std::vector<int32_t> shown;
    } cases[] = {
        { "Move Up: the thread above the target", 12, 6, &TLogOpControls::piMoveUpLog,
            { 12, 13, 14, 6, 7, 8, 9, 10, 11, 15 } },
        { "Move Down: below the target's replies", 6, 9, &TLogOpControls::piMoveDownLog,
            { 9, 10, 11, 6, 7, 8, 12, 13, 14, 15 } },
        { "Make a reply: at the end of the target's thread", 15, 9, &TLogOpControls::piMakeReplyLog,
            { 6, 7, 8, 9, 10, 11, 15, 16, 17, 12 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store_ = std::make_shared<peer::LogStore>();
        peer::InstallLogChanges(peer_, store_);
        peer::InstallSampleLogs(peer_, store_);
        peer::InstallLogMoves(peer_, std::make_shared<peer::LogCountBook>(store_));
        Refresh();
        Select({ c.dragged });
        DropOn(c.target);
        (logs_->LogOps().*c.item)->trigger();
        EXPECT_EQ(roles_.Journal().back(), "ReloadPage");
        Refresh();
        std::vector<int32_t> shown = Shown();
        shown.resize(std::min<size_t>(shown.size(), 10));
        EXPECT_EQ(shown, c.shown) << "after Refresh";
        EXPECT_TRUE(boxes_.Boxes().empty());
    }
    // A reply made by the drop belongs to the target's thread.
    const auto reply = KeptLog(15);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->refNo, 9);
    EXPECT_EQ(reply->replyLevel, 1);
}

TEST_F(NetLogPlaces, DeletingAThreadsFirstLogTakesItsRepliesAndAReplyGoesAlone) {
    Select({ 9 });
    logs_->DeleteLogs();
    Select({ 13 });
    logs_->DeleteLogs();
    for (const std::vector<int32_t>& seen : { Shown(), Kept() }) {
        const std::vector<int32_t> head(seen.begin(), seen.begin() + 6);
        EXPECT_EQ(head, (std::vector<int32_t> { 6, 7, 8, 12, 14, 15 }));
    }
    for (int32_t gone : { 9, 10, 11, 13 }) {
        const auto deleted = store_->Deleted(LogsTask);
        EXPECT_NE(std::find(deleted.begin(), deleted.end(), gone), deleted.end()) << gone;
    }
}

TEST_F(NetLogPlaces, ReadMarksAreEachUsersOwn) {
    // alice has 9 unread, bob 10; carol's revision makes 11 unread for both. Each marks all
    // three: alice's marks leave 10 and 11 unread for bob.
    constexpr int32_t shared = 11;
    peer::SampleLog revised = store_->Logs(LogsTask)[static_cast<size_t>(shared - 1)];
    ASSERT_EQ(revised.no, shared);
    store_->Write(LogsTask, revised, store_->Body(shared), peer::sample::CarolNo);
    const struct {
        int32_t userNo;
        const char* id;
        std::vector<int32_t> unread;
    } users[] = {
        { peer::sample::AliceNo, "alice", { 9, shared } },
        { peer::sample::BobNo, "bob", { 10, shared } },
    };
    for (const auto& u : users) {
        SCOPED_TRACE(u.id);
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_, u.userNo, u.id));
        Refresh();
        for (int32_t no : { 9, 10, shared }) {
            const bool unread = std::find(u.unread.begin(), u.unread.end(), no) != u.unread.end();
            ASSERT_GE(RowOf(no), 0);
            EXPECT_EQ(logs_->Rows()[static_cast<size_t>(RowOf(no))]->Read, !unread) << no;
        }
        Select({ 9, 10, shared });
        logs_->SetLogsRead();
        for (int32_t no : { 9, 10, shared }) {
            EXPECT_TRUE(store_->IsRead(u.userNo, no)) << no;
        }
    }
    EXPECT_FALSE(store_->IsRead(peer::sample::CarolNo, 12)) << "carol's own unread log stays";
}

// The client's rights say yes, the peer's no (the rights changed since the tree was read):
// the refusal shows the client's box and the peer keeps nothing of it.
TEST_F(NetLogPlaces, AChangeTheSampleRightsForbidIsRefusedAndNothingIsKept) {
    auto containers = std::make_shared<peer::ProjectStore>();
    peer::InstallSampleProjectInfo(peer_, containers);
    const peer::RightsOf rights = peer::ApolloRights(containers);
    peer::InstallLogChanges(peer_, store_, rights);
    const struct {
        int32_t userNo;
        const char* id;
        bool refused;
    } users[] = {
        { peer::sample::BobNo, "bob", true }, // container 3 lets him read only
        { peer::sample::AliceNo, "alice", false },
    };
    for (const auto& u : users) {
        SCOPED_TRACE(u.id);
        boxes_.AnswerNo(false);
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_, u.userNo, u.id));
        Refresh();
        const size_t boxes = boxes_.Boxes().size();
        Select({ 8 }); // bob's own log
        logs_->DeleteLogs();
        ASSERT_GE(boxes_.Boxes().size(), boxes + 1);
        if (u.refused) {
            EXPECT_EQ(boxes_.Boxes().back().text, "Fail \"Delete Container Log\"");
            EXPECT_GE(RowOf(8), 0);
            EXPECT_TRUE(KeptLog(8));
        } else {
            EXPECT_EQ(RowOf(8), -1);
            EXPECT_FALSE(KeptLog(8));
        }
    }
}

} // namespace
