// The manifest text, the member path rules and the trust settings.
#include "launcher/UpdateManifest.h"
#include "launcher/UpdateSettings.h"

#include <gtest/gtest.h>

namespace {

// Well formed as a hash: 64 lower-case hex digits. The cases below show that 63 digits or
// upper-case letters are refused.
const std::string Hash(64, 'a');

// Checks the exact text first and then the way back, so a mistake shared by writer and reader
// can't cancel itself out. Fields are split by tabs, which lets the spaces in "v1.0 beta" and
// "Skin/My Logo.jpg" survive.
TEST(UpdateManifest, ReadsWhatThePublisherWrites) {
    TUpdateManifest m;
    m.Version = "v1.0 beta";
    // The modes are octal literals and the text shows them in octal: 0755 is 493 in decimal but
    // must be written as 755. The second entry covers a size of 0.
    m.Entries = { { Hash, 12, 0755, "Quov" }, { Hash, 0, 0644, "Skin/My Logo.jpg" } };
    const std::string text = FormatUpdateManifest(m);
    EXPECT_EQ(text,
        "VERSION\tv1.0 beta\n" + Hash + "\t12\t755\tQuov\n" + Hash
            + "\t0\t644\tSkin/My Logo.jpg\n");
    std::string problem;
    const auto back = ParseUpdateManifest(text, problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_EQ(back->Version, m.Version);
    ASSERT_EQ(back->Entries.size(), 2u);
    EXPECT_EQ(back->Entries[0].Mode, 0755);
    EXPECT_EQ(back->Entries[1].Path, "Skin/My Logo.jpg");
    EXPECT_EQ(back->Entries[0].Size, 12);
}

TEST(UpdateManifest, RefusesAnyLineOutOfForm) {
    // This line alone is a valid manifest, as the last check of the test shows, so a case that
    // starts with it is refused for what follows.
    const std::string v = "VERSION\tv2\n";
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        { "empty", "" },
        { "no final line break", "VERSION\tv2" },
        { "carriage return", "VERSION\tv2\r\n" },
        { "empty version", "VERSION\t\n" },
        { "other first key", "VERSIONS\tv2\n" },
        { "upper-case hash", v + std::string(64, 'A') + "\t1\t644\ta\n" },
        { "short hash", v + std::string(63, 'a') + "\t1\t644\ta\n" },
        { "leading zero size", v + Hash + "\t01\t644\ta\n" },
        { "negative size", v + Hash + "\t-1\t644\ta\n" },
        { "signed zero size", v + Hash + "\t-0\t644\ta\n" },
        { "plus sign size", v + Hash + "\t+1\t644\ta\n" },
        { "set-user-id mode", v + Hash + "\t1\t4755\ta\n" },
        { "group-writable mode", v + Hash + "\t1\t664\ta\n" },
        { "missing field", v + Hash + "\t1\ta\n" },
        { "empty line", v + "\n" },
        { "path twice", v + Hash + "\t1\t644\ta\n" + Hash + "\t1\t644\ta\n" },
        { "file and folder", v + Hash + "\t1\t644\ta\n" + Hash + "\t1\t644\ta/b\n" },
        { "unsafe path", v + Hash + "\t1\t644\t../a\n" },
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so that a message left by an earlier case can't satisfy
        // the check that a refusal gives a reason.
        std::string problem;
        EXPECT_FALSE(ParseUpdateManifest(c.text, problem)) << c.why;
        EXPECT_FALSE(problem.empty()) << c.why;
    }
    std::string problem;
    EXPECT_TRUE(ParseUpdateManifest(v, problem)) << "a package may hold no file: " << problem;
}

TEST(UpdateManifest, MemberPathRules) {
    // The 255-character name under "a/" passes with 257 characters in all, while a single name of
    // 256 fails, so the limit tested is on one name, not on the whole path. The control character
    // case is joined from two literals because "\x01b" would be read as the single character 0x1b.
    const struct {
        std::string path;
        bool ok;
    } cases[] = {
        { "Quov", true },
        { "Skin/Login_Logo.jpg", true },
        { "Conf/Servers.lst", true },
        { "a/" + std::string(255, 'n'), true },
        { "", false },
        { "../x", false },
        { "a/../x", false },
        { "./x", false },
        { "/x", false },
        { "a//b", false },
        { "a/", false },
        { "a\\b", false },
        { "C:x", false },
        { std::string("a\x01") + "b", false },
        { std::string(256, 'n'), false },
        { "Conf/Config.ini", false },
        { "Conf/Version.dat", false },
        { "UPDATE.MF", false },
        { "UPDATE.SIG", false },
        { ".~vnt-journal", false },
        { "Skin/.~vnt-abc-0", false },
    };
    for (const auto& c : cases) {
        // An empty problem text means the path is accepted.
        EXPECT_EQ(MemberPathProblem(c.path).empty(), c.ok) << c.path;
    }
}

TEST(UpdateSettings, KeysAndSizeCap) {
    const std::string k1(64, '1');
    const std::string k2 = std::string(62, 'a') + "Ff";
    // Keys that don't parse are dropped without affecting the others. In the last row one key has
    // 63 digits and the other isn't hex, so none is left. Sizes of "", "0", "-5" and "12x" all
    // give the default; "12x" isn't cut to 12.
    const struct {
        std::string keys;
        std::string size;
        size_t keyCount;
        int64_t cap;
    } cases[] = {
        { "", "", 0, TUpdateSettings::DefaultMaxPackageSize },
        { k1, "1000", 1, 1000 },
        { k1 + "," + k2, "0", 2, TUpdateSettings::DefaultMaxPackageSize },
        { k1 + " , " + k2, "-5", 2, TUpdateSettings::DefaultMaxPackageSize },
        { k1.substr(1) + "," + std::string(64, 'g'), "12x", 0,
            TUpdateSettings::DefaultMaxPackageSize },
    };
    for (const auto& c : cases) {
        const TUpdateSettings s = ParseUpdateSettings(c.keys, c.size);
        EXPECT_EQ(s.PublicKeys.size(), c.keyCount) << c.keys;
        EXPECT_EQ(s.MaxPackageSize, c.cap) << c.size;
    }
    const TUpdateSettings two = ParseUpdateSettings(k1 + "," + k2, "");
    ASSERT_EQ(two.PublicKeys.size(), 2u);
    // Keys keep their order, and the mixed-case "Ff" comes back as "ff" because it was stored as a
    // byte.
    EXPECT_EQ(BytesToHex(two.PublicKeys[1].data(), 32), std::string(62, 'a') + "ff");
}

} // namespace
