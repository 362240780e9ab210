#include <gtest/gtest.h>

#include <cstdlib>
#ifdef SUITE_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif

// Every test program has a Qt application object, so hand-offs to the GUI thread
// and widgets behave as in the programs.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
#ifdef SUITE_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
