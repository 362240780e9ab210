// Vantorelle's window against the loopback main and upgrade servers, with the client start
// and the message boxes caught: the version rules, every failure's message and what becomes
// of "Version.dat", the connection dialog, a second start, and a GUI thread that keeps
// running through download and install.
#include "foundation/srcConfFile.h"
#include "launcher/AppMessageBox.h"
#include "launcher/srcSetUpdateServer.h"
#include "launcher/srcUpdateMain.h"
#include "platform/core/SingleInstance.h"
#include "tests/support/DesktopWindow.h"
#include "tests/launcher/PackageFixture.h"
#include "tests/peer/UpgradeServer.h"
#include "tests/support/GuiThreadWatch.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <utime.h>

using namespace launchertest;
namespace fs = std::filesystem;

namespace {

struct Box {
    std::string Text;
    std::string Caption;
    bool operator==(const Box& o) const { return Text == o.Text && Caption == o.Caption; }
};
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "\"" << b.Text << "\" (" << b.Caption << ")";
}

// Calls the action on the first window matching the test, once, as soon as it shows.
void whenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> action) {
    // Polls every 10 ms from the event loop, so it works while a modal box or the program's own
    // loop is running. The two functions are copied, but what they refer to must live until the
    // match.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, find, action] {
        if (QWidget* w = find()) {
            // Stopped before the action, which may run an event loop of its own; a live timer
            // would call the action again from inside it.
            timer->stop();
            // The timer holds the running lambda, so it is deleted only after control is back in
            // the event loop.
            timer->deleteLater();
            action(w);
        }
    });
    timer->start(10);
}

// Gives each test a program folder, a main server and an upgrade server. SetUp leaves version
// v1.0.0 installed and a lookup that leads to the upgrade peer, but no upgrade offer; a test
// typically changes package_, installs an offer and calls runProgram. Client starts and boxes are
// recorded in started_ and boxes_ rather than carried out, and are checked after the window is
// gone.
class NetUpgrader : public ::testing::Test {
public:
    void SetUp() override {
        prog_ = tmp_.path() + "/prog/";
        // Downloads land in a folder of this test alone.
        fs::create_directories(tmp_.path() + "/tmp");
        tempDir_ = std::make_unique<testsupport::ScopedEnv>("TMPDIR", tmp_.path() + "/tmp");
        // Made before writeConfig, which writes the public half into Config.ini as the trusted
        // key.
        package_.Key = MakeUpdateKeyPair();
        writeConfig("");
        TConfFiles(prog_).SaveVersion("v1.0.0");
        // Comes after SaveVersion, whose write would give the file a fresh time again.
        ageVersionFile();
        WriteFile(prog_ + "Quov", "#!/bin/sh\n", 0755);
        WriteFile(prog_ + "Skin/Login_Logo.jpg", "old logo");
        package_.Version = "v1.1.0";
        package_.Files = { { "Quov", "#!/bin/sh\n# new\n", 0755 },
            { "Skin/Login_Logo.jpg", "new logo", 0644 } };
        TConfFiles(prog_).SaveConnectInfo(main_.Host(), main_.Port());
        peer::InstallUpgradeLookup(main_, upgrade_.Host(), upgrade_.Port());
        SetAppMessageBoxHook(
            [this](const std::string& text, const std::string& caption, unsigned flags) {
                boxes_.push_back({ text, caption });
                EXPECT_EQ(flags & 0xF0, MB_ICONERROR) << text;
            });
    }
    // The hook holds a pointer to this fixture and must be gone before the fixture is.
    void TearDown() override { SetAppMessageBoxHook({}); }

    // Replaces the whole file. The extra text lands after PUBLIC_KEYS and so in the [UPDATE]
    // section, as MAX_PACKAGE_SIZE=100 does later. The key is the one package_ holds now: a key
    // changed afterwards is not trusted until the next call.
    void writeConfig(const std::string& extra) {
        WriteFile(prog_ + "Conf/Config.ini",
            "[PATH]\nUSER_DATA=" + tmp_.path()
                + "/data/\n[UPDATE]\nPUBLIC_KEYS=" + package_.Key.PublicHex + "\n" + extra);
    }
    // Gives the file an old time, so that a rewrite with the same version can be told from no
    // write at all. It has to be called after each SaveVersion.
    void ageVersionFile() {
        utimbuf old { 946684800, 946684800 }; // 2000-01-01
        ::utime((prog_ + "Conf/Version.dat").c_str(), &old);
    }
    bool versionFileRewritten() {
        struct stat st { };
        return ::stat((prog_ + "Conf/Version.dat").c_str(), &st) == 0 && st.st_mtime > 946684800;
    }
    // Builds the package from package_ as it is at the call, signed with its present key. Version,
    // Files and Key must be set before; later changes do not reach an offer already made.
    peer::UpgradeOffer offer() {
        return { package_.Version, { "New in 1.1:", "- a faster tree" },
            BuildZip(package_.Members()) };
    }

    // The constructor already works on the program folder: it finishes an install that was cut
    // short. ProcessStarter is replaced so that the client's path is noted and nothing is run.
    std::unique_ptr<TfrmUpdateMain> makeForm() {
        auto form = std::make_unique<TfrmUpdateMain>(prog_);
        form->ProcessStarter = [this](const std::string& path) { started_.push_back(path); };
        if (idleMs_) {
            form->SetIdleTimeout(*idleMs_);
        }
        return form;
    }
    // The program from the connection loop to the window's end, the window destroyed after.
    void runProgram(const std::function<void(TfrmUpdateMain&)>& whileOpen = {}) {
        auto form = makeForm();
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QApplication::quit(); });
        // Ends a window that nobody closes after 30 seconds. A single-shot timer is inactive once
        // it has fired, which is what the check after RunUpgrader looks at.
        guard.start(30000);
        // Called before the window's loop starts, so it can only set up timers that act later.
        if (whileOpen) {
            whileOpen(*form);
        }
        RunUpgrader(*form);
        EXPECT_TRUE(guard.isActive()) << "the window did not close by itself";
        // Read while the form exists: the page shown last, and 1 if the description was visible.
        seen_ = { form->nbUpdate->currentIndex(), form->moDesc->isVisible() ? 1 : 0 };
        // Destroyed before the test checks anything, as the package file goes with the window.
        form.reset();
    }
    // Fifteen real clicks at the spot in the program's first second and a half, as a person
    // made them; the timer stops after the last.
    static QTimer* clickWhileStarting(TfrmUpdateMain& form, QPoint spot) {
        // A child of the form, so it cannot fire after the window is destroyed. Fifteen clicks 100
        // ms apart take 1.5 seconds, and callers watch isActive() to learn when they are over.
        auto* clicks = new QTimer(&form);
        QObject::connect(clicks, &QTimer::timeout, [clicks, spot, n = 0]() mutable {
            desktoptest::Click(spot);
            if (++n == 15) {
                clicks->stop();
            }
        });
        clicks->start(100);
        return clicks;
    }
    // Waits for page 2, the finish page, and keeps its texts for the test, since the form no
    // longer exists after runProgram. The click is needed: the window stays open on this page
    // until Finish.
    void finishWhenDone(TfrmUpdateMain& form) {
        whenShown(
            [&form]() -> QWidget* { return form.nbUpdate->currentIndex() == 2 ? &form : nullptr; },
            [this](QWidget* w) {
                auto* f = static_cast<TfrmUpdateMain*>(w);
                finishText_ = f->lblFinish->text().toStdString();
                descText_ = f->moDesc->toPlainText().toStdString();
                EXPECT_EQ(TConfFiles(prog_).GetVersion(), package_.Version)
                    << "recorded before Finish";
                f->btnFinish->click();
            });
    }
    // Finds the version the launcher sent in its (1,2) packet. A packet that cannot be parsed or
    // has no VERSION field is passed over, and "(none)" tells that no such request was found.
    std::string requestedVersion() {
        for (const auto& r : upgrade_.Journal(0)) {
            if (r.packet && r.packet->mainCmd == 1 && r.packet->subCmd == 2 && r.packet->params) {
                const auto fields = peer::ParseRecord(*r.packet->params);
                if (const peer::Field* f = fields ? peer::FindNamed(*fields, "VERSION") : nullptr) {
                    return f->AsText();
                }
            }
        }
        return "(none)";
    }

    // Declared first and so destroyed last: the environment setting and the peers go before the
    // folder does.
    testsupport::TempDir tmp_;
    std::unique_ptr<testsupport::ScopedEnv> tempDir_;
    std::string prog_;
    Package package_;
    peer::TestPeer main_;
    peer::TestPeer upgrade_;
    std::vector<std::string> started_;
    std::vector<Box> boxes_;
    std::pair<int, int> seen_;
    std::string finishText_;
    std::string descText_;
    // Set only by the cases that test the idle time-out, against a peer silent by design;
    // the rest keep the program's own, which a loaded machine does not run out.
    std::optional<int> idleMs_;
};

TEST_F(NetUpgrader, EqualVersionsRewriteTheVersionAndStartTheClientOnce) {
    // Set before offer(), which copies the version. Equal versions need no Finish click; the
    // window closes by itself.
    package_.Version = "v1.0.0";
    peer::InstallUpgradeServer(upgrade_, offer());
    runProgram();
    EXPECT_EQ(boxes_, std::vector<Box>());
    EXPECT_EQ(started_, (std::vector<std::string> { prog_ + "Quov" }));
    EXPECT_EQ(requestedVersion(), "v1.0.0");
    // The version text is the same, so only the file's time shows that it was written.
    EXPECT_TRUE(versionFileRewritten());
    EXPECT_EQ(TConfFiles(prog_).GetVersion(), "v1.0.0");
    EXPECT_EQ(seen_.second, 0) << "no description";
    EXPECT_EQ(ReadFile(prog_ + "Skin/Login_Logo.jpg"), "old logo");
}

TEST_F(NetUpgrader, CaseOnlyDifferenceDownloadsInstallsAndFinishes) {
    // Differs from the recorded v1.0.0 in case alone, which counts as another version.
    package_.Version = "V1.0.0";
    peer::InstallUpgradeServer(upgrade_, offer());
    runProgram([this](TfrmUpdateMain& form) { finishWhenDone(form); });
    EXPECT_EQ(boxes_, std::vector<Box>());
    EXPECT_EQ(finishText_, "Update Success! please click Finish button");
    EXPECT_EQ(descText_, "New in 1.1:\n- a faster tree");
    EXPECT_EQ(TConfFiles(prog_).GetVersion(), "V1.0.0");
    EXPECT_EQ(ReadFile(prog_ + "Skin/Login_Logo.jpg"), "new logo");
    EXPECT_EQ(started_.size(), 1u);
    // The package file is gone with the window.
    EXPECT_TRUE(fs::is_empty(tmp_.path() + "/tmp"));
}

// The person clicks another program's window while the launcher starts, as in a session
// where fifteen clicks fell in its first second and a half: the finish page comes in front
// of that window once the clicks stop, active, and waits there for Finish. Run on an X11
// display under a window manager; the install is done long before the clicks end.
TEST_F(NetUpgrader, TheFinishPageComesInFrontOfAWindowClickedWhileItStarted) {
    if (!desktoptest::UnderWindowManager()) {
        GTEST_SKIP() << "needs an X11 display under a window manager";
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The window leaves 100 pixels free on each side, so the spot at 150,150 lies 50 pixels inside
    // its corner.
    const desktoptest::ForeignWindow other(screen.adjusted(100, 100, -100, -100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.IsManaged(); }, testsupport::kHangGuardMs));
    // A corner of it the launcher's centred window leaves free.
    const QPoint spot = screen.topLeft() + QPoint(150, 150);
    desktoptest::Click(spot);
    peer::InstallUpgradeServer(upgrade_, offer());
    bool inFront = false;
    runProgram([&](TfrmUpdateMain& form) {
        QTimer* clicks = clickWhileStarting(form, spot);
        whenShown(
            [&form]() -> QWidget* { return form.nbUpdate->currentIndex() == 2 ? &form : nullptr; },
            [&, clicks](QWidget* w) {
                // The three conditions must hold at the same moment. The wait runs the event loop,
                // so the clicks go on meanwhile.
                inFront = QTest::qWaitFor(
                    [&] {
                        return !clicks->isActive() && desktoptest::IsAboveOnDesktop(*w, other.Id())
                            && desktoptest::IsActiveOnDesktop(*w);
                    },
                    testsupport::kHangGuardMs);
                // Pressed whether or not the wait succeeded, so that runProgram ends and the check
                // below reports.
                static_cast<TfrmUpdateMain*>(w)->btnFinish->click();
            });
    });
    EXPECT_TRUE(inFront) << "the finish page stayed under the window the person clicked";
    EXPECT_EQ(boxes_, std::vector<Box>());
}

// The same clicks with a package signed by another key: the "Update Fail!" box comes in
// front of the clicked window once the clicks stop, active, and waits there for OK. It stayed
// under that window, and the client started only when someone found the box.
TEST_F(NetUpgrader, TheFailureBoxComesInFrontOfAWindowClickedWhileItStarted) {
    if (!desktoptest::UnderWindowManager()) {
        GTEST_SKIP() << "needs an X11 display under a window manager";
    }
    SetAppMessageBoxHook({}); // the real box
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const desktoptest::ForeignWindow other(screen.adjusted(100, 100, -100, -100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.IsManaged(); }, testsupport::kHangGuardMs));
    const QPoint spot = screen.topLeft() + QPoint(150, 150);
    desktoptest::Click(spot);
    auto o = offer();
    // The offer was made and Config.ini written with the first key. The new key signs only the
    // rebuilt package, so the launcher does not trust it.
    package_.Key = MakeUpdateKeyPair();
    o.Package = BuildZip(package_.Members());
    peer::InstallUpgradeServer(upgrade_, o);
    bool inFront = false;
    QString shownText;
    runProgram([&](TfrmUpdateMain& form) {
        QTimer* clicks = clickWhileStarting(form, spot);
        whenShown(
            []() -> QWidget* {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (qobject_cast<QMessageBox*>(w) && w->isVisible()) {
                        return w;
                    }
                }
                return nullptr;
            },
            [&, clicks](QWidget* w) {
                // The box may be closed and destroyed during the wait. Then the wait ends at once,
                // and the "&& box" after it turns its success into a failure.
                QPointer<QWidget> box = w;
                shownText = static_cast<QMessageBox*>(w)->text();
                inFront = QTest::qWaitFor(
                    [&] {
                        return !box
                            || (!clicks->isActive() && desktoptest::IsAboveOnDesktop(*box, other.Id())
                                && desktoptest::IsActiveOnDesktop(*box));
                    },
                    testsupport::kHangGuardMs)
                    && box;
                if (box) {
                    static_cast<QMessageBox*>(box.data())->accept();
                }
            });
    });
    EXPECT_EQ(shownText, "Update Fail!");
    EXPECT_TRUE(inFront) << "the box stayed under the window the person clicked";
    EXPECT_EQ(started_.size(), 1u) << "the client starts after OK";
}

// Each case starts from a working setup, and its setUp breaks one thing in it. Failures before the
// upgrade server is known leave Version.dat alone; later ones write the old version again.
TEST_F(NetUpgrader, EachFailureGivesItsMessageAndVersionOutcome) {
    // Untouched means the file keeps its old time; Unchanged means it was written again with the
    // same version, v1.0.0.
    enum class Version { Untouched, Unchanged };
    const struct {
        const char* name;
        std::function<void(NetUpgrader&)> setUp;
        // An empty text stands for a message with a port that the table cannot know; then only its
        // beginning is compared.
        Box box;
        Version version;
    } cases[] = {
        { "(1,1) status not 1",
            [](NetUpgrader& t) {
                t.main_.SetReply(1, 1, { peer::Step::Reply(peer::UpgradeLookupReply("", 0, -41)) });
            },
            { "Can not get an Upgrade Server Information\nPlease contact the system administrator",
                "Error" },
            Version::Untouched },
        { "(1,1) never answered",
            [](NetUpgrader& t) { t.main_.SetReply(1, 1, { peer::Step::Close() }); },
            { "Can not get an Upgrade Server Information\nPlease contact the system administrator",
                "Error" },
            Version::Untouched },
        { "(1,1) silence",
            [](NetUpgrader& t) {
                t.main_.SetReply(1, 1, {});
                // The peer has no answer to give here, so the launcher's own wait is shortened to
                // 300 ms.
                t.idleMs_ = 300;
            },
            { "Can not get an Upgrade Server Information\nPlease contact the system administrator",
                "Error" },
            Version::Untouched },
        { "upgrade server refuses",
            [](NetUpgrader& t) {
                // Static, so the port stays held and refusing while runProgram runs after this
                // function has returned.
                static peer::RefusingPort refusing;
                peer::InstallUpgradeLookup(t.main_, "127.0.0.1", refusing.Port());
            },
            { "", "Connect Fail" }, Version::Unchanged },
        { "(1,2) status not 1",
            [](NetUpgrader& t) {
                t.upgrade_.SetReply(
                    1, 2, { peer::Step::Reply(peer::VersionCheckReply(t.offer(), -33)) });
            },
            { "Update Fail!", "Error" }, Version::Unchanged },
        { "(1,2) silence",
            [](NetUpgrader& t) {
                t.upgrade_.SetReply(1, 2, {});
                t.idleMs_ = 300;
            },
            { "Update Fail!", "Error" }, Version::Unchanged },
        { "drop in the middle of the reply",
            [](NetUpgrader& t) {
                t.upgrade_.SetReply(1, 2,
                    { peer::Step::Reply(
                        peer::VersionCheckReply(t.offer()), peer::Fault::CloseInBody) });
            },
            { "Update Fail!", "Error" }, Version::Unchanged },
        { "drop in the middle of the file",
            [](NetUpgrader& t) {
                auto o = t.offer();
                o.PackageFault = peer::Fault::CloseInBody;
                peer::InstallUpgradeServer(t.upgrade_, o);
            },
            { "Update Fail!", "Error" }, Version::Unchanged },
        { "no file after the reply",
            [](NetUpgrader& t) {
                t.upgrade_.SetReply(
                    1, 2, { peer::Step::Reply(peer::VersionCheckReply(t.offer())) });
                t.idleMs_ = 300;
            },
            { "Update Fail!", "Error" }, Version::Unchanged },
        { "package of another key",
            [](NetUpgrader& t) {
                auto o = t.offer();
                // package_ keeps this key after the case. The next round's writeConfig makes it
                // the trusted one, so the later cases start valid again.
                t.package_.Key = MakeUpdateKeyPair();
                o.Package = BuildZip(t.package_.Members());
                peer::InstallUpgradeServer(t.upgrade_, o);
            },
            { "Update Fail!", "Error" }, Version::Unchanged },
        { "member changed in the package",
            [](NetUpgrader& t) {
                auto o = t.offer();
                auto members = t.package_.Members();
                // Changes one bit after the members were signed, so the archive can still be read
                // but its content is not what the signature covers.
                members[2].Data[0] ^= 1;
                o.Package = BuildZip(members);
                peer::InstallUpgradeServer(t.upgrade_, o);
            },
            { "Update Fail!", "Error" }, Version::Unchanged },
        { "no trusted key",
            [](NetUpgrader& t) {
                WriteFile(
                    t.prog_ + "Conf/Config.ini", "[PATH]\nUSER_DATA=" + t.tmp_.path() + "/data/\n");
                peer::InstallUpgradeServer(t.upgrade_, t.offer());
            },
            { "Update Fail!", "Error" }, Version::Unchanged },
        { "package over the size cap",
            [](NetUpgrader& t) {
                t.writeConfig("MAX_PACKAGE_SIZE=100\n");
                peer::InstallUpgradeServer(t.upgrade_, t.offer());
            },
            { "Update Fail!", "Error" }, Version::Unchanged },
        { "install refused",
            [](NetUpgrader& t) {
                fs::remove_all(t.prog_ + "Skin");
                // Skin now leads out of the program folder. The download and the checks pass, and
                // the install refuses to write through the link, hence a message of its own.
                fs::create_symlink(t.tmp_.path(), t.prog_ + "Skin");
                peer::InstallUpgradeServer(t.upgrade_, t.offer());
            },
            { "Can not install upgrade files", "Error" }, Version::Unchanged },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.clear();
        started_.clear();
        idleMs_.reset();
        writeConfig("");
        // If Skin is a link, this removes the link and not the folder it points to, so the case
        // that makes one can stand anywhere in the table.
        fs::remove_all(prog_ + "Skin");
        WriteFile(prog_ + "Skin/Login_Logo.jpg", "old logo");
        peer::InstallUpgradeLookup(main_, upgrade_.Host(), upgrade_.Port());
        peer::InstallUpgradeServer(upgrade_, offer());
        TConfFiles(prog_).SaveVersion("v1.0.0");
        ageVersionFile();
        c.setUp(*this);
        runProgram();
        ASSERT_EQ(boxes_.size(), 1u);
        if (c.box.Text.empty()) {
            EXPECT_EQ(boxes_[0].Text.rfind("Can not connect Server (127.0.0.1:", 0), 0u)
                << boxes_[0];
            EXPECT_EQ(boxes_[0].Caption, c.box.Caption);
        } else {
            EXPECT_EQ(boxes_[0], c.box);
        }
        EXPECT_EQ(versionFileRewritten(), c.version == Version::Unchanged);
        EXPECT_EQ(TConfFiles(prog_).GetVersion(), "v1.0.0");
        // Not compared with "old logo": in the last case Skin is a link, and that file is not to
        // be found through it. "new logo" there would mean that the install had followed the link.
        EXPECT_NE(ReadFile(prog_ + "Skin/Login_Logo.jpg"), "new logo");
        EXPECT_EQ(started_.size(), 1u) << "the client starts whatever happened";
    }
}

TEST_F(NetUpgrader, NotConnectedWhenAskingForTheUpgradeServer) {
    auto form = makeForm(); // never connected
    // Called directly instead of through RunUpgrader, which would have connected first.
    form->FormActivate();
    const Box expected { "Can not connect Server (" + main_.Host() + ":"
            + std::to_string(main_.Port()) + ")",
        "Connect Fail" };
    EXPECT_EQ(boxes_, std::vector<Box> { expected });
    form.reset();
    EXPECT_FALSE(versionFileRewritten());
    EXPECT_EQ(started_.size(), 1u);
}

TEST_F(NetUpgrader, MissingClientIsReported) {
    fs::remove(prog_ + "Quov");
    peer::InstallUpgradeServer(upgrade_, offer());
    // Equal versions, so that nothing is installed: the package holds a Quov of its own and would
    // put the client back.
    package_.Version = "v1.0.0";
    peer::InstallUpgradeServer(upgrade_, offer());
    runProgram();
    EXPECT_EQ(boxes_, (std::vector<Box> { { "Can not find Client", "Error" } }));
    EXPECT_TRUE(started_.empty());
}

TEST_F(NetUpgrader, CancelInConnectionSettingStillStartsTheClient) {
    peer::RefusingPort refusing;
    // Replaces the address saved in SetUp by a port that refuses, which brings up the connection
    // dialog.
    TConfFiles(prog_).SaveConnectInfo("127.0.0.1", refusing.Port());
    bool asked = false;
    whenShown([] { return QApplication::activeModalWidget(); },
        [&](QWidget* w) {
            auto* dialog = qobject_cast<TfrmUpdateServer*>(w);
            ASSERT_NE(dialog, nullptr);
            asked = true;
            EXPECT_EQ(dialog->windowTitle(), "Connection Setting");
            EXPECT_EQ(dialog->sePort->value(), refusing.Port());
            dialog->btnCancel->click();
        });
    runProgram();
    EXPECT_TRUE(asked);
    EXPECT_EQ(started_.size(), 1u);
    EXPECT_EQ(main_.Connections(), 0);
    EXPECT_FALSE(versionFileRewritten());
}

TEST_F(NetUpgrader, EnteredEndpointIsSavedAndRetried) {
    peer::RefusingPort refusing;
    TConfFiles(prog_).SaveConnectInfo("127.0.0.1", refusing.Port());
    package_.Version = "v1.0.0";
    peer::InstallUpgradeServer(upgrade_, offer());
    whenShown([] { return QApplication::activeModalWidget(); },
        [&](QWidget* w) {
            auto* dialog = static_cast<TfrmUpdateServer*>(w);
            dialog->etServer->setText("127.0.0.1");
            dialog->sePort->setValue(main_.Port());
            dialog->btnOK->click();
        });
    runProgram();
    EXPECT_EQ(boxes_, std::vector<Box>());
    TSvrInfo saved;
    TConfFiles(prog_).LoadConnectInfo(saved);
    EXPECT_EQ(saved.Port, main_.Port());
    TServerHistory history;
    history.LoadMerged("", TConfFiles(prog_).GetUserServersPath());
    EXPECT_EQ(
        history.Items(), std::vector<std::string> { "127.0.0.1:" + std::to_string(main_.Port()) });
    EXPECT_TRUE(versionFileRewritten());
    EXPECT_EQ(started_.size(), 1u);
}

TEST_F(NetUpgrader, SecondStartOnlyAsksTheClientToShowItself) {
    const std::string runtime = tmp_.path() + "/run";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    // Set before the launcher starts, which inherits it: both then meet in this private folder,
    // and a client running on the desktop is not asked.
    testsupport::ScopedEnv env("XDG_RUNTIME_DIR", runtime);
    // The test takes the client's place; the name must be the one the launcher looks for.
    plat::SingleInstance client("Vantorelle_Cli_noDuplicate");
    ASSERT_TRUE(client.Acquire());
    int shows = 0;
    client.OnShowRequest = [&] { ++shows; };
    QProcess launcher;
    launcher.start(QStringLiteral(VANTORELLE_PROGRAM), {});
    ASSERT_TRUE(launcher.waitForStarted(testsupport::kHangGuardMs));
    QElapsedTimer clock;
    clock.start();
    // Waits for both events, as their order is not fixed. OnShowRequest needs the event loop, so
    // events are processed between the short waits for the launcher.
    while ((shows == 0 || launcher.state() != QProcess::NotRunning) && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        launcher.waitForFinished(10);
    }
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(launcher.state(), QProcess::NotRunning);
    EXPECT_EQ(launcher.exitCode(), 0);
    EXPECT_EQ(main_.Connections(), 0);
}

TEST_F(NetUpgrader, GuiThreadKeepsBeatingThroughDownloadAndInstall) {
    // Some megabytes that deflate a little, as programs do; a third of them under the
    // sanitizers, as the transfer queue's large files there, whose fresh pages alone held the
    // window 209 ms beside a busy suite.
    std::string big((testsupport::kSanitizedBuild ? 8 : 24) << 20, '\0');
    // A fixed seed gives the same bytes in each run; the multiplication below wraps, which is well
    // defined for uint32_t.
    uint32_t x = 12345;
    for (size_t i = 0; i < big.size(); ++i) {
        x = x * 1103515245u + 12345u;
        // One byte in three keeps 8 random bits and the others 4, about 16 / 3 = 5.3 bits a byte,
        // so deflate can save about a third.
        big[i] = static_cast<char>((x >> 16) & (i % 3 == 0 ? 0xFF : 0x0F));
    }
    package_.Files.push_back({ "Dictionaries/big.dat", big, 0644 });
    peer::InstallUpgradeServer(upgrade_, offer());
    std::optional<testsupport::GuiThreadWatch> watch;
    runProgram([&](TfrmUpdateMain& form) {
        whenShown([&form]() -> QWidget* { return form.isVisible() ? &form : nullptr; },
            [&](QWidget*) { watch.emplace(); });
        whenShown(
            [&form]() -> QWidget* { return form.nbUpdate->currentIndex() == 2 ? &form : nullptr; },
            [&](QWidget* w) {
                // Stopped before the click, so that closing the window is not measured.
                watch->Stop();
                static_cast<TfrmUpdateMain*>(w)->btnFinish->click();
            });
    });
    EXPECT_EQ(boxes_, std::vector<Box>());
    EXPECT_EQ(ReadFile(prog_ + "Dictionaries/big.dat").size(), big.size());
    ASSERT_TRUE(watch.has_value()) << "the window never showed";
    EXPECT_LT(watch->LongestMs(), testsupport::kFreezeMs) << "longest stretch of the GUI thread";
}

} // namespace

namespace {

TEST_F(NetUpgrader, CancelledDownloadKeepsTheVersionAndDeletesThePackageFile) {
    auto o = offer();
    o.PackageFault = peer::Fault::SlowBytes; // 2 ms a byte: Cancel comes long before the end
    peer::InstallUpgradeServer(upgrade_, o);
    std::string packageFile;
    runProgram([&](TfrmUpdateMain& form) {
        whenShown([&form]() -> QWidget* { return form.PackageFile.empty() ? nullptr : &form; },
            [&](QWidget* w) {
                auto* f = static_cast<TfrmUpdateMain*>(w);
                // Copied, as the form is gone when the path is checked again after the run.
                packageFile = f->PackageFile;
                // Unnamed from the start: a kill at this point leaves nothing behind.
                EXPECT_FALSE(fs::exists(packageFile));
                EXPECT_TRUE(fs::is_empty(fs::path(packageFile).parent_path()));
                f->btnDownCancel->click();
            });
    });
    EXPECT_EQ(boxes_, std::vector<Box>()) << "a cancel is no failure";
    ASSERT_FALSE(packageFile.empty());
    EXPECT_FALSE(fs::exists(packageFile));
    EXPECT_TRUE(versionFileRewritten());
    EXPECT_EQ(TConfFiles(prog_).GetVersion(), "v1.0.0");
    EXPECT_EQ(ReadFile(prog_ + "Skin/Login_Logo.jpg"), "old logo");
    EXPECT_EQ(started_.size(), 1u);
}

} // namespace

namespace {

TEST_F(NetUpgrader, InstallCutShortIsFinishedWhenTheLauncherStartsAgain) {
    const int fd = DescriptorOf(BuildZip(package_.Members()));
    const TPackageCheck check
        = CheckUpdatePackage(fd, { PublicKeyOf(package_.Key) }, package_.Version);
    ASSERT_TRUE(check.Ok) << check.Problem;
    std::atomic<bool> cancel { false };
    std::string problem;
    // The last argument is asked with the number of files swapped so far and stops the install at
    // 1, after the first of the two files. The cancel flag stays false, so the result is a failure
    // and not a cancel.
    EXPECT_EQ(InstallUpdatePackage(
                  check, prog_, cancel, {}, problem, [](size_t swapped) { return swapped < 1; }),
        TInstallResult::Failed);
    ::close(fd);
    EXPECT_EQ(TConfFiles(prog_).GetVersion(), "v1.0.0") << "stopped before the version";

    // Building the form is enough to finish the install. No upgrade offer is installed on the
    // peer, so the new files can only come from what the first attempt left.
    auto form = makeForm();
    EXPECT_EQ(form->CurrentVersion, package_.Version);
    EXPECT_EQ(ReadFile(prog_ + "Skin/Login_Logo.jpg"), "new logo");
    EXPECT_EQ(ReadFile(prog_ + "Quov"), "#!/bin/sh\n# new\n");
}

} // namespace
