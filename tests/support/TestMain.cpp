#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#ifdef SUITE_TEST_GUI
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#else
#include <QCoreApplication>
#endif

namespace {

// Every run has a home and user folders of its own (settings, caches, class files, runtime
// sockets) and its temporary files below them, all in one folder under the caller's
// temporary folder, gone at the end: test programs run side by side, and the user's own
// folders are none of their business. The programs a test starts inherit them. Tests that
// need a particular folder set their own.
std::string MakeOwnFolders() {
    std::string root = (std::filesystem::temp_directory_path() / "suite-test.XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) {
        return {};
    }
    const struct {
        const char* name;
        const char* folder;
    } folders[] = {
        { "HOME", "/home" },
        { "XDG_CONFIG_HOME", "/home/.config" },
        { "XDG_DATA_HOME", "/home/.local/share" },
        { "XDG_STATE_HOME", "/home/.local/state" },
        { "XDG_CACHE_HOME", "/home/.cache" },
        { "XDG_RUNTIME_DIR", "/run" },
        { "TMPDIR", "/tmp" },
    };
    for (const auto& f : folders) {
        const std::string path = root + f.folder;
        std::error_code ignored;
        std::filesystem::create_directories(path, ignored);
        chmod(path.c_str(), 0700); // the runtime folder must be private to be used
        setenv(f.name, path.c_str(), 1);
    }
    setenv("SUITE_TEST_FOLDERS", root.c_str(), 1);
    return root;
}

#ifdef SUITE_TEST_GUI
// A key press sent to a widget, by QTest or by hand, passes its modifiers to the
// application's state, and no release takes them back: a Ctrl+C of one test made every
// selection of the tests after it in the process a Ctrl-click. Each test starts with none.
class NoModifiersHeld : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        if (QGuiApplication::keyboardModifiers() == Qt::NoModifier) {
            return;
        }
        QWidget receiver;
        QKeyEvent none(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
        QApplication::sendEvent(&receiver, &none);
    }
};
#endif

} // namespace

// Every test program has a Qt application object, so hand-offs to the GUI thread
// and widgets behave as in the programs.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A test program that a test starts as a helper keeps the folders it was given.
    std::string ownFolders;
    if (std::getenv("SUITE_TEST_FOLDERS") == nullptr) {
        ownFolders = MakeOwnFolders();
        if (ownFolders.empty()) {
            std::fprintf(stderr, "no temporary folder for the run's own home\n");
            return 1;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
#ifdef SUITE_TEST_GUI
        QApplication app(argc, argv);
        // The listeners' list owns it.
        ::testing::UnitTest::GetInstance()->listeners().Append(new NoModifiersHeld);
#else
        QCoreApplication app(argc, argv);
#endif
        result = RUN_ALL_TESTS();
    }
    if (!ownFolders.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(ownFolders, ignored);
    }
    return result;
}
