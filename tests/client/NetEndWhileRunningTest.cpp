// The ends of a window and of the program (an end signal, File > Exit, sign-out, Close All, a
// window's close box) while a request of each kind of window is held at the peer, and while
// nothing runs. A window and its controllers go only once their code has returned and their
// workers have ended; the held request is cancelled first; the program ends with its
// settings written. Under the sanitizers a window freed too early shows as a use after free.
#include "client/detail/srcDetailFactory.h"
#include "client/detail/srcDetailForm.h"
#include "client/detail/srcNewLogEditor.h"
#include "client/detail/srcPrjDetail.h"
#include "client/detail/srcPrjTaskLog.h"
#include "client/repository/srcRepoTabFactory.h"
#include "client/repository/srcRepository.h"
#include "client/mainwindow/srcClientMain.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/srcPrjData.h"
#include "tests/client/MainWindowFixture.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleCoordination.h"
#include "tests/peer/SampleHistory.h"
#include "tests/peer/SampleLogEdits.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/PeerSearchResult.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

using peer::sample::ApolloPrjNo;
using peer::sample::LogsTaskNo;

enum class End { Signal, ExitMenu, SignOut, CloseAll, CloseBox };
constexpr End AllEnds[] = { End::Signal, End::ExitMenu, End::SignOut, End::CloseAll, End::CloseBox };

const char* NameOf(End end) {
    switch (end) {
    case End::Signal:
        return "end signal";
    case End::ExitMenu:
        return "File > Exit";
    case End::SignOut:
        return "sign-out";
    case End::CloseAll:
        return "Close All";
    case End::CloseBox:
        return "close box";
    }
    return "";
}

const char* NameOfKind(int kind) {
    return kind == 0 ? "coordination" : kind == 1 ? "search" : "project";
}

// A request each kind of window makes as it opens, and the coordination and project windows
// again on a reload: the team tasks, the search's lookup of its server, the project's load.
struct LoadRequest {
    uint16_t cmd;
    uint16_t sub;
};
LoadRequest LoadOf(int kind) {
    return kind == 0 ? LoadRequest { 10, 1 }
        : kind == 1  ? LoadRequest { 3, 21 }
                     : LoadRequest { 8, 2 };
}

template <class T> int LiveWindows(bool visibleOnly = false) {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<T*>(widget) != nullptr && (!visibleOnly || widget->isVisible())) {
            ++count;
        }
    }
    return count;
}

class NetEndWhileRunning : public MainWindowFixture {
protected:
    // The sample server, with any held request answered again.
    void Serve() {
        peer::InstallSampleOrganisation(server_, EncodeString("alice"));
        peer::InstallSampleContainerLookup(server_);
        peer::InstallSampleHistory(server_);
        peer::InstallSampleProjectLookup(server_, noRepository_.Port());
        auto logs = std::make_shared<peer::LogStore>();
        peer::InstallSampleLogs(server_, logs);
        peer::InstallSampleLogEdits(server_, logs);
        const auto apollo = peer::InstallSampleProjectInfo(server_);
        peer::InstallSampleSearch(server_);
        peer::InstallSampleCoordination(
            server_, std::make_shared<peer::CoordinationStore>(), apollo);
    }

    std::unique_ptr<TfrmMain> SignedInWindow() {
        Serve();
        auto window = makeWindow();
        // A machine busy with other test programs may be slow to answer; only the held
        // request is meant to go unanswered.
        window->MainSock()->SetTimeouts(20000, 20000);
        useProgramDetailWindows(*window);
        signIn(*window);
        return window;
    }

    static TDetailView* Open(TfrmMain& window, int kind) {
        switch (kind) {
        case 0:
            return window.OpenCoordinateView();
        case 1:
            return window.OpenSearchView();
        default:
            return window.OpenProjectDetail(ApolloPrjNo, LogsTaskNo, true, -1);
        }
    }

    // From now on the peer takes the request and never answers it.
    void Hold(LoadRequest load) {
        server_.SetResponder(load.cmd, load.sub, [this](const peer::Packet&) {
            ++held_;
            return peer::Script {};
        });
    }

    // Runs act from inside the wait of the next request the peer holds, then returns.
    void WhenHeld(std::function<void()> act) {
        const int seen = held_;
        act_ = std::move(act);
        acted_ = false;
        QObject::disconnect(&poll_, nullptr, nullptr, nullptr);
        QObject::connect(&poll_, &QTimer::timeout, [this, seen] {
            if (held_ > seen) {
                poll_.stop();
                acted_ = true;
                act_();
            }
        });
        poll_.start(5);
    }
    // The request was held and the end came inside its wait.
    bool Acted() const { return acted_; }

    // The end, as the user or the desktop asks for it.
    static void Ask(TfrmMain& window, End end, QWidget* closed) {
        switch (end) {
        case End::Signal:
            window.EndProgram();
            break;
        case End::ExitMenu:
            window.mnExit->trigger();
            break;
        case End::SignOut:
            window.mnLogout->trigger();
            break;
        case End::CloseAll:
            window.piCloseAllOpenedWins->trigger();
            break;
        case End::CloseBox:
            closed->close();
            break;
        }
    }

    // Called from inside a held request's wait, just after the end. Whether the end has left
    // a window's release pending, to wait for the request's code below: the session's ends
    // release the windows at once; the program's close them from the program's own loop once
    // the request has returned, and a refused close box releases none. A pending release is
    // tried by the main window's pass at least twice more, the request still below it.
    static void LetReleasesTry(TfrmMain& window, bool pending) {
        auto* timer = window.findChild<QTimer*>(QStringLiteral("releaseTimer"));
        ASSERT_NE(timer, nullptr);
        ASSERT_EQ(window.PendingReleaseCount() > 0, pending)
            << window.PendingReleaseCount() << " releases pending";
        if (!pending) {
            return;
        }
        int ticks = 0;
        const QMetaObject::Connection counted
            = QObject::connect(timer, &QTimer::timeout, [&ticks] { ++ticks; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 5000));
        QObject::disconnect(counted);
        EXPECT_GT(window.PendingReleaseCount(), 0) << "released under the request's code";
    }
    static bool ReleasesAtOnce(End end) { return end == End::SignOut || end == End::CloseAll; }

    // What each end leaves: the program gone with its settings written, or the session
    // (signed out or not) without the windows; no window and no worker left in either case.
    void ExpectEnded(TfrmMain& window, End end) {
        const bool program = end == End::Signal || end == End::ExitMenu;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return LiveWindows<TfrmDetail>() == 0 && LiveWindows<TfrmCtrl>() == 0
                    && (!program || window.MainSock() == nullptr);
            },
            20000))
            << "detail windows " << LiveWindows<TfrmDetail>() << ", task-tree windows "
            << LiveWindows<TfrmCtrl>();
        EXPECT_EQ(LiveRunCount(), 0);
        EXPECT_EQ(window.PendingReleaseCount(), 0);
        if (program) {
            EXPECT_TRUE(QFile::exists(QString::fromStdString(positionPath_)));
            EXPECT_TRUE(QFile::exists(QString::fromStdString(clientPath_)));
            return;
        }
        EXPECT_TRUE(window.DetailViews().empty());
        EXPECT_EQ(window.MainSock()->State(), end == End::SignOut ? 1 : 3);
    }

    nettest::Watchdog watchdog_ { 240 };
    nettest::BoxAnswerer boxes_;
    peer::RefusingPort noRepository_;
    std::atomic<int> held_ { 0 };
    QTimer poll_;
    std::function<void()> act_;
    bool acted_ = false;
};

// A project window's Repository tab loads when it is first shown; these windows never show
// it, as in most sessions: another tab was opened, or none.
TEST_F(NetEndWhileRunning, EachEndOfAnIdleWindowFreesItAndItsTaskTree) {
    for (const int kind : { 0, 1, 2 }) {
        for (const End end : AllEnds) {
            SCOPED_TRACE(std::string(NameOfKind(kind)) + ", " + NameOf(end));
            auto window = SignedInWindow();
            ASSERT_EQ(window->MainSock()->State(), 3);
            TDetailView* view = Open(*window, kind);
            ASSERT_NE(view, nullptr);
            ASSERT_EQ(LiveWindows<TfrmCtrl>(true), 1);
            if (auto* project = dynamic_cast<TfrmPrjDetail*>(view)) {
                project->tsDetail->setCurrentIndex(TfrmDetail::tabHistory);
                auto* repository = dynamic_cast<TRepoProcess*>(project->RepoProc.get());
                ASSERT_NE(repository, nullptr);
                EXPECT_FALSE(repository->Loaded);
            }
            Ask(*window, end, view->Window());
            EXPECT_EQ(LiveWindows<TfrmCtrl>(true) + LiveWindows<TfrmDetail>(true), 0)
                << "hidden at once";
            ExpectEnded(*window, end);
        }
    }
}

// A sign-out frees the teams before the released coordination window goes: its trees keep
// no row that points into them, as a paint in between reads the rows.
TEST_F(NetEndWhileRunning, ACoordinationWindowReleasedAtSignOutKeepsNoRowOfTheTeams) {
    auto window = SignedInWindow();
    ASSERT_EQ(window->MainSock()->State(), 3);
    auto* view = dynamic_cast<TfrmDetail*>(Open(*window, 0));
    ASSERT_NE(view, nullptr);
    const QPointer<TfrmCtrl> ctrl = view->GetCtrlForm();
    ASSERT_GT(ctrl->tvCtrlTasks->model()->rowCount(), 0);
    ASSERT_GT(ctrl->tvMiniTree->model()->rowCount(), 0);
    Ask(*window, End::SignOut, nullptr);
    ASSERT_FALSE(ctrl.isNull()) << "freed only on the release timer's next turn";
    EXPECT_EQ(ctrl->tvCtrlTasks->model()->rowCount(), 0);
    EXPECT_EQ(ctrl->tvMiniTree->model()->rowCount(), 0);
    ctrl->tvCtrlTasks->viewport()->grab();
    ctrl->tvMiniTree->viewport()->grab();
    ExpectEnded(*window, End::SignOut);
}

// Made and freed without ever opening a project: its Repository tab has no page data, no
// queue run and no server, and its destroy steps find nothing to stop.
TEST_F(NetEndWhileRunning, AProjectWindowThatNeverOpenedIsFreedCleanly) {
    auto window = SignedInWindow();
    ASSERT_EQ(window->MainSock()->State(), 3);
    TDetailFormFactory factory({ window.get(), window->UserTree(), window->SelectUser(),
        [w = window.get()] { return w->LoginIdentity(); }, &copiedRights_,
        &window->CopiedRepoRights, {} }, CreateRepositoryTab);
    QPointer<QWidget> made = factory.CreateDetailView(2)->Window();
    delete made.data();
    EXPECT_TRUE(made.isNull());
    EXPECT_EQ(LiveWindows<TfrmCtrl>(), 0);
}

// A window's first load is held: the window is not in the list yet, so no end releases it
// while the load is held. The program's end and the session's cancel the load; the window
// never shows and goes.
TEST_F(NetEndWhileRunning, AHeldFirstLoadEndsWithTheProgramOrTheSession) {
    for (const int kind : { 0, 1, 2 }) {
        for (const End end : { End::Signal, End::ExitMenu, End::SignOut }) {
            SCOPED_TRACE(std::string(NameOfKind(kind)) + ", " + NameOf(end));
            auto window = SignedInWindow();
            ASSERT_EQ(window->MainSock()->State(), 3);
            Hold(LoadOf(kind));
            WhenHeld([&] {
                Ask(*window, end, nullptr);
                LetReleasesTry(*window, false);
            });
            Open(*window, kind);
            ASSERT_TRUE(Acted());
            EXPECT_EQ(LiveWindows<TfrmCtrl>(true) + LiveWindows<TfrmDetail>(true), 0);
            ExpectEnded(*window, end);
        }
    }
}

// An open window reloads and the reload is held. Every end but the close box cancels it and
// frees the window once the reload has returned; the close box is refused while the window is
// busy, and closes it once the run is cancelled.
TEST_F(NetEndWhileRunning, AHeldReloadIsCancelledAndTheWindowGoesAfterIt) {
    for (const int kind : { 0, 2 }) {
        for (const End end : AllEnds) {
            SCOPED_TRACE(std::string(NameOfKind(kind)) + ", " + NameOf(end));
            auto window = SignedInWindow();
            ASSERT_EQ(window->MainSock()->State(), 3);
            TDetailView* view = Open(*window, kind);
            ASSERT_NE(view, nullptr);
            const QPointer<QWidget> shown = view->Window();
            Hold(LoadOf(kind));
            bool busyAtClose = false;
            bool stayedOpen = false;
            WhenHeld([&] {
                busyAtClose = view->Busy();
                Ask(*window, end, shown);
                LetReleasesTry(*window, ReleasesAtOnce(end));
                if (end == End::CloseBox) {
                    stayedOpen = shown && shown->isVisible() && window->DetailViews().size() == 1;
                    view->CancelRuns();
                }
            });
            view->ReloadTasks();
            ASSERT_TRUE(Acted());
            EXPECT_TRUE(busyAtClose);
            if (end == End::CloseBox) {
                EXPECT_TRUE(stayedOpen) << "refused while busy";
                ASSERT_TRUE(shown);
                EXPECT_TRUE(shown->close());
            }
            ExpectEnded(*window, end);
        }
    }
}

// A new log's Submit is held. The program's and the session's ends cancel it and end; Close
// All frees the project window once the Submit has ended; the editor's close box is refused
// while it sends.
TEST_F(NetEndWhileRunning, AHeldSubmitEndsCleanly) {
    for (const End end : AllEnds) {
        SCOPED_TRACE(NameOf(end));
        auto window = SignedInWindow();
        ASSERT_EQ(window->MainSock()->State(), 3);
        TDetailView* view = Open(*window, 2);
        ASSERT_NE(view, nullptr);
        auto* detail = dynamic_cast<TfrmDetail*>(view);
        ASSERT_NE(detail, nullptr);
        auto* logs = dynamic_cast<TTaskLogProcess*>(detail->LogsProc.get());
        TTaskBase* task = detail->GetCtrlForm()->GetSelectedTask();
        ASSERT_NE(logs, nullptr);
        ASSERT_NE(task, nullptr);
        TSvrInfo server;
        detail->GetCtrlForm()->GetPrjSvrInfo(server);
        QPointer<TfrmNewLogEditor> editor = new TfrmNewLogEditor;
        editor->Ask = [](QMessageBox::Icon, const QString&, const QString&,
                          QMessageBox::StandardButtons) { return QMessageBox::No; };
        editor->PrepareNew(logs, *task, server, 0, true, true, true, 0, 0, 0, "");
        editor->etTitle->setText(QStringLiteral("Held log"));
        editor->show();
        Hold({ 8, 5 });
        bool refused = false;
        WhenHeld([&] {
            const int submitConnection = server_.Connections() - 1;
            if (end == End::CloseBox) {
                refused = !editor->close();
                CancelAllRuns();
                return;
            }
            Ask(*window, end, nullptr);
            LetReleasesTry(*window, ReleasesAtOnce(end));
            if (end == End::CloseAll) {
                EXPECT_TRUE(editor->Busy()) << "Close All leaves the editor's own run alone";
                // The server drops it; the Submit fails with its box, and the window goes.
                server_.Close(submitConnection);
            }
        });
        editor->btnSubmitClick();
        ASSERT_TRUE(Acted());
        ASSERT_TRUE(editor);
        EXPECT_FALSE(editor->Busy());
        if (end == End::CloseBox) {
            EXPECT_TRUE(refused) << "refused while it sends";
            Ask(*window, End::CloseAll, nullptr);
            ExpectEnded(*window, End::CloseAll);
        } else {
            ExpectEnded(*window, end);
        }
        delete editor.data();
    }
}

} // namespace
