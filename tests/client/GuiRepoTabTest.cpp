// The Repository tab as a user sees it: roots, both trees, paired selection and file lists,
// the log pane, and the tab's pure rules (menus, mouse, file order, copy texts).
#include "client/repository/srcRepoDraw.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepository.h"
#include "foundation/AppAddress.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/ui/ImageList.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RepoFixtures.h"
#include "tests/client/RepoPeerFixture.h"
#include "tests/client/SampleRepoLogins.h"
#include "tests/peer/RepoServer.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>

namespace {

using repotest::BobLogin;

// A file list's names in row order.
std::vector<std::string> FileNames(const TRepoFileListModel& model) {
    // An entry that has gone adds an empty name instead of being skipped, so a position in the
    // result is also the row number in the model. Tests use that to find a file's row.
    std::vector<std::string> names;
    for (int r = 0; r < model.rowCount(); ++r) {
        // Column 1 is the name. Going through FileCellText gives prefix rows their name as well,
        // not just file rows.
        names.push_back(FileCellText(*model.RowAt(r), 1));
    }
    return names;
}

using repotest::ChildNamed;

// Shared setting for the page tests: a server peer, a local home folder with its own Scans, and
// one TRepoProcess whose page is already shown. The roots are not loaded here. A test calls
// RepositoryTabShown itself, or Activate when it also needs Docs opened.
class GuiRepoTab : public RepoPeerTest {
protected:
    void SetUp() override {
        // A fatal failure inside a helper ends only that helper. The macro ends SetUp too, which
        // matters because the lines below read the host and port from repo_.
        ASSERT_NO_FATAL_FAILURE(StartPeers());
        home_ = outer_.path() + "/home";
        // The local side has to match the server's Docs by name: Scans exists on both, scan-a.txt
        // has a server twin, and only-here.txt has none. The pairing, selection and footer tests
        // count on exactly these two local files.
        ASSERT_TRUE(ForceFolders(home_ + "/Scans/Drafts"));
        std::ofstream(home_ + "/Scans/scan-a.txt") << "local copy";
        // The two files hold 10 bytes and 1 byte. The footers show both the 10 bytes alone and the
        // 11 bytes together as 1 KB, so the lengths matter to the expected texts.
        std::ofstream(home_ + "/Scans/only-here.txt") << "x";

        p_ = std::make_unique<TRepoProcess>(BobLogin(), state_.path(),
            TSvrInfo { repo_->Host(), repo_->Port() }, peer::sample::ApolloPrjNo);
        // The callbacks capture this and write to the fixture's strings, so the process must be
        // gone before the fixture is. TearDown resets it first.
        TRepoWindowLink link { [] { return peer::sample::ApolloPrjNo; },
            [] { return peer::sample::ApolloPrjNo; },
            [this] { return TSvrInfo { repo_->Host(), repo_->Port() }; },
            [this](const std::string& address, const std::string&) { address_ = address; }, {},
            {} };
        // Has to be set before the link is moved into CreatePage, since the local variable is not
        // to be used after that.
        link.GoToAddress = [this](const std::string& address) { goneTo_ = address; };
        p_->CreatePage(std::move(link));
        // Answers the question for a local folder without a dialog. Returning true accepts the
        // folder, and the counter lets a test prove that the question was asked once or not at
        // all.
        p_->AskLocalRootPath = [this](TRepoRootInfo& root) {
            ++asked_;
            root.LocalHome = home_ + "/";
            return true;
        };
        // Borrowed from the process: p_ owns the page, so v_ must not be used once p_ has been
        // reset.
        v_ = p_->View();
        v_->resize(1000, 800);
        v_->show();
    }
    void TearDown() override {
        // The process goes before the main connection is cleared, and the check for leftover
        // progress windows comes last, so that it also sees a window the process failed to take
        // down.
        p_.reset();
        SetMainConnection(nullptr);
        EXPECT_TRUE(nettest::LiveProgressWindows().empty());
    }

    // Roots are the top-level rows of the shown server tree. The result is null when no root has
    // that name, and the item belongs to the model, so tests look it up instead of keeping it
    // across a reload of the roots.
    QStandardItem* ServerRoot(const QString& name) {
        return ChildNamed(v_->SvrTree.Model().invisibleRootItem(), name);
    }
    // Loads the roots, then activates Docs. ToggleRootActive takes the node of the full tree and
    // not the shown item, hence the step through FullNodeOf. It returns 0 on success; other tests
    // here expect 1 for a refusal and 2 for a cancel.
    void Activate() {
        p_->RepositoryTabShown();
        QStandardItem* docs = ServerRoot("Docs");
        ASSERT_NE(docs, nullptr);
        ASSERT_EQ(p_->ToggleRootActive(FullNodeOf(DirOfItem(docs))), 0);
    }
    // Sets the current index together with the selection, because the page's reaction and the
    // later checks through Current depend on the current node, not just on a highlighted one.
    void SelectServer(QStandardItem* item) {
        v_->tvFilteredSvrDir->selectionModel()->setCurrentIndex(
            v_->SvrTree.Model().indexFromItem(item), QItemSelectionModel::ClearAndSelect);
    }
    // With no current node the index is invalid and its data is empty, so the result is an empty
    // string. The test of reloading the roots relies on that.
    QString Current(QTreeView* tree) {
        return tree->selectionModel()->currentIndex().data().toString();
    }
    // A worker's line may wait out the pause after the last.
    bool LogShows(const QString& text) { return nettest::PaneShows(*v_->reRepoLog, text); }

    nettest::Watchdog watchdog_ { 60 };
    // Members are destroyed in reverse order, so with the folders declared before p_ they still
    // exist while the process is taken down.
    testsupport::TempDir state_;
    testsupport::TempDir outer_;
    std::string home_;
    nettest::BoxAnswerer boxes_;
    std::unique_ptr<TRepoProcess> p_;
    TRepoTabPage* v_ = nullptr;
    // The last address the page reported for the directory it shows.
    std::string address_;
    // The last address the page asked to open, kept apart from address_ so that showing a
    // directory cannot be mistaken for leading somewhere.
    std::string goneTo_;
    int asked_ = 0;
};

TEST_F(GuiRepoTab, RootsArriveInactiveAndDocsBrowsesOnBothSides) {
    p_->RepositoryTabShown();
    // Both trees show the same two roots before anything is activated; the local side needs no
    // folder for that.
    ASSERT_EQ(v_->SvrTree.Model().rowCount(), 2);
    ASSERT_EQ(v_->LocTree.Model().rowCount(), 2);
    for (const char* name : { "Docs", "Archive" }) {
        QStandardItem* root = ServerRoot(name);
        ASSERT_NE(root, nullptr) << name;
        EXPECT_EQ(root->rowCount(), 0) << name;
        EXPECT_FALSE(DirOfItem(root)->RootInfo->Active) << name;
    }

    QStandardItem* docs = ServerRoot("Docs");
    ASSERT_EQ(p_->ToggleRootActive(FullNodeOf(DirOfItem(docs))), 0);
    EXPECT_EQ(asked_, 1) << "a root without a local home asks for a folder";
    QStringList shown;
    // The names are collected in row order and compared as a list, so a wrong order fails as well
    // as a missing or extra directory.
    for (int r = 0; r < docs->rowCount(); ++r) {
        shown << docs->child(r)->text();
    }
    EXPECT_EQ(shown, (QStringList { "Designs", "Private", "Scans" })) << "pruned like the full tree";

    // Only the server tree is touched. The local selection, both file lists, the labels and the
    // address must all follow from it.
    SelectServer(ChildNamed(docs, "Scans"));
    EXPECT_EQ(Current(v_->tvFilteredLocDir), "Scans") << "the twin is selected";
    EXPECT_EQ(FileNames(v_->SvrFiles), std::vector<std::string> { "scan-a.txt" });
    EXPECT_EQ(
        FileNames(v_->LocFiles), (std::vector<std::string> { "only-here.txt", "scan-a.txt" }));
    EXPECT_EQ(v_->lblSvrDirName->text(), "Scans (alice)");
    EXPECT_EQ(v_->lblLocDirName->text(), "Scans (alice)") << "the local twin takes the server owner";
    EXPECT_EQ(v_->lblSvrFileSize->text(), "Total 1 item(s) (2 KB) ");
    // The address joins its parts with backslashes whatever the platform, and the text around the
    // path is left open by searching for a part of it.
    EXPECT_NE(address_.find("Docs\\Scans"), std::string::npos) << address_;

    p_->ReloadSelectedRoot();
    EXPECT_EQ(Current(v_->tvFilteredSvrDir), "Scans") << "reloading keeps the selection";
    EXPECT_EQ(Current(v_->tvFilteredLocDir), "Scans");
    EXPECT_EQ(FileNames(v_->SvrFiles), std::vector<std::string> { "scan-a.txt" });

    // The root's own row outlives the reload; its lists are shown again all the same.
    SelectServer(docs);
    // Taken before the reload as the expected result. The root's item stays selected throughout,
    // so no change of selection can be what fills the lists again.
    const std::vector<std::string> atRoot = FileNames(v_->SvrFiles);
    // Without this, two empty lists would compare equal below and the test would prove nothing.
    ASSERT_FALSE(atRoot.empty());
    p_->ReloadSelectedRoot();
    EXPECT_EQ(Current(v_->tvFilteredSvrDir), "Docs");
    EXPECT_EQ(FileNames(v_->SvrFiles), atRoot);
}

// The lists take the room the window gives them: sizes given before the page was laid out
// left the file lists and the history a few rows whatever the window's height.
TEST_F(GuiRepoTab, TheListsTakeTheRoomThePageGives) {
    // A process of its own, because SetUp has already sized and shown the page of p_. Here the
    // saved geometry has to be loaded before the page was ever laid out.
    auto process = std::make_unique<TRepoProcess>(BobLogin(), state_.path(),
        TSvrInfo { repo_->Host(), repo_->Port() }, peer::sample::ApolloPrjNo);
    process->CreatePage(TRepoWindowLink { [] { return peer::sample::ApolloPrjNo; },
        [] { return peer::sample::ApolloPrjNo; },
        [this] { return TSvrInfo { repo_->Host(), repo_->Port() }; },
        [](const std::string&, const std::string&) { }, {}, {} });
    TRepoTabPage* page = process->View();
    // Called before the first resize and show on purpose: the sizes it sets must still hold once
    // the window has its real height.
    process->LoadGeometry(TRepoTabGeometry {});
    // Both start at 0, so the first height only has to give the lists some room, while the second
    // has to give more than the first did.
    int files = 0;
    int history = 0;
    for (const int height : { 560, 840 }) {
        SCOPED_TRACE(height);
        page->resize(1000, height);
        page->show();
        // Splitter sizes are read only after the window is exposed, when the layout has been
        // applied. Earlier values could be those from before the resize.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
        const QList<int> trees = page->splRepoTrees->sizes();
        const QList<int> status = page->spRepoStatus->sizes();
        EXPECT_GE(trees.value(1), trees.value(0)) << "the file lists as high as the trees";
        // Eight pixels of slack are allowed for the quarter. For a splitter 560 high the status
        // part must be at least 560 / 4 - 8 = 132.
        EXPECT_GE(status.value(1), page->spRepoStatus->height() / 4 - 8) << "a quarter for the status";
        EXPECT_GT(page->lvSvrRepo->height(), files);
        EXPECT_GT(page->nbcRepoStatus->height(), history) << "the log, queue and history pages";
        files = page->lvSvrRepo->height();
        history = page->nbcRepoStatus->height();
    }
}

// RepoPaneSizes splits the page height three to one: 800 gives 600 and 200, 560 gives 420 and 140.
// A page without height gives zeros.
TEST(RepoPaneRules, AQuarterForTheStatusAndTheTreesAtMostHalfOfTheRest) {
    const struct {
        int page, main, status;
    } pages[] = { { 800, 600, 200 }, { 560, 420, 140 }, { 0, 0, 0 } };
    for (const auto& c : pages) {
        const TRepoPaneSizes got = RepoPaneSizes(c.page);
        EXPECT_EQ(std::make_pair(got.Main, got.Status), std::make_pair(c.main, c.status)) << c.page;
    }
    // The saved height is kept as long as it is at most half of the room. With 600 the half is
    // 300, so 247 stays; with 400 the half is 200, which wins. A saved 0 stays 0, and negative
    // room gives 0, not a negative height.
    const struct {
        int room, saved, trees;
    } trees[] = { { 600, 247, 247 }, { 400, 247, 200 }, { 600, 0, 0 }, { -5, 247, 0 } };
    for (const auto& c : trees) {
        EXPECT_EQ(RepoTreeHeight(c.room, c.saved), c.trees) << c.room << " " << c.saved;
    }
}

// While the server tree's Reload waits for the root's directories, both lists are empty: their
// footers count nothing, where they went on reading the rows the lists had.
TEST_F(GuiRepoTab, AnEmptiedListsFooterCountsNothing) {
    Activate();
    v_->show();
    SelectServer(ChildNamed(ServerRoot("Docs"), "Scans"));
    const std::string nothing = "Total 0 item(s) (0 KB) ";
    ASSERT_EQ(v_->lblSvrFileSize->text(), "Total 1 item(s) (2 KB) ");
    // The local footer must count something first, or the zero seen during the reload would be no
    // change. The server footer is pinned by its exact text above.
    ASSERT_NE(v_->lblLocFileSize->text().toStdString(), nothing);
    // The server stops answering, which holds the reload in the middle for as long as the test
    // needs to look at the lists.
    repo_->SetFault(1, { peer::RepoFault::Kind::Silence, 1, {} });
    // Connections are numbered from 0, so the present count is the index of the next one, which
    // the reload is going to open.
    const int connection = repo_->Connections();
    // Stays empty if the timer never found the reload under way, so that case can be told from
    // lists that were seen with wrong contents.
    std::optional<std::vector<std::string>> seen; // rows and footers of both lists, mid-reload
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // Two journal entries on the new connection show that the reload has reached the server.
        // Until then a tick just returns and the next one looks again.
        if (repo_->Journal(connection).size() < 2) {
            return;
        }
        // Stopped before anything else, so that no further tick can overwrite what was seen or
        // cancel a second time.
        watcher.stop();
        seen = { std::to_string(v_->SvrFiles.rowCount()), v_->lblSvrFileSize->text().toStdString(),
            std::to_string(v_->LocFiles.rowCount()), v_->lblLocFileSize->text().toStdString() };
        // Nothing else ends the silence. Without the cancel the click below would not return.
        nettest::CancelShownProgress();
    });
    watcher.start();
    // The click returns only when the reload is over. The timer still fires meanwhile because the
    // wait runs the event loop, so the timer has to be started before the click.
    QTest::mouseClick(v_->btnReloadDirs, Qt::LeftButton);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, (std::vector<std::string> { "0", nothing, "0", nothing }));
}

// Reloading the repository shows the roots alone: neither list may go on naming the
// directory shown before.
TEST_F(GuiRepoTab, AReloadOfTheRootsLeavesNoListNamingADirectory) {
    Activate();
    v_->show();
    SelectServer(ChildNamed(ServerRoot("Docs"), "Scans"));
    ASSERT_EQ(v_->lblSvrDirName->text(), "Scans (alice)");
    ASSERT_EQ(v_->lblLocDirName->text(), "Scans (alice)");
    // Scans was current and named on both sides, as asserted above, so the texts below can only
    // come from the reload of the roots.
    QTest::mouseClick(v_->btnReloadRepo, Qt::LeftButton);
    EXPECT_EQ(Current(v_->tvFilteredSvrDir), "");
    // This is the label's text when there is no directory: both the name and the owner fall back
    // to Unknown.
    EXPECT_EQ(v_->lblSvrDirName->text(), "Unknown (Unknown)");
    EXPECT_EQ(v_->lblLocDirName->text(), "Unknown (Unknown)");
    EXPECT_EQ(v_->lblSvrFileSize->text(), "Total 0 item(s) (0 KB) ");
    EXPECT_EQ(v_->SvrFiles.rowCount(), 0);
}

TEST_F(GuiRepoTab, TheLockedRootIsRefusedToAUserWhoIsNotAnAdministrator) {
    p_->RepositoryTabShown();
    // A request could go out on the connection already open or on a new one, so both the length of
    // the last journal and the number of connections are remembered.
    const size_t before = repo_->Journal(repo_->Connections() - 1).size();
    const int connections = repo_->Connections();
    // The result 1 stands for a refusal made on the client side. The user must not be asked for a
    // local folder either, which asked_ shows at the end.
    EXPECT_EQ(p_->ToggleRootActive(FullNodeOf(DirOfItem(ServerRoot("Archive")))), 1);
    EXPECT_EQ(repo_->Connections(), connections) << "nothing is asked of the server";
    EXPECT_EQ(repo_->Journal(connections - 1).size(), before);
    EXPECT_EQ(ServerRoot("Archive")->rowCount(), 0);
    EXPECT_EQ(asked_, 0);
}

TEST_F(GuiRepoTab, CancellingASilentActivationLeavesTheRootInactiveAndTheViewsEnabled) {
    p_->RepositoryTabShown();
    repo_->SetFault(1, { peer::RepoFault::Kind::Silence, 1, {} });
    const int connection = repo_->Connections();
    // Invalid until started. The assertion after the call uses this to tell whether a cancel
    // really took place.
    QElapsedTimer sinceCancel;
    QTimer clicker;
    clicker.setInterval(5);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (repo_->Journal(connection).size() < 2) {
            return;
        }
        // Checked while the job still waits, which is the only moment at which the views are
        // expected to be disabled.
        EXPECT_FALSE(v_->tvFilteredSvrDir->isEnabled()) << "the views wait for the job";
        clicker.stop();
        sinceCancel.start();
        // If there was no progress window to cancel, the clock is made invalid again, so the test
        // fails at that assertion and not on some later result.
        if (!nettest::CancelShownProgress()) {
            sinceCancel.invalidate();
        }
    });
    clicker.start();
    QStandardItem* docs = ServerRoot("Docs");
    // Blocks until the timer's cancel ends the job. The result 2 tells a cancel from the refusal's
    // 1, and the root must be left as it was: inactive, without children, and with the views
    // enabled again.
    EXPECT_EQ(p_->ToggleRootActive(FullNodeOf(DirOfItem(docs))), 2);
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), testsupport::kHangGuardMs); // the silence lasts for ever
    EXPECT_FALSE(DirOfItem(docs)->RootInfo->Active);
    EXPECT_EQ(docs->rowCount(), 0);
    EXPECT_TRUE(v_->tvFilteredSvrDir->isEnabled());
    EXPECT_TRUE(v_->lvSvrRepo->isEnabled());
}

// While the listing's worker reads, pairs and sorts a folder, the lists show none of the
// entries it changes: they stay empty until its rows come, and a cancel still shows the
// local side.
TEST_F(GuiRepoTab, TheListsShowNothingWhileTheListingsWorkerPairsTheirEntries) {
    Activate();
    QStandardItem* item = ChildNamed(ServerRoot("Docs"), "Scans");
    SelectServer(item);
    TRepoDirInfo* scans = DirOfItem(item);
    ASSERT_EQ(FileNames(v_->LocFiles).size(), 2u);
    repo_->SetFault(4, { peer::RepoFault::Kind::Silence, 1, {} });
    const int connection = repo_->Connections();
    std::vector<int> shownWhileListing;
    QTimer clicker;
    clicker.setInterval(5);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        // One entry is enough here, where the activation and reload tests wait for two: the
        // listing has started as soon as its connection has written anything.
        if (repo_->Journal(connection).empty()) {
            return;
        }
        clicker.stop();
        // Both counts are taken before the cancel, since the cancel brings the local rows back.
        // The vector starts empty, so the comparison also fails if the timer never got this far.
        shownWhileListing = { v_->SvrFiles.rowCount(), v_->LocFiles.rowCount() };
        nettest::CancelShownProgress();
    });
    clicker.start();
    // The folder has been listed already. Marking it stale makes the next selection ask the server
    // again, and ServerDirSelected is called directly because the current node does not change.
    scans->SetStale(true);
    p_->ServerDirSelected(scans);
    EXPECT_EQ(shownWhileListing, (std::vector<int> { 0, 0 }));
    EXPECT_EQ(v_->SvrFiles.rowCount(), 0) << "no list came";
    EXPECT_EQ(FileNames(v_->LocFiles).size(), 2u);
}

TEST_F(GuiRepoTab, HostileNamesAreRefusedAndTheRestIsKept) {
    p_->RepositoryTabShown();
    // The listing is given three extra names. The first is the parent folder's name and the second
    // contains a path separator, so neither can be the name of a single directory.
    repo_->SetFault(1, { peer::RepoFault::Kind::Names, 1, { "..", "a/b", "fine" } });
    QStandardItem* docs = ServerRoot("Docs");
    p_->ToggleRootActive(FullNodeOf(DirOfItem(docs)));
    // A refused name is reported in the log pane and does not end the activation. The directories
    // that are well named still arrive.
    EXPECT_TRUE(LogShows("..")) << v_->reRepoLog->toPlainText().toStdString();
    EXPECT_TRUE(LogShows("a/b")) << v_->reRepoLog->toPlainText().toStdString();
    EXPECT_NE(ChildNamed(docs, "Scans"), nullptr) << "the well-named directories stay";
}

TEST_F(GuiRepoTab, SelectingAFileSelectsItsTwinAndBothLabelsCountIt) {
    Activate();
    SelectServer(ChildNamed(ServerRoot("Docs"), "Scans"));
    const int serverRow = 0;
    // The server list has one row, the local one two. The twin's row is looked up by name so that
    // the test does not depend on the local order.
    const int localRow = FileNames(v_->LocFiles)[1] == "scan-a.txt" ? 1 : 0;
    auto* selection = v_->lvSvrRepo->selectionModel();
    // Rows widens the selection to all columns. The check on the twin needs that on the other side
    // too, since isRowSelected is true only for a completely selected row.
    selection->select(v_->SvrFiles.index(serverRow, 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(v_->lvLocRepo->selectionModel()->isRowSelected(localRow, {}));
    EXPECT_EQ(v_->lblSvrFileSize->text(), "1 item(s) selected (2 KB) ");
    // The local copy has 10 bytes and still shows as 1 KB, not 0.
    EXPECT_EQ(v_->lblLocFileSize->text(), "1 item(s) selected (1 KB) ");
    selection->select(v_->SvrFiles.index(serverRow, 0),
        QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    EXPECT_FALSE(v_->lvLocRepo->selectionModel()->isRowSelected(localRow, {}));
    // The total is taken over the bytes before it is turned into KB: 10 + 1 = 11 bytes give 1 KB,
    // where adding two sizes of 1 KB each would give 2.
    EXPECT_EQ(v_->lblLocFileSize->text(), "Total 2 item(s) (1 KB) ");
}

// A click on a column's caption sorts both lists again, which drops their selection.
TEST_F(GuiRepoTab, ASortByACaptionClickLeavesNothingCountedAsSelected) {
    Activate();
    SelectServer(ChildNamed(ServerRoot("Docs"), "Scans"));
    v_->lvSvrRepo->selectionModel()->select(
        v_->SvrFiles.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Selecting on the server side has selected the local twin, so there is a count on both sides
    // for the sort to remove.
    ASSERT_EQ(v_->lblLocFileSize->text(), "1 item(s) selected (1 KB) ");
    QHeaderView* header = v_->lvLocRepo->header();
    // Mouse events of a header go to its viewport. The point lies 5 pixels inside the caption of
    // column 1, clear of the column's left edge, and half way down.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    // The lists start in ascending order of names, so a click on the name caption turns the order
    // round. The local header was clicked, yet the server model has to turn as well.
    ASSERT_FALSE(v_->SvrFiles.Ascending);
    EXPECT_FALSE(v_->lvLocRepo->selectionModel()->hasSelection());
    EXPECT_EQ(v_->lblSvrFileSize->text().toStdString(), "Total 1 item(s) (2 KB) ");
    EXPECT_EQ(v_->lblLocFileSize->text().toStdString(), "Total 2 item(s) (1 KB) ");
}

// Two big lists sort on two threads: each still comes out in its own list's order.
TEST_F(GuiRepoTab, TwoBigListsEachShowInTheirOwnOrder) {
    constexpr int Count = 20000;
    // These directories belong to no tree and are handed to FillFileLists directly. They own the
    // files, while the rows reach them through lock(), so both must live until the last row has
    // been read.
    TRepoDirInfo server, local;
    for (int i = 0; i < Count; ++i) {
        for (TRepoDirInfo* dir : { &server, &local }) {
            auto file = std::make_shared<TRepoFileInfo>();
            file->Name = "f" + std::to_string(i);
            // 7919 shares no factor with 20000, so the sizes are a permutation of 0 to 19999:
            // files 1, 2 and 3 get 7919, 15838 and 3757. The largest product is about 158 million,
            // which fits an int.
            file->Size = (i * 7919) % Count; // every size once, in no order of the names
            dir->GetFileList().AddFile(std::move(file));
        }
    }
    // Only the local list gets another order: column 2, the size, descending. The server list
    // keeps names ascending, so a mix-up of the two sorts would show.
    v_->LocFiles.SortColumn = 2;
    v_->LocFiles.Ascending = false;
    v_->FillFileLists(&server, &local);
    const std::vector<std::string> names = FileNames(v_->SvrFiles);
    ASSERT_EQ(names.size(), size_t(Count));
    EXPECT_EQ((std::vector<std::string>(names.begin(), names.begin() + 4)),
        (std::vector<std::string> { "f0", "f1", "f2", "f3" }));
    // Numbers inside names are compared as numbers. Plain text order would put f10 right after f1,
    // at position 2.
    EXPECT_EQ(names[10], "f10") << "by name, f10 after f9";
    EXPECT_EQ(names.back(), "f19999");
    ASSERT_EQ(v_->LocFiles.rowCount(), Count);
    int outOfOrder = 0;
    // Starts above the largest size, which is Count - 1, so the first row cannot be counted as out
    // of order.
    int32_t last = Count;
    for (int r = 0; r < Count; ++r) {
        const int32_t size = v_->LocFiles.RowAt(r)->File.lock()->Size;
        // Adds 1 for each row larger than the one before. Counting keeps the output to one line,
        // where a check per row could print thousands.
        outOfOrder += size > last;
        last = size;
    }
    EXPECT_EQ(outOfOrder, 0) << "largest first";
    EXPECT_EQ(v_->LocFiles.RowAt(0)->File.lock()->Size, Count - 1);
    // The first 18 characters end within the word for items, which pins the count and leaves the
    // summed size open.
    EXPECT_EQ(v_->lblLocFileSize->text().toStdString().substr(0, 18), "Total 20000 item(s");
}

TEST_F(GuiRepoTab, APrefixRowLeadsToItsContainerAndAFileRowDoesNot) {
    Activate();
    SelectServer(ChildNamed(ServerRoot("Docs"), "Designs"));
    ASSERT_GE(v_->SvrFiles.rowCount(), 1);
    ASSERT_TRUE(v_->SvrFiles.RowAt(0)->IsPrefix());
    QItemSelectionModel* rows = v_->lvSvrRepo->selectionModel();
    // The row is selected before the signal is sent, as it would be after the first click of a
    // real double click.
    rows->select(v_->SvrFiles.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit v_->lvSvrRepo->doubleClicked(v_->SvrFiles.index(0, 1));
    EXPECT_EQ(goneTo_, BuildTaskAddress(peer::sample::ApolloPrjNo, peer::sample::ApolloPrjNo, 1));

    // Emptied so that the address from the prefix row cannot remain and be taken for one the file
    // row produced.
    goneTo_.clear();
    SelectServer(ChildNamed(ServerRoot("Docs"), "Scans"));
    rows->select(v_->SvrFiles.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    p_->GoToContainer(false);
    EXPECT_EQ(goneTo_, "") << "a file row has no container";
}

TEST_F(GuiRepoTab, APlainClickInsideAMultiSelectionKeepsItForADrag) {
    Activate();
    QTreeView* tree = v_->tvFilteredSvrDir;
    QStandardItem* docs = ServerRoot("Docs");
    const auto index = [&](const char* name) { return ChildNamed(docs, name)->index(); };
    // Sets the same three directories before each case, so that what one case leaves selected
    // cannot affect the next.
    const auto selectThree = [&] {
        QItemSelection three;
        for (const char* name : { "Designs", "Private", "Scans" }) {
            three.select(index(name), index(name));
        }
        tree->selectionModel()->select(three, QItemSelectionModel::ClearAndSelect);
    };
    const auto selected = [&] { return tree->selectionModel()->selectedRows().size(); };
    // Private lies between the other two and is part of the selection, so the press lands on a
    // label that is already selected.
    const QPoint label = tree->visualRect(index("Private")).center();
    // For the plain click, the release reduces three to Private alone, and starting a drag brings
    // all three back. With Ctrl the click takes Private out, 3 - 1 = 2, and the drag leaves that
    // as it is.
    const struct {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        qsizetype afterClick, afterDrag;
    } cases[] = {
        { "plain click: reduced, the drag takes all three", Qt::NoModifier, 1, 3 },
        { "Ctrl: a change of the selection, nothing set aside", Qt::ControlModifier, 2, 2 },
    };
    for (const auto& c : cases) {
        selectThree();
        QTest::mousePress(tree->viewport(), Qt::LeftButton, c.modifiers, label);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, c.modifiers, label);
        EXPECT_EQ(selected(), c.afterClick) << c.what;
        // Called after the release, so the selection that was set aside has to outlive the click
        // and not just the time the button is held.
        p_->TreeStartDrag(tree);
        EXPECT_EQ(selected(), c.afterDrag) << c.what;
    }

    // A right click on a node outside the selection makes it current and keeps the rest.
    QItemSelection two;
    two.select(index("Designs"), index("Designs"));
    two.select(index("Scans"), index("Scans"));
    tree->selectionModel()->select(two, QItemSelectionModel::ClearAndSelect);
    QTest::mousePress(tree->viewport(), Qt::RightButton, Qt::NoModifier, label);
    EXPECT_EQ(Current(tree), "Private");
    EXPECT_EQ(selected(), 2);
}

TEST_F(GuiRepoTab, NamesAreEditedOnlyOnRequestAndNeverARoot) {
    Activate();
    QTreeView* tree = v_->tvFilteredSvrDir;
    QStandardItem* docs = ServerRoot("Docs");
    QStandardItem* scans = ChildNamed(docs, "Scans");
    // An editor that was closed may still be a child of the tree until it is deleted later, so its
    // visibility counts and not just its presence.
    const auto editing = [&] { return tree->findChild<QLineEdit*>() != nullptr && tree->findChild<QLineEdit*>()->isVisible(); };
    const auto close = [&] {
        // Closes the editor without writing to the model, so the name stays Scans for the last
        // check.
        if (QLineEdit* e = tree->findChild<QLineEdit*>()) {
            emit v_->tvFilteredSvrDir->itemDelegate()->closeEditor(e, QAbstractItemDelegate::RevertModelCache);
        }
    };
    p_->EditNodeName(DirOfItem(docs), false);
    EXPECT_FALSE(editing()) << "a root is never renamed";
    // Asks the view for an editor as Qt's own triggers would. It must stay without effect because
    // EditNodeName has not requested one.
    tree->edit(scans->index());
    EXPECT_FALSE(editing()) << "no request, no editor";
    p_->EditNodeName(DirOfItem(scans), false);
    EXPECT_TRUE(editing());
    close();
    // The request made by EditNodeName lasts until the next press in the tree. After the press the
    // same edit call as above must again do nothing.
    QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(scans->index()).center());
    tree->edit(scans->index());
    EXPECT_FALSE(editing()) << "a press ends the request";
    EXPECT_EQ(scans->text(), "Scans");
}

// F2 on a file of either list opens its rename box on the current name, selected, as the
// tree's rename does: the box opened empty and the whole name had to be typed again.
TEST_F(GuiRepoTab, AFilesRenameBoxOpensOnItsNameSelected) {
    Activate();
    SelectServer(ChildNamed(ServerRoot("Docs"), "Scans"));
    for (const bool local : { false, true }) {
        SCOPED_TRACE(local ? "local" : "server");
        QTreeView* list = local ? v_->lvLocRepo : v_->lvSvrRepo;
        const TRepoFileListModel& model = local ? v_->LocFiles : v_->SvrFiles;
        // The file is in row 0 of the server list but, after only-here.txt, in row 1 of the local
        // one.
        const int row = FileNames(model)[0] == "scan-a.txt" ? 0 : 1;
        list->setFocus();
        // The current cell has to be the name in column 1, because F2 opens the editor on the
        // current index.
        list->selectionModel()->setCurrentIndex(
            model.index(row, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(list, Qt::Key_F2);
        auto* box = list->findChild<QLineEdit*>();
        ASSERT_TRUE(box && box->isVisible()) << "no rename box";
        EXPECT_EQ(box->text(), "scan-a.txt");
        EXPECT_EQ(box->selectedText(), "scan-a.txt");
        emit list->itemDelegate()->closeEditor(box, QAbstractItemDelegate::RevertModelCache);
    }
}

TEST_F(GuiRepoTab, ClosingARootClosesItsTwinAndItsFullNode) {
    Activate();
    QStandardItem* docs = ServerRoot("Docs");
    QTreeView* local = v_->tvFilteredLocDir;
    TRepoDirInfo* twin = DirOfItem(docs)->GetTwinDir();
    // ViewNode is an untyped pointer to the twin's item in the shown tree, so the cast is right
    // only while that item exists. The index stays good below because the test adds and removes no
    // rows.
    const QModelIndex localDocs = static_cast<QStandardItem*>(twin->ViewNode)->index();
    ASSERT_TRUE(local->isExpanded(localDocs));
    // One collapse has to reach two places: the twin in the other tree and the Expanded mark of
    // the full node.
    v_->tvFilteredSvrDir->collapse(docs->index());
    EXPECT_FALSE(local->isExpanded(localDocs));
    EXPECT_FALSE(FullNodeOf(DirOfItem(docs))->Expanded);
    // The other direction, started from the local side, shows that the mirroring works both ways.
    local->expand(localDocs);
    EXPECT_TRUE(v_->tvFilteredSvrDir->isExpanded(docs->index()));
    EXPECT_TRUE(FullNodeOf(twin)->Expanded);
}

TEST_F(GuiRepoTab, CtrlSwitchesTheTenTransferButtonsToStartingAtOnce) {
    QToolButton* dirs[] = { v_->btnSmartDownDir, v_->btnSmartUpDir, v_->btnDownDirs, v_->btnUpDirs,
        v_->btnSyncDirs };
    QToolButton* files[] = { v_->btnSmartDownFiles, v_->btnSmartUpFiles, v_->btnDownFiles,
        v_->btnUpFiles, v_->btnSyncFiles };
    // Icons cannot be compared with each other, so both are drawn at 16 by 16 and their pixels
    // compared.
    const auto shows = [](QToolButton* b, int image) {
        return b->icon().pixmap(16, 16).toImage() == RepoTransferImages().Pixmap(image).toImage();
    };
    // Held comes first and released second, so the second pass also proves that the buttons change
    // back.
    for (bool held : { true, false }) {
        p_->SetSmartTransferImages(held);
        EXPECT_EQ(p_->Queue->StartAtOnce, held);
        for (int i = 0; i < 5; ++i) {
            // The arrays follow the order of the images, and directory and file buttons share
            // them. Button 2 shows image 2 normally and 9 + 2 = 11 while Ctrl is held.
            EXPECT_TRUE(shows(dirs[i], (held ? 9 : 0) + i)) << held << " " << i;
            EXPECT_TRUE(shows(files[i], (held ? 9 : 0) + i)) << held << " " << i;
        }
    }
}

TEST_F(GuiRepoTab, AColumnResizeIsMirroredOnce) {
    int serverResizes = 0;
    // Counts only the changes of column 2. A mirror that answered its own change would raise the
    // count above one.
    QObject::connect(v_->lvSvrRepo->header(), &QHeaderView::sectionResized,
        [&](int index, int, int) { serverResizes += index == 2; });
    v_->lvLocRepo->setColumnWidth(2, 133);
    EXPECT_EQ(v_->lvSvrRepo->columnWidth(2), 133);
    EXPECT_EQ(serverResizes, 1);
    EXPECT_EQ(v_->lvLocRepo->columnWidth(2), 133);
}

TEST_F(GuiRepoTab, AWorkersLogLineShowsInItsColourAndThePaneScrollsToIt) {
    // Enough lines to overflow the pane. Otherwise the scroll bar would stay at 0 and scrolling
    // could not be checked.
    for (int i = 0; i < 60; ++i) {
        v_->AppendLog(QStringLiteral("filler"), TRepoLogColour::Black);
    }
    // The worker goes through RepoUI and never touches the widget. Joining only proves that the
    // line was handed over, so LogShows still has to wait for the pane to take it.
    std::thread worker([this] { p_->RepoUI->AddLogLine("Skipped x", TRepoLogColour::Red); });
    worker.join();
    ASSERT_TRUE(LogShows(" Skipped x"));
    QTextBlock last = v_->reRepoLog->document()->lastBlock();
    EXPECT_TRUE(last.text().endsWith(" Skipped x")) << last.text().toStdString();
    EXPECT_TRUE(last.text().startsWith("[")) << "the time of writing comes first";
    EXPECT_EQ(last.begin().fragment().charFormat().foreground().color(), QColor(0xFF, 0, 0));
    EXPECT_GT(v_->reRepoLog->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(v_->reRepoLog->textCursor().atEnd());
    EXPECT_TRUE(v_->reRepoLog->viewport()->rect().contains(v_->reRepoLog->cursorRect()))
        << "the new line is in view";
}

TEST_F(GuiRepoTab, AWorkersLinesWaitOutThePauseAndALineOfTheGuiThreadTakesThemAlong) {
    // Cleared before the handler below is connected, because clearing also changes the contents
    // and would use up the prepared line.
    v_->reRepoLog->clear();
    // Far longer than the checks below take, so a line that shows early cannot have come from the
    // pause running out.
    v_->LogPauseMs = testsupport::kHangGuardMs;
    // A worker writes this line while the pane takes the ones before: a drain has just been.
    const char* duringDrain = "held";
    QObject::connect(v_->reRepoLog->document(), &QTextDocument::contentsChanged, v_, [&] {
        // The exchange empties duringDrain before the line is written, so the handler writes once
        // for each time a text is put in, though the pane's contents change again later.
        if (const char* text = std::exchange(duringDrain, nullptr)) {
            // The GUI thread stands in join here, so this works only because AddLogLine hands a
            // worker's line over without waiting for the GUI thread.
            std::thread([&] { p_->RepoUI->AddLogLine(text, TRepoLogColour::Black); }).join();
        }
    });
    std::thread([this] { p_->RepoUI->AddLogLine("first", TRepoLogColour::Black); }).join();
    ASSERT_TRUE(LogShows(" first"));
    // Gives a drain that was queued too early the chance to run, so that the missing line below
    // means something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(v_->reRepoLog->toPlainText().contains(" held")) << "it waits for the pause";

    // Not held: the GUI thread's own line, which brings the waiting one along in order. The
    // worker's next line then waits for the end of the new, short pause.
    v_->LogPauseMs = 1;
    // Set again before the GUI thread's line, so that the drain of that line triggers the handler
    // and a worker's line arrives in the middle of it.
    duringDrain = "late";
    p_->RepoUI->AddLogLine("own", TRepoLogColour::Black);
    QCoreApplication::processEvents();
    EXPECT_TRUE(v_->reRepoLog->toPlainText().contains(" own"));
    ASSERT_TRUE(LogShows(" late"));
    QStringList shown;
    for (QTextBlock block = v_->reRepoLog->document()->firstBlock(); block.isValid();
         block = block.next()) {
        // Keeps what follows the last space, which drops the time stamp. The texts used here are
        // single words for that reason.
        shown << block.text().section(QLatin1Char(' '), -1);
    }
    EXPECT_EQ(shown, QStringList({ "first", "held", "own", "late" }));
}

// Rules without a window.

TEST_F(GuiRepoTab, LinesThatArriveTogetherKeepTheirOrderABlockEachAndTheirColours) {
    const std::pair<const char*, TRepoLogColour> lines[]
        = { { "one", TRepoLogColour::Black }, { "two", TRepoLogColour::Black },
              { "three", TRepoLogColour::Red }, { "four", TRepoLogColour::Red },
              { "five", TRepoLogColour::Green }, { "six", TRepoLogColour::Black } };
    v_->reRepoLog->clear();
    // One thread writes all the lines, so their order is defined. Neighbours share a colour in
    // some places and differ in others, which covers joined runs as well as changes of colour.
    std::thread worker([&] {
        for (const auto& [text, colour] : lines) {
            p_->RepoUI->AddLogLine(text, colour);
        }
    });
    worker.join();
    ASSERT_TRUE(LogShows(" six"));
    QTextBlock block = v_->reRepoLog->document()->firstBlock();
    for (const auto& [text, colour] : lines) {
        ASSERT_TRUE(block.isValid()) << text;
        EXPECT_TRUE(block.text().endsWith(QStringLiteral(" ") + text))
            << block.text().toStdString();
        EXPECT_TRUE(block.text().startsWith("[")) << block.text().toStdString();
        // Each piece of the block is checked, so the stamp must have the line's colour as well as
        // the text.
        for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
            EXPECT_EQ(piece.fragment().charFormat().foreground().color(), RepoLogColor(colour))
                << text;
        }
        block = block.next();
    }
    // The pane was cleared first, so there must be exactly one block per line, without an empty
    // one at the end.
    EXPECT_FALSE(block.isValid()) << "no line more";
    EXPECT_TRUE(v_->reRepoLog->textCursor().atEnd());
}

TEST(RepoLogRules, TheStampIsPaddedAndItsMonthEnglish) {
    struct Case {
        // The parts run from year to milliseconds. In the first case 999 ms leaves the seconds at
        // 05: they are cut off, not rounded up.
        plat::DateTimeParts when;
        const char* line;
    };
    const Case cases[] = {
        { { 2026, 1, 2, 3, 4, 5, 999 }, "[02/Jan/2026 03:04:05] x" },
        { { 1999, 12, 31, 23, 59, 59, 0 }, "[31/Dec/1999 23:59:59] x" },
        { { 2024, 5, 29, 0, 0, 0, 0 }, "[29/May/2024 00:00:00] x" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RepoLogLine("x", c.when), c.line);
    }
}

// The caller has to keep the returned pointer, because a row does not keep its file alive.
std::shared_ptr<TRepoFileInfo> SizedFile(const char* name, int32_t size) {
    auto f = std::make_shared<TRepoFileInfo>();
    f->Name = name;
    f->Size = size;
    f->OwnerID = "bob";
    return f;
}

// StateFlag is set here, so a test that wants the icon instead of the state has to clear it.
std::shared_ptr<TRepoFilePrefix> NamedPrefix(const char* name) {
    auto p = std::make_shared<TRepoFilePrefix>();
    p->Name = name;
    p->OwnerID = "alice";
    p->ClassName = "Design";
    p->StateFlag = true;
    return p;
}

// Each entry's row as the selection mirroring looks it up: where the list now shows it.
std::vector<int> RowsOf(const TRepoFileListModel& model) {
    std::vector<int> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        // For an intact model this gives 0, 1, 2 and so on. Other numbers would mean that the
        // lookup still has the places from before a sort.
        rows.push_back(model.RowOf(model.RowAt(r)->Entry()));
    }
    return rows;
}

TEST(RepoFileRules, SortingBySizeTwiceShowsTheLargestFirstAndPrefixesLast) {
    auto a = SizedFile("a.txt", 10), b = SizedFile("b.txt", 3000), c = SizedFile("c.txt", 200);
    auto p = NamedPrefix("P-");
    TRepoFileListModel model;
    model.SetRows({ { a, {} }, { {}, p }, { b, {} }, { c, {} } });
    // Before any sort the lookup gives the place in the order handed to SetRows, where b is third.
    EXPECT_EQ(model.RowOf(b.get()), 2);
    // A prefix counts as -1 bytes and so comes before 10, 200 and 3000. Descending turns the whole
    // order round and puts it last.
    model.SortRows(2, true);
    EXPECT_EQ(FileNames(model), (std::vector<std::string> { "P-", "a.txt", "c.txt", "b.txt" }));
    EXPECT_EQ(RowsOf(model), (std::vector<int> { 0, 1, 2, 3 }));
    model.SortRows(2, false);
    EXPECT_EQ(FileNames(model), (std::vector<std::string> { "b.txt", "c.txt", "a.txt", "P-" }));
    EXPECT_EQ(RowsOf(model), (std::vector<int> { 0, 1, 2, 3 }));
    // Null and a file that was never in the list both give -1, as does b after Clear although the
    // file itself still exists.
    EXPECT_EQ(model.RowOf(nullptr), -1);
    EXPECT_EQ(model.RowOf(SizedFile("other.txt", 1).get()), -1);
    model.Clear();
    EXPECT_EQ(model.RowOf(b.get()), -1);
}

TEST(RepoFileRules, CompareFilesByColumn) {
    auto small = SizedFile("file2.txt", 5), big = SizedFile("file10.doc", 50);
    auto p = NamedPrefix("Q-");
    // The small file keeps its default status, which sorts below 2, and that decides the first
    // case.
    big->SyncStatus = 2;
    const TRepoFileRow s { small, {} }, g { big, {} }, q { {}, p };
    struct Case {
        int column;
        const TRepoFileRow* a;
        const TRepoFileRow* b;
        int sign;
    } cases[] = {
        { 0, &s, &g, -1 }, // by SyncStatus
        { 0, &q, &s, 1 }, // prefix rows after file rows
        { 1, &s, &g, -1 }, // natural: 2 before 10
        { 2, &q, &s, -1 }, // a prefix counts as -1 bytes
        { 3, &q, &g, -1 }, // prefix rows before file rows
        { 3, &g, &s, -1 }, // DOC before TXT
        { 5, &q, &s, -1 }, // alice before bob
    };
    for (const Case& c : cases) {
        // Only the sign of the result is a promise. The expression brings any positive or negative
        // value down to 1 or -1 before comparing.
        const int r = CompareFiles(*c.a, *c.b, c.column);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << "column " << c.column;
    }
}

TEST(RepoFileRules, CopyDetailOfAPrefixRowLeavesTheSizeEmpty) {
    const auto fields = [](const std::string& line) {
        // Splitting keeps empty parts, so an empty size still takes its place and the fields after
        // it do not move up.
        return QString::fromStdString(line).split('\t');
    };
    auto p = NamedPrefix("P-");
    const QStringList prefix = fields(FileDetailLine({ {}, p }));
    ASSERT_EQ(prefix.size(), 5);
    EXPECT_EQ(prefix[0], "P-");
    EXPECT_EQ(prefix[1], "") << "no size for a prefix row";
    EXPECT_EQ(prefix[2], "Design");
    EXPECT_EQ(prefix[4], "alice");
    auto f = SizedFile("a.txt", 2048);
    const QStringList file = fields(FileDetailLine({ f, {} }));
    ASSERT_EQ(file.size(), 5);
    EXPECT_EQ(file[1], "2 KB");
    // The type is the extension in capitals, where a prefix row shows its class name.
    EXPECT_EQ(file[2], "TXT");
    EXPECT_EQ(file[4], "bob");
}

TEST(RepoFileRules, ARowWhoseEntryIsGoneShowsNothing) {
    TRepoFileRow row;
    {
        // The only owner ends with this block, which leaves the row with a reference to a file
        // that no longer exists.
        auto f = SizedFile("gone.txt", 1);
        row.File = f;
    }
    EXPECT_EQ(row.Entry(), nullptr);
    EXPECT_EQ(FileCellText(row, 1), "");
    EXPECT_EQ(FileRowImageIndex(row), -1);
}

TEST(RepoDrawRules, NodeColoursByRootStatePairingAndSelection) {
    testsupport::TempDir state;
    TRepoUIProc ui(BobLogin(), state.path() + "/");
    auto info = std::make_unique<TRepoRootInfo>();
    info->No = 1;
    info->Name = "Docs";
    // The tree takes over the record, and the returned pointer is borrowed. The test changes
    // Active through it, and the directories below point to it as their root.
    TRepoRootInfo* root = ui.AddRoot(std::move(info));
    TRepoDirNode* server = ui.FindRootNode(1);
    // Places a directory below the root on the chosen side. The local parent is found as the twin
    // of the server root.
    const auto add = [&](const char* name, bool local) {
        auto dir = std::make_unique<TRepoDirInfo>();
        dir->Name = name;
        dir->RootInfo = root;
        return ui.AddFullNode(local, local ? TwinNodeOf(server->Record()) : server, std::move(dir));
    };
    TRepoDirNode* paired = add("Scans", false);
    // The two names differ in case only and still become a pair.
    add("scans", true);
    ui.PairDirectory(paired, false);
    TRepoDirNode* alone = add("Designs", false);
    const QColor silver(0xC0, 0xC0, 0xC0), aqua(0, 0xFF, 0xFF);
    const struct {
        const char* what;
        TRepoDirNode* node;
        bool active, selected;
        QColor colour;
    } cases[] = {
        { "inactive root", server, false, false, silver },
        { "inactive root, selected", server, false, true, silver },
        { "active root", server, true, true, Qt::black },
        { "paired", paired, true, false, Qt::black },
        { "paired, selected", paired, true, true, Qt::white },
        { "unpaired", alone, true, false, Qt::blue },
        { "unpaired, selected", alone, true, true, aqua },
    };
    for (const auto& c : cases) {
        // Set on the shared root, from where it also reaches the directories through their
        // RootInfo.
        root->Active = c.active;
        EXPECT_EQ(RepoNodeTextColor(*c.node->Record(), c.selected), c.colour) << c.what;
    }

    // The overlay goes over the image only for a directory that expires.
    const auto image = [&](int32_t expDays) {
        alone->Record()->ExpDays = expDays;
        QImage canvas(120, 18, QImage::Format_ARGB32);
        QPainter painter(&canvas);
        DrawRepoTreeNode(
            painter, canvas.rect(), QFont(), *alone->Record(), false, -1, false, false, Qt::white);
        painter.end();
        // Only the left 16 pixels, where the image is drawn, are compared.
        return canvas.copy(0, 0, 16, 18);
    };
    EXPECT_EQ(image(0), image(-1));
    EXPECT_NE(image(0), image(30));
}

// The status cell of a prefix row shows the container's image: its icon, or its state.
TEST(RepoDrawRules, APrefixRowShowsItsContainersImage) {
    auto plain = NamedPrefix("P-");
    plain->StateFlag = false;
    plain->Icon = 3;
    auto staged = NamedPrefix("Q-");
    staged->State = 5;
    TRepoFileListModel model;
    model.SetRows({ { {}, plain }, { {}, staged } });
    QTreeView list;
    list.setModel(&model);
    TRepoFileRowDelegate delegate(&list, model);
    const auto cell = [&](int row) {
        QImage canvas(30, 17, QImage::Format_ARGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        QStyleOptionViewItem option;
        option.rect = canvas.rect();
        delegate.paint(&painter, option, model.index(row, 0));
        painter.end();
        // The image is centred in the cell: (30 - 16) / 2 = 7 pixels from the left.
        return canvas.copy(7, 0, 16, 16);
    };
    const auto image = [](int index) {
        QImage expected(16, 16, QImage::Format_ARGB32);
        expected.fill(QColor(0xFF, 0xEC, 0xC6));
        QPainter painter(&expected);
        painter.drawPixmap(0, 0, RepoTaskImages().Pixmap(index));
        painter.end();
        return expected;
    };
    QImage background(16, 16, QImage::Format_ARGB32);
    background.fill(QColor(0xFF, 0xEC, 0xC6));
    // Rules out an empty picture first. If the image list had nothing to draw, the comparison
    // below would hold for two bare backgrounds.
    EXPECT_NE(cell(0), background);
    // Icons start at place 28 of the list, so icon 3 is image 31. A state, as in the next check,
    // is used as the place itself.
    EXPECT_EQ(cell(0), image(28 + 3));
    EXPECT_EQ(cell(1), image(5));
}

TEST(RepoDrawRules, FileRowColoursByStateAndSelection) {
    const QColor navy(10, 36, 106);
    const struct {
        int status; // -1 a prefix row
        bool selected;
        QColor text, background;
    } cases[] = {
        { 0, false, Qt::blue, Qt::white },
        { 0, true, QColor(0, 0xFF, 0xFF), navy },
        { 1, false, Qt::red, Qt::white },
        { 1, true, QColor(0xFF, 0, 0xFF), navy },
        { 2, false, Qt::black, Qt::white },
        { 2, true, Qt::white, navy },
        { -1, false, Qt::black, QColor(0xFF, 0xEC, 0xC6) },
        { -1, true, Qt::white, navy },
    };
    for (const auto& c : cases) {
        auto file = SizedFile("a.txt", 1);
        auto prefix = NamedPrefix("P-");
        // A prefix case has status -1, which would become 255 in the unsigned field. The file is
        // not part of the row in that case anyway.
        file->SyncStatus = static_cast<uint8_t>(std::max(c.status, 0));
        const TRepoFileRow row
            = c.status < 0 ? TRepoFileRow { {}, prefix } : TRepoFileRow { file, {} };
        const TRepoRowColors colours = RepoFileRowColors(row, c.selected);
        EXPECT_EQ(colours.Text, c.text) << c.status << " " << c.selected;
        EXPECT_EQ(colours.Background, c.background) << c.status << " " << c.selected;
    }
}

// A(B(C), D), E(F): the selected nodes' subtrees, all or the filter's matches only.
TEST(RepoTreeRules, SubDirectoriesJoinAndLeaveTheSelection) {
    QStandardItemModel model;
    std::map<QString, QStandardItem*> items;
    const auto add = [&](QStandardItem* parent, const char* name, int state) {
        auto* item = new QStandardItem(QString::fromLatin1(name));
        item->setData(state, RepoStateRole);
        (parent ? parent : model.invisibleRootItem())->appendRow(item);
        // Items are kept by name, so the names in this tree have to be unique.
        return items[item->text()] = item;
    };
    QStandardItem* a = add(nullptr, "A", -1);
    add(add(a, "B", -1), "C", 4);
    add(a, "D", 2);
    add(add(nullptr, "E", -1), "F", 4);
    QTreeView tree;
    tree.setModel(&model);
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    const auto selectedNames = [&] {
        QStringList names;
        for (const QModelIndex& i : tree.selectionModel()->selectedIndexes()) {
            names << i.data().toString();
        }
        // Sorted because the order of selected indexes depends on how they were selected.
        names.sort();
        return names.join(QLatin1Char(','));
    };
    const struct {
        bool all;
        const char* selected;
    } cases[] = { { true, "A,B,C,D" }, { false, "A,C" } };
    for (const auto& c : cases) {
        // Starts each case with A alone. For all, B, C and D join it; for matches only, C with
        // state 4 joins, while B at -1 and D at 2 stay out.
        tree.selectionModel()->setCurrentIndex(a->index(), QItemSelectionModel::ClearAndSelect);
        SelectSubDirectories(tree, c.all);
        EXPECT_EQ(selectedNames(), QString::fromLatin1(c.selected)) << c.all;
        EXPECT_EQ(tree.currentIndex(), a->index());
        UnselectSubDirectories(tree);
        EXPECT_EQ(selectedNames(), QStringLiteral("A"));
    }
    // Below a selected node a selected descendant adds nothing twice; E's branch stays out.
    tree.selectionModel()->select(items["B"]->index(), QItemSelectionModel::Select);
    SelectSubDirectories(tree, true);
    EXPECT_EQ(selectedNames(), QStringLiteral("A,B,C,D"));
}

TEST(RepoTreeRules, ServerMenuEnablingByActiveRootAndAdministrator) {
    // The first four fields are the input, the others the expected items. Activating needs an
    // unlocked root or an administrator, and creating needs an active root. Renaming and deleting
    // also need a node that is not a root. Creating a root needs an administrator; changing one
    // needs an administrator on a root, with Lock or Unlock offered according to its present
    // state.
    struct Case {
        bool active, root, admin, locked;
        bool activeItem, create, renameDelete, createRoot, modifyRoot, lock, unlock;
    } cases[] = {
        { false, true, false, false, true, false, false, false, false, false, false },
        { false, true, false, true, false, false, false, false, false, false, false },
        { true, true, false, false, true, true, false, false, false, false, false },
        { true, false, false, false, true, true, true, false, false, false, false },
        { false, true, true, true, true, false, false, true, true, false, true },
        { true, true, true, false, true, true, false, true, true, true, false },
        { true, false, true, false, true, true, true, true, false, false, false },
    };
    for (const Case& c : cases) {
        const auto s = ServerTreeMenuState(true, c.active, c.root, c.admin, c.locked, false, true);
        const auto where = ::testing::Message() << "active " << c.active << " root " << c.root
                                                << " admin " << c.admin << " locked " << c.locked;
        EXPECT_EQ(s.Active, c.activeItem) << where;
        EXPECT_EQ(s.ActiveChecked, c.active) << where;
        EXPECT_EQ(s.Create, c.create) << where;
        EXPECT_EQ(s.RenameDelete, c.renameDelete) << where;
        EXPECT_EQ(s.CreateRoot, c.createRoot) << where;
        EXPECT_EQ(s.ModifyRoot, c.modifyRoot) << where;
        EXPECT_EQ(s.Lock, c.lock) << where;
        EXPECT_EQ(s.Unlock, c.unlock) << where;
    }
    // With no node selected, an administrator can still create a root, since that needs no place
    // in the tree.
    const auto none = ServerTreeMenuState(false, false, false, true, false, true, true);
    EXPECT_FALSE(none.Active);
    EXPECT_TRUE(none.CreateRoot);
    EXPECT_FALSE(none.ModifyRoot);
}

TEST(RepoTreeRules, LocalMenuEnabling) {
    const auto none = LocalTreeMenuState(false, false, false, true, true);
    // The flags are joined, so a single one that is on fails the check.
    EXPECT_FALSE(none.Common || none.SelectFiltered || none.NeedsServer || none.ChangeRootPath);
    const auto fixedRoot = LocalTreeMenuState(true, true, true, false, true);
    EXPECT_FALSE(fixedRoot.ChangeRootPath);
    EXPECT_FALSE(fixedRoot.RenameDelete);
    // A root that is not fixed can be given another folder even while the items that need the
    // server are off.
    const auto root = LocalTreeMenuState(true, true, false, false, false);
    EXPECT_TRUE(root.ChangeRootPath);
    EXPECT_FALSE(root.NeedsServer);
    EXPECT_TRUE(LocalTreeMenuState(true, false, false, false, true).RenameDelete);
}

TEST(RepoTreeRules, MouseRulesKeepAMultiSelectionForDragging) {
    // Only the addresses are used, to tell two trees apart. The rules take untyped pointers, so no
    // widgets are needed.
    const int treeA = 0, treeB = 0;
    struct Step {
        const void* downTree;
        bool left, modifiers, onLabel;
        const void* upTree;
        int selected;
        bool reduce, dragRestores;
    } steps[] = {
        { &treeA, true, false, true, &treeA, 3, true, true }, // plain click in a selection
        { &treeA, true, true, true, &treeA, 3, false, false }, // Ctrl keeps it
        { &treeA, true, false, false, &treeA, 3, false, false }, // beside the label
        { &treeA, false, false, true, &treeA, 3, false, false }, // right button
        { &treeA, true, false, true, &treeA, 1, false, false }, // a single node
        { &treeA, true, false, true, &treeB, 3, false, false }, // released on the other tree
    };
    for (const Step& s : steps) {
        TTreeMouseRules rules;
        // Set before each press, so that clearing it is seen for every kind of press, including
        // the right button.
        rules.EditRequest = true;
        rules.MouseDown(s.downTree, s.left, s.modifiers, s.onLabel);
        EXPECT_FALSE(rules.EditRequest);
        // The order of calls is that of a real click: press, release, then drag. The release says
        // whether to reduce the selection, and the drag says whether to bring back the one set
        // aside by that press.
        EXPECT_EQ(rules.MouseUp(s.upTree, s.selected), s.reduce);
        EXPECT_EQ(rules.StartDrag(s.downTree), s.dragRestores);
    }
}

TEST(RepoTreeRules, OnlyAPlainFolderOfThisSystemServesAsAFixedRoot) {
    // A usable path is absolute, is not the top of the file system and is not the home folder
    // itself, with or without a final slash. A folder below the home is accepted; relative, empty
    // and drive-letter paths are not.
    struct Case {
        const char* path;
        bool usable;
    } cases[] = {
        { "/srv/repo/", true }, { "/srv/repo", true }, { "/", false }, { "//", false },
        { "/home/bob/", false }, { "/home/bob", false }, { "/home/bob/work", true },
        { "relative/dir", false }, { "C:\\Repo\\", false }, { "", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUsableFixedRoot(c.path, "/home/bob"), c.usable) << c.path;
    }
}

} // namespace
