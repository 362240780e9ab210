/*
 * Tests the general helpers for text, numbers, command line switches, environment variables and
 * key events. Most tests run a table of inputs and expected results through one function, with the
 * input streamed into the failure message. Some results depend on process-wide state, namely the
 * default locale and the environment, so those tests set it themselves or put it back.
 */
#include "foundation/Unit_Utils.h"

#include "tests/support/TestSupport.h"

#include <QKeyEvent>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::ScopedEnv;

TEST(UtilsTest, FormatByteSize) {
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        { -5, "0 KB" },
        { 0, "0 KB" },
        { 1, "1 KB" },
        { 1024, "1 KB" },
        { 1025, "2 KB" },
        { 1'048'575, "1024 KB" },
        { 1'048'576, "1.0 MB" },
        { 1'572'864, "1.5 MB" },
        { 1'073'741'823, "1024.0 MB" },
        { 1'073'741'824, "1.00 GB" },
        { 5'368'709'120, "5.00 GB" },
        { 1'100'000'000'000, "1024.45 GB" },
    };
    // Kilobytes round up, so 1025 bytes give 2 KB. The unit is picked from the byte count before
    // rounding, which is why one byte under a gigabyte reads 1024.0 MB and not 1.00 GB.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
    }
    // The default locale is shared by the whole process, so it must be restored or later tests
    // would see decimal commas.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatByteSize(1'572'864), "1,5 MB");
    QLocale::setDefault(old);
}

TEST(UtilsTest, SplitString) {
    const struct {
        char separator;
        const char* text;
        TStringList parts;
    } cases[] = {
        { ';', "a;;b", { "a", "", "b" } },
        { ';', "", { "" } },
        { ';', "a;", { "a", "" } },
        { ';', ";", { "", "" } },
        { ';', "abc", { "abc" } },
        { ',', "1,2;3", { "1", "2;3" } },
    };
    for (const auto& c : cases) {
        // Starting with an entry proves that old contents are dropped. The result has one part
        // more than there are separators, so empty text gives one empty part.
        TStringList list = { "left over" };
        SplitString(c.separator, c.text, list);
        EXPECT_EQ(list, c.parts) << c.text;
    }
}

TEST(UtilsTest, GetSwitchValue) {
    const TStringList args = { "--D", "ON", "--m", "second", "--D", "OFF", "--S" };
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        { "--D", "ON" }, // the first occurrence
        { "--d", "ON" }, // letter case ignored
        { "--M", "second" }, { "--S", "" }, // last argument
        { "--X", "" }, // absent
        { "ON", "--m" }, // a value is an argument like any other
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetSwitchValue(c.name, args), c.value) << c.name;
    }
    // An absent switch and one without a value both give an empty string, so callers can't tell
    // them apart.
    EXPECT_EQ(GetSwitchValue("--D", {}), "");
}

TEST(UtilsTest, ShortenText) {
    const struct {
        const char* text;
        int maximum;
        const char* shortened;
    } cases[] = {
        { "abcdefghij", 10, "abcdefghij" },
        { "abcdefghij", 9, "abcdef..." },
        { "abcdefghij", 4, "a..." },
        { "abcd", 3, "..." },
        { "abcd", 0, "..." },
        { "", 0, "" },
    };
    // The maximum includes the three dots: 9 keeps six letters. Below 3 the dots still appear in
    // full, so the result can be longer than the maximum.
    for (const auto& c : cases) {
        EXPECT_EQ(ShortenText(c.text, c.maximum), c.shortened) << c.text << "/" << c.maximum;
    }
}

TEST(UtilsTest, CompareNatural) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        { "a9", "a10", -1 }, { "a10", "B1", -1 }, { "a9", "B1", -1 }, { "A1", "a1", 0 },
        { "file2.txt", "file10.txt", -1 }, { "x007", "x7", 0 }, { "x08", "x7", 1 },
        { "x1y2", "x1y10", -1 }, { "abc", "abcd", -1 }, { "", "a", -1 }, { "", "", 0 },
        { "9", "10", -1 }, { "1", "a", -1 }, // digits before letters
        { "99999999999999999999", "100000000000000000000", -1 }, // past 64 bits
        { "\xE9t\xE9", "\xC9T\xC9", 0 }, // "été" and "ÉTÉ" in the code page
    };
    // Only the sign of the result is compared, and swapping the arguments must flip it.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(CompareNatural(c.a, c.b)), c.sign) << c.a << " : " << c.b;
        EXPECT_EQ(sign(CompareNatural(c.b, c.a)), -c.sign) << c.b << " : " << c.a;
    }
    // A plain byte sort would put "B1" first and "a10" before "a9".
    TStringList names = { "B1", "a10", "a9", "a1" };
    std::sort(names.begin(), names.end(),
        [](const std::string& x, const std::string& y) { return CompareNatural(x, y) < 0; });
    EXPECT_EQ(names, (TStringList { "a1", "a9", "a10", "B1" }));
}

TEST(UtilsTest, ExpandEnvVars) {
    ScopedEnv data("XDG_DATA_HOME", "/x/data");
    ScopedEnv home("HOME", "/x/home");
    ScopedEnv user("USER", "ann");
    ScopedEnv defined("SUITE_TEST_VAR", "v");
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        { "%APPDATA%/Vantorelle/", "/x/data/Vantorelle/" },
        { "%appdata%", "/x/data" },
        { "%UserProfile%/My Documents", "/x/home/My Documents" },
        { "%UserName%_sp.adl", "ann_sp.adl" },
        { "a%SUITE_TEST_VAR%b%SUITE_TEST_VAR%", "avbv" },
        { "%SUITE_NO_SUCH_VAR%/x", "%SUITE_NO_SUCH_VAR%/x" },
        { "%SUITE_NO_SUCH_VAR%SUITE_TEST_VAR%", "%SUITE_NO_SUCH_VARv" },
        { "100%", "100%" },
        { "", "" },
    };
    // An unknown name stays as text, and its closing percent sign can open the next name: in
    // "%SUITE_NO_SUCH_VAR%SUITE_TEST_VAR%" the second sign starts the variable that becomes "v".
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandEnvVars(c.text), c.expanded) << c.text;
    }
    // A relative data directory is ignored in favour of the default below HOME.
    ScopedEnv relative("XDG_DATA_HOME", "relative");
    EXPECT_EQ(ExpandEnvVars("%APPDATA%"), "/x/home/.local/share");
}

TEST(UtilsTest, IntArray) {
    TIntArray a;
    EXPECT_EQ(a.ToCommaText(), "");
    EXPECT_EQ(a.Add(5), 0);
    EXPECT_EQ(a.Add(-2), 1);
    TIntArray b;
    for (int v : { 3, 5, 3, 9 }) {
        b.Add(v);
    }
    // Merge appends only values not yet present: 5 is skipped, 3 goes in once despite occurring
    // twice, then 9. Merging the array with itself must therefore change nothing.
    a.Merge(b);
    EXPECT_EQ(a.ToCommaText(), "5,-2,3,9");
    a.Merge(a);
    EXPECT_EQ(a.Count(), 4);
    EXPECT_EQ(a.IndexOf(3), 2);
    EXPECT_EQ(a.IndexOf(7), -1);
    EXPECT_EQ(a.GetItem(3), 9);
    EXPECT_THROW(a.GetItem(4), std::out_of_range);
    EXPECT_THROW(a.GetItem(-1), std::out_of_range);
}

TEST(UtilsTest, VirtualKeyToCharGivesCodePageBytes) {
    const struct {
        QString text;
        const char* bytes;
    } cases[] = {
        { QStringLiteral("a"), "a" }, { QStringLiteral("\u20AC"), "\x80" }, // the euro sign
        { QString(), "" }, { QStringLiteral("\u4E2D"), "" }, // nothing in the code page
    };
    for (const auto& c : cases) {
        // The key code stays Key_A throughout while the text varies, so the result must come from
        // the event's text.
        const QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, c.text);
        EXPECT_EQ(VirtualKeyToChar(event), c.bytes) << c.text.toStdString();
    }
}

TEST(UtilsTest, SmallHelpers) {
    EXPECT_EQ(IfThenInt(true, 1, 2), 1);
    EXPECT_EQ(IfThenInt(false, 1, 2), 2);
    EXPECT_EQ(BoolToInt(true) + BoolToInt(false), 1);
    EXPECT_EQ(IntMin(-3, 2), -3);
    EXPECT_EQ(IntMax(-3, 2), 2);
    EXPECT_TRUE(SameText("Host.Example", "hOST.example"));
    EXPECT_FALSE(SameText("host", "hosts"));
}
