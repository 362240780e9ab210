/*
 * Checks how the Logs tab lists, downloads, opens, queues and submits the attachments of one log,
 * against a scripted peer whose received requests can be read back. A test starts with the log
 * AttachLogNo selected, acts through the tab's handlers, waits with RunsEnded until the transfer
 * windows are gone, and then compares files on disk, message boxes and requests. The local folder
 * Files() is the shared state: what lies there decides an entry's colour and whether a double
 * click has to fetch first. Tests that put a copy there by hand select another log and come back,
 * so that the list is built anew from the folder.
 */
#include "client/detail/srcLogAttachments.h"

#include "client/detail/srcOverwrite.h"
#include "client/session/srcAlert.h"
#include "foundation/Unit_FileDir.h"
#include "platform/core/FileTime.h"
#include "tests/client/CtrlMainServicesDouble.h"
#include "tests/client/LogsTabFixture.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Stands in for the desktop's file handler: what the client asked to open.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its slot name, so the class needs Q_OBJECT and the moc include
    // further down. The registration holds for the whole process.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Ends the process-wide registration together with the object, so that the next test can
    // register its own.
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    std::vector<std::string> paths;

public slots:
    // toLocalFile drops the scheme, so an entry compares directly with a plain path such as
    // Files() + "notes.txt".
    void open(const QUrl& url) { paths.push_back(url.toLocalFile().toStdString()); }
};

// The main window's parts the Logs tab asks for here: its desktop alerts.
class AlertingParts : public CtrlMainServicesDouble {
public:
    // Hands out the address of a member, so this object has to outlive whatever the client does
    // with its alerts.
    TAlerts* DesktopAlerts() override { return &alerts; }

    TAlerts alerts { QRect(0, 0, 1280, 900), QRect(0, 0, 1280, 860) };
};

// The fixture for one log's attachments. opened_ is built before SetUp runs, so a file URL opened
// at any point of a test lands there and not on the desktop; each test gets a new fixture and
// starts with an empty list of paths.
class NetLogAttachments : public LogChangesFixture {
protected:
    // The base goes first, because Show needs the tab and its loaded rows. A fatal failure in here
    // keeps the test body from running.
    void SetUp() override {
        LogChangesFixture::SetUp();
        Show(peer::sample::AttachLogNo);
    }
    // Selects one log the way a user would. Clearing the selection first makes setSelected a real
    // change, even for the row that was selected already. The assertion keeps a negative row away
    // from topLevelItem, but it leaves only Show; the caller goes on.
    void Show(int32_t logNo) {
        logs_->lvLogs->clearSelection();
        ASSERT_GE(RowOf(logNo), 0);
        logs_->lvLogs->topLevelItem(RowOf(logNo))->setSelected(true);
    }
    QTreeWidget& List() const { return *logs_->lvAttachFiles; }
    // Reads the first column from top to bottom, so a comparison with the result checks the order
    // as well as the names.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < List().topLevelItemCount(); ++i) {
            names.push_back(List().topLevelItem(i)->text(0).toStdString());
        }
        return names;
    }
    // Matches the whole name with its case, so "sketch.png" does not find "SKETCH.png". Gives null
    // when nothing matches; a caller that uses the item at once relies on the name being listed.
    QTreeWidgetItem* Item(const char* name) const {
        const auto found = List().findItems(QString::fromLatin1(name), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Ends in a slash, so that a file name can be appended directly.
    std::string Files() const { return LogFolder(peer::sample::AttachLogNo) + "files/"; }
    struct SampleFile {
        std::string content;
        int32_t date = peer::sample::SampleFileDate;
        // Derived from the content, so the two cannot drift apart.
        int64_t size() const { return static_cast<int64_t>(content.size()); }
    };
    // The content comes from the store at the time of the call, but the date is the constant
    // SampleFileDate. A file with another date, like the a.txt that a test sends itself, has to be
    // compared with its own.
    SampleFile Sample(const std::string& name) const {
        return { store_->File(peer::sample::AttachLogNo, name) };
    }
    // Gives the log other attachments; each file's content is its name's first letter.
    void SetFiles(const std::vector<std::string>& names, size_t keep = 0) {
        // log is a copy, so its new file list counts only once Write has put it back. The client
        // learns nothing of the change until it loads the page or reloads the list.
        for (peer::SampleLog log : store_->Logs(peer::sample::LogsTaskNo)) {
            if (log.no != peer::sample::AttachLogNo) {
                continue;
            }
            // A keep above zero wins over names: the first keep entries stay and the rest go. It
            // must not exceed the present count, since resize would then append empty entries.
            if (keep > 0) {
                log.files.resize(keep);
            } else {
                log.files.clear();
                for (const std::string& name : names) {
                    log.files.emplace_back(name, 2);
                    // Both forms are two bytes long, like the 2 given with the name: "ok.txt"
                    // holds "o!", and the empty name, which has no first letter, holds "--".
                    store_->SetFile(log.no, name, name.empty() ? "--" : name.substr(0, 1) + "!");
                }
            }
            // The body is passed back as it was, so only the attachments differ.
            store_->Write(peer::sample::LogsTaskNo, log, store_->Body(log.no));
        }
    }
    // Makes a copy that the tab takes as current: the content and the date are both the sample's.
    // The date has to be set after the writing, because writing gives the file the present time.
    void PutCurrentCopy(const std::string& name) {
        fs::create_directories(Files());
        ASSERT_TRUE(testsupport::WriteFileBytes(Files() + name, Sample(name).content));
        ASSERT_EQ(SetFileAge(Files() + name, Sample(name).date), 0);
    }
    // Waits until every transfer window has gone.
    bool RunsEnded() {
        // qWaitFor keeps the event loop turning, so the transfers can go on meanwhile. It gives
        // false after ten seconds, and true at once when no window is up, so it also fits a click
        // that started nothing.
        return QTest::qWaitFor([] { return nettest::LiveProgressWindows().empty(); }, 10000);
    }
    // Lists the FILE field of the download requests in the order the peer got them. It covers the
    // whole test so far, so a loop has to compare with the count it had before.
    std::vector<std::string> Fetched() const {
        std::vector<std::string> names;
        for (const peer::Packet& p : nettest::RequestsOf(peer_, 8, 8, 0)) {
            const auto fields = peer::ParseRecord(p.params.value_or(std::string()));
            names.push_back(peer::FindNamed(*fields, "FILE")->AsText());
        }
        return names;
    }
    // Finds names that begin with ".~": rfind with position 0 can match only at the start, so
    // ".~partial" counts and "notes.txt" does not. The folder must exist, or directory_iterator
    // throws.
    std::vector<std::string> TempFiles(const std::string& folder) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind(".~", 0) == 0) {
                found.push_back(entry.path().string());
            }
        }
        return found;
    }
    QString Local(const std::string& path) const { return QString::fromStdString(path); }
    // Puts the file under "outside", apart from the log's own folder. It checks with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    std::string MakeFile(const std::string& name, const std::string& content) {
        const std::string path = dir_.file("outside/" + name);
        fs::create_directories(dir_.file("outside"));
        EXPECT_TRUE(testsupport::WriteFileBytes(path, content));
        return path;
    }

    OpenedFiles opened_;
};

} // namespace

// Grey stands for an attachment without a local copy and black for one with a current copy; the
// same entry is checked in both states.
TEST_F(NetLogAttachments, ListSortsTheFilesAndTrashesStaleCopies) {
    EXPECT_EQ(Names(), (std::vector<std::string> { "notes.txt", "sketch.png", "summary.rtf" }));
    EXPECT_EQ(Item("notes.txt")->text(1), "1 KB");
    EXPECT_EQ(Item("notes.txt")->foreground(0).color(), QColor(192, 192, 192));
    // A current copy, one the user changed, and one of a download under way.
    PutCurrentCopy("notes.txt");
    // Neither the content nor the date is the sample's, so this copy is not current and goes to
    // the trash.
    ASSERT_TRUE(testsupport::WriteFileBytes(Files() + "sketch.png", "edited"));
    // The ".~" at the start is what spares this file, though no attachment has its name.
    ASSERT_TRUE(testsupport::WriteFileBytes(Files() + ".~partial", "x"));
    // The list and the clearing out follow the selection, so the tab has to leave the log and come
    // back before the new files count.
    Show(7);
    Show(peer::sample::AttachLogNo);
    EXPECT_EQ(Item("notes.txt")->foreground(0).color(), QColor(Qt::black));
    EXPECT_TRUE(fs::exists(Files() + "notes.txt"));
    EXPECT_FALSE(fs::exists(Files() + "sketch.png"));
    // The trash is looked for below the fixture's own directory.
    EXPECT_TRUE(fs::exists(dir_.path() + "/.local/share/Trash/files/sketch.png"));
    EXPECT_TRUE(fs::exists(Files() + ".~partial"));
    EXPECT_TRUE(logs_->Attach().btnDownAllFiles->isEnabled());
    EXPECT_TRUE(logs_->Attach().btnAddAttachFile->isEnabled());
    // Nothing is queued yet, so there is nothing to submit.
    EXPECT_FALSE(logs_->Attach().btnSubmitAttachFiles->isEnabled());
}

TEST_F(NetLogAttachments, DownloadsLandWithTheirDatesAndAnIdenticalCopyAsks) {
    PutCurrentCopy("notes.txt");
    Show(7);
    Show(peer::sample::AttachLogNo);
    std::string question;
    // The answer is arranged before the click, since the dialog comes up while the download is
    // running. Skipping keeps the copy and sends no request for it.
    nettest::WhenModalShows([&question](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmOverwrite*>(modal);
        ASSERT_NE(dialog, nullptr);
        question = dialog->lblName->text().toStdString();
        dialog->btnSkip->click();
    });
    logs_->btnDownAllFilesClick();
    ASSERT_TRUE(RunsEnded());
    EXPECT_EQ(question, "This folder already contains a file named 'notes.txt'");
    // notes.txt is absent because its dialog was skipped; the other two follow in list order.
    EXPECT_EQ(Fetched(), (std::vector<std::string> { "sketch.png", "summary.rtf" }));
    for (const char* name : { "notes.txt", "sketch.png", "summary.rtf" }) {
        EXPECT_EQ(testsupport::ReadFileBytes(Files() + name), Sample(name).content) << name;
        EXPECT_EQ(GetFileAge(Files() + name), Sample(name).date) << name;
        // Downloaded files must not be executable for their owner.
        EXPECT_EQ(fs::status(Files() + name).permissions() & fs::perms::owner_exec, fs::perms::none)
            << name;
        EXPECT_EQ(Item(name)->foreground(0).color(), QColor(Qt::black)) << name;
    }
    EXPECT_TRUE(TempFiles(Files()).empty());
    EXPECT_TRUE(boxes_.Boxes().empty());
    // The request is compared byte for byte, so the order and the type of the fields count too.
    // The last request is the one for summary.rtf, the last entry of the list.
    peer::RecordWriter fetch;
    fetch.Integer(peer::sample::ApolloPrjNo, "PRJNO").Integer(peer::sample::ApolloPrjNo, "PARENT");
    fetch.Integer(peer::sample::LogsTaskNo, "TASKNO")
        .Integer(peer::sample::AttachLogNo, "LOGNO")
        .Short("summary.rtf", "FILE");
    EXPECT_EQ(nettest::RequestsOf(peer_, 8, 8, 0).back().params, fetch.Bytes());
}

// Unlike the identical copy above, this file differs from the attachment. No dialog is answered
// here: the old file moves to the trash and the new one takes its name.
TEST_F(NetLogAttachments, ADifferentFileInAChosenFolderGoesToTheTrash) {
    const std::string folder = dir_.file("chosen") + "/";
    fs::create_directories(folder);
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + "notes.txt", "the user's own notes"));
    Item("notes.txt")->setSelected(true);
    logs_->DownloadAttachments(true, folder);
    ASSERT_TRUE(RunsEnded());
    EXPECT_EQ(testsupport::ReadFileBytes(folder + "notes.txt"), Sample("notes.txt").content);
    EXPECT_EQ(testsupport::ReadFileBytes(dir_.path() + "/.local/share/Trash/files/notes.txt"),
        "the user's own notes");
    // The log's own folder was not touched.
    EXPECT_FALSE(fs::exists(Files() + "notes.txt"));
}

// The person's own copy in the folder goes to the trash only once its replacement has come
// whole: while the file still comes, and after a download that broke off, it stands where it
// was and the trash holds nothing of it.
TEST_F(NetLogAttachments, AReplacedCopyGoesToTheTrashOnlyOnceTheDownloadIsWhole) {
    const std::string folder = dir_.file("chosen") + "/";
    const std::string trashed = dir_.path() + "/.local/share/Trash/files/notes.txt";
    const std::string own = "the user's own notes";
    struct Case {
        const char* name;
        bool whole;
    };
    for (const Case c : { Case { "broken off", false }, Case { "whole", true } }) {
        SCOPED_TRACE(c.name);
        // Each case starts without a trash, so that what is found there later can come only from
        // this case.
        fs::remove_all(dir_.path() + "/.local/share/Trash");
        fs::create_directories(folder);
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + "notes.txt", own));
        // 65536 bytes of a letter that differs per case, so that one case's file cannot pass for
        // the other's.
        const std::string content(1 << 16, c.whole ? 'w' : 'b');
        // The frame is encoded once and then cut in two: the responder sends the first half and
        // the test itself decides about the second.
        const std::string frame = peer::EncodeFrame(content, 0, false);
        // The responder is called after this statement and stays installed, so it takes its own
        // copy of frame and not a reference to the loop's local.
        peer_.SetResponder(8, 8, [this, frame](const peer::Packet& request) {
            peer::RecordWriter w;
            w.Integer(Sample("notes.txt").date, "AGE");
            // Half the file, and the server holds until the test lets it go on.
            return peer::Script { peer::Step::Reply(peer::ReplyTo(request, 1, w.Bytes())),
                peer::Step::Raw(frame.substr(0, frame.size() / 2)) };
        });
        // Fetched also counts the earlier case, so the wait below looks for growth and not for a
        // fixed number.
        const std::size_t fetched = Fetched().size();
        Item("notes.txt")->setSelected(true);
        logs_->DownloadAttachments(true, folder);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Fetched().size() > fetched; }, testsupport::kHangGuardMs));
        // Half of it has come: the old copy stays.
        EXPECT_EQ(testsupport::ReadFileBytes(folder + "notes.txt"), own);
        EXPECT_FALSE(fs::exists(trashed));
        // The peer numbers its connections from 0, so the newest one, here the download's, is the
        // count less one.
        const int connection = peer_.Connections() - 1;
        if (c.whole) {
            // Starts exactly where the first half ended, so no byte is lost or sent twice, also
            // when the frame's length is odd.
            peer_.Send(connection, { peer::Step::Raw(frame.substr(frame.size() / 2)) });
        } else {
            // The connection ends with half a frame delivered, which must count as a failed
            // download and not as a short file.
            peer_.Close(connection);
        }
        ASSERT_TRUE(RunsEnded());
        EXPECT_EQ(testsupport::ReadFileBytes(folder + "notes.txt"), c.whole ? content : own);
        EXPECT_EQ(fs::exists(trashed), c.whole);
        if (c.whole) {
            EXPECT_EQ(testsupport::ReadFileBytes(trashed), own);
        }
        // Neither ending may leave a partly written file in the folder the user chose.
        EXPECT_TRUE(TempFiles(folder).empty());
    }
}

// The list is fetched in order and the second file breaks off: the first stays, the second gets no
// name on disk and the third is not asked for.
TEST_F(NetLogAttachments, ADropInAFileFrameKeepsTheEarlierFilesAndLeavesNoTrace) {
    peer_.SetResponder(8, 8, [this](const peer::Packet& request) {
        const auto fields = peer::ParseRecord(request.params.value_or(std::string()));
        const std::string name = peer::FindNamed(*fields, "FILE")->AsText();
        peer::RecordWriter w;
        w.Integer(Sample(name).date, "AGE");
        // The reply itself arrives whole for each file; the connection closes only within the body
        // of sketch.png.
        const peer::Fault fault
            = name == "sketch.png" ? peer::Fault::CloseInBody : peer::Fault::None;
        return peer::Script { peer::Step::Reply(peer::ReplyTo(request, 1, w.Bytes())),
            peer::Step::File(std::string(4096, 'p'), fault) };
    });
    logs_->btnDownAllFilesClick();
    ASSERT_TRUE(RunsEnded());
    EXPECT_EQ(Fetched(), (std::vector<std::string> { "notes.txt", "sketch.png" }));
    EXPECT_TRUE(fs::exists(Files() + "notes.txt"));
    EXPECT_FALSE(fs::exists(Files() + "sketch.png"));
    EXPECT_FALSE(fs::exists(Files() + "summary.rtf"));
    EXPECT_TRUE(TempFiles(Files()).empty());
    // One box for the whole run, not one for each file that is missing.
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Fail Download Container log File");
}

// A download's file has no name until it is whole: the folder of one stopped in the middle of
// its file holds nothing of it, so a process killed there leaves nothing behind.
TEST_F(NetLogAttachments, ADownloadInTheMiddleOfItsFileLeavesNothingInTheFolder) {
    // The folder is made by hand because both the probe below and TempFiles need it to exist.
    fs::create_directories(Files());
    // Not every file system can hold a file without a name. Where that is so, the check below
    // would say nothing about the client, so the test is skipped.
    if (!testsupport::TakesUnnamedFiles(Files())) {
        GTEST_SKIP() << "the file system of the temporary folder has no unnamed files";
    }
    peer_.SetResponder(8, 8, [this](const peer::Packet& request) {
        peer::RecordWriter w;
        w.Integer(Sample("notes.txt").date, "AGE");
        const std::string frame = peer::EncodeFrame(std::string(1 << 16, 'n'), 0, false);
        // Half the file, then the server holds.
        return peer::Script { peer::Step::Reply(peer::ReplyTo(request, 1, w.Bytes())),
            peer::Step::Raw(frame.substr(0, frame.size() / 2)) };
    });
    logs_->btnDownAllFilesClick();
    // The request for the first entry, notes.txt, has arrived; the peer then holds in the middle
    // of its file.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return Fetched().size() == 1; }, testsupport::kHangGuardMs));
    // The message is evaluated only when the check fails, so front is not called on an empty list.
    EXPECT_TRUE(TempFiles(Files()).empty()) << TempFiles(Files()).front();
    // Lets the held transfer end, as the run would otherwise wait for the second half.
    peer_.Close(peer_.Connections() - 1);
    ASSERT_TRUE(RunsEnded());
    EXPECT_FALSE(fs::exists(Files() + "notes.txt"));
    EXPECT_TRUE(TempFiles(Files()).empty());
}

TEST_F(NetLogAttachments, NamesThatLeaveTheFolderAreListedButNeverFetched) {
    // "../x" climbs out of the folder, "a/b" needs a folder below it and the empty name would mean
    // the folder itself. Only "ok.txt" is a plain name.
    SetFiles({ "../x", "a/b", "", "ok.txt" });
    // The store was changed behind the tab's back; loading the page makes the client read the new
    // list.
    ASSERT_EQ(logs_->LoadPage(task_, 1, nullptr), 0);
    Show(peer::sample::AttachLogNo);
    EXPECT_EQ(List().topLevelItemCount(), 4);
    logs_->btnDownAllFilesClick();
    ASSERT_TRUE(RunsEnded());
    EXPECT_EQ(Fetched(), std::vector<std::string> { "ok.txt" });
    ASSERT_FALSE(boxes_.Boxes().empty());
    EXPECT_NE(boxes_.Boxes()[0].text.find("../x"), std::string::npos);
    // This is the place to which Files() + "../x" would lead.
    EXPECT_FALSE(fs::exists(LogFolder(peer::sample::AttachLogNo) + "x"));
    EXPECT_FALSE(fs::exists(Files() + "a"));
    EXPECT_EQ(testsupport::ReadFileBytes(Files() + "ok.txt"), "o!");
    // Nor opened: a double click on one asks for nothing and opens nothing.
    List().setCurrentItem(Item("a/b"));
    logs_->lvAttachFilesDblClick();
    ASSERT_TRUE(RunsEnded());
    // Still the one request for ok.txt from before.
    EXPECT_EQ(Fetched().size(), 1u);
    EXPECT_TRUE(opened_.paths.empty());
}

TEST_F(NetLogAttachments, DoubleClickOpensACurrentCopyWithoutARequest) {
    PutCurrentCopy("notes.txt");
    Show(7);
    Show(peer::sample::AttachLogNo);
    List().setCurrentItem(Item("notes.txt"));
    logs_->lvAttachFilesDblClick();
    // No wait is needed before this: a current copy is opened within the click, without a
    // transfer.
    EXPECT_TRUE(Fetched().empty());
    EXPECT_EQ(opened_.paths, std::vector<std::string> { Files() + "notes.txt" });
    // One without a copy is fetched first, then opened.
    List().setCurrentItem(Item("summary.rtf"));
    logs_->lvAttachFilesDblClick();
    ASSERT_TRUE(RunsEnded());
    EXPECT_EQ(Fetched(), std::vector<std::string> { "summary.rtf" });
    EXPECT_EQ(opened_.paths.back(), Files() + "summary.rtf");
    // Opens the folder itself, so the path ends in the slash of Files().
    logs_->OpenDownloadFolder();
    EXPECT_EQ(opened_.paths.back(), Files());
}

// A type without a program of the desktop's: the user is told why nothing opened.
TEST_F(NetLogAttachments, AnAttachmentTheDesktopCannotOpenSaysWhy) {
    PutCurrentCopy("notes.txt");
    Show(7);
    Show(peer::sample::AttachLogNo);
    // Without the handler the URL goes to the desktop's own service, which is expected to fail
    // here. The removal is repeated when opened_ is destroyed, which does no harm.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    List().setCurrentItem(Item("notes.txt"));
    logs_->lvAttachFilesDblClick();
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].caption, "Error");
    const std::string text = boxes_.Boxes()[0].text;
    // Only the first line is fixed. The reason after it may differ between systems, so it merely
    // must not be empty.
    const std::string first = "Can not open file (" + Files() + "notes.txt)\n";
    EXPECT_EQ(text.substr(0, first.size()), first) << text;
    EXPECT_GT(text.size(), first.size()) << "no reason given";
}
TEST_F(NetLogAttachments, QueueingADuplicateAsksOnceAndNoQueuesNothing) {
    const std::string notes = MakeFile("notes.txt", "new notes");
    // The case differs from the listed "sketch.png" on purpose: names that differ only in case
    // count as the same file.
    const std::string sketch = MakeFile("SKETCH.png", "new sketch");
    const std::string extra = MakeFile("extra.txt", "extra");
    boxes_.AnswerNo(true);
    // "No" drops the whole call: extra.txt is no duplicate, yet it is not queued either.
    logs_->AddFilesToQueue({ Local(notes), Local(extra) });
    EXPECT_EQ(Names(), (std::vector<std::string> { "notes.txt", "sketch.png", "summary.rtf" }));
    EXPECT_FALSE(logs_->Attach().btnSubmitAttachFiles->isEnabled());
    boxes_.AnswerNo(false);
    logs_->AddFilesToQueue({ Local(notes), Local(sketch), Local(extra) });
    // Two calls, two boxes: the second call held two duplicates, notes.txt and SKETCH.png, and
    // asked once for both.
    ASSERT_EQ(boxes_.Boxes().size(), 2u);
    EXPECT_EQ(
        boxes_.Boxes()[1].text, "Same file has been uploaded already\nWould you like to replace?");
    // Replaced entries leave their old places. summary.rtf is the only one left of the old list,
    // and the queued files follow in the order they were given.
    EXPECT_EQ(Names(),
        (std::vector<std::string> { "summary.rtf", "notes.txt", "SKETCH.png", "extra.txt" }));
    EXPECT_EQ(Item("extra.txt")->checkState(0), Qt::Checked);
    EXPECT_TRUE(logs_->Attach().btnSubmitAttachFiles->isEnabled());
    // Bad input: a file that cannot be read is named and the others still come.
    logs_->AddFilesToQueue(
        { Local(dir_.file("outside/missing.txt")), Local(MakeFile("late.txt", "l")) });
    EXPECT_EQ(
        boxes_.Boxes().back().text, "Can not read file (" + dir_.file("outside/missing.txt") + ")");
    EXPECT_NE(Item("late.txt"), nullptr);
}

TEST_F(NetLogAttachments, SubmissionSendsTheChangesThenOneFramePerQueuedFile) {
    const std::string a = MakeFile("a.txt", "alpha");
    const std::string b = MakeFile("b.txt", "bravo!");
    logs_->AddFilesToQueue({ Local(a), Local(b) });
    Item("summary.rtf")->setSelected(true);
    logs_->QueueSelectedForDelete();
    EXPECT_EQ(logs_->DeleteQueue(), std::vector<std::string> { "summary.rtf" });
    // Taken before the click, so that the connections opened by the submission can be told from
    // the older ones.
    const int connections = peer_.Connections();
    logs_->btnSubmitAttachFilesClick();
    ASSERT_TRUE(boxes_.Boxes().empty()) << boxes_.Boxes()[0].text;
    // The worker's connection: the request, then the two files in list order.
    std::vector<peer::Received> journal;
    // Looks through the new connections for the one that opens with request 34, since the
    // submission need not be the only one to connect.
    for (int c = connections; c < peer_.Connections() && journal.empty(); ++c) {
        const auto j = peer_.Journal(c);
        if (!j.empty() && j[0].packet && j[0].packet->subCmd == 34) {
            journal = j;
        }
    }
    // One request and one frame for each queued file; the deletion travels inside the request and
    // has no frame.
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[1].content, 0);
    EXPECT_EQ(journal[1].Content(), "alpha");
    EXPECT_EQ(journal[2].Content(), "bravo!");
    peer::RecordWriter files;
    // After the count come name, size and date for each file; "alpha" has 5 bytes and "bravo!" 6.
    // The date is the one of the local file.
    files.Integer(2, "CNT")
        .Short("a.txt")
        .Integer(5)
        .Integer(GetFileAge(a))
        .Short("b.txt")
        .Integer(6)
        .Integer(GetFileAge(b));
    peer::RecordWriter gone;
    gone.Integer(1, "CNT").Short("summary.rtf");
    peer::RecordWriter expected;
    expected.Integer(peer::sample::ApolloPrjNo, "PRJNO")
        .Integer(peer::sample::ApolloPrjNo, "PARENT");
    expected.Integer(peer::sample::LogsTaskNo, "TASK_NO")
        .Integer(peer::sample::AttachLogNo, "LOG_NO");
    expected.Record(files.Bytes(), "NEW_FILES").Record(gone.Bytes(), "DEL_FILES");
    EXPECT_EQ(journal[0].packet->params.value_or(std::string()), expected.Bytes());
    // The list is the server's answer, and the cached body stays current under the new date.
    EXPECT_EQ(Names(), (std::vector<std::string> { "a.txt", "b.txt", "notes.txt", "sketch.png" }));
    EXPECT_FALSE(logs_->Attach().btnSubmitAttachFiles->isEnabled());
    const TTaskLogHead* head = logs_->Rows()[static_cast<size_t>(RowOf(peer::sample::AttachLogNo))];
    // File dates are kept in the DOS form, which counts in steps of two seconds, so the log's date
    // is converted before the two are compared.
    EXPECT_EQ(GetFileAge(LogFolder(peer::sample::AttachLogNo) + "logs_body.dat"),
        static_cast<int32_t>(*plat::DateTimeToDosDateTime(head->Updated)));
    EXPECT_EQ(task_->LastLogDate, head->Updated);
}

// Added from the Logs tab: the log's size is its body and every attachment, also after a
// Refresh, and a file comes back dated as it was sent.
TEST_F(NetLogAttachments, AddedFilesKeepTheirDatesAndCountInTheLogsSize) {
    // The content is longer than 65535 bytes, more than a 16-bit length could hold.
    const std::string a = MakeFile("a.txt", std::string(70000, 'a'));
    // In the DOS form the high word 0x5A6B is year 45 after 1980, month 3, day 11; the low word
    // 0x3C21 is 7 hours, 33 minutes and one step of two seconds.
    constexpr int32_t Sent = 0x5A6B3C21; // 2025-03-11 07:33:02
    ASSERT_EQ(SetFileAge(a, Sent), 0);
    logs_->AddFilesToQueue({ Local(a) });
    logs_->btnSubmitAttachFilesClick();
    ASSERT_TRUE(boxes_.Boxes().empty()) << boxes_.Boxes()[0].text;
    // The sum is built from the store and not from the client's numbers: the body, the new file
    // and the three sample files.
    int64_t total = static_cast<int64_t>(store_->Body(peer::sample::AttachLogNo).size());
    for (const char* name : { "a.txt", "notes.txt", "sketch.png", "summary.rtf" }) {
        total += static_cast<int64_t>(store_->File(peer::sample::AttachLogNo, name).size());
    }
    // Looks the row up anew at each call, because loading the page may replace the rows.
    const auto shownSize = [this] {
        return logs_->Rows()[static_cast<size_t>(RowOf(peer::sample::AttachLogNo))]->TotalSize;
    };
    EXPECT_EQ(shownSize(), total) << "the reply's size";
    ASSERT_EQ(logs_->LoadPage(task_, 1, nullptr), 0);
    EXPECT_EQ(shownSize(), total) << "after Refresh";

    Show(7);
    Show(peer::sample::AttachLogNo);
    Item("a.txt")->setSelected(true);
    logs_->btnDownSelFilesClick();
    ASSERT_TRUE(RunsEnded());
    EXPECT_EQ(testsupport::ReadFileBytes(Files() + "a.txt"), std::string(70000, 'a'));
    // The date set before the upload comes back; neither the time of the sending nor that of the
    // download may take its place.
    EXPECT_EQ(GetFileAge(Files() + "a.txt"), Sent);
}

TEST_F(NetLogAttachments, SubmissionStopsOnAMissingFileOrTooLargeATotal) {
    const std::string gone = MakeFile("gone.txt", "g");
    // The file is readable when it is queued and gone when it is submitted, so the submission has
    // to check again.
    logs_->AddFilesToQueue({ Local(gone) });
    fs::remove(gone);
    logs_->btnSubmitAttachFilesClick();
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Can not read file (" + gone + ")");
    // A stopped submission leaves the queue as it was.
    EXPECT_NE(Item("gone.txt"), nullptr);
    Item("gone.txt")->setSelected(true);
    // Takes the vanished file out again; otherwise the next submission would stop on it before the
    // size is looked at.
    logs_->QueueSelectedForDelete();

    // Sparse files: the attachments, the body and the new file add up to 1 GiB, then one more byte.
    int64_t listed = 0;
    for (const char* name : { "notes.txt", "sketch.png", "summary.rtf" }) {
        listed += Sample(name).size();
    }
    const int64_t body = static_cast<int64_t>(
        fs::file_size(LogFolder(peer::sample::AttachLogNo) + "logs_body.dat"));
    const std::string big = MakeFile("big.bin", "");
    // 1 GiB is 1073741824 bytes. Less the listed files and the body, plus 1, the new file brings
    // the total to 1073741825, one over the limit. resize_file sets the length without writing the
    // content.
    fs::resize_file(big, (int64_t(1) << 30) - listed - body + 1);
    logs_->AddFilesToQueue({ Local(big) });
    logs_->btnSubmitAttachFilesClick();
    // One byte over still rounds to 1.00, so both numbers in the message look alike.
    EXPECT_EQ(boxes_.Boxes().back().text, "Size(1.00 GB) have to be less 1.00 GB");
    EXPECT_EQ(boxes_.Boxes().back().caption, "Connect Fail");
    EXPECT_EQ(Requests(34), 0);
    // Exactly the limit goes; the peer refuses before any file comes.
    fs::resize_file(big, (int64_t(1) << 30) - listed - body);
    peer_.SetReply(8, 34, { peer::Step::Reply(peer::ReplyPacket(8, 34, -5, std::string())) });
    logs_->btnSubmitAttachFilesClick();
    EXPECT_EQ(Requests(34), 1);
    EXPECT_EQ(boxes_.Boxes().back().text, "Fail Modifing Container Log");
}

TEST_F(NetLogAttachments, RefusedSubmissionsAndReloadsShowTheirBoxes) {
    struct Case {
        int8_t status;
        const char* box;
    };
    for (const Case& c :
        { Case { -41, "The Log is already deleted" }, Case { -34, "Login Error" } }) {
        peer_.SetReply(
            8, 34, { peer::Step::Reply(peer::ReplyPacket(8, 34, c.status, std::string())) });
        // A submission needs a change to send, and one deletion is enough.
        Item("notes.txt")->setSelected(true);
        logs_->QueueSelectedForDelete();
        logs_->btnSubmitAttachFilesClick();
        ASSERT_FALSE(boxes_.Boxes().empty());
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
        // The round trip drops the queue that the refusal left, so the next case finds notes.txt
        // in the list again.
        Show(7);
        Show(peer::sample::AttachLogNo);
    }
    // A reload takes the server's list.
    SetFiles({}, 1);
    logs_->piReloadAttachFilesClick();
    EXPECT_EQ(Names(), std::vector<std::string> { "notes.txt" });
    peer::RecordWriter list;
    list.Integer(peer::sample::ApolloPrjNo, "PRJNO").Integer(peer::sample::ApolloPrjNo, "PARENT");
    list.Integer(peer::sample::LogsTaskNo, "TASKNO").Integer(peer::sample::AttachLogNo, "LOGNO");
    EXPECT_EQ(nettest::RequestsOf(peer_, 8, 35, 0).back().params, list.Bytes());
    peer_.SetReply(8, 35, { peer::Step::Reply(peer::ReplyPacket(8, 35, -34, std::string())) });
    logs_->piReloadAttachFilesClick();
    EXPECT_EQ(boxes_.Boxes().back().text, "Login Error");
}

TEST_F(NetLogAttachments, ACancelOnTheWaySaysNothingAndARefusalSaysItOnce) {
    struct Case {
        const char* name;
        uint16_t sub;
        std::optional<int8_t> status; // none: the server never answers and the user cancels
        std::string box;
        std::vector<std::string> errorLines;
        bool inFile = false; // the reply came, then half its file, and the user cancels
    };
    const std::string logNo = std::to_string(peer::sample::AttachLogNo);
    const Case cases[] = {
        { "a download, cancelled", 8, std::nullopt, "Would you like to cancel?", {} },
        { "a download, refused", 8, -41, "Fail Download Container log File",
            { "Error : Get Task Log Files :" + Files() + "notes.txt" } },
        { "a download, not signed in", 8, -34, "Login Error",
            { "Login Error : Get Task Log Files :" + Files() + "notes.txt" } },
        { "a download, cancelled in its file", 8, std::nullopt, "Would you like to cancel?", {},
            true },
        { "a submission, cancelled", 34, std::nullopt, "Would you like to cancel?", {} },
        { "a submission, refused", 34, -41, "The Log is already deleted",
            { "The Log is already deleted- LogNo #" + logNo } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log folder for each case, so that ErrorLines holds nothing from the cases before.
        testsupport::TempDir log;
        OpenLog(log.path(), "");
        // This case has no status either, so it is picked out first; the last branch would make it
        // a server that says nothing at all.
        if (c.inFile) {
            peer_.SetResponder(8, 8, [](const peer::Packet& request) {
                const std::string frame = peer::EncodeFrame(std::string(1 << 16, 'n'), 0, false);
                return peer::Script { peer::Step::Reply(peer::ReplyTo(request, 1, std::string())),
                    peer::Step::Raw(frame.substr(0, frame.size() / 2)) };
            });
        } else if (c.status) {
            peer_.SetReply(8, c.sub,
                { peer::Step::Reply(peer::ReplyPacket(8, c.sub, *c.status, std::string())) });
        } else {
            // An empty script: the request is taken and no answer comes.
            peer_.SetReply(8, c.sub, {});
        }
        // Optional, because the cancelling may be armed only in the cases that cancel. It lives to
        // the end of the round and so covers the whole run.
        std::optional<nettest::CancelWhenAsked> cancel;
        if (!c.status) {
            // Connections count from 0, so the present count is the number the next connection
            // will get.
            cancel.emplace(peer_, peer_.Connections());
        }
        // The boxes and the requests pile up over the cases, so both are compared with their
        // counts from before the run.
        const size_t boxes = boxes_.Boxes().size();
        const size_t asked = nettest::RequestsOf(peer_, 8, c.sub, 0).size();
        if (c.sub == 8) {
            logs_->btnDownAllFilesClick();
        } else {
            Item("notes.txt")->setSelected(true);
            logs_->QueueSelectedForDelete();
            logs_->btnSubmitAttachFilesClick();
        }
        ASSERT_TRUE(RunsEnded());
        // Only the first file was asked for: a failure ends the run.
        EXPECT_EQ(nettest::RequestsOf(peer_, 8, c.sub, 0).size(), asked + 1);
        std::vector<std::string> shown;
        for (size_t i = boxes; i < boxes_.Boxes().size(); ++i) {
            shown.push_back(boxes_.Boxes()[i].text);
        }
        // For a cancelled run the one box is the question itself; no failure message may follow
        // it, and the log stays without an error line.
        EXPECT_EQ(shown, std::vector<std::string> { c.box });
        EXPECT_EQ(nettest::ErrorLines(log.path()), c.errorLines);
        EXPECT_FALSE(fs::exists(Files() + "notes.txt"));
        // The round trip restores the list, so that the next submission case can select notes.txt
        // again.
        Show(7);
        Show(peer::sample::AttachLogNo);
    }
}

#include "NetLogAttachmentsTest.moc"

TEST_F(NetLogAttachments, AnAskedDownloadEndsInAnAlertThatOpensWhatCame) {
    AlertingParts parts;
    // Sets a pointer that the whole client uses, while parts is a local of this test; it has to be
    // cleared before the test ends.
    SetCtrlMainServices(&parts);
    Item("summary.rtf")->setSelected(true);
    logs_->btnDownSelFilesClick();
    ASSERT_TRUE(RunsEnded());
    TAlertMsg* alert = nullptr;
    // The alert may come up after the transfer window has gone, so it is waited for. Once found,
    // the first alert is kept.
    ASSERT_TRUE(QTest::qWaitFor([&alert] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            alert = alert ? alert : qobject_cast<TAlertMsg*>(w);
        }
        return alert != nullptr;
    }));
    EXPECT_EQ(alert->TitleLabel()->text(), "Attachment");
    EXPECT_EQ(
        alert->TextLabel()->text(), "Download Completed.\r\n\r\nWould you like to open file?");
    // The download alone opens nothing; the file is opened by the click on the alert's text.
    EXPECT_TRUE(opened_.paths.empty());
    alert->TextClicked();
    EXPECT_EQ(opened_.paths, std::vector<std::string> { Files() + "summary.rtf" });
    // The order matters: the tab goes while parts still exists, and the pointer is cleared before
    // parts leaves its scope, so that it does not dangle.
    logs_.reset();
    SetCtrlMainServices(nullptr);
}
