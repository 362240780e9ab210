#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#ifdef SUITE_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif

// Every test program has a Qt application object, so hand-offs to the GUI thread
// and widgets behave as in the programs. Each run keeps the user-data folder it writes
// (settings, caches, class files) to itself: test programs run side by side, and the
// user's own folder is none of their business. Tests that need a particular folder set
// their own.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string dataHome = (std::filesystem::temp_directory_path() / "suite-data.XXXXXX").string();
    const bool ownDataHome = mkdtemp(dataHome.data()) != nullptr;
    if (ownDataHome) {
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
#ifdef SUITE_TEST_GUI
        QApplication app(argc, argv);
#else
        QCoreApplication app(argc, argv);
#endif
        result = RUN_ALL_TESTS();
    }
    if (ownDataHome) {
        std::error_code ignored;
        std::filesystem::remove_all(dataHome, ignored);
    }
    return result;
}
