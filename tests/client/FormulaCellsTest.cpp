/*
 * Checks how formula columns, their summaries and global formulas are calculated and displayed,
 * using the real evaluator on small hand-built classes. Field descriptions go through MakeGroup
 * into a Grid, which adds rows from semicolon-separated class data, assigns grid columns,
 * calculates, and then lets the tests look cells up by name. One table of cases runs twice, under
 * a US and a German default locale, with the expected texts converted to match. Further tests
 * cover stored values that are not numbers, grouping and column ranges, very long reference
 * chains, a sample class file, and error messages after recalculation.
 */
#include "client/detail/srcFormulaProc.h"
#include "foundation/srcPrjDataTask.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QLocale>
#include <QThread>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The formula is filled in for calculation fields and left empty for stored ones; summaries pairs
// a formula's name with its text. The trailing defaults let a table entry stop after the kind, as
// in { "A", I }.
struct Field {
    std::string name;
    uint16_t kind;
    std::string formula = "";
    std::vector<std::pair<std::string, std::string>> summaries = {};
    bool hidden = false;
};

std::shared_ptr<TFormulaFieldGroup> MakeGroup(
    const std::string& name, const std::vector<Field>& fields) {
    auto group = std::make_shared<TFormulaFieldGroup>();
    group->Name = name;
    // The order of the list matters: a field's position in the group is also the position of its
    // value in the class data, so with A and B first, "1;5" gives A the value 1 and B the value 5.
    for (const Field& f : fields) {
        auto field = std::make_unique<TFormulaField>();
        field->Name = f.name;
        field->Kind = f.kind;
        field->Formula = f.formula;
        field->Hidden = f.hidden;
        for (const auto& [formulaName, text] : f.summaries) {
            auto formula = std::make_unique<TFormulaText>();
            formula->Name = formulaName;
            formula->Text = text;
            field->Texts.Add(std::move(formula));
        }
        group->Add(std::move(field));
    }
    return group;
}

// Task classes, containers and the cells over them, with the real evaluator.
struct Grid {
    // The declaration order matters. The cells are built from classes and evaluator, so both come
    // before them, and globalTexts precedes globals so that the cells over its texts are destroyed
    // first.
    TTaskClassIDList classes;
    plat::FormulaEvaluator evaluator;
    TFieldGroupHeaderCells cells { classes, evaluator };
    std::vector<std::unique_ptr<TTaskBase>> containers;
    TFormulaTexts globalTexts;
    std::vector<std::unique_ptr<TGlobalFormulaCell>> globals;

    // The group is shared, so several classes can be bound to the same one. A null group makes a
    // class whose rows join no group of cells.
    void AddClass(const std::string& name, std::shared_ptr<TFormulaFieldGroup> group) {
        auto cls = std::make_unique<TTaskClassID>();
        cls->Name = name;
        cls->FieldGroup = std::move(group);
        classes.Add(std::move(cls));
    }
    void AddRow(const std::string& className, const std::string& classData) {
        auto container = std::make_unique<TTaskBase>();
        container->ClassID = className;
        container->ClassData = classData;
        // The size before the push is this container's index, so a cell's GridRow also finds its
        // container in the vector. The raw pointer stays valid after the move, because only the
        // unique_ptr changes place and not the object.
        cells.AddRow(className, nullptr, container.get(), static_cast<int>(containers.size()));
        containers.push_back(std::move(container));
    }
    void AddGlobal(const std::string& name, const std::string& text) {
        auto formula = std::make_unique<TFormulaText>();
        formula->Name = name;
        formula->Text = text;
        // The cell is built on the text that now sits in globalTexts. Cells are appended in call
        // order, which RunEdgeCases relies on to match them with its table by index.
        globals.push_back(
            std::make_unique<TGlobalFormulaCell>(cells, *globalTexts.Add(std::move(formula))));
    }
    // Both names must exist, since each index found goes straight into the next lookup. The tests
    // add a row of the class before they ask for a column.
    TFieldHeaderCell& Column(const std::string& group, const std::string& field) {
        TFieldGroupHeaderCell& g = *cells.GetGroup(cells.IndexOfGroup(group));
        return *g.GetFieldColumn(g.FieldGroup->IndexOfField(field));
    }
    TFormulaCell& Formula(
        const std::string& group, const std::string& field, const std::string& name) {
        TFieldHeaderCell& column = Column(group, field);
        // A formula has the same index in the field's Texts as its cell has in the column, so the
        // name is resolved in the former and used in the latter.
        return *column.GetFormulaCell(column.GetField()->Texts.IndexOfName(name));
    }
    // Every summary and global, Total then Selected.
    void CalculateAll() {
        // Column numbers must be assigned before the size is read, because the range from 0 to
        // columns - 1 is stated in them. Within each mode the globals come after the summaries, as
        // texts such as ${G.Cost.Sum} take their results.
        cells.AssignGridColumns();
        int columns = 0;
        int rows = 0;
        cells.GetGridSize(columns, rows);
        for (int mode : { fmTotal, fmSelected }) {
            cells.CalculateFormulas(mode, 0, columns - 1);
            for (const auto& global : globals) {
                global->Calculate(mode);
            }
        }
    }
};

// The display text as the English table writes it, in the current locale's separators.
std::string Localized(std::string text) {
    // Only a text made wholly of digits, minus signs and separators counts as a number. "1.5 m",
    // "12abc" and the error messages therefore keep their punctuation in both locales.
    const bool number
        = !text.empty() && text.find_first_not_of("-0123456789,.") == std::string::npos;
    if (!number || QLocale().decimalPoint() != QStringLiteral(",")) {
        return text;
    }
    for (char& c : text) {
        c = c == ',' ? '.' : c == '.' ? ',' : c;
    }
    return text;
}

// Expected state of one column after the calculation. There must be exactly one text per row, or
// the case fails before any text is compared.
struct ShownCells {
    std::string field;
    std::vector<std::string> texts; // display texts, row by row
    int status; // the column's error status
};

// Expected outcome of one summary or global in one mode. A failed result has a message and an
// empty shown text, while a global with an unresolved reference can still have status 0 and a
// value, with the reference listed in errorText.
struct Result {
    std::string ref; // "field.formula", or a global's name
    int mode;
    int status;
    std::string message;
    std::string shown;
    std::string errorText = ""; // of a global
};

// The braces in EdgeCases fill these members by position, so a new member or a changed order
// shifts the entries there. An empty {} skips that kind of input or check.
struct Case {
    const char* name;
    std::vector<Field> fields;
    std::vector<std::string> rows; // class data
    std::vector<std::pair<std::string, int>> selected; // field, row
    std::vector<std::pair<std::string, std::string>> globals;
    std::vector<ShownCells> shown;
    std::vector<Result> results;
};

// Serves both as the text a cell displays and as a summary's message, and is also appended to the
// prefix of a summary that refers to a circular one.
const std::string Circular = "Error:Circular reference";

// Builds the table anew on each call. The expected texts are written with a decimal point and
// grouping commas, and RunEdgeCases passes them through Localized, so no entry needs a second
// version for the other locale.
std::vector<Case> EdgeCases() {
    // Short names keep the entries readable. In the case of selected columns, A is selected in row
    // 0 and B in row 2. D depends on A alone, so its Selected sum is 10; E depends on both, so it
    // takes rows 0 and 2: (10+5) + (30+7) = 52, against 78 for all three rows.
    const uint16_t I = ffkInteger, F = ffkFloat, T = ffkText, C = ffkCalculation;
    // An empty cell still counts in an average: "1", "" and "2.5" give 3.5 / 3 = 1.17, so Diff is
    // 2.33. With nothing selected, SUM($COL) ends with "No Values", while "2*3" does not use the
    // column and still gives 6. For the globals, Both is 10 + 0 + 1 = 11, the missing reference
    // counting 0.
    return {
        { "an empty and a text reference count 0",
            { { "A", I }, { "B", I }, { "Bt", T }, { "Sum", C, "${A}+${B}" },
                { "SumT", C, "${A}+${Bt}" } },
            { "2;;note" }, {}, {}, { { "Sum", { "2.00" }, 0 }, { "SumT", { "2.00" }, 0 } }, {} },
        { "circular references",
            { { "X", C, "${Y}+1", { { "Sum", "SUM($COL)" } } }, { "Y", C, "${X}*2" },
                { "Z", C, "${X}" } },
            { "", "" }, {}, {},
            { { "X", { Circular, Circular }, 5 }, { "Y", { Circular, Circular }, 5 },
                { "Z", { "Error:X", "Error:X" }, 0 } },
            { { "X.Sum", fmTotal, 0, "", "0.00" } } },
        { "a self-reference counts 0", { { "S", C, "${S}+1" } }, { "" }, {}, {},
            { { "S", { "1.00" }, 0 } }, {} },
        { "an unknown field",
            { { "A", I, "", { { "Sum", "SUM($COL)" } } },
                { "Bad", C, "${Nope}+${A}", { { "Sum", "SUM($COL)" } } } },
            { "1", "2" }, {}, {}, { { "Bad", { "Alias Error:Nope", "Alias Error:Nope" }, 6 } },
            { { "Bad.Sum", fmTotal, 6, "Alias Error:Nope", "" },
                { "Bad.Sum", fmSelected, 6, "Alias Error:Nope", "" } } },
        { "an unknown summary",
            { { "A", I, "", { { "Sum", "SUM($COL)" }, { "Bad", "${Sum}+${Nope}" } } } }, { "1" },
            {}, {}, {}, { { "A.Bad", fmTotal, 6, "Alias Error:${Nope}", "" } } },
        { "summaries over the column",
            { { "A", F, "",
                { { "Sum", "SUM($COL)" }, { "Fixed", "2*3" }, { "Avg", "AVG($COL)" },
                    { "Diff", "${Sum}-${Avg}" } } } },
            { "1", "", "2.5" }, {}, {}, {},
            { { "A.Sum", fmTotal, 0, "", "3.50" }, { "A.Sum", fmSelected, 6, "No Values", "" },
                { "A.Fixed", fmSelected, 0, "", "6.00" }, { "A.Avg", fmTotal, 0, "", "1.17" },
                { "A.Diff", fmTotal, 0, "", "2.33" },
                { "A.Diff", fmSelected, 6, "Error - ${Sum}:No Values", "" } } },
        { "circular summaries",
            { { "A", I, "", { { "P", "${Q}+1" }, { "Q", "${P}" }, { "R", "${Q}" } } } }, { "1" },
            {}, {}, {},
            { { "A.P", fmTotal, 5, Circular, "" }, { "A.Q", fmTotal, 5, Circular, "" },
                { "A.R", fmTotal, 6, "Error - ${Q}:" + Circular, "" } } },
        { "Selected follows the columns a calculation depends on",
            { { "A", I }, { "B", I }, { "D", C, "${A}*10", { { "Sum", "SUM($COL)" } } },
                { "E", C, "${D}+${B}", { { "Sum", "SUM($COL)" } } } },
            { "1;5", "2;6", "3;7" }, { { "A", 0 }, { "B", 2 } }, {}, {},
            { { "D.Sum", fmSelected, 0, "", "10.00" }, { "E.Sum", fmSelected, 0, "", "52.00" },
                { "E.Sum", fmTotal, 0, "", "78.00" } } },
        { "global formulas", { { "Cost", I, "", { { "Sum", "SUM($COL)" }, { "Bad", "1/0" } } } },
            { "4", "6" }, {},
            { { "Both", "${G.Cost.Sum}+${Missing.Cost.Sum}+1" }, { "Broken", "${G.Cost.Bad}*2" },
                { "Short", "${Cost.Sum}" } },
            {},
            { { "Both", fmTotal, 0, "", "11.00", "Not found : Missing.Cost.Sum\r\n" },
                { "Broken", fmTotal, 7, "G.Cost.Bad : Division by zero at position 2", "" },
                { "Short", fmTotal, 0, "", "0.00", "Not found : Cost.Sum\r\n" } } },
        { "stored values that are not numbers of their kind",
            { { "Hours", I, "", { { "Sum", "SUM($COL)" } } }, { "Rate", F },
                { "Cost", C, "${Hours}*${Rate}" } },
            { "12abc;2", "3;x1", "4;0.5" }, {}, {},
            { { "Hours", { "12abc", "3", "4" }, 0 }, { "Rate", { "2.00", "x1", "0.50" }, 0 },
                { "Cost", { "Error:Hours", "Error:Rate", "2.00" }, 0 } },
            { { "Hours.Sum", fmTotal, 0, "", "7.00" } } },
        { "evaluator errors become the cell's text",
            { { "A", I }, { "Q", C, "10/${A}" }, { "Syn", C, "(${A}" } }, { "0", "4" }, {}, {},
            { { "Q", { "Division by zero at position 3", "2.50" }, 0 },
                { "Syn",
                    { "Syntax error at position 8: ')' expected",
                        "Syntax error at position 8: ')' expected" },
                    0 } },
            {} },
        { "display by kind", { { "I", I }, { "F", F }, { "T", T }, { "Big", C, "${I}*1000" } },
            { "1234567;3.14159;1.5 m", "-5;-0.001;" }, {}, {},
            { { "I", { "1,234,567", "-5" }, 0 }, { "F", { "3.14", "0.00" }, 0 },
                { "T", { "1.5 m", "" }, 0 }, { "Big", { "1,234,567,000.00", "-5,000.00" }, 0 } },
            {} },
    };
}

// Each case gets its own Grid, so selections and results cannot carry over. It has to return void
// for the ASSERT macros, and a failing one leaves the whole function, so the cases after it do not
// run.
void RunEdgeCases() {
    for (const Case& c : EdgeCases()) {
        SCOPED_TRACE(c.name);
        Grid grid;
        grid.AddClass("C", MakeGroup("G", c.fields));
        for (const std::string& row : c.rows) {
            grid.AddRow("C", row);
        }
        // Cells can be selected only once their rows exist, and it must happen before
        // CalculateAll, whose second pass calculates over the selection.
        for (const auto& [field, row] : c.selected) {
            grid.Column("G", field).GetValueCell(row)->Selected = true;
        }
        for (const auto& [name, text] : c.globals) {
            grid.AddGlobal(name, text);
        }
        grid.CalculateAll();
        for (const ShownCells& s : c.shown) {
            SCOPED_TRACE(s.field);
            TFieldHeaderCell& column = grid.Column("G", s.field);
            // Checked first because the loop below indexes s.texts by the column's row count.
            ASSERT_EQ(column.ValueCellCount(), static_cast<int>(s.texts.size()));
            for (int row = 0; row < column.ValueCellCount(); ++row) {
                EXPECT_EQ(column.GetValueCell(row)->GetDisplayText().toStdString(),
                    Localized(s.texts[static_cast<size_t>(row)]))
                    << "row " << row;
            }
            // The column's status is separate from the texts of its cells: "Error:X" appears in
            // every row of Z while the status of Z is 0, but a column that is itself circular has
            // 5.
            EXPECT_EQ(column.ErrorStatus, s.status);
        }
        for (const Result& r : c.results) {
            SCOPED_TRACE(r.ref + (r.mode == fmSelected ? " Selected" : " Total"));
            // The first dot separates field from formula, so "A.Sum" is the formula Sum of field
            // A. A reference without a dot names a global.
            const size_t dot = r.ref.find('.');
            TFormulaResult* result = nullptr;
            if (dot == std::string::npos) {
                for (size_t i = 0; i < c.globals.size(); ++i) {
                    if (c.globals[i].first == r.ref) {
                        // The globals were added in table order, so index i is the same global in
                        // both lists.
                        TGlobalFormulaCell& global = *grid.globals[i];
                        result = &global.GetResult(r.mode);
                        // ErrorText and ErrorStatus belong to the global and not to one mode. They
                        // are read after CalculateAll has ended with the Selected pass, even when
                        // the result compared is the Total.
                        EXPECT_EQ(global.ErrorText, r.errorText);
                        EXPECT_EQ(global.ErrorStatus, r.errorText.empty() ? 0 : fsNotFound);
                    }
                }
            } else {
                result = &grid.Formula("G", r.ref.substr(0, dot), r.ref.substr(dot + 1))
                              .GetResult(r.mode);
            }
            // Stops on a table entry that names a global which the case does not define.
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->Status, r.status);
            EXPECT_EQ(result->Message, r.message);
            EXPECT_EQ(result->GetDisplayText().toStdString(), Localized(r.shown));
        }
    }
}

// Sets the default locale for a scope. The expected texts and the cells both depend on that global
// default, so it has to be in place before any cell is filled and must be put back for the tests
// that follow.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(old_); }

private:
    // Members are initialised before the constructor's body runs, so this default-constructed
    // QLocale holds the previous default before setDefault replaces it.
    QLocale old_;
};

} // namespace

// The table's own notation is that of this locale, so Localized returns the texts unchanged here.
TEST(FormulaCells, EdgeCasesOfCalculationAndDisplay) {
    ScopedLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    RunEdgeCases();
}

// The stored values in the table keep their decimal point here too: "3.14159" is still read as a
// number and is shown as "3,14".
TEST(FormulaCells, EdgeCasesUnderADecimalComma) {
    ScopedLocale locale(QLocale(QLocale::German, QLocale::Germany));
    RunEdgeCases();
}

// No stored value ever becomes part of an expression: a value that would rewrite the text
// is not a number, and "2,5" is 2.5 only where the decimal sign is a comma.
TEST(FormulaCells, StoredValuesNeverBecomeExpressionText) {
    // The expected texts are already written in the case's own locale, so they are compared
    // without Localized. sum is over both rows, while shown and doubled are those of the second
    // row.
    struct Case {
        QLocale locale;
        const char* value;
        std::string shown;
        std::string sum;
        std::string doubled;
    };
    // The first row always holds 1. A value that is not a number is left out of the sum, which
    // stays 1.00, and stops the calculation that refers to it with "Error:Rate". Read as 2.5, it
    // gives 1 + 2.5 = 3.5 and 2.5 * 2 = 5.
    const Case cases[] = {
        { QLocale(QLocale::English, QLocale::UnitedStates), "1),SetDefault(0", "1),SetDefault(0",
            "1.00", "Error:Rate" },
        { QLocale(QLocale::German, QLocale::Germany), "1),SetDefault(0", "1),SetDefault(0", "1,00",
            "Error:Rate" },
        { QLocale(QLocale::English, QLocale::UnitedStates), "2,5", "2,5", "1.00", "Error:Rate" },
        { QLocale(QLocale::German, QLocale::Germany), "2,5", "2,50", "3,50", "5,00" },
        { QLocale(QLocale::German, QLocale::Germany), "2.5", "2,50", "3,50", "5,00" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.value);
        // Declared before the grid, so the locale is set while the cells are built and is restored
        // only after they are gone.
        ScopedLocale locale(c.locale);
        Grid grid;
        grid.AddClass("C",
            MakeGroup("G",
                { { "Rate", ffkFloat, "", { { "Sum", "SUM($COL)" } } },
                    { "Twice", ffkCalculation, "${Rate}*2" } }));
        grid.AddRow("C", "1");
        grid.AddRow("C", c.value);
        grid.CalculateAll();
        EXPECT_EQ(
            grid.Column("G", "Rate").GetValueCell(1)->GetDisplayText().toStdString(), c.shown);
        EXPECT_EQ(grid.Formula("G", "Rate", "Sum").Total.GetDisplayText().toStdString(), c.sum);
        EXPECT_EQ(
            grid.Column("G", "Twice").GetValueCell(1)->GetDisplayText().toStdString(), c.doubled);
        // Shown and saved as it was stored.
        EXPECT_FALSE(grid.Column("G", "Rate").GetValueCell(1)->IsModified());
        // The display may be formatted, as "2.5" is to "2,50", but the value handed back must be
        // the stored characters.
        EXPECT_EQ(grid.Column("G", "Rate").GetValueCell(1)->GetValue(), c.value);
    }
}

TEST(FormulaCells, RowsGroupsAndTheGridSize) {
    Grid grid;
    // One group serves Class10 and Class9, so their rows end up in the same columns. Secret is
    // hidden but still takes the second place in the class data and can be referred to by Double.
    const auto money = MakeGroup("Money",
        { { "Cost", ffkInteger, "", { { "Sum", "SUM($COL)" }, { "Max", "MAX($COL)" } } },
            { "Secret", ffkInteger, "", {}, true }, { "Note", ffkText },
            { "Double", ffkCalculation, "${Cost}*2+${Secret}", { { "Sum", "SUM($COL)" } } } });
    const auto time = MakeGroup("Time", { { "Hours", ffkFloat, "", { { "Sum", "SUM($COL)" } } } });
    grid.AddClass("Class10", money);
    grid.AddClass("Class9", money);
    grid.AddClass("Alpha", time);
    grid.AddClass("NoGroup", nullptr);

    // Rows of an unknown class or of a class without a group use up a grid row but create no
    // cells. The three Money rows therefore have indexes 0, 1 and 2 but grid rows 0, 4 and 5.
    grid.AddRow("Class10", "5;1;a;99");
    grid.AddRow("Unknown", "1");
    grid.AddRow("NoGroup", "1");
    grid.AddRow("Alpha", "1.5");
    grid.AddRow("Class9", "7");
    grid.AddRow("Class10", "1;2;b;3;4;5");
    ASSERT_EQ(grid.cells.GroupCount(), 2);

    TFieldGroupHeaderCell& moneyCell = *grid.cells.GetGroup(0);
    EXPECT_EQ(moneyCell.GetClassNames(), "Class10, Class9");
    EXPECT_EQ(moneyCell.RowCount(), 3);
    // The stored value at a calculation field's position is ignored; missing values stay empty.
    const TFieldHeaderCell& cost = *moneyCell.GetFieldColumn(0);
    // Double is Cost*2+Secret: 5*2+1 = 11 in the first row, 7*2+0 = 14 in the second, where Secret
    // is missing, and 1*2+2 = 4 in the third.
    const TFieldHeaderCell& dbl = *moneyCell.GetFieldColumn(3);
    EXPECT_EQ(dbl.GetValueCell(0)->StoredText, "");
    EXPECT_EQ(dbl.GetValueCell(0)->CurrentText, "11");
    EXPECT_EQ(moneyCell.GetFieldColumn(2)->GetValueCell(1)->StoredText, "");
    EXPECT_EQ(dbl.GetValueCell(1)->CurrentText, "14");
    EXPECT_EQ(dbl.GetValueCell(2)->CurrentText, "4");
    // Each cell knows its row, index and container.
    const TDataCell& last = *cost.GetValueCell(2);
    EXPECT_EQ(last.GridRow, 5);
    EXPECT_EQ(last.Index, 2);
    EXPECT_EQ(last.GetContainer(), grid.containers[5].get());

    EXPECT_EQ(cost.GetKindText(), "Integer number");
    EXPECT_EQ(
        grid.cells.GetGroup(1)->GetFieldColumn(0)->GetKindText(), "Floating Point type number");
    EXPECT_EQ(moneyCell.GetFieldColumn(2)->GetKindText(), "Text");
    EXPECT_EQ(dbl.GetKindText(), "Calculation = ${Cost}*2+${Secret}");
    // References holds field indexes, here those of Cost and the hidden Secret, and not grid
    // columns.
    EXPECT_EQ(dbl.References, (std::vector<int> { 0, 1 }));

    // Class indexes ascending, then groups by their first class's name, naturally.
    grid.cells.Sort();
    // "Alpha" sorts before "Class10", so Time moves to the front although its rows came later.
    EXPECT_EQ(grid.cells.GetGroup(0)->FieldGroup->Name, "Time");
    EXPECT_EQ(grid.cells.GetGroup(1)->GetClassNames(), "Class10, Class9");
    // Renaming Alpha moves its group behind Money at the next Sort. Within Money the order stays
    // Class10, Class9, as it follows the class index and not the name.
    grid.classes.GetItem(2)->Name = "Zeta";
    grid.cells.Sort();
    EXPECT_EQ(grid.cells.GetGroup(0)->FieldGroup->Name, "Money");

    // Hidden fields have no column; summary rows: the most formulas + 2, at least 7.
    grid.cells.AssignGridColumns();
    int columns = 0;
    int rows = 0;
    grid.cells.GetGridSize(columns, rows);
    // Money shows Cost, Note and Double as columns 0 to 2, and Hours is column 3. The most
    // formulas on one field are the two of Cost, so 2 + 2 = 4 rows is raised to the minimum of 7.
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(rows, 7);
    // The reference taken before the sorting still denotes Money, whatever index the group had in
    // between.
    EXPECT_EQ(moneyCell.FirstColumn, 0);
    EXPECT_EQ(moneyCell.LastColumn, 2);
    EXPECT_EQ(moneyCell.GetFieldColumn(1)->GridColumn, -1);
    EXPECT_EQ(dbl.GridColumn, 2);

    // A range recalculates its own columns and every calculation column of its groups.
    grid.cells.CalculateFormulas(fmTotal, 3, 3);
    // The three ranges run in this order on purpose: each checks that formulas outside it are
    // still uncalculated, which holds only while no earlier call has reached them. Column 3
    // belongs to Time, so nothing in Money is touched.
    EXPECT_EQ(grid.Formula("Money", "Cost", "Sum").State, csNotCalculated);
    EXPECT_EQ(grid.Formula("Money", "Double", "Sum").State, csNotCalculated);
    EXPECT_EQ(grid.Formula("Time", "Hours", "Sum").Total.Value, 1.5);
    grid.cells.CalculateFormulas(fmTotal, 2, 2);
    EXPECT_EQ(grid.Formula("Money", "Cost", "Sum").State, csNotCalculated);
    // 11 + 14 + 4 = 29 over the three Money rows.
    EXPECT_EQ(grid.Formula("Money", "Double", "Sum").Total.Value, 29);
    grid.cells.CalculateFormulas(fmTotal, 0, 0);
    // 5 + 7 + 1 = 13, with 7 as the maximum.
    EXPECT_EQ(grid.Formula("Money", "Cost", "Sum").Total.Value, 13);
    EXPECT_EQ(grid.Formula("Money", "Cost", "Max").Total.Value, 7);

    // An edited value is modified until it equals the stored text again; a row's
    // calculation keeps it and recomputes what depends on it.
    TDataCell& edited = *cost.GetValueCell(0);
    EXPECT_FALSE(edited.IsModified());
    edited.CurrentText = "10";
    EXPECT_TRUE(edited.IsModified());
    // Setting CurrentText does not recalculate by itself; this call brings Double up to date, to
    // 10*2+1 = 21.
    moneyCell.CalculateRow(0);
    EXPECT_EQ(dbl.GetValueCell(0)->CurrentText, "21");
    // A calculated text that changes is not an edit, so the calculation cell does not count as
    // modified.
    EXPECT_FALSE(dbl.GetValueCell(0)->IsModified());
    edited.CurrentText = "5";
    EXPECT_FALSE(edited.IsModified());
}

// Long chains of references are followed without recursion: on a thread with a small
// stack, which a call per reference would overflow. The sanitizers' frames are several
// times larger and their work several times slower: a third of the chain still overflows
// such a stack there.
TEST(FormulaCells, LongReferenceChainsEndNormally) {
    const int length = testsupport::kSanitizedBuild ? 2000 : 6000;
    std::vector<Field> fields;
    std::vector<std::pair<std::string, std::string>> summaries;
    for (int i = 0; i < length; ++i) {
        const std::string next = std::to_string(i + 1);
        // The last link is the constant 1 and each link before it adds 1, so both F0 and S0 must
        // equal the length of the chain.
        const bool end = i + 1 == length;
        fields.push_back(
            { "F" + std::to_string(i), ffkCalculation, end ? "1" : "${F" + next + "}+1" });
        summaries.emplace_back("S" + std::to_string(i), end ? "1" : "${S" + next + "}+1");
    }
    // Loop and Loop2 refer to each other, and Loop also refers to F0, so the cycle has to be found
    // together with the long chain.
    fields.push_back({ "Loop", ffkCalculation, "${F0}+${Loop2}" });
    fields.push_back({ "Loop2", ffkCalculation, "${Loop}", summaries });
    Grid grid;
    grid.AddClass("C", MakeGroup("G", fields));
    // The row's cells are calculated by AddRow and the summaries by CalculateFormulas, so both
    // have to run on the thread with the small stack.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        grid.AddRow("C", "");
        grid.Column("G", "Loop2").CalculateFormulas(fmTotal);
    }));
    // The stack size takes effect only if it is set before the thread starts.
    thread->setStackSize(256 * 1024);
    thread->start();
    // The checks below read the grid from this thread, so they must wait until the worker has
    // finished.
    ASSERT_TRUE(thread->wait(QDeadlineTimer(60000)));
    EXPECT_EQ(grid.Column("G", "F0").GetValueCell(0)->CurrentText, std::to_string(length));
    EXPECT_EQ(grid.Column("G", "Loop").GetValueCell(0)->CurrentText, Circular);
    // The summaries do not use $COL, so the circular error of the column they belong to does not
    // stop them.
    EXPECT_EQ(grid.Formula("G", "Loop2", "S0").Total.Value, length);
    // Both containers must be empty again once a calculation has ended.
    EXPECT_TRUE(grid.cells.Values.empty());
    EXPECT_TRUE(grid.cells.VisitCells.empty());
}

// The sample organisation's classes, as a grid shows them by hand.
TEST(FormulaCells, SampleClassesCalculate) {
    TStreamData data;
    data.Stream().SetBytes(peer::SampleClassesFile());
    TTaskClassIDFile file;
    file.LoadFromStream(data);
    plat::FormulaEvaluator evaluator;
    TFieldGroupHeaderCells cells(file.Classes, evaluator);
    std::vector<std::unique_ptr<TTaskBase>> containers;
    for (const char* values : { "8;12.5;", "4;10;", ";20;" }) {
        containers.push_back(std::make_unique<TTaskBase>());
        containers.back()->ClassData = values;
        // The container is already in the vector here, hence size minus 1 for its row. The class
        // comes from the first argument, as the container's own ClassID is not set.
        cells.AddRow(
            "Design", nullptr, containers.back().get(), static_cast<int>(containers.size()) - 1);
    }
    cells.AssignGridColumns();
    cells.CalculateFormulas(fmTotal, 0, 2);
    const TFieldHeaderCell& cost = *cells.GetGroup(0)->GetFieldColumn(2);
    // 8 * 12.5 = 100 and 4 * 10 = 40, while the third row has no first value and gives 0. The sum
    // is 140 and the average 140 / 3 = 46.67.
    EXPECT_EQ(cost.GetValueCell(0)->CurrentText, "100");
    EXPECT_EQ(cost.GetValueCell(2)->CurrentText, "0");
    EXPECT_EQ(cost.GetFormulaCell(0)->Total.Value, 140);
    EXPECT_NEAR(cost.GetFormulaCell(1)->Total.Value, 46.67, 0.01);
    EXPECT_EQ(cost.GetFormulaCell(2)->Total.Value, 140);

    std::vector<std::unique_ptr<TGlobalFormulaCell>> globals;
    for (int i = 0; i < file.GlobalFormulas.Count(); ++i) {
        globals.push_back(
            std::make_unique<TGlobalFormulaCell>(cells, *file.GlobalFormulas.GetItem(i)));
        globals.back()->Calculate(fmTotal);
    }
    ASSERT_EQ(globals.size(), 2u);
    EXPECT_TRUE(globals[0]->HasResolvedRef());
    EXPECT_EQ(globals[0]->Total.Value, 140);
    // The only reference of the second global is not found, so it counts 0: the result is a valid
    // 0 with status 0, and the miss shows in ErrorText alone.
    EXPECT_FALSE(globals[1]->HasResolvedRef());
    EXPECT_EQ(globals[1]->ErrorText, "Not found : Planning fields.Hours.Sum\r\n");
    EXPECT_EQ(globals[1]->Total.Status, 0);
    EXPECT_EQ(globals[1]->Total.Value, 0);
}

// A summary stopped by a failing reference tells this calculation's failure, not the one
// an earlier calculation left behind.
TEST(FormulaCells, AStoppedSummaryTellsTheCurrentFailure) {
    Grid grid;
    grid.AddClass("C",
        MakeGroup("G",
            { { "A", ffkInteger, "",
                { { "Inv", "1/SUM($COL)+SQRT(SUM($COL)-5)" }, { "Use", "${Inv}*2" } } } }));
    grid.AddRow("C", "0");
    // The same cell is kept across the three calculations, so anything left over from an earlier
    // one would show in its message.
    TFormulaCell& use = grid.Formula("G", "A", "Use");
    grid.CalculateAll();
    EXPECT_EQ(use.Total.Message, "Error - ${Inv}:Division by zero at position 2");

    // CalculateAll works from CurrentText, so an edit is enough to change the input. With 1 the
    // division succeeds and SQRT(1-5) fails instead; SQRT starts at the 13th character of the
    // formula.
    grid.Column("G", "A").GetValueCell(0)->CurrentText = "1";
    grid.CalculateAll();
    EXPECT_EQ(use.Total.Status, fsReference);
    EXPECT_EQ(use.Total.Message, "Error - ${Inv}:Invalid result of SQRT at position 13");

    grid.Column("G", "A").GetValueCell(0)->CurrentText = "9";
    grid.CalculateAll();
    EXPECT_EQ(use.Total.Status, 0);
    // With 9 both parts succeed: 1/9 + SQRT(9-5) = 1/9 + 2, which Use doubles.
    EXPECT_NEAR(use.Total.Value, 2 * (1.0 / 9 + 2), 1e-12);
}
