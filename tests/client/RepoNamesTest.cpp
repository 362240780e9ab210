#include "client/repository/srcRepoNames.h"
#include "foundation/Unit_FileDir.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

TEST(RepoNames, WhichServerNamesMayBecomeLocalNames) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        { "Scans", true }, { "r\xE9sum\xE9.txt", true }, // code page letters
        { ".hidden", true }, { ".~ab12cd.tmpx", true }, { "", false }, { ".", false },
        { "..", false }, { "../x", false }, { "a/b", false }, { "a\\b", false },
        { "/etc/x", false }, { "C:\\x", false }, { "__root__.rpo", false },
        { "__Dir__.RPO", false }, { ".~ab12cd.tmp", false }, // a download not yet in place
        { std::string("ctl\x01x"), false }, { std::string("nul\0x", 5), false },
        { std::string(255, 'n'), true }, { std::string(256, 'n'), false },
        { std::string(200, '\xE9'), false }, // 400 bytes once it is UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PrintableRepoName(c.name));
        EXPECT_EQ(IsAcceptedRepoName(c.name), c.accepted);
    }
    EXPECT_EQ(RepoLowerCase("R\xC9SUM\xC9"), "r\xE9sum\xE9");
    EXPECT_TRUE(SameRepoName("Docs", "dOCS"));
    EXPECT_EQ(RepoNameToLocal("r\xE9sum\xE9"), "r\xC3\xA9sum\xC3\xA9");
    EXPECT_EQ(LocalNameToRepo("r\xC3\xA9sum\xC3\xA9"), "r\xE9sum\xE9");
    EXPECT_FALSE(LocalNameToRepo("\xE2\x82\xAC\xF0\x9F\x98\x80")) << "no byte for the emoji";
    EXPECT_FALSE(LocalNameToRepo("\xFF")) << "not UTF-8";
}

TEST(RepoNames, LocalFoldersStayInsideTheirHome) {
    testsupport::TempDir outer;
    const std::string home = outer.path() + "/home";
    ASSERT_TRUE(ForceFolders(home + "/a"));
    ASSERT_EQ(::symlink(outer.path().c_str(), (home + "/out").c_str()), 0);
    ASSERT_EQ(::symlink("/nonexistent/x", (home + "/dangling").c_str()), 0);
    ASSERT_EQ(::symlink((home + "/a").c_str(), (home + "/inner").c_str()), 0);
    struct Case {
        const char* home;
        const char* path;
        const char* folder; // nullptr: refused
    };
    const std::string h = home + "/";
    const Case cases[] = {
        { h.c_str(), "", "" },
        { h.c_str(), "a\\", "a/" },
        { h.c_str(), "a\\\\new\\", "a/new/" },
        { h.c_str(), "inner\\", "inner/" },
        { h.c_str(), "out\\", nullptr },
        { h.c_str(), "out\\new\\", nullptr },
        { h.c_str(), "dangling\\", nullptr },
        { h.c_str(), "..\\", nullptr },
        { h.c_str(), "a\\..\\..\\", nullptr },
        { "relative/home/", "a\\", nullptr },
        { "", "a\\", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.home) + " + " + c.path);
        const auto folder = RepoLocalFolder(c.home, c.path);
        if (!c.folder) {
            EXPECT_FALSE(folder);
        } else {
            EXPECT_EQ(folder.value_or("refused"), h + c.folder);
        }
    }
    EXPECT_EQ(RepoLocalFile(h, "a\\", "f.txt").value_or(""), h + "a/f.txt");
    EXPECT_FALSE(RepoLocalFile(h, "a\\", "../f.txt"));
    EXPECT_FALSE(RepoLocalFile(h, "", "out"));
}

} // namespace
