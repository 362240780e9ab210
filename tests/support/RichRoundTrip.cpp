/*
 * Sets up a main window around a rich edit surface for the round-trip rows: it makes the surface,
 * hangs its menus in the menu bar and then calls SetUp with a host whose dictionary paths lie in
 * the given folder.
 */
#include "tests/support/RichRoundTrip.h"

#include "platform/ui/RichEditSurface.h"
#include "tests/support/TestSupport.h"

#include <QMenu>
#include <QMenuBar>

namespace roundtrip {

TSurfaceWindow::TSurfaceWindow(const testsupport::TempDir& dir) {
    surface = new TRichEditSurface(this);
    setCentralWidget(surface);
    for (QMenu* m : { surface->mnuFile, surface->mnuEdit, surface->mnuFont, surface->mnuParagraph,
             surface->mnuFormat, surface->mnuInsert, surface->mnuTable }) {
        menuBar()->addMenu(m);
    }
    surface->mnuFile->addAction(surface->miExit);
    TRichEditSurfaceHost host;
    host.UserDictionaries = QString::fromStdString(dir.file("user-dict"));
    host.ProgramDictionaries = QString::fromStdString(dir.file("program-dict"));
    host.UserName = "alice";
    surface->SetUp(host);
}

} // namespace roundtrip
