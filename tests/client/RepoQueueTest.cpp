// The transfer queue's own rules without a server: the row status rule, sorting, moving
// rows, dropping a locked root's rows, refusing rows that cannot be made, the upload rule,
// and what a local folder's list is made of.
#include "client/repository/srcRepoQueueModel.h"
#include "client/repository/srcRepoTransQueue.h"
#include "client/session/srcTaskClassID.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RepoFixtures.h"
#include "tests/support/TestSupport.h"

#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

using repotest::LoginOf;

namespace {

struct LogLine {
    std::string text;
    TRepoLogColour colour;
};

class RepoQueue : public ::testing::Test {
protected:
    RepoQueue()
        : ui_(LoginOf(7, "alice", false), state_.path() + "/")
        , queue_(ui_) {
        ui_.SetOnLogLine([this](const QString& text, TRepoLogColour colour) {
            lines_.push_back({ repotest::LineBytes(text), colour });
        });
        root_.No = 1;
        root_.Name = "Docs";
        root_.LocalHome = home_.path() + "/";
        other_.No = 2;
        other_.Name = "Art";
        other_.LocalHome = home_.path() + "/";
        queue_.SetSelectionModel(&selection_);
    }

    TRepoTransQueueItem* Add(TRepoRootInfo& root, const std::string& name, int32_t size,
        uint8_t kind = rtkDownload, bool twin = false) {
        TRepoFileInfo file;
        file.Name = name;
        file.Size = size;
        TRepoFileInfo other;
        if (twin) {
            file.SetTwin(&other);
        }
        return queue_.AddItem(root, 101, &file, kind, root.LocalHome + name, "");
    }
    std::vector<std::string> Order() const {
        std::vector<std::string> names;
        for (int r = 0; r < queue_.Count(); ++r) {
            names.push_back(queue_.Item(r)->FileName);
        }
        return names;
    }
    void Select(int row) {
        selection_.select(queue_.Model().index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    testsupport::TempDir state_;
    testsupport::TempDir home_;
    TRepoUIProc ui_;
    TRepoTransQueue queue_;
    QItemSelectionModel selection_ { &queue_.Model() };
    TRepoRootInfo root_;
    TRepoRootInfo other_;
    std::vector<LogLine> lines_;
};

TEST(RepoQueueItem, StatusRuleKeepsCancelLockAndError) {
    // Rows: the status a row has; columns: the status set; cells: the status after.
    const uint8_t after[6][6] = {
        { 0, 1, 2, 3, 4, 5 },
        { 0, 1, 2, 3, 4, 5 },
        { 0, 1, 2, 3, 4, 5 },
        { 0, 3, 3, 3, 3, 3 },
        { 0, 4, 4, 4, 4, 4 },
        { 0, 5, 5, 5, 5, 5 },
    };
    for (uint8_t from = 0; from < 6; ++from) {
        for (uint8_t to = 0; to < 6; ++to) {
            TRepoTransQueueItem item;
            item.SetStatus(from);
            item.SetStatus(to);
            EXPECT_EQ(item.Status(), after[from][to]) << int(from) << " -> " << int(to);
        }
    }
}

TEST(RepoQueueItem, WorkerCountOutsideTheOptionsTakesTheNearestBound) {
    const std::pair<int, int> cases[] = { { -3, 1 }, { 0, 1 }, { 1, 1 }, { 7, 7 }, { 10, 10 },
        { 11, 10 }, { 255, 10 } };
    for (const auto& [setting, count] : cases) {
        EXPECT_EQ(ClampWorkerCount(setting), count) << setting;
    }
}

TEST_F(RepoQueue, RowsCountInAndShowTheirPaths) {
    TRepoTransQueueItem* a = Add(root_, "a.txt", 100, rtkUpload, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(Add(root_, "b.txt", 50), nullptr);
    EXPECT_EQ(queue_.ItemCount(), 2);
    EXPECT_EQ(queue_.TotalBytes(), 150);
    EXPECT_EQ(a->DisplayPath(), "\\Docs\\a.txt");
    EXPECT_TRUE(a->Overwrite);
    const QModelIndex first = queue_.Model().index(0, 0);
    EXPECT_EQ(first.data().toString(), QStringLiteral("\\Docs\\a.txt"));
    EXPECT_EQ(first.siblingAtColumn(3).data().toString(), QStringLiteral("Overwrite"));
    EXPECT_EQ(first.siblingAtColumn(4).data().toString(), QString());
    a->SetStatus(rtsCancel);
    EXPECT_EQ(first.siblingAtColumn(4).data().toString(), QStringLiteral("Cancel"));
    EXPECT_EQ(queue_.Model().index(1, 3).data().toString(), QStringLiteral("Add New"));
}

TEST_F(RepoQueue, OnlyAMovingRowShowsABarOfItsShare) {
    TRepoTransQueueItem* half = Add(root_, "half", 200);
    TRepoTransQueueItem* empty = Add(root_, "empty", 0);
    TRepoTransQueueItem* waiting = Add(root_, "waiting", 10);
    for (TRepoTransQueueItem* row : { half, empty }) {
        row->SetStatus(rtsTransferring);
    }
    half->Transferred = 100;
    const auto percent = [this](int row) {
        return queue_.Model().index(row, 4).data(RepoQueuePercentRole).toInt();
    };
    EXPECT_EQ(percent(0), 50);
    EXPECT_EQ(percent(1), 0) << "a file of no bytes";
    EXPECT_EQ(percent(2), -1) << "a waiting row shows no bar";
    waiting->SetStatus(rtsError);
    EXPECT_EQ(queue_.Model().index(2, 4).data().toString(), QStringLiteral("Error"));
}

TEST_F(RepoQueue, SortingTogglesAndKeepsQueueOrderOnColumnFour) {
    Add(root_, "file10", 30, rtkDownload);
    Add(root_, "file9", 300, rtkUpload, true);
    Add(root_, "file2", 3, rtkUpload);
    EXPECT_EQ(queue_.SortColumn(), 4);
    queue_.SortByColumn(2);
    EXPECT_EQ(Order(), (std::vector<std::string> { "file2", "file10", "file9" }));
    queue_.SortByColumn(2);
    EXPECT_FALSE(queue_.SortAscending());
    EXPECT_EQ(Order(), (std::vector<std::string> { "file9", "file10", "file2" }));
    queue_.SortByColumn(0); // natural order of the display paths
    EXPECT_TRUE(queue_.SortAscending());
    EXPECT_EQ(Order(), (std::vector<std::string> { "file2", "file9", "file10" }));
    queue_.SortByColumn(3); // kind, then overwrite
    EXPECT_EQ(Order(), (std::vector<std::string> { "file2", "file9", "file10" }));
    queue_.SortByColumn(4);
    EXPECT_EQ(Order(), (std::vector<std::string> { "file2", "file9", "file10" }));
}

TEST_F(RepoQueue, MovingPastEitherEndSaysCannotMove) {
    Add(root_, "a", 1);
    Add(root_, "b", 2);
    Add(root_, "c", 3);
    nettest::BoxAnswerer boxes;
    Select(0);
    queue_.MoveSelectedUp();
    Select(2);
    queue_.MoveSelectedDown();
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    for (const auto& box : boxes.Boxes()) {
        EXPECT_EQ(box.text, "Cannot Move");
        EXPECT_EQ(box.caption, "Error");
    }
    EXPECT_EQ(Order(), (std::vector<std::string> { "a", "b", "c" }));
    queue_.MoveSelectedUp(); // c is still selected
    EXPECT_EQ(Order(), (std::vector<std::string> { "a", "c", "b" }));
    EXPECT_EQ(selection_.selectedRows().value(0).row(), 1);
    queue_.MoveSelectedDown();
    EXPECT_EQ(Order(), (std::vector<std::string> { "a", "b", "c" }));
}

TEST_F(RepoQueue, DraggedRowGoesBeforeOrAfterItsTarget) {
    for (const char* name : { "a", "b", "c", "d" }) {
        Add(root_, name, 1);
    }
    struct Case {
        int drag, drop;
        bool before;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        { 0, 2, true, { "b", "a", "c", "d" } },
        { 0, 2, false, { "b", "c", "a", "d" } },
        { 3, 0, true, { "d", "a", "b", "c" } },
        { 3, 0, false, { "a", "d", "b", "c" } },
    };
    for (const Case& c : cases) {
        queue_.Clear();
        for (const char* name : { "a", "b", "c", "d" }) {
            Add(root_, name, 1);
        }
        queue_.QueueDragDrop(c.drag, c.drop);
        queue_.MoveDraggedItem(c.before);
        EXPECT_EQ(Order(), c.order) << c.drag << "->" << c.drop << " before " << c.before;
    }
}

TEST_F(RepoQueue, LockedRootLosesItsWaitingRowsAndMarksTheHeldOnes) {
    TRepoTransQueueItem* waiting = Add(root_, "waiting", 10);
    TRepoTransQueueItem* held = Add(root_, "held", 20);
    TRepoTransQueueItem* moving = Add(root_, "moving", 30);
    TRepoTransQueueItem* failed = Add(root_, "failed", 40);
    TRepoTransQueueItem* elsewhere = Add(other_, "elsewhere", 50);
    (void)waiting;
    held->SetStatus(rtsPreparing);
    moving->SetStatus(rtsTransferring);
    failed->SetStatus(rtsError);
    EXPECT_EQ(queue_.ApplyRootLock(1), 4);
    EXPECT_EQ(Order(), (std::vector<std::string> { "held", "moving", "failed", "elsewhere" }));
    EXPECT_EQ(held->Status(), rtsLocked);
    EXPECT_EQ(moving->Status(), rtsLocked);
    EXPECT_EQ(failed->Status(), rtsError);
    EXPECT_EQ(elsewhere->Status(), rtsWaiting);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].text, "Locked Repository (remove from the Queue) : [Docs] \\Docs\\waiting");
    EXPECT_EQ(lines_[0].colour, TRepoLogColour::Red);
    EXPECT_EQ(queue_.ItemCount(), 4);
    EXPECT_EQ(queue_.TotalBytes(), 140);
    EXPECT_EQ(queue_.DropRootItems(3), 0);
}

TEST_F(RepoQueue, RowsThatCannotBeMadeAreRefusedWithARedLine) {
    // A file of 2 GiB costs nothing on disk: it has no blocks.
    const std::string big = home_.path() + "/big.bin";
    {
        const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(1) << 31), 0);
        ::close(fd);
    }
    TRepoFileInfo file;
    file.Name = "big.bin";
    EXPECT_EQ(queue_.AddItem(root_, 101, &file, rtkUpload, big, ""), nullptr);
    EXPECT_EQ(queue_.AddItem(root_, 101, &file, rtkDownload, "", ""), nullptr);
    std::vector<std::unique_ptr<TRepoFileInfo>> owned;
    std::vector<TRepoFileInfo*> hostile;
    for (const char* name : { "..", "../x", "a/b", "a\\b", "__root__.rpo", ".~abcdef.tmp", "\xE9t\xE9" }) {
        owned.push_back(std::make_unique<TRepoFileInfo>());
        owned.back()->Name = name;
        hostile.push_back(owned.back().get());
    }
    queue_.AddFiles(root_, 101, hostile, rtkDownload, "");
    // Only the accented name is one the code page holds and the disk can take.
    EXPECT_EQ(queue_.Count(), 1);
    EXPECT_EQ(queue_.Item(0)->LocalPath, home_.path() + "/\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(lines_.size(), 8u);
    for (const LogLine& line : lines_) {
        EXPECT_EQ(line.colour, TRepoLogColour::Red) << line.text;
    }
    queue_.AddFiles(root_, 101, hostile, rtkDownload, "..\\");
    EXPECT_EQ(queue_.Count(), 1);
}

// Uploads chosen from a local list are measured by its listing, not again as they queue:
// a file of exactly 2 GiB is refused from what the listing read.
TEST_F(RepoQueue, AListedFileOf2GiBIsRefusedFromItsListing) {
    const std::string folder = home_.path() + "/listed/";
    ASSERT_TRUE(ForceFolders(folder));
    {
        const int fd = ::open((folder + "big.bin").c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(1) << 31), 0);
        ::close(fd);
    }
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + "small.txt", "12345"));
    TLocalFolderFiles listed = ReadLocalFolderFiles(folder);
    std::vector<TRepoFileInfo*> files;
    for (const auto& file : listed.Files) {
        ASSERT_TRUE(file->ListedSize.has_value()) << file->Name;
        files.push_back(file.get());
    }
    ASSERT_EQ(files.size(), 2u);
    queue_.AddFiles(root_, 101, files, rtkUpload, "listed\\", folder);
    ASSERT_EQ(queue_.Count(), 1);
    EXPECT_EQ(queue_.Item(0)->FileName, "small.txt");
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].text, "Cannot queue (file of 2 GB or more) : [Docs] listed\\big.bin");
    EXPECT_EQ(lines_[0].colour, TRepoLogColour::Red);
}

// A file that grew or shrank since its folder was listed is queued by its listed size: the
// listing decides here, and the upload measures the file again before it sends.
TEST_F(RepoQueue, TheListedSizeDecidesWhenTheFileChangedSinceTheListing) {
    const std::string folder = home_.path() + "/changed/";
    ASSERT_TRUE(ForceFolders(folder));
    const auto resize = [&](const char* name, off_t size) {
        const int fd = ::open((folder + name).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    };
    const off_t limit = off_t(1) << 31;
    const struct {
        const char* name;
        off_t listed;
        off_t now;
        bool queued;
    } cases[] = {
        { "grew.bin", 5, limit, true },
        { "shrank.bin", limit, 5, false },
    };
    for (const auto& c : cases) {
        resize(c.name, c.listed);
    }
    TLocalFolderFiles listed = ReadLocalFolderFiles(folder);
    ASSERT_EQ(listed.Files.size(), std::size(cases));
    for (const auto& c : cases) {
        resize(c.name, c.now);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = std::find_if(listed.Files.begin(), listed.Files.end(),
            [&](const auto& f) { return f->Name == c.name; });
        ASSERT_NE(file, listed.Files.end());
        queue_.Clear();
        lines_.clear();
        queue_.AddFiles(root_, 101, { file->get() }, rtkUpload, "changed\\", folder);
        EXPECT_EQ(queue_.Count(), c.queued ? 1 : 0);
        EXPECT_EQ(lines_.size(), c.queued ? 0u : 1u);
    }
}

TEST_F(RepoQueue, FilesJoinTheListInOneInsertionWithTheRefusedLeftOut) {
    ASSERT_NE(Add(root_, "first.bin", 5), nullptr);
    std::vector<std::pair<int, int>> inserted;
    QObject::connect(&queue_.Model(), &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    std::vector<std::unique_ptr<TRepoFileInfo>> owned;
    std::vector<TRepoFileInfo*> files;
    for (const char* name : { "a.bin", "..", "b.bin", "a/b", "c.bin" }) {
        owned.push_back(std::make_unique<TRepoFileInfo>());
        owned.back()->Name = name;
        owned.back()->Size = 10;
        files.push_back(owned.back().get());
    }
    queue_.AddFiles(root_, 101, files, rtkDownload, "");
    // Ten thousand files would otherwise cost the list ten thousand notifications.
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>> { { 1, 3 } }));
    EXPECT_EQ(Order(), (std::vector<std::string> { "first.bin", "a.bin", "b.bin", "c.bin" }));
    EXPECT_EQ(queue_.ItemCount(), 4);
    EXPECT_EQ(queue_.TotalBytes(), 35);
    EXPECT_EQ(lines_.size(), 2u);
    inserted.clear();
    queue_.AddFiles(root_, 101, { files[1], files[3] }, rtkDownload, "");
    EXPECT_TRUE(inserted.empty()) << "nothing kept, nothing told";
    EXPECT_EQ(queue_.Count(), 4);
}

TEST_F(RepoQueue, DownloadOverAPairedFileInOtherCaseKeepsItsName) {
    TRepoFileInfo server;
    server.Name = "Report.TXT";
    TRepoFileInfo local;
    local.Name = "report.txt";
    server.SetTwin(&local);
    queue_.AddFiles(root_, 101, { &server }, rtkDownload, "");
    ASSERT_EQ(queue_.Count(), 1);
    EXPECT_EQ(queue_.Item(0)->LocalPath, home_.path() + "/report.txt");
    EXPECT_EQ(queue_.Item(0)->FileName, "Report.TXT");
}

// The upload rule for one name into one directory.
class RepoUploadRule : public ::testing::Test {
protected:
    RepoUploadRule()
        : ui_(LoginOf(7, "alice", false), state_.path() + "/") {
        auto cls = std::make_unique<TTaskClassID>();
        cls->Name = "Drawing";
        cls->Extensions = ".dwg;.pdf";
        classes_.Add(std::move(cls));
        ui_.TaskClasses = &classes_;
    }
    void AddPrefix(const std::string& text, int32_t owner, bool stateFlag = false,
        uint8_t state = 0, const std::string& className = {}) {
        auto p = std::make_unique<TRepoFilePrefix>();
        p->Name = text;
        p->OwnerNo = owner;
        p->StateFlag = stateFlag;
        p->State = state;
        p->ClassName = className;
        dir_.GetFileList().AddPrefix(std::move(p));
        dir_.GetFileList().SortPrefixes(7);
    }

    testsupport::TempDir state_;
    TRepoUIProc ui_;
    TTaskClassIDList classes_;
    TRepoDirInfo dir_;
};

TEST_F(RepoUploadRule, WithoutContainerRule) {
    dir_.GetFileList();
    struct Case {
        bool af, mf, wf;
        int32_t owner; // -1: a new file
        bool allowed;
    };
    const Case cases[] = {
        { true, false, false, -1, true },
        { false, true, true, -1, false },
        { false, false, true, 7, true }, // own file with WF
        { false, false, true, 8, false }, // another's file needs MF
        { false, true, false, 8, true },
        { true, false, false, 8, false },
    };
    for (const Case& c : cases) {
        const bool allowed = c.owner < 0 ? ui_.CanUploadNew(c.af, "x.txt", dir_, false)
                                         : ui_.CanReplace(c.mf, c.wf, c.owner, "x.txt", dir_, false);
        EXPECT_EQ(allowed, c.allowed) << c.af << c.mf << c.wf << " owner " << c.owner;
    }
}

TEST_F(RepoUploadRule, ContainerPrefixDecidesUnderCR) {
    AddPrefix("AB", 7, true, 3, "Drawing");
    AddPrefix("ABC", 7, true, 11); // on hold
    AddPrefix("Z", 8);
    AddPrefix("D", 7, true, 25); // deleted, but not closed
    struct Case {
        const char* name;
        bool allowed;
    };
    const Case cases[] = {
        { "ABX.pdf", true },
        { "ABX.txt", false }, // Drawing does not take .txt
        { "ABX.PDF", true }, // the extension compares in lower case
        { "ABCX.pdf", false }, // the longer own prefix decides: its container is on hold
        { "Zed.pdf", false }, // only another user's prefix
        { "D1.txt", true },
        { "abx.pdf", false }, // the prefix compares exactly
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui_.CanUploadNew(true, c.name, dir_, true), c.allowed) << c.name;
        EXPECT_EQ(ui_.CanReplace(true, true, 8, c.name, dir_, true), c.allowed) << c.name;
    }
    TRepoDirInfo unlisted;
    EXPECT_FALSE(ui_.CanUploadNew(true, "ABX.pdf", unlisted, true));
}

TEST_F(RepoUploadRule, AnotherUsersPrefixEndsTheSearch) {
    AddPrefix("Q", 8);
    EXPECT_EQ(ui_.FindUploadPrefix(dir_, "Qfile"), nullptr);
    AddPrefix("Qf", 7);
    EXPECT_NE(ui_.FindUploadPrefix(dir_, "Qfile"), nullptr);
}

// What a selected folder's local list is made of: plain files with their size and time;
// our temporary and state files left out whatever their case; a name that can never go to
// the server left out with its line.
TEST(RepoLocalFolder, PlainFilesAreReadAndOurOwnAndRefusedNamesLeftOut) {
    testsupport::TempDir home;
    const std::string folder = home.path() + "/";
    for (const char* name : { "b.txt", "a.txt", ".~Ab12Cd.tmp", "__ROOT__.rpo", "__dir__.rpo",
             "tab\there.txt", ".~toolong1.tmp" }) {
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + name, "12345")) << name;
    }
    ASSERT_EQ(::mkdir((folder + "sub").c_str(), 0700), 0);
    const TLocalFolderFiles read = ReadLocalFolderFiles(folder);
    std::vector<std::string> names;
    for (const auto& file : read.Files) {
        names.push_back(file->Name);
        EXPECT_EQ(file->Size, 5) << file->Name;
        EXPECT_NE(file->FileTimeLow | file->FileTimeHigh, 0u) << file->Name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { ".~toolong1.tmp", "a.txt", "b.txt" }));
    EXPECT_EQ(read.Refused,
        (std::vector<std::string> {
            "Skip Local File (Invalid Name) : " + folder + "tab%09here.txt" }));
    EXPECT_TRUE(ReadLocalFolderFiles(folder + "missing/").Files.empty());
}

} // namespace
