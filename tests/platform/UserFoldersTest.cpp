#include "platform/core/UserFolders.h"

#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// A picker offered a folder that is not there opens at the program's working folder, where
// a hasty Choose paired a repository with the program's own files: such a folder, or none,
// is offered as the home folder.
TEST(UserFolders, APickerIsOfferedTheFolderWhenItIsOneElseTheHomeFolder) {
    TempDir tmp;
    const std::string home = tmp.file("home");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home + "/Projects")));
    ASSERT_TRUE(WriteFileBytes(home + "/notes.txt", "x"));
    ScopedEnv homeVariable("HOME", home);
    const struct {
        std::string last;
        std::string offered;
    } cases[] = {
        { home + "/Projects", home + "/Projects" },
        { home + "/Projects/", home + "/Projects/" },
        { "", home },
        { home + "/Documents/", home }, // the first default, never made
        { home + "/notes.txt", home },
        { "Projects", home }, // relative: it would be looked for in the working folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        EXPECT_EQ(plat::FolderToOffer(c.last), c.offered);
    }
}
