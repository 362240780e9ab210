/*
 * Drives the icon chooser with real mouse and key events and compares the selected icon numbers,
 * the change events and the drawn pixels. IconFrame wraps a frame with one of its two grids shown,
 * and its helpers act on whichever grid that is. The status page counts six icons to a row and
 * puts 24 to 27 in a seventh column, while the supportive page counts straight through seven
 * columns and ends at 26. User input reports a change through OnChange, whereas calls that set the
 * selection do not.
 */
#include "client/tasks/srcTaskIcons.h"
#include "platform/ui/TaskIcons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <vector>

namespace {

using Icons = std::vector<int>;

// The offset of half a cell keeps the point away from the borders, so it stays clearly inside one
// cell. Column and row count from 0.
QPoint Centre(int col, int row) {
    return { col * TfrTaskIcons::CellSize + TfrTaskIcons::CellSize / 2,
        row * TfrTaskIcons::CellSize + TfrTaskIcons::CellSize / 2 };
}

// A frame on the given page, shown, counting its OnChange calls and their senders.
class IconFrame {
public:
    // Initialize drops the event handlers, so OnChange has to be set after it. The frame is given
    // the address of the image list, which is why images is declared before frame and outlives it.
    explicit IconFrame(bool multiSelect, int page = TfrTaskIcons::StatusPage) {
        frame.Initialize(page, &images, multiSelect);
        frame.OnChange = [this](QObject* sender) { senders.push_back(sender); };
        frame.show();
    }

    // The grid is looked up on each call, so the helpers follow a later SetIconPage.
    TDrawGrid* Grid() const {
        return frame.GetIconPage() == TfrTaskIcons::StatusPage ? frame.dgStatus
                                                               : frame.dgSupportive;
    }
    Icons Selected() const {
        // The list starts with a number that is no icon. If GetSelectedIcons added to the list
        // instead of replacing it, -5 would show up in every comparison.
        Icons list { -5 };
        frame.GetSelectedIcons(list);
        return list;
    }
    void Click(int col, int row, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseClick(Grid(), Qt::LeftButton, keys, Centre(col, row));
    }
    // Press on one cell, move over the others, release on the last.
    void Drag(const std::vector<QPoint>& cells, Qt::KeyboardModifiers keys = {}) {
        QTest::mousePress(Grid(), Qt::LeftButton, keys, Centre(cells[0].x(), cells[0].y()));
        for (size_t i = 1; i < cells.size(); ++i) {
            MoveHeld(Centre(cells[i].x(), cells[i].y()), keys);
        }
        QTest::mouseRelease(
            Grid(), Qt::LeftButton, keys, Centre(cells.back().x(), cells.back().y()));
    }
    // The event is built by hand because a move during a drag must carry the held left button in
    // its button state, while no button caused the event itself. sendEvent delivers it before
    // returning, so the result can be checked at once.
    void MoveHeld(QPoint pos, Qt::KeyboardModifiers keys = {}) {
        QMouseEvent move(
            QEvent::MouseMove, pos, Grid()->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, keys);
        QApplication::sendEvent(Grid(), &move);
    }
    void Key(int key) { QTest::keyClick(Grid(), static_cast<Qt::Key>(key)); }
    QColor PixelOf(int col, int row, QPoint offset) const {
        // Each call paints the grid anew into an image, so the pixel shows the state of this
        // moment.
        const QImage image = Grid()->grab().toImage();
        return image.pixelColor(QPoint(col, row) * TfrTaskIcons::CellSize + offset);
    }
    // Whether anything but white is drawn in the cell's icon area.
    bool ShowsIcon(int col, int row) const {
        const QImage image = Grid()->grab().toImage();
        // The square from 4 to 20 leaves out the rim of the cell, where the focus frame and the
        // grey line of the special column are drawn and would pass for an icon.
        for (int y = 4; y < 21; ++y) {
            for (int x = 4; x < 21; ++x) {
                const QPoint p = QPoint(col, row) * TfrTaskIcons::CellSize + QPoint(x, y);
                if (image.pixelColor(p) != QColor(Qt::white)) {
                    return true;
                }
            }
        }
        return false;
    }

    plat::ImageList images = plat::MakeTaskIconList();
    TfrTaskIcons frame;
    std::vector<QObject*> senders;
};

} // namespace

TEST(GuiTaskIcons, ClickSelectsExactlyTheClickedIcon) {
    for (const bool multi : { false, true }) {
        SCOPED_TRACE(multi ? "multi" : "single");
        IconFrame f(multi);
        f.Click(1, 0);
        EXPECT_EQ(f.Selected(), Icons { 1 });
        // Column 6 starts at 24, so row 2 gives 24 + 2 = 26. The click also replaces the 1
        // selected before, in multi mode too.
        f.Click(6, 2); // the special column: "Finished"
        EXPECT_EQ(f.Selected(), Icons { 26 });
        EXPECT_EQ(f.frame.GetStatusIcon(), 26);
        // The sender is the grid that was clicked, not the frame around it.
        EXPECT_EQ(f.senders, (std::vector<QObject*> { f.frame.dgStatus, f.frame.dgStatus }));
    }
}

TEST(GuiTaskIcons, CtrlClickAddsAndRemovesSingleIcons) {
    for (const bool multi : { false, true }) {
        SCOPED_TRACE(multi ? "multi" : "single");
        IconFrame f(multi, TfrTaskIcons::SupportivePage);
        f.Click(0, 0);
        f.Click(2, 3, Qt::ControlModifier);
        f.Click(5, 1, Qt::ControlModifier);
        // On this page a cell's number is row * 7 + column: (2,3) is 23 and (5,1) is 12. The list
        // comes in ascending order, not in the order of the clicks.
        EXPECT_EQ(f.Selected(), (Icons { 0, 12, 23 }));
        f.Click(2, 3, Qt::ControlModifier);
        f.Click(0, 0, Qt::ControlModifier);
        EXPECT_EQ(f.Selected(), Icons { 12 });
        EXPECT_EQ(f.frame.GetSupportiveIcon(), 12);
        // Ctrl+click on the only selected icon leaves the page without selection.
        f.Click(5, 1, Qt::ControlModifier);
        EXPECT_EQ(f.Selected(), Icons {});
        EXPECT_FALSE(f.frame.HasSelection());
        EXPECT_EQ(f.frame.GetSupportiveIcon(), -1);
        // Six clicks so far gave one change each, including those that only removed an icon.
        EXPECT_EQ(f.senders.size(), 6u);
        // The place without an icon takes no selection.
        f.Click(6, 3);
        EXPECT_EQ(f.Selected(), Icons {});
    }
}

TEST(GuiTaskIcons, DragSelectsTheRectangleOnlyInMultiMode) {
    struct Case {
        const char* name;
        bool multi;
        Qt::KeyboardModifiers keys;
        Icons before; // selected by a click first
        Icons after;
    };
    // The drag runs from (0,0) to (2,1), which spans the numbers 0 to 2 and 6 to 8. Without Ctrl
    // that rectangle replaces the 20. With Ctrl each cell in it is switched over, so the 7
    // selected before drops out and the other five come in.
    const Case cases[] = {
        { "single: the cell of the release", false, {}, { 20 }, { 8 } },
        { "multi: the whole rectangle", true, {}, { 20 }, { 0, 1, 2, 6, 7, 8 } },
        { "multi with Ctrl: the rectangle toggles", true, Qt::ControlModifier, { 7 },
            { 0, 1, 2, 6, 8 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IconFrame f(c.multi);
        // The earlier selection is set by a call, which fires no change, so the one sender counted
        // below belongs to the drag.
        f.frame.SetSelectedIcons(c.before);
        f.Drag({ { 0, 0 }, { 1, 1 }, { 2, 1 } }, c.keys);
        EXPECT_EQ(f.Selected(), c.after);
        EXPECT_EQ(f.senders.size(), 1u); // one change, at the release
    }
}

TEST(GuiTaskIcons, CellsUnderADragShowGreyUntilTheRelease) {
    IconFrame f(true);
    const QPoint corner(2, 2); // inside the cell, off its focus frame and its icon
    QTest::mousePress(f.Grid(), Qt::LeftButton, {}, Centre(0, 0));
    // The pointer jumps from column 0 to column 2 without touching column 1. That cell must turn
    // grey all the same, as the rectangle is taken from its corners and not from the path.
    f.MoveHeld(Centre(2, 0));
    EXPECT_EQ(f.PixelOf(1, 0, corner), QColor(224, 224, 224));
    EXPECT_EQ(f.PixelOf(3, 0, corner), QColor(Qt::white));
    QTest::mouseRelease(f.Grid(), Qt::LeftButton, {}, Centre(2, 0));
    // After the release the cell shows the selection colour instead of the grey.
    EXPECT_EQ(f.PixelOf(1, 0, corner), QColor(0, 102, 151));
    EXPECT_EQ(f.PixelOf(3, 0, corner), QColor(Qt::white));
    // The special column is set apart by a grey line.
    EXPECT_EQ(f.PixelOf(6, 1, QPoint(0, 12)), QColor(128, 128, 128));
    EXPECT_EQ(f.PixelOf(6, 1, QPoint(1, 12)), QColor(128, 128, 128));
    // The neighbouring column has no such line, so its left edge stays white.
    EXPECT_EQ(f.PixelOf(5, 1, QPoint(0, 12)), QColor(Qt::white));
}

TEST(GuiTaskIcons, NavigationKeysSelectTheCurrentCellOnRelease) {
    IconFrame f(false);
    f.Click(0, 0);
    struct Step {
        int key;
        Icons selected;
    };
    // Each step starts from the cell of the step before. From 1, Down adds a row of six and gives
    // 7; End goes to the last column of row 1, which is 24 + 1 = 25; PageDown goes to the last
    // row, 27; Home to the first column of that row, 18; and PageUp back to the top, 0.
    const Step steps[] = {
        { Qt::Key_Right, { 1 } },
        { Qt::Key_Down, { 7 } },
        { Qt::Key_End, { 25 } }, // "Delete", in the special column
        { Qt::Key_PageDown, { 27 } },
        { Qt::Key_Home, { 18 } },
        { Qt::Key_PageUp, { 0 } },
        { Qt::Key_Left, { 0 } }, // stays at the edge, still a change
        { Qt::Key_A, { 0 } },
    };
    // The click on the first cell already counted as one change.
    size_t changes = 1;
    for (const Step& s : steps) {
        f.Key(s.key);
        EXPECT_EQ(f.Selected(), s.selected) << s.key;
        // A letter key is no navigation key, so it changes neither the selection nor the count.
        if (s.key != Qt::Key_A) {
            ++changes;
        }
        EXPECT_EQ(f.senders.size(), changes) << s.key;
    }
}

TEST(GuiTaskIcons, ChangesMadeByCodeFireNoChange) {
    IconFrame f(true);
    f.frame.SetStatusIcon(5);
    f.frame.SetSupportiveIcon(26);
    EXPECT_EQ(f.frame.GetStatusIcon(), 5);
    EXPECT_EQ(f.frame.GetSupportiveIcon(), 26);
    // Out of range: the page is left without selection.
    f.frame.SetStatusIcon(28);
    f.frame.SetSupportiveIcon(-1);
    EXPECT_EQ(f.frame.GetStatusIcon(), -1);
    EXPECT_EQ(f.frame.GetSupportiveIcon(), -1);
    // Numbers out of range are skipped one by one: 40 is dropped and its neighbours 3 and 9 are
    // still selected.
    f.frame.SetSelectedIcons({ 3, 40, 9 });
    EXPECT_EQ(f.Selected(), (Icons { 3, 9 }));
    EXPECT_EQ(f.frame.SelectedCount(), 2);
    f.frame.SetSupportiveIcon(4);
    f.frame.ClearSelection();
    EXPECT_EQ(f.frame.GetStatusIcon(), -1);
    EXPECT_EQ(f.frame.GetSupportiveIcon(), -1);
    EXPECT_TRUE(f.senders.empty());
}

TEST(GuiTaskIcons, QueriesReadTheShownPageOnly) {
    IconFrame f(true);
    f.frame.SetStatusIcon(13);
    f.frame.SetSupportiveIcon(2);
    // Both pages hold a selection at this point, since setting a single icon leaves the other page
    // alone.
    EXPECT_EQ(f.Selected(), Icons { 13 });
    f.frame.SetIconPage(TfrTaskIcons::SupportivePage);
    EXPECT_EQ(f.frame.GetIconPage(), TfrTaskIcons::SupportivePage);
    EXPECT_EQ(f.Selected(), Icons { 2 });
    // 27 exists on the status page but not on the supportive one, so only 26 is taken.
    f.frame.SetSelectedIcons({ 26, 27 });
    EXPECT_EQ(f.Selected(), Icons { 26 });
    // Setting the shown page's selection cleared the other page too.
    EXPECT_EQ(f.frame.GetStatusIcon(), -1);
}

TEST(GuiTaskIcons, ReviewOnlyLeavesCells1_7_13_19Selectable) {
    IconFrame f(true);
    f.frame.DisableStatusIcons();
    f.frame.EnableReviewIcons();
    // The drag covers the whole grid, so whatever is not selected afterwards is a cell that takes
    // no selection.
    f.Drag({ { 0, 0 }, { 6, 3 } });
    EXPECT_EQ(f.Selected(), (Icons { 1, 7, 13, 19 }));
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 7; ++col) {
            // Disabled cells draw no icon either. Only column 1 does, which holds 1, 7, 13 and 19.
            EXPECT_EQ(f.ShowsIcon(col, row), col == 1) << col << "," << row;
        }
    }
    // The enabling calls add up: together with the review icons they open the columns 0, 1, 3 and
    // 4, while 2, 5 and the special column stay closed.
    f.frame.EnableToDoIcons();
    f.frame.EnableSignedIIIcons();
    f.frame.EnableCompleteIcons();
    f.Drag({ { 0, 0 }, { 6, 3 } });
    EXPECT_EQ(f.Selected(), (Icons { 0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22 }));
    f.frame.EnableStatusIcons();
    // A click in the special column shows that EnableStatusIcons opened it again.
    f.Click(6, 3);
    EXPECT_EQ(f.Selected(), Icons { 27 });
}

TEST(GuiTaskIcons, DimmedIconsAreDrawnFaded) {
    IconFrame f(false);
    const QImage plain = f.Grid()->grab().toImage();
    f.frame.SetDimmed(true);
    EXPECT_TRUE(f.frame.Dimmed());
    EXPECT_NE(f.Grid()->grab().toImage(), plain);
    f.frame.SetDimmed(false);
    // The picture has to match the first one exactly, so dimming must not alter the images for
    // good.
    EXPECT_EQ(f.Grid()->grab().toImage(), plain);
}

TEST(GuiTaskIcons, HintNamesTheCellUnderTheMouse) {
    IconFrame f(false);
    struct Step {
        QPoint pos;
        const char* hint;
    };
    const Step status[] = {
        { Centre(1, 0), "I - Review" },
        { Centre(1, 0) + QPoint(3, 3), "I - Review" },
        { Centre(6, 3), "None" },
        { Centre(5, 2), "III - On Hold" },
    };
    for (const Step& s : status) {
        QTest::mouseMove(f.Grid(), s.pos);
        EXPECT_EQ(f.frame.dgStatus->toolTip().toStdString(), s.hint);
    }
    f.frame.SetIconPage(TfrTaskIcons::SupportivePage);
    QTest::mouseMove(f.Grid(), Centre(0, 0));
    EXPECT_EQ(f.frame.dgSupportive->toolTip().toStdString(), "Blank");
    QTest::mouseMove(f.Grid(), Centre(6, 3));
    // The last place of this page has no icon, so the hint is emptied instead of keeping "Blank"
    // from the cell before.
    EXPECT_EQ(f.frame.dgSupportive->toolTip().toStdString(), "");
}

TEST(GuiTaskIcons, DoubleClickOnEitherGridReachesTheEvent) {
    IconFrame f(false);
    std::vector<QObject*> clicked;
    f.frame.OnDblClick = [&](QObject* sender) { clicked.push_back(sender); };
    // As a pointer gives it: a click, then the second press as a double click, its release.
    const auto doubleClick = [&] {
        QTest::mouseClick(f.Grid(), Qt::LeftButton, {}, Centre(2, 2));
        QTest::mouseDClick(f.Grid(), Qt::LeftButton, {}, Centre(2, 2));
        QTest::mouseRelease(f.Grid(), Qt::LeftButton, {}, Centre(2, 2));
    };
    doubleClick();
    f.frame.SetIconPage(TfrTaskIcons::SupportivePage);
    doubleClick();
    EXPECT_EQ(clicked, (std::vector<QObject*> { f.frame.dgStatus, f.frame.dgSupportive }));
    // A double click still selects its cell: row 2 and column 2 give 2 * 7 + 2 = 16 on the
    // supportive page.
    EXPECT_EQ(f.Selected(), Icons { 16 });
    // Initialize forgets both events.
    f.frame.Initialize(TfrTaskIcons::StatusPage, &f.images, false);
    EXPECT_FALSE(f.frame.OnChange);
    EXPECT_FALSE(f.frame.OnDblClick);
}

TEST(GuiTaskIcons, AfterFreeCellsTheFrameIsInert) {
    IconFrame f(true);
    // An icon is selected first, so the checks below show that FreeCells takes the selection with
    // it.
    f.frame.SetStatusIcon(3);
    f.frame.FreeCells();
    f.Click(1, 1);
    f.Key(Qt::Key_Right);
    QTest::mouseMove(f.Grid(), Centre(2, 2));
    f.Grid()->grab(); // paints without cells
    EXPECT_TRUE(f.senders.empty());
    EXPECT_FALSE(f.frame.HasSelection());
    EXPECT_EQ(f.frame.GetStatusIcon(), -1);
    EXPECT_EQ(f.Selected(), Icons {});
    // Calls that select or enable cells must also do nothing without cells, so the count stays at
    // 0.
    f.frame.SetSelectedIcons({ 1 });
    f.frame.DisableStatusIcons();
    f.frame.EnableReviewIcons();
    EXPECT_EQ(f.frame.SelectedCount(), 0);
}
