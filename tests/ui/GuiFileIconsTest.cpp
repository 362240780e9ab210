/*
 * Checks that the icon list gives files of one type a shared index, keeps other types and folders
 * apart, and has a 16 x 16 image behind each index the test obtains.
 */
#include "platform/ui/FileIcons.h"

#include <gtest/gtest.h>

using plat::FileIcons;

TEST(GuiFileIcons, OneIndexPerKindOfFile) {
    FileIcons& icons = FileIcons::Instance();
    const int text = icons.IndexOfFile(QStringLiteral("notes.txt"));
    // Neither the folder nor the case of the extension changes the index.
    EXPECT_EQ(icons.IndexOfFile(QStringLiteral("/elsewhere/OTHER.TXT")), text);
    const int png = icons.IndexOfFile(QStringLiteral("picture.png"));
    const int folder = icons.IndexOfFolder();
    EXPECT_NE(png, text);
    EXPECT_NE(folder, text);
    EXPECT_NE(folder, png);
    EXPECT_EQ(icons.IndexOfFolder(), folder);

    // Every index, even that of a name without a known type, has a drawable image.
    const int unknown = icons.IndexOfFile(QStringLiteral("no-extension"));
    for (int index : { text, png, folder, unknown }) {
        // Stops the test before an index outside the list is used to fetch an image.
        ASSERT_GE(index, 0);
        ASSERT_LT(index, icons.Images().Count());
        const QPixmap image = icons.Images().Pixmap(index);
        EXPECT_FALSE(image.isNull()) << index;
        EXPECT_EQ(image.size(), QSize(16, 16)) << index;
    }
}
