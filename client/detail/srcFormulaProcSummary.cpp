// Summary formulas of a column and global formulas over them.
#include "client/detail/srcFormulaProc.h"
#include "client/detail/srcFormulaProcTexts.h"
#include "client/session/srcFormulaRules.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace {

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// "$COL" as the evaluator reads names: in any case, not as the start of a longer name.
bool UsesColumnValues(std::string_view formula) {
    // Each '$' is tried in turn, since an earlier one may begin another name. "2*$col)" matches
    // because ')' cannot continue a name, while "$COLUMN" and "$COL_1" do not.
    for (size_t pos = formula.find('$'); pos != std::string_view::npos;
         pos = formula.find('$', pos + 1)) {
        const std::string_view rest = formula.substr(pos + 1);
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values, which non-ASCII text can hold.
        if (rest.size() >= 3 && std::toupper(static_cast<unsigned char>(rest[0])) == 'C'
            && std::toupper(static_cast<unsigned char>(rest[1])) == 'O'
            && std::toupper(static_cast<unsigned char>(rest[2])) == 'L'
            && (rest.size() == 3 || !IsNameChar(rest[3]))) {
            return true;
        }
    }
    return false;
}

} // namespace

// --- TFormulaResult ---

QString TFormulaResult::GetDisplayText() const {
    return Status == 0 ? FormatDisplayNumber(Value, 2) : QString();
}

void TFormulaResult::Clear() {
    Value = 0;
    Status = 0;
    Message.clear();
}

// --- TFormulaCell ---

TFormulaCell::TFormulaCell(TFieldHeaderCell& column, int formulaIndex)
    : FieldColumn(&column)
    , FormulaIndex(formulaIndex) {
    // Both modes get the error because it lies in the formula's text, not in the rows.
    // CalculateFormulas resets only csValue, so a cell in csError keeps this result for good.
    const auto fail = [this](uint8_t status, const std::string& message) {
        State = csError;
        for (TFormulaResult* result : { &Selected, &Total }) {
            result->Status = status;
            result->Message = message;
        }
    };
    // A column that failed itself passes its error to each of its summary formulas. Formula and
    // References stay empty then.
    if (column.ErrorStatus != 0) {
        fail(column.ErrorStatus, column.ErrorText);
        return;
    }
    const TFormulaTexts& texts = column.GetField()->Texts;
    // A reference is numbered by the index of the named formula in the same field, so a reference
    // to formula 2 gets the variable ALIAS2 from AliasNames below.
    Formula = ReplaceFieldRefs(GetFormula()->Text, [&](const std::string& name, int32_t& number) {
        const int index = texts.IndexOfName(name);
        if (index < 0) {
            fail(fsReference, "Alias Error:" + MakeFieldRef(name));
            return;
        }
        number = index;
        References.push_back(index);
    });
    Names = AliasNames(References);
}

const TFormulaText* TFormulaCell::GetFormula() const {
    return FieldColumn->GetField()->Texts.GetItem(FormulaIndex);
}

// --- TFieldHeaderCell: summaries ---

// The numbers of the rows concerned: every row, or for Selected the rows with a selected
// cell in this column or in a column it depends on (through references, transitively).
void TFieldHeaderCell::BuildValueList(int mode) {
    TFieldGroupHeaderCells& owner = *Group->Owner;
    std::vector<double>& list = owner.ColumnValues;
    list.clear();
    // A work list that grows while it is walked by index. The find test enters each column once,
    // which also ends the walk when references are circular. If C is calculated from A, a row
    // where only A's cell is selected counts for C as well.
    std::vector<const TFieldHeaderCell*> depends { this };
    if (mode == fmSelected) {
        for (size_t next = 0; next < depends.size(); ++next) {
            for (int reference : depends[next]->References) {
                const TFieldHeaderCell* column = Group->GetFieldColumn(reference);
                if (column && std::find(depends.begin(), depends.end(), column) == depends.end()) {
                    depends.push_back(column);
                }
            }
        }
    }
    for (int row = 0; row < ValueCellCount(); ++row) {
        if (mode == fmSelected
            && std::none_of(depends.begin(), depends.end(),
                [row](const TFieldHeaderCell* c) { return c->GetValueCell(row)->Selected; })) {
            continue;
        }
        const TDataCell& cell = *GetValueCell(row);
        double value = 0;
        // A cell without a readable number counts as 0 instead of being left out, so the list has
        // exactly one entry for each row concerned.
        if (cell.State == csValue && !ReadFieldNumber(Kind(), cell.CurrentText, value)) {
            value = 0;
        }
        list.push_back(value);
    }
}

// The value list comes first because all formulas of the column read it. States are shared by both
// modes, so results of an earlier run must go back to csNotCalculated; otherwise the run for one
// mode would stop at the states left by the other.
void TFieldHeaderCell::CalculateFormulas(int mode) {
    BuildValueList(mode);
    for (const auto& cell : formulaCells_) {
        if (cell->State == csValue) {
            cell->State = csNotCalculated;
        }
    }
    for (const auto& cell : formulaCells_) {
        CalculateFormula(*cell, mode);
    }
}

// Like the value cells: references first, on the explicit stack of the visit list.
void TFieldHeaderCell::CalculateFormula(TFormulaCell& start, int mode) {
    TFieldGroupHeaderCells& owner = *Group->Owner;
    std::vector<TFormulaCell*>& visit = owner.VisitFormulas;
    std::vector<double>& values = owner.Values;
    // Returns true only when the cell was put on the visit list and its references must be worked
    // off first. False means that its result for the mode can be read now, be it a value or an
    // error.
    const auto enter = [&](TFormulaCell& cell) {
        if (cell.State != csNotCalculated) {
            return false;
        }
        if (cell.References.empty()) {
            cell.State = csValue;
            EvaluateWithColumn(cell, mode, nullptr);
            return false;
        }
        // The cell is already on the list, so its references lead back to it. Every cell on the
        // list gets the circular status, including those that merely lead into the circle. With A
        // using B and B using A, both end with status 5.
        if (cell.Visiting) {
            cell.State = csValue;
            for (TFormulaCell* visited : visit) {
                TFormulaResult& result = visited->GetResult(mode);
                result.Status = fsCircular;
                result.Message = CircularReferenceText;
            }
            return false;
        }
        // A message from an earlier run must not stand for this one.
        cell.GetResult(mode).Clear();
        cell.Visiting = true;
        visit.push_back(&cell);
        owner.ValueBases.push_back(values.size());
        return true;
    };
    if (!enter(start)) {
        return;
    }
    // The loop ends once the start cell itself has been taken off; entries below it, if there were
    // some, would stay untouched.
    const size_t bottom = visit.size() - 1;
    while (visit.size() > bottom) {
        TFormulaCell& cell = *visit.back();
        TFormulaResult& own = cell.GetResult(mode);
        const size_t base = owner.ValueBases.back();
        bool stopped = false;
        bool entered = false;
        // The number of values gathered since base is also the number of the next reference to
        // resolve. With base 4 and 6 values in the list, two references are done and References[2]
        // is next.
        while (!stopped && !entered && values.size() - base < cell.References.size()) {
            const int reference = cell.References[values.size() - base];
            // A formula that names itself reads 0 for that reference and is not reported as
            // circular.
            if (reference == cell.FormulaIndex) {
                values.push_back(0);
                continue;
            }
            TFormulaCell& other = *GetFormulaCell(reference);
            if (enter(other)) {
                entered = true;
                continue;
            }
            const TFormulaResult& result = other.GetResult(mode);
            if (result.Status == 0) {
                values.push_back(result.Value);
                continue;
            }
            // A status set while the references were worked off, such as the circular one, is
            // kept. Otherwise the failed reference is named and its message is passed on.
            if (own.Status == 0) {
                own.Status = fsReference;
                own.Message
                    = "Error - " + MakeFieldRef(other.GetFormula()->Name) + ":" + result.Message;
            }
            stopped = true;
        }
        // The referenced cell is now on top and is finished first. No value was added for it here,
        // so this cell later returns to the same reference and reads the result.
        if (entered) {
            continue;
        }
        if (!stopped) {
            EvaluateWithColumn(cell, mode, values.data() + base);
        }
        // Cuts the list back to where this cell's run began, so the cell below finds its own run
        // at the end again.
        values.resize(base);
        cell.Visiting = false;
        cell.State = csValue;
        visit.pop_back();
        owner.ValueBases.pop_back();
    }
}

void TFieldHeaderCell::EvaluateWithColumn(TFormulaCell& cell, int mode, const double* values) {
    TFieldGroupHeaderCells& owner = *Group->Owner;
    TFormulaResult& result = cell.GetResult(mode);
    // Only formulas that use "$COL" need rows; others, such as one with constants, are still
    // evaluated over an empty list.
    if (owner.ColumnValues.empty() && UsesColumnValues(cell.Formula)) {
        result.Value = 0;
        result.Status = fsReference;
        result.Message = "No Values";
        return;
    }
    result.Clear();
    owner.Evaluate(cell.Formula, result, values, cell.Names.data(),
        static_cast<int>(cell.References.size()), &owner.ColumnValues);
}

// --- TGlobalFormulaCell ---

TGlobalFormulaCell::TGlobalFormulaCell(TFieldGroupHeaderCells& owner, const TFormulaText& formula)
    : Owner(&owner)
    , FormulaText(&formula) {
    // An unresolved reference takes a slot too, so that position, variable name and value stay
    // aligned in Calculate.
    Formula = ReplaceFieldRefs(formula.Text, [&](const std::string& name, int32_t& number) {
        TFormulaCell* cell = Resolve(name);
        references_.push_back({ name, cell });
        number = static_cast<int32_t>(references_.size() - 1);
        if (!cell) {
            ErrorStatus = fsNotFound;
            ErrorText += "Not found : " + name + "\r\n";
        }
    });
    // Names go by position, ALIAS0, ALIAS1 and so on, not by formula index as within a field:
    // references to different fields can share the same formula index.
    std::vector<int> positions(references_.size());
    std::iota(positions.begin(), positions.end(), 0);
    names_ = AliasNames(positions);
    // Resolve has filled the owner's shared Strings, and the scratch lists have to be empty
    // between uses.
    Owner->ClearScratch();
}

// "group.field.formula" of a group in the grid.
TFormulaCell* TGlobalFormulaCell::Resolve(const std::string& text) {
    TStringList& parts = Owner->Strings;
    SplitString('.', text, parts);
    if (parts.size() != 3) {
        return nullptr;
    }
    const TFieldGroupHeaderCell* group = Owner->GetGroup(Owner->IndexOfGroup(parts[0]));
    if (!group) {
        return nullptr;
    }
    const TFieldHeaderCell* column
        = group->GetFieldColumn(group->FieldGroup->IndexOfField(parts[1]));
    return column ? column->GetFormulaCell(column->GetField()->Texts.IndexOfName(parts[2]))
                  : nullptr;
}

bool TGlobalFormulaCell::HasResolvedRef() const {
    return std::any_of(references_.begin(), references_.end(),
        [](const Reference& reference) { return reference.Cell != nullptr; });
}

const std::string& TGlobalFormulaCell::GetReferenceText(int index) const {
    static const std::string none;
    return index >= 0 && index < ReferenceCount() ? references_[static_cast<size_t>(index)].Text
                                                  : none;
}

TFormulaCell* TGlobalFormulaCell::GetReferenceCell(int index) const {
    return index >= 0 && index < ReferenceCount() ? references_[static_cast<size_t>(index)].Cell
                                                  : nullptr;
}

// Only reads the summaries, so CalculateFormulas must have run for the same mode on the columns
// concerned. An unresolved reference enters the expression as 0.
void TGlobalFormulaCell::Calculate(int mode) {
    TFormulaResult& own = GetResult(mode);
    own.Clear();
    std::vector<double>& values = Owner->Values;
    values.clear();
    for (const Reference& reference : references_) {
        double value = 0;
        if (reference.Cell) {
            const TFormulaResult& result = reference.Cell->GetResult(mode);
            if (result.Status == 0) {
                value = result.Value;
            } else if (result.Status != fsReference || !result.Message.empty()) {
                own.Status = result.Status;
                own.Message = reference.Text + " : " + result.Message;
                values.clear();
                return;
            }
        }
        values.push_back(value);
    }
    Owner->Evaluate(Formula, own, values.data(), names_.data(), static_cast<int>(values.size()));
    values.clear();
}
