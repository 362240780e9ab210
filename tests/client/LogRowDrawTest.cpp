/*
 * Checks how a log row in the list gets its look, first as plain values and then as pixels.
 * DecideLogRow and LogTitleLayout are tested on their own, with a header or a reply level going in
 * and flags, images or x positions coming out. The board images that manifests, replies and
 * attachments draw from are checked for real content. The last test paints two rows through
 * TLogRowDelegate in a real tree and reads the colours back from the screen grab.
 */
#include "client/detail/srcBoardImages.h"
#include "client/detail/srcLogRowDraw.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// One header and the look expected from it. The fields above the "expected" mark are copied into a
// TTaskLogHead, except name, which labels a failure.
struct LogRowCase {
    const char* name;
    bool manifest;
    bool read;
    int level;
    int icon;
    bool files;
    // expected
    bool bold;
    // Italic and underline share one expectation because both follow the manifest flag in these
    // cases.
    bool italicUnderline;
    bool fromBoard;
    // An index into the board images when fromBoard is set, otherwise the log's own icon number.
    int image;
    bool faded;
    bool replyMark;
};

TEST(LogRowDrawTest, LookFollowsTheHeader) {
    // The last row joins manifest, reply and unread: the board image replaces icon 9, bold and the
    // reply mark stay, and only the fading is dropped.
    const LogRowCase cases[] = {
        { "read interaction log", false, true, 0, 5, false, false, false, false, 5, false, false },
        { "unread is bold", false, false, 0, 7, false, true, false, false, 7, false, false },
        { "reply: mark and dimmed icon", false, true, 2, 7, false, false, false, false, 7, true,
            true },
        { "manifest: board image, italic, underlined", true, true, 0, 9, false, false, true, true,
            kBoardManifest, false, false },
        { "manifest reply is not dimmed", true, false, 1, 9, true, true, true, true, kBoardManifest,
            false, true },
    };
    for (const LogRowCase& c : cases) {
        TTaskLogHead head;
        head.Manifest = c.manifest;
        head.Read = c.read;
        head.ReplyLevel() = c.level;
        head.LogIcon() = static_cast<uint8_t>(c.icon);
        // Two different values, so that swapped font and background colours would fail.
        head.FontColor = 0x0000FF;
        head.BgColor = 0x00FF00;
        if (c.files) {
            head.Files.Add("a.txt", 1, 0);
        }
        const TLogRowLook look = DecideLogRow(head);
        EXPECT_EQ(look.Bold, c.bold) << c.name;
        EXPECT_EQ(look.Italic, c.italicUnderline) << c.name;
        EXPECT_EQ(look.Underline, c.italicUnderline) << c.name;
        EXPECT_EQ(look.IconFromBoard, c.fromBoard) << c.name;
        EXPECT_EQ(look.Icon, c.image) << c.name;
        EXPECT_EQ(look.IconFaded, c.faded) << c.name;
        EXPECT_EQ(look.ReplyMark, c.replyMark) << c.name;
        EXPECT_EQ(look.Attachment, c.files) << c.name;
        EXPECT_EQ(look.FontColor, 0x0000FF) << c.name;
        EXPECT_EQ(look.BrushColor, 0x00FF00) << c.name;
    }
}

// The title text starts where the rename box is placed over it: image width + 6 for a log,
// reply level x 8 + two images + 9 for a reply.
TEST(LogRowDrawTest, TitleTextStartsWhereTheRenameBoxGoes) {
    // With 16 pixel images a plain log's text starts at 22. A level 1 reply has its mark at 11,
    // its icon at 30 and its text at 49; at level 3 these are 27, 46 and 65.
    constexpr int w = 16;
    const TLogTitleLayout top = LogTitleLayout(0, w);
    EXPECT_EQ(top.ReplyX, -1);
    EXPECT_EQ(top.TextX, w + 6);
    for (int level : { 1, 3 }) {
        const TLogTitleLayout reply = LogTitleLayout(level, w);
        EXPECT_EQ(reply.ReplyX, 3 + level * 8) << level;
        EXPECT_EQ(reply.IconX, reply.ReplyX + w + 3) << level;
        EXPECT_EQ(reply.TextX, level * 8 + 2 * w + 9) << level;
    }
}

TEST(LogRowDrawTest, BoardImagesKeepTheirNumbers) {
    const plat::ImageList board = MakeBoardImageList();
    // Fatal, so a list too short to hold the manifest image ends the test before it is indexed.
    ASSERT_GT(board.Count(), kBoardManifest);
    for (int index : { kBoardReply, kBoardAttachment, kBoardManifest }) {
        EXPECT_FALSE(board.Pixmap(index).toImage().isNull()) << index;
        // Drawn art, not a blank placeholder.
        const QImage image = board.Pixmap(index).toImage();
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y) {
            for (int x = 0; x < image.width() && !painted; ++x) {
                painted = qAlpha(image.pixel(x, y)) > 0;
            }
        }
        EXPECT_TRUE(painted) << index;
    }
}

// Rows painted on screen: the clip only where there are attachments, a selected row in the
// highlight colours whatever the log's own.
TEST(LogRowDrawTest, RowsArePaintedFromTheirHeaders) {
    // The delegate returns pointers into this vector, so it must outlive the tree and must not be
    // resized once the tree can paint.
    std::vector<TTaskLogHead> heads(2);
    heads[0].Files.Add("a.txt", 1, 0);
    heads[1].BgColor = 0x00FFFF;
    QTreeWidget tree;
    tree.setColumnCount(7);
    // Keeps the space for expand marks out of column 0, whose pixels are examined below.
    tree.setRootIsDecorated(false);
    // A view does not take ownership of its delegate; the tree as parent is what deletes it.
    tree.setItemDelegate(new TLogRowDelegate(
        [&heads](const QModelIndex& index) { return &heads[static_cast<size_t>(index.row())]; }, &tree));
    for (int i = 0; i < 2; ++i) {
        tree.addTopLevelItem(new QTreeWidgetItem(QStringList { QString(), QString::number(i + 1), "t" }));
    }
    tree.resize(500, 120);
    auto cell = [&tree](int row) {
        // visualItemRect is in viewport coordinates, matching the viewport grab. The rectangle is
        // then cut down to column 0.
        QRect r = tree.visualItemRect(tree.topLevelItem(row));
        r.setLeft(tree.header()->sectionViewportPosition(0));
        r.setWidth(tree.header()->sectionSize(0));
        // The inside of the cell: the style may draw a frame round the row.
        return r.adjusted(1, 1, -1, -1);
    };
    // Collects each distinct colour once, so a size of 1 means a cell of one flat colour.
    auto colours = [](const QImage& image, const QRect& r) {
        std::vector<QRgb> seen;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (std::find(seen.begin(), seen.end(), c) == seen.end()) {
                    seen.push_back(c);
                }
            }
        }
        return seen;
    };
    QImage image = tree.viewport()->grab().toImage();
    EXPECT_GT(colours(image, cell(0)).size(), 1u);
    // The low byte of BgColor is red, so 0x00FFFF shows as RGB (255, 255, 0). A single colour also
    // proves that no clip was drawn in the row without files.
    EXPECT_EQ(colours(image, cell(1)), std::vector<QRgb> { qRgb(255, 255, 0) });

    tree.topLevelItem(1)->setSelected(true);
    // The first grab is a copy, so the selected state needs a new one.
    image = tree.viewport()->grab().toImage();
    EXPECT_EQ(colours(image, cell(1)), std::vector<QRgb> { qRgb(10, 36, 106) });
}

} // namespace
