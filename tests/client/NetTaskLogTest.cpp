/*
 * Drives the logs tab of a container against a scripted test peer and checks the three places
 * where a result shows: the widgets, the requests the peer received and the cache files on disk.
 * Request 6 brings a page of the list, 7 a log's body and 49 the page a log is on. A test selects
 * the container in ctrl_, sets the reading rule where it matters, then loads a page. Faults and
 * statuses are scripted on the peer before the call that meets them, and message boxes are
 * collected in boxes_ instead of waiting for a user.
 */
#include "client/detail/srcPrjTaskLog.h"
#include "tests/client/LogsTabFixture.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcCtrl.h"
#include "document/RVStyle.h"
#include "document/RichView.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjData.h"
#include "platform/ui/RichViewControl.h"
#include "tests/client/CtrlMainServicesDouble.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RecordingDetailRoles.h"
#include "tests/peer/PeerCodec.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/GuiThreadWatch.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QSpinBox>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Adds nothing to the fixture; TEST_F takes the suite's name from the class, so the tests are
// listed under NetTaskLog.
class NetTaskLog : public LogsTabFixture { };

} // namespace

// The numbers fit 10 interaction logs a page: the 40 of them make 4 pages, and the 5 manifest logs
// shown with them bring page 1 to 15 rows. If the manifest logs counted, 45 logs would need a
// fifth page, although the total does say 45.
TEST_F(NetTaskLog, PagesThroughTheLogsWithTheManifestLogsLeftOutOfThePageCount) {
    ctrl_.Select(peer::sample::LogsTaskNo);
    // Under rule 9 a load opens no log by itself, so nothing is selected or fetched beside the
    // list.
    ClientConfig->LogRule = "9";
    ASSERT_EQ(logs_->LoadPage(ctrl_.GetSelectedTask(), 1, nullptr), 0);
    EXPECT_EQ(logs_->lblLogCnt->text(), "Total : 45");
    EXPECT_EQ(logs_->cbLogPages->count(), 4);
    EXPECT_EQ(logs_->cbLogPages->currentText(), "1/4");
    EXPECT_EQ(logs_->lvLogs->topLevelItemCount(), 15);
    EXPECT_FALSE(logs_->btnPrevLog->isEnabled());
    EXPECT_TRUE(logs_->btnNextLog->isEnabled());
    // This button goes from page 1 straight to the last page, where the way forward must be
    // disabled.
    logs_->btnNextLog2Click();
    EXPECT_EQ(logs_->Pages().CurrentPage, 4);
    EXPECT_EQ(logs_->cbLogPages->currentText(), "4/4");
    EXPECT_FALSE(logs_->btnNextLog->isEnabled());
    EXPECT_TRUE(boxes_.Boxes().empty());
    // The container took the reply's fields.
    EXPECT_EQ(ctrl_.Task().LogCount, 45);
    EXPECT_TRUE(ctrl_.Task().Read);
}

TEST_F(NetTaskLog, WithoutIRTheOwnLogsAndTheManifestLogsAreCounted) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    // The rights are changed on the container that LoadPage is given below, before the request,
    // because the total depends on them.
    task.Rights = SetRight(task.Rights, trIM, false);
    task.Rights = SetRight(task.Rights, trIR, false);
    ASSERT_EQ(logs_->LoadPage(&task, 1, nullptr), 0);
    // alice wrote every third interaction log: 13 of 40, and the 5 manifest logs.
    EXPECT_EQ(logs_->lblLogCnt->text(), "Total : 18");
}

TEST_F(NetTaskLog, TheRowsBoxIsCheckedAndAChangeLoadsPageOne) {
    ctrl_.Select(peer::sample::LogsTaskNo);
    // Starts on page 3 so that the return to page 1 can be seen in the first round.
    ASSERT_EQ(logs_->LoadPage(ctrl_.GetSelectedTask(), 3, nullptr), 0);
    // Text that is no number falls to the lower limit, 2, and 20000 is cut to the upper one, 9999.
    // The corrected value has to reach the box and the saved setting alike.
    for (const auto& [text, rows] : { std::pair<QString, int> { "abc", 2 }, { "20000", 9999 } }) {
        // Straight into the box's editor, past its own checks.
        logs_->seLogRows->findChild<QLineEdit*>()->setText(text);
        ASSERT_EQ(logs_->ReloadPage(nullptr), 0);
        EXPECT_EQ(logs_->seLogRows->value(), rows) << text.toStdString();
        EXPECT_EQ(logs_->Pages().CurrentPage, 1);
        EXPECT_EQ(ClientConfig->PrjRow, rows);
    }
}

// Three sources can serve a page, and they are tried from the cheapest: the rows already shown,
// the list file, the server. The count of list requests tells which one was used.
TEST_F(NetTaskLog, AnUnchangedContainerCostsNoRequest) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    logs_->ActivateLogsTab(nullptr);
    ASSERT_EQ(Requests(6), 1);
    ASSERT_TRUE(fs::exists(Folder() + "task_logs.lst"));
    // The same page again: nothing sent, no file read.
    fs::remove(Folder() + "task_logs.lst");
    // With the file gone, a tab that did not keep its rows would have to ask the peer, and the
    // count would become 2.
    logs_->ActivateLogsTab(nullptr);
    EXPECT_EQ(Requests(6), 1);
    // Puts back the list file removed above, so that the next activation has something to load
    // once the rows are cleared.
    logs_->SaveListCache();
    // Another container and back: the page comes from the file.
    logs_->ClearLogs();
    logs_->ActivateLogsTab(nullptr);
    EXPECT_EQ(Requests(6), 1);
    EXPECT_EQ(logs_->lvLogs->topLevelItemCount(), 15);
    EXPECT_EQ(logs_->lblLogCnt->text(), "Total : 45");
    // A container with unread logs asks the server.
    logs_->ClearLogs();
    // The list file is still there and still matches in rights, user and date; the unread flag
    // alone makes it unusable.
    task.Read = false;
    logs_->ActivateLogsTab(nullptr);
    EXPECT_EQ(Requests(6), 2);
}

TEST_F(NetTaskLog, TheListCacheServesOnlyTheSameUserRightsAndLogDate) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    // Writes the list file that the cases below try to load, stamped with alice, the present
    // rights and the present log date.
    ASSERT_EQ(logs_->LoadPage(&task, 1, nullptr), 0);
    const std::string rights = task.Rights;
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "same", [] {} },
        { "another user", [this] { main_->UserID = "bob"; } },
        { "MR", [&task] { task.Rights = SetRight(task.Rights, trMR, false); } },
        { "MC", [&task] { task.Rights = SetRight(task.Rights, trMC, false); } },
        { "IR", [&task] { task.Rights = SetRight(task.Rights, trIR, false); } },
        { "IA", [&task] { task.Rights = SetRight(task.Rights, trIA, false); } },
        { "another log date", [&task] { task.LastLogDate += 1; } },
        { "an unread container", [&task] { task.Read = false; } },
    };
    // A case changes one condition and the rest stay as they were when the file was written, so a
    // refusal can be put down to that condition. The case "same" proves that the file is usable at
    // all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDateTime date = task.LastLogDate;
        c.change();
        EXPECT_EQ(logs_->LoadListCache(&task), std::string(c.name) == "same");
        // Undoes whichever change was made. A leftover would make the later cases fail to load for
        // the wrong reason and so pass without testing anything.
        main_->UserID = "alice";
        task.Rights = rights;
        task.LastLogDate = date;
        task.Read = true;
    }
}

TEST_F(NetTaskLog, ASearchIsNeverCachedAndKeepsTheLogCachesWhenNothingIsFound) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    ASSERT_EQ(logs_->LoadPage(&task, 1, nullptr), 0);
    fs::create_directories(LogFolder(12) + "files");
    // The time of the list file is the evidence: a search that saved its result would move it.
    const auto listTime = fs::last_write_time(Folder() + "task_logs.lst");
    logs_->edtLogSearchKey->setText("no such title");
    logs_->QuickSearch();
    EXPECT_EQ(logs_->lblLogCnt->text(), "Search : 0");
    // An empty search result is not an empty container. Taking it for one would wipe the cached
    // logs, as happens when the container really has none.
    EXPECT_TRUE(fs::exists(LogFolder(12) + "files"));
    EXPECT_EQ(fs::last_write_time(Folder() + "task_logs.lst"), listTime);
    logs_->edtLogSearchKey->setText("Manifest 3");
    logs_->QuickSearch();
    EXPECT_EQ(logs_->lblLogCnt->text(), "Search : 1");
    logs_->ClearSearch();
    EXPECT_EQ(logs_->lblLogCnt->text(), "Total : 45");
    // The first load, the two searches and the reload after clearing make 4; clearing a search
    // asks the server again.
    EXPECT_EQ(Requests(6), 4);
}

// Loading a page also sweeps the log folders, using what the server reports as deleted. Folders
// are made by hand here because the sweep looks at the disk, not at whether a body was ever
// fetched.
TEST_F(NetTaskLog, DeletedLogsLoseTheirCacheAndAnEmptyContainerLosesAll) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    fs::create_directories(LogFolder(12) + "files");
    fs::create_directories(LogFolder(13));
    // Only 12 is deleted, so the folder of 13 shows that the sweep spares logs that still exist.
    store_->Delete(peer::sample::LogsTaskNo, 12);
    ASSERT_EQ(logs_->LoadPage(&task, 1, nullptr), 0);
    EXPECT_FALSE(fs::exists(LogFolder(12)));
    EXPECT_TRUE(fs::exists(LogFolder(13)));
    // The date of the last known deletion is kept in the state file beside the list.
    EXPECT_GT(ReadLogStateFile(Folder() + "task_logs.dat").DeletedDate, 0);

    // Empties the container; 12 is simply deleted a second time on the way.
    for (int32_t no = 1; no <= peer::sample::SampleLogCount; ++no) {
        store_->Delete(peer::sample::LogsTaskNo, no);
    }
    ASSERT_EQ(logs_->LoadPage(&task, 1, nullptr), 0);
    EXPECT_FALSE(fs::exists(LogFolder(13)));
    // Only the folders of the logs go. The list and state files belong to the container and are
    // still there after the empty page is loaded.
    EXPECT_TRUE(fs::exists(Folder() + "task_logs.lst"));
    EXPECT_TRUE(fs::exists(Folder() + "task_logs.dat"));
}

TEST_F(NetTaskLog, AnUnreadLogIsFetchedAndMarkedReadAReadOneComesFromItsCache) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    ASSERT_EQ(logs_->LoadPage(&task, 1, nullptr), 0);
    // Rule 2 showed the first unread log, which was fetched.
    ASSERT_EQ(logs_->CurrentLogNo(), 9);
    EXPECT_EQ(Requests(7), 1);
    // RowOf gives a position that holds both in Rows() and in the tree, so the two must stay in
    // the same order.
    const TTaskLogHead* shown = logs_->Rows()[static_cast<size_t>(RowOf(9))];
    EXPECT_TRUE(shown->Read);
    // One more than the server's 1.
    EXPECT_EQ(shown->ViewCount, 2);
    EXPECT_TRUE(fs::exists(LogFolder(9) + "files"));
    // The read mark has to reach the list file too, or a page served from that file would show the
    // log as unread again.
    const auto cached = ReadLogListCache(Folder() + "task_logs.lst");
    ASSERT_TRUE(cached);
    EXPECT_TRUE(std::any_of(cached->Heads.begin(), cached->Heads.end(),
        [](const TTaskLogHead& h) { return h.LogNo == 9 && h.Read; }));

    // A read log with a current cache sends nothing.
    logs_->lvLogs->setCurrentItem(logs_->lvLogs->topLevelItem(RowOf(6)));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Requests(7) == 2; }, testsupport::kHangGuardMs));
    const auto bodyTime = fs::last_write_time(LogFolder(6) + "logs_body.dat");
    // Moving to 7 and back makes 6 a new selection; selecting the current item again would change
    // nothing.
    logs_->lvLogs->setCurrentItem(logs_->lvLogs->topLevelItem(RowOf(7)));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Requests(7) == 3; }, testsupport::kHangGuardMs));
    logs_->lvLogs->setCurrentItem(logs_->lvLogs->topLevelItem(RowOf(6)));
    EXPECT_EQ(Requests(7), 3);
    // An unchanged time shows that the cached body was used as it is and not written anew.
    EXPECT_EQ(fs::last_write_time(LogFolder(6) + "logs_body.dat"), bodyTime);
    // The body is read beside the GUI thread.
    EXPECT_TRUE(QTest::qWaitFor([this] { return logs_->rvTaskLog->toPlainText().contains("Written by carol"); }, 10000))
        << logs_->rvTaskLog->toPlainText().toStdString();
}

TEST_F(NetTaskLog, ReadingRulesChooseTheLogToShow) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    struct Case {
        const char* rule;
        int32_t expected;
    };
    // On page 1, 9 and 14 are unread; 14 is bob's reply two deep in alice's thread of 12.
    // Each log shown is read from then on.
    const Case cases[] = { { "456", -1 }, { "x2", 9 }, { "31", 14 }, { "2", -1 } };
    // The order of the cases matters. "456" finds nothing, "x2" passes over the x and shows 9 as
    // the first unread log, and "31" shows the reply 14. Now both are read, so "2" has nothing
    // left and gives -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        ClientConfig->LogRule = c.rule;
        // Clears the log remembered in the container and in the state file, so that a case is
        // decided by its rule and not by what the case before it showed.
        task.ActiveReadingLog() = -1;
        logs_->WriteLogState(1, 1, peer::sample::LogsTaskNo, { 0, -1 });
        ASSERT_EQ(logs_->LoadPage(&task, 1, nullptr), 0);
        EXPECT_EQ(logs_->CurrentLogNo(), c.expected);
    }
    ClientConfig->LogRule = "2";
    logs_->SetLogTargetPending(true);
    ASSERT_EQ(logs_->LoadPage(&task, 1, nullptr), 0);
    EXPECT_EQ(logs_->CurrentLogNo(), -1);
}

// GotoLog asks the server for the log's page, loads that page if it is not the current one and
// selects the log. From page 1, log 40 leads to page 4.
TEST_F(NetTaskLog, GotoLogLoadsTheLogsPage) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    ClientConfig->LogRule = "9";
    ASSERT_EQ(logs_->LoadPage(&task, 1, nullptr), 0);
    EXPECT_TRUE(logs_->GotoLog(40));
    EXPECT_EQ(logs_->Pages().CurrentPage, 4);
    EXPECT_EQ(logs_->CurrentLogNo(), 40);
    store_->Delete(peer::sample::LogsTaskNo, 30);
    // A log that no longer exists is an ordinary answer: the caller learns it from the return
    // value and the user sees no box.
    EXPECT_FALSE(logs_->GotoLog(30));
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(NetTaskLog, ASilentPageLookupEndsInItsTimeOutWhileTheWindowLives) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    // An empty script means that the peer takes the request and never answers.
    peer_.SetReply(8, 49, peer::Script {});
    // The 300 ms limit is the one that ends this lookup, since the peer accepts the connection and
    // then stays silent.
    logs_->SetPageLookupTimeouts(2000, 300);
    testsupport::GuiThreadWatch watch;
    QElapsedTimer clock;
    clock.start();
    // The call returns only when the lookup is over, yet the window has to go on handling events
    // meanwhile; the watch measures the longest time it did not.
    EXPECT_EQ(logs_->TaskLogPage(&task, 40), -1);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), testsupport::kHangGuardMs); // not the default limit
    watch.Stop();
    EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Get Project Detail Fail");
}

TEST_F(NetTaskLog, FailuresShowTheirBoxesAndLeaveTheListEmpty) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    struct Case {
        int8_t status;
        const char* box;
    };
    for (const Case& c : { Case { -34, "Login Error" }, Case { -5, "Get Project Lists Fail" } }) {
        SCOPED_TRACE(c.status);
        // The case is captured by value because the peer keeps the responder after the loop and
        // its temporary array are gone.
        peer_.SetResponder(8, 6, [c](const peer::Packet& request) {
            return peer::Script { peer::Step::Reply(peer::ReplyTo(request, c.status, std::string())) };
        });
        const size_t before = boxes_.Boxes().size();
        // LoadPage returns 0 for a loaded page, 1 for a failure and 2 when the user cancelled.
        EXPECT_EQ(logs_->LoadPage(&task, 1, nullptr), 1);
        EXPECT_EQ(logs_->lvLogs->topLevelItemCount(), 0);
        // Boxes pile up over the cases, so the count is compared with the one taken just before
        // the load.
        ASSERT_EQ(boxes_.Boxes().size(), before + 1);
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
        EXPECT_FALSE(fs::exists(Folder() + "task_logs.lst"));
    }
    EXPECT_FALSE(fs::exists(Folder() + "task_logs.lst"));
}

// Reloading compares the downloaded copies with their attachments. One that differs may hold the
// user's work, so it is moved to the trash and not destroyed.
TEST_F(NetTaskLog, ReloadingAPreviewFetchesTheBodyAgainAndTrashesChangedCopies) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    ClientConfig->LogRule = "9";
    ASSERT_EQ(logs_->LoadPage(&task, 1, nullptr), 0);
    // With rule 9 in force this selection causes the first body request, which is why the count
    // can be exactly 1.
    ASSERT_TRUE(logs_->SelectLogNo(8));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Requests(7) == 1; }, testsupport::kHangGuardMs));
    // The attachment's copy, edited by the user since it was downloaded.
    const std::string copy = LogFolder(8) + "files/drawing-8.png";
    ASSERT_TRUE(testsupport::WriteFileBytes(copy, "edited"));
    logs_->ReloadPreview();
    EXPECT_TRUE(QTest::qWaitFor([this] { return Requests(7) == 2; }, testsupport::kHangGuardMs));
    EXPECT_FALSE(fs::exists(copy));
    // The trash lies under the test's own directory, so the user's real one is not touched.
    EXPECT_TRUE(fs::exists(dir_.path() + "/.local/share/Trash/files/drawing-8.png"));
    // A copy that matches its attachment stays.
    ASSERT_TRUE(testsupport::WriteFileBytes(copy, std::string(2048, 'x')));
    // Size and file age must both agree with the attachment. The age is set after the bytes are
    // written, because writing would give the file the current time.
    ASSERT_EQ(SetFileAge(copy, 0x58842000), 0);
    logs_->ReloadPreview();
    EXPECT_TRUE(fs::exists(copy));
}

TEST_F(NetTaskLog, TheLargeLogOpensWhileTheWindowKeepsBeating) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    ClientConfig->LogRule = "9";
    if constexpr (testsupport::kSanitizedBuild) {
        // A fifth of its 10 MB under the sanitizers, whose reading and formatting are many
        // times slower: still many screens.
        std::string text;
        // A row is 24 bytes, so the loop stops after 87382 rows, at 2097168 bytes. The rows hold
        // the words that the wait below looks for.
        while (text.size() < 2u * 1024 * 1024) {
            text += "Sample measurement row\r\n";
        }
        store_->SetBody(peer::sample::LargeLogNo, peer::PlainBodyRecord(text));
    }
    ASSERT_EQ(logs_->LoadPage(&task, 4, nullptr), 0);
    const auto open = [&] {
        logs_->lvLogs->clearSelection();
        // A new watch for each opening, so that the fetch from the peer and the read from the
        // cache are both held to the limit.
        testsupport::GuiThreadWatch watch;
        EXPECT_TRUE(logs_->SelectLogNo(peer::sample::LargeLogNo));
        // Open: its first screen is shown, the rest follows in slices.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return logs_->rvTaskLog->toPlainText().contains("measurement row"); }, 60000));
        watch.Stop();
        EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
    };
    // From the peer, then from its cache.
    open();
    EXPECT_EQ(Requests(7), 1);
    open();
    EXPECT_EQ(Requests(7), 1);
}

TEST_F(NetTaskLog, TheTaskTreeWindowsLogSearchIsAppliedAndNotCached) {
    ctrl_.Select(peer::sample::LogsTaskNo);
    ctrl_.applied_ = true;
    ctrl_.logOption_.Enabled = true;
    // The word matches the 5 manifest logs and none of the 40 interaction logs, hence "Search :
    // 5".
    ctrl_.logOption_.Keywords.push_back("manifest");
    logs_->ActivateLogsTab(nullptr);
    EXPECT_EQ(logs_->lblLogCnt->text(), "Search : 5");
    EXPECT_TRUE(logs_->btnSearchLog->isChecked());
    EXPECT_FALSE(fs::exists(Folder() + "task_logs.lst"));
}

TEST_F(NetTaskLog, ASilentListCanBeCancelledAndGivesThePanelsBack) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    peer_.SetReply(8, 6, peer::Script {});
    // Connections are numbered from 0, so the count before the load is the number of the
    // connection the load will open.
    const int worker = peer_.Connections();
    // Has to stand ready before LoadPage, which does not return until the question about
    // cancelling has been answered.
    nettest::CancelWhenAsked cancel(peer_, worker);
    // Drops what setting up recorded, so the journal can be compared as a whole: one disabling,
    // then one enabling.
    roles_.ClearJournal();
    EXPECT_EQ(logs_->LoadPage(&task, 1, nullptr), 2);
    EXPECT_EQ(logs_->lvLogs->topLevelItemCount(), 0);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Would you like to cancel?");
    EXPECT_EQ(roles_.Journal(), (std::vector<std::string> { "DisablePanels", "EnablePanels" }));
    EXPECT_FALSE(roles_.busy);
    // Cancelling must also close the connection, or the silent request would live on behind the
    // tab.
    EXPECT_TRUE(peer_.WaitClosed(worker));
    EXPECT_FALSE(fs::exists(Folder() + "task_logs.lst"));
}

// The reply carries status 1 and a valid log record, so nothing but the broken transfer can make
// the load fail. It ends in the same box as a refusal by the server, and no part of a page is
// shown or cached.
TEST_F(NetTaskLog, AListCutOffMidFrameFailsWithItsBox) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    for (peer::Fault fault : { peer::Fault::CloseInHeader, peer::Fault::CloseInBody, peer::Fault::CorruptZlib }) {
        SCOPED_TRACE(static_cast<int>(fault));
        peer_.SetResponder(8, 6, [fault](const peer::Packet& request) {
            return peer::Script { peer::Step::Reply(
                peer::ReplyTo(request, 1, peer::LogHeadRecord(peer::SampleLogsOf(peer::sample::LogsTaskNo)[0], true)),
                fault) };
        });
        const size_t before = boxes_.Boxes().size();
        EXPECT_EQ(logs_->LoadPage(&task, 1, nullptr), 1);
        EXPECT_EQ(logs_->lvLogs->topLevelItemCount(), 0);
        ASSERT_EQ(boxes_.Boxes().size(), before + 1);
        EXPECT_EQ(boxes_.Boxes().back().text, "Get Project Lists Fail");
        EXPECT_FALSE(roles_.busy);
    }
    EXPECT_FALSE(fs::exists(Folder() + "task_logs.lst"));
}

TEST_F(NetTaskLog, AFailedBodyFetchLeavesTheLogUnreadAndSaysSo) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    struct Case {
        int8_t status;
        const char* box;
    };
    for (const Case& c : { Case { -34, "Login Error" }, Case { -5, "Fail loading Container logs" } }) {
        SCOPED_TRACE(c.status);
        peer_.SetResponder(8, 7, [c](const peer::Packet& request) {
            return peer::Script { peer::Step::Reply(peer::ReplyTo(request, c.status, std::string())) };
        });
        const size_t before = boxes_.Boxes().size();
        // Rule 2 shows the first unread log, whose body has never been fetched.
        ASSERT_EQ(logs_->LoadPage(&task, 1, nullptr), 0);
        // The list arrived intact, so the load succeeds even though the body fails. Both rounds
        // come to 9 because a failed fetch does not mark the log as read.
        ASSERT_EQ(logs_->CurrentLogNo(), 9);
        ASSERT_EQ(boxes_.Boxes().size(), before + 1);
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
        const TTaskLogHead* shown = logs_->Rows()[static_cast<size_t>(RowOf(9))];
        EXPECT_FALSE(shown->Read);
        // Still the server's own count; one is added only when the body arrives.
        EXPECT_EQ(shown->ViewCount, 1);
        // A body file left here would pass for a cached log and keep the next attempt from asking
        // the server.
        EXPECT_FALSE(fs::exists(LogFolder(9) + "logs_body.dat"));
        EXPECT_TRUE(QTest::qWaitFor([this] { return logs_->rvTaskLog->toPlainText().startsWith("Not found("); }, 5000))
            << logs_->rvTaskLog->toPlainText().toStdString();
        EXPECT_FALSE(roles_.busy);
    }
}

TEST_F(NetTaskLog, APageLookupThatFailsFindsNoPage) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    struct Case {
        int8_t status;
        const char* box; // none for a log that is not there
    };
    // Status -41 says that the log does not exist and stays silent, as GotoLog needs for a deleted
    // log. The other two are real failures and get their box, but the result is -1 for all three.
    for (const Case& c : { Case { -41, nullptr }, Case { -34, "Login Error" }, Case { -5, "Get Project Detail Fail" } }) {
        SCOPED_TRACE(c.status);
        peer_.SetResponder(8, 49, [c](const peer::Packet& request) {
            return peer::Script { peer::Step::Reply(peer::ReplyTo(request, c.status, std::string())) };
        });
        const size_t before = boxes_.Boxes().size();
        EXPECT_EQ(logs_->TaskLogPage(&task, 40), -1);
        if (c.box == nullptr) {
            EXPECT_EQ(boxes_.Boxes().size(), before);
        } else {
            ASSERT_EQ(boxes_.Boxes().size(), before + 1);
            EXPECT_EQ(boxes_.Boxes().back().text, c.box);
        }
    }
}

// The sample document the peer serves as one log's body: the rich-text body is read whole.
TEST_F(NetTaskLog, ARichTextBodyShowsItsDocument) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    ASSERT_EQ(logs_->LoadPage(&task, 1, nullptr), 0);
    // True means only that the log was selected; its text comes later, so the check has to wait
    // for it.
    ASSERT_TRUE(logs_->SelectLogNo(peer::sample::RichLogNo));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return logs_->rvTaskLog->toPlainText().contains("A sample document"); }, 10000))
        << logs_->rvTaskLog->toPlainText().toStdString();
}

// A rich body brings its own styles; a plain one shown after it is still in the view's own
// "Normal text".
TEST_F(NetTaskLog, EveryPreviewStartsFromTheViewsOwnStyles) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    ASSERT_EQ(logs_->LoadPage(&task, 1, nullptr), 0);
    const auto show = [this](int32_t logNo, const char* text) {
        EXPECT_TRUE(logs_->SelectLogNo(logNo));
        EXPECT_TRUE(QTest::qWaitFor(
            [this, text] { return logs_->rvTaskLog->toPlainText().contains(text); }, 10000))
            << logs_->rvTaskLog->toPlainText().toStdString();
    };
    const auto shownFont = [this] {
        QTextCursor c(logs_->rvTaskLog->document());
        // A cursor reports the format of the character before it, so position 2 reads the font of
        // the second character.
        c.setPosition(2);
        return c.charFormat().font();
    };
    // Log 9 gives the state before any rich body was shown. Log 12 follows the rich one and would
    // show that document's fonts if its styles had stayed behind.
    for (const int32_t plain : { 9, 12 }) {
        SCOPED_TRACE(plain);
        show(plain, "Written by");
        EXPECT_EQ(shownFont().family(), "Tahoma");
        EXPECT_EQ(shownFont().pointSize(), 11);
        // The model's style is checked beside the drawn font, since the next preview is built from
        // the model.
        const TFontInfo& normal = logs_->rvTaskLog->Model().Style.TextStyles[0];
        EXPECT_EQ(normal.StyleName, "Normal text");
        EXPECT_EQ(normal.Size, 11);
        show(peer::sample::RichLogNo, "A sample document");
    }
}

namespace {

// Stands in for the desktop's handlers and the main window: what a preview link reached.
class LinkSinks : public QObject {
    Q_OBJECT
public:
    // Takes over both ways out of a preview: file and https addresses through Qt's handlers, the
    // program's own addresses through the main window services.
    LinkSinks() {
        for (const char* scheme : { "file", "https" }) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
        }
        SetCtrlMainServices(&main_);
    }
    // Both registrations are global and point into this object, so they have to be withdrawn
    // before its members are destroyed.
    ~LinkSinks() override {
        SetCtrlMainServices(nullptr);
        for (const char* scheme : { "file", "https" }) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
    // Has to be declared before main_, which is built with a reference to it.
    std::vector<std::string> reached;

public slots:
    // Qt calls this by its name, "open", so it must remain a slot under that name. The slot needs
    // moc's output, which is included further down, after the class is complete.
    void open(const QUrl& url) { reached.push_back(url.toString().toStdString()); }

private:
    class Main : public CtrlMainServicesDouble {
    public:
        explicit Main(std::vector<std::string>& reached)
            : reached_(reached) { }
        void GoToAddress(const std::string& address) override { reached_.push_back(address); }

    private:
        std::vector<std::string>& reached_;
    };
    Main main_ { reached };
};

} // namespace

// A log body comes from another user: a click on its link follows the desktop rule, never
// opening a program, and a local file only after the user says yes.
TEST_F(NetTaskLog, PreviewLinksOpenWebAndAppAddressesAskAboutLocalFilesAndSayWhyOthersStayShut) {
    const std::string notes = dir_.file("notes.txt");
    ASSERT_TRUE(testsupport::WriteFileBytes(notes, "notes"));
    const std::string tool = dir_.file("tool");
    ASSERT_TRUE(testsupport::WriteFileBytes(tool, "#!/bin/sh\n"));
    // The execute permission sets this file apart from notes.txt, which may be opened after a
    // question.
    QFile::setPermissions(QString::fromStdString(tool), QFile::ReadOwner | QFile::ExeOwner);
    const std::string notesUrl = "file://" + notes;
    struct Case {
        std::string target;
        QMessageBox::StandardButton answer; // NoButton: no question expected
        std::string reached; // empty: nothing opened
        std::string says = {}; // a refused link: what the box that says why holds
    };
    // A plain path and a file address must be treated alike, so both forms appear for the document
    // and for the program. The plain path reaches the desktop as a file address.
    const Case cases[] = {
        { "https://example.com/a", QMessageBox::NoButton, "https://example.com/a" },
        { "wqn:\\1\\12\\3", QMessageBox::NoButton, "wqn:\\1\\12\\3" },
        { notesUrl, QMessageBox::No, "" },
        { notesUrl, QMessageBox::Yes, notesUrl },
        { notes, QMessageBox::Yes, notesUrl },
        { "file://" + tool, QMessageBox::NoButton, "", "names a program" },
        { tool, QMessageBox::NoButton, "", "names a program" },
        { "javascript:alert(1)", QMessageBox::NoButton, "", "is not opened" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Made anew for each case, so that reached holds what this link opened and nothing from
        // the links before it.
        LinkSinks sinks;
        const size_t before = boxes_.Boxes().size();
        // Cases that expect no question are set to No as well; a question that comes up all the
        // same is caught by the count of boxes.
        boxes_.AnswerNo(c.answer != QMessageBox::Yes);
        emit logs_->rvTaskLog->Jump(QString::fromStdString(c.target));
        // One box is due for a question or for a refusal. The https link has neither and gives 0,
        // the notes give 1 for the question, and the tool gives 1 because says is filled although
        // no answer is expected.
        ASSERT_EQ(boxes_.Boxes().size(), before + (c.answer == QMessageBox::NoButton && c.says.empty() ? 0u : 1u));
        if (!c.says.empty()) {
            EXPECT_NE(boxes_.Boxes().back().text.find(c.says), std::string::npos) << boxes_.Boxes().back().text;
        }
        if (c.answer != QMessageBox::NoButton) {
            // The question names the file as it is, never as a link.
            EXPECT_NE(boxes_.Boxes().back().text.find("notes.txt"), std::string::npos);
        }
        EXPECT_EQ(sinks.reached,
            c.reached.empty() ? std::vector<std::string> {} : std::vector { c.reached });
    }
}

// "Reorder Interaction Logs" follows the container's IM right as it is when the menu opens:
// bob's rights changed while the container and its logs stayed as they were (nothing is
// loaded anew), and the item stayed enabled, doing nothing when clicked.
TEST_F(NetTaskLog, TheReorderItemFollowsTheIMRightWhenTheMenuOpens) {
    TTaskInfo& task = ctrl_.Select(peer::sample::LogsTaskNo);
    ASSERT_EQ(logs_->LoadPage(&task, 1, nullptr), 0);
    const int requests = Requests(6);
    // The right is taken away and given back, so the item has to follow in both directions.
    for (const bool im : { true, false, true }) {
        SCOPED_TRACE(im ? "with IM" : "without IM");
        task.Rights = SetRight(task.Rights, trIM, im);
        logs_->ActivateLogsTab(nullptr);
        // The menu has to open without blocking: the signal must return while the popup is still
        // up, or the checks below would not run.
        emit logs_->lvLogs->customContextMenuRequested(QPoint(5, 5));
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(logs_->piReorderLogs->isEnabled(), im);
        // Closed so that the next round finds a menu opened after the right was changed.
        menu->close();
    }
    EXPECT_EQ(Requests(6), requests) << "the list was not loaded again";
}

#include "NetTaskLogTest.moc"

// The last page's logs go elsewhere: a refresh there shows the page that is now the last.
TEST_F(NetTaskLog, APageThatIsGoneGivesWayToTheLastPageLeft) {
    // With the sample's 4 pages, the tab stands on page 4 when that page's logs vanish. The
    // refresh has to notice that page 4 is gone and end on 3/3 with rows in it, not on an empty
    // page.
    ctrl_.Select(peer::sample::LogsTaskNo);
    ASSERT_EQ(logs_->LoadPage(ctrl_.GetSelectedTask(), 1, nullptr), 0);
    logs_->btnNextLog2Click();
    const int32_t last = logs_->Pages().PageCount;
    ASSERT_GT(last, 1);
    ASSERT_EQ(logs_->Pages().CurrentPage, last);
    for (const TTaskLogHead* head : logs_->Rows()) {
        // Manifest logs do not count towards the pages, so removing the others is enough to make
        // the last page disappear.
        if (!head->Manifest) {
            store_->Delete(peer::sample::LogsTaskNo, head->LogNo);
        }
    }
    // Marks the container as having unread logs, the state in which the list is asked from the
    // server and not taken from the cache.
    ctrl_.Task().Read = false;
    logs_->btnRefreshLogClick();
    EXPECT_EQ(logs_->Pages().PageCount, last - 1);
    EXPECT_EQ(logs_->Pages().CurrentPage, last - 1);
    const std::string shown = std::to_string(last - 1) + "/" + std::to_string(last - 1);
    EXPECT_EQ(logs_->cbLogPages->currentText().toStdString(), shown);
    // The page shown must be the one now loaded, with its rows, and the buttons must agree with
    // it: a way back, none forward.
    EXPECT_GT(logs_->lvLogs->topLevelItemCount(), 0);
    EXPECT_TRUE(logs_->btnPrevLog->isEnabled());
    EXPECT_FALSE(logs_->btnNextLog->isEnabled());
}
