#pragma once

#include "client/session/srcFormulaField.h"
#include "client/session/srcTaskClassID.h"
#include "foundation/Unit_Utils.h"
#include "platform/core/FormulaEvaluator.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TTaskBase;
class TFieldGroupHeaderCells;
class TFieldGroupHeaderCell;
class TFieldHeaderCell;

// The cells behind the formula grid: one group cell per field group in the grid, one column
// per field, one value cell per field and container, the summary formulas of each field and
// the global formulas over them. Numbers handed between cells and into expressions always
// use '.'; only the display texts follow the user's number format.

// Summary modes: the results over the selected rows, or over all rows (any other mode).
constexpr int fmSelected = 1;
constexpr int fmTotal = 0;

// Statuses of results and columns besides the evaluator's own error codes.
constexpr uint8_t fsCircular = 5;
constexpr const char* CircularReferenceText = "Error:Circular reference";
constexpr uint8_t fsReference = 6; // a reference that failed or matched nothing, "No Values"
constexpr uint8_t fsNotFound = 2; // a global formula's reference matched no summary

// States of value cells and formula cells.
constexpr uint8_t csNotCalculated = 0;
constexpr uint8_t csValue = 1; // a formula cell: calculated
constexpr uint8_t csError = 2; // a formula cell: a fixed error

class TFormulaResult {
public:
    // Status 0 with the value in the user's format, 2 decimals and separators; else nothing.
    QString GetDisplayText() const;
    void Clear();

    double Value = 0;
    uint8_t Status = 0; // 0 success, 5, 6, else an evaluator error code
    std::string Message;
};

// One summary formula of a field.
class TFormulaCell {
public:
    TFormulaCell(TFieldHeaderCell& column, int formulaIndex);

    const TFormulaText* GetFormula() const;
    TFormulaResult& GetResult(int mode) { return mode == fmSelected ? Selected : Total; }

    TFieldHeaderCell* FieldColumn;
    int FormulaIndex;
    std::string Formula; // rewritten
    std::vector<int> References; // formula indexes in the same field
    std::vector<std::string> Names; // the variable of each reference
    uint8_t State = csNotCalculated;
    bool Highlight = false;
    bool Visiting = false; // while on the visit list
    TFormulaResult Selected;
    TFormulaResult Total;
};

// The value of one field in one container row.
class TDataCell {
public:
    // An error as it is; else by the field's kind in the user's number format: integers
    // without decimals, floating-point and calculated values with 2, text unchanged.
    QString GetDisplayText() const;
    // What would be saved: the current text of a stored value, the calculated text.
    std::string GetValue() const;
    // Calculated values never are; a stored value when its text has changed.
    bool IsModified() const;
    TTaskBase* GetContainer() const { return Container; }

    void* TreeNode = nullptr; // the row's node in the left form's tree, not owned
    TTaskBase* Container = nullptr; // not owned
    TFieldHeaderCell* FieldColumn = nullptr;
    int GridRow = 0;
    int Index = 0; // in the column's value cells; the same in every column of the group
    std::string StoredText;
    std::string CurrentText;
    uint8_t State = csNotCalculated;
    bool Selected = false;
    bool Visiting = false; // while on the visit list
};

// One field of a group: its rewritten formula, its value cells and its summary formulas.
class TFieldHeaderCell {
public:
    // Rewrites the field's own formula, then creates its formula cells.
    TFieldHeaderCell(TFieldGroupHeaderCell& group, int fieldIndex);

    TFormulaField* GetField() const;
    uint16_t Kind() const;
    // "Integer number", "Floating Point type number", "Text" or "Calculation = " + formula.
    std::string GetKindText() const;

    int ValueCellCount() const { return static_cast<int>(valueCells_.size()); }
    TDataCell* GetValueCell(int index) const;
    int FormulaCellCount() const { return static_cast<int>(formulaCells_.size()); }
    TFormulaCell* GetFormulaCell(int index) const;
    TDataCell& AddValueCell();

    // The column's summary results for the mode.
    void CalculateFormulas(int mode);

    TFieldGroupHeaderCell* Group;
    int FieldIndex;
    std::string Formula; // rewritten; calculation fields only
    std::vector<int> References; // field indexes, duplicates kept
    std::vector<std::string> Names; // the variable of each reference
    int GridColumn = -1;
    uint8_t ErrorStatus = 0; // 0, 5 or 6
    std::string ErrorText;

private:
    void BuildValueList(int mode);
    void CalculateFormula(TFormulaCell& start, int mode);
    void EvaluateWithColumn(TFormulaCell& cell, int mode, const double* values);

    std::vector<std::unique_ptr<TFormulaCell>> formulaCells_;
    std::vector<std::unique_ptr<TDataCell>> valueCells_;
};

// One field group that occurs in the grid.
class TFieldGroupHeaderCell {
public:
    TFieldGroupHeaderCell(TFieldGroupHeaderCells& owner, std::shared_ptr<TFormulaFieldGroup> group);

    // Every calculated cell of the row afresh; stored and edited values keep their text.
    void CalculateRow(int index);
    // The names of the group's task classes joined by ", ".
    std::string GetClassNames() const;

    int FieldColumnCount() const { return static_cast<int>(columns_.size()); }
    TFieldHeaderCell* GetFieldColumn(int index) const;
    int ClassIndexCount() const { return static_cast<int>(ClassIndexes.size()); }
    int GetClassIndex(int index) const { return ClassIndexes[static_cast<size_t>(index)]; }
    int RowCount() const;

    TFieldGroupHeaderCells* Owner;
    std::shared_ptr<TFormulaFieldGroup> FieldGroup;
    int FirstColumn = -1;
    int LastColumn = -1;
    std::vector<int> ClassIndexes;

private:
    friend class TFieldGroupHeaderCells;
    void CalculateCell(TDataCell& start);
    bool EnterCell(TDataCell& cell);
    void MarkCircular();
    void EvaluateCell(TDataCell& cell, const double* values);

    std::vector<std::unique_ptr<TFieldHeaderCell>> columns_;
};

// The grid's cells: every group, the evaluator they share and the scratch lists.
class TFieldGroupHeaderCells {
public:
    // Registers "SetDefault" with the evaluator. Neither is owned.
    TFieldGroupHeaderCells(const TTaskClassIDList& classes, plat::FormulaEvaluator& evaluator);

    // A container row of the class's field group, calculated; nothing when the class is
    // missing or has no group.
    void AddRow(std::string_view className, void* treeNode, TTaskBase* container, int gridRow);
    // Class indexes ascending, then the groups in natural order of their first class's name.
    void Sort();
    // The grid's columns (every visible field) and summary rows (the most visible formulas
    // of one column + 2, at least 7).
    void GetGridSize(int& columns, int& rows) const;
    // Gives every visible field the next grid column, group after group, as the grid lays
    // them out; hidden fields keep -1.
    void AssignGridColumns();
    // The summary results for the mode of every column concerned by the grid columns.
    void CalculateFormulas(int mode, int firstColumn, int lastColumn);
    int IndexOfGroup(std::string_view name) const;
    // Value, status (the evaluator's error code) and message of the expression. With a
    // column, "$COL" stands for its values.
    void Evaluate(const std::string& expression, TFormulaResult& result, const double* values,
        const std::string* names, int count, const std::vector<double>* column = nullptr);

    int GroupCount() const { return static_cast<int>(groups_.size()); }
    TFieldGroupHeaderCell* GetGroup(int index) const;
    void Clear();
    void ClearScratch();

    const TTaskClassIDList& Classes() const { return *classes_; }

    // Scratch lists, empty between uses.
    TStringList Strings;
    std::vector<TDataCell*> VisitCells;
    std::vector<TFormulaCell*> VisitFormulas;
    std::vector<size_t> ValueBases; // where each visited cell's variables begin in Values
    std::vector<double> Values; // the visited cells' variables, one run after another
    std::vector<double> ColumnValues;

private:
    const TTaskClassIDList* classes_;
    plat::FormulaEvaluator* evaluator_;
    std::vector<std::unique_ptr<TFieldGroupHeaderCell>> groups_;
};

// One global formula: references "${group.field.formula}" to summary formulas. It refers to
// the groups' cells, so it goes before they do.
class TGlobalFormulaCell {
public:
    TGlobalFormulaCell(TFieldGroupHeaderCells& owner, const TFormulaText& formula);

    bool HasResolvedRef() const;
    int ReferenceCount() const { return static_cast<int>(references_.size()); }
    // Empty outside the list.
    const std::string& GetReferenceText(int index) const;
    TFormulaCell* GetReferenceCell(int index) const;
    TFormulaResult& GetResult(int mode) { return mode == fmSelected ? Selected : Total; }
    // The result for the mode from the referenced summaries' results for the same mode.
    void Calculate(int mode);

    TFieldGroupHeaderCells* Owner;
    const TFormulaText* FormulaText; // not owned
    std::string Formula; // rewritten
    TFormulaResult Selected;
    TFormulaResult Total;
    uint8_t ErrorStatus = 0; // 2 when a reference was not found
    std::string ErrorText;

private:
    struct Reference {
        std::string Text;
        TFormulaCell* Cell;
    };
    TFormulaCell* Resolve(const std::string& text);

    std::vector<Reference> references_;
    std::vector<std::string> names_;
};
