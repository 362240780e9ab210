/*
 * Checks how logs are moved, reordered, copied and pasted between containers, by drop and by
 * clipboard, with two project windows on one session and a scripted peer. As a rule b_ shows the
 * container with the sample logs and is the source, while a_ shows the empty one beside it and is
 * the target. A test selects logs in b_, drops or pastes them, and then reads the requests the
 * peer got, the counts and read marks of the task records, the boxes and the number of page
 * reloads. Some later tests put a LogStore behind the peer and compare what it holds afterwards.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcNewTaskForms.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskDragProc.h"
#include "client/tasks/srcTaskLogDragProc.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/TaskRights.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataLog.h"
#include "platform/ui/ViewDrag.h"
#include "tests/client/ApolloWindow.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RecordingDetailRoles.h"
#include "tests/client/TextLines.h"
#include "tests/peer/PeerLogMoves.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLogMovesRepoPort = 10997;
constexpr int32_t LogsTask = peer::sample::LogsTaskNo; // 3, with the sample logs
constexpr int32_t EmptyTask = peer::sample::NoLogsTaskNo; // 4, its sibling

// A detail window with a log list of sample headers; the selected rows are the selected logs.
class LogListDetail : public QWidget, public RecordingDetailRoles {
public:
    // Rows and heads are made in one loop, so row i belongs to heads_[i]. They are the logs of
    // LogsTask whichever container the window shows, so a_ can name sample logs too while it shows
    // the empty container.
    LogListDetail() {
        RecordingDetailRoles::window = this;
        list_ = new QTreeWidget(this);
        // Several rows must be selectable at once; with single selection each setSelected would
        // undo the one before.
        list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (const peer::SampleLog& s : peer::SampleLogsOf(LogsTask)) {
            auto head = std::make_unique<TTaskLogHead>();
            head->LogNo = s.no;
            head->RefLogNo = s.refNo;
            head->ReplySeq = s.replySeq;
            head->ReplyDepth = s.replyLevel;
            head->Manifest = s.manifest;
            head->Title = s.title;
            head->AuthorID = s.author;
            head->AuthorNo = s.authorNo;
            list_->addTopLevelItem(new QTreeWidgetItem({ QString::fromStdString(s.title) }));
            heads_.push_back(std::move(head));
        }
    }
    QWidget* LogList() const override { return list_; }
    QTreeWidget* List() const { return list_; }
    // Log number n stands at index n - 1, so Head(12) is heads_[11]. This relies on sample numbers
    // that run from 1 without gaps, and the number is not checked.
    TTaskLogHead* Head(int32_t no) { return heads_[static_cast<size_t>(no - 1)].get(); }
    // Those logs selected, in list order.
    void Select(std::vector<int32_t> numbers) {
        // numbers is a copy, so sorting it does not touch the caller's list. The sorting gives
        // selectedLogs the order of the rows, whatever order the test wrote.
        std::sort(numbers.begin(), numbers.end());
        list_->clearSelection();
        selectedLogs.clear();
        for (int32_t no : numbers) {
            list_->topLevelItem(no - 1)->setSelected(true);
            selectedLogs.push_back(Head(no));
        }
    }
    // Counts since the window was made or its journal was last cleared, so tests with several
    // steps compare with an earlier value.
    int Reloads() const {
        const Lines j = Journal();
        return static_cast<int>(std::count(j.begin(), j.end(), "ReloadPage"));
    }

private:
    QTreeWidget* list_;
    // Each head has its own allocation, so the raw pointers in selectedLogs and in the drag state
    // stay valid while the vector grows.
    std::vector<std::unique_ptr<TTaskLogHead>> heads_;
};

// One project window of "Apollo" whose detail window has a log list.
struct LogsWindow : ApolloWindow<LogListDetail> {
    TTaskLogDragProc& logs() { return *form.LogDragProc; }
};

// The order of the members matters: the environment variable needs home_, the session needs the
// peer, and the windows come last so that they are destroyed first, while the session and the peer
// still exist.
class NetLogMovesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.Connected());
        // Makes the peer answer the log requests with counts from book_. A SetReply in a test
        // takes the place of this for one request, and installing again brings it back.
        peer::InstallLogMoves(peer_, book_);
        OpenLog(logs_.path(), "");
        ASSERT_TRUE(a_.open(1500));
        ASSERT_TRUE(b_.open(1500));
        for (LogsWindow* w : { &a_, &b_ }) {
            // Each window has its own task records, so the rights have to be given in both.
            for (int32_t no : { 1, 3, 4, 7, 8 }) {
                w->task(no).SetRights(AllRights);
            }
        }
        // b_ shows the sample logs, a_ the empty container beside them.
        b_.select({ LogsTask });
        a_.select({ EmptyTask });
    }
    // Takes the log away from the folder in logs_ before that folder is removed with the fixture.
    void TearDown() override { OpenLog("", ""); }

    std::vector<peer::Packet> RequestsOf(uint16_t cmd, uint16_t sub) const {
        return nettest::RequestsOf(peer_, cmd, sub);
    }
    // Empty when no move was sent; otherwise the last one, so earlier moves of the same test do
    // not get in the way.
    std::optional<peer::MoveLogsRequest> LastMove() const {
        const auto moves = RequestsOf(8, 17);
        return moves.empty() ? std::nullopt : peer::DecodeMoveLogs(moves.back());
    }
    Lines BoxTexts() const {
        Lines texts;
        for (const auto& b : boxes_.Boxes()) {
            texts.push_back(b.text);
        }
        return texts;
    }
    Lines ErrorLines() const { return nettest::ErrorLines(logs_.path()); }
    // Drops b_'s selected logs on the container of a_ (a coordination view moves at once).
    void DropOn(LogsWindow& target, int32_t no) {
        // The source is b_'s list, whichever window is the target. The call goes straight to the
        // drag code; the way through the tree's own drag events has a test of its own near the
        // end.
        target.logs().DropLogsOnTree(target.form.tvCtrlTasks, b_.detail.List(), target.pos(no));
    }

    nettest::Watchdog watchdog_ { 90 };
    testsupport::TempDir dir_;
    testsupport::TempDir home_;
    testsupport::TempDir logs_;
    testsupport::ScopedEnv dataHome_ { "XDG_DATA_HOME", home_.path() };
    peer::TestPeer peer_;
    ApolloSession session_ { peer_, dir_.path(), kLogMovesRepoPort };
    std::shared_ptr<peer::LogCountBook> book_ = std::make_shared<peer::LogCountBook>();
    nettest::BoxAnswerer boxes_;
    LogsWindow a_;
    LogsWindow b_;
};

TEST_F(NetLogMovesTest, DropInAProjectWindowMovesEachThreadOnceAndReloadsBothPages) {
    // Thread 6 (6, 7, 8) whole and the head of thread 9.
    b_.detail.Select({ 6, 7, 8, 9 });
    // Both marks are set, so that it shows when the move clears them.
    b_.task(LogsTask).Read = true;
    a_.task(EmptyTask).Read = true;
    DropOn(a_, EmptyTask);
    // In a project window the drop only opens a menu; the move starts with the chosen action.
    ASSERT_TRUE(a_.logs().popTaskLogDrop->isVisible());
    a_.logs().popTaskLogDrop->hide();
    EXPECT_TRUE(RequestsOf(8, 17).empty()) << "nothing moves before the menu's choice";
    a_.logs().piDropLogMoveLogs->trigger();

    const auto move = LastMove();
    ASSERT_TRUE(move);
    EXPECT_EQ(move->target.host, a_.form.Project.SvrInfo.Host);
    EXPECT_EQ(move->target.port, a_.form.Project.SvrInfo.Port);
    EXPECT_EQ(move->target.prjNo, peer::sample::ApolloPrjNo);
    EXPECT_EQ(move->target.taskNo, EmptyTask);
    EXPECT_FALSE(move->target.reorder);
    EXPECT_EQ(move->srcTaskNo, LogsTask);
    // The list runs from the last shown log; a thread goes once, by its first shown log.
    EXPECT_EQ(move->logs, (std::vector<std::pair<int32_t, bool>> { { 9, false }, { 6, false } }));

    // Threads go whole: 6, 7 and 8 with 9, 10 and 11 make six, although only four logs were
    // selected.
    EXPECT_EQ(a_.task(EmptyTask).LogCount, 6);
    EXPECT_EQ(b_.task(LogsTask).LogCount, peer::sample::SampleLogCount - 6);
    // Both containers have changed, so neither counts as read any more.
    EXPECT_FALSE(a_.task(EmptyTask).Read);
    EXPECT_FALSE(b_.task(LogsTask).Read);
    EXPECT_EQ(b_.detail.Reloads(), 1);
    EXPECT_EQ(a_.detail.Reloads(), 1);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(NetLogMovesTest, CoordinationAndSearchViewsMoveAtOnceAndTheOwnContainerIsRefused) {
    for (const uint8_t kind :
        { TDetailWindowRoles::dkCoordination, TDetailWindowRoles::dkSearch }) {
        // The cast is needed for the trace, as a uint8_t would be printed as a character.
        SCOPED_TRACE(int(kind));
        a_.detail.kind = kind;
        const std::size_t before = RequestsOf(8, 17).size();
        b_.detail.Select({ 12 });
        DropOn(a_, EmptyTask);
        EXPECT_FALSE(a_.logs().popTaskLogDrop->isVisible());
        // The request goes out within the drop itself, with no menu between.
        EXPECT_EQ(RequestsOf(8, 17).size(), before + 1);
    }
    // The kind is set here so that no menu comes first and the drop reaches the check of the
    // target at once.
    b_.detail.kind = TDetailWindowRoles::dkCoordination;
    b_.detail.Select({ 15 });
    DropOn(b_, LogsTask);
    EXPECT_EQ(BoxTexts(), Lines { "Cannot move Container Logs.\r\nTarget is Same Container" });
    // Still the two moves from the loop: the refused drop sent nothing.
    EXPECT_EQ(RequestsOf(8, 17).size(), 2u);
}

TEST_F(NetLogMovesTest, RefusedOrBrokenMovesChangeNoRecordAndStillReload) {
    const auto reply = [](int8_t status, std::string params = {}) {
        return peer::ReplyPacket(8, 17, status, params);
    };
    // The source's count and date alone, without those of the target. With the good status 1 this
    // reply still has to count as a failure, and the source's count of 1 must not be taken over.
    const peer::RecordWriter counts
        = peer::RecordWriter().Integer(1, "SRC_COUNT").DateTime("20240501090000", "SRC_DATE");
    struct Case {
        const char* name;
        peer::Step step;
        std::string box;
        std::string line;
    } cases[] = {
        { "not signed in", peer::Step::Reply(reply(-34)), "Login Error",
            "Not Login Error : Move Task Log #1,#1" },
        { "refused", peer::Step::Reply(reply(-5)), "Fail \"Move Container Logs\"",
            "Error : Move Task Log #1,#1" },
        { "dropped mid-frame", peer::Step::Reply(reply(1), peer::Fault::CloseInBody),
            "Fail \"Move Container Logs\"", "Error : Move Task Log #1,#1" },
        { "reply without the target's count", peer::Step::Reply(reply(1, counts.Bytes())),
            "Fail \"Move Container Logs\"", "Error : Move Task Log #1,#1" },
    };
    // A coordination view moves at once, so each case runs through in DropOn without a menu.
    a_.detail.kind = TDetailWindowRoles::dkCoordination;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir lines;
        OpenLog(lines.path(), "");
        peer_.SetReply(8, 17, { c.step });
        const std::size_t boxesBefore = BoxTexts().size();
        // Values set by hand, unlike any the reply carries, so that a record changed by mistake is
        // noticed. They are set again for each case.
        a_.task(EmptyTask).LogCount = 2;
        a_.task(EmptyTask).Read = true;
        b_.task(LogsTask).LogCount = 45;
        const int reloadsA = a_.detail.Reloads();
        const int reloadsB = b_.detail.Reloads();
        b_.detail.Select({ 21 });
        DropOn(a_, EmptyTask);
        ASSERT_EQ(BoxTexts().size(), boxesBefore + 1);
        EXPECT_EQ(BoxTexts().back(), c.box);
        // One line per case, as each case writes to a log folder of its own.
        EXPECT_EQ(nettest::ErrorLines(lines.path()), Lines { c.line });
        EXPECT_EQ(a_.task(EmptyTask).LogCount, 2);
        EXPECT_TRUE(a_.task(EmptyTask).Read);
        EXPECT_EQ(b_.task(LogsTask).LogCount, 45);
        // Both pages reload after a failure too: when the reply breaks off, the client cannot know
        // whether the server has moved the log.
        EXPECT_EQ(a_.detail.Reloads(), reloadsA + 1);
        EXPECT_EQ(b_.detail.Reloads(), reloadsB + 1);
    }
}

TEST_F(NetLogMovesTest, AnotherUsersLogNeedsTheManageRightOfTheTarget) {
    a_.detail.kind = TDetailWindowRoles::dkCoordination;
    // Takes away the full rights from SetUp and leaves trIA alone.
    a_.task(EmptyTask).SetRights(SetRight(NoRights, trIA, true));
    // Log 21 is carol's, 22 alice's; alice may place only her own ones with IA. The walk
    // starts from the first shown.
    b_.detail.Select({ 21, 22 });
    DropOn(a_, EmptyTask);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0],
        "Cannot move Container.\r\nYou don't have a Manage Permission\r\nTask : Container 4"
        "\r\nLog : "
            + b_.detail.Head(21)->Title);
    // The check comes before the sending and covers the whole selection: 22, which would be
    // allowed, does not go without 21.
    EXPECT_TRUE(RequestsOf(8, 17).empty());
    EXPECT_EQ(b_.detail.Reloads(), 1);
}

TEST_F(NetLogMovesTest, CutLogsStayOnTheClipboardUntilTheMoveWentThrough) {
    b_.detail.Select({ 30, 31 });
    b_.logs().CopyLogs(TTaskClipBoard::ckLogsCut);
    ASSERT_FALSE(TaskClipBoard->IsEmpty());
    EXPECT_EQ(TaskClipBoard->Kind, TTaskClipBoard::ckLogsCut);

    peer_.SetReply(8, 17, { peer::Step::Reply(peer::ReplyPacket(8, 17, -5, std::string())) });
    // Without a log as target the paste goes to the container as such.
    a_.logs().PasteLogs(nullptr, 'U');
    EXPECT_EQ(RequestsOf(8, 17).size(), 1u);
    EXPECT_FALSE(TaskClipBoard->IsEmpty()) << "a failed move keeps the cut";

    // Ends the fixed refusal, so that the second try can succeed.
    peer::InstallLogMoves(peer_, book_);
    // The target log comes from a_'s own list of sample heads. What counts here is its number 40
    // in the request, not whether the container holds it.
    a_.logs().PasteLogs(a_.detail.Head(40), 'D');
    const auto move = LastMove();
    ASSERT_TRUE(move);
    EXPECT_TRUE(move->target.reorder);
    EXPECT_EQ(move->target.reorderType, 'D');
    EXPECT_EQ(move->target.targetLogNo, 40);
    EXPECT_FALSE(move->target.targetManifest);
    // 30 and 31 are of one thread, so one entry goes, under its first log.
    EXPECT_EQ(move->logs, (std::vector<std::pair<int32_t, bool>> { { 30, false } }));
    EXPECT_TRUE(TaskClipBoard->IsEmpty());
    // Three logs and not the two that were cut, because the thread travels whole.
    EXPECT_EQ(a_.task(EmptyTask).LogCount, 3);
    EXPECT_EQ(b_.detail.Reloads(), 2) << "the page the logs came from reloads after each try";
}

TEST_F(NetLogMovesTest, CutLogsPastedIntoTheirOwnContainerAreReordered) {
    // Thread 6 whole and log 12; 6's replies travel with it.
    b_.detail.Select({ 6, 7, 8, 12 });
    b_.logs().CopyLogs(TTaskClipBoard::ckLogsCut);
    b_.logs().PasteLogs(b_.detail.Head(15), 'D');
    std::vector<std::pair<int32_t, int32_t>> sent;
    // Within one container request 13 is sent for each thread, in place of a single move request.
    for (const peer::Packet& p : RequestsOf(8, 13)) {
        const auto r = peer::DecodeReorderLog(p);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->type, 'D');
        EXPECT_EQ(r->taskNo, LogsTask);
        EXPECT_FALSE(r->manifest);
        sent.emplace_back(r->logNo, r->targetLogNo);
    }
    // "D" sends from the end of the rebuilt list.
    EXPECT_EQ(sent, (std::vector<std::pair<int32_t, int32_t>> { { 12, 15 }, { 6, 15 } }));
    EXPECT_TRUE(RequestsOf(8, 17).empty());
    EXPECT_TRUE(TaskClipBoard->IsEmpty());
    EXPECT_EQ(b_.detail.Reloads(), 1);

    // A manifest drop target for interaction logs is refused before anything goes.
    b_.detail.Select({ 12 });
    b_.logs().CopyLogs(TTaskClipBoard::ckLogsCut);
    b_.logs().PasteLogs(b_.detail.Head(2), 'U');
    EXPECT_EQ(BoxTexts(), Lines { "Cannot move Container Logs." });
    // The number is unchanged from the first paste, and the cut stays available for another
    // target.
    EXPECT_EQ(RequestsOf(8, 13).size(), 2u);
    EXPECT_FALSE(TaskClipBoard->IsEmpty());
}

TEST_F(NetLogMovesTest, ReordersReportSuccessOnlyWhenAllWentAndTheFirstFailureStopsTheRest) {
    TTaskLogDragProc& drag = b_.logs();
    // The log list sets the drag state itself, then asks for the reorder.
    const auto prepare = [&] {
        // Reset comes first, since it would wipe the values set after it. The whole state is built
        // anew for each run, so nothing left by the earlier run is used.
        drag.Reset();
        drag.SetSourceDetail(&b_.detail);
        drag.TargetTask = &b_.task(LogsTask);
        drag.DropTargetLog = b_.detail.Head(40);
        drag.List = { b_.detail.Head(12), b_.detail.Head(15), b_.detail.Head(18) };
    };
    prepare();
    EXPECT_TRUE(drag.ReorderLogs('U'));
    // One request for each log in the list.
    EXPECT_EQ(RequestsOf(8, 13).size(), 3u);

    peer_.SetReply(8, 13, { peer::Step::Reply(peer::ReplyPacket(8, 13, -1, std::string())) });
    prepare();
    EXPECT_FALSE(drag.ReorderLogs('U'));
    const auto sent = RequestsOf(8, 13);
    // Three from the first run and one from the second: after the refusal of 12, neither 15 nor 18
    // is sent.
    ASSERT_EQ(sent.size(), 4u);
    // Mirrors the order for 'D': with each log put directly above 40, sending 12, 15 and 18 in
    // turn keeps them in that order.
    EXPECT_EQ(peer::DecodeReorderLog(sent[3])->logNo, 12) << "'U' starts from the first";
    EXPECT_EQ(BoxTexts(), Lines { "Fail \"Move Container Logs\"" });
    EXPECT_EQ(ErrorLines(), Lines { "Error - Receive SUB_PRJ_REORDER_LOG CMD" });
    // One reload after each run, the failed one included.
    EXPECT_EQ(b_.detail.Reloads(), 2);
}

TEST_F(NetLogMovesTest, CopiedLogsArePastedAsNewThreadsAndStayOnTheClipboard) {
    b_.detail.Select({ 6, 7, 8 });
    b_.logs().CopyLogs(TTaskClipBoard::ckLogsCopied);
    // Copied logs go with request 55 and not with the move request 17.
    a_.logs().PasteLogs(nullptr, 'U');
    const auto copies = RequestsOf(8, 55);
    ASSERT_EQ(copies.size(), 1u);
    const auto copy = peer::DecodeCopyLogs(copies[0]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->target.taskNo, EmptyTask);
    EXPECT_TRUE(copy->attach);
    EXPECT_FALSE(copy->target.reorder);
    EXPECT_EQ(copy->srcTaskNo, LogsTask);
    // Unlike a move, a copy names each selected log and does not fold them into their thread.
    ASSERT_EQ(copy->logs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // 6, 7 and 8 get the sequence and depth 0, 1 and 2, with no reference to the old thread.
        // The author is the one who copies, although log 6 is by someone else.
        const auto& [no, head] = copy->logs[static_cast<size_t>(i)];
        EXPECT_EQ(no, 6 + i);
        EXPECT_EQ(head.replySeq, i);
        EXPECT_EQ(head.replyDepth, i);
        EXPECT_EQ(head.refNo, 0);
        EXPECT_EQ(head.authorId, "alice");
        EXPECT_EQ(head.authorNo, peer::sample::AliceNo);
        EXPECT_EQ(head.title, b_.detail.Head(6 + i)->Title);
    }
    EXPECT_EQ(a_.task(EmptyTask).LogCount, 3);
    // A copy can be pasted again, so success does not empty the clipboard as it does after a cut.
    EXPECT_FALSE(TaskClipBoard->IsEmpty());
    EXPECT_EQ(a_.detail.Reloads(), 1);

    // Without download rights on one side nothing is attached.
    a_.task(EmptyTask).SetRights(SetRight(AllRights, trAD, false));
    a_.logs().PasteLogs(nullptr, 'U');
    ASSERT_EQ(RequestsOf(8, 55).size(), 2u);
    EXPECT_FALSE(peer::DecodeCopyLogs(RequestsOf(8, 55)[1])->attach);
}

TEST_F(NetLogMovesTest, OneUnreadableLogStopsTheWholeCopy) {
    // Log 6 is carol's, 7 alice's; alice may read only her own interaction logs here.
    b_.task(LogsTask).SetRights(SetRight(SetRight(AllRights, trIM, false), trIR, false));
    b_.detail.Select({ 6, 7 });
    // Copying to the clipboard raises no objection; the read right is checked when the logs are
    // pasted.
    b_.logs().CopyLogs(TTaskClipBoard::ckLogsCopied);
    a_.logs().PasteLogs(nullptr, 'U');
    ASSERT_EQ(BoxTexts().size(), 1u);
    // The message names log 6, the first that may not be read. Log 7 would be allowed but is not
    // sent either.
    EXPECT_EQ(BoxTexts()[0],
        "Cannot copy Container Logs.\r\nYou don't have read permission\r\nTask : Container 3"
        "\r\nLog : "
            + b_.detail.Head(6)->Title);
    EXPECT_TRUE(RequestsOf(8, 55).empty());
    EXPECT_EQ(a_.detail.Reloads(), 0);
}

TEST_F(NetLogMovesTest, CutContainersBecomeLogsAndAPartialCutNamesTheContainerLeft) {
    a_.select({ 7, 8 });
    a_.form.CtrlProc->DragProc->CopyToClipboard(TTaskClipBoard::ckContainersCut);
    ASSERT_FALSE(TaskClipBoard->IsEmpty());
    // The answer to a cut that went through only in part: container 7 was left where it is, and
    // the target now has 12 logs.
    const std::string body = peer::RecordWriter()
                                 .Integer(7, "SKIP_TASK")
                                 .Integer(12, "TAR_COUNT")
                                 .DateTime("20240501090000", "TAR_DATE")
                                 .Bytes();
    peer_.SetReply(8, 56, { peer::Step::Reply(peer::ReplyPacket(8, 56, -42, body)) });
    // Loading a project is counted before the paste, so that the reload of the source window can
    // be seen afterwards.
    const std::size_t loadsBefore = RequestsOf(8, 2).size();
    b_.select({ EmptyTask });
    // Set so that the paste can be seen to clear it.
    b_.task(EmptyTask).Read = true;
    // A manifest log as drop target gives no position.
    b_.logs().PasteLogs(b_.detail.Head(2), 'D');

    const auto pastes = RequestsOf(8, 56);
    ASSERT_EQ(pastes.size(), 1u);
    const auto paste = peer::DecodePasteContainersAsLogs(pastes[0]);
    ASSERT_TRUE(paste);
    // A cut asks the server to remove the containers once they have become logs.
    EXPECT_TRUE(paste->del);
    EXPECT_FALSE(paste->target.reorder);
    EXPECT_EQ(paste->target.taskNo, EmptyTask);
    ASSERT_EQ(paste->containers.size(), 2u);
    std::vector<int32_t> numbers { paste->containers[0].no, paste->containers[1].no };
    // Sorted first, because the order in which the containers are sent is not what is checked
    // here.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int32_t> { 7, 8 }));
    for (const peer::PastedContainer& c : paste->containers) {
        EXPECT_EQ(c.name, "Container " + std::to_string(c.no));
        EXPECT_EQ(c.priority, a_.task(c.no).StatusIconMode ? a_.task(c.no).Status : 24);
    }
    EXPECT_EQ(BoxTexts(),
        Lines { "Cannot finish cutting Container\r\n\"Container 7\" Container has children." });
    // The count is taken from TAR_COUNT in the reply and not worked out from the two containers
    // that were sent.
    EXPECT_EQ(b_.task(EmptyTask).LogCount, 12);
    EXPECT_FALSE(b_.task(EmptyTask).Read);
    // The clipboard is emptied although container 7 stayed behind; the box is what tells the user
    // about it.
    EXPECT_TRUE(TaskClipBoard->IsEmpty());
    EXPECT_GT(RequestsOf(8, 2).size(), loadsBefore) << "the window they were cut from reloads";
    EXPECT_EQ(b_.detail.Reloads(), 1);
}

TEST_F(NetLogMovesTest, ContainersAreNotPastedAsLogsIntoThemselvesOrWithoutTheWriteRight) {
    // The container is copied while a_ shows it and is then pasted in the same place, so source
    // and target are one.
    a_.select({ EmptyTask });
    a_.form.CtrlProc->DragProc->CopyToClipboard(TTaskClipBoard::ckContainersCopied);
    a_.logs().PasteLogs(nullptr, 'U');
    // Only the right trIR is missing, which is enough to refuse a paste into LogsTask.
    b_.task(LogsTask).SetRights(SetRight(AllRights, trIR, false));
    b_.logs().PasteLogs(nullptr, 'U');
    EXPECT_EQ(BoxTexts(),
        (Lines { "Cannot paste\r\nthe source and destination are same",
            "Cannot paste\r\nYou don't have write permission\r\nTask : Container 3" }));
    // Both refusals come before any request, and the clipboard keeps the copy for the paste below.
    EXPECT_TRUE(RequestsOf(8, 56).empty());
    EXPECT_FALSE(TaskClipBoard->IsEmpty());

    // Same clipboard, same target: with the right given back the paste goes through, so nothing
    // else had stopped it.
    b_.task(LogsTask).SetRights(AllRights);
    b_.logs().PasteLogs(b_.detail.Head(20), 'R');
    const auto pastes = RequestsOf(8, 56);
    ASSERT_EQ(pastes.size(), 1u);
    const auto paste = peer::DecodePasteContainersAsLogs(pastes[0]);
    ASSERT_TRUE(paste);
    // Copied containers stay, so the request does not ask for their removal, as it does after a
    // cut.
    EXPECT_FALSE(paste->del);
    EXPECT_TRUE(paste->target.reorder);
    EXPECT_EQ(paste->target.reorderType, 'R');
    EXPECT_EQ(paste->target.targetLogNo, 20);
    EXPECT_FALSE(TaskClipBoard->IsEmpty()) << "copies stay";
}

} // namespace

namespace {

TEST_F(NetLogMovesTest, LogsOnTheClipboardGoWithTheContainerTheyCameFrom) {
    b_.detail.Select({ 30 });
    // Each round removes a container that the logs did not come from, once with a cut and once
    // with a copy on the clipboard.
    for (const auto& [kind, other] : { std::pair { TTaskClipBoard::ckLogsCut, EmptyTask },
             std::pair { TTaskClipBoard::ckLogsCopied, 7 } }) {
        SCOPED_TRACE(int(kind));
        b_.logs().CopyLogs(kind);
        ASSERT_FALSE(TaskClipBoard->IsEmpty());
        b_.form.RemoveTaskNodes(b_.shown(other));
        EXPECT_FALSE(TaskClipBoard->IsEmpty()) << "another container went";
    }
    // The source itself goes now. The clipboard points to logs of this container, so it has to be
    // emptied and not pasted from later.
    b_.form.RemoveTaskNodes(b_.shown(LogsTask));
    EXPECT_TRUE(TaskClipBoard->IsEmpty());
    a_.logs().PasteLogs(nullptr, 'U');
    // The last round left copied logs, so a paste that still worked would have sent request 55.
    EXPECT_TRUE(RequestsOf(8, 55).empty());
}

} // namespace

namespace {

// The new-container dialog of the tests: one container, 900 and up, with the proposed name.
class OneNewTask : public TNewTaskDialog {
public:
    // proposals belongs to the test and is shared by the dialogs made in it, so it has to outlive
    // them.
    explicit OneNewTask(std::vector<std::string>& proposals)
        : proposals_(proposals) { }
    // Notes the proposed name and makes up the new container. The number follows the length of the
    // shared list, so the first dialog gives 901, the second 902 and the third 903.
    void PrepareAdd(TTaskInfo& parent, const TTaskBase&, const std::string& name,
        const TDefaultOwner&) override {
        proposals_.push_back(name);
        made_.No = 900 + static_cast<int32_t>(proposals_.size());
        made_.Name = name;
        made_.ParentNo = parent.No;
    }
    // Answers at once, so the test does not wait for a user.
    int ShowPseudoModal() override { return mrOk; }
    // The pointer leads into this dialog and is valid only as long as the dialog is.
    std::vector<const TTaskInfoData*> CreatedTasks() const override { return { &made_ }; }

private:
    std::vector<std::string>& proposals_;
    TTaskInfoData made_;
};

TEST_F(NetLogMovesTest, ANewContainerFromLogsTakesThemMovedOrCopied) {
    std::vector<std::string> proposals;
    // The factory is kept outside the fixture and refers to a local of this test, so the last line
    // of the test has to take it out again.
    SetNewTaskForms(
        { [&proposals](TfrmCtrl&) { return std::make_unique<OneNewTask>(proposals); }, {} });
    // From the drop's menu: moved, named after the topmost log.
    b_.detail.Select({ 12, 15 });
    DropOn(a_, EmptyTask);
    a_.logs().popTaskLogDrop->hide();
    a_.logs().piDropLogCreateTask->trigger();
    // 12 and 15 were dropped, and 12 stands higher in the list, so it gives the name.
    ASSERT_EQ(proposals, (Lines { b_.detail.Head(12)->Title }));
    const auto move = LastMove();
    ASSERT_TRUE(move);
    // The logs go into the container just made and not into the one they were dropped on.
    EXPECT_EQ(move->target.taskNo, 901);

    // From the clipboard: copied logs are copied and stay, cut ones are moved and go.
    b_.detail.Select({ 18 });
    b_.logs().CopyLogs(TTaskClipBoard::ckLogsCopied);
    a_.logs().PasteCreateContainer();
    ASSERT_EQ(RequestsOf(8, 55).size(), 1u);
    EXPECT_EQ(peer::DecodeCopyLogs(RequestsOf(8, 55)[0])->target.taskNo, 902);
    EXPECT_FALSE(TaskClipBoard->IsEmpty());
    // Log 18 is still selected from above, so the same log is now cut.
    b_.logs().CopyLogs(TTaskClipBoard::ckLogsCut);
    a_.logs().PasteCreateContainer();
    EXPECT_EQ(LastMove()->target.taskNo, 903);
    // One move from the drop's menu and one from the cut; the copy between them used request 55.
    EXPECT_EQ(RequestsOf(8, 17).size(), 2u);
    EXPECT_TRUE(TaskClipBoard->IsEmpty());
    SetNewTaskForms({});
}

} // namespace

namespace {

TEST_F(NetLogMovesTest, RefusedCopiesAndPastesChangeNoRecordAndStillReload) {
    // The text that the error lines carry for one log or one container, so both kinds of failure
    // below can be built from it.
    const std::string copyOp = "Copy Task Log #1,#1";
    const std::string pasteOp = "Paste task as log #1,#1";
    struct Case {
        const char* name;
        uint16_t sub;
        int8_t status;
        peer::Fault fault;
        std::string box;
        std::string line;
    } cases[] = {
        { "copy, not signed in", 55, -34, peer::Fault::None, "Login Error",
            "Not Login Error : " + copyOp },
        { "copy refused", 55, -5, peer::Fault::None, "Fail \"Copy Container Logs\"",
            "Error : " + copyOp },
        { "copy dropped mid-frame", 55, 1, peer::Fault::CloseInBody, "Fail \"Copy Container Logs\"",
            "Error : " + copyOp },
        { "paste, not signed in", 56, -34, peer::Fault::None, "Login Error",
            "Not Login Error : " + pasteOp },
        { "paste refused", 56, -5, peer::Fault::None, "Cannot paste", "Error : " + pasteOp },
        { "paste dropped mid-frame", 56, 1, peer::Fault::CloseInBody, "Cannot paste",
            "Error : " + pasteOp },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir lines;
        OpenLog(lines.path(), "");
        // The fault is handed over with the reply, so one statement serves the refusals and the
        // broken replies alike.
        peer_.SetReply(8, c.sub,
            { peer::Step::Reply(peer::ReplyPacket(8, c.sub, c.status, std::string()), c.fault) });
        if (c.sub == 55) {
            b_.detail.Select({ 6 });
            b_.logs().CopyLogs(TTaskClipBoard::ckLogsCopied);
        } else {
            // For a paste of containers b_ has to show container 7 while it is copied; afterwards
            // it goes back to LogsTask, where the log cases start.
            b_.select({ 7 });
            b_.form.CtrlProc->DragProc->CopyToClipboard(TTaskClipBoard::ckContainersCopied);
            b_.select({ LogsTask });
        }
        a_.task(EmptyTask).LogCount = 2;
        a_.task(EmptyTask).Read = true;
        const std::size_t boxesBefore = BoxTexts().size();
        const int reloads = a_.detail.Reloads();
        a_.logs().PasteLogs(nullptr, 'U');
        ASSERT_EQ(BoxTexts().size(), boxesBefore + 1);
        EXPECT_EQ(BoxTexts().back(), c.box);
        EXPECT_EQ(nettest::ErrorLines(lines.path()), Lines { c.line });
        // The values set above must survive: without a whole and good reply the record is not
        // touched.
        EXPECT_EQ(a_.task(EmptyTask).LogCount, 2);
        EXPECT_TRUE(a_.task(EmptyTask).Read);
        EXPECT_EQ(a_.detail.Reloads(), reloads + 1);
    }
}

TEST_F(NetLogMovesTest, ASilentServerCanBeCancelledAndNothingChanges) {
    // An empty script: the peer takes the move and never answers.
    peer_.SetReply(8, 17, {});
    a_.detail.kind = TDetailWindowRoles::dkCoordination;
    a_.task(EmptyTask).LogCount = 2;
    // Has to be armed before the drop, which does not come back until the request has ended, and
    // it needs a name so that it lives that long.
    const nettest::CancelWhenAsked cancel(peer_, peer_.Connections());
    b_.detail.Select({ 21 });
    DropOn(a_, EmptyTask);
    EXPECT_EQ(RequestsOf(8, 17).size(), 1u);
    EXPECT_EQ(a_.task(EmptyTask).LogCount, 2);
    // Both pages reload after a cancel too, as the request had already reached the server.
    EXPECT_EQ(b_.detail.Reloads(), 1);
    EXPECT_EQ(a_.detail.Reloads(), 1);
}

} // namespace

namespace {

// The stand-alone peer keeps what the requests did, so that the pages a person reloads show it.
TEST(PeerLogCountBook, MovedThreadsChangeContainerAndNewLogsAreAdded) {
    // Works on the book and its store alone, without windows or a connection. Both share one
    // store, so what the book changes can be read from it.
    const auto store = std::make_shared<peer::LogStore>();
    peer::LogCountBook book(store);
    const auto numbers = [&store](int32_t taskNo) {
        std::vector<int32_t> n;
        for (const peer::SampleLog& l : store->Logs(taskNo)) {
            n.push_back(l.no);
        }
        return n;
    };
    // Only 6 is named, but the whole thread of 6, 7 and 8 moves, and the return value counts the
    // logs moved.
    EXPECT_EQ(book.Move(LogsTask, EmptyTask, { 6 }), 3);
    EXPECT_EQ(numbers(EmptyTask), (std::vector<int32_t> { 6, 7, 8 }));
    EXPECT_EQ(book.Count(EmptyTask), 3);
    EXPECT_EQ(book.Count(LogsTask), peer::sample::SampleLogCount - 3);
    // The count and the list are read in two ways and must agree.
    EXPECT_EQ(static_cast<int>(numbers(LogsTask).size()), book.Count(LogsTask));

    peer::MadeLog copy;
    copy.log.title = "Copy";
    book.Add(EmptyTask, { copy });
    EXPECT_EQ(book.Count(EmptyTask), 4);
    ASSERT_EQ(numbers(EmptyTask).size(), 4u);
    // A new log gets a number above those of the samples, so it cannot be mixed up with one of
    // them.
    EXPECT_GT(numbers(EmptyTask).back(), peer::sample::SampleLogCount);
}

} // namespace

namespace {

// The log list is a tree widget like the source of a container drag, so the type of the source
// cannot decide what is dropped. Goes through the tree's own drag events, which the other tests
// pass by.
TEST_F(NetLogMovesTest, TheTreeTakesALogListsDropAsLogsThoughTheListIsATreeView) {
    b_.detail.Select({ 12 });
    plat::ViewDrag* drop = plat::ViewDrag::Of(a_.form.tvCtrlTasks);
    bool accept = false;
    // accept is filled in by the handler; it starts as false, so a handler that does nothing fails
    // the check.
    drop->OnDragOver(
        a_.form.tvCtrlTasks, b_.detail.List(), a_.pos(EmptyTask), plat::dsDragMove, accept);
    EXPECT_TRUE(accept);
    drop->OnDragDrop(a_.form.tvCtrlTasks, b_.detail.List(), a_.pos(EmptyTask));
    EXPECT_TRUE(a_.logs().popTaskLogDrop->isVisible());
    // The menu for moved containers must stay closed, or the drop was taken for the wrong kind.
    EXPECT_FALSE(a_.form.CtrlProc->DragProc->popTaskMove->isVisible());
    a_.logs().popTaskLogDrop->hide();

    // Another tree view's drop is a drop of containers.
    QTreeWidget other;
    // Set back to false, as the first drag left it true.
    accept = false;
    drop->OnDragOver(a_.form.tvCtrlTasks, &other, a_.pos(EmptyTask), plat::dsDragMove, accept);
    EXPECT_TRUE(accept);
}

} // namespace

namespace {

// A thread moved on twice and back, with a second window of the same user whose list of
// the middle container was read before the thread left it: the stale list's reorder is
// refused, and the thread is in the container it came back to, counted with the log that
// was written there before.
TEST_F(NetLogMovesTest, AThreadMovedOnAndBackPastAStaleListStaysWhereItWasPut) {
    const auto store = std::make_shared<peer::LogStore>();
    const auto book = std::make_shared<peer::LogCountBook>(store);
    // Replaces the fixture's book by one on a store that the test can read.
    peer::InstallLogMoves(peer_, book);
    const auto numbers = [&store](int32_t taskNo) {
        std::vector<int32_t> n;
        for (const peer::SampleLog& l : store->Logs(taskNo)) {
            n.push_back(l.no);
        }
        // Sorted, so these comparisons tell which logs a container holds and not in which order.
        std::sort(n.begin(), n.end());
        return n;
    };
    constexpr int32_t Further = 7;
    // A log written into the target before the moves.
    peer::SampleLog written;
    written.title = "Written here";
    written.author = "alice";
    written.authorNo = peer::sample::AliceNo;
    // The store picks the number and returns it; it is higher than the sample numbers, so it comes
    // last in the sorted lists.
    const int32_t writtenNo
        = store->Write(EmptyTask, written, peer::PlainBodyRecord("Written here"));
    a_.detail.kind = TDetailWindowRoles::dkCoordination;

    // Thread 12 (12, 13, 14) into the target, then on.
    b_.detail.Select({ 12 });
    DropOn(a_, EmptyTask);
    EXPECT_EQ(numbers(EmptyTask), (std::vector<int32_t> { 12, 13, 14, writtenNo }));
    // Three moved logs and the one written before. The client had not known of that one, so the 4
    // can come only from the reply.
    EXPECT_EQ(a_.task(EmptyTask).LogCount, 4) << "the log written there counts too";
    // b_ now shows the middle container, which makes it the source of the next move. Its list of
    // heads is the same as before, so log 12 can be selected again.
    b_.select({ EmptyTask });
    b_.detail.Select({ 12 });
    DropOn(a_, Further);
    EXPECT_EQ(numbers(Further), (std::vector<int32_t> { 12, 13, 14 }));
    EXPECT_EQ(a_.task(Further).LogCount, 3);
    // Only the written log is left in the middle container.
    EXPECT_EQ(b_.task(EmptyTask).LogCount, 1);

    // The other window still lists the thread in the middle container and reorders it
    // above the written log there: the server has no such log in it.
    TTaskLogDragProc& stale = a_.logs();
    // A head with nothing but its number, which is all this target needs.
    TTaskLogHead above;
    above.LogNo = writtenNo;
    stale.Reset();
    stale.SetSourceDetail(&a_.detail);
    stale.TargetTask = &a_.task(EmptyTask);
    stale.DropTargetLog = &above;
    // The head comes from a_'s own list, which still has thread 12 although the server has moved
    // it on.
    stale.List = { a_.detail.Head(12) };
    EXPECT_FALSE(stale.ReorderLogs('U'));
    const auto reorders = RequestsOf(8, 13);
    ASSERT_EQ(reorders.size(), 1u);
    const auto sent = peer::DecodeReorderLog(reorders[0]);
    // The request does go out, because the client cannot see that its list is stale; the refusal
    // comes from the server.
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->taskNo, EmptyTask);
    EXPECT_EQ(sent->logNo, 12);
    EXPECT_EQ(sent->targetLogNo, writtenNo);
    EXPECT_EQ(BoxTexts(), Lines { "Fail \"Move Container Logs\"" });

    // Back from the last container into the middle one.
    b_.select({ Further });
    b_.detail.Select({ 12 });
    // Clears what the earlier drops wrote, so the count below is of this drop alone.
    a_.detail.ClearJournal();
    DropOn(a_, EmptyTask);
    EXPECT_EQ(numbers(EmptyTask), (std::vector<int32_t> { 12, 13, 14, writtenNo }));
    EXPECT_TRUE(numbers(Further).empty());
    EXPECT_EQ(a_.task(EmptyTask).LogCount, 4);
    EXPECT_EQ(b_.task(Further).LogCount, 0);
    const Lines journal = a_.detail.Journal();
    // The target 4 comes before the source 7, and the message is sent once and not once per log.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "LogCountsChanged 4 7"), 1)
        << "the other views are told the new counts";
    // The one box is still that of the refused reorder; the move back raised none.
    EXPECT_EQ(BoxTexts().size(), 1u);
}

} // namespace

namespace {

// "Copy", then "Paste" > "Up" or "Down" on a named log: the copy is the source's body, kind,
// colours, priority and attachments, above the named log or below its thread, as the peer
// lists it; cut logs pasted onto a log of another container land there too.
TEST_F(NetLogMovesTest, PastedLogsLandAboveOrBelowTheNamedLogWithTheirSourcesContent) {
    const auto store = std::make_shared<peer::LogStore>();
    peer::InstallLogMoves(peer_, std::make_shared<peer::LogCountBook>(store));
    // Keeps the order of the store, since the tests below compare places. Manifest logs are left
    // out, so an index counts the other logs only.
    const auto kept = [&store](int32_t taskNo) {
        std::vector<int32_t> n;
        for (const peer::SampleLog& l : store->Logs(taskNo)) {
            if (!l.manifest) {
                n.push_back(l.no);
            }
        }
        return n;
    };
    const auto keptLog = [&store](int32_t taskNo, int32_t no) {
        for (const peer::SampleLog& l : store->Logs(taskNo)) {
            if (l.no == no) {
                return l;
            }
        }
        // An unknown number gives an empty log, so the comparisons after it fail without a crash.
        return peer::SampleLog {};
    };
    // The source: log 6 with its three attachments, in colours and of priority 4.
    peer::SampleLog source = keptLog(LogsTask, 6);
    source.fontColor = 0x0000FF;
    source.bgColor = 0xEEFF00;
    source.icon = 4;
    // Writes the log back under its own number with its old body, so only the colours and the
    // priority change.
    store->Write(LogsTask, source, store->Body(6));
    // As the list read it.
    b_.detail.Head(6)->FontColor = source.fontColor;
    b_.detail.Head(6)->BgColor = source.bgColor;
    b_.detail.Head(6)->Priority = source.icon;
    const struct {
        char direction;
        std::ptrdiff_t offset; // from the named log's place
    } cases[] = { { 'U', 0 }, { 'D', 3 } };
    // Thread 12 has three logs: 12, 13 and 14. "Up" puts the copy in the place of 12, offset 0;
    // "Down" puts it after 14, offset 3, and not between 12 and its replies.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        b_.detail.Select({ 6 });
        b_.logs().CopyLogs(TTaskClipBoard::ckLogsCopied);
        // Taken anew in each round, so the copy from the first round counts as an old log in the
        // second.
        const std::vector<int32_t> before = kept(LogsTask);
        b_.logs().PasteLogs(b_.detail.Head(12), c.direction);
        const std::vector<int32_t> after = kept(LogsTask);
        ASSERT_EQ(after.size(), before.size() + 1);
        // The number of the copy is not known beforehand; it is the one that was not there before.
        const auto copyAt = std::find_if(after.begin(), after.end(), [&before](int32_t no) {
            return std::find(before.begin(), before.end(), no) == before.end();
        });
        ASSERT_NE(copyAt, after.end());
        const auto named = std::find(before.begin(), before.end(), 12) - before.begin();
        EXPECT_EQ(copyAt - after.begin(), named + c.offset);

        const peer::SampleLog copy = keptLog(LogsTask, *copyAt);
        EXPECT_EQ(copy.title, source.title);
        EXPECT_EQ(store->Body(copy.no), store->Body(6));
        EXPECT_EQ(copy.fontColor, source.fontColor);
        EXPECT_EQ(copy.bgColor, source.bgColor);
        EXPECT_EQ(copy.icon, source.icon);
        EXPECT_FALSE(copy.manifest);
        ASSERT_EQ(copy.files.size(), source.files.size());
        // The size of a log is its body and its attachments together, and the copy's must add up
        // the same way.
        int64_t size = static_cast<int64_t>(store->Body(6).size());
        for (size_t i = 0; i < source.files.size(); ++i) {
            EXPECT_EQ(copy.files[i].name, source.files[i].name);
            EXPECT_EQ(
                store->File(copy.no, copy.files[i].name), store->File(6, source.files[i].name));
            size += copy.files[i].size;
        }
        EXPECT_EQ(copy.size, size);
    }

    // Cut 9 pasted "Down" onto a log written into the container beside.
    peer::SampleLog written;
    written.title = "Written here";
    written.authorNo = peer::sample::AliceNo;
    const int32_t first = store->Write(EmptyTask, written, peer::PlainBodyRecord("first"));
    const int32_t second = store->Write(EmptyTask, written, peer::PlainBodyRecord("second"));
    // The named log is not among the sample heads, so a head is made for it from its number alone.
    TTaskLogHead onFirst;
    onFirst.LogNo = first;
    b_.detail.Select({ 9 });
    b_.logs().CopyLogs(TTaskClipBoard::ckLogsCut);
    a_.logs().PasteLogs(&onFirst, 'D');
    // 9 takes its replies 10 and 11 along, and the three stand between the two written logs,
    // directly below the named one.
    EXPECT_EQ(kept(EmptyTask), (std::vector<int32_t> { first, 9, 10, 11, second }));

    // A container pasted as a log "Up" onto 12 becomes a log just above it.
    b_.select({ 7 });
    b_.form.CtrlProc->DragProc->CopyToClipboard(TTaskClipBoard::ckContainersCopied);
    // Back to the log container before the paste, as b_ is now the source and the target window at
    // once.
    b_.select({ LogsTask });
    std::vector<int32_t> order = kept(LogsTask);
    b_.logs().PasteLogs(b_.detail.Head(12), 'U');
    const std::vector<int32_t> pasted = kept(LogsTask);
    const auto made = std::find_if(pasted.begin(), pasted.end(),
        [&order](int32_t no) { return std::find(order.begin(), order.end(), no) == order.end(); });
    ASSERT_NE(made, pasted.end());
    // The expected list is the old one with the new number put in just before 12, so the
    // comparison also shows that no other log has changed its place.
    order.insert(std::find(order.begin(), order.end(), 12), *made);
    EXPECT_EQ(pasted, order);
    // The container's name becomes the title of the log.
    EXPECT_EQ(keptLog(LogsTask, *made).title, b_.task(7).Name);
    EXPECT_TRUE(BoxTexts().empty());
}

} // namespace
