// The editor program: one window per start, no single-instance rule.
#include "editor/srcMarquen.h"
#include "foundation/srcConfFile.h"
#include "platform/ui/HeldKeys.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Marquen"));
    // A named local, so it stays alive until exec returns; a temporary would be gone at the end of
    // this statement.
    const plat::TMessageBoxesIgnoreHeldKeys heldKeys;
    QStringList arguments = app.arguments();
    // Drops the program name, which leaves the document as the first argument.
    arguments.removeFirst();
    TfrmMarquen window(std::make_unique<TConfFiles>(), arguments);
    window.resize(1000, 720);
    window.show();
    return app.exec();
}
