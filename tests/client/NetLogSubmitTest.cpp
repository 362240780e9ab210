/*
 * Drives the client's log editor against a test peer that keeps its logs in a shared store. Each
 * case opens an editor for a new log, a reply or a change, submits it, then compares the bytes
 * sent, the peer's store, the message boxes and the local cache. A new log travels as request
 * (8,5) and a change as (8,10), followed by one frame for each file attached; the head the peer
 * stored comes back through the log list to the task-tree window, which notes it. The peer answers
 * from the sample handlers until a test scripts a reply for one command, and that script holds
 * until it is replaced.
 */
#include "client/detail/srcLogBody.h"
#include "client/detail/srcNewLogEditor.h"
#include "client/detail/srcPrjTaskLog.h"
#include "client/session/srcSessionWindows.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcCtrl.h"
#include "document/RichView.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjData.h"
#include "platform/core/FileTime.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichViewControl.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RecordingDetailRoles.h"
#include "tests/peer/PeerCodec.h"
#include "tests/peer/PeerLogChanges.h"
#include "tests/peer/SampleLogEdits.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using peer::sample::ApolloPrjNo;
using peer::sample::LogsTaskNo;

// The task-tree window of the tests: Apollo's log container, selected; it notes what the
// editor tells it after a submission.
class EditCtrl : public TfrmCtrl {
public:
    // The service is its own main project, so requests carry the same number as PRJNO and PARENT.
    // The task has all rights on the client's side, so a refusal for lack of rights can come only
    // from the peer.
    EditCtrl() {
        service_.PrjNo = service_.MainPrjNo = ApolloPrjNo;
        task_.Rights = std::string(AllRights);
        task_.No = LogsTaskNo;
        task_.Name = "Apollo";
        task_.LastLogDate = 45392.5;
    }
    TTaskBase* GetSelectedTask() override { return &task_; }
    void GetPrjSvrInfo(TSvrInfo& server) override { server = server_; }
    // Reached when a submission is finished and the log list still exists. Tests read back() for
    // the number the peer gave. An empty list alone does not prove a failure: with the Logs tab
    // closed, a finished submission leaves it empty too.
    bool UpdateTaskLogInfo(int32_t prjNo, int32_t taskNo, const TTaskLogHead& head) override {
        EXPECT_EQ(prjNo, ApolloPrjNo);
        EXPECT_EQ(taskNo, LogsTaskNo);
        updates.push_back(head);
        return true;
    }
    TTaskInfo& Task() { return task_; }
    // Empty until the fixture's SetUp fills in the peer's host and port, so SetUp must do that
    // before an editor is prepared with it.
    TSvrInfo server_;
    std::vector<TTaskLogHead> updates;

private:
    // Declared before task_, whose initializer takes its address: members are built in declaration
    // order, so the service exists when the task receives it.
    TPrjSvc service_;
    TTaskInfo task_ { &service_ };
};

// Signs alice in to a fresh peer and builds a log list over the test's own task-tree window. Each
// test gets its own temporary directory, store and peer, so log numbers and cache folders start
// again from the sample's.
class NetLogSubmit : public ::testing::Test {
protected:
    void SetUp() override {
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->Server = { peer_.Host(), peer_.Port() };
        // A new log takes both colours from here: the add test expects them in its head record,
        // just before the files.
        ClientConfig->FontColor = 0x000080;
        ClientConfig->BackColor = 0xFFFFFF;
        ClientConfig->LogRule = "2";
        // Both sets of handlers work on the same store, so a log written through the edit commands
        // appears in the next list the client loads.
        peer::InstallSampleLogs(peer_, store_);
        peer::InstallSampleLogEdits(peer_, store_);
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_, peer::sample::AliceNo, "alice"));
        ctrl_.server_ = { peer_.Host(), peer_.Port() };
        roles_.ctrlForm = &ctrl_;
        roles_.activeTab = RecordingDetailRoles::tabLogs;
        logs_ = std::make_unique<TTaskLogProcess>(roles_, &tools_, &body_);
    }
    // Editors go first because they were given a pointer to logs_, then the list, then the
    // connection and the configuration they used. The widgets are gathered before the first
    // delete, and QPointer turns to null if deleting one takes another along. Widgets that are not
    // editors become null in the cast, and deleting null does nothing.
    void TearDown() override {
        std::vector<QPointer<TfrmNewLogEditor>> editors;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            editors.emplace_back(qobject_cast<TfrmNewLogEditor*>(w));
        }
        for (const QPointer<TfrmNewLogEditor>& e : editors) {
            delete e.data();
        }
        logs_.reset();
        SetMainConnection(nullptr);
        ClientConfig.reset();
    }

    // With ref 0 and level 0 this is a new thread; a reply passes the first log of its thread and
    // its level. The level is handed over twice and ends up in the head as both sequence and
    // level. The window has no parent, so an editor left open is deleted by TearDown.
    TfrmNewLogEditor* Editor(int32_t ref = 0, int32_t level = 0, const std::string& title = "") {
        auto* e = new TfrmNewLogEditor;
        Answer(*e);
        e->PrepareNew(logs_.get(), ctrl_.Task(), ctrl_.server_, 0, true, true, true, level, level,
            ref, title);
        return e;
    }
    // Opens a stored log for modifying. The peer's current body and a files folder are laid in the
    // log's cache folder first, in the shape a submitted log leaves there, and the head is the one
    // the peer holds at this moment.
    TfrmNewLogEditor* Changing(int32_t logNo) {
        TTaskLogHead head = HeadOf(logNo);
        const std::string folder = LogFolder(logNo);
        fs::create_directories(folder + "files");
        EXPECT_TRUE(testsupport::WriteFileBytes(folder + "logs_body.dat", store_->Body(logNo)));
        auto* e = new TfrmNewLogEditor;
        Answer(*e);
        EXPECT_TRUE(
            e->PrepareModify(logs_.get(), ctrl_.Task(), ctrl_.server_, 0, true, true, true, head));
        return e;
    }
    // Puts a recorder in the place of the editor's own questions and answers No, so no dialog
    // waits for a person. Boxes raised outside the editor window, such as those of the sending
    // run, are caught by boxes_ instead, so a test can tell which of the two spoke.
    void Answer(TfrmNewLogEditor& e) {
        e.Ask = [this](QMessageBox::Icon, const QString& caption, const QString& text,
                    QMessageBox::StandardButtons) {
            asked_.push_back(caption.toStdString() + ": " + text.toStdString());
            return QMessageBox::No;
        };
    }
    // Encodes the sample log as the peer would send it and reads it with the client's own reader,
    // so the head has what the client would know after listing. An unknown number fails the test
    // and gives a default head.
    TTaskLogHead HeadOf(int32_t logNo) {
        for (const peer::SampleLog& log : store_->Logs(LogsTaskNo)) {
            if (log.no == logNo) {
                plat::MemoryStream bytes(peer::LogHeadRecord(log, true));
                TStreamData record(bytes);
                TTaskLogHead head;
                head.ReadFromStream(record);
                return head;
            }
        }
        ADD_FAILURE() << "no log " << logNo;
        return {};
    }
    // The path ends with a separator: callers append "files" or "logs_body.dat" directly.
    std::string LogFolder(int32_t logNo) const {
        return ClientConfig->GetCacheFolder(ApolloPrjNo, ApolloPrjNo, 'L', logNo, LogsTaskNo);
    }
    std::string LocalFile(const std::string& name, const std::string& content) {
        const std::string path = dir_.file(name);
        EXPECT_TRUE(testsupport::WriteFileBytes(path, content));
        return path;
    }
    // Counts every such request since the test began, not only the last one, so tests compare with
    // an earlier count or expect a running total.
    std::vector<peer::Packet> Requests(uint16_t sub) const {
        return nettest::RequestsOf(peer_, 8, sub);
    }
    // The frames the client sent on the last connection that began with (8,sub).
    std::vector<peer::Received> LastExchange(uint16_t sub) const {
        // Searches from the newest connection backwards and stops before 0, the one SetUp opened
        // to sign in. A connection counts only if its very first entry is the request, so entry 0
        // is the request and file frames start at 1. No match gives an empty list, which fails the
        // size checks.
        for (int c = peer_.Connections() - 1; c > 0; --c) {
            const std::vector<peer::Received> journal = peer_.Journal(c);
            if (!journal.empty() && journal[0].packet && journal[0].packet->subCmd == sub) {
                return journal;
            }
        }
        return {};
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes_.Boxes()) {
            texts.push_back(box.caption + ": " + box.text);
        }
        return texts;
    }
    // A missing field or an unreadable record gives -1, so a test that expects 0 also proves that
    // the flag was sent.
    static int64_t Flag(const peer::Packet& p, std::string_view name) {
        const auto fields = peer::ParseRecord(p.params.value_or(std::string()));
        const peer::Field* f = fields ? peer::FindNamed(*fields, name) : nullptr;
        return f ? f->AsInt() : -1;
    }
    // A missing field gives an empty string, the same as a field sent empty; the tests that
    // compare the whole record tell the two apart.
    static std::string Field(const peer::Packet& p, std::string_view name) {
        const auto fields = peer::ParseRecord(p.params.value_or(std::string()));
        const peer::Field* f = fields ? peer::FindNamed(*fields, name) : nullptr;
        return f ? f->AsRecord() : std::string();
    }

    // Has to come first: the three environment variables below are built from its path, and it
    // must outlive them and everything that writes into it.
    testsupport::TempDir dir_;
    testsupport::ScopedEnv home_ { "HOME", dir_.path() };
    testsupport::ScopedEnv data_ { "XDG_DATA_HOME", dir_.path() + "/.local/share" };
    testsupport::ScopedEnv config_ { "XDG_CONFIG_HOME", dir_.path() + "/.config" };
    nettest::Watchdog watchdog_ { 90 };
    nettest::BoxAnswerer boxes_;
    peer::TestPeer peer_;
    std::shared_ptr<peer::LogStore> store_ = std::make_shared<peer::LogStore>();
    std::unique_ptr<TSockClient> main_;
    EditCtrl ctrl_;
    RecordingDetailRoles roles_;
    // The log list is given pointers to these two widgets and a reference to roles_, so it is
    // declared after them and would be destroyed before them.
    QWidget tools_;
    QWidget body_;
    std::unique_ptr<TTaskLogProcess> logs_;
    std::vector<std::string> asked_;
};

// The text form of a date value of zero, which counts from 30 December 1899. A new log sends it
// for both dates because the peer sets the real ones.
const std::string kZeroDate = "18991230000000";

TEST_F(NetLogSubmit, AnAddSendsItsFieldsInOrderAndTakesTheNumberOfTheSecondReply) {
    struct Case {
        int32_t ref;
        int32_t level;
        int32_t expectedRef; // 0: the new log's own number
    };
    // The first case starts a thread, the second replies to log 7. Both run against the same peer,
    // so the counts are taken again for each.
    for (const Case c : { Case { 0, 0, 0 }, Case { 7, 1, 7 } }) {
        SCOPED_TRACE(c.ref);
        const size_t before = Requests(5).size();
        QPointer<TfrmNewLogEditor> e = Editor(c.ref, c.level);
        // The expected head holds "First A note": the outer blanks are trimmed and %41 arrives as
        // the character with hex code 41, an A.
        e->etTitle->setText("  First %41 note ");
        e->Surface->RichViewEdit1->insertPlainText("Hello world");
        e->show();
        e->btnSubmitClick();
        ASSERT_EQ(Requests(5).size(), before + 1);
        const peer::Packet sent = Requests(5).back();
        // Nothing but the request went out: no attachments, no frames.
        const std::vector<peer::Received> exchange = LastExchange(5);
        ASSERT_EQ(exchange.size(), 1u);
        // Taken from the request itself and put back into the expected bytes. The full comparison
        // therefore checks the body's length, place and name, while its two inner fields are
        // checked separately further down.
        const std::string body = Field(sent, "BODY");
        peer::RecordWriter files;
        files.Integer(0, "CNT");
        peer::RecordWriter head;
        // The leading 0 is the log's number, which the client does not know yet.
        head.Integer(0).Short("First A note").Byte(0).Short("alice").Integer(peer::sample::AliceNo);
        // With no files attached, the size is that of the body record alone.
        head.Integer(static_cast<int32_t>(body.size()));
        // Two unset dates, a view count of 0, then thread, sequence and level. A new thread sends
        // 0 as its thread, since its own number does not exist yet.
        head.DateTime(kZeroDate)
            .DateTime(kZeroDate)
            .Integer(0)
            .Integer(c.ref)
            .Integer(c.level)
            .Integer(c.level);
        head.Bool(false).Bool(false).Integer(0x000080).Integer(0xFFFFFF).Record(files.Bytes());
        peer::RecordWriter expected;
        expected.Integer(ApolloPrjNo, "PRJNO")
            .Integer(ApolloPrjNo, "PARENT")
            .Integer(LogsTaskNo, "TASK_NO");
        expected.Record(head.Bytes(), "HEAD").Record(body, "BODY").Record("Hello world", "TEXT");
        // One comparison covers the order, names, types and values of the fields; hex keeps a
        // difference in binary data readable.
        EXPECT_EQ(testsupport::Hex(sent.params.value_or("")), testsupport::Hex(expected.Bytes()));
        const auto bodyFields = peer::ParseRecord(body);
        ASSERT_TRUE(bodyFields && bodyFields->size() == 2);
        EXPECT_EQ((*bodyFields)[0].name, "VER");
        EXPECT_EQ((*bodyFields)[0].AsInt(), 1);
        EXPECT_TRUE(peer::Inflate((*bodyFields)[1].AsRecord()).has_value());
        // Done: the tree heard of it, the list reloads, the window closed without a question.
        ASSERT_FALSE(ctrl_.updates.empty());
        const TTaskLogHead& stored = ctrl_.updates.back();
        // The peer numbers new logs after the samples, so a higher number shows that it came from
        // the reply and not from the 0 that was sent.
        EXPECT_GT(stored.LogNo, peer::sample::SampleLogCount);
        EXPECT_EQ(stored.RefLogNo, c.expectedRef ? c.expectedRef : stored.LogNo);
        EXPECT_EQ(stored.Created, stored.Updated);
        // A finished editor closes and may already be deleted, which the QPointer shows as null;
        // both count as closed.
        EXPECT_TRUE(!e || !e->isVisible());
        // front() is evaluated only when the check fails, which is when the list has an entry.
        EXPECT_TRUE(asked_.empty()) << asked_.front();
        EXPECT_TRUE(boxes_.Boxes().empty());
        // The body is cached under the log's number, timed to the server's update.
        const std::string cached = LogFolder(stored.LogNo) + "logs_body.dat";
        EXPECT_EQ(testsupport::ReadFileBytes(cached), body);
        // Both sides are DOS times, which step by two seconds, so the stored time is rounded the
        // same way before comparing. A failed conversion becomes 1, which has month 0 and so
        // matches no real file time.
        EXPECT_EQ(static_cast<uint32_t>(GetFileAge(cached)),
            plat::DateTimeToDosDateTime(stored.Updated).value_or(1));
        EXPECT_TRUE(fs::is_directory(LogFolder(stored.LogNo) + "files"));
    }
    // One list request for each of the two submissions: the client reloads once after each.
    EXPECT_EQ(nettest::RequestsOf(peer_, 8, 6).size(), 2u);
}

TEST_F(NetLogSubmit, AttachedFilesFollowAsFramesAndAreStored) {
    TfrmNewLogEditor* e = Editor();
    e->etTitle->setText("With files");
    e->AddAttachments({ QString::fromStdString(LocalFile("notes.txt", "abc")),
        QString::fromStdString(LocalFile("empty.dat", "")) });
    e->btnSubmitClick();
    ASSERT_EQ(ctrl_.updates.size(), 1u);
    const TTaskLogHead& stored = ctrl_.updates.back();
    // The list is sorted by caption: empty.dat, then notes.txt.
    const std::vector<peer::Received> exchange = LastExchange(5);
    ASSERT_EQ(exchange.size(), 3u);
    // An empty file still gets its own frame, with length 0 and uncompressed. Two files therefore
    // make three entries with the request, and frames stay paired with the files named in the
    // head.
    EXPECT_EQ(exchange[1].content, 0);
    EXPECT_EQ(exchange[1].compressed, 0);
    EXPECT_EQ(exchange[1].Content(), "");
    EXPECT_EQ(exchange[2].Content(), "abc");
    ASSERT_EQ(stored.Files.Count(), 2);
    TFileInfo file;
    stored.Files.GetItem(1, file);
    EXPECT_EQ(file.Name, "notes.txt");
    EXPECT_EQ(file.Size, 3);
    EXPECT_NE(file.Date, 0);
    EXPECT_EQ(store_->File(stored.LogNo, "notes.txt"), "abc");
}

// After "Reorder Interaction Logs" a reply is listed at the end of its own thread and a new
// log after the last; each is unread for the other users only, and its size is its body and
// files.
TEST_F(NetLogSubmit, WrittenLogsTakeTheirPlacesInTheSavedOrderUnreadForTheOthers) {
    // SetUp installs only listing and editing; the reorder below is a change made from the log
    // list and needs these handlers.
    peer::InstallLogChanges(peer_, store_);
    ASSERT_EQ(logs_->LoadPage(&ctrl_.Task(), 1, nullptr), 0);
    logs_->ReorderLogs(4); // by priority: the threads change places
    // Copies the interaction logs in the store's present order, so an earlier result stays as it
    // was when later logs are written.
    const auto kept = [this] {
        std::vector<peer::SampleLog> logs;
        for (const peer::SampleLog& l : store_->Logs(LogsTaskNo)) {
            if (!l.manifest) {
                logs.push_back(l);
            }
        }
        return logs;
    };
    const std::vector<peer::SampleLog> saved = kept();
    // Log 6 comes first in the sample order. If it still did, the saved order could not be told
    // from the original one and the checks below would prove nothing.
    ASSERT_NE(saved.front().no, 6) << "the reorder changed nothing";
    // Finds the thread's last log from the back. The distance from a reverse iterator to rend() is
    // the index just after that element: for index 4 of 10 the iterator is rbegin() + 5, and 10 -
    // 5 gives 5, the place where a reply must go.
    const auto lastOfThread = std::find_if(
        saved.rbegin(), saved.rend(), [](const peer::SampleLog& l) { return l.refNo == 9; });
    ASSERT_NE(lastOfThread, saved.rend());
    // The order of the cases matters. The reply is written first and makes the list one longer, so
    // the new thread lands at index size + 1: with 30 saved logs, the reply makes 31 and the new
    // thread takes index 31.
    const struct {
        const char* name;
        int32_t ref;
        int32_t level;
        std::ptrdiff_t at; // in the saved order, the place it goes
    } cases[] = {
        { "a reply to thread 9", 9, 1, saved.rend() - lastOfThread },
        { "a new thread", 0, 0, static_cast<std::ptrdiff_t>(saved.size()) + 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmNewLogEditor* e = Editor(c.ref, c.level);
        e->etTitle->setText(c.name);
        e->AddAttachments({ QString::fromStdString(LocalFile("notes.txt", "abc")) });
        e->btnSubmitClick();
        ASSERT_FALSE(ctrl_.updates.empty());
        const int32_t no = ctrl_.updates.back().LogNo;
        const std::vector<peer::SampleLog> now = kept();
        const auto place = std::find_if(
            now.begin(), now.end(), [no](const peer::SampleLog& l) { return l.no == no; });
        ASSERT_NE(place, now.end());
        EXPECT_EQ(place - now.begin(), c.at);
        // The 3 is the length of the attached "abc".
        EXPECT_EQ(place->size, static_cast<int32_t>(store_->Body(no).size()) + 3);
        EXPECT_TRUE(store_->IsRead(peer::sample::AliceNo, no));
        EXPECT_FALSE(store_->IsRead(peer::sample::BobNo, no));
        EXPECT_FALSE(store_->IsRead(peer::sample::CarolNo, no));
    }
    // The list the person sees: the reply under its own thread's last log.
    ASSERT_EQ(logs_->LoadPage(&ctrl_.Task(), 1, nullptr), 0);
    std::vector<int32_t> shown;
    for (const TTaskLogHead* head : logs_->Rows()) {
        shown.push_back(head->LogNo);
    }
    // front() is the reply, submitted first. lastOfThread still points into the earlier copy,
    // which the new logs did not change.
    const auto reply = std::find(shown.begin(), shown.end(), ctrl_.updates.front().LogNo);
    ASSERT_NE(reply, shown.end());
    EXPECT_EQ(*(reply - 1), lastOfThread->no);
}

// The rights the client read let him, the peer's do not: refused at the first reply, before
// any file, and nothing is kept.
TEST_F(NetLogSubmit, ALogTheRightsForbidIsRefusedBeforeItsFilesAndNothingIsKept) {
    // Replaces the edit handlers with ones whose rights are '0' in every place, whatever project
    // and task are asked for. The client's task still has all rights, so the editor sends the
    // request.
    peer::InstallSampleLogEdits(
        peer_, store_, [](int32_t, int32_t) { return std::string(24, '0'); });
    const size_t before = store_->Logs(LogsTaskNo).size();
    TfrmNewLogEditor* e = Editor();
    e->etTitle->setText("Not here");
    e->AddAttachments({ QString::fromStdString(LocalFile("notes.txt", "abc")) });
    e->btnSubmitClick();
    // A failed submission leaves the window open, so the plain pointer can still be used here.
    EXPECT_EQ(e->LastRunResult(), TTransThread::resFailed);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string> { "Error: Fail adding new Container Log" }));
    EXPECT_EQ(LastExchange(5).size(), 1u) << "no file frame follows a refusal";
    EXPECT_EQ(store_->Logs(LogsTaskNo).size(), before);
    EXPECT_TRUE(ctrl_.updates.empty());
}

TEST_F(NetLogSubmit, AChangeSendsKindChangeAndRemovedFilesInItsOwnOrder) {
    // Log 8 holds drawing-8.png; only the kind changes.
    TfrmNewLogEditor* e = Changing(8);
    e->rdoManifest->setChecked(true);
    e->btnSubmitClick();
    ASSERT_EQ(Requests(10).size(), 1u);
    peer::Packet sent = Requests(10).back();
    // The change is already stored when this head is read; only fields that a change of kind
    // leaves alone are taken from it.
    const TTaskLogHead before = HeadOf(8);
    const std::string body = Field(sent, "BODY");
    peer::RecordWriter noFiles;
    noFiles.Integer(0, "CNT");
    peer::RecordWriter head;
    head.Integer(8)
        .Short(before.Title)
        .Byte(before.LogIcon())
        .Short(before.AuthorID)
        .Integer(before.AuthorNo);
    // The stored drawing still counts in the size with its 2048 bytes, although neither file list
    // names it: an untouched file is not mentioned in the request.
    head.Integer(static_cast<int32_t>(2048 + body.size()));
    // The sample store keeps the logs in number order, so index 7 is log 8. The client sends the
    // creation time for both dates.
    const std::string created = store_->Logs(LogsTaskNo)[7].created;
    head.DateTime(created).DateTime(created).Integer(before.ViewCount).Integer(before.RefLogNo);
    head.Integer(before.ReplySeq).Integer(before.ReplyLevel()).Bool(true).Bool(true);
    // The font colour is 0 here, not the 0x000080 that the configuration gives to a new log.
    head.Integer(0).Integer(0xFFFFFF).Record(noFiles.Bytes());
    peer::RecordWriter expected;
    expected.Integer(ApolloPrjNo, "PRJNO")
        .Integer(ApolloPrjNo, "PARENT")
        .Integer(LogsTaskNo, "TASK_NO");
    // A change differs from an add by these two fields: CHG_TYPE comes before the head, and
    // DEL_FILES between the head and the body.
    expected.Bool(true, "CHG_TYPE")
        .Record(head.Bytes(), "HEAD")
        .Record(noFiles.Bytes(), "DEL_FILES");
    expected.Record(body, "BODY").Record(Field(sent, "TEXT"), "TEXT");
    EXPECT_EQ(testsupport::Hex(sent.params.value_or("")), testsupport::Hex(expected.Bytes()));
    ASSERT_EQ(ctrl_.updates.size(), 1u);
    EXPECT_EQ(ctrl_.updates.back().LogNo, 8);
    EXPECT_EQ(ctrl_.updates.back().RefLogNo, before.RefLogNo);
    EXPECT_EQ(ctrl_.updates.back().Created, before.Created);

    // The stored file removed, nothing added: its name, no frame, still the second reply.
    e = Changing(16);
    e->lvAttach->item(0)->setSelected(true);
    QTest::keyClick(e->lvAttach, Qt::Key_Delete);
    e->btnSubmitClick();
    ASSERT_EQ(Requests(10).size(), 2u);
    sent = Requests(10).back();
    peer::RecordWriter removed;
    removed.Integer(1, "CNT").Short("drawing-16.png");
    EXPECT_EQ(testsupport::Hex(Field(sent, "DEL_FILES")), testsupport::Hex(removed.Bytes()));
    // 0 means the flag was sent as false; a missing one would give -1.
    EXPECT_EQ(Flag(sent, "CHG_TYPE"), 0);
    EXPECT_EQ(LastExchange(10).size(), 1u);
    ASSERT_EQ(ctrl_.updates.size(), 2u);
    EXPECT_TRUE(store_->Logs(LogsTaskNo)[15].files.empty());

    // Removed and attached again under the same name: named as removed, and up once more.
    e = Changing(24);
    e->lvAttach->item(0)->setSelected(true);
    QTest::keyClick(e->lvAttach, Qt::Key_Delete);
    e->AddAttachments({ QString::fromStdString(LocalFile("drawing-24.png", "new picture")) });
    e->btnSubmitClick();
    ASSERT_EQ(Requests(10).size(), 3u);
    sent = Requests(10).back();
    peer::RecordWriter again;
    again.Integer(1, "CNT").Short("drawing-24.png");
    EXPECT_EQ(testsupport::Hex(Field(sent, "DEL_FILES")), testsupport::Hex(again.Bytes()));
    // The request and a single frame. The name in DEL_FILES drops the old picture and the frame
    // brings the new one, so the log ends with one file of that name and not two.
    const std::vector<peer::Received> frames = LastExchange(10);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].Content(), "new picture");
    ASSERT_EQ(ctrl_.updates.size(), 3u);
    ASSERT_EQ(ctrl_.updates.back().Files.Count(), 1);
    EXPECT_EQ(store_->File(24, "drawing-24.png"), "new picture");
}

// The limit of 1 GiB covers the body and the attachments together and is itself allowed. The first
// case makes the sum exactly 2^30 bytes and is sent; one byte more is refused on the client.
TEST_F(NetLogSubmit, TheSizeLimitHoldsBeforeAnyConnection) {
    TfrmNewLogEditor* e = Editor();
    e->etTitle->setText("Large");
    // The body is encoded here as the submission will encode it, so its size can be taken off the
    // file's. If it came to 500 bytes, the file would be 2^30 - 500 long and the sum would be
    // exactly the limit.
    e->Surface->RichViewEdit1->UpdateModel();
    plat::MemoryStream body;
    {
        TStreamData record(body);
        EncodeLogBody(e->Surface->RichViewEdit1->Model(), record);
    }
    const std::string path = dir_.file("large.bin");
    { std::ofstream(path, std::ios::binary).close(); }
    // The server refuses after the request, so the sparse file is never read.
    peer_.SetReply(8, 5, { peer::Step::Reply(peer::ReplyPacket(8, 5, -41, std::nullopt)) });
    struct Case {
        int64_t extra;
        bool sent;
    };
    for (const Case c : { Case { 0, true }, Case { 1, false } }) {
        SCOPED_TRACE(c.extra);
        fs::resize_file(path, static_cast<uintmax_t>((int64_t(1) << 30) - body.Size() + c.extra));
        // The list must be emptied first, or the file from the previous case would count as well.
        e->lvAttach->clear();
        e->AddAttachments({ QString::fromStdString(path) });
        const int connections = peer_.Connections();
        const size_t boxes = boxes_.Boxes().size();
        e->btnSubmitClick();
        ASSERT_EQ(boxes_.Boxes().size(), boxes + 1);
        const auto& box = boxes_.Boxes().back();
        if (c.sent) {
            // The number of connections shows where the refusal happened: one more means the peer
            // said no, none means the client never went out.
            EXPECT_EQ(peer_.Connections(), connections + 1);
            EXPECT_EQ(box.text, "The Container is already deleted");
        } else {
            EXPECT_EQ(peer_.Connections(), connections);
            EXPECT_EQ(box.caption, "Connect Fail");
            // The message names the total of body and file, 2^30 + 1, and not the size of the file
            // alone.
            EXPECT_EQ(box.text,
                "Size(" + FormatByteSize((int64_t(1) << 30) + 1) + ") have to be less 1.00 GB");
        }
        EXPECT_FALSE(e->Busy());
    }
}

// Whether the peer refuses at once or breaks off after accepting, the editor stays open and usable
// with all its input, and neither the task tree nor the cache learns of the log.
TEST_F(NetLogSubmit, FailuresLeaveTheEditorAsItWasAndNothingLocal) {
    struct Case {
        bool modify;
        peer::Script script;
        std::string message;
    };
    // Builds a script of a single reply with the given status and no record.
    const auto status = [](uint16_t sub, int8_t s) {
        return peer::Script { peer::Step::Reply(peer::ReplyPacket(8, sub, s, std::nullopt)) };
    };
    // Both commands appear because the same status can read differently: -35 gives the text about
    // the project for an add, but the general failure text for a change.
    const Case cases[] = {
        { false, status(5, -34), "Login Error" },
        { false, status(5, -35),
            "The Project is not enabled\nPlease contact the system administrator" },
        { false, status(5, -41), "The Container is already deleted" },
        { false, status(5, -2), "Fail adding new Container Log" },
        { true, status(10, -41), "The Log is already deleted" },
        { true, status(10, -35), "Fail Modifing Container Log" },
        // The first reply comes, the second breaks off in the middle.
        { false,
            { peer::Step::Reply(peer::ReplyPacket(8, 5, 1, std::nullopt)),
                peer::Step::Reply(
                    peer::ReplyPacket(8, 5, 1, std::string(40, 'x')), peer::Fault::CloseInBody) },
            "Fail adding new Container Log" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Takes the place of the sample handler for this command; each case scripts the command it
        // uses.
        peer_.SetReply(8, c.modify ? 10 : 5, c.script);
        TfrmNewLogEditor* e = c.modify ? Changing(9) : Editor();
        e->etTitle->setText("Kept title");
        e->Surface->RichViewEdit1->insertPlainText("Kept text");
        // Matters for the changes, which open log 9: the cached body must still be the stored one
        // afterwards, not the edited text that failed to go out.
        const std::string cached = testsupport::ReadFileBytes(LogFolder(9) + "logs_body.dat");
        e->show();
        const size_t boxes = boxes_.Boxes().size();
        e->btnSubmitClick();
        EXPECT_EQ(e->LastRunResult(), TTransThread::resFailed);
        ASSERT_EQ(boxes_.Boxes().size(), boxes + 1);
        EXPECT_EQ(boxes_.Boxes().back().caption, "Error");
        EXPECT_EQ(boxes_.Boxes().back().text, c.message);
        EXPECT_TRUE(e->isVisible());
        EXPECT_FALSE(e->Busy());
        EXPECT_TRUE(e->btnSubmit->isEnabled());
        EXPECT_EQ(e->etTitle->text(), "Kept title");
        EXPECT_TRUE(e->Surface->RichViewEdit1->toPlainText().contains("Kept text"));
        EXPECT_TRUE(ctrl_.updates.empty());
        EXPECT_EQ(testsupport::ReadFileBytes(LogFolder(9) + "logs_body.dat"), cached);
        // The first number after the samples, which a new log would have been given. A folder
        // there would mean that a failed log was cached.
        EXPECT_FALSE(fs::exists(LogFolder(peer::sample::SampleLogCount + 1)));
        // Nothing else closes an editor whose submission failed, and the next case needs a fresh
        // one.
        delete e;
    }
}

TEST_F(NetLogSubmit, ASilentServerCancelledLeavesEverythingEntered) {
    // An empty script accepts the request and sends no reply, so the client waits until it is
    // cancelled.
    peer_.SetReply(8, 5, {});
    TfrmNewLogEditor* e = Editor();
    e->etTitle->setText("Waiting");
    e->AddAttachments({ QString::fromStdString(LocalFile("a.txt", "a")) });
    e->show();
    // Has to exist before the click, which returns only when the run has ended.
    nettest::CancelWhenAsked cancel(peer_, 1);
    e->btnSubmitClick();
    EXPECT_EQ(e->LastRunResult(), TTransThread::resCancelled);
    EXPECT_TRUE(e->isVisible());
    EXPECT_FALSE(e->Busy());
    EXPECT_EQ(e->etTitle->text(), "Waiting");
    EXPECT_EQ(e->AttachRows().size(), 1u);
    EXPECT_TRUE(ctrl_.updates.empty());
}

TEST_F(NetLogSubmit, BadInputIsRefusedBeforeAnythingIsSent) {
    // One editor serves all cases, which also shows that a refusal leaves it fit for the next
    // attempt.
    TfrmNewLogEditor* e = Editor();
    const std::string path = LocalFile("gone.txt", "g");
    e->AddAttachments({ QString::fromStdString(path) });
    struct Case {
        QString title;
        bool removeFile;
        std::string asked; // by the window
        std::string box; // by the worker
    };
    // The missing file must come last, since it is removed for good. A title of three blanks
    // counts as empty once trimmed.
    const Case cases[] = {
        { "   ", false, "Error: Please Insert Container Log Title", "" },
        { QString::fromUtf8("Plan \u4e00"), false, "Error: ", "" },
        { "Missing file", true, "", "Error: Can not read file (" + path + ")" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        asked_.clear();
        e->etTitle->setText(c.title);
        if (c.removeFile) {
            fs::remove(path);
        }
        const size_t boxes = boxes_.Boxes().size();
        const int connections = peer_.Connections();
        e->btnSubmitClick();
        // No new connection: the window refuses a bad title, and the sending run finds the
        // unreadable file before it connects.
        EXPECT_EQ(peer_.Connections(), connections);
        if (c.asked.empty()) {
            EXPECT_TRUE(asked_.empty());
        } else {
            ASSERT_EQ(asked_.size(), 1u);
            // rfind from position 0 tests the beginning only, so "Error: " accepts whatever
            // explanation follows.
            EXPECT_EQ(asked_[0].rfind(c.asked, 0), 0u) << asked_[0];
        }
        if (!c.box.empty()) {
            ASSERT_EQ(boxes_.Boxes().size(), boxes + 1);
            EXPECT_EQ(BoxTexts().back(), c.box);
        }
        // The row stays even when its file is gone, so the person can see which one was meant.
        EXPECT_EQ(e->AttachRows().size(), 1u);
    }
}

TEST_F(NetLogSubmit, ModifyChecksTheLogAndTakesTheServersNewerOne) {
    ClientConfig->LogRule = "9";
    ASSERT_EQ(logs_->LoadPage(&ctrl_.Task(), 1, nullptr), 0);
    int row = -1;
    for (int i = 0; i < logs_->lvLogs->topLevelItemCount(); ++i) {
        if (logs_->lvLogs->topLevelItem(i)->text(1) == "6") {
            row = i;
        }
    }
    ASSERT_GE(row, 0);
    logs_->lvLogs->topLevelItem(row)->setSelected(true);
    logs_->lvLogs->setCurrentItem(logs_->lvLogs->topLevelItem(row));
    // The server changed the log meanwhile.
    peer::SampleLog changed = store_->Logs(LogsTaskNo)[5];
    changed.title = "Design note 6, revised";
    changed.updated = "20240412090000";
    // Written straight into the store after the list was loaded, so the row the client shows is
    // now older than the peer's log.
    store_->Write(LogsTaskNo, changed, peer::PlainBodyRecord("Revised text"));
    logs_->ModifyLog();
    // Before opening the editor the client asks the peer about the log with (8,43). The answer
    // leads to the question below, and accepting it fetches the newer body.
    ASSERT_EQ(Requests(43).size(), 1u);
    const auto fields = peer::ParseRecord(Requests(43)[0].params.value_or(""));
    ASSERT_TRUE(fields);
    std::vector<std::string> names;
    for (const peer::Field& f : *fields) {
        names.push_back(f.name);
    }
    EXPECT_EQ(
        names, (std::vector<std::string> { "PRJNO", "PARENT", "TASKNO", "LOGNO", "MANIFEST" }));
    ASSERT_FALSE(boxes_.Boxes().empty());
    EXPECT_EQ(boxes_.Boxes()[0].text,
        "Server has more recent log!\r\nWould you like to get more recent log?");
    // ModifyLog creates the window itself, so it is looked up among the top-level widgets; the
    // first editor found is kept, and TearDown deletes it.
    TfrmNewLogEditor* opened = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        opened = opened ? opened : qobject_cast<TfrmNewLogEditor*>(w);
    }
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->etTitle->text(), "Design note 6, revised");
    EXPECT_TRUE(opened->Surface->RichViewEdit1->toPlainText().contains("Revised text"));
    EXPECT_EQ(opened->Mode(), TLogEditMode::Modify);
    // Design note 6 has two replies: its kind stays.
    EXPECT_EQ(logs_->ReplyCount(), 2);
    EXPECT_FALSE(opened->rdoManifest->isEnabled());
}

TEST_F(NetLogSubmit, ARichBodyComesBackUnchanged) {
    const std::string original = store_->Body(peer::sample::RichLogNo);
    // The sample document is committed: a body without it is a broken fixture.
    const auto fields = peer::ParseRecord(original);
    // The first field of a body record is its version; the add test expects the same 1 from the
    // client.
    ASSERT_TRUE(fields && !fields->empty() && (*fields)[0].AsInt() == 1)
        << "the sample body lacks tests/fixtures/sample.rvf";
    TfrmNewLogEditor* e = Changing(peer::sample::RichLogNo);
    e->btnSubmitClick();
    ASSERT_EQ(ctrl_.updates.size(), 1u);
    // What the server holds now opens for modifying as the first body did.
    const auto document = [](const std::string& record) {
        TRichViewEdit view;
        plat::MemoryStream bytes(record);
        TStreamData stream(bytes);
        EXPECT_EQ(ReadLogBody(stream, view.Model()), TLogBodyStatus::Whole);
        view.Format();
        view.UpdateModel();
        plat::MemoryStream rvf;
        view.Model().WriteRvfStream(rvf);
        return std::make_pair(rvf.Bytes(), view.toPlainText());
    };
    // The stored records are not compared directly, since their content field is compressed. Both
    // are read, laid out and written again in the same way, so a difference comes from the
    // document and not from its packing.
    const auto before = document(original);
    const auto after = document(store_->Body(peer::sample::RichLogNo));
    // Without this, two empty documents would pass as equal.
    EXPECT_FALSE(before.second.isEmpty());
    EXPECT_EQ(after.second, before.second);
    EXPECT_EQ(after.first, before.first);
}

} // namespace

namespace {

TEST_F(NetLogSubmit, AClosedLogsTabIsLeftAloneAfterTheSubmission) {
    QPointer<TfrmNewLogEditor> e = Editor();
    e->etTitle->setText("Orphan");
    // The editor was given a pointer to this list, and must notice that it is gone. The submission
    // still runs to its end, but the task tree hears nothing because the news goes through the
    // list. TearDown's own reset then finds the pointer empty.
    logs_.reset();
    e->btnSubmitClick();
    EXPECT_EQ(e->LastRunResult(), TTransThread::resDone);
    EXPECT_TRUE(ctrl_.updates.empty());
    EXPECT_TRUE(!e || !e->isVisible());
    EXPECT_EQ(Requests(5).size(), 1u);
}

// An editor belongs to the sign-in that opened it: at the sign-out it asks whether to save the
// draft and closes; kept open (Cancel), it sends nothing under the next user's sign-in. (One
// still sending at the sign-out stays open, its run cancelled.)
TEST_F(NetLogSubmit, AnEditorOfAnEndedSignInClosesWithTheSaveQuestionAndSendsNothing) {
    const struct {
        const char* name;
        bool modify;
        QMessageBox::StandardButton answer;
        bool staysOpen;
    } cases[] = {
        { "new log, draft discarded", false, QMessageBox::No, false },
        { "new log, kept open", false, QMessageBox::Cancel, true },
        { "change, kept open", true, QMessageBox::Cancel, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<TfrmNewLogEditor> e = c.modify ? Changing(2) : Editor();
        e->show();
        e->etTitle->setText("Draft of alice");
        // Sent as key events, as a person types, so the draft differs from what was opened and
        // there is something to save.
        QTest::keyClicks(e->Surface->RichViewEdit1, "typed by alice");
        std::vector<std::string> asked;
        // Replaces the fixture's recorder with this case's answer. It refers to variables of this
        // loop pass, so the editor must not outlive the pass; the delete further down sees to
        // that.
        e->Ask = [&](QMessageBox::Icon, const QString& caption, const QString& text,
                     QMessageBox::StandardButtons) {
            asked.push_back(caption.toStdString() + ": " + text.toStdString());
            return c.answer;
        };
        // Adds and changes are counted together because the cases use both commands.
        const size_t sent = Requests(5).size() + Requests(10).size();
        EndSessionWindows();
        // bob signs in on the same client.
        main_->UserNo = peer::sample::BobNo;
        main_->UserID = "bob";
        // The editor closes between events, asking first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.empty(); }, testsupport::kHangGuardMs))
            << "no save question at the sign-out";
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].rfind("Confirm: Save changes to ", 0), 0u) << asked[0];
        EXPECT_EQ(!e.isNull() && e->isVisible(), c.staysOpen);
        if (e) {
            // The handler is also called directly, because a disabled button alone would not show
            // that the submission itself refuses.
            EXPECT_FALSE(e->btnSubmit->isEnabled());
            e->btnSubmitClick();
        }
        EXPECT_EQ(Requests(5).size() + Requests(10).size(), sent) << "sent under bob's sign-in";
        // Deleting null is harmless when the editor has already gone. Alice is then signed in
        // again, as the next case opens its editor in her name.
        delete e.data();
        main_->UserNo = peer::sample::AliceNo;
        main_->UserID = "alice";
    }
}

TEST_F(NetLogSubmit, AModifyWhoseCheckOrNewerBodyFailsOpensNoEditor) {
    struct Case {
        const char* name;
        peer::Script check; // empty: the sample's answer
        peer::Script content;
        std::string box;
    };
    const auto status = [](uint16_t sub, int8_t s) {
        return peer::Script { peer::Step::Reply(peer::ReplyPacket(8, sub, s, std::nullopt)) };
    };
    const Case cases[] = {
        { "not signed in", status(43, -34), {}, "Login Error" },
        { "log gone", status(43, -41), {}, "Error" },
        { "newer body not loaded", {}, status(7, -2),
            "The more recent log could not be loaded, so it is not opened for modifying.\nPlease "
            "try again." },
    };
    // Loaded once, before the cases, so the row keeps its first update time while each case writes
    // a newer one.
    ASSERT_EQ(logs_->LoadPage(&ctrl_.Task(), 1, nullptr), 0);
    peer::SampleLog changed = store_->Logs(LogsTaskNo)[5];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A scripted reply stays in force, so the case without one must install the sample
        // handlers again; otherwise it would meet the previous case's -41 and never reach the
        // newer body.
        if (!c.check.empty()) {
            peer_.SetReply(8, 43, c.check);
        } else {
            peer::InstallSampleLogEdits(peer_, store_);
        }
        // (8,7) fetches a log's body. It fails only in the last case, where the check itself
        // succeeds.
        if (!c.content.empty()) {
            peer_.SetReply(8, 7, c.content);
        }
        logs_->lvLogs->clearSelection();
        for (int i = 0; i < logs_->lvLogs->topLevelItemCount(); ++i) {
            if (logs_->lvLogs->topLevelItem(i)->text(1) == "6") {
                logs_->lvLogs->topLevelItem(i)->setSelected(true);
            }
        }
        // Switches between two times, so each write differs from the one before: the cases get the
        // 12th, the 13th and the 12th, all later than the time in the loaded list.
        changed.updated = changed.updated == "20240412090000" ? "20240413090000" : "20240412090000";
        store_->Write(LogsTaskNo, changed, peer::PlainBodyRecord("Revised"));
        logs_->ModifyLog();
        ASSERT_FALSE(boxes_.Boxes().empty());
        // The last box counts, because in the case of the newer body the question about the more
        // recent log comes before the failure.
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            EXPECT_EQ(qobject_cast<TfrmNewLogEditor*>(w), nullptr);
        }
    }
}

} // namespace

namespace {

// The third case shows that a new log does not turn a search on that was already off.
TEST_F(NetLogSubmit, ANewLogSwitchesTheLogSearchOffAndAReplyKeepsIt) {
    struct Case {
        int32_t ref; // 0 a new log, else a reply
        bool searching;
        bool searchingAfter;
    };
    for (const Case c :
        { Case { 0, true, false }, Case { 7, true, true }, Case { 0, false, false } }) {
        SCOPED_TRACE(std::to_string(c.ref) + (c.searching ? " searching" : ""));
        // SearchOption gives access to the list's own setting, so this is what the reload after
        // the submission will use.
        logs_->SearchOption().Enabled = c.searching;
        const size_t lists = nettest::RequestsOf(peer_, 8, 6).size();
        TfrmNewLogEditor* e = Editor(c.ref, c.ref ? 1 : 0);
        e->etTitle->setText("Found or not");
        e->btnSubmitClick();
        EXPECT_EQ(e->LastRunResult(), TTransThread::resDone);
        EXPECT_EQ(logs_->SearchOption().Enabled, c.searchingAfter);
        const std::vector<peer::Packet> sent = nettest::RequestsOf(peer_, 8, 6);
        // Exactly one reload follows each submission, so the last request is the one made after
        // the search setting was decided.
        ASSERT_EQ(sent.size(), lists + 1);
        const auto fields = peer::ParseRecord(sent.back().params.value_or(""));
        ASSERT_TRUE(fields);
        // Only a list without a search asks for the deleted logs.
        EXPECT_EQ(peer::FindNamed(*fields, "DEL_DATE") != nullptr, !c.searchingAfter);
    }
}

} // namespace

namespace {

// Refresh alone would leave the list on the page it showed: the log just written is
// looked for on its own page and shown.
TEST_F(NetLogSubmit, TheListGoesToThePageOfTheLogJustWritten) {
    // At 20 rows a page, page 3 holds rows 41 to 60 and page 2 rows 21 to 40. The new log goes to
    // the end of the list, so it does not move thread 36 for the second case.
    struct Case {
        int32_t ref; // 0 a new log, else a reply to that thread
        int32_t page; // where the sample server puts it, 20 rows a page
    };
    for (const Case c : { Case { 0, 3 }, Case { 36, 2 } }) {
        SCOPED_TRACE(c.ref);
        // Going back to page 1 for each case makes sure that the page seen afterwards was chosen
        // by the submission and not left over from the case before.
        ASSERT_EQ(logs_->LoadPage(&ctrl_.Task(), 1, nullptr), 0);
        ASSERT_EQ(logs_->Pages().CurrentPage, 1);
        TfrmNewLogEditor* e = Editor(c.ref, c.ref ? 1 : 0);
        e->etTitle->setText("Where it lands");
        e->btnSubmitClick();
        ASSERT_EQ(e->LastRunResult(), TTransThread::resDone);
        ASSERT_FALSE(ctrl_.updates.empty());
        EXPECT_EQ(logs_->Pages().CurrentPage, c.page);
        // The right page is not enough: the log just written must also be the current one.
        EXPECT_EQ(logs_->CurrentLogNo(), ctrl_.updates.back().LogNo);
    }
}

} // namespace
