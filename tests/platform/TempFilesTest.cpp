/*
 * Checks that an existing file can be given further temporary names in a folder, as hard links to
 * the same data, and that unusable arguments yield no name.
 */
#include "platform/core/TempFiles.h"

#include "tests/support/TestSupport.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

TEST(TempFiles, ASecondNameIsOfTheTemporaryFormAndTheSameFile) {
    TempDir tmp;
    const std::string file = tmp.file("old.txt");
    ASSERT_TRUE(WriteFileBytes(file, "old bytes"));
    const auto first = plat::LinkTempNameIn(tmp.path(), ".~", file);
    // The trailing slash must not show up doubled: the folder part of the result is compared with
    // the path without it.
    const auto second = plat::LinkTempNameIn(tmp.path() + "/", ".~", file);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const std::string& name : { *first, *second }) {
        const std::string leaf = name.substr(name.rfind('/') + 1);
        EXPECT_EQ(name.substr(0, name.rfind('/')), tmp.path()) << name;
        // Twelve characters are 2 of prefix, 6 in the middle and 4 of ".tmp".
        EXPECT_TRUE(leaf.size() == 12 && leaf.starts_with(".~") && leaf.ends_with(".tmp")) << leaf;
        EXPECT_EQ(ReadFileBytes(name), "old bytes");
    }
    struct stat st { };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Three links are the original name and the two added.
    EXPECT_EQ(st.st_nlink, 3u);
}

TEST(TempFiles, NoSecondNameForABadPrefixOrAMissingFile) {
    TempDir tmp;
    const std::string file = tmp.file("old.txt");
    ASSERT_TRUE(WriteFileBytes(file, "x"));
    struct Case {
        std::string folder;
        std::string prefix;
        std::string existing;
    };
    // The length 3 keeps the NUL inside the second prefix, which a plain literal would end at.
    const Case cases[] = {
        { tmp.path(), "a/", file },
        { tmp.path(), std::string(".~\0", 3), file },
        { "", ".~", file },
        { tmp.path(), ".~", tmp.file("missing.txt") },
        { tmp.file("missing"), ".~", file },
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(plat::LinkTempNameIn(c.folder, c.prefix, c.existing))
            << c.folder << " " << c.prefix << " " << c.existing;
    }
}
