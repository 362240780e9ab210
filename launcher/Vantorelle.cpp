// Vantorelle: the launcher and upgrader. It takes no arguments.
#include "foundation/Unit_Utils.h"
#include "launcher/srcUpdateMain.h"
#include "platform/core/SingleInstance.h"
#include "platform/ui/HeldKeys.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    {
        // The client's own name: while it runs, it is asked to show itself and we end
        // (no check, no second client). Otherwise the name is given back at once, so the
        // client started at the end can take it.
        plat::SingleInstance instance(InstanceMutexName);
        if (!instance.Acquire() && instance.HeldElsewhere()) {
            return 0;
        }
    }
    // Qt's per-application folders fall on the suite's user-data folder, as in the client.
    QApplication::setApplicationName(QStringLiteral("Vantorelle"));
    const plat::TMessageBoxesIgnoreHeldKeys heldKeys;
    // Destroying the window at the end starts the client, whatever happened before.
    TfrmUpdateMain frmUpdateMain;
    return RunUpgrader(frmUpdateMain);
}
