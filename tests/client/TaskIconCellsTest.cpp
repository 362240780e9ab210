/*
 * Checks the rules for changing a task's state and the icon cells from which a state is picked.
 * The state tests go through State(), which turns a name into its index in TaskStateNames, so the
 * tables stay readable. The cell tests cover one cell, then a row of cells selected by index, then
 * the mapping from a grid position to a cell index.
 */
#include "client/tasks/srcTaskIcons.h"
#include "foundation/TaskStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// The position in TaskStateNames is the state's number. An unknown name fails the expectation, but
// the function still returns, with the size of the list.
int State(std::string_view name) {
    const auto it = std::find(TaskStateNames.begin(), TaskStateNames.end(), name);
    EXPECT_NE(it, TaskStateNames.end()) << name;
    return static_cast<int>(it - TaskStateNames.begin());
}

} // namespace

TEST(TaskStateRules, StateStageOfEveryKindOfValue) {
    struct Case {
        int state;
        int stage;
    };
    const Case cases[] = {
        { State("I - To-Do"), 0 },
        { State("IV - On Hold"), 5 },
        { State("III - Signed I"), 2 },
        { State("Not Used"), 24 },
        { State("None"), 27 },
        { 28, -7 },
        { -1, -7 },
        { 255, -7 },
    };
    for (const Case& c : cases) {
        // -7 is the caller's own fallback, returned for numbers that no state has; being negative,
        // it cannot be mistaken for a stage in the table.
        EXPECT_EQ(StateStage(c.state, -7), c.stage) << c.state;
    }
}

TEST(TaskStateRules, FreeChangesStayInsideTheirPairOfStages) {
    struct Case {
        const char* from;
        const char* to;
        bool free;
    };
    const Case cases[] = {
        { "I - To-Do", "III - Review", true },
        { "IV - Review", "I - To-Do", true },
        { "II - Review", "II - Review", true },
        { "II - Signed II", "IV - Complete", true },
        { "III - Complete", "I - Signed II", true },
        { "I - Review", "I - Signed II", false },
        { "I - Complete", "II - To-Do", false },
        { "I - Signed I", "I - Signed I", false },
        { "II - Signed I", "II - Review", false },
        { "I - On Hold", "I - On Hold", false },
        { "I - To-Do", "III - On Hold", false },
        { "Not Used", "I - To-Do", false },
        { "I - Review", "Delete", false },
        { "Finished", "Finished", false },
        { "None", "II - Complete", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFreeStateChange(State(c.from), State(c.to)), c.free)
            << c.from << " -> " << c.to;
    }
    // Values no state has are never free, whatever the other side.
    EXPECT_FALSE(IsFreeStateChange(28, State("I - To-Do")));
    EXPECT_FALSE(IsFreeStateChange(State("I - Review"), -6));
}

TEST(IconCells, ADisabledCellIsNeverSelected) {
    TIconCell cell;
    EXPECT_TRUE(cell.Enabled());
    EXPECT_FALSE(cell.Selected());
    cell.SetSelected(true);
    // Disabling drops the selection instead of hiding it, and the SetSelected call that follows is
    // ignored while the cell is disabled.
    cell.SetEnabled(false);
    EXPECT_FALSE(cell.Selected());
    cell.SetSelected(true);
    EXPECT_FALSE(cell.Selected());
    cell.SetEnabled(true);
    EXPECT_FALSE(cell.Selected()); // enabling again does not bring the selection back
    cell.SetSelected(true);
    EXPECT_TRUE(cell.Selected());
}

TEST(IconCells, SelectionQueriesSeeOnlySelectableCellsInRange) {
    TIconCells cells(27);
    EXPECT_EQ(cells.Count(), 27);
    EXPECT_EQ(cells.FirstSelected(), -1);
    cells.GetCell(3)->SetEnabled(false);
    // The old entry 99 must be gone afterwards: GetSelectedIndexes replaces the list and does not
    // append to it.
    std::vector<int> list { 99 };
    // Cell 3 is disabled and -1 and 27 lie outside 0 to 26, so only 26 and 5 are taken; they are
    // read back in ascending order.
    cells.SelectIndexes({ 26, 3, -1, 27, 5 });
    cells.GetSelectedIndexes(list);
    EXPECT_EQ(list, (std::vector<int> { 5, 26 }));
    EXPECT_EQ(cells.SelectedCount(), 2);
    EXPECT_EQ(cells.FirstSelected(), 5);
    EXPECT_EQ(cells.GetCell(27), nullptr);
    EXPECT_EQ(cells.GetCell(-1), nullptr);

    cells.DisableAll();
    EXPECT_EQ(cells.SelectedCount(), 0);
    // Also enables cell 3, which was disabled on its own before, so it can now be selected.
    cells.EnableAll();
    cells.SelectIndexes({ 3 });
    EXPECT_EQ(cells.FirstSelected(), 3);
    cells.DeselectAll();
    cells.GetSelectedIndexes(list);
    EXPECT_TRUE(list.empty());
    cells.Clear();
    EXPECT_EQ(cells.Count(), 0);
}

TEST(IconCells, CellIndexesOfBothGrids) {
    struct Case {
        int col;
        int row;
        int status;
        int supportive;
    };
    // The supportive grid counts row * 7 + col: column 1, row 1 gives 8. The status grid counts
    // row * 6 + col in its first six columns, so the same place gives 7, and its seventh column
    // holds 24 + row.
    const Case cases[] = {
        { 0, 0, 0, 0 },
        { 5, 0, 5, 5 },
        { 6, 0, 24, 6 },
        { 1, 1, 7, 8 },
        { 5, 3, 23, 26 },
        { 6, 3, 27, -1 }, // the supportive grid's last place holds no icon
        { 7, 0, -1, -1 },
        { 0, 4, -1, -1 },
        { -1, 0, -1, -1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TfrTaskIcons::StatusCellIndex(c.col, c.row), c.status) << c.col << "," << c.row;
        EXPECT_EQ(TfrTaskIcons::SupportiveCellIndex(c.col, c.row), c.supportive)
            << c.col << "," << c.row;
    }
}
