/*
 * Runs the formula grid's process over a tree of containers made up for the test. The classes,
 * rows and global formulas go into the host's tree, Activate builds the grids from it, and the
 * tests then drag, type, paste, copy or paint and read the cells back. A data grid column is a
 * visible field and a row is a tree node, while the summary grid starts with two heading rows, so
 * its formulas begin at row 2. Edits in the data grid have to reach the calculated fields, the
 * summaries and the global list. After later changes to the tree the process must be told, by
 * FollowRows, Rebuild or SelectFromTree.
 */
#include "platform/ui/ColorValue.h"
#include "tests/client/FormulaGridFixtures.h"
#include "tests/client/NetTransferSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>

namespace {

using formulatest::FieldSpec;
using formulatest::FormulaSetup;

constexpr uint16_t IntKind = ffkInteger;
constexpr uint16_t FloatKind = ffkFloat;
constexpr uint16_t TextKind = ffkText;
constexpr uint16_t CalcKind = ffkCalculation;

// Class "Design" of group "Work": Hours, Note, a hidden Rate and the calculated Cost; rows
// 0, 1 (collapsed) and 3 carry values, row 2 has no class.
void MakeSample(FormulaSetup& s) {
    s.host.tree.AddClass("Design", "Work",
        { { "Hours", IntKind, "", { { "Sum", "SUM($COL)" }, { "Max", "MAX($COL)" } } },
            { "Note", TextKind }, { "Rate", FloatKind, "", {}, true },
            { "Cost", CalcKind, "${Hours}*2", { { "Sum", "SUM($COL)" } } } });
    // Values are one text in field order, each closed by a semicolon and the hidden Rate included:
    // Hours 2, Note "a", Rate 1.5. Cost is last and left out, as it is worked out from Hours.
    s.host.tree.Add(1, "Design", "2;a;1.5;");
    s.host.tree.Add(2, "Design", "3;b;;", true);
    s.host.tree.Add(3, "", "");
    s.host.tree.Add(4, "Design", "5;c;;");
    // Reads a summary and not a field: the Hours sum is 2 + 3 + 5 = 10, so this gives 20.
    s.host.tree.AddGlobal("Twice", "${Work.Hours.Sum}*2");
    // Comes last because the grids are built from what the tree holds at this moment.
    s.process->Activate();
}

// Rows count from the top of the summary grid with its headings, so in the sample Sum is row 2 and
// Max row 3. The cast is unchecked: name only cells that hold a formula.
TFormulaCell* SummaryAt(FormulaSetup& s, int col, int row) {
    return static_cast<TFormulaCell*>(s.summary->Object(col, row));
}

TEST(GuiFormulaGrid, LayoutFollowsTheTreeAndTheVisibleFields) {
    FormulaSetup s;
    MakeSample(s);
    // Hours, Note, Cost: the hidden Rate has no column.
    ASSERT_EQ(s.summary->ColCount(), 3);
    EXPECT_EQ(s.data->ColCount(), 3);
    EXPECT_EQ(s.summary->Cell(0, 1), "Hours");
    EXPECT_EQ(s.summary->Cell(2, 1), "Cost");
    EXPECT_EQ(s.summary->Cell(0, 0), "Design");
    EXPECT_EQ(s.summary->RowCount(), 7); // two formulas at most, but never fewer than 7
    // Every tree node has its row; the collapsed one keeps it at height 0.
    ASSERT_EQ(s.data->RowCount(), 4);
    EXPECT_EQ(s.data->RowHeight(1), 0);
    EXPECT_GT(s.data->RowHeight(0), 0);
    EXPECT_EQ(s.data->Cell(0, 3), "5");
    // Row 2 has no class and so no value object. Code that walks the rows has to expect null here.
    EXPECT_EQ(s.data->Object(0, 2), nullptr);
    // Column 2 is Cost, although it is the fourth field: both the grid and ValueCell count visible
    // fields only.
    EXPECT_EQ(s.data->Cell(2, 0), s.process->ValueCell(2, 0)->GetDisplayText());
    // 2 + 3 + 5: the collapsed row counts although it cannot be seen. Cost below is twice each
    // value, 4 + 6 + 10.
    EXPECT_DOUBLE_EQ(SummaryAt(s, 0, 2)->Total.Value, 10);
    EXPECT_DOUBLE_EQ(SummaryAt(s, 2, 2)->Total.Value, 20);
    EXPECT_FALSE(s.controls.pnlFormulaTab->isHidden());
    // Filling the cells while building must not pass for an edit.
    EXPECT_FALSE(s.process->IsModified());
    ASSERT_EQ(s.controls.lvGlobal->topLevelItemCount(), 1);
    EXPECT_EQ(s.controls.lvGlobal->topLevelItem(0)->text(0), "Twice");
}

TEST(GuiFormulaGrid, SummaryRowsGrowWithTheMostFormulas) {
    FormulaSetup s;
    std::vector<std::pair<std::string, std::string>> six;
    for (int i = 0; i < 6; ++i) {
        six.emplace_back("F" + std::to_string(i), "SUM($COL)");
    }
    six.emplace_back("Hidden", "1"); // hidden formulas take no row
    s.host.tree.AddClass("Design", "Work", { { "Hours", IntKind, "", six } });
    s.host.tree.Add(1, "Design", "1");
    s.process->Activate();
    // The list has seven entries, and with the two heading rows that makes 9, above the minimum of
    // 7.
    ASSERT_EQ(s.summary->RowCount(), 9); // 7 shown formulas + 2
}

TEST(GuiFormulaGrid, TreeWithoutFieldGroupsShowsNoPanel) {
    FormulaSetup s;
    // A class without fields, one node with a class that was never added and one with none:
    // nothing here yields a column. The grid still counts as built and keeps a row for each node,
    // but the panel stays hidden.
    s.host.tree.AddClass("Plain", "", {});
    s.host.tree.Add(1, "Unknown", "1;2");
    s.host.tree.Add(2, "", "");
    s.process->Activate();
    EXPECT_TRUE(s.process->IsBuilt());
    EXPECT_TRUE(s.controls.pnlFormulaTab->isHidden());
    EXPECT_EQ(s.data->RowCount(), 2);
    EXPECT_EQ(s.data->ColCount(), 0);
}

TEST(GuiFormulaGrid, DragsSelectAndUnselectAndTheTreeFollows) {
    FormulaSetup s;
    MakeSample(s);
    TFormulaCell& sum = *SummaryAt(s, 0, 2);

    // Rectangles are in cells, column before row. Built from two points, both corners belong to
    // it, so this is column 0 from row 0 to row 3.
    s.Drag(QRect(QPoint(0, 0), QPoint(0, 3)));
    EXPECT_DOUBLE_EQ(sum.Selected.Value, 10);
    EXPECT_TRUE(s.host.tree.nodes[0].selected);
    EXPECT_TRUE(s.host.tree.nodes[3].selected);
    // Inside the dragged rectangle, but this row has no value cell to select, so its node stays
    // unselected.
    EXPECT_FALSE(s.host.tree.nodes[2].selected);

    // A plain drag replaces the selection.
    s.Drag(QRect(0, 3, 1, 1));
    EXPECT_DOUBLE_EQ(sum.Selected.Value, 5);
    EXPECT_FALSE(s.host.tree.nodes[0].selected);

    // A Ctrl-drag adds cells, and over selected cells takes them away.
    s.Drag(QRect(0, 0, 1, 1), true);
    // 5 from row 3 plus the 2 added from row 0.
    EXPECT_DOUBLE_EQ(sum.Selected.Value, 7);
    // Ctrl toggles each cell by its own state: rows 0 and 3 were selected and go off, while row 1
    // comes on and leaves its 3 as the sum.
    s.Drag(QRect(QPoint(0, 0), QPoint(0, 3)), true);
    EXPECT_FALSE(s.process->ValueCell(0, 0)->Selected);
    EXPECT_FALSE(s.process->ValueCell(0, 3)->Selected);
    EXPECT_TRUE(s.process->ValueCell(0, 1)->Selected); // unselected before, toggled on
    EXPECT_DOUBLE_EQ(sum.Selected.Value, 3);

    // The grid follows the tree's selection: whole rows.
    for (auto& n : s.host.tree.nodes) {
        n.selected = false;
    }
    // Setting the flag alone does nothing to the grid; it follows when SelectFromTree is called.
    // All three columns of row 3 are then selected, of which Hours gives the 5.
    s.host.tree.nodes[3].selected = true;
    s.process->Selection().SelectFromTree();
    EXPECT_EQ(s.data->Selection(), QRect(QPoint(0, 3), QPoint(2, 3)));
    EXPECT_EQ(s.process->Selection().Count(), 3);
    EXPECT_DOUBLE_EQ(sum.Selected.Value, 5);
}

TEST(GuiFormulaGrid, CtrlShowsSelectedResults) {
    FormulaSetup s;
    MakeSample(s);
    // Only the 2 in row 0 is selected, so "Twice" gives 4 for the selection against 20 for all
    // rows. Different results are needed for the comparison of texts below to mean anything.
    s.Drag(QRect(0, 0, 1, 1));
    QTreeWidgetItem* twice = s.controls.lvGlobal->topLevelItem(0);
    const QString total = twice->text(1);
    s.process->SetShowSelected(true);
    EXPECT_EQ(s.controls.lvGlobal->headerItem()->text(1), "Selected");
    EXPECT_NE(twice->text(1), total);
    s.process->SetShowSelected(false);
    EXPECT_EQ(s.controls.lvGlobal->headerItem()->text(1), "Total");
    EXPECT_EQ(twice->text(1), total);
}

TEST(GuiFormulaGrid, HintsMessagesAndTipsReadAsWritten) {
    FormulaSetup s;
    // The fifth value of a field hides it and the sixth makes it read-only, which is where the
    // hint's "Readonly Field" comes from. "Bad" fails when it is calculated, "Broken" because it
    // names an unknown field.
    s.host.tree.AddClass("Design", "Work",
        { { "Hours", IntKind, "", { { "Sum", "SUM($COL)" }, { "Bad", "1/0" } }, false, true },
            { "Broken", CalcKind, "${Nope}+1" } });
    s.host.tree.Add(1, "Design", "2;");
    s.host.tree.AddGlobal("G", "${Work.Hours.Sum}+1");
    s.host.tree.AddGlobal("Half", "${Work.Hours.Sum}+${Nope.A.B}");
    s.host.tree.AddGlobal("None", "${Nope.A.B}"); // nothing resolved: not listed
    s.host.changeOwners = false;
    s.process->Activate();
    TFormulaCell& sum = *SummaryAt(s, 0, 2);

    // Row 1 is the heading with the field's name, and it has no hint.
    EXPECT_EQ(s.process->UpdateSummaryHint(0, 1), "");
    // Nothing selected: the Selected result's message stands for its value.
    EXPECT_EQ(s.process->UpdateSummaryHint(0, 2).toStdString(),
        "<< Readonly Field >>\r\nName : Hours\r\nType : Integer number\r\n\r\n<< Formula >>\r\n"
        "Sum = SUM($COL)\r\nSelected : No Values\r\nTotal : 2.00");
    // Broken has no formula in this row, so the hint describes just the field and ends with the
    // column's error.
    const QString broken = s.process->UpdateSummaryHint(1, 3);
    EXPECT_TRUE(broken.startsWith("<< Field >>\r\nName : Broken\r\nType : Calculation = "));
    EXPECT_TRUE(broken.endsWith(
        "\r\n\r\n" + QString::fromStdString(s.process->ValueCell(1, 0)->FieldColumn->ErrorText)));

    // The message panel: the column's error alone, then the failing formula.
    EXPECT_FALSE(s.controls.pnlFormulaMsg->isHidden());
    const QStringList lines = s.controls.memoFormulaMsg->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Work.Hours.Bad : "));
    EXPECT_TRUE(lines[1].startsWith("Work.Broken : "));

    QTreeWidgetItem* g = s.controls.lvGlobal->topLevelItem(0);
    // G adds 1 to the Hours sum of 2. With nothing selected the Selected part stays empty, unlike
    // in the summary hint above.
    EXPECT_EQ(s.process->GetGlobalInfoTip(g).toStdString(),
        "Name : G\r\nFormula : ${Work.Hours.Sum}+1\r\n\r\nSelected : \r\nTotal : 3.00");
    EXPECT_EQ(s.process->GetGlobalInfoTip(nullptr), "");
    // A reference error greys the item and is the tip's last part.
    ASSERT_EQ(s.controls.lvGlobal->topLevelItemCount(), 2);
    QTreeWidgetItem* half = s.controls.lvGlobal->topLevelItem(1);
    const QPalette& palette = s.controls.lvGlobal->palette();
    EXPECT_EQ(half->foreground(0).color(), palette.color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(g->foreground(0).color(), palette.color(QPalette::Text));
    // The list item carries the address of its formula cell as a number. It is good only as long
    // as the process keeps that cell.
    const auto* global
        = reinterpret_cast<TGlobalFormulaCell*>(half->data(0, Qt::UserRole).value<quintptr>());
    EXPECT_FALSE(global->ErrorText.empty());
    EXPECT_TRUE(s.process->GetGlobalInfoTip(half).endsWith(
        "\r\n\r\n" + QString::fromStdString(global->ErrorText)));
    // G refers to Work.Hours.Sum, so it is that summary cell which gets marked.
    s.process->HighlightGlobalRefs(g, true);
    EXPECT_TRUE(sum.Highlight);
}

TEST(GuiFormulaGrid, SummaryColourTable) {
    // The colours are blue, green, red from the high byte down: 0x976600 is red 00, green 66, blue
    // 97. The three flags give eight combinations, and the table has them all.
    struct Case {
        bool selectedShown, cellSelected, highlighted;
        int32_t back, text;
    } cases[] = {
        { true, true, true, 0x007706, 0xFFFFFF },
        { true, true, false, 0x976600, 0xFFFFFF },
        { true, false, true, 0xB3FFB7, 0 },
        { true, false, false, 0xFFFFEC, 0 },
        { false, true, true, 0x2020FF, 0xFFFFFF },
        { false, true, false, 0x804000, 0xFFFFFF },
        { false, false, true, 0xC8DDFF, 0 },
        { false, false, false, 0xCDFDFE, 0 },
    };
    // One setup serves all cases, since only the three flags change and each pass sets them anew.
    FormulaSetup s;
    MakeSample(s);
    TFormulaCell& sum = *SummaryAt(s, 0, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.back);
        const TFormulaCellColors colours
            = SummaryFormulaColors(c.selectedShown, c.cellSelected, c.highlighted);
        EXPECT_EQ(colours.Back, c.back);
        EXPECT_EQ(colours.Text, c.text);
        // Painted: the pixel inside the cell is that colour in red, green, blue order.
        s.process->SetShowSelected(c.selectedShown);
        sum.Highlight = c.highlighted;
        QImage image(60, 18, QImage::Format_RGB32);
        QPainter painter(&image);
        s.process->DrawSummaryCell(0, 2, QRect(0, 0, 60, 18), c.cellSelected, painter);
        painter.end();
        // One pixel in from the top right corner of the 60 pixel wide cell, so that a line on the
        // edge is not what gets measured.
        EXPECT_EQ(image.pixelColor(58, 1), plat::ColorFromValue(c.back));
    }
}

TEST(GuiFormulaGrid, ValueCellColours) {
    FormulaSetup s;
    MakeSample(s);
    // Gives row 3 a colour of its own, which shows in the last case but gives way to grey when the
    // cell lies in the grid's rectangle.
    s.host.tree.nodes[3].task->BgColor = 0x0000FF; // red in $BBGGRR
    s.Drag(QRect(0, 0, 1, 1));
    // Two kinds of selection meet here: the value's own, set by the drag above for cell 0,0 only,
    // and gridSelected, which says that the cell lies in the grid's current rectangle. The value's
    // selection shows in both states, only in different blues.
    struct Case {
        const char* name;
        int col, row;
        bool gridSelected;
        QColor back;
    } cases[] = {
        { "selected value in the rectangle", 0, 0, true, QColor(0x00, 0x66, 0x97) },
        { "rectangle without a selected value", 0, 3, true, QColor(0xE9, 0xE9, 0xE9) },
        { "selected value outside", 0, 0, false, QColor(0x00, 0x40, 0x80) },
        { "container's own colour", 0, 3, false, QColor(0xFF, 0x00, 0x00) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(60, 18, QImage::Format_RGB32);
        QPainter painter(&image);
        s.process->DrawDataCell(c.col, c.row, QRect(0, 0, 60, 18), c.gridSelected, painter);
        painter.end();
        EXPECT_EQ(image.pixelColor(58, 1), c.back);
    }
}

TEST(GuiFormulaGrid, ErrorColumnIsStruckOut) {
    FormulaSetup s;
    // Two classes in two groups, each with a calculated field "A". Their headings would come out
    // identical if the second one's formula did not fail.
    s.host.tree.AddClass("Design", "W1", { { "A", CalcKind, "1" } });
    s.host.tree.AddClass("Review", "W2", { { "A", CalcKind, "${Nope}+1" } });
    s.host.tree.Add(1, "Design", "");
    s.host.tree.Add(2, "Review", "");
    s.process->Activate();
    ASSERT_EQ(s.summary->ColCount(), 2);
    // Both names are painted alike but for the strike-out of the column with an error.
    const auto header = [&](int col) {
        QImage image(200, 30, QImage::Format_RGB32);
        QPainter painter(&image);
        s.process->DrawSummaryCell(col, 1, QRect(0, 0, 200, 30), false, painter);
        painter.end();
        return image;
    };
    const QImage good = header(0);
    const QImage bad = header(1);
    EXPECT_NE(good, bad);
}

TEST(GuiFormulaGrid, TypedValuesAreCheckedByFieldKind) {
    struct Case {
        const char* name;
        int col;
        std::string text;
        std::string box;
    } cases[] = {
        { "letter in an integer", 0, "x", "Hours:Not Integer number (ex: 50)\r\n" },
        { "semicolon in a text", 1, "a;b", "Note:Cannot use \";\"\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormulaSetup s;
        MakeSample(s);
        // Has to exist before the value is typed, so that it takes the message box and the test
        // does not wait for a user.
        nettest::BoxAnswerer boxes;
        // Typed text goes to the selected cells, so the target has to be selected first.
        s.Drag(QRect(c.col, 0, 1, 1));
        const QString before = s.data->Cell(c.col, 0);
        s.process->SetSelectedValues(c.text);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.box);
        EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
        // A refused value leaves no trace: the old text stays, and there is nothing to save.
        EXPECT_EQ(s.data->Cell(c.col, 0), before);
        EXPECT_FALSE(s.process->IsModified());
        EXPECT_FALSE(s.controls.btnSaveFormulaGrid->isEnabled());
    }
}

TEST(GuiFormulaGrid, EnterMovesDownExceptInTheLastTwoRows) {
    // With four rows, row 0 moves on to 1, while 2 and 3 are the last two and stay.
    struct Case {
        int row;
        int after;
    } cases[] = { { 0, 1 }, { 2, 2 }, { 3, 3 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        FormulaSetup s;
        MakeSample(s);
        s.data->SelectCell(0, c.row);
        s.Drag(QRect(0, c.row, 1, 1));
        s.process->SetSelectedValues("9");
        EXPECT_EQ(s.data->Row(), c.after);
        // Row 2 has no class, so the typed text finds no cell there and only the position can be
        // checked.
        if (s.process->ValueCell(0, c.row)) {
            EXPECT_EQ(s.data->Cell(0, c.row), "9");
            EXPECT_TRUE(s.process->IsModified());
        }
    }
}

TEST(GuiFormulaGrid, EditsRecalculateRowsAndSummaries) {
    FormulaSetup s;
    MakeSample(s);
    s.Drag(QRect(QPoint(0, 0), QPoint(0, 3)));
    s.process->SetSelectedValues("4");
    // Rows 0 and 3 began with different Hours, so equal Costs show that both were calculated again
    // from the new 4.
    EXPECT_EQ(s.process->ValueCell(2, 0)->GetValue(), s.process->ValueCell(2, 3)->GetValue());
    // Three value cells now hold 4, as row 2 has none: 4 * 3 = 12, and Cost doubles that to 24.
    EXPECT_DOUBLE_EQ(SummaryAt(s, 0, 2)->Total.Value, 12);
    EXPECT_DOUBLE_EQ(SummaryAt(s, 2, 2)->Total.Value, 24);

    // Delete empties every value cell of the rectangle, selected or not.
    s.Drag(QRect(0, 0, 1, 1));
    // Two single cells are selected now, at opposite corners. The rectangle between them takes in
    // columns 0 and 1 over all the rows, and it decides what is emptied.
    s.Drag(QRect(1, 3, 1, 1), true);
    s.process->DeleteSelected();
    for (int col : { 0, 1 }) {
        for (int row : { 0, 1, 3 }) {
            EXPECT_EQ(s.process->ValueCell(col, row)->GetValue(), "") << col << "," << row;
        }
    }
    // The edit is kept apart from the text that came from the tree, which is still there for the
    // emptied cell.
    EXPECT_EQ(s.process->ValueCell(0, 1)->StoredText, "3");
}

// The tree's rows move under a typed value that was not saved: it stays with its container
// in the container's new row, counted in the summaries and saved as that container's.
TEST(GuiFormulaGrid, ATypedValueMovesWithItsContainerWhenTheTreesRowsMove) {
    FormulaSetup s;
    MakeSample(s);
    s.Drag(QRect(0, 3, 1, 1));
    s.process->SetSelectedValues("8");
    // Container 4 goes from row 3 to row 0, container 1 takes row 3, and the collapsed container 2
    // moves from row 1 to row 2.
    std::reverse(s.host.tree.nodes.begin(), s.host.tree.nodes.end());
    s.process->FollowRows();

    ASSERT_NE(s.process->ValueCell(0, 0), nullptr);
    EXPECT_EQ(s.process->ValueCell(0, 0)->Container->No, 4);
    EXPECT_EQ(s.data->Cell(0, 0).toStdString(), "8");
    EXPECT_EQ(s.data->Cell(0, 3).toStdString(), "2");
    EXPECT_EQ(s.data->RowHeight(2), 0);
    // 8 + 3 + 2, with the unsaved 8 in place of the 5 from the tree; Cost is again twice that.
    EXPECT_DOUBLE_EQ(SummaryAt(s, 0, 2)->Total.Value, 13);
    EXPECT_DOUBLE_EQ(SummaryAt(s, 2, 2)->Total.Value, 26);
    EXPECT_TRUE(s.process->IsModified());
    int refused = 0;
    const auto changes = s.process->CollectChanges(refused);
    // Moving rows is not an edit: three of the four containers are in new places or untouched, and
    // only the one typed into is collected.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].Row.TaskNo, 4);
    // The collected text holds the row's values in field order, so Hours comes first.
    EXPECT_EQ(changes[0].Row.Values.substr(0, 2), "8;");
}

TEST(GuiFormulaGrid, PasteIsClippedAndReportsFourErrors) {
    FormulaSetup s;
    MakeSample(s);
    nettest::BoxAnswerer boxes;
    // The paste starts at this cell, Note in the last row, which leaves one more column and no
    // further row.
    s.data->SetSelection(QRect(1, 3, 1, 1));
    // Clipped at the last row and the last column; the calculated Cost is never written.
    s.process->Paste("new\t77\textra\r\nbeyond\r\n");
    EXPECT_EQ(s.process->ValueCell(1, 3)->GetValue(), "new");
    EXPECT_NE(s.process->ValueCell(2, 3)->GetValue(), "77");
    // The selection grows to the area the text covered, Cost included, although nothing was
    // written there.
    EXPECT_EQ(s.data->Selection(), QRect(QPoint(1, 3), QPoint(2, 3)));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(s.process->IsModified());

    s.data->SetSelection(QRect(0, 0, 1, 1));
    // Four letters for rows 0 to 3, but row 2 has no cell to refuse one, so the box lists three
    // errors.
    s.process->Paste("a\r\nb\r\nc\r\nd\r\n");
    s.data->SetSelection(QRect(0, 0, 1, 1));
    // The blank line stands for row 2 and keeps "c" on row 3. The "x" goes into Note, where text
    // is allowed. Each paste shows at most one box, which makes two by now.
    s.process->Paste("a\tx\r\nb\r\n\r\nc\r\n");
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text,
        "Hours:Not Integer number (ex: 50)\r\nHours:Not Integer number (ex: 50)\r\n"
        "Hours:Not Integer number (ex: 50)\r\n");

    // Six failures: four lines, then "...".
    s.host.tree.nodes.clear();
    // Every one of these rows has an Hours cell, so all six pasted letters fail.
    for (int i = 0; i < 6; ++i) {
        s.host.tree.Add(10 + i, "Design", "1;;;");
    }
    // The nodes were replaced and not just moved, so the grids are built anew before pasting.
    s.process->Rebuild();
    s.data->SetSelection(QRect(0, 0, 1, 1));
    s.process->Paste("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n");
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    const std::string line = "Hours:Not Integer number (ex: 50)\r\n";
    EXPECT_EQ(boxes.Boxes()[2].text, line + line + line + line + "...");
}

TEST(GuiFormulaGrid, ClipboardTextsAreExact) {
    FormulaSetup s;
    MakeSample(s);
    // The collapsed row 1 lies inside this rectangle and is copied like the others.
    s.Drag(QRect(QPoint(0, 0), QPoint(1, 3)));
    s.process->CopySelected(false);
    // Row 2 has no values: an empty line keeps the rows in step.
    EXPECT_EQ(QApplication::clipboard()->text(), "2\ta\r\n3\tb\r\n\t\r\n5\tc\r\n");
    // With names every line starts with its row's container, one without values too.
    s.process->CopySelected(true);
    EXPECT_EQ(QApplication::clipboard()->text(), "C1\t2\ta\r\nC2\t3\tb\r\nC3\t\t\r\nC4\t5\tc\r\n");

    // The second column is Note, which has no formulas, so every copied line ends with an empty
    // cell after the tab.
    s.summary->SetSelection(QRect(QPoint(0, 2), QPoint(1, 3)));
    TFormulaCell& sum = *SummaryAt(s, 0, 2);
    TFormulaCell& max = *SummaryAt(s, 0, 3);
    // The argument picks the result: 2 copies the total alone, and 0 copies the selected result
    // and the total with a bar between them.
    s.process->CopySummary(2);
    EXPECT_EQ(QApplication::clipboard()->text(),
        sum.Total.GetDisplayText() + "\t\r\n" + max.Total.GetDisplayText() + "\t\r\n");
    s.process->CopySummary(0);
    EXPECT_EQ(QApplication::clipboard()->text(),
        sum.Selected.GetDisplayText() + " | " + sum.Total.GetDisplayText() + "\t\r\n"
            + max.Selected.GetDisplayText() + " | " + max.Total.GetDisplayText() + "\t\r\n");

    s.process->CopyGlobal(2);
    // The clipboard is emptied and does not keep the summary text from the copy before.
    EXPECT_EQ(QApplication::clipboard()->text(), ""); // nothing selected
    QTreeWidgetItem* twice = s.controls.lvGlobal->topLevelItem(0);
    s.controls.lvGlobal->setCurrentItem(twice);
    s.process->CopyGlobal(2);
    // The list shows totals at this point, so its second column is what a copy with 2 must give.
    EXPECT_EQ(QApplication::clipboard()->text(), twice->text(1));

    // Cut copies, then empties.
    s.Drag(QRect(1, 0, 1, 1));
    // The two checks below cover the order: had the cell been emptied first, the clipboard would
    // hold a bare line end and not "a".
    s.process->CutSelected();
    EXPECT_EQ(QApplication::clipboard()->text(), "a\r\n");
    EXPECT_EQ(s.process->ValueCell(1, 0)->GetValue(), "");
}

} // namespace
