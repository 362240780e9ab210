// Shows each container property dialog over sample containers and saves a picture of the
// whole screen for each (ImageMagick's "import"), for a look by eye on an X11 display such
// as Xvfb. It also picks a colour from the screen through the colour dialog.
//   property-dialog-shots OUTPUT-FOLDER
#include "client/session/srcClientConfig.h"
#include "client/tasks/srcChangeColor.h"
#include "client/tasks/srcChangeTaskIcon.h"
#include "client/tasks/srcSelectCoordinator.h"
#include "client/tasks/srcSelectOwner.h"
#include "client/tasks/srcTaskIcons.h"
#include "client/tasks/srcTeams.h"
#include "foundation/TaskRights.h"
#include "foundation/srcConfFile.h"
#include "platform/ui/ScreenSampler.h"
#include "tests/client/PropertyFixtures.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Returns true only if the window appeared and "import" exited with 0; a program that can't be
// started gives a nonzero code too.
bool Shoot(QWidget& window, const QString& path) {
    window.move(40, 40);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 5000)) {
        return false;
    }
    QTest::qWait(200); // let the display settle before the picture
    // Blocks until the picture is taken, and no events are handled meanwhile, so painting has to
    // be finished before this call.
    const int code = QProcess::execute(QStringLiteral("import"), { "-window", "root", path });
    std::printf("%s: %s\n", qPrintable(path), code == 0 ? "saved" : "import failed");
    // The picture covers the whole screen, so a window left open would show up in the next one.
    window.hide();
    return code == 0;
}

} // namespace

// Exits with 2 on wrong usage, 1 if a picture or the colour pick failed, and 0 otherwise.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: property-dialog-shots OUTPUT-FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + "/";
    // The configuration lives in a temporary folder, which is removed when main returns, so no run
    // sees the settings of another.
    QTemporaryDir conf;
    ClientConfig = std::make_unique<TClientConfig>(
        std::make_unique<TConfFiles>(conf.path().toStdString()), nullptr);
    proptest::Organisation org;
    // Points into the user tree of org, so org has to outlive ClientConfig.
    ClientConfig->LoginUser = org.users.FindUser(7);
    Teams = std::make_unique<TTeams>();
    org.LoadTeams(*Teams);
    proptest::Project project;
    const std::string manage = SetRight(NoRights, trTM, true);
    for (const char* name : { "Apollo", "Design", "Docs", "Build" }) {
        project[name].Rights = manage;
    }
    project["Design"].Status = 7;
    project["Design"].FontColor = 0x0000C0;
    project["Design"].BgColor = 0xE0F0FF;
    const TSvrInfo server { "127.0.0.1", 1 };
    const TTaskSelection selection { &project["Design"], &project["Docs"] };
    TMyModalParentForm parent;
    // Collected with &=, which doesn't short-circuit: after a failed picture the remaining ones
    // are still taken.
    bool ok = true;

    TfrmChangeTaskIcon icons(&parent);
    icons.CollectTargets(selection, server);
    ok &= Shoot(icons, out + "icon.png");

    TfrmChangeColor colours(&parent);
    colours.CollectTargets(selection, server);
    ok &= Shoot(colours, out + "colour.png");

    TfrmSelectOwner owner(&parent, &org.groups, &org.icons);
    owner.CollectTargets(selection, server);
    ok &= Shoot(owner, out + "owner.png");
    // The same dialog is prepared again, with the signed-in user's number, and shot a second time
    // under another file name.
    owner.Prepare(Teams.get(), 7, true);
    ok &= Shoot(owner, out + "owner-groups.png");

    TfrmSelectCoordinator coordinator(&parent, &org.icons);
    // Set before CollectTargets is given the container, so that the dialog starts from a container
    // that has a coordinator.
    project["Design"].CoordinatorNo = 8;
    coordinator.CollectTargets(selection, server);
    ok &= Shoot(coordinator, out + "coordinator.png");

    // A pick from the screen: a patch of a known colour under the pointer while the
    // background pick image is held.
    QWidget patch;
    patch.setAutoFillBackground(true);
    QPalette palette = patch.palette();
    palette.setColor(QPalette::Window, QColor(10, 200, 30));
    patch.setPalette(palette);
    // Covers 600 to 719 across and 400 to 519 down, so the pointer position 660, 460 used below is
    // at its centre.
    patch.setGeometry(600, 400, 120, 120);
    patch.show();
    TfrmChangeColor picker(&parent);
    picker.move(40, 40);
    picker.show();
    if (!QTest::qWaitForWindowExposed(&patch, 5000) || !QTest::qWaitForWindowExposed(&picker)) {
        return 1;
    }
    QTest::qWait(200);
    QCursor::setPos(660, 460);
    // Calls the handler directly, with no real button press, so the pointer has to be over the
    // patch already.
    picker.imgPickMouseDown(picker.imgPickBGColor);
    QElapsedTimer held;
    held.start();
    // Waits up to two seconds for the sampled colour; qWait keeps events running meanwhile. The
    // value has red in the lowest byte: QColor(10, 200, 30) is 0A, C8, 1E in hex and reads
    // 0x1EC80A.
    while (held.elapsed() < 2000 && picker.BgColor() != 0x1EC80A) {
        QTest::qWait(50);
    }
    picker.imgPickMouseUp();
    // Also prints whether the pick image is enabled, which separates a missing sampler from a
    // wrongly sampled colour.
    std::printf("sampler %s; picked background 0x%06X (expected 0x1EC80A)\n",
        picker.imgPickBGColor->isEnabled() ? "available" : "unavailable",
        static_cast<unsigned>(picker.BgColor()));
    ok &= picker.BgColor() == 0x1EC80A;
    ok &= Shoot(picker, out + "colour-picked.png");
    // Both are globals that would outlive the locals of main. They are released here while org,
    // whose user ClientConfig points to, and the temporary folder still exist.
    Teams.reset();
    ClientConfig.reset();
    return ok ? 0 : 1;
}
