/*
 * Drives the logs tab against a scripted peer. Each test selects rows by log number, calls an
 * operation on logs_, and then compares the recorded request, the message boxes and the resulting
 * list with what is expected. Requests are told apart by their sub number under command 8: 57
 * renames, 9 deletes, 30 marks as read, 50 reorders, 52 changes priority, and 6 fetches the list
 * again. Expected parameters are built field by field from Opening() and compared as raw bytes, so
 * field order and integer width matter as much as the values.
 */
#include "client/detail/srcLogOperations.h"

#include "client/detail/srcPrjTaskLogRules.h"
#include "client/tasks/srcChangeTaskIcon.h"
#include "client/tasks/srcTaskIcons.h"
#include "client/tasks/srcTaskLogDragProc.h"
#include "foundation/TaskRights.h"
#include "platform/core/DateTime.h"
#include "tests/client/LogsTabFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class NetLogOperations : public LogChangesFixture {
protected:
    // Replaces the selection instead of adding to it. Rows are looked up by log number, since
    // positions can change when the list is reloaded. A failed ASSERT here leaves only this
    // helper; the calling test runs on.
    void Select(std::initializer_list<int32_t> logNos) {
        logs_->lvLogs->clearSelection();
        for (int32_t no : logNos) {
            ASSERT_GE(RowOf(no), 0) << no;
            logs_->lvLogs->topLevelItem(RowOf(no))->setSelected(true);
        }
    }
    // Clears the rights on the shared task_, so they stay gone for the rest of the test.
    void TakeAway(std::initializer_list<int> rights) {
        for (int right : rights) {
            task_->Rights = SetRight(task_->Rights, right, false);
        }
    }
    // The parameters of the last request (8, sub) the peer saw.
    std::string LastParams(uint16_t sub) const {
        // "none" means no such request was seen, while an empty string means one came without
        // parameters, so a failed comparison shows which it was.
        const auto requests = nettest::RequestsOf(peer_, 8, sub, 0);
        return requests.empty() ? std::string("none") : requests.back().params.value_or(std::string());
    }
    // Uses the view's row number as an index into Rows(), which relies on both being in the same
    // order. Look the pointer up again after an operation that reloads the list.
    const TTaskLogHead* Row(int32_t logNo) const {
        const int row = RowOf(logNo);
        return row < 0 ? nullptr : logs_->Rows()[static_cast<size_t>(row)];
    }
    static peer::RecordWriter Opening() {
        peer::RecordWriter w;
        w.Integer(peer::sample::ApolloPrjNo, "PRJNO");
        return w;
    }

};

} // namespace

TEST_F(NetLogOperations, RenameSendsTheDecodedTitleOrNothing) {
    Select({ 6 });
    logs_->BeginRename();
    QLineEdit* box = logs_->LogOps().edtTaskLogRename;
    ASSERT_FALSE(box->isHidden());
    EXPECT_EQ(box->text(), "Design note 6");
    EXPECT_EQ(box->maxLength(), 100);
    // A title of blanks only counts as empty, so committing it sends no request.
    box->setText("   ");
    logs_->CommitRename();
    EXPECT_EQ(Requests(57), 0);
    // %41 is the escape for "A" and the trailing blank is dropped, so the title sent is "Abc".
    box->setText("%41bc ");
    logs_->CommitRename();
    ASSERT_EQ(Requests(57), 1);
    peer::RecordWriter expected = Opening();
    expected.Integer(peer::sample::LogsTaskNo, "TASKNO").Integer(6, "LOGNO").Short("Abc", "TITLE");
    EXPECT_EQ(LastParams(57), expected.Bytes());
    // The list came again from the server with the new title.
    ASSERT_NE(Row(6), nullptr);
    EXPECT_EQ(Row(6)->Title, "Abc");
    EXPECT_TRUE(box->isHidden());
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(NetLogOperations, RenameNeedsARowAndTheModifyButton) {
    logs_->lvLogs->clearSelection();
    logs_->BeginRename();
    Select({ 8 }); // bob's, and alice may not manage other logs
    TakeAway({ trIM });
    // The right was removed after the row was selected, so the buttons are refreshed by hand
    // before the second attempt.
    logs_->SetLogButtons(1, Row(8));
    logs_->BeginRename();
    ASSERT_EQ(boxes_.Boxes().size(), 2u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Please Select Container Logs");
    EXPECT_EQ(boxes_.Boxes()[1].text, "Sorry, You don't have a Permission");
    EXPECT_TRUE(logs_->LogOps().edtTaskLogRename->isHidden());
}

TEST_F(NetLogOperations, DeleteSendsOnlyTheLogsTheUserMayDelete) {
    TakeAway({ trMC, trIM });
    // A file in a nested folder shows that the delete removes the log's local folder with its
    // contents.
    const std::string cache = LogFolder(7) + "files/";
    fs::create_directories(cache);
    ASSERT_TRUE(testsupport::WriteFileBytes(cache + "copy.txt", "x"));
    // A manifest log, alice's own reply and bob's log.
    Select({ 1, 7, 8 });
    logs_->DeleteLogs();
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Would you like to delete 1 Logs");
    EXPECT_EQ(boxes_.Boxes()[0].caption, "Delete");
    peer::RecordWriter expected = Opening();
    expected.Integer(peer::sample::ApolloPrjNo, "PARENT").Integer(peer::sample::LogsTaskNo, "TASKNO");
    // CNT is a Word in this request, but an Integer in the priority and read requests.
    expected.Word(1, "CNT").Integer(7);
    EXPECT_EQ(LastParams(9), expected.Bytes());
    EXPECT_FALSE(fs::exists(LogFolder(7)));
    EXPECT_EQ(RowOf(7), -1);
    EXPECT_GE(RowOf(8), 0);
}

TEST_F(NetLogOperations, FailedRequestsShowTheirBoxesAndTheListIsReloaded) {
    struct Case {
        uint16_t sub;
        int8_t status;
        const char* box;
    };
    // Status -34 gives the same login box for each operation tried with it; the other statuses
    // give a text specific to the operation.
    const Case cases[] = {
        { 9, -34, "Login Error" },
        { 9, -5, "Fail \"Delete Container Log\"" },
        { 57, -34, "Login Error" },
        { 57, -41, "Sorry, Cannot change name" },
        { 30, -5, "Fail \"Mark as Read\"" },
        { 50, -5, "Fail Re-order" },
        { 52, -34, "Login Error" },
        { 52, -5, "Fail \"Change Priority\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sub << " " << int(c.status));
        peer_.SetReply(8, c.sub, { peer::Step::Reply(peer::ReplyPacket(8, c.sub, c.status, std::string())) });
        // This pair gives each operation something to send: log 14 is still unread, and log 6 is a
        // top-level log whose icon is not 2.
        Select({ 6, 14 });
        const int lists = Requests(6);
        if (c.sub == 9) {
            logs_->DeleteLogs();
        } else if (c.sub == 57) {
            Select({ 6 });
            logs_->BeginRename();
            logs_->LogOps().edtTaskLogRename->setText("New");
            logs_->CommitRename();
        } else if (c.sub == 30) {
            logs_->SetLogsRead();
        } else if (c.sub == 52) {
            // The handler has to be registered first, because ChangePriority does not return until
            // the dialog is closed.
            nettest::WhenModalShows([](QWidget* modal) {
                auto* dialog = qobject_cast<TfrmChangeTaskIcon*>(modal);
                ASSERT_NE(dialog, nullptr);
                dialog->frIconsTask->SetStatusIcon(2);
                dialog->btnOk->click();
            });
            logs_->ChangePriority();
        } else {
            logs_->ReorderLogs(3);
        }
        ASSERT_FALSE(boxes_.Boxes().empty());
        // Boxes pile up over the loop, and some operations ask a question first, so only the last
        // box is the error.
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
        EXPECT_EQ(boxes_.Boxes().back().caption, "Error");
        // A refused read mark leaves the list alone; the other failures fetch it exactly once
        // more.
        EXPECT_EQ(Requests(6), lists + (c.sub == 30 ? 0 : 1));
    }
    EXPECT_GE(RowOf(6), 0);
}

TEST_F(NetLogOperations, PriorityGoesOnlyToTopLevelLogsWhoseIconChanges) {
    // Replies and manifest logs alone: nothing to change.
    Select({ 1, 7 });
    logs_->UpdateLogPopup();
    EXPECT_FALSE(logs_->LogOps().piChangeLogPriority->isEnabled());
    // Log 6 has icon 6 and log 9 icon 3 already.
    Select({ 1, 6, 7, 9 });
    logs_->UpdateLogPopup();
    EXPECT_TRUE(logs_->LogOps().piChangeLogPriority->isEnabled());
    std::string title;
    // Starts as true so that the check below fails if the dialog never appears.
    bool typeEnabled = true;
    nettest::WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmChangeTaskIcon*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle().toStdString();
        typeEnabled = dialog->lblType->isEnabled() || dialog->cbTaskClass->isEnabled() || dialog->chkVirtual->isEnabled();
        // Icon 3 is what log 9 already has, so it drops out along with manifest log 1 and reply 7,
        // leaving only log 6 to send.
        dialog->frIconsTask->SetStatusIcon(3);
        dialog->btnOk->click();
    });
    logs_->ChangePriority();
    EXPECT_EQ(title, "Log Priority");
    EXPECT_FALSE(typeEnabled);
    peer::RecordWriter expected = Opening();
    expected.Integer(peer::sample::LogsTaskNo, "TASKNO").Word(3, "PRIORITY").Integer(1, "CNT").Integer(6).Integer(6);
    EXPECT_EQ(LastParams(52), expected.Bytes());
    ASSERT_NE(Row(6), nullptr);
    EXPECT_EQ(Row(6)->LogIcon(), 3);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(NetLogOperations, ReadMarksGoOnlyForUnreadLogs) {
    // All three are already read, so nothing is sent.
    Select({ 6, 7, 8 });
    logs_->SetLogsRead();
    EXPECT_EQ(Requests(30), 0);
    Select({ 8, 9, 14 });
    logs_->SetLogsRead();
    ASSERT_EQ(Requests(30), 1);
    peer::RecordWriter expected = Opening();
    expected.Integer(peer::sample::LogsTaskNo, "TASKNO").Integer(2, "CNT");
    const auto logs = peer::SampleLogsOf(peer::sample::LogsTaskNo);
    // Sample logs are numbered from 1, so index 8 is log 9 and index 13 is log 14. Each number is
    // followed by that log's update time.
    expected.Integer(9).DateTime(logs[8].updated).Integer(14).DateTime(logs[13].updated);
    EXPECT_EQ(LastParams(30), expected.Bytes());
    EXPECT_TRUE(Row(9)->Read && Row(14)->Read);
    // The marks must also reach the list cache on disk, not just the rows in memory.
    const auto cache = ReadLogListCache(Folder() + "task_logs.lst");
    ASSERT_TRUE(cache);
    for (const TTaskLogHead& h : cache->Heads) {
        EXPECT_TRUE(h.Read) << h.LogNo;
    }
}

TEST_F(NetLogOperations, ReorderNeedsIMAndAYes) {
    boxes_.AnswerNo(true);
    logs_->ReorderLogs(3);
    EXPECT_EQ(Requests(50), 0);
    boxes_.AnswerNo(false);
    logs_->ReorderLogs(4);
    peer::RecordWriter expected = Opening();
    expected.Integer(peer::sample::LogsTaskNo, "TASKNO").Word(4, "ORDTYPE");
    EXPECT_EQ(LastParams(50), expected.Bytes());
    TakeAway({ trIM });
    // Without the right, the operation stops before asking, so neither the box count nor the
    // request count may grow.
    const size_t asked = boxes_.Boxes().size();
    logs_->ReorderLogs(3);
    EXPECT_EQ(boxes_.Boxes().size(), asked);
    EXPECT_EQ(Requests(50), 1);
    ASSERT_GE(asked, 2u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Would you like to reorder all interaction logs?");
}

TEST_F(NetLogOperations, DroppingAThreadOnALogMovesItsFirstLogOnly) {
    // Log 6 with its two replies, dropped on log 12.
    Select({ 6, 7, 8 });
    const QRect target = logs_->lvLogs->visualItemRect(logs_->lvLogs->topLevelItem(RowOf(12)));
    logs_->lvLogsDragDrop(target.center());
    // A reference to the controller's own drag object, so the checks after the second drop see the
    // same state.
    TTaskLogDragProc& drag = *ctrl_.LogDragProc;
    ASSERT_EQ(drag.List.size(), 1u);
    EXPECT_EQ(static_cast<TTaskLogHead*>(drag.List[0])->LogNo, 6);
    EXPECT_EQ(drag.DropTargetLog->LogNo, 12);
    EXPECT_TRUE(logs_->LogOps().piMakeReplyLog->isVisible());
    EXPECT_TRUE(logs_->LogOps().piMoveUpLog->isEnabled());
    // The first drop leaves its menu open; it is closed before the next drop.
    logs_->LogOps().popReorderLog->close();
    // A manifest log among interaction logs is refused, with the refusal's box, and nothing moves.
    Select({ 1, 6 });
    logs_->lvLogsDragDrop(target.center());
    // The refusal also clears log 6, left over from the first drag.
    EXPECT_TRUE(drag.List.empty());
    EXPECT_FALSE(boxes_.Boxes().empty());
}

TEST_F(NetLogOperations, ASilentDeleteCanBeCancelledAndTheListStays) {
    // An empty script leaves the delete request without a reply, so only the cancel can end it.
    peer_.SetReply(8, 9, peer::Script {});
    Select({ 8 });
    const int lists = Requests(6);
    // Read before the delete, the connection count serves as the index of the connection the
    // delete is about to open.
    const int worker = peer_.Connections();
    nettest::CancelWhenAsked cancel(peer_, worker);
    roles_.ClearJournal();
    logs_->DeleteLogs();
    EXPECT_EQ(roles_.Journal(), (std::vector<std::string> { "DisablePanels", "EnablePanels" }));
    EXPECT_FALSE(roles_.busy);
    // Unlike a delete the server refuses, a cancelled one does not fetch the list again.
    EXPECT_EQ(Requests(6), lists);
    EXPECT_GE(RowOf(8), 0);
    EXPECT_TRUE(peer_.WaitClosed(worker));
}
