/*
 * Pins down what a client start depends on: the command line switches with the instance name they
 * lead to, the shortcut table, and the lock that detects a second start. The first two tests run
 * tables of inputs and expected values. The last one keeps several lock objects alive together, so
 * the order in which they acquire matters.
 */
#include "client/mainwindow/srcStartup.h"
#include "client/session/srcShortCutKeys.h"
#include "platform/core/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(StartupTest, SwitchesAndMutexName) {
    // The value ON counts only in capitals, while --d and --m work in lower case too. Without --D
    // ON, neither --S nor --M has an effect, so the name stays without a number. An --M with no
    // value after it adds nothing, and unknown arguments such as x and --Q are skipped.
    const struct {
        TStringList args;
        bool switchUser;
        bool showSwitch;
        std::string mutex;
    } cases[] = {
        { {}, false, false, "Vantorelle_Cli_noDuplicate" },
        { { "--D", "ON", "--S", "ON", "--M", "2" }, true, true, "Vantorelle_Cli_noDuplicate2" },
        { { "--d", "ON", "--m", "3" }, true, false, "Vantorelle_Cli_noDuplicate3" },
        { { "--D", "on", "--S", "ON", "--M", "2" }, false, false, "Vantorelle_Cli_noDuplicate" },
        { { "--S", "ON", "--M", "2" }, false, false, "Vantorelle_Cli_noDuplicate" },
        { { "--D", "ON", "--S", "on", "--M" }, true, false, "Vantorelle_Cli_noDuplicate" },
        { { "x", "--D", "ON", "--Q", "--S", "ON" }, true, true, "Vantorelle_Cli_noDuplicate" },
    };
    for (const auto& c : cases) {
        const TStartupSwitches s = ReadStartupSwitches(c.args);
        EXPECT_EQ(s.SwitchUserMode, c.switchUser) << testing::PrintToString(c.args);
        EXPECT_EQ(s.ShowSwitchUser, c.showSwitch) << testing::PrintToString(c.args);
        EXPECT_EQ(s.MutexName, c.mutex) << testing::PrintToString(c.args);
    }
}

TEST(StartupTest, ShortCutTableMatchesPressedKeys) {
    InitShortCutKeys();
    // A value is the key code plus 0x4000 for Ctrl or 0x8000 for Alt: F2 is 0x0071, Ctrl+F2 is
    // 0x4071. Several indexes share a value, for example 12, 19, 22 and 25, so a value alone does
    // not identify an entry.
    const struct {
        int index;
        int key;
        Qt::KeyboardModifiers mods;
        TShortCut value;
    } cases[] = {
        { 0, Qt::Key_F12, Qt::NoModifier, 0x007B },
        { 1, Qt::Key_1, Qt::AltModifier, 0x8031 },
        { 9, Qt::Key_9, Qt::AltModifier, 0x8039 },
        { 10, Qt::Key_0, Qt::AltModifier, 0x8030 },
        { 11, Qt::Key_F2, Qt::ControlModifier, 0x4071 },
        { 12, Qt::Key_F2, Qt::NoModifier, 0x0071 },
        { 13, Qt::Key_F3, Qt::NoModifier, 0x0072 },
        { 14, Qt::Key_F4, Qt::NoModifier, 0x0073 },
        { 15, Qt::Key_F5, Qt::NoModifier, 0x0074 },
        { 16, Qt::Key_R, Qt::ControlModifier, 0x4052 },
        { 17, Qt::Key_N, Qt::ControlModifier, 0x404E },
        { 18, Qt::Key_Delete, Qt::NoModifier, 0x002E },
        { 19, Qt::Key_F2, Qt::NoModifier, 0x0071 },
        { 20, Qt::Key_S, Qt::ControlModifier, 0x4053 },
        { 21, Qt::Key_S, Qt::ControlModifier, 0x4053 },
        { 22, Qt::Key_F2, Qt::NoModifier, 0x0071 },
        { 23, Qt::Key_Delete, Qt::NoModifier, 0x002E },
        { 24, Qt::Key_F4, Qt::NoModifier, 0x0073 },
        { 25, Qt::Key_F2, Qt::NoModifier, 0x0071 },
        { 26, Qt::Key_F3, Qt::NoModifier, 0x0072 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortCutKeys[c.index], c.value) << c.index;
        EXPECT_EQ(ShortCutOfKey(c.key, c.mods), c.value) << c.index;
    }
    // Shift must change the value, or Shift+F2 would trigger the plain F2 entries. A key such as
    // Escape gives 0.
    EXPECT_NE(ShortCutOfKey(Qt::Key_F2, Qt::ShiftModifier), ShortCutKeys[12]);
    EXPECT_EQ(ShortCutOfKey(Qt::Key_Escape, Qt::NoModifier), 0);
}

// A second start ends only when another client really holds the name.
TEST(StartupTest, SecondStartEndsOnlyWhileTheNameIsHeld) {
    testsupport::TempDir run;
    // Set before the first lock object exists, so that all of them see the same fresh runtime
    // folder.
    const testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", run.path());
    plat::SingleInstance first("Vantorelle_Cli_noDuplicate");
    ASSERT_TRUE(first.Acquire());
    plat::SingleInstance second("Vantorelle_Cli_noDuplicate");
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.HeldElsewhere());
    // A different number makes a different name, which is free although first still holds its own.
    plat::SingleInstance other("Vantorelle_Cli_noDuplicate2");
    EXPECT_TRUE(other.Acquire());
    EXPECT_FALSE(other.HeldElsewhere());
}
