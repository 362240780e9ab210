#include "client/mainwindow/srcClientMain.h"
#include "client/messaging/srcChat.h"
#include "client/messaging/srcMemoForm.h"
#include "client/messaging/srcMemoProc.h"
#include "client/messaging/srcMessagingControllers.h"
#include "client/session/MessengerTreeBuddy.h"
#include "client/session/MessengerTreeRoleGroup.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcPositionConfig.h"
#include "client/session/srcSavedStrings.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcSelectUser.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTeams.h"
#include "foundation/CmdPacket.h"
#include "foundation/MessengerTree.h"
#include "foundation/Packet.h"
#include "foundation/Unit_EncDec.h"
#include "foundation/srcConfFile.h"
#include "platform/core/SecretStore.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FocusMark.h"
#include "platform/ui/FormScale.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Tray.h"
#include "platform/ui/TreeWidgetNodes.h"
#include "platform/ui/ZQSpliter.h"
#include "tests/client/FakeDetailView.h"
#include "tests/client/MainWindowFixture.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/SubsystemStubs.h"
#include "tests/peer/PeerCommands.h"
#include "tests/peer/SampleMemos.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/DesktopWindow.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>

using namespace testsupport;

namespace {

// The later subsystems' hooks, counting the periodic ones.
struct CountingControllers : StubMainWindowControllers {
    void CheckAlarms() override { ++alarms; }
    void CheckChanges() override { ++changes; }
    void KeepAliveMessageServer() override { ++messageKeepAlives; }
    int alarms = 0;
    int changes = 0;
    int messageKeepAlives = 0;
};

// A detail window that is inside a dialog of its own when the session ends.
struct BusyDetail : FakeDetailView {
    BusyDetail()
        : FakeDetailView(2) {
        prjNo = 5;
        rootName = "Apollo";
    }
};

class GuiMainWindowTest : public MainWindowFixture {
protected:
    int signInRequests() {
        int count = 0;
        for (int c = 0; c < server_.Connections(); ++c) {
            for (const peer::Received& r : server_.Journal(c)) {
                count += r.packet && r.packet->mainCmd == 2 && r.packet->subCmd == 1;
            }
        }
        return count;
    }

    // Signed in with "Save ID, Password" ticked, so that the sign-in page keeps both.
    void signInSaving(TfrmMain& window) {
        window.cbSavePW->setChecked(true);
        signIn(window);
    }

    // The signed-in session's connection drops; true once the ticks have seen it.
    bool dropSession(TfrmMain& window) {
        server_.Close(server_.Connections() - 1);
        return QTest::qWaitFor(
            [&] {
                window.tmMainTimer();
                return window.MainSock()->AutoSignInPending;
            },
            testsupport::kHangGuardMs);
    }

    int keepAlives(int connection) {
        int count = 0;
        for (const peer::Received& r : server_.Journal(connection)) {
            count += r.packet && r.packet->mainCmd == 3 && r.packet->subCmd == 22;
        }
        return count;
    }

    // The program's own messaging controllers over the window's contact view.
    static TMessagingControllers& giveMessagingControllers(TfrmMain& window) {
        auto controllers = std::make_unique<TMessagingControllers>(
            *window.tvBuddy, *window.UserTree(), *ClientConfig);
        TMessagingControllers& kept = *controllers;
        window.SetControllers(std::move(controllers));
        return kept;
    }
};

TEST_F(GuiMainWindowTest, FirstStartSitsAtTheRightOfTheScreen) {
    EXPECT_EQ(DefaultMainWindowRect(1280), QRect(874, 100, 386, 694));
    // In the form font's pixels; a wider font widens it, 20 from the screen's edge still.
    EXPECT_EQ(DefaultMainWindowRect(1280, plat::FormScaleFor(7.5, 14)), QRect(777, 100, 483, 747));
    auto window = makeWindow();
    EXPECT_EQ(window->geometry(), DefaultMainWindowRect(1280, plat::FormScaleOf(*window)));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vantorelle - Logon"));
    EXPECT_EQ(window->tmMain->interval(), 30000);
    EXPECT_FALSE(window->mnLogout->isEnabled());
}

// One flipped bit in "Position.cfg": the window stood 386 x 32767 above the screen and was
// saved so, grew without end offscreen, or crashed the program. Each starts a window on the
// work area, and what the exit writes is where it stood.
TEST_F(GuiMainWindowTest, ATornSavedPlaceStartsAWindowOnTheScreenAndIsNotSavedBack) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* key;
        int32_t value;
    } cases[] = {
        { "MAIN_WBOTTOM", 8389302 },
        { "MAIN_WRIGHT", INT32_MAX },
        { "MAIN_WLEFT", INT32_MIN },
        { "MAIN_WTOP", -2239 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        TStreamData file;
        for (const auto& [key, value] :
            { std::pair { "MAIN_WLEFT", 100 }, std::pair { "MAIN_WTOP", 50 },
                std::pair { "MAIN_WRIGHT", 386 }, std::pair { "MAIN_WBOTTOM", 500 } }) {
            file.WriteIntegerByName(key == std::string(c.key) ? c.value : value, key);
        }
        ASSERT_TRUE(file.SaveToFile(positionPath_));
        auto window = makeWindow();
        const QRect opened = window->geometry();
        EXPECT_TRUE(area.contains(opened))
            << opened.x() << "," << opened.y() << " " << opened.width() << "x" << opened.height();
        window->trExit->trigger();
        window.reset();
        TPositionConfig saved;
        saved.LoadFromFile(positionPath_);
        EXPECT_EQ(QRect(saved.MainRect.Left, saved.MainRect.Top, saved.MainRect.Width,
                      saved.MainRect.Height),
            opened);
    }
}

TEST_F(GuiMainWindowTest, APresenceTextNeverWidensTheWindow) {
    auto window = makeWindow();
    window->nbcMain->setCurrentWidget(window->pgBody); // as signed in
    window->show();
    QCoreApplication::processEvents();
    const int width = window->width();
    for (const uint8_t state : { 3, 5, 4, 3 }) {
        const std::string name = state == 4 ? std::string(120, 'n') : "Alice Anders";
        window->ShowPresence(state, TSockClientMain::PresenceLook(state, "alice", name));
        QCoreApplication::processEvents();
        EXPECT_EQ(window->width(), width) << int(state);
        EXPECT_EQ(window->lblID->text().toStdString(),
            TSockClientMain::PresenceLook(state, "alice", name).UserLabel);
    }
}

// At the default width the label read "alice (Alice Archer) - A": short of room it leaves
// out the middle of the name, and the ID and the whole presence stay.
TEST_F(GuiMainWindowTest, AShortUserLabelKeepsTheIDAndTheWholePresence) {
    auto window = makeWindow();
    window->nbcMain->setCurrentWidget(window->pgBody); // as signed in
    window->show();
    for (const char* name : { "Alice Archer", "Alice Archer-Montgomery of the Southern Office" }) {
        SCOPED_TRACE(name);
        window->ShowPresence(4, TSockClientMain::PresenceLook(4, "alice", name));
        QCoreApplication::processEvents();
        const QString shown = window->lblID->ShownText();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("alice (Ali"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral(") - Away"))) << shown.toStdString();
        EXPECT_LE(window->lblID->fontMetrics().horizontalAdvance(shown),
            window->lblID->contentsRect().width());
        EXPECT_EQ(window->lblID->toolTip(), window->lblID->text());
    }
}

// After the Logout the caret stood in the password box while the ID box was empty.
TEST_F(GuiMainWindowTest, TheSignInPageAfterTheLogoutPutsTheCaretInTheFirstEmptyBox) {
    const struct {
        const char* name;
        bool savePassword;
        bool storage;
        QLineEdit* TfrmMain::*box;
    } cases[] = {
        { "nothing saved", false, true, &TfrmMain::etID },
        { "the ID saved, the password not", true, false, &TfrmMain::etPW },
        { "both saved", true, true, &TfrmMain::etID },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        secrets_ = std::make_shared<plat::MemorySecretStore>();
        secrets_->SetAvailable(c.storage);
        auto window = makeWindow();
        window->show();
        window->cbSavePW->setChecked(c.savePassword);
        signIn(*window);
        QCoreApplication::processEvents();
        window->cbAddress->setFocus(); // typing in the body
        window->mnLogout->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(window->nbcMain->currentWidget(), window->pgLogin);
        EXPECT_EQ(window->focusWidget(), (*window).*c.box);
        window->ExitClick();
    }
}

TEST_F(GuiMainWindowTest, CloseBoxKeepsTheProgramAndExitWritesTheSettings) {
    auto window = makeWindow();
    EXPECT_EQ(MainConnection(), window->MainSock()); // the workers' session
    window->show();
    // The test's display has no notification area: the close box minimises, as a hidden
    // window could not be found again.
    ASSERT_FALSE(plat::TrayIcon::IsAvailable());
    window->close();
    EXPECT_FALSE(window->ExitFlag());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(positionPath_)));

    window->setGeometry(100, 60, 400, 700); // wholly on the test's screen
    window->trExit->trigger();
    EXPECT_TRUE(window->ExitFlag());
    ASSERT_TRUE(QFile::exists(QString::fromStdString(positionPath_)));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(clientPath_)));
    EXPECT_EQ(MainConnection(), nullptr);
    window.reset();

    // The next start comes back where the window was.
    auto again = makeWindow();
    EXPECT_EQ(again->geometry(), QRect(100, 60, 400, 700));
}

// An Exit while a dialog is open over the window does nothing; the dialog is answered first.
TEST_F(GuiMainWindowTest, ExitIsRefusedWhileADialogIsOpenOverTheWindow) {
    auto window = makeWindow();
    window->show();
    auto* dialog = new TMyModalForm(window.get());
    QTimer::singleShot(0, dialog, [&] {
        window->ExitClick();
        EXPECT_TRUE(window->isVisible());
        dialog->SetModalResult(mrOk);
    });
    dialog->ShowPseudoModal();
    EXPECT_FALSE(window->ExitFlag());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(positionPath_)));
}

// An end request (SIGTERM, SIGINT, SIGHUP) does not wait for the user: a box over a dialog over
// the window are closed as cancelled, and the window goes once their loops have returned.
TEST_F(GuiMainWindowTest, AnEndRequestClosesBoxesAndDialogsFirst) {
    auto window = makeWindow();
    window->show();
    auto* dialog = new TMyModalForm(window.get());
    int box = -1;
    QTimer::singleShot(0, dialog, [&] {
        QTimer::singleShot(0, window.get(), [&] { window->EndProgram(); });
        box = ShowMessageBox(
            QStringLiteral("Save?"), QStringLiteral("Question"), MB_YESNO | MB_ICONQUESTION);
    });
    EXPECT_EQ(dialog->ShowPseudoModal(), mrCancel);
    EXPECT_NE(box, -1);
    EXPECT_TRUE(window->ExitFlag());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window->MainSock() == nullptr; }, testsupport::kHangGuardMs));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(positionPath_)));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(clientPath_)));
}

// Exit, SIGTERM or the desktop's quit request may come while the sign-in waits for the
// server inside its own event processing: the sign-in ends first, then the window goes.
TEST_F(GuiMainWindowTest, ExitDuringASignInEndsTheSignInAndThenTheProgram) {
    peer::TestPeer silent; // answers nothing
    TConfFiles().SaveConnectInfo(silent.Host(), silent.Port());
    auto window = makeWindow();
    // Only the exit can end the silent sign-in in time.
    window->MainSock()->SetTimeouts(testsupport::kHangGuardMs, 4 * testsupport::kHangGuardMs);
    window->show();
    QTimer::singleShot(200, window.get(), [&] { window->ExitClick(); });
    window->etID->setText(QStringLiteral("alice"));
    window->etPW->setText(QStringLiteral("pw"));
    QElapsedTimer clock;
    clock.start();
    window->btnLoginClick();
    EXPECT_LT(clock.elapsed(), testsupport::kHangGuardMs);
    EXPECT_TRUE(window->ExitFlag());
    ASSERT_NE(window->MainSock(), nullptr) << "the window went while its sign-in ran";
    EXPECT_EQ(window->MainSock()->State(), 1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window->MainSock() == nullptr; }, testsupport::kHangGuardMs));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(positionPath_)));
    EXPECT_TRUE(boxes_.empty()) << testing::PrintToString(boxes_);
}

// The first activation lets the window paint before the automatic sign-in; an end request
// handled meanwhile closes the window, and no sign-in follows it.
TEST_F(GuiMainWindowTest, AnEndRequestDuringTheFirstActivationStopsTheAutoLogin) {
    auto window = makeWindow();
    ClientConfig->ALogin = true;
    window->etID->setText(QStringLiteral("alice"));
    window->etPW->setText(QStringLiteral("pw"));
    QTimer::singleShot(0, window.get(), [&] { window->EndProgram(); });
    window->FormActivate();
    EXPECT_TRUE(window->ExitFlag());
    EXPECT_EQ(window->MainSock(), nullptr);
    EXPECT_EQ(signInRequests(), 0);
}

TEST_F(GuiMainWindowTest, AutoLoginSignsInAtTheFirstActivationOnly) {
    auto window = makeWindow();
    ClientConfig->ALogin = true;
    window->etID->setText(QStringLiteral("alice"));
    window->etPW->setText(QStringLiteral("pw"));
    window->FormActivate();
    EXPECT_EQ(window->MainSock()->State(), 3) << testing::PrintToString(boxes_);
    window->MainSock()->SignOut(false);
    window->FormActivate();
    EXPECT_EQ(signInRequests(), 1);
    EXPECT_EQ(window->MainSock()->State(), 1);
}

// An Enter held down through the client's start (the one that answered the launcher's box)
// does not sign in: the sign-in page took each of its repeats for a press, and "Please input
// your ID" came again and again while the key stayed down. The person's own Enter does.
TEST_F(GuiMainWindowTest, AnEnterHeldThroughTheStartDoesNotSignIn) {
    if (!desktoptest::UnderWindowManager()) {
        GTEST_SKIP() << "needs an X11 display under a window manager";
    }
    const desktoptest::HeldKey held(Qt::Key_Return);
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return desktoptest::IsActiveOnDesktop(*window); }, testsupport::kHangGuardMs));
    window->etID->setFocus();
    const int heard = desktoptest::KeyEventsReaching(*window, Qt::Key_Return, 40);
    EXPECT_GE(heard, 40);
    EXPECT_EQ(boxes_, std::vector<std::string>()) << "while the key was held from before";
    desktoptest::KeyUp(Qt::Key_Return);
    desktoptest::KeyDown(Qt::Key_Return, 50);
    desktoptest::KeyUp(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes_.empty(); }, testsupport::kHangGuardMs));
    EXPECT_EQ(boxes_, std::vector<std::string> { "Error|Please input your ID" });
}

TEST_F(GuiMainWindowTest, SignInChecksTheBoxesInOrder) {
    auto window = makeWindow();
    window->gbSwitchUser->setVisible(true);
    const struct {
        const char* id;
        const char* pw;
        bool switchUser;
        const char* switchId;
        std::string box;
    } cases[] = {
        { "  ", "pw", false, "", "Error|Please input your ID" },
        { "alice", " ", false, "", "Error|Please input your Password" },
        { "alice", "pw", true, " ", "Error|Please input your ID" },
        // Cyrillic has no byte in the default code page.
        { "\xD0\xB6", "pw", false, "", "Error|The ID holds a character the server can not read" },
        { "alice", "\xD0\xB6", false, "",
            "Error|The password holds a character the server can not read" },
        { "alice", "pw", true, "\xD0\xB6",
            "Error|The ID holds a character the server can not read" },
    };
    for (const auto& c : cases) {
        boxes_.clear();
        window->etID->setText(QString::fromUtf8(c.id));
        window->chkSwitchID->setChecked(c.switchUser);
        window->etSwitchID->setText(QString::fromUtf8(c.switchId));
        window->etPW->setText(QString::fromUtf8(c.pw));
        window->btnLoginClick();
        EXPECT_EQ(boxes_, std::vector<std::string> { c.box }) << c.id << "/" << c.pw;
    }
    EXPECT_EQ(signInRequests(), 0);
}

// The wire and "Client.cfg" hold the code page's single bytes, the boxes Unicode.
TEST_F(GuiMainWindowTest, TheTypedIDTravelsAndIsComparedInTheCodePage) {
    auto window = makeWindow();
    const QString jose = QString::fromUtf8("Jos\xC3\xA9");
    window->etID->setText(jose);
    window->etPW->setText(QStringLiteral("pw"));
    window->btnLoginClick();
    ASSERT_TRUE(server_.WaitJournal(0, 1));
    const auto journal = server_.Journal(0);
    ASSERT_TRUE(journal[0].packet);
    EXPECT_EQ(journal[0].packet->userId, EncodeString("Jos\xE9"));

    ClientConfig->SavePW = true;
    ASSERT_TRUE(ClientConfig->SetSavedSignIn("Jos\xE9", "pw"));
    window->etID->setText(QStringLiteral("x"));
    window->etID->setText(jose);
    EXPECT_EQ(window->etPW->text(), QString(8, QLatin1Char(' ')));
}

TEST_F(GuiMainWindowTest, ChangingTheIDAwayFromTheSavedOneEmptiesThePassword) {
    auto window = makeWindow();
    const QString placeholder(8, QLatin1Char(' '));
    ClientConfig->SavePW = true;
    ASSERT_TRUE(ClientConfig->SetSavedSignIn("LID", "secret"));
    window->etID->setText(QStringLiteral("LID"));
    EXPECT_EQ(window->etPW->text(), placeholder);
    window->etID->setText(QStringLiteral("LIDX"));
    EXPECT_EQ(window->etPW->text(), QString());
    window->etID->setText(QStringLiteral("LID"));
    EXPECT_EQ(window->etPW->text(), placeholder);
    window->etID->setText(QStringLiteral("lid")); // compared exactly
    EXPECT_EQ(window->etPW->text(), QString());
    ClientConfig->SavePW = false;
    window->etID->setText(QStringLiteral("LID"));
    EXPECT_EQ(window->etPW->text(), QString());

    window->cbAutoLogin->click();
    EXPECT_TRUE(window->cbSavePW->isChecked());
    window->cbSavePW->click();
    EXPECT_FALSE(window->cbAutoLogin->isChecked());
}

// Without a storage that keeps passwords the user hears so once, and the next start shows the
// saved ID without a placeholder for a password that is not there.
TEST_F(GuiMainWindowTest, SavingThePasswordWithoutAStorageKeepsOnlyTheIDAndSaysSoOnce) {
    const std::string told = "Information|The password can not be saved on this desktop, "
                             "because no keyring (Secret Service) answers. Only the ID is "
                             "kept; type the password at each sign-in.";
    for (const bool available : { true, false }) {
        SCOPED_TRACE(available ? "storage answers" : "storage refuses");
        secrets_ = std::make_shared<plat::MemorySecretStore>();
        secrets_->SetAvailable(available);
        boxes_.clear();
        auto window = makeWindow();
        window->cbSavePW->setChecked(true);
        for (int round = 0; round < 2; ++round) {
            signIn(*window);
            QCoreApplication::processEvents(); // the notice waits for the sign-in's end
            window->mnLogout->trigger();
            window->etPW->setText(QStringLiteral("pw"));
            window->cbSavePW->setChecked(true);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(
            boxes_, available ? std::vector<std::string> {} : std::vector<std::string> { told });
        EXPECT_EQ(secrets_->Count(), available ? 1u : 0u);
        window->ExitClick();
        window.reset();

        auto again = makeWindow();
        EXPECT_EQ(again->etID->text(), QStringLiteral("alice"));
        EXPECT_TRUE(again->cbSavePW->isChecked());
        EXPECT_EQ(again->etPW->text(), available ? QString(8, QLatin1Char(' ')) : QString());
        // Changing the ID back and forth brings no placeholder either.
        again->etID->setText(QStringLiteral("alic"));
        again->etID->setText(QStringLiteral("alice"));
        EXPECT_EQ(again->etPW->text(), available ? QString(8, QLatin1Char(' ')) : QString());
        if (available) {
            // The placeholder signs in with the stored password.
            again->btnLoginClick();
            EXPECT_EQ(again->MainSock()->State(), 3) << testing::PrintToString(boxes_);
        }
    }
}

TEST_F(GuiMainWindowTest, SignedInTicksRunEveryCheckOnceAndKeepAliveEveryTwentieth) {
    CountingControllers parts;
    auto window = makeWindow(&parts);
    signIn(*window);
    EXPECT_EQ(window->tmMain->interval(), 1000);
    EXPECT_TRUE(window->mnLogout->isEnabled());
    const int main = server_.Connections() - 1;
    const int before = keepAlives(main);
    window->MainSock()->IdleMilliseconds = [] { return 0u; };
    for (int tick = 0; tick < 40; ++tick) {
        window->tmMainTimer();
    }
    EXPECT_EQ(parts.alarms, 40);
    EXPECT_EQ(parts.changes, 40);
    EXPECT_EQ(parts.messageKeepAlives, 40);
    // A request of no meaning sent after the ticks: once the server has it, it has all that
    // the ticks sent before it.
    TCmdPacket marker(3, 99);
    ASSERT_EQ(window->MainSock()->SendPacket(marker), trOk);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto sent = server_.Journal(main);
            return !sent.empty() && sent.back().packet && sent.back().packet->subCmd == 99;
        },
        testsupport::kHangGuardMs));
    EXPECT_EQ(keepAlives(main) - before, 2);

    // Idle past "SYS_AWAY": away on the next tick, back on the first one with input.
    window->MainSock()->IdleMilliseconds = [] { return 901000u; };
    window->tmMainTimer();
    EXPECT_EQ(window->MainSock()->State(), 5);
    window->MainSock()->IdleMilliseconds = [] { return 0u; };
    window->tmMainTimer();
    EXPECT_EQ(window->MainSock()->State(), 3);
}

TEST_F(GuiMainWindowTest, SignedOutTicksOnlyTryTheReSignInAndADropSignsInAgain) {
    CountingControllers parts;
    auto window = makeWindow(&parts);
    for (int tick = 0; tick < 3; ++tick) {
        window->tmMainTimer();
    }
    EXPECT_EQ(parts.alarms, 0);
    EXPECT_EQ(server_.Connections(), 0);

    signIn(*window);
    const int connections = server_.Connections();
    server_.Close(connections - 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window->tmMainTimer();
            return window->MainSock()->AutoSignInPending;
        },
        testsupport::kHangGuardMs));
    EXPECT_EQ(window->MainSock()->State(), 1);
    EXPECT_EQ(window->tmMain->interval(), 30000);
    const int alarms = parts.alarms;

    // The next tick connects and runs the sign-in button with what the boxes hold.
    window->etID->setText(QStringLiteral("alice"));
    window->etPW->setText(QStringLiteral("pw"));
    window->tmMainTimer();
    EXPECT_EQ(window->MainSock()->State(), 3) << testing::PrintToString(boxes_);
    EXPECT_FALSE(window->MainSock()->AutoSignInPending);
    EXPECT_EQ(parts.alarms, alarms); // the signing-in tick ran no check
    EXPECT_EQ(signInRequests(), 2);
}

// The automatic re-sign-in after a drop clicks the sign-in button as the person would: with
// the saved ID and password it signs in again; with nothing saved (or only what was typed
// since) the page waits for the person, without a box and without a request.
TEST_F(GuiMainWindowTest, TheReSignInAfterADropClicksWithWhatTheSettingsSaved) {
    const struct {
        const char* name;
        bool signedInBefore;
        bool saved; // "Save ID, Password" at the sign-in before the drop
        const char* typedId; // typed into the ID box when the tick comes; null: left as shown
        uint8_t state;
        int newRequests;
    } cases[] = {
        { "saved ID and password", true, true, nullptr, 3, 1 },
        { "nothing saved", true, false, nullptr, 1, 0 },
        { "nothing saved, an ID typed", true, false, "bob", 1, 0 },
        { "no session, empty page", false, false, "", 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow();
        if (c.signedInBefore) {
            if (c.saved) {
                signInSaving(*window);
            } else {
                signIn(*window);
            }
            ASSERT_TRUE(dropSession(*window));
        } else {
            window->MainSock()->SetAutoSignInPending(true);
        }
        if (c.typedId != nullptr) {
            window->etID->setText(QString::fromLatin1(c.typedId));
        }
        boxes_.clear();
        const int before = signInRequests();
        for (int tick = 0; tick < 3; ++tick) {
            window->tmMainTimer();
        }
        EXPECT_EQ(window->MainSock()->State(), c.state);
        EXPECT_EQ(boxes_, std::vector<std::string> {});
        EXPECT_EQ(signInRequests() - before, c.newRequests) << "one attempt, never one a tick";
        EXPECT_FALSE(window->MainSock()->AutoSignInPending);
        if (c.state == 3) {
            EXPECT_EQ(window->MainSock()->UserID, "alice");
        } else {
            EXPECT_EQ(window->nbcLogin->currentWidget(), window->pgLoginInput);
        }
        window.reset();
        secrets_ = std::make_shared<plat::MemorySecretStore>();
        QFile::remove(QString::fromStdString(clientPath_));
        peer::InstallSampleOrganisation(server_, EncodeString("alice"));
    }
}

// A refusal in the seconds after the server comes back keeps the re-sign-in pending, without a
// box, and a later tick signs in; once the user cancels it, his own refused attempt shows its box.
TEST_F(GuiMainWindowTest, AReSignInRefusedOnceStaysPendingSilentlyAndALaterTickSignsIn) {
    for (const bool cancelled : { false, true }) {
        SCOPED_TRACE(cancelled ? "cancelled, then the user's own attempt" : "a later tick");
        auto window = makeWindow();
        signInSaving(*window);
        ASSERT_TRUE(dropSession(*window));
        server_.SetReply(2, 1, { peer::Step::Reply(peer::ReplyPacket(2, 1, -32, std::nullopt)) });
        boxes_.clear();
        const int before = signInRequests();
        window->tmMainTimer();
        EXPECT_EQ(signInRequests() - before, 1);
        EXPECT_EQ(window->MainSock()->State(), 1);
        EXPECT_TRUE(window->MainSock()->AutoSignInPending);
        EXPECT_EQ(window->nbcLogin->currentWidget(), window->pgLoginProcess);
        EXPECT_EQ(boxes_, std::vector<std::string> {});
        if (cancelled) {
            window->btnLoginCancelClick();
            EXPECT_FALSE(window->MainSock()->AutoSignInPending);
            window->etID->setText(QStringLiteral("alice"));
            window->etPW->setText(QStringLiteral("pw"));
            window->btnLoginClick();
            EXPECT_EQ(boxes_, std::vector<std::string> { "Error|Please check your password" });
            EXPECT_EQ(window->MainSock()->State(), 1);
        } else {
            peer::InstallSampleOrganisation(server_, EncodeString("alice"));
            window->tmMainTimer();
            EXPECT_EQ(window->MainSock()->State(), 3) << testing::PrintToString(boxes_);
            EXPECT_FALSE(window->MainSock()->AutoSignInPending);
            EXPECT_EQ(window->MainSock()->UserID, "alice");
            EXPECT_EQ(boxes_, std::vector<std::string> {});
        }
        window.reset();
        peer::InstallSampleOrganisation(server_, EncodeString("alice"));
    }
}

// A re-sign-in that a tick started runs inside that tick: later ticks still move its dots.
TEST_F(GuiMainWindowTest, TicksMoveTheDotsOfAReSignInThatATickStarted) {
    peer::TestPeer silent; // takes the connection and answers nothing
    TConfFiles().SaveConnectInfo(silent.Host(), silent.Port());
    auto window = makeWindow();
    window->etID->setText(QStringLiteral("alice"));
    window->etPW->setText(QStringLiteral("pw"));
    window->MainSock()->SetAutoSignInPending(true);
    std::set<std::string> shown;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        window->tmMainTimer();
        shown.insert(window->lblLoginStatus->text().toStdString());
        if (shown.size() >= 3) {
            window->btnLoginCancelClick();
        }
    });
    ticker.start(50);
    window->tmMainTimer(); // connects, clicks, and waits for the reply in here
    EXPECT_GE(shown.size(), 3u) << testing::PrintToString(shown);
    EXPECT_EQ(window->MainSock()->State(), 1);
}

TEST_F(GuiMainWindowTest, SignOutInsideADialogKeepsItsWindowUntilTheDialogReturns) {
    auto window = makeWindow();
    signIn(*window);
    auto* detail = new BusyDetail;
    int cancelled = 0;
    detail->cancelCount = &cancelled;
    QPointer<QWidget> detailWindow = detail;
    window->AddDetailView(detail);
    // The window's timer that frees released windows, its only one of 50 ms.
    QTimer* releaseTimer = nullptr;
    for (QTimer* timer : window->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        releaseTimer = timer->interval() == 50 ? timer : releaseTimer;
    }
    ASSERT_NE(releaseTimer, nullptr);
    QSignalSpy releaseTurns(releaseTimer, &QTimer::timeout);

    auto* dialog = new QDialog(detail);
    bool aliveAfterPush = false;
    bool aliveAfterDialog = false;
    // The program's own loop, with the dialog's loop inside it.
    QEventLoop mainLoop;
    QTimer::singleShot(0, &mainLoop, [&] {
        QTimer::singleShot(0, dialog, [&] {
            // A server-closing push arrives while the window's dialog runs.
            TCmdPacket push(4, 2);
            window->MainSock()->DispatchPush(push);
            // The freeing timer has its turns while the dialog runs.
            releaseTurns.clear();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return releaseTurns.count() >= 3; }, testsupport::kHangGuardMs));
            aliveAfterPush = !detailWindow.isNull();
            dialog->accept();
        });
        dialog->exec();
        aliveAfterDialog = !detailWindow.isNull(); // the dialog's caller is still running
        // Back in the program's own loop, the next turn of the freeing timer frees it.
        auto* gone = new QTimer(&mainLoop);
        QObject::connect(gone, &QTimer::timeout, [&] {
            if (detailWindow.isNull()) {
                mainLoop.quit();
            }
        });
        gone->start(10);
        QTimer::singleShot(testsupport::kHangGuardMs, &mainLoop, &QEventLoop::quit);
    });
    mainLoop.exec();
    EXPECT_TRUE(aliveAfterDialog);
    EXPECT_TRUE(aliveAfterPush);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(window->DetailViews().empty());
    EXPECT_EQ(boxes_.back(), "Information|Server disconnected");
    EXPECT_TRUE(detailWindow.isNull());
}

TEST_F(GuiMainWindowTest, SignInFillsPickerTeamsAndIdentityAndSignOutEmptiesThem) {
    auto window = makeWindow();
    window->cbSavePW->setChecked(true);
    signIn(*window);
    TfrmSelectUser& picker = *window->SelectUser();
    EXPECT_EQ(window->UserTree()->UserCount(), 3);
    EXPECT_TRUE(picker.tvUser->topLevelItem(0)->isExpanded());
    EXPECT_EQ(picker.GetRoleGroupTree().NodeCount(), 6);
    EXPECT_TRUE(picker.tvGroups->topLevelItem(0)->isExpanded());
    EXPECT_EQ(picker.GetOwnGroups().ToCommaText(), "1,10,2");
    ASSERT_EQ(Teams->GetTeamCount(), 2); // alice may change owners: the server's teams
    EXPECT_EQ(Teams->GetCoordinatorCount(), 2);
    const TLoginIdentity& login = window->LoginIdentity();
    EXPECT_EQ(login.UserNo, peer::sample::AliceNo);
    EXPECT_TRUE(login.IsAdmin);
    EXPECT_EQ(login.GroupNos, (std::vector<int32_t> { 1, 10, 2 }));
    EXPECT_TRUE(ClientConfig->SavePW);
    EXPECT_EQ(ClientConfig->LID, "alice");
    EXPECT_TRUE(window->etPW->text().isEmpty());
    EXPECT_TRUE(window->sbMain->currentMessage().startsWith(QStringLiteral("Logged on at ")));
    ASSERT_TRUE(TaskClipBoard);
    TaskClipBoard->Kind = TTaskClipBoard::ckContainersCopied;
    TaskClipBoard->Project.PrjNo = 5;
    TaskClipBoard->Root()->AddChild(std::make_unique<TTaskClipItem>(nullptr, nullptr));

    window->mnLogout->trigger();
    EXPECT_TRUE(TaskClipBoard->IsEmpty()) << "even copied containers go at sign-out";
    EXPECT_EQ(TaskClipBoard->Project.PrjNo, 0);
    EXPECT_EQ(window->MainSock()->State(), 1);
    EXPECT_EQ(window->UserTree()->UserCount(), 0);
    EXPECT_EQ(picker.GetRoleGroupTree().NodeCount(), 0);
    EXPECT_EQ(picker.GetOwnGroups().Count(), 0);
    EXPECT_EQ(Teams->GetTeamCount(), 0);
    EXPECT_EQ(Teams->GetCoordinatorCount(), 0);
    EXPECT_EQ(window->LoginIdentity().UserNo, 0);
    EXPECT_TRUE(window->LoginIdentity().GroupNos.empty());
    EXPECT_EQ(window->etID->text(), QStringLiteral("alice")); // the saved ID comes back
}

// alice's contacts in the sample, by user ID (the stored caption mode's default): bob
// available, carol away.
const std::vector<std::string> SignedInContacts
    = { "Friends (1/1)", "  bob", "Work (1/1)", "  carol - Away" };
// After bob's sign-out push and carol blocked and approved again.
const std::vector<std::string> SignedOutBobContacts
    = { "Friends (0/1)", "  bob", "Work (1/1)", "  carol - Away" };

// The contact tree as it shows: each group's caption, then its contacts' captions.
std::vector<std::string> shownContacts(const QTreeWidget& view) {
    std::vector<std::string> shown;
    for (int g = 0; g < view.topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = view.topLevelItem(g);
        shown.push_back(group->text(0).toStdString());
        for (int c = 0; c < group->childCount(); ++c) {
            shown.push_back("  " + group->child(c)->text(0).toStdString());
        }
    }
    return shown;
}

TEST_F(GuiMainWindowTest, MessagingPartsShowTheContactsAndSignOutEmptiesThemAndKeepsTheMemos) {
    auto window = makeWindow();
    TMessagingControllers& parts = giveMessagingControllers(*window);
    signIn(*window);
    EXPECT_EQ(shownContacts(*window->tvBuddy), SignedInContacts);
    EXPECT_EQ(parts.Buddies().MsgPort, peer::sample::MsgPort);
    ASSERT_EQ(parts.MemoList().Memos().size(), 2u);
    const std::string memoList = ClientConfig->GetMemoListFile();
    ASSERT_FALSE(memoList.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(memoList)));

    window->mnLogout->trigger();
    EXPECT_EQ(window->MainSock()->State(), 1);
    EXPECT_EQ(window->tvBuddy->topLevelItemCount(), 0);
    EXPECT_EQ(parts.Contacts().BuddyCount(), 0);
    EXPECT_TRUE(parts.MemoList().Memos().empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(memoList)));
    EXPECT_TRUE(boxes_.empty()) << testing::PrintToString(boxes_);
}

// A memo window belongs to the sign-in that opened it: a new memo's, which no list holds, goes
// at the sign-out, whether a drop or the user ends the session (his Logout lets the text go
// with OK), and nothing of it is saved under the next user's sign-in.
TEST_F(GuiMainWindowTest, ANewMemoWindowGoesAtTheSignOutAndSavesNothingForTheNextUser) {
    const nettest::BoxAnswerer okToClose;
    for (const bool dropped : { true, false }) {
        SCOPED_TRACE(dropped ? "the connection drops" : "Logout");
        peer::InstallSampleOrganisation(server_, {}); // bob signs in as himself
        peer::InstallSampleMemos(server_, peer::SampleMemoStore("20991231235900"));
        auto window = makeWindow();
        TMessagingControllers& parts = giveMessagingControllers(*window);
        signIn(*window);
        QPointer<TfrmMemo> memo = parts.MemoList().NewMemo();
        QTest::keyClicks(memo->moContent, "for alice only");
        ASSERT_TRUE(memo->btnSave->isEnabled());
        if (dropped) {
            ASSERT_TRUE(dropSession(*window));
            window->btnLoginCancelClick();
        } else {
            window->mnLogout->trigger();
        }
        ASSERT_EQ(window->MainSock()->State(), 1);
        window->etID->setText(QStringLiteral("bob"));
        window->etPW->setText(QStringLiteral("pw"));
        window->btnLoginClick();
        ASSERT_EQ(window->MainSock()->UserNo, peer::sample::BobNo);
        EXPECT_TRUE(memo.isNull() || memo->isHidden()) << "alice's new memo still open";
        if (memo && memo->btnSave->isEnabled()) {
            QTest::mouseClick(memo->btnSave, Qt::LeftButton);
        }
        ASSERT_TRUE(QTest::qWaitFor([] { return LiveRunCount() == 0; }, kHangGuardMs));
        for (int c = 0; c < server_.Connections(); ++c) {
            for (const peer::Received& r : server_.Journal(c)) {
                EXPECT_FALSE(r.packet && r.packet->mainCmd == 9
                    && (r.packet->subCmd == 1 || r.packet->subCmd == 4))
                    << "a memo saved by user " << r.packet->userNo;
            }
        }
        window.reset();
    }
}

TEST_F(GuiMainWindowTest, TheStoredCaptionModeNamesPeopleInBothTrees) {
    const struct {
        uint8_t mode;
        std::vector<std::string> contacts;
        std::string bob; // in the user tree
    } cases[] = {
        { 0, SignedInContacts, "bob" },
        { 1, { "Friends (1/1)", "  Bob Baker", "Work (1/1)", "  Carol Cole - Away" }, "Bob Baker" },
        { 3, { "Friends (1/1)", "  Bob Baker (bob)", "Work (1/1)", "  Carol Cole (carol) - Away" },
            "Bob Baker (bob)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int { c.mode });
        auto window = makeWindow();
        ClientConfig->BuddyCaption = c.mode;
        giveMessagingControllers(*window);
        signIn(*window);
        EXPECT_EQ(shownContacts(*window->tvBuddy), c.contacts);
        const TMessengerUser* bob = window->UserTree()->FindUser(peer::sample::BobNo);
        ASSERT_TRUE(bob != nullptr && bob->Node != nullptr);
        EXPECT_EQ(bob->Node->text(0).toStdString(), c.bob);
    }
}

// The automatic re-sign-in after a drop fills the contact tree again, as the user's own does.
TEST_F(GuiMainWindowTest, TheReSignInAfterADropShowsTheContactsAgain) {
    auto window = makeWindow();
    giveMessagingControllers(*window);
    window->show();
    signInSaving(*window);
    ASSERT_EQ(shownContacts(*window->tvBuddy), SignedInContacts);
    ASSERT_TRUE(dropSession(*window));
    EXPECT_EQ(window->tvBuddy->topLevelItemCount(), 0);
    window->tmMainTimer();
    ASSERT_EQ(window->MainSock()->State(), 3) << testing::PrintToString(boxes_);
    EXPECT_EQ(shownContacts(*window->tvBuddy), SignedInContacts);
    EXPECT_TRUE(window->tvBuddy->isEnabled());
    EXPECT_TRUE(window->tvBuddy->updatesEnabled());
}

// The pane was 100 pixels whatever it held: "Carol Cole (ca...".
TEST_F(GuiMainWindowTest, AtSignInAnOpenContactPaneShowsItsNamesWhole) {
    auto window = makeWindow();
    ClientConfig->BuddyCaption = 3;
    giveMessagingControllers(*window);
    window->show();
    window->resize(800, window->height());
    signIn(*window);
    const int names = static_cast<const QAbstractItemView*>(window->tvBuddy)->sizeHintForColumn(0);
    ASSERT_GT(names, 100);
    EXPECT_GE(window->tvBuddy->viewport()->width(), names);
    EXPECT_FALSE(window->spBuddyTree->Collapsed());
}

// A tall memo pane kept its height in a short window, and the contact tree, the console's
// tabs and its list were left without any.
TEST_F(GuiMainWindowTest, AtItsMinimumSizeTheWindowKeepsTheTreeAndTabsUsable) {
    auto window = makeWindow();
    TMessagingControllers& parts = giveMessagingControllers(*window);
    parts.SetMemoPane({ window->lvMemos, window->nbcMemo, window->spMemo, window->tsCoordinate,
        window->btnOpenSearchView, window->btnOpenCoordinateView, window.get() });
    window->show();
    signIn(*window);
    ASSERT_EQ(window->tsCoordinate->count(), 2);
    window->nbcMemo->resize(window->nbcMemo->width(), 400);
    QCoreApplication::processEvents();

    window->resize(1, 1);
    QCoreApplication::processEvents();
    const QSize least = window->minimumSize();
    ASSERT_EQ(window->size(), least);
    // The contact pane took three quarters of the width: it gives way down to half.
    EXPECT_LE(window->tvBuddy->width(), window->pgBody->width() / 2);
    EXPECT_GT(least.height(), 0);
    EXPECT_LT(least.height(), DefaultMainWindowRect(1280).height());
    const auto inWindow = [&](const QWidget* w) {
        return w->isVisibleTo(window.get())
            && window->rect().contains(QRect(w->mapTo(window.get(), QPoint()), w->size()));
    };
    const int row = window->tvBuddy->fontMetrics().height();
    const struct {
        const QAbstractItemView* view;
        int rows;
    } views[] = { { window->tvBuddy, 3 }, { window->tvFavourite, 3 }, { window->lvMyTasks, 1 } };
    for (const auto& v : views) {
        EXPECT_TRUE(inWindow(v.view)) << v.view->objectName().toStdString();
        EXPECT_GE(v.view->viewport()->height(), v.rows * row) << v.view->objectName().toStdString();
    }
    for (const QTabBar* tabs : { window->tsConsole, window->tsCoordinate }) {
        EXPECT_TRUE(inWindow(tabs)) << tabs->objectName().toStdString();
        EXPECT_GE(tabs->height(), tabs->sizeHint().height()) << tabs->objectName().toStdString();
    }
    // With room again the memo pane has the height it had.
    window->resize(least.width(), 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->nbcMemo->height(), 400);
}

// The tree, the tab bars and the flat buttons showed the focus only faintly, or not at all.
TEST_F(GuiMainWindowTest, TheKeyboardFocusIsFramedWhereverTabTakesIt) {
    auto window = makeWindow();
    giveMessagingControllers(*window);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    signIn(*window);
    QCoreApplication::processEvents();
    auto* mark = window->findChild<plat::FocusMark*>();
    ASSERT_NE(mark, nullptr);
    const QColor highlight = mark->palette().color(QPalette::Active, QPalette::Highlight);
    const auto framed = [&](QWidget* control) {
        const QRect place(control->mapTo(window.get(), QPoint()), control->size());
        const QImage shot = window->grab().toImage();
        return mark->isVisible() && mark->Marked() == control && mark->geometry() == place
            && shot.pixelColor(place.topLeft()) == highlight
            && shot.pixelColor(place.bottomRight()) == highlight;
    };
    for (QWidget* control : std::initializer_list<QWidget*> { window->tvBuddy, window->tsConsole,
             window->tsCoordinate, window->btnGo, window->btnOpenSearchView }) {
        for (int presses = 0; presses < 30 && QApplication::focusWidget() != control; ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), control) << control->objectName().toStdString();
        EXPECT_TRUE(framed(control)) << control->objectName().toStdString();
    }
    // A taller window moves the memo pane down, and the frame with the list on its page.
    window->lvMyTasks->setFocus(Qt::TabFocusReason);
    window->resize(window->width(), window->height() + 40);
    QCoreApplication::processEvents();
    EXPECT_TRUE(framed(window->lvMyTasks));
    window->lvMyTasks->clearFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(mark->isVisible());
}

// A push (main, sub) from the user as the session's listener hands it on.
void Push(TfrmMain& window, uint16_t mainCmd, uint16_t subCmd, int32_t userNo,
    const std::function<void(TStreamData&)>& fill) {
    TCmdPacket packet;
    packet.Init(mainCmd, subCmd);
    packet.UserNo = userNo;
    if (fill) {
        fill(packet.GetParams());
    }
    packet.GetParams().Rewind();
    window.MainSock()->DispatchPush(packet);
}

TEST_F(GuiMainWindowTest, ContactPushesReachTheUserAndContactTrees) {
    auto window = makeWindow();
    TMessagingControllers& parts = giveMessagingControllers(*window);
    signIn(*window);
    const struct {
        const char* push;
        std::function<void(TfrmMain&)> run;
        int32_t userNo;
        uint8_t presence;
        uint8_t contactState;
    } cases[] = {
        { "(3,2) away",
            [](TfrmMain& w) {
                Push(w, 3, 2, peer::sample::BobNo, [](TStreamData& p) { p.WriteByte(psAway); });
            },
            peer::sample::BobNo, psAway, bsApproved },
        { "(3,1)", [](TfrmMain& w) { Push(w, 3, 1, peer::sample::BobNo, {}); }, peer::sample::BobNo,
            psNotSignedIn, bsApproved },
        { "(4,16)",
            [](TfrmMain& w) {
                Push(w, 4, 16, 0,
                    [](TStreamData& p) { p.WriteIntegerByName(peer::sample::CarolNo, "REFNO"); });
            },
            peer::sample::CarolNo, psAway, bsBlocked },
        { "(3,19)",
            [](TfrmMain& w) {
                Push(w, 3, 19, 0, [](TStreamData& p) {
                    p.WriteIntegerByName(2, "CNT");
                    p.WriteInteger(peer::sample::CarolNo);
                    p.WriteInteger(99);
                });
            },
            peer::sample::CarolNo, psAway, bsApproved },
    };
    for (const auto& c : cases) {
        c.run(*window);
        const TMessengerUser* user = window->UserTree()->FindUser(c.userNo);
        ASSERT_NE(user, nullptr) << c.push;
        EXPECT_EQ(user->Presence, c.presence) << c.push;
        const TMyBuddy* contact
            = parts.Contacts().GetBuddy(parts.Contacts().IndexOfBuddy(c.userNo));
        ASSERT_NE(contact, nullptr) << c.push;
        EXPECT_EQ(contact->State, c.contactState) << c.push;
    }
    EXPECT_EQ(shownContacts(*window->tvBuddy), SignedOutBobContacts);
}

// A presence push shows on its user's row of every open conversation; the other rows, and the
// conversations without that user, are left alone (with ten thousand contacts every push set
// every row of every conversation again).
TEST_F(GuiMainWindowTest, APresencePushTouchesOnlyItsUsersConversationRows) {
    auto window = makeWindow();
    TMessagingControllers& parts = giveMessagingControllers(*window);
    signIn(*window);
    TMessengerTree& users = *window->UserTree();
    const auto open = [&](int32_t other) {
        auto* chat = new TfrmChat(parts.Buddies());
        chat->SetParticipants({ users.FindUser(peer::sample::AliceNo), users.FindUser(other) });
        return chat;
    };
    TfrmChat* withBob = open(peer::sample::BobNo);
    TfrmChat* withCarol = open(peer::sample::CarolNo);
    const auto changedRows = [](TfrmChat& chat) {
        auto rows = std::make_shared<std::set<int>>();
        QObject::connect(chat.lvChatUsers->model(), &QAbstractItemModel::dataChanged,
            chat.lvChatUsers, [rows](const QModelIndex& from, const QModelIndex& to) {
                for (int row = from.row(); row <= to.row(); ++row) {
                    rows->insert(row);
                }
            });
        return rows;
    };
    const auto bobRows = changedRows(*withBob);
    const auto carolRows = changedRows(*withCarol);

    Push(*window, 3, 2, peer::sample::BobNo, [](TStreamData& p) { p.WriteByte(psAway); });
    const QTreeWidgetItem* bob = withBob->lvChatUsers->topLevelItem(1);
    EXPECT_EQ(bob->data(0, Qt::UserRole).toInt(), StatusImageIndex(psAway));
    EXPECT_EQ(bob->text(0), users.FindUser(peer::sample::BobNo)->Node->text(0));
    EXPECT_EQ(*bobRows, std::set<int> { 1 }) << "alice's own row was set again";
    EXPECT_TRUE(carolRows->empty()) << "a conversation without bob was set again";
    parts.Buddies().CloseConversations();
}

// In another user's contact tree an Away contact read "alice - ...": the pane widened for
// the names at the sign-in, but not for a longer state that came after, whose caption
// changed without the view's model telling of it.
TEST_F(GuiMainWindowTest, AContactsLongerStateWidensThePaneToShowItWhole) {
    auto window = makeWindow();
    giveMessagingControllers(*window);
    window->show();
    signIn(*window);
    QCoreApplication::processEvents();
    // Painted, as on a screen: a caption that keeps its row's height is changed quietly.
    window->tvBuddy->viewport()->repaint();
    Push(*window, 4, 16, 0,
        [](TStreamData& p) { p.WriteIntegerByName(peer::sample::BobNo, "REFNO"); });
    QCoreApplication::processEvents(); // the pane fits once a pass of the loop
    const QTreeWidget& tree = *window->tvBuddy;
    bool blocked = false;
    for (QTreeWidgetItem* n = tree.topLevelItem(0); n; n = NextNodeInTreeOrder(n)) {
        blocked |= n->text(0).endsWith(QStringLiteral(" - Blocked"));
        const int wanted = tree.sizeHintForIndex(tree.indexFromItem(n)).width();
        EXPECT_LE(tree.visualItemRect(n).left() + wanted, tree.viewport()->width())
            << n->text(0).toStdString();
    }
    EXPECT_TRUE(blocked);
}

// Each node's image number, and whether the node paints that image of the picker's list.
std::vector<std::string> shownImages(const QTreeWidget& view, const plat::ImageList& images) {
    std::vector<std::string> shown;
    for (QTreeWidgetItem* n = view.topLevelItem(0); n; n = NextNodeInTreeOrder(n)) {
        const int image = plat::TreeAdapter::image(*n);
        const bool painted = !n->icon(0).isNull()
            && n->icon(0).pixmap(images.Width(), images.Height()).toImage()
                == images.Pixmap(image).toImage();
        shown.push_back(n->text(0).toStdString() + " " + std::to_string(image)
            + (painted ? "" : " (not painted)"));
    }
    return shown;
}

TEST_F(GuiMainWindowTest, BothPeopleTreesPaintFoldersAndPresenceAlsoAfterAPush) {
    auto window = makeWindow();
    giveMessagingControllers(*window);
    signIn(*window);
    TfrmSelectUser& picker = *window->SelectUser();
    const plat::ImageList& images = picker.ilIcon;
    // Folders 0 closed and 1 open (the contact groups open at sign-in); presence 4
    // available, 5 away.
    EXPECT_EQ(shownImages(*window->tvBuddy, images),
        (std::vector<std::string> {
            "Friends (1/1) 1", "bob 4", "Work (1/1) 1", "carol - Away 5" }));
    const std::vector<std::string> users = shownImages(*picker.tvUser, images);
    ASSERT_FALSE(users.empty());
    EXPECT_EQ(users.front().back(), '1') << users.front(); // expanded at sign-in
    const auto userImage = [&](int32_t no) {
        const TMessengerUser* user = window->UserTree()->FindUser(no);
        return user && user->Node ? plat::TreeAdapter::image(*user->Node) : -9;
    };
    EXPECT_EQ(userImage(peer::sample::BobNo), 4);
    EXPECT_EQ(userImage(peer::sample::CarolNo), 5);
    for (const std::string& line : users) {
        EXPECT_EQ(line.find("not painted"), std::string::npos) << line;
    }

    // bob signs out at the server: image 3 in both trees.
    const auto push = peer::PushOfCommand("presence bob 1", "20261215100000");
    ASSERT_TRUE(push);
    ASSERT_EQ(server_.Broadcast({ peer::Step::Reply(*push) }), 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return userImage(peer::sample::BobNo) == 3; }, testsupport::kHangGuardMs));
    EXPECT_EQ(shownImages(*window->tvBuddy, images),
        (std::vector<std::string> {
            "Friends (0/1) 1", "bob 3", "Work (1/1) 1", "carol - Away 5" }));
    for (const std::string& line : shownImages(*picker.tvUser, images)) {
        EXPECT_EQ(line.find("not painted"), std::string::npos) << line;
    }
    window->tvBuddy->topLevelItem(0)->setExpanded(false);
    EXPECT_EQ(shownImages(*window->tvBuddy, images).front(), "Friends (0/1) 0");
}

TEST_F(GuiMainWindowTest, PaneSizesAndCollapsedContactTreeComeBackAtTheNextStart) {
    auto window = makeWindow();
    EXPECT_EQ(window->lvPrjList->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(window->lvPrjList->headerItem()->text(1), QStringLiteral("Status"));
    window->lvPrjList->setColumnWidth(0, 123);
    window->lvPrjList->setColumnWidth(1, 45);
    window->tvBuddy->resize(150, window->tvBuddy->height());
    window->spBuddyTree->Collapse();
    window->ExitClick();
    window.reset();

    auto again = makeWindow();
    EXPECT_EQ(again->lvPrjList->columnWidth(0), 123);
    EXPECT_EQ(again->lvPrjList->columnWidth(1), 45);
    EXPECT_TRUE(again->spBuddyTree->Collapsed());
    EXPECT_EQ(again->spBuddyTree->RestoreSize(), 150);
    again->spBuddyTree->Expand();
    EXPECT_EQ(again->tvBuddy->width(), 150);
}

TEST_F(GuiMainWindowTest, CanConnectTellsWhetherAServerListens) {
    EXPECT_TRUE(TfrmMain::CanConnect(server_.Host(), server_.Port()));
    peer::RefusingPort closed;
    EXPECT_FALSE(TfrmMain::CanConnect("127.0.0.1", closed.Port()));
}

} // namespace

TEST_F(GuiMainWindowTest, TaskTreeWindowsBorrowTheKeywordHistoryWhileTheWindowLives) {
    auto window = makeWindow();
    ASSERT_EQ(CtrlMainServices(), static_cast<TCtrlMainServices*>(window.get()));
    {
        TfrmCtrl ctrl;
        ctrl.cmbTaskName->setEditText(QStringLiteral("roof"));
        TSearchPrjOption option("alice");
        ASSERT_TRUE(ctrl.ReadQuickSearch(option));
    }
    EXPECT_EQ(window->SearchKeywords().Strings, TStringList { "roof" });
    EXPECT_EQ(window->TaskImages().Width(), 16);
    window.reset();
    EXPECT_EQ(CtrlMainServices(), nullptr);
}
