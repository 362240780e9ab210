#include "platform/ui/ModalBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace plat {

bool CloseModalBoxes() {
    bool found = false;
    // Innermost first: each one's loop returns into the one below it.
    for (int guard = 0; guard < 100; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            break;
        }
        found = true;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }
    return found;
}

} // namespace plat
