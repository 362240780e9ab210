#pragma once

// The main routine of Quov. The program passes no store, so the saved password goes to the
// desktop's Secret Service; the tests that end a running client pass one of their own, and
// may act on the main window once it is shown.
#include "client/QuovChatHost.h"
#include "client/QuovContactHost.h"
#include "client/QuovDetailEnvironment.h"
#include "client/QuovFavouriteWindow.h"
#include "client/detail/srcDetailFactory.h"
#include "client/mainwindow/srcClientMain.h"
#include "client/mainwindow/srcStartup.h"
#include "client/messaging/srcMessagingControllers.h"
#include "client/repository/srcRepoTabFactory.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcMyHintWindow.h"
#include "client/session/srcShortCutKeys.h"
#include "client/session/srcWindowPlace.h"
#include "client/tasks/srcChangeColor.h"
#include "client/tasks/srcNewTaskDialog.h"
#include "foundation/Unit_Logs.h"
#include "platform/core/SecretStore.h"
#include "platform/core/SingleInstance.h"
#include "platform/ui/CategoryIcons.h"
#include "platform/ui/HeldKeys.h"
#include "platform/ui/Sound.h"
#include "platform/ui/ViewDrag.h"
#include "platform/ui/WindowFront.h"
#include "platform/ui/ZQSpliter.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

// The units' start-up, once the application is made: shortcuts, the category drag cursor,
// the placement of dialogs on their owner's screen and the message boxes deaf to keys held
// from before them (all while this lives), the hint-window class, the new-container forms.
struct TQuovStartup {
    TQuovStartup() {
        InitShortCutKeys();
        TMyHintwindow::Install();
        InstallNewTaskForms();
    }
    const plat::DragCursorRegistration catDragCopy { Qt::CopyAction,
        plat::MakeCategoryDragCopyCursor() };
    const std::unique_ptr<QObject> dialogPlacement = InstallDialogPlacement();
    // A key held through the start or into a box does not answer the box.
    const plat::TMessageBoxesIgnoreHeldKeys heldKeys;
};

inline int RunQuov(int argc, char* argv[], std::shared_ptr<plat::SecretStore> secrets = {},
    const std::function<void(TfrmMain&)>& shown = {}) {
    QApplication app(argc, argv);
    const TQuovStartup startup;

    TStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    const TStartupSwitches switches = ReadStartupSwitches(arguments);
    SwitchUserMode = switches.SwitchUserMode;
    ShowSwitchUser = switches.ShowSwitchUser;

    auto instance = std::make_unique<plat::SingleInstance>(switches.MutexName);
    if (!instance->Acquire()) {
        if (instance->HeldElsewhere()) {
            return 0; // the running client has been asked to show its main window
        }
        // Without a private runtime folder the name cannot be checked; a silent exit on
        // every start would be worse than a second client.
        std::fprintf(stderr, "Quov: cannot check for a running client; starting anyway\n");
    }

    // Qt's own per-application folders ($XDG_DATA_HOME/Vantorelle, ~/.config/Vantorelle) then
    // fall on the user-data folder "%APPDATA%/Vantorelle/"; an organisation name would add a
    // level, and a display name would be appended to every window caption.
    QApplication::setApplicationName(QStringLiteral("Vantorelle"));
    // The main window lives on in the tray when every window is closed; Exit quits.
    QApplication::setQuitOnLastWindowClosed(false);

    // The permission lists' clipboard, shared by every project window.
    std::string copiedTaskRights;
    TfrmMain frmMain(nullptr, QRect(), std::move(secrets));
    // After the window has opened the program log.
    const CSoundManager sounds([](const std::string& line) { WriteLog(line, 2); });
    auto controllers
        = std::make_unique<TMessagingControllers>(*frmMain.tvBuddy, *frmMain.UserTree(),
            *ClientConfig, [&frmMain](const std::string& text, const std::string& caption) {
                frmMain.ShowSignInError(text, caption);
            });
    controllers->OnShowUserColors = [&frmMain] { RunUserColorsDialog(frmMain); };
    controllers->AttachChat(std::make_unique<TMainChatHost>(frmMain));
    controllers->AttachContacts(std::make_unique<TMainContactHost>(frmMain));
    controllers->AttachFavourites(
        TMainFavouriteWindow::ControlsOf(frmMain), std::make_unique<TMainFavouriteWindow>(frmMain));
    controllers->SetMemoPane({ frmMain.lvMemos, frmMain.nbcMemo, frmMain.spMemo,
        frmMain.tsCoordinate, frmMain.btnOpenSearchView, frmMain.btnOpenCoordinateView, &frmMain });
    frmMain.SetControllers(std::move(controllers));
    frmMain.SetDetailViewFactory(std::make_unique<TDetailFormFactory>(
        MainDetailEnvironment(frmMain, copiedTaskRights), CreateRepositoryTab));
    instance->OnShowRequest = [&frmMain] { frmMain.RestoreFromTray(); };
    frmMain.show();
    // A program's first window is the active one, which is when the auto sign-in runs; a
    // desktop without a window manager (Xvfb) would otherwise never activate it.
    plat::ActivateWindow(frmMain);
    if (shown) {
        shown(frmMain);
    }
    const int result = QApplication::exec();
    // The name is free once the loop has ended, before the window goes: a new start then
    // runs instead of asking a closing window to show.
    instance.reset();
    return result;
}
