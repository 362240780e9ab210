/*
 * Checks plat::MoveToTrash from the file system's side, with HOME and XDG_DATA_HOME pointed into a
 * temporary folder so that the trash it uses lies there too. One test looks for the moved items
 * and their info entry inside that trash; the other takes away each place a trash could be made
 * and expects the file untouched and an error that names it.
 */
#include "platform/core/Trash.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

bool Exists(const std::string& path) {
    return QFileInfo::exists(QString::fromStdString(path));
}

} // namespace

TEST(Trash, MovesFilesAndFoldersIntoTheUsersTrash) {
    TempDir tmp;
    ScopedEnv home("HOME", tmp.path());
    ScopedEnv data("XDG_DATA_HOME", tmp.file("data"));
    const std::string file = tmp.file("doc.txt");
    ASSERT_TRUE(WriteFileBytes(file, "x"));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tmp.file("folder/sub"))));

    std::string error;
    EXPECT_TRUE(plat::MoveToTrash(file, &error)) << error;
    EXPECT_TRUE(plat::MoveToTrash(tmp.file("folder"), &error)) << error;
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(Exists(tmp.file("data/Trash/files/doc.txt")));
    EXPECT_TRUE(Exists(tmp.file("data/Trash/info/doc.txt.trashinfo")));
    // The inner folder shows that the contents went along with the folder.
    EXPECT_TRUE(Exists(tmp.file("data/Trash/files/folder/sub")));
}

TEST(Trash, FailureKeepsTheFileAndSaysWhy) {
    TempDir tmp;
    ScopedEnv home("HOME", tmp.path());
    ASSERT_TRUE(WriteFileBytes(tmp.file("plain"), ""));
    // No trash can be made below a regular file.
    ScopedEnv data("XDG_DATA_HOME", tmp.file("plain/data"));
    const std::string file = tmp.file("keep.txt");
    ASSERT_TRUE(WriteFileBytes(file, "x"));

    // Nor anywhere else: Qt, finding no trash, would move the file below the current folder.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tmp.file("cwd"))));
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(tmp.file("cwd"))));
    std::string error;
    const bool moved = plat::MoveToTrash(file, &error);
    // The current folder belongs to the whole process, so it is put back before the checks, and
    // the result waits in a variable until then.
    QDir::setCurrent(oldCwd);
    EXPECT_FALSE(moved);
    EXPECT_TRUE(Exists(file));
    EXPECT_FALSE(Exists(tmp.file("cwd/files")));
    EXPECT_NE(error.find("keep.txt"), std::string::npos) << error;

    EXPECT_FALSE(plat::MoveToTrash(tmp.file("missing"), &error));
    // An empty path has to fail as well, here for a caller that wants no error text.
    EXPECT_FALSE(plat::MoveToTrash("", nullptr));
}
