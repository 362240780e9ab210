/*
 * Covers small helpers for lists, grids, tab pages, icons and text styles. Index and option
 * mappings are checked at compile time, so a wrong one stops the build. The widget tests send
 * drag, drop and mouse events or call setters, and callbacks record what was reported. They hold
 * the widgets to one idea: a resize by the user or a real change is told, while a header width set
 * by the program, an equal width or a drag between own views is not.
 */
#include "platform/ui/DropFiles.h"
#include "platform/ui/FindOptions.h"
#include "platform/ui/ImageIndex.h"
#include "platform/ui/ListHelpers.h"
#include "platform/ui/ListViewEx.h"
#include "platform/ui/PageControlEx.h"
#include "platform/ui/RichTextStyles.h"
#include "platform/ui/StringGridEx.h"
#include "platform/ui/TaskIcons.h"
#include "platform/ui/ViewDrag.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QUrl>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Record {
    int Status;
    int SupportiveIcon;
    bool StatusIconMode;
};
// With the icon mode off, the supportive icon's index is shifted by 28, past the task state
// images: 3 gives 31 and 26 gives 54. With it on, the status is itself the index, so 5 stays 5.
static_assert(IconOrStateImageIndex(5, 3, false) == 31);
static_assert(IconOrStateImageIndex(5, 3, true) == 5);
static_assert(TaskImageIndex(Record { 26, 0, true }) == 26);
static_assert(PrjDataImageIndex(Record { 26, 26, false }) == 54);
// Flags without a counterpart among the search options, here frFindNext and in the next check
// frReplaceAll, drop out of the result.
static_assert(
    FindOptionsToSearchOptions(frDown | frFindNext | frWholeWord) == (rvseoDown | rvseoWholeWord));
static_assert(FindOptionsToSearchOptions(frMatchCase | frReplaceAll) == rvseoMatchCase);

// The style helpers accept a sheet of any type that has these field names, so a local one is
// enough to try them.
struct TextStyle {
    std::string FontName;
    int Size = 10;
    std::uint32_t Color = 0;
    bool Underline = false;
    bool Standard = false;
    bool Jump = false;
    int JumpCursor = 0;
    std::uint32_t HoverColor = 0;
    std::uint32_t HoverBackColor = 0;
};
struct StyleSheet {
    std::vector<TextStyle> TextStyles;
};

// The conversation window's styles: a standard Tahoma, then copies of it as a link and
// in another colour.
TEST(GuiListControls, TextStylesAreAddedAsCopiesOfTheirBase) {
    StyleSheet sheet;
    // Two styles exist already, so the three added ones must come back as 2, 3 and 4: each helper
    // appends and returns the new style's index.
    sheet.TextStyles.resize(2);
    const int base = AddTahomaTextStyle(sheet, 11);
    const int link = AddJumpTextStyle(sheet, base);
    const int red = AddColoredTextStyle(sheet, base, 0x0000FF);
    EXPECT_EQ(2, base);
    EXPECT_EQ(3, link);
    EXPECT_EQ(4, red);
    const TextStyle& l = sheet.TextStyles[link];
    EXPECT_EQ("Tahoma", l.FontName);
    EXPECT_EQ(11, l.Size);
    // The copy keeps the font and size of its base but not its Standard mark, which belongs to the
    // base alone.
    EXPECT_TRUE(l.Jump && l.Underline && !l.Standard);
    EXPECT_EQ(101, l.JumpCursor);
    EXPECT_EQ(0x0058F4u, l.Color);
    EXPECT_EQ(0x0058F4u, l.HoverColor);
    EXPECT_EQ(0xB6ECFCu, l.HoverBackColor);
    EXPECT_TRUE(sheet.TextStyles[base].Standard);
    EXPECT_EQ(0x0000FFu, sheet.TextStyles[red].Color);
    EXPECT_FALSE(sheet.TextStyles[red].Standard || sheet.TextStyles[red].Jump);
}

TEST(GuiListControls, DroppedFilesLeaveFoldersOut) {
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("a.txt"), "a"));
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("b.bin"), "b"));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir.file("folder"))));
    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile(QString::fromStdString(dir.file("a.txt"))),
        QUrl::fromLocalFile(QString::fromStdString(dir.file("folder"))),
        QUrl::fromLocalFile(QString::fromStdString(dir.file("b.bin"))) });

    QTreeWidget list;
    TDropFiles drop(&list);
    QStringList received;
    drop.OnDropFiles = [&](const QStringList& paths) { received = paths; };
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list.viewport(), &dropped);
    EXPECT_EQ(received,
        (QStringList { QString::fromStdString(dir.file("a.txt")),
            QString::fromStdString(dir.file("b.bin")) }));

    // A drag between our own views is not a file drop, whatever it carries.
    std::unique_ptr<QMimeData> internal(plat::ViewDrag::MakeMimeData(&list));
    // The same addresses as in the accepted drop, so only the mark of a view drag can make the
    // difference.
    internal->setUrls(mime.urls());
    QDropEvent ours(QPointF(5, 5), Qt::CopyAction, internal.get(), Qt::LeftButton, {});
    // Emptied first, or the paths received from the earlier drop would still stand here.
    received.clear();
    QCoreApplication::sendEvent(list.viewport(), &ours);
    EXPECT_TRUE(received.isEmpty());
}

// The columns are shown in the order C, A, B; dragging the first divider resizes C.
TEST(GuiListControls, ColumnResizeReportsTheColumnTheHeaderShows) {
    TListViewEx list;
    list.setHeaderLabels({ "A", "B", "C" });
    for (int c = 0; c < 3; ++c) {
        list.header()->resizeSection(c, 80);
    }
    list.header()->moveSection(2, 0);
    list.resize(400, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    std::vector<std::tuple<char, int, int>> events;
    list.OnBeginColumnResize = [&](QObject*, int c, int w) { events.emplace_back('b', c, w); };
    list.OnColumnResize = [&](QObject*, int c, int w) { events.emplace_back('t', c, w); };
    list.OnEndColumnResize = [&](QObject*, int c, int w) { events.emplace_back('e', c, w); };
    QWidget* header = list.header()->viewport();
    const int y = header->height() / 2;
    // C is shown first and is 80 pixels wide, so 79 is at its divider. Releasing at 109 moves that
    // by 30 and gives 110. The reports name column 2, C's own index, not its place 0 on the
    // screen.
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(79, y));
    QTest::mouseMove(header, QPoint(95, y));
    QTest::mouseMove(header, QPoint(109, y));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(109, y));

    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(std::make_tuple('b', 2, 80), events.front());
    EXPECT_EQ(std::make_tuple('e', 2, 110), events.back());
    // Leaves out the first and the last report, which are the begin and the end; whatever lies
    // between must be tracking of the same column.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ('t', std::get<0>(events[i]));
        EXPECT_EQ(2, std::get<1>(events[i]));
    }

    // Widths set by the program are no user resize.
    events.clear();
    list.header()->resizeSection(0, 50);
    EXPECT_TRUE(events.empty());
}

TEST(GuiListControls, StringGridTellsEveryColumnWidthChange) {
    TStringGridEx grid;
    grid.SetColCount(2);
    int changes = 0;
    grid.onColumnResize = [&](QObject* sender) {
        EXPECT_EQ(&grid, sender);
        ++changes;
    };
    grid.SetColWidth(1, 120);
    EXPECT_EQ(1, changes);
    grid.SetColWidth(1, 120); // no change
    EXPECT_EQ(1, changes);
}

TEST(GuiListControls, PageControlWithoutBorderLetsPagesFillIt) {
    TPageControlEx pages;
    auto* first = new QWidget;
    pages.addTab(first, QStringLiteral("General"));
    pages.addTab(new QWidget, QStringLiteral("Alert"));
    pages.resize(300, 200);
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    EXPECT_FALSE(pages.tabBar()->isVisible());
    // The first page, mapped into the control, covers it exactly: neither a frame nor the tab bar
    // takes any room.
    EXPECT_EQ(pages.rect(), QRect(first->mapTo(&pages, QPoint(0, 0)), first->size()));

    pages.SetBorder(true);
    QApplication::processEvents();
    EXPECT_TRUE(pages.tabBar()->isVisible());
    EXPECT_LT(first->height(), 200);
}

TEST(GuiListControls, SwapExchangesContentsAndKeepsTheSelectedRow) {
    QTreeWidget list;
    list.setColumnCount(2);
    for (const char* name : { "one", "two", "three" }) {
        auto* item = new QTreeWidgetItem(&list, QStringList { name, QString(name) + "!" });
        item->setData(0, Qt::UserRole, QString(name).size());
    }
    QTreeWidgetItem* first = list.topLevelItem(0);
    first->setSelected(true);
    // The items trade their texts and data but stay where they are as objects. Row 0 therefore
    // stays selected while it shows "three" and its stored length 5.
    SwapListItems(&list, 0, 2);
    EXPECT_EQ(first, list.topLevelItem(0));
    EXPECT_EQ(QStringLiteral("three"), first->text(0));
    EXPECT_EQ(QStringLiteral("three!"), first->text(1));
    EXPECT_EQ(5, first->data(0, Qt::UserRole).toInt());
    EXPECT_EQ(QStringLiteral("one"), list.topLevelItem(2)->text(0));
    EXPECT_TRUE(first->isSelected());
    EXPECT_FALSE(list.topLevelItem(2)->isSelected());

    SwapListItems(&list, 1, 3); // outside the list: nothing
    EXPECT_EQ(QStringLiteral("two"), list.topLevelItem(1)->text(0));
}

TEST(GuiListControls, TaskIconsAreDistinctStatesThenSupportiveIcons) {
    const plat::ImageList icons = plat::MakeTaskIconList();
    ASSERT_EQ(TaskStateImageCount + SupportiveImageCount, icons.Count());
    QSet<QByteArray> seen;
    for (int i = 0; i < icons.Count(); ++i) {
        const QImage image = icons.Pixmap(i).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(QSize(16, 16), image.size()) << i;
        // Pixels are collected in one common format, so two icons that look alike would leave the
        // set smaller than the list.
        seen.insert(
            QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(icons.Count(), seen.size());
    // Supportive icon 0 ("Blank") shows nothing.
    const QImage blank = icons.Pixmap(IconImageIndex(0)).toImage();
    EXPECT_EQ(0, qAlpha(blank.pixel(8, 8)));
}

} // namespace
