// Repository administration against the peer's repository service: locks reaching every
// project window, the change check, addresses, root commands, permission entries, history.
#include "client/detail/srcPermissionList.h"
#include "client/detail/srcUserItemOps.h"
#include "client/detail/srcUserListView.h"
#include "client/repository/srcRepoHistory.h"
#include "client/repository/srcRepoProperty.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepoTransQueue.h"
#include "client/repository/srcRepoTransQueueItem.h"
#include "client/repository/srcRepoUserPanel.h"
#include "client/repository/srcRepoUserProcess.h"
#include "client/repository/srcRepository.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcPermissionFrame.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RepoFixtures.h"
#include "tests/client/SampleRepoLogins.h"
#include "tests/peer/PeerFieldReader.h"
#include "tests/peer/RepoServer.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace {

using repotest::AliceLogin;
using repotest::BobLogin;
using repotest::ChildNamed;

// The entry rows as the detail window makes them, without its user tree: the rows show
// member numbers. Refusals are counted instead of shown.
class PlainUserItems : public TUserItemOps {
public:
    explicit PlainUserItems(TLoginIdentity login)
        : login_(std::move(login)) { }
    QTreeWidgetItem* AddUserItem(QTreeWidget* list, const TPrjUser& entry, bool checked) override {
        if (unknown.count(entry.MemberNo)) {
            return nullptr;
        }
        auto* item = new TPrjUserItem(std::make_unique<TPrjUser>(entry));
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        list->addTopLevelItem(item);
        return item;
    }
    bool CanChangeUserPermission(const TPrjUser& entry) override {
        const bool ok = UserPermissionChangeAllowed(entry, login_);
        refused += ok ? 0 : 1;
        return ok;
    }
    void SetUserItemPermission(QTreeWidgetItem* item, const std::string& rights) override {
        if (TPrjUser* entry = EntryOfItem(item); entry && CanChangeUserPermission(*entry)) {
            entry->Rights = rights;
        }
    }
    int refused = 0;
    std::set<int32_t> unknown; // members the user tree does not hold

private:
    TLoginIdentity login_;
};

// The named fields of the last request (7, sub) the service received on any connection.
std::optional<std::vector<peer::Field>> LastRequest(const peer::RepoServer& repo, uint16_t sub) {
    for (int c = repo.Connections() - 1; c >= 0; --c) {
        const auto journal = repo.Journal(c);
        for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
            if (it->packet && it->packet->mainCmd == 7 && it->packet->subCmd == sub) {
                return peer::ParseRecord(it->packet->params.value_or(""));
            }
        }
    }
    return std::nullopt;
}
int CountRequests(const peer::RepoServer& repo, uint16_t sub) {
    int n = 0;
    for (int c = 0; c < repo.Connections(); ++c) {
        for (const auto& r : repo.Journal(c)) {
            n += r.packet && r.packet->mainCmd == 7 && r.packet->subCmd == sub ? 1 : 0;
        }
    }
    return n;
}

// One project window's Repository tab.
struct RepoWindow {
    std::unique_ptr<TMyModalParentForm> form = std::make_unique<TMyModalParentForm>();
    std::unique_ptr<PlainUserItems> items;
    std::unique_ptr<TRepoProcess> repo;
    std::vector<std::pair<std::string, TRepoLogColour>> lines;
    TRepoTabPage* view() const { return repo->View(); }
};

class NetRepoAdmin : public ::testing::Test {
protected:
    void SetUp() override {
        OpenLog(log_.path(), "");
        ASSERT_TRUE(peer::SeedSampleRepository(served_.path()));
        Serve(peer::SampleRepositoryMeta());
        ASSERT_TRUE(nettest::ConnectMain(main_, mainPeer_));
        homeOf_ = user_.path() + "/repo-docs";
        ASSERT_TRUE(ForceFolders(homeOf_ + "/Scans/Drafts"));
    }
    void TearDown() override {
        windows_.clear();
        SetMainConnection(nullptr);
        EXPECT_TRUE(nettest::LiveProgressWindows().empty());
    }
    void Serve(peer::RepoMeta meta) {
        repo_.reset();
        repo_ = std::make_unique<peer::RepoServer>(served_.path(), std::move(meta));
        repo_->SetOnLock([this](int32_t prj, int32_t root, bool locked) {
            std::lock_guard lock(pushMutex_);
            pushed_.push_back({ prj, root, locked });
        });
    }

    // The history page of Docs, whose root holds 250 entries "Added File" file0..file249.
    RepoWindow& HistoryOf250Entries() {
        peer::RepoMeta meta = peer::SampleRepositoryMeta();
        meta.history.clear();
        for (int i = 0; i < 250; ++i) {
            char date[16];
            std::snprintf(date, sizeof date, "202601%02d%02d0000", 1 + i / 24, i % 24);
            meta.history.push_back({ "Docs/file" + std::to_string(i), 4, "alice", date });
        }
        Serve(std::move(meta));
        RepoWindow& w = Open(AliceLogin());
        Activate(w);
        Select(w, Root(w, "Docs"));
        w.view()->tsRepoStatus->setCurrentIndex(2);
        return w;
    }

    RepoWindow& Open(TRepoLogin login) {
        auto w = std::make_unique<RepoWindow>();
        RepoWindow* self = w.get();
        w->items = std::make_unique<PlainUserItems>(login.Identity);
        w->repo = std::make_unique<TRepoProcess>(login, state_.path() + "/" + login.UserID + "/",
            TSvrInfo { repo_->Host(), repo_->Port() }, peer::sample::ApolloPrjNo);
        TRepoWindowLink link;
        link.MainPrjNo = [] { return peer::sample::ApolloPrjNo; };
        link.PrjNo = [] { return peer::sample::ApolloPrjNo; };
        link.Server = [this] { return TSvrInfo { repo_->Host(), repo_->Port() }; };
        link.BroadcastRootLock = [this](int32_t prj, int32_t root, bool locked) {
            for (auto& other : windows_) {
                other->repo->ApplyLockChange(prj, root, locked);
            }
        };
        link.Items = w->items.get();
        link.CopiedRepoRights = &copied_;
        w->repo->CreatePage(std::move(link));
        w->repo->AskLocalRootPath = [this, self](TRepoRootInfo& root) {
            root.LocalHome = homeOf_ + "/";
            self->repo->RepoUI->SaveRootState(root);
            return true;
        };
        w->repo->RepoUI->SetOnLogLine([self](const QString& text, TRepoLogColour colour) {
            self->lines.push_back({ repotest::LineBytes(text), colour });
        });
        w->view()->setParent(w->form.get());
        w->view()->resize(1000, 800);
        w->form->resize(1000, 800);
        w->form->show();
        windows_.push_back(std::move(w));
        return *self;
    }
    static QStandardItem* Root(RepoWindow& w, const char* name) {
        return ChildNamed(w.view()->SvrTree.Model().invisibleRootItem(), QString::fromLatin1(name));
    }
    static void Select(RepoWindow& w, QStandardItem* item) {
        ASSERT_NE(item, nullptr);
        w.view()->tvFilteredSvrDir->selectionModel()->setCurrentIndex(
            w.view()->SvrTree.Model().indexFromItem(item), QItemSelectionModel::ClearAndSelect);
    }
    static void Activate(RepoWindow& w, const char* root = "Docs") {
        w.repo->RepositoryTabShown();
        ASSERT_NE(Root(w, root), nullptr);
        ASSERT_EQ(w.repo->ToggleRootActive(FullNodeOf(DirOfItem(Root(w, root)))), 0);
    }
    static int32_t RootNo(RepoWindow& w, const char* name) {
        return DirOfItem(Root(w, name))->RootInfo->No;
    }
    static bool HasLine(const RepoWindow& w, const std::string& text, TRepoLogColour colour) {
        for (const auto& [line, c] : w.lines) {
            if (line == text && c == colour) {
                return true;
            }
        }
        return false;
    }
    static QStringList Texts(QTreeWidget* list, int column) {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            out << list->topLevelItem(i)->text(column);
        }
        return out;
    }
    // A click of the mouse at x in the row of the entries list.
    static void ClickEntries(TUserListView* list, QTreeWidgetItem* row, int x) {
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, { x, list->visualItemRect(row).center().y() });
    }
    // The entries list's menu, opened over its first row as a right click opens it (its
    // items are set as it opens), then closed.
    static void OpenEntriesMenu(TRepoPermissionPanel& panel) {
        TUserListView* list = panel.lvRepoUsers;
        emit list->customContextMenuRequested(list->visualItemRect(list->topLevelItem(0)).center());
        EXPECT_TRUE(panel.popRepoUser->isVisible());
        panel.popRepoUser->close();
    }
    bool BoxSaid(const std::string& text) const {
        for (const auto& b : boxes_.Boxes()) {
            if (b.text == text) {
                return true;
            }
        }
        return false;
    }

    nettest::Watchdog watchdog_ { 90 };
    testsupport::TempDir log_;
    testsupport::TempDir served_;
    testsupport::TempDir state_;
    testsupport::TempDir user_;
    testsupport::ScopedEnv home_ { "HOME", user_.path() };
    testsupport::ScopedEnv data_ { "XDG_DATA_HOME", user_.path() + "/.local/share" };
    std::string homeOf_;
    std::string copied_;
    peer::TestPeer mainPeer_;
    std::unique_ptr<peer::RepoServer> repo_;
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
    std::vector<std::unique_ptr<RepoWindow>> windows_;
    std::mutex pushMutex_;
    std::vector<std::tuple<int32_t, int32_t, bool>> pushed_;
};

// --- locks ----------------------------------------------------------------------------

TEST_F(NetRepoAdmin, ALockReachesEveryProjectWindow) {
    RepoWindow& admin = Open(AliceLogin());
    RepoWindow& user = Open(BobLogin());
    Activate(admin);
    Activate(user);
    QStandardItem* scans = ChildNamed(Root(user, "Docs"), "Scans");
    Select(user, scans);
    ASSERT_GT(user.view()->SvrFiles.rowCount(), 0);
    TRepoDirInfo* scansDir = DirOfItem(scans);
    ASSERT_NE(user.repo->Queue->AddItem(*scansDir->RootInfo, scansDir->No,
                  scansDir->GetFileList().GetFile(0), rtkDownload, homeOf_ + "/Scans/scan-a.txt",
                  "Scans\\"),
        nullptr);

    Select(admin, Root(admin, "Docs"));
    admin.repo->SetRootLocked(true);

    const auto sent = LastRequest(*repo_, 24);
    ASSERT_TRUE(sent);
    peer::FieldReader r(*sent);
    EXPECT_EQ(r.integer("MAINPRJNO"), peer::sample::ApolloPrjNo);
    EXPECT_EQ(r.integer("ROOTNO"), RootNo(admin, "Docs"));
    EXPECT_TRUE(r.boolean("LOCKED"));
    EXPECT_TRUE(r.ok() && r.atEnd());
    {
        std::lock_guard lock(pushMutex_);
        EXPECT_EQ(pushed_.size(), 1u) << "the service pushes the change to the main connections";
    }

    TRepoDirInfo* userDocs = DirOfItem(Root(user, "Docs"));
    EXPECT_TRUE(userDocs->RootInfo->Locked);
    EXPECT_FALSE(userDocs->RootInfo->Active) << "the locked root closes for a user";
    EXPECT_EQ(Root(user, "Docs")->rowCount(), 0);
    EXPECT_EQ(user.view()->SvrFiles.rowCount(), 0);
    EXPECT_EQ(user.view()->LocFiles.rowCount(), 0);
    EXPECT_TRUE(user.view()->tvFilteredSvrDir->isEnabled());

    TRepoDirInfo* adminDocs = DirOfItem(Root(admin, "Docs"));
    EXPECT_TRUE(adminDocs->RootInfo->Locked);
    EXPECT_TRUE(adminDocs->RootInfo->Active) << "an administrator keeps it open";
    EXPECT_GT(Root(admin, "Docs")->rowCount(), 0);
    EXPECT_TRUE(HasLine(admin, "Locked Repository : [Docs]", TRepoLogColour::Green));
    EXPECT_EQ(user.repo->Queue->Count(), 0) << "the waiting row left the queue";
    ASSERT_FALSE(user.lines.empty());
    EXPECT_EQ(user.lines.back().second, TRepoLogColour::Red);
    EXPECT_NE(user.lines.back().first.find("Locked Repository (remove from the Queue) : [Docs]"),
        std::string::npos);
    EXPECT_FALSE(HasLine(user, "Locked Repository : [Docs]", TRepoLogColour::Green))
        << "the queue's own lines stand for it";

    // The push repeating the state changes nothing and writes no line.
    const size_t lines = user.lines.size();
    user.repo->ApplyLockChange(peer::sample::ApolloPrjNo, adminDocs->RootInfo->No, true);
    user.repo->ApplyLockChange(peer::sample::ApolloPrjNo + 1, adminDocs->RootInfo->No, false);
    user.repo->ApplyLockChange(peer::sample::ApolloPrjNo, 999, false);
    EXPECT_EQ(user.lines.size(), lines);
    EXPECT_TRUE(userDocs->RootInfo->Locked);

    admin.repo->SetRootLocked(false);
    EXPECT_FALSE(userDocs->RootInfo->Locked);
    EXPECT_TRUE(HasLine(user, "Unlocked Repository : [Docs]", TRepoLogColour::Green));
    EXPECT_EQ(Root(user, "Docs")->rowCount(), 0) << "unlocking opens nothing";
}

TEST_F(NetRepoAdmin, AFailedLockChangesNothingAndSaysSo) {
    RepoWindow& admin = Open(AliceLogin());
    admin.repo->RepositoryTabShown();
    Select(admin, Root(admin, "Docs"));
    struct Case {
        peer::RepoFault fault;
        const char* box;
    } const cases[] = {
        { { peer::RepoFault::Kind::Status, -1, {} }, "Cannot Lock" },
        { { peer::RepoFault::Kind::Status, -34, {} }, "Login Error" },
        { { peer::RepoFault::Kind::Status, -41, {} }, "Directory does not exist (Docs)" },
        { { peer::RepoFault::Kind::DropMidFrame, 1, {} }, "Cannot Lock" },
    };
    for (const Case& c : cases) {
        repo_->SetFault(24, c.fault);
        admin.repo->SetRootLocked(true);
        EXPECT_TRUE(BoxSaid(c.box)) << c.box;
        EXPECT_FALSE(DirOfItem(Root(admin, "Docs"))->RootInfo->Locked) << c.box;
        EXPECT_FALSE(HasLine(admin, "Locked Repository : [Docs]", TRepoLogColour::Green)) << c.box;
    }
}

TEST_F(NetRepoAdmin, OnlyAnAdministratorLocksAndOnlyARoot) {
    RepoWindow& user = Open(BobLogin());
    Activate(user);
    Select(user, Root(user, "Docs"));
    user.repo->SetRootLocked(true);
    EXPECT_TRUE(BoxSaid("Sorry, You don't have a Permission"));
    RepoWindow& admin = Open(AliceLogin());
    Activate(admin);
    Select(admin, ChildNamed(Root(admin, "Docs"), "Scans"));
    admin.repo->SetRootLocked(true);
    EXPECT_TRUE(BoxSaid("Please Select Other Directory"));
    EXPECT_EQ(CountRequests(*repo_, 24), 0);
}

// --- the change check -----------------------------------------------------------------

TEST_F(NetRepoAdmin, TheChangeCheckAsksForLoadedDirectoriesOnly) {
    RepoWindow& w = Open(AliceLogin());
    Activate(w);
    const auto tickUntilLaunched = [&] {
        for (int i = 0; i < 301; ++i) {
            w.repo->DirChangeCheckTick();
        }
        EXPECT_EQ(w.repo->TickCount, 0);
    };
    tickUntilLaunched();
    EXPECT_FALSE(w.repo->ChangeCheckRunning) << "nothing loaded: nothing sent";
    EXPECT_EQ(CountRequests(*repo_, 22), 0);

    QStandardItem* scans = ChildNamed(Root(w, "Docs"), "Scans");
    Select(w, scans);
    TRepoDirInfo* dir = DirOfItem(scans);
    ASSERT_FALSE(dir->NeedsReload());
    // Changed on the server after its list was read.
    ASSERT_TRUE(repo_->TouchDirectory("Docs/Scans", std::time(nullptr) + 3600));
    tickUntilLaunched();
    EXPECT_TRUE(w.repo->ChangeCheckRunning);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.repo->ChangeCheckRunning; }, 10000));
    EXPECT_TRUE(dir->Stale);

    const auto sent = LastRequest(*repo_, 22);
    ASSERT_TRUE(sent);
    peer::FieldReader r(*sent);
    EXPECT_EQ(r.integer("PRJNO"), peer::sample::ApolloPrjNo);
    EXPECT_EQ(r.longText("ROOTS"), std::to_string(RootNo(w, "Docs")));
    EXPECT_EQ(r.longText("DIRS"), std::to_string(repo_->DirNumber("Docs/Scans")));
    r.date("LAST");
    EXPECT_TRUE(r.ok() && r.atEnd());
}

TEST_F(NetRepoAdmin, AFailedChangeCheckChangesNothing) {
    RepoWindow& w = Open(AliceLogin());
    Activate(w);
    QStandardItem* scans = ChildNamed(Root(w, "Docs"), "Scans");
    Select(w, scans);
    ASSERT_TRUE(repo_->TouchDirectory("Docs/Scans", std::time(nullptr) + 3600));
    repo_->SetFault(22, { peer::RepoFault::Kind::Status, -1, {} });
    for (int i = 0; i < 301; ++i) {
        w.repo->DirChangeCheckTick();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.repo->ChangeCheckRunning; }, 10000));
    EXPECT_FALSE(DirOfItem(scans)->Stale);
    EXPECT_TRUE(boxes_.Boxes().empty()) << "written to the program log only";
}

// --- addresses ------------------------------------------------------------------------

TEST_F(NetRepoAdmin, AnAddressOpensItsRootOnTheWay) {
    RepoWindow& w = Open(AliceLogin());
    w.repo->RepositoryTabShown();
    const int before = CountRequests(*repo_, 1);
    EXPECT_FALSE(w.repo->GotoAddress({ "1" })) << "the project part alone";
    EXPECT_EQ(CountRequests(*repo_, 1), before);

    ASSERT_TRUE(w.repo->GotoAddress({ "1", "docs", "SCANS", "Drafts" }));
    EXPECT_TRUE(DirOfItem(Root(w, "Docs"))->RootInfo->Active);
    EXPECT_EQ(w.view()->tvFilteredSvrDir->selectionModel()->currentIndex().data().toString(), "Drafts");
    EXPECT_FALSE(w.repo->GotoAddress({ "1", "Docs", "Nowhere" }));
}

TEST_F(NetRepoAdmin, AnAddressThatTheFilterHidesClearsIt) {
    RepoWindow& w = Open(AliceLogin());
    Activate(w);
    TRepoFilterProc& filter = w.repo->RepoUI->Filter;
    filter.DirFilter.IncludeNames.push_back("designs");
    filter.Applied = true;
    w.view()->SvrTree.RebuildVisibleTree();
    ASSERT_EQ(ChildNamed(Root(w, "Docs"), "Scans"), nullptr);
    ASSERT_NE(ChildNamed(Root(w, "Docs"), "Designs"), nullptr);

    ASSERT_TRUE(w.repo->GotoAddress({ "1", "Docs", "Designs" }));
    EXPECT_TRUE(filter.Applied) << "a shown directory keeps the filter";
    ASSERT_TRUE(w.repo->GotoAddress({ "1", "Docs", "Scans", "Drafts" }));
    EXPECT_FALSE(filter.Applied);
    EXPECT_EQ(w.view()->tvFilteredSvrDir->selectionModel()->currentIndex().data().toString(), "Drafts");
}

// --- root commands --------------------------------------------------------------------

TEST_F(NetRepoAdmin, TheRootDialogClosesOnlyWhenTheServerTookIt) {
    RepoWindow& w = Open(AliceLogin());
    w.repo->RepositoryTabShown();
    const std::string path = user_.path() + "/new-root";
    ASSERT_TRUE(ForceFolders(path));
    TfrmRepoProperty dialog(w.form.get());
    dialog.PrepareNew({ repo_->Host(), repo_->Port() }, peer::sample::ApolloPrjNo, w.repo->RepoUI.get());
    dialog.edtName->setText(QStringLiteral("Team%20Notes"));
    dialog.edtRootPath->setText(QString::fromStdString(path));

    repo_->SetFault(16, { peer::RepoFault::Kind::Status, -1, {} });
    dialog.btnOKClick();
    EXPECT_TRUE(BoxSaid("Get Repository Tree Fail"));
    EXPECT_EQ(dialog.ModalResult(), mrNone) << "the input stays for another try";
    EXPECT_EQ(w.repo->RepoUI->RootCount(), 2);

    repo_->SetFault(16, {});
    dialog.btnOKClick();
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_EQ(dialog.edtName->text(), "Team Notes");
    ASSERT_EQ(w.repo->RepoUI->RootCount(), 3);
    const TRepoRootInfo* made = w.repo->RepoUI->GetRoot(2);
    EXPECT_EQ(made->Name, "Team Notes");
    EXPECT_EQ(made->No, 3) << "the number the server gave";
    EXPECT_EQ(made->LocalHome, path + "/");
    const auto sent = LastRequest(*repo_, 16);
    ASSERT_TRUE(sent);
    const peer::Field* dat = peer::FindNamed(*sent, "DAT");
    ASSERT_NE(dat, nullptr);
    const auto record = peer::ParseRecord(dat->AsRecord());
    ASSERT_TRUE(record);
    EXPECT_EQ(peer::FindNamed(*record, "ROOT")->AsText(), path + "/");
    EXPECT_EQ(peer::FindNamed(*record, "NAME")->AsText(), "Team Notes");
    EXPECT_EQ(repo_->RootNames().back(), "Team Notes");

    // Checks before anything is sent.
    const int sentBefore = CountRequests(*repo_, 16);
    dialog.SetModalResult(mrNone);
    dialog.edtRootPath->setText(QString::fromStdString(user_.path() + "/missing"));
    dialog.btnOKClick();
    EXPECT_TRUE(BoxSaid("Directory does not exist\nPlease select directory"));
    dialog.edtName->clear();
    dialog.btnOKClick();
    EXPECT_TRUE(BoxSaid("Please Insert Name"));
    EXPECT_EQ(CountRequests(*repo_, 16), sentBefore);
}

TEST_F(NetRepoAdmin, ANewRootJoinsBothTreesInNameOrder) {
    RepoWindow& w = Open(AliceLogin());
    Activate(w);
    QStandardItem* scans = ChildNamed(Root(w, "Docs"), "Scans");
    Select(w, scans);
    const std::string path = user_.path() + "/b-root";
    ASSERT_TRUE(ForceFolders(path));
    // The dialog runs its own loop: it is filled in and confirmed once it shows.
    QTimer filler;
    QObject::connect(&filler, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<TfrmRepoProperty*>(top); d && d->isVisible()) {
                filler.stop();
                d->edtName->setText(QStringLiteral("Blueprints"));
                d->edtRootPath->setText(QString::fromStdString(path));
                d->btnOKClick();
            }
        }
    });
    filler.start(10);
    w.repo->CreateRoot();
    QStringList roots;
    for (QStandardItemModel* model : { &w.view()->SvrTree.Model(), &w.view()->LocTree.Model() }) {
        roots.clear();
        for (int r = 0; r < model->rowCount(); ++r) {
            roots << model->item(r)->text();
        }
        EXPECT_EQ(roots, (QStringList { "Archive", "Blueprints", "Docs" }));
    }
    EXPECT_TRUE(HasLine(w, "Create New Repository Root (Blueprints)", TRepoLogColour::Green));
    EXPECT_EQ(w.view()->tvFilteredSvrDir->selectionModel()->currentIndex().data().toString(), "Scans")
        << "the selection stays";
    EXPECT_TRUE(w.view()->tvFilteredSvrDir->isExpanded(
        w.view()->SvrTree.Model().indexFromItem(Root(w, "Docs"))));
}

TEST_F(NetRepoAdmin, ChangingOnlyTheFixedBoxKeepsNameAndPath) {
    RepoWindow& w = Open(AliceLogin());
    w.repo->RepositoryTabShown();
    TRepoDirNode* docs = FullNodeOf(DirOfItem(Root(w, "Docs")));
    const TRepoRootInfo before = *docs->Record()->RootInfo;
    ASSERT_FALSE(before.Fixed);
    TfrmRepoProperty dialog(w.form.get());
    dialog.PrepareModify({ repo_->Host(), repo_->Port() }, peer::sample::ApolloPrjNo,
        w.repo->RepoUI.get(), docs);
    EXPECT_EQ(dialog.edtName->text(), "Docs");
    dialog.cbFixed->setChecked(true);

    repo_->SetFault(17, { peer::RepoFault::Kind::Status, -41, {} });
    dialog.btnOKClick();
    EXPECT_TRUE(BoxSaid("Directory does not exist (Docs)"));
    EXPECT_EQ(dialog.ModalResult(), mrNone);
    EXPECT_FALSE(docs->Record()->RootInfo->Fixed) << "a refused change changes nothing";

    repo_->SetFault(17, {});
    dialog.btnOKClick();
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    const auto sent = LastRequest(*repo_, 17);
    ASSERT_TRUE(sent);
    peer::FieldReader r(*sent);
    EXPECT_EQ(r.integer("PRJNO"), peer::sample::ApolloPrjNo);
    EXPECT_EQ(r.integer("ROOTNO"), before.No);
    const auto record = peer::ParseRecord(r.record("DAT"));
    EXPECT_TRUE(r.ok() && r.atEnd());
    ASSERT_TRUE(record);
    peer::FieldReader dat(*record);
    EXPECT_EQ(dat.integer("NO"), before.No);
    EXPECT_EQ(dat.shortText("NAME"), "Docs");
    EXPECT_EQ(dat.shortText("ROOT"), before.Root);
    EXPECT_TRUE(dat.boolean("FIXED"));
    EXPECT_FALSE(dat.boolean("LOCKED"));
    EXPECT_EQ(dat.integer("UNO"), peer::sample::AliceNo);
    EXPECT_EQ(dat.shortText("UID"), "alice");
    EXPECT_TRUE(dat.ok() && dat.atEnd());
    EXPECT_TRUE(docs->Record()->RootInfo->Fixed);
    EXPECT_EQ(docs->Record()->RootInfo->Name, "Docs");
}

TEST_F(NetRepoAdmin, DeletingARootWithYesTrashesItsLocalFolder) {
    RepoWindow& w = Open(AliceLogin());
    Activate(w);
    Select(w, Root(w, "Docs"));
    int asked = 0;
    w.repo->AskDeleteLocalHome = [&](const TRepoRootInfo& root) {
        ++asked;
        EXPECT_EQ(root.LocalHome, homeOf_ + "/");
        return int(IDYES);
    };
    const std::string stateFolder = w.repo->RepoUI->GetRootFolder(RootNo(w, "Docs"));
    ASSERT_TRUE(fs::exists(stateFolder + "__root__.rpo"));
    w.repo->DeleteRoot();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Root(w, "Docs"), nullptr);
    EXPECT_EQ(w.view()->LocTree.Model().rowCount(), 1);
    EXPECT_EQ(w.repo->RepoUI->RootCount(), 1);
    EXPECT_FALSE(fs::exists(stateFolder));
    EXPECT_FALSE(fs::exists(homeOf_));
    EXPECT_TRUE(fs::exists(user_.path() + "/.local/share/Trash/files/repo-docs/Scans/Drafts"));
    EXPECT_EQ(repo_->RootNames(), std::vector<std::string> { "Archive" });
    EXPECT_TRUE(HasLine(w, "Delete Repository Root (Docs)", TRepoLogColour::Green));
}

TEST_F(NetRepoAdmin, AFailedDeleteKeepsTheRootAndItsFolder) {
    RepoWindow& w = Open(AliceLogin());
    Activate(w);
    Select(w, Root(w, "Docs"));
    w.repo->AskDeleteLocalHome = [](const TRepoRootInfo&) { return int(IDYES); };
    repo_->SetFault(18, { peer::RepoFault::Kind::Status, -1, {} });
    w.repo->DeleteRoot();
    EXPECT_TRUE(BoxSaid("Cannnot Delete Root Directory"));
    EXPECT_NE(Root(w, "Docs"), nullptr);
    EXPECT_TRUE(DirOfItem(Root(w, "Docs"))->RootInfo->Active);
    EXPECT_TRUE(fs::exists(homeOf_ + "/Scans/Drafts"));

    // The home folder itself is never given away, whatever the answer.
    repo_->SetFault(18, {});
    DirOfItem(Root(w, "Docs"))->RootInfo->LocalHome = user_.path() + "/";
    w.repo->DeleteRoot();
    EXPECT_EQ(Root(w, "Docs"), nullptr);
    EXPECT_TRUE(fs::exists(homeOf_ + "/Scans/Drafts"));
    EXPECT_TRUE(BoxSaid("Cannot move the local directory to the trash\n[" + user_.path()
        + "/]\nThis folder is not removed."));
}

// --- permission entries ---------------------------------------------------------------

TEST_F(NetRepoAdmin, EntriesAreEditedAndSubmitted) {
    RepoWindow& w = Open(AliceLogin());
    Activate(w);
    QStandardItem* scans = ChildNamed(Root(w, "Docs"), "Scans");
    Select(w, scans);
    w.view()->tsRepository->setCurrentIndex(1);
    TRepoPermissionPanel& panel = *w.view()->PermissionPanel;
    ASSERT_FALSE(panel.pnlRepoPermitList->isHidden()) << "an administrator holds GR";
    EXPECT_EQ(Texts(panel.lvMyRepoPermit, 2).count("True"), 8);
    TUserListView* list = panel.lvRepoUsers;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    QTreeWidgetItem* row = list->topLevelItem(0);
    const auto clickCode = [&](int code) {
        ClickEntries(list, row, list->header()->sectionViewportPosition(code + 2) + 10);
    };
    // A click on a column's border changes nothing.
    ClickEntries(list, row, list->header()->sectionViewportPosition(rpRF + 2));
    EXPECT_EQ(EntryOfItem(row)->Rights, "0000000001110010");
    // Granting CR takes AF, WF and MF away.
    clickCode(rpCR);
    EXPECT_EQ(EntryOfItem(row)->Rights, "0000000001000110");
    ASSERT_EQ(w.repo->UserProcess->SubmitUsers(), 0);
    const auto sent = LastRequest(*repo_, 10);
    ASSERT_TRUE(sent);
    peer::FieldReader r(*sent);
    EXPECT_EQ(r.integer("PrjNO"), peer::sample::ApolloPrjNo);
    EXPECT_EQ(r.integer("ROOTNO"), RootNo(w, "Docs"));
    EXPECT_EQ(r.integer("DirNO"), repo_->DirNumber("Docs/Scans"));
    EXPECT_EQ(r.integer("CNT"), 1);
    const auto entry = peer::ParseRecord(r.record());
    ASSERT_TRUE(entry);
    peer::FieldReader e(*entry);
    e.integer();
    EXPECT_EQ(e.integer(), 2);
    EXPECT_EQ(e.byte(), 3);
    EXPECT_EQ(e.shortText(), "0000000001000110");
    EXPECT_TRUE(r.ok() && r.atEnd() && e.ok() && e.atEnd());
    EXPECT_EQ(repo_->Permits("Docs/Scans").at(0).rights, "0000000001000110");

    // Below it the entry is inherited: shown ticked, never changed, never sent.
    Select(w, ChildNamed(scans, "Drafts"));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    row = list->topLevelItem(0);
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    clickCode(rpRF);
    EXPECT_EQ(EntryOfItem(row)->Rights, "0000000001000110");
    ASSERT_EQ(w.repo->UserProcess->SubmitUsers(), 0);
    const auto second = LastRequest(*repo_, 10);
    ASSERT_TRUE(second);
    peer::FieldReader only(*second);
    only.integer("PrjNO");
    only.integer("ROOTNO");
    only.integer("DirNO");
    EXPECT_EQ(only.integer("CNT"), 0);

    EXPECT_TRUE(only.ok() && only.atEnd());
}

TEST_F(NetRepoAdmin, EntriesNoRowCouldShowAreSubmittedUnchanged) {
    RepoWindow& w = Open(AliceLogin());
    w.items->unknown = { peer::sample::BobNo };
    Activate(w);
    Select(w, ChildNamed(Root(w, "Docs"), "Designs"));
    w.view()->tsRepository->setCurrentIndex(1);
    ASSERT_EQ(w.view()->PermissionPanel->lvRepoUsers->topLevelItemCount(), 0);
    ASSERT_EQ(w.repo->UserProcess->SubmitUsers(), 0);
    const auto kept = repo_->Permits("Docs/Designs");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].memberNo, peer::sample::BobNo);
    EXPECT_EQ(kept[0].rights, "0000000101111010");
}

TEST_F(NetRepoAdmin, TheEntriesMenuFollowsTheRow) {
    RepoWindow& w = Open(AliceLogin());
    Activate(w);
    QStandardItem* scans = ChildNamed(Root(w, "Docs"), "Scans");
    Select(w, scans);
    w.view()->tsRepository->setCurrentIndex(1);
    TRepoPermissionPanel& panel = *w.view()->PermissionPanel;
    TRepoUserProcess& users = *w.repo->UserProcess;
    QTreeWidgetItem* group = panel.lvRepoUsers->topLevelItem(0);
    ASSERT_NE(group, nullptr);
    panel.lvRepoUsers->setCurrentItem(group);
    OpenEntriesMenu(panel);
    EXPECT_TRUE(panel.piRepoOverruleGroup->isEnabled());
    EXPECT_FALSE(panel.piRepoOverruleGroup->isChecked());
    EXPECT_FALSE(panel.piPasteRepoPermit->isEnabled()) << "nothing copied yet";
    users.SetOverrule(true);
    EXPECT_EQ(EntryOfItem(group)->EntryType, etOverrule);
    OpenEntriesMenu(panel);
    EXPECT_TRUE(panel.piRepoOverruleGroup->isChecked());

    users.CopyPermission(group);
    EXPECT_EQ(copied_, "0000000001110010");
    OpenEntriesMenu(panel);
    EXPECT_TRUE(panel.piPasteRepoPermit->isEnabled());
    users.CopyPermission(nullptr);
    EXPECT_TRUE(BoxSaid("Please Select User or Group"));

    // An inherited row: no overrule, no paste, no delete.
    copied_ = "0000000111111111";
    Select(w, ChildNamed(scans, "Drafts"));
    QTreeWidgetItem* inherited = panel.lvRepoUsers->topLevelItem(0);
    ASSERT_NE(inherited, nullptr);
    panel.lvRepoUsers->setCurrentItem(inherited);
    inherited->setSelected(true);
    OpenEntriesMenu(panel);
    EXPECT_FALSE(panel.piRepoOverruleGroup->isEnabled());
    users.PastePermission(panel.lvRepoUsers);
    panel.piRepoUserDel->trigger();
    ASSERT_EQ(panel.lvRepoUsers->topLevelItemCount(), 1);
    EXPECT_EQ(EntryOfItem(panel.lvRepoUsers->topLevelItem(0))->Rights, "0000000001110010");
}

// The panel's own controls, as the user reaches them: the mouse on a cell, the context
// menu, and each command by its tool button and by its menu item.
TEST_F(NetRepoAdmin, EachControlOfTheEntriesListReachesItsCommand) {
    RepoWindow& w = Open(AliceLogin());
    Activate(w);
    Select(w, ChildNamed(Root(w, "Docs"), "Scans"));
    w.view()->tsRepository->setCurrentIndex(1);
    TRepoPermissionPanel& panel = *w.view()->PermissionPanel;
    TUserListView* list = panel.lvRepoUsers;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const std::string stored = "0000000001110010";
    const auto entry = [&] { return EntryOfItem(list->topLevelItem(0)); };
    const auto focus = [&] { list->setCurrentItem(list->topLevelItem(0)); };
    using Press = std::function<void()>;
    const auto byBoth = [](QToolButton* button, QAction* item) {
        return std::vector<Press> { [button] { button->click(); }, [item] { item->trigger(); } };
    };

    ClickEntries(list, list->topLevelItem(0), list->header()->sectionViewportPosition(rpCR + 2) + 10);
    EXPECT_EQ(entry()->Rights, "0000000001000110") << "a click on CR's cell";

    for (const Press& reload : byBoth(panel.btnRepoUserReload, panel.piRepoUserReload)) {
        entry()->Rights = "0000000001000000";
        reload();
        ASSERT_EQ(list->topLevelItemCount(), 1);
        EXPECT_EQ(entry()->Rights, stored) << "Reload drops the edit";
    }

    // The menu is set for the focused row each time it opens.
    focus();
    OpenEntriesMenu(panel);
    EXPECT_FALSE(panel.piPasteRepoPermit->isEnabled()) << "nothing copied yet";
    panel.piCopyRepoPermit->trigger();
    EXPECT_EQ(copied_, stored);
    OpenEntriesMenu(panel);
    EXPECT_TRUE(panel.piPasteRepoPermit->isEnabled());
    EXPECT_TRUE(panel.piRepoOverruleGroup->isEnabled());
    entry()->Rights = std::string(NoRepoPermissions);
    panel.piPasteRepoPermit->trigger();
    EXPECT_EQ(entry()->Rights, stored);
    panel.piRepoOverruleGroup->trigger();
    EXPECT_EQ(entry()->EntryType, etOverrule);

    const std::string submitted[] = { "0000000001000000", "0000000001010000" };
    int next = 0;
    for (const Press& submit : byBoth(panel.btnRepoUserSubmit, panel.piRepoUserSubmit)) {
        entry()->Rights = submitted[next];
        submit();
        EXPECT_EQ(repo_->Permits("Docs/Scans").at(0).rights, submitted[next]);
        ++next;
    }

    for (const Press& remove : byBoth(panel.btnRepoUserDelete, panel.piRepoUserDel)) {
        panel.piRepoUserReload->trigger();
        ASSERT_EQ(list->topLevelItemCount(), 1);
        focus();
        remove();
        EXPECT_EQ(list->topLevelItemCount(), 0);
    }
}

TEST_F(NetRepoAdmin, AFailedSaveKeepsTheEditedRows) {
    RepoWindow& w = Open(AliceLogin());
    Activate(w);
    Select(w, ChildNamed(Root(w, "Docs"), "Scans"));
    w.view()->tsRepository->setCurrentIndex(1);
    TUserListView* list = w.view()->PermissionPanel->lvRepoUsers;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EntryOfItem(list->topLevelItem(0))->Rights = "0000000001000000";
    repo_->SetFault(10, { peer::RepoFault::Kind::Status, -1, {} });
    EXPECT_EQ(w.repo->UserProcess->SubmitUsers(), 1);
    EXPECT_TRUE(BoxSaid("Fail Saving Repository Users"));
    EXPECT_EQ(EntryOfItem(list->topLevelItem(0))->Rights, "0000000001000000");
    EXPECT_EQ(repo_->Permits("Docs/Scans").at(0).rights, "0000000001110010");
}

TEST_F(NetRepoAdmin, WithoutGrThePanelStaysHidden) {
    RepoWindow& w = Open(BobLogin());
    Activate(w);
    Select(w, ChildNamed(Root(w, "Docs"), "Scans"));
    w.view()->tsRepository->setCurrentIndex(1);
    EXPECT_TRUE(w.view()->PermissionPanel->pnlRepoPermitList->isHidden());
    EXPECT_EQ(w.view()->PermissionPanel->lvRepoUsers->topLevelItemCount(), 0);
    EXPECT_EQ(Texts(w.view()->PermissionPanel->lvMyRepoPermit, 2),
        (QStringList { "False", "False", "", "True", "True", "True", "False", "False", "", "True", "False" }));
}

// --- history --------------------------------------------------------------------------

TEST_F(NetRepoAdmin, HistoryOfADirectory) {
    RepoWindow& w = Open(AliceLogin());
    w.repo->RepositoryTabShown();
    Select(w, Root(w, "Docs"));
    TRepoHistoryPanel& panel = *w.view()->HistoryPanel;
    w.view()->tsRepoStatus->setCurrentIndex(2);
    EXPECT_EQ(panel.lvRepoHistory->topLevelItemCount(), 0) << "an inactive root shows nothing";
    EXPECT_EQ(panel.lblRepoHistoryRows->text(), "Total : 0 log(s)");
    EXPECT_EQ(CountRequests(*repo_, 26), 0);

    Activate(w);
    Select(w, Root(w, "Docs"));
    w.view()->tsRepoStatus->setCurrentIndex(0);
    w.view()->tsRepoStatus->setCurrentIndex(2);
    EXPECT_EQ(Texts(panel.lvRepoHistory, 0),
        (QStringList { "Added Directory", "Added File", "Overwrote File" }));
    EXPECT_EQ(Texts(panel.lvRepoHistory, 1), (QStringList { "Scans", "readme.txt", "readme.txt" }));
    EXPECT_EQ(panel.lvRepoHistory->topLevelItem(2)->text(3), "08/Jan/26 11:00:00");
    EXPECT_EQ(panel.lblRepoHistoryRows->text(), "Total : 3 log(s)");

    panel.chkRepoHistoryKey->setChecked(true);
    panel.cmbRepoHistoryKey->setCurrentIndex(1);
    panel.etRepoHistoryKey->setText(QStringLiteral("bob"));
    panel.btnRepoHistoryReload->click();
    EXPECT_EQ(Texts(panel.lvRepoHistory, 0), QStringList { "Overwrote File" });
    EXPECT_EQ(panel.lblRepoHistoryRows->text(), "Search : 1 log(s) found");

    w.view()->tsRepoStatus->setCurrentIndex(0);
    EXPECT_EQ(panel.lvRepoHistory->topLevelItemCount(), 0) << "another status page empties it";

    repo_->SetFault(26, { peer::RepoFault::Kind::Status, -1, {} });
    w.view()->tsRepoStatus->setCurrentIndex(2);
    EXPECT_TRUE(BoxSaid("Cannot load logs"));
    EXPECT_EQ(panel.lvRepoHistory->topLevelItemCount(), 0);
}

TEST_F(NetRepoAdmin, HistoryPagesOfAHundred) {
    RepoWindow& w = HistoryOf250Entries();
    TRepoHistoryPanel& panel = *w.view()->HistoryPanel;
    EXPECT_EQ(panel.lvRepoHistory->topLevelItemCount(), 100);
    EXPECT_EQ(panel.cmbRepoHistoryPages->count(), 3);
    EXPECT_FALSE(panel.btnRepoHistoryPrev->isEnabled());
    EXPECT_TRUE(panel.btnRepoHistoryNext->isEnabled());
    panel.btnRepoHistoryNext->click();
    panel.btnRepoHistoryNext->click();
    EXPECT_EQ(panel.lvRepoHistory->topLevelItemCount(), 50);
    EXPECT_EQ(panel.cmbRepoHistoryPages->currentText(), "3/3");
    EXPECT_FALSE(panel.btnRepoHistoryNext->isEnabled());
    EXPECT_TRUE(panel.btnRepoHistoryPrev->isEnabled());
    const auto sent = LastRequest(*repo_, 26);
    ASSERT_TRUE(sent);
    peer::FieldReader r(*sent);
    EXPECT_EQ(r.integer("PAGE"), 3);

    // Another directory starts at its first page.
    Select(w, ChildNamed(Root(w, "Docs"), "Scans"));
    const auto other = LastRequest(*repo_, 26);
    ASSERT_TRUE(other);
    peer::FieldReader o(*other);
    EXPECT_EQ(o.integer("PAGE"), 1);
    EXPECT_EQ(panel.lblRepoHistoryRows->text(), "Total : 0 log(s)");
}

// A keyword typed on a later page, then Refresh: the search holds fewer pages than the one
// shown, and its last page is what the page box, the list and the count then speak of.
TEST_F(NetRepoAdmin, RefreshWithAKeywordFromALaterPageShowsTheSearchsLastPage) {
    RepoWindow& w = HistoryOf250Entries();
    TRepoHistoryPanel& panel = *w.view()->HistoryPanel;
    struct Case {
        int nextClicks; // the page the keyword is typed on, less one
        const char* keyword;
        int rows;
        const char* page;
        const char* count;
        bool prev;
    };
    const Case cases[] = {
        // file24, file240-249: one page
        { 1, "file24", 11, "1/1", "Search : 11 log(s) found", false },
        // file1, file10-19, file100-199: two pages, from the third
        { 2, "file1", 11, "2/2", "Search : 111 log(s) found", true },
        // nothing at all: no page
        { 1, "nothing", 0, "", "Search : 0 log(s) found", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        panel.chkRepoHistoryKey->setChecked(false);
        panel.btnRepoHistoryReload->click();
        while (panel.btnRepoHistoryPrev->isEnabled()) {
            panel.btnRepoHistoryPrev->click();
        }
        for (int i = 0; i < c.nextClicks; ++i) {
            panel.btnRepoHistoryNext->click();
        }
        ASSERT_EQ(
            panel.cmbRepoHistoryPages->currentText(), QStringLiteral("%1/3").arg(c.nextClicks + 1));
        panel.chkRepoHistoryKey->setChecked(true);
        panel.cmbRepoHistoryKey->setCurrentIndex(0);
        panel.etRepoHistoryKey->setText(QString::fromLatin1(c.keyword));
        panel.btnRepoHistoryReload->click();
        EXPECT_EQ(panel.lvRepoHistory->topLevelItemCount(), c.rows);
        EXPECT_EQ(panel.cmbRepoHistoryPages->currentText(), c.page);
        EXPECT_EQ(panel.lblRepoHistoryRows->text(), c.count);
        EXPECT_EQ(panel.btnRepoHistoryPrev->isEnabled(), c.prev);
        EXPECT_FALSE(panel.btnRepoHistoryNext->isEnabled());
    }
}

} // namespace
