/*
 * Holds the cells behind the grid, as groups of field columns with one value cell per row, and
 * computes the calculated fields. AddRow finds or creates the group for a class, splits the
 * container's text into stored values and has CalculateRow settle the new row. Grid columns are
 * numbered in group order, so Sort has to come before AssignGridColumns. All groups share the
 * owner's scratch lists, so one calculation must end before another begins.
 */
#include "client/detail/srcFormulaProc.h"

#include "client/detail/srcFormulaProcTexts.h"
#include "client/session/srcFormulaRules.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"

#include <algorithm>

// --- TDataCell ---

QString TDataCell::GetDisplayText() const {
    // Error texts and unreadable numbers are shown as they stand. Otherwise integers get no
    // decimals and other numbers two, on screen only: 2.345 loses its third decimal there, while
    // CurrentText keeps it.
    if (State == csError || CurrentText.empty()) {
        return plat::AnsiCodec::ToUnicode(CurrentText);
    }
    const uint16_t kind = FieldColumn->Kind();
    double value = 0;
    if (kind == ffkText || !ReadFieldNumber(kind, CurrentText, value)) {
        return plat::AnsiCodec::ToUnicode(CurrentText);
    }
    return FormatDisplayNumber(value, kind == ffkInteger ? 0 : 2);
}

// A calculated field gives only a finished result, so its error message is never handed on as a
// value. An entered field gives its stored text until it is settled, then CurrentText even in
// error, which keeps an unreadable stored number unchanged.
std::string TDataCell::GetValue() const {
    if (FieldColumn->Kind() == ffkCalculation) {
        return State == csValue ? CurrentText : std::string();
    }
    return State == csNotCalculated ? StoredText : CurrentText;
}

// Compares texts, not numbers: 1.0 in place of 1 counts as modified, and typing the old text back
// makes the cell unmodified again.
bool TDataCell::IsModified() const {
    return FieldColumn->Kind() != ffkCalculation && StoredText != GetValue();
}

// --- TFieldHeaderCell ---

TFieldHeaderCell::TFieldHeaderCell(TFieldGroupHeaderCell& group, int fieldIndex)
    : Group(&group)
    , FieldIndex(fieldIndex) {
    const TFormulaField& field = *GetField();
    if (field.Kind == ffkCalculation) {
        const TFormulaFieldGroup& fields = *group.FieldGroup;
        // Each alias becomes the field's index in the group and is noted in References, the order
        // in which CalculateCell later gathers the values. An unknown alias does not stop
        // construction; it sets ErrorStatus, and EnterCell then gives the column's cells the error
        // text.
        Formula = ReplaceFieldRefs(field.Formula, [&](const std::string& name, int32_t& number) {
            const int index = fields.IndexOfField(name);
            if (index < 0) {
                ErrorStatus = fsReference;
                ErrorText = "Alias Error:" + name;
                return;
            }
            number = index;
            References.push_back(index);
        });
        Names = AliasNames(References);
    }
    for (int i = 0; i < field.Texts.Count(); ++i) {
        formulaCells_.push_back(std::make_unique<TFormulaCell>(*this, i));
    }
}

TFormulaField* TFieldHeaderCell::GetField() const {
    return Group->FieldGroup->GetField(FieldIndex);
}

uint16_t TFieldHeaderCell::Kind() const {
    return GetField()->Kind;
}

std::string TFieldHeaderCell::GetKindText() const {
    switch (Kind()) {
    case ffkInteger:
        return "Integer number";
    case ffkFloat:
        return "Floating Point type number";
    case ffkText:
        return "Text";
    default:
        return "Calculation = " + GetField()->Formula;
    }
}

TDataCell* TFieldHeaderCell::GetValueCell(int index) const {
    return index >= 0 && index < ValueCellCount() ? valueCells_[static_cast<size_t>(index)].get()
                                                  : nullptr;
}

TFormulaCell* TFieldHeaderCell::GetFormulaCell(int index) const {
    return index >= 0 && index < FormulaCellCount()
        ? formulaCells_[static_cast<size_t>(index)].get()
        : nullptr;
}

// The index equals the cell's position, so cells of equal index in different columns form one row.
// Cells are held by pointer, so the returned reference stays valid when the list grows.
TDataCell& TFieldHeaderCell::AddValueCell() {
    auto cell = std::make_unique<TDataCell>();
    cell->FieldColumn = this;
    cell->Index = ValueCellCount();
    valueCells_.push_back(std::move(cell));
    return *valueCells_.back();
}

// --- TFieldGroupHeaderCell ---

TFieldGroupHeaderCell::TFieldGroupHeaderCell(
    TFieldGroupHeaderCells& owner, std::shared_ptr<TFormulaFieldGroup> group)
    : Owner(&owner)
    , FieldGroup(std::move(group)) {
    // FieldGroup is already set here, which the column constructor needs to look up its field.
    for (int i = 0; i < FieldGroup->FieldCount(); ++i) {
        columns_.push_back(std::make_unique<TFieldHeaderCell>(*this, i));
    }
}

TFieldHeaderCell* TFieldGroupHeaderCell::GetFieldColumn(int index) const {
    return index >= 0 && index < FieldColumnCount() ? columns_[static_cast<size_t>(index)].get()
                                                    : nullptr;
}

int TFieldGroupHeaderCell::RowCount() const {
    return columns_.empty() ? 0 : columns_.front()->ValueCellCount();
}

std::string TFieldGroupHeaderCell::GetClassNames() const {
    std::string names;
    for (int index : ClassIndexes) {
        if (const TTaskClassID* cls = Owner->Classes().GetItem(index)) {
            if (!names.empty()) {
                names += ", ";
            }
            names += cls->Name;
        }
    }
    return names;
}

void TFieldGroupHeaderCell::CalculateRow(int index) {
    if (index < 0 || index >= RowCount()) {
        return;
    }
    // All results of the row are dropped before the first is computed. EnterCell takes a cell that
    // is not csNotCalculated as settled, so a field could otherwise use an outdated result of
    // another.
    for (const auto& column : columns_) {
        if (column->Kind() == ffkCalculation) {
            TDataCell& cell = *column->GetValueCell(index);
            cell.State = csNotCalculated;
            cell.CurrentText.clear();
        }
    }
    for (const auto& column : columns_) {
        CalculateCell(*column->GetValueCell(index));
    }
    Owner->ClearScratch();
}

// Takes the cell onto the visit list when its references must be followed; otherwise it
// settles the cell at once.
bool TFieldGroupHeaderCell::EnterCell(TDataCell& cell) {
    if (cell.State != csNotCalculated) {
        return false;
    }
    const TFieldHeaderCell& column = *cell.FieldColumn;
    if (column.Kind() != ffkCalculation) {
        // A stored number that is not one of its kind keeps its text, shown and saved as it
        // is, and stops what refers to it.
        double value = 0;
        cell.CurrentText = cell.StoredText;
        cell.State
            = column.Kind() == ffkText || ReadFieldNumber(column.Kind(), cell.StoredText, value)
            ? csValue
            : csError;
        return false;
    }
    // Covers unknown aliases and, once MarkCircular has set it, circles: later rows get the error
    // without following the references again.
    if (column.ErrorStatus != 0) {
        cell.State = csError;
        cell.CurrentText = column.ErrorText;
        return false;
    }
    // Visiting stays set while a cell waits on the visit list, so meeting it again means that its
    // references lead back to it.
    if (cell.Visiting) {
        MarkCircular();
        return false;
    }
    cell.Visiting = true;
    Owner->VisitCells.push_back(&cell);
    Owner->ValueBases.push_back(Owner->Values.size());
    return true;
}

// Marks the whole visit list, also fields that only lead into the circle: with A using B, B using
// C and C using B, all three get the error. The column keeps the status too, as its formula is the
// same in every row.
void TFieldGroupHeaderCell::MarkCircular() {
    for (TDataCell* visited : Owner->VisitCells) {
        visited->State = csError;
        visited->CurrentText = CircularReferenceText;
        visited->FieldColumn->ErrorStatus = fsCircular;
        visited->FieldColumn->ErrorText = CircularReferenceText;
    }
}

// A cell's references are calculated before the cell, on an explicit stack (the visit
// list), so a long chain of fields cannot exhaust the program's stack. Each visited cell's
// variables sit in Values from the offset noted when it was entered.
void TFieldGroupHeaderCell::CalculateCell(TDataCell& start) {
    if (!EnterCell(start)) {
        return;
    }
    std::vector<TDataCell*>& visit = Owner->VisitCells;
    std::vector<double>& values = Owner->Values;
    const size_t bottom = visit.size() - 1;
    while (visit.size() > bottom) {
        TDataCell& cell = *visit.back();
        const TFieldHeaderCell& column = *cell.FieldColumn;
        const size_t base = Owner->ValueBases.back();
        bool stopped = false;
        bool entered = false;
        // The count of values gathered since base tells which reference is next, so an interrupted
        // cell resumes where it stopped. Let A be B+C, B be C*2 and C hold 3: A enters B, B
        // gathers 3 and becomes 6, then A gathers 6 and 3 and becomes 9.
        while (!stopped && !entered && values.size() - base < column.References.size()) {
            const TFieldHeaderCell& referenced
                = *columns_[static_cast<size_t>(column.References[values.size() - base])];
            // Text fields and the field itself count as 0 and are not followed; without the second
            // test, a formula naming itself would be marked circular.
            if (referenced.Kind() == ffkText || &referenced == &column) {
                values.push_back(0);
                continue;
            }
            TDataCell& other = *referenced.GetValueCell(cell.Index);
            if (EnterCell(other)) {
                entered = true;
                continue;
            }
            double value = 0;
            if (other.State == csValue
                && ReadFieldNumber(referenced.Kind(), other.CurrentText, value)) {
                values.push_back(value);
                continue;
            }
            // A circle found while entering the reference has already put its own message into
            // this cell, and that one stays.
            if (cell.State != csError) {
                cell.State = csError;
                cell.CurrentText = "Error:" + referenced.GetField()->Name;
            }
            stopped = true;
        }
        if (entered) {
            continue;
        }
        if (!stopped) {
            EvaluateCell(cell, values.data() + base);
        }
        // Drops this cell's values, also partial ones after an error, so that the waiting cell's
        // values are last in the list again.
        values.resize(base);
        cell.Visiting = false;
        visit.pop_back();
        Owner->ValueBases.pop_back();
    }
}

// A thrown message takes the place of the number; without one, the number is kept as text even if
// the status marks an error. Fields that refer here read this text, so they get up to 15
// significant digits and not the two decimals shown.
void TFieldGroupHeaderCell::EvaluateCell(TDataCell& cell, const double* values) {
    const TFieldHeaderCell& column = *cell.FieldColumn;
    TFormulaResult result;
    Owner->Evaluate(column.Formula, result, values, column.Names.data(),
        static_cast<int>(column.References.size()));
    if (!result.Message.empty()) {
        cell.State = csError;
        cell.CurrentText = result.Message;
        return;
    }
    cell.State = result.Status == 0 ? csValue : csError;
    cell.CurrentText = FormatResultNumber(result.Value);
}

// --- TFieldGroupHeaderCells ---

TFieldGroupHeaderCells::TFieldGroupHeaderCells(
    const TTaskClassIDList& classes, plat::FormulaEvaluator& evaluator)
    : classes_(&classes)
    , evaluator_(&evaluator) {
    // Only the addresses of the class list and the evaluator are kept, so both must outlive this
    // object.
    evaluator.RegisterFunction(
        "SetDefault", 2, [](std::span<const double> a) { return FormulaSetDefault(a[0], a[1]); });
}

// A class that is unknown or has no field group adds no row. Classes whose field groups have the
// same name share one group, built from the first of them.
void TFieldGroupHeaderCells::AddRow(
    std::string_view className, void* treeNode, TTaskBase* container, int gridRow) {
    const int classIndex = classes_->IndexOfName(className);
    const TTaskClassID* cls = classes_->GetItem(classIndex);
    if (!cls || !cls->FieldGroup) {
        return;
    }
    TFieldGroupHeaderCell* group = GetGroup(IndexOfGroup(cls->FieldGroup->Name));
    if (!group) {
        groups_.push_back(std::make_unique<TFieldGroupHeaderCell>(*this, cls->FieldGroup));
        group = groups_.back().get();
    }
    if (std::find(group->ClassIndexes.begin(), group->ClassIndexes.end(), classIndex)
        == group->ClassIndexes.end()) {
        group->ClassIndexes.push_back(classIndex);
    }
    SplitString(
        ';', container ? std::string_view(container->ClassData) : std::string_view(), Strings);
    const int row = group->RowCount();
    for (int i = 0; i < group->FieldColumnCount(); ++i) {
        TFieldHeaderCell& column = *group->GetFieldColumn(i);
        TDataCell& cell = column.AddValueCell();
        cell.TreeNode = treeNode;
        cell.Container = container;
        cell.GridRow = gridRow;
        // A text's position is the field's index, so a calculated field uses up its place and
        // takes nothing. Missing texts leave StoredText empty, and surplus ones are ignored.
        if (column.Kind() != ffkCalculation && static_cast<size_t>(i) < Strings.size()) {
            cell.StoredText = Strings[static_cast<size_t>(i)];
        }
    }
    Strings.clear();
    group->CalculateRow(row);
}

// Class indexes are sorted first because a group is placed by the name of its first class. Only
// pointers to the groups move, so references to them stay valid.
void TFieldGroupHeaderCells::Sort() {
    for (const auto& group : groups_) {
        std::sort(group->ClassIndexes.begin(), group->ClassIndexes.end());
    }
    const auto firstName = [this](const TFieldGroupHeaderCell& group) -> std::string_view {
        const TTaskClassID* cls
            = group.ClassIndexes.empty() ? nullptr : classes_->GetItem(group.ClassIndexes.front());
        return cls ? std::string_view(cls->Name) : std::string_view();
    };
    std::stable_sort(groups_.begin(), groups_.end(), [&](const auto& a, const auto& b) {
        return CompareNatural(firstName(*a), firstName(*b)) < 0;
    });
}

void TFieldGroupHeaderCells::GetGridSize(int& columns, int& rows) const {
    columns = 0;
    int formulas = 0;
    for (const auto& group : groups_) {
        for (int i = 0; i < group->FieldColumnCount(); ++i) {
            const TFieldHeaderCell& column = *group->GetFieldColumn(i);
            if (column.GetField()->Hidden) {
                continue;
            }
            ++columns;
            int visible = 0;
            for (int f = 0; f < column.FormulaCellCount(); ++f) {
                visible += column.GetFormulaCell(f)->GetFormula()->Hidden ? 0 : 1;
            }
            formulas = std::max(formulas, visible);
        }
    }
    // Three visible formulas need 5 rows and get the minimum of 7; six get 8.
    rows = std::max(formulas + 2, 7);
}

// A first group with a visible, a hidden and a visible field gets 0, -1 and 1, so FirstColumn is 0
// and LastColumn 1, and the next group starts at 2. A group without visible fields keeps -1 in
// both, and CalculateFormulas skips it.
void TFieldGroupHeaderCells::AssignGridColumns() {
    int next = 0;
    for (const auto& group : groups_) {
        group->FirstColumn = -1;
        group->LastColumn = -1;
        for (int i = 0; i < group->FieldColumnCount(); ++i) {
            TFieldHeaderCell& column = *group->GetFieldColumn(i);
            column.GridColumn = column.GetField()->Hidden ? -1 : next++;
            if (column.GridColumn >= 0) {
                if (group->FirstColumn < 0) {
                    group->FirstColumn = column.GridColumn;
                }
                group->LastColumn = column.GridColumn;
            }
        }
    }
}

void TFieldGroupHeaderCells::CalculateFormulas(int mode, int firstColumn, int lastColumn) {
    for (const auto& group : groups_) {
        if (group->FirstColumn < 0 || group->LastColumn < firstColumn
            || group->FirstColumn > lastColumn) {
            continue;
        }
        // The range may begin or end inside this group; hidden fields between visible ones
        // count by their field index.
        int lowField = 0;
        // Each end moves only if it falls on a column of this group. With fields at grid column 4,
        // hidden and 5, a range from 5 to 9 sets lowField to 2 and leaves highField at 2.
        int highField = group->FieldColumnCount() - 1;
        for (int i = 0; i < group->FieldColumnCount(); ++i) {
            const int gridColumn = group->GetFieldColumn(i)->GridColumn;
            if (gridColumn >= 0 && gridColumn == firstColumn) {
                lowField = i;
            }
            if (gridColumn >= 0 && gridColumn == lastColumn) {
                highField = i;
            }
        }
        for (int i = 0; i < group->FieldColumnCount(); ++i) {
            TFieldHeaderCell& column = *group->GetFieldColumn(i);
            if (column.Kind() == ffkText || column.FormulaCellCount() == 0) {
                continue;
            }
            // Calculated columns are redone even outside the range, since they may use a field
            // inside it.
            if (column.Kind() == ffkCalculation || (i >= lowField && i <= highField)) {
                column.CalculateFormulas(mode);
            }
        }
    }
    ClearScratch();
}

int TFieldGroupHeaderCells::IndexOfGroup(std::string_view name) const {
    for (size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i]->FieldGroup->Name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Turns a thrown evaluator error into a message with value 0, so callers need no handler of their
// own. $COL is handed over only when a column is given.
void TFieldGroupHeaderCells::Evaluate(const std::string& expression, TFormulaResult& result,
    const double* values, const std::string* names, int count, const std::vector<double>* column) {
    const plat::FormulaList lists[]
        = { { "$COL", column ? std::span<const double>(*column) : std::span<const double>() } };
    try {
        result.Value = evaluator_->Evaluate(expression, count, values, names,
            std::span<const plat::FormulaList>(lists, column ? 1 : 0));
        result.Status = static_cast<uint8_t>(evaluator_->ErrorCode());
    } catch (const plat::FormulaError& error) {
        result.Value = 0;
        result.Message = error.what();
        result.Status = static_cast<uint8_t>(evaluator_->ErrorCode());
    }
}

TFieldGroupHeaderCell* TFieldGroupHeaderCells::GetGroup(int index) const {
    return index >= 0 && index < GroupCount() ? groups_[static_cast<size_t>(index)].get() : nullptr;
}

// Frees the groups with their columns and cells; the scratch lists go too, as VisitCells holds
// pointers to such cells.
void TFieldGroupHeaderCells::Clear() {
    groups_.clear();
    ClearScratch();
}

void TFieldGroupHeaderCells::ClearScratch() {
    Strings.clear();
    VisitCells.clear();
    VisitFormulas.clear();
    ValueBases.clear();
    Values.clear();
    ColumnValues.clear();
}
