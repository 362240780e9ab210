/*
 * Checks how TMemoProc drives the widgets around the memo windows: the pane's tabs and splitter,
 * the popup menu, the list column's width and the stepping down of windows that stay on top. The
 * first test hands local widgets to its own TMemoProc through SetPane; the others sign in first
 * and work on the fixture's proc_ and list_.
 */
#include "platform/ui/ZQSpliter.h"
#include "tests/client/MemoFixture.h"

#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

using namespace memotest;

namespace {

class GuiMemoPaneTest : public MemoSession { };

} // namespace

TEST_F(GuiMemoPaneTest, PaneShowsTheTwoTabsAndTheWindowButtonsOnlyWhenVisible) {
    QWidget window;
    QStackedWidget pages(&window);
    pages.resize(200, 100);
    TZqSplitter splitter(&window);
    splitter.SetAlign(plat::alBottom);
    splitter.SetActiveControl(&pages);
    QTabBar tabs(&window);
    QToolButton search(&window);
    QToolButton coordinate(&window);
    // Declared after the widgets it is given, so it is destroyed before them.
    TMemoProc proc(ClientConfig.get());
    proc.SetPane({ &list_, &pages, &splitter, &tabs, &search, &coordinate, &window });
    // ShowMemoPane(true) has to clear this tab first, or the count would be 3.
    tabs.addTab(QStringLiteral("left over"));

    proc.ShowMemoPane(true);
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("Coordinate"));
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("Memo"));
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_FALSE(splitter.isHidden());
    EXPECT_FALSE(search.isHidden());

    proc.ShowMemoPane(false);
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_TRUE(splitter.isHidden());
    EXPECT_TRUE(splitter.Collapsed());
    EXPECT_TRUE(search.isHidden());
    EXPECT_TRUE(coordinate.isHidden());
}

TEST_F(GuiMemoPaneTest, MenuOffersRowItemsOnlyOverARow) {
    ASSERT_TRUE(SignIn());
    list_.resize(300, 200);
    list_.show();
    const QPoint onRow = list_.visualItemRect(list_.topLevelItem(0)).center();
    // Three rows of 16 pixels end at about 48, so a point at height 190 is below the last one.
    const QPoint below(10, 190);
    // The row comes first, so the second pass shows that the items are disabled again and not just
    // left as they began.
    for (const auto& [at, enabled] : { std::pair { onRow, true }, std::pair { below, false } }) {
        SCOPED_TRACE(enabled);
        proc_->PopupMemoMenu(at);
        for (QAction* item : { proc_->piDeleteMemo, proc_->piOpenMemo, proc_->piCloseMemo }) {
            EXPECT_EQ(item->isEnabled(), enabled);
        }
        EXPECT_TRUE(proc_->piNewMemo->isEnabled());
        EXPECT_TRUE(proc_->piReloadMemo->isVisible());
        EXPECT_FALSE(proc_->piDropMoveUp->isVisible());
        proc_->popMemo->hide();
    }
}

TEST_F(GuiMemoPaneTest, ColumnFillsTheListLessTheScrollBarWhenRowsOverflow) {
    ClientConfig->ScrollBarWidth = 17;
    ASSERT_TRUE(SignIn());
    list_.resize(300, 200);
    list_.show();
    proc_->FitMemoColumn();
    // The rows fit into 200 pixels, so no scroll bar is taken off, just the fixed 4: 300 - 4. Once
    // they overflow, the bar's 17 go too, which leaves 279.
    EXPECT_EQ(list_.columnWidth(0), 296);
    list_.resize(300, 40); // three rows of 16 pixels no longer fit
    proc_->FitMemoColumn();
    EXPECT_EQ(list_.columnWidth(0), 300 - 17 - 4);
}

// Boxes inside the options dialog suspend again: only the outermost pair changes styles.
TEST_F(GuiMemoPaneTest, MemoWindowsStepDownForBoxesAndComeBack) {
    ASSERT_TRUE(SignIn());
    TMemoHead* memo = MemoNamed("Plan week");
    // Set before the window is opened, so that it comes up staying on top; a new memo does so
    // without being told.
    memo->OnTop = true;
    proc_->OpenMemo(memo);
    ASSERT_TRUE(Settle());
    TfrmMemo* window = memo->Window;
    TfrmMemo* fresh = proc_->NewMemo();
    ASSERT_TRUE(window->StaysOnTop());
    ASSERT_TRUE(fresh->StaysOnTop());
    proc_->SuspendMemoWindowsOnTop(true);
    proc_->SuspendMemoWindowsOnTop(true);
    EXPECT_FALSE(window->StaysOnTop());
    EXPECT_FALSE(fresh->StaysOnTop());
    // Two suspends are open. This release leaves one, so the windows stay down until the second
    // release.
    proc_->SuspendMemoWindowsOnTop(false);
    EXPECT_FALSE(window->StaysOnTop());
    proc_->SuspendMemoWindowsOnTop(false);
    EXPECT_TRUE(window->StaysOnTop());
    EXPECT_TRUE(fresh->StaysOnTop());
}
