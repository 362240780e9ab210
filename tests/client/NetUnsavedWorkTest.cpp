// What the user wrote and has neither sent nor saved, at the ends of the program and of a
// sign-in: an end request asks nothing and ends; File > Exit asks once for each log editor's
// draft and each memo's unsaved change, and a Cancel keeps the program; Logout asks the same,
// a Cancel keeps the session, and nothing of one user reaches the next one's sign-in.
#include "client/detail/srcNewLogEditor.h"
#include "client/mainwindow/srcClientMain.h"
#include "client/messaging/srcMemoForm.h"
#include "client/messaging/srcMemoProc.h"
#include "client/messaging/srcMessagingControllers.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/Synchronize.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichViewControl.h"
#include "tests/client/FakeDetailView.h"
#include "tests/client/MainWindowFixture.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/SampleMemos.h"
#include "tests/peer/SampleOrganisation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string_view>

namespace {

using testsupport::kHangGuardMs;

// A project window whose end waits for its workers, letting events through meanwhile, as a
// Repository tab's transfer queue does.
struct WaitingDetail : FakeDetailView {
    WaitingDetail()
        : FakeDetailView(2) {
        prjNo = 5;
        rootName = "Apollo";
    }
    ~WaitingDetail() override {
        bool ended = false;
        QTimer::singleShot(0, [&ended] { ended = true; });
        plat::WaitPumping([&ended] { return ended; }, kHangGuardMs, plat::NoPoll);
    }
};

class NetUnsavedWork : public MainWindowFixture {
protected:
    NetUnsavedWork() {
        peer::InstallSampleOrganisation(server_, {}); // each user signs in as himself
        peer::InstallSampleMemos(server_, peer::SampleMemoStore("20991231235900"));
        task_.No = 5;
        task_.Name = "Design";
        boxTimer_.setInterval(5);
        QObject::connect(&boxTimer_, &QTimer::timeout, [this] { answerBox(); });
        boxTimer_.start();
    }
    ~NetUnsavedWork() override { DeleteEditors(); }

    // Nothing of a case is left for the next one.
    void DeleteEditors() {
        for (const QPointer<TfrmNewLogEditor>& e : editors_) {
            delete e.data();
        }
        editors_.clear();
        asked_.clear();
        answers_.clear();
        memoBoxes_.clear();
        boxAnswers_.clear();
    }

    std::unique_ptr<TfrmMain> Window() {
        auto window = makeWindow();
        auto controllers = std::make_unique<TMessagingControllers>(
            *window->tvBuddy, *window->UserTree(), *ClientConfig);
        memos_ = &controllers->MemoList();
        window->SetControllers(std::move(controllers));
        window->show();
        return window;
    }

    void SignInAs(TfrmMain& window, const char* id) {
        window.etID->setText(QString::fromLatin1(id));
        window.etPW->setText(QStringLiteral("pw"));
        window.btnLoginClick();
    }

    // A new log's editor, typed into when draft is set; its questions are recorded in asked_
    // and answered from answers_ (Cancel when none is left).
    TfrmNewLogEditor* Editor(const char* draft) {
        auto* e = new TfrmNewLogEditor;
        e->Ask = [this](QMessageBox::Icon, const QString& caption, const QString& text,
                     QMessageBox::StandardButtons) {
            asked_.push_back((caption + "|" + text).toStdString());
            return next(answers_, QMessageBox::Cancel);
        };
        e->PrepareNew(nullptr, task_, {}, 0, true, true, true, 0, 0, 0, "");
        e->show();
        if (draft != nullptr) {
            QTest::keyClicks(e->Surface->RichViewEdit1, QString::fromLatin1(draft));
        }
        editors_.emplace_back(e);
        return e;
    }

    // The first memo of the list in its window, with a change typed and not saved.
    TfrmMemo* ChangedMemo() {
        EXPECT_FALSE(memos_->Memos().empty());
        TMemoHead* memo = memos_->Memos().front().get();
        memos_->OpenMemo(memo);
        EXPECT_TRUE(QTest::qWaitFor([memo] { return memo->Window != nullptr; }, kHangGuardMs));
        TfrmMemo* window = memo->Window;
        // A text the cache lacks loads first, the note locked meanwhile.
        EXPECT_TRUE(QTest::qWaitFor([] { return LiveRunCount() == 0; }, kHangGuardMs));
        QTest::keyClicks(window->moContent, " and milk");
        EXPECT_TRUE(window->btnSave->isEnabled());
        return window;
    }

    bool Ended(const TfrmMain& window) const {
        return QTest::qWaitFor([&] { return window.MainSock() == nullptr; }, kHangGuardMs);
    }
    bool SettingsWritten() const {
        return QFile::exists(QString::fromStdString(positionPath_))
            && QFile::exists(QString::fromStdString(clientPath_));
    }

    template <class T> static T next(std::deque<T>& queue, T otherwise) {
        if (queue.empty()) {
            return otherwise;
        }
        const T first = queue.front();
        queue.pop_front();
        return first;
    }

    // The program's own boxes (the memo's question): recorded, answered from boxAnswers_.
    void answerBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        memoBoxes_.push_back((box->windowTitle() + "|" + box->text()).toStdString());
        const QMessageBox::StandardButton answer = next(boxAnswers_, QMessageBox::Cancel);
        if (QAbstractButton* button = box->button(answer)) {
            button->click();
        } else {
            box->reject();
        }
    }

    nettest::Watchdog watchdog_ { 240 };
    TTaskBase task_;
    TMemoProc* memos_ = nullptr;
    std::vector<QPointer<TfrmNewLogEditor>> editors_;
    std::vector<std::string> asked_;
    std::deque<QMessageBox::StandardButton> answers_;
    std::vector<std::string> memoBoxes_;
    std::deque<QMessageBox::StandardButton> boxAnswers_;
    QTimer boxTimer_;
};

const std::string DraftQuestion = "Confirm|Save changes to Untitled.rvf?";
const std::string MemoQuestion = "Memo was modified|Would you like to close without saving?";

// Nobody may be there to answer an end signal or the desktop's end: nothing is asked in any
// state, and the program ends with its settings written. A draft's question came up while a
// project window's end let events through, and waited for ever.
TEST_F(NetUnsavedWork, AnEndRequestAsksNothingInAnyStateAndWritesTheSettings) {
    enum class State { DraftAndWaitingWindow, KeptDraftSignedOut, ChangedMemo, DraftAndBoxOpen };
    const struct {
        const char* name;
        State state;
    } cases[] = {
        { "a draft, and a window whose end waits", State::DraftAndWaitingWindow },
        { "a draft kept past its sign-out", State::KeptDraftSignedOut },
        { "a memo's unsaved change", State::ChangedMemo },
        { "a draft, and a box open", State::DraftAndBoxOpen },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(positionPath_));
        auto window = Window();
        SignInAs(*window, "alice");
        ASSERT_EQ(window->MainSock()->State(), 3);
        switch (c.state) {
        case State::DraftAndWaitingWindow:
            Editor("Draft of alice");
            window->AddDetailView(new WaitingDetail);
            window->EndProgram();
            break;
        case State::KeptDraftSignedOut:
            Editor("Draft of alice");
            window->MainSock()->SignOut(false); // the session lost, not a Logout
            window->EndProgram();
            break;
        case State::ChangedMemo:
            ChangedMemo();
            window->AddDetailView(new WaitingDetail);
            window->EndProgram();
            break;
        case State::DraftAndBoxOpen:
            Editor("Draft of alice");
            boxTimer_.stop();
            QTimer::singleShot(0, window.get(), [&] { window->EndProgram(); });
            ShowMessageBox(QStringLiteral("Save?"), QStringLiteral("Question"), MB_YESNO | MB_ICONQUESTION);
            boxTimer_.start();
            break;
        }
        EXPECT_TRUE(Ended(*window));
        EXPECT_TRUE(SettingsWritten());
        EXPECT_TRUE(asked_.empty()) << testing::PrintToString(asked_);
        EXPECT_TRUE(memoBoxes_.empty()) << testing::PrintToString(memoBoxes_);
        window.reset();
        DeleteEditors();
    }
}

// File > Exit asks as each editor's close does, once for each modified one, signed in or with a
// draft kept past the sign-out; Cancel keeps the program running with the draft, No lets it go.
TEST_F(NetUnsavedWork, ExitAsksOnceForEachModifiedEditorAndCancelKeepsTheProgram) {
    for (const bool signedIn : { true, false }) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out, the draft kept");
        QFile::remove(QString::fromStdString(positionPath_));
        auto window = Window();
        SignInAs(*window, "alice");
        QPointer<TfrmNewLogEditor> draft = Editor("Draft of alice");
        QPointer<TfrmNewLogEditor> untouched = Editor(nullptr);
        if (!signedIn) {
            window->MainSock()->SignOut(false); // the session lost: both stay for alice
        }
        asked_.clear();

        window->mnExit->trigger();
        EXPECT_EQ(asked_, std::vector<std::string> { DraftQuestion });
        EXPECT_FALSE(window->ExitFlag());
        ASSERT_NE(window->MainSock(), nullptr) << "ended though the user cancelled";
        EXPECT_TRUE(draft && draft->isVisible());
        EXPECT_FALSE(SettingsWritten());

        asked_.clear();
        answers_ = { QMessageBox::No };
        window->mnExit->trigger();
        EXPECT_EQ(asked_, std::vector<std::string> { DraftQuestion });
        EXPECT_TRUE(Ended(*window));
        EXPECT_TRUE(SettingsWritten());
        EXPECT_TRUE(QTest::qWaitFor([&] { return draft.isNull() && untouched.isNull(); }, kHangGuardMs));
        EXPECT_EQ(asked_.size(), 1u) << "asked again as the program ended";
        window.reset();
        DeleteEditors();
    }
}

// Exit with a dialog open over the window skipped the draft's question and left the window
// marked for closing, so that its close box then ended the program and dropped the draft. Now
// that Exit does nothing; the close box hides the window, and the next Exit asks as always.
TEST_F(NetUnsavedWork, ExitWithADialogOpenDoesNothingAndTheNextExitAsks) {
    auto window = Window();
    SignInAs(*window, "alice");
    ASSERT_EQ(window->MainSock()->State(), 3);
    QPointer<TfrmNewLogEditor> draft = Editor("Draft of alice");
    auto* dialog = new TMyModalForm(window.get());
    QTimer::singleShot(0, dialog, [&] {
        window->mnExit->trigger();
        dialog->SetModalResult(mrCancel);
    });
    dialog->ShowPseudoModal();
    delete dialog;
    EXPECT_TRUE(asked_.empty());
    EXPECT_FALSE(window->ExitFlag());
    ASSERT_NE(window->MainSock(), nullptr);
    EXPECT_EQ(window->MainSock()->State(), 3) << "the session goes on";

    window->close();
    EXPECT_NE(window->MainSock(), nullptr) << "the close box ended the program";
    EXPECT_TRUE(draft && draft->isVisible());
    EXPECT_FALSE(SettingsWritten());

    answers_ = { QMessageBox::No };
    window->mnExit->trigger();
    EXPECT_EQ(asked_, std::vector<std::string> { DraftQuestion });
    EXPECT_TRUE(Ended(*window));
}

// A draft with only its title typed went without a word at Logout, Exit and the close box,
// where a typed body was asked about. Whatever the user changed in a draft (the title, the
// kind, a colour, an attached file), each end asks as it does for the body, and Cancel keeps
// the draft; an untouched draft goes without a question.
TEST_F(NetUnsavedWork, ADraftWithAnyFieldChangedIsAskedAboutAtEachEnd) {
    testsupport::TempDir files;
    const std::string attached = files.path() + "/minutes.txt";
    ASSERT_TRUE(testsupport::WriteFileBytes(attached, "minutes"));
    const struct {
        const char* name;
        std::function<void(TfrmNewLogEditor&)> change;
    } changes[] = {
        { "nothing", [](TfrmNewLogEditor&) {} },
        { "a title typed",
            [](TfrmNewLogEditor& e) { QTest::keyClicks(e.etTitle, "Weekly report"); } },
        { "the kind",
            [](TfrmNewLogEditor& e) {
                QTest::mouseClick(
                    e.rdoManifest->isChecked() ? e.rdoInteraction : e.rdoManifest, Qt::LeftButton);
            } },
        { "a colour",
            [](TfrmNewLogEditor& e) {
                e.ChooseColor
                    = [](const QColor&) { return std::optional<QColor>(QColor(200, 30, 40)); };
                QTest::mouseClick(e.pnlFontColor, Qt::LeftButton);
            } },
        { "a file attached",
            [&attached](TfrmNewLogEditor& e) {
                e.ChooseFiles = [&attached](const QString&) {
                    return QStringList { QString::fromStdString(attached) };
                };
                e.mitAttachFiles->trigger();
            } },
    };
    enum class End { Logout, Exit, CloseBox };
    for (const End end : { End::Logout, End::Exit, End::CloseBox }) {
        for (const auto& c : changes) {
            SCOPED_TRACE(std::string(c.name)
                + (end == End::Logout      ? ", Logout"
                        : end == End::Exit ? ", Exit"
                                           : ", close box"));
            auto window = Window();
            SignInAs(*window, "alice");
            ASSERT_EQ(window->MainSock()->State(), 3);
            QPointer<TfrmNewLogEditor> draft = Editor(nullptr);
            c.change(*draft);
            const bool changed = std::string_view(c.name) != "nothing";
            ASSERT_TRUE(asked_.empty()) << testing::PrintToString(asked_);
            answers_ = { QMessageBox::Cancel };
            switch (end) {
            case End::Logout:
                window->mnLogout->trigger();
                break;
            case End::Exit:
                window->mnExit->trigger();
                break;
            case End::CloseBox:
                draft->close();
                break;
            }
            EXPECT_EQ(asked_,
                changed ? std::vector<std::string> { DraftQuestion } : std::vector<std::string> {});
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return (draft && draft->isVisible()) == changed; }, kHangGuardMs));
            if (end == End::Exit && !changed) {
                EXPECT_TRUE(Ended(*window));
            } else if (end != End::CloseBox) {
                ASSERT_NE(window->MainSock(), nullptr) << "ended though the user cancelled";
                EXPECT_EQ(window->MainSock()->State(), changed ? 3 : 1);
            }
            window.reset();
            DeleteEditors();
        }
    }
}

// A memo's unsaved change went without a word as Logout or Exit closed its window: each asks
// its Cancel's question first; Cancel keeps the session and the change, OK lets it go.
TEST_F(NetUnsavedWork, LogoutAndExitAskBeforeAMemosUnsavedChangeGoes) {
    const struct {
        const char* name;
        bool exit;
        QMessageBox::StandardButton answer;
    } cases[] = {
        { "Logout, Cancel", false, QMessageBox::Cancel },
        { "Logout, OK", false, QMessageBox::Ok },
        { "Exit, Cancel", true, QMessageBox::Cancel },
        { "Exit, OK", true, QMessageBox::Ok },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = Window();
        SignInAs(*window, "alice");
        ASSERT_EQ(window->MainSock()->State(), 3);
        QPointer<TfrmMemo> memo = ChangedMemo();
        const QString typed = memo->moContent->toPlainText();
        boxAnswers_ = { c.answer };
        (c.exit ? window->mnExit : window->mnLogout)->trigger();
        EXPECT_EQ(memoBoxes_, std::vector<std::string> { MemoQuestion });
        const bool kept = c.answer == QMessageBox::Cancel;
        if (c.exit && !kept) {
            EXPECT_TRUE(Ended(*window));
        } else {
            ASSERT_NE(window->MainSock(), nullptr);
            EXPECT_EQ(window->MainSock()->State(), kept ? 3 : 1);
        }
        if (kept) {
            ASSERT_TRUE(memo);
            EXPECT_TRUE(memo->isVisible());
            EXPECT_EQ(memo->moContent->toPlainText(), typed);
            EXPECT_TRUE(memo->btnSave->isEnabled());
        }
        window.reset();
        DeleteEditors();
    }
}

// alice answered Cancel to her draft's question at Logout: the Logout went on and left her
// editor in front of the sign-in page, where bob's sign-in asked him about it and let him
// save her text. Now a Cancel keeps alice signed in with her draft; a No ends her session
// with no window of hers left, and bob signs in without a word of hers. A draft kept past a
// lost session waits for alice alone.
TEST_F(NetUnsavedWork, ALogoutCancelledKeepsTheSessionAndNothingOfItReachesTheNextUser) {
    const struct {
        const char* name;
        bool logout; // else the session is lost
        std::deque<QMessageBox::StandardButton> answers;
        const char* next;
        int stateAfterLogout;
        bool draftKept;
    } cases[] = {
        { "Logout, Cancel", true, { QMessageBox::Cancel }, nullptr, 3, true },
        { "Logout, No, then bob", true, { QMessageBox::No }, "bob", 1, false },
        { "session lost, then bob", false, {}, "bob", 1, false },
        { "session lost, then alice", false, {}, "alice", 1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = Window();
        SignInAs(*window, "alice");
        QPointer<TfrmNewLogEditor> draft = Editor("ALICEBODY-5521 confidential");
        answers_ = c.answers;
        if (c.logout) {
            window->mnLogout->trigger();
            EXPECT_EQ(asked_, std::vector<std::string> { DraftQuestion });
        } else {
            // The editor asks as it closes with the session; Cancel keeps the draft.
            window->MainSock()->SignOut(false);
            EXPECT_TRUE(QTest::qWaitFor([&] { return asked_.size() == 1; }, kHangGuardMs));
        }
        EXPECT_EQ(window->MainSock()->State(), c.stateAfterLogout);
        if (c.next != nullptr) {
            asked_.clear();
            SignInAs(*window, c.next);
            EXPECT_TRUE(asked_.empty()) << testing::PrintToString(asked_);
            EXPECT_EQ(window->MainSock()->State(), 3);
            EXPECT_EQ(window->MainSock()->UserID, c.next);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return (draft && draft->isVisible()) == c.draftKept; }, kHangGuardMs));
        // What the one who sits there sees: no window holds alice's text unless she is back.
        bool shown = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const auto* editor = qobject_cast<const TfrmNewLogEditor*>(w);
            shown = shown
                || (editor && editor->isVisible()
                    && editor->Surface->RichViewEdit1->toPlainText().contains("ALICEBODY-5521"));
        }
        EXPECT_EQ(shown, c.draftKept);
        window.reset();
        DeleteEditors();
    }
}

} // namespace
