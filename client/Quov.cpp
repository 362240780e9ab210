#include "client/shell/srcClientMain.h"
#include "client/shell/srcMyHintWindow.h"
#include "client/shell/srcStartup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorelle"));
    // The main window lives on in the tray when every window is closed; Exit quits.
    QApplication::setQuitOnLastWindowClosed(false);

    TStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    const TStartupSwitches switches = ReadStartupSwitches(arguments);
    SwitchUserMode = switches.SwitchUserMode;
    ShowSwitchUser = switches.ShowSwitchUser;
    InitShortCutKeys();
    TMyHintwindow::Install();

    TfrmMain frmMain;
    frmMain.show();
    return QApplication::exec();
}
