#pragma once

#include "client/detail/srcDetailTabs.h"
#include "client/detail/srcFormulaProc.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TSockClient;
class TSockThread;
class TTaskClassIDFileBase;
class TFormulaProcess;
namespace plat {
class StringGrid;
}

// The left form's tree as the Formula tab reads it. Nodes are opaque; rows follow them in
// pre-order.
class TFormulaTree {
public:
    virtual ~TFormulaTree() = default;
    virtual std::vector<void*> Nodes() const = 0;
    virtual TTaskBase* Task(void* node) const = 0;
    // Only counted containers take part (the project filter of a project window is on).
    virtual bool RowFilterOn() const = 0;
    virtual bool IsCounted(void* node) const = 0;
    // Under a collapsed ancestor.
    virtual bool IsHidden(void* node) const = 0;
    virtual bool IsSelected(void* node) const = 0;
    virtual void* TopNode() const = 0;
    virtual void SetTopNode(void* node) = 0;
    virtual void SelectTaskNodes(const std::vector<void*>& nodes) = 0;
    // The name "Copy with Container name" writes: team, member or container caption.
    virtual std::string RowName(void* node) const = 0;
    virtual const TTaskClassIDFileBase* ClassCache() const = 0;
    // The tree's row height, so that value rows stand beside their nodes; 0 unknown.
    virtual int RowHeight() const { return 0; }
};

// The window around the tab.
class TFormulaHost {
public:
    virtual ~TFormulaHost() = default;
    // None while the window has no left form.
    virtual TFormulaTree* FormulaTree() = 0;
    virtual bool IsFormulaTabActive() const = 0;
    virtual void DisablePanels() = 0;
    virtual void EnablePanels() = 0;
    // By default the session's: the main connection, the user and his rights.
    virtual TSockClient* MainConnection() const;
    virtual int32_t LoginUserNo() const;
    // Administrators and holders of "CT": read-only fields are theirs to change.
    virtual bool MayChangeOwners() const;
};

// The controls the tab's logic works on; the window owns them.
struct TFormulaControls {
    plat::StringGrid* gdSummary = nullptr;
    plat::StringGrid* gdData = nullptr;
    QLineEdit* etFormulaCell = nullptr;
    QLineEdit* etFormulaValue = nullptr;
    QTreeWidget* lvGlobal = nullptr;
    QWidget* pnlFormulaTab = nullptr;
    QWidget* pnlFormulaMsg = nullptr;
    QPlainTextEdit* memoFormulaMsg = nullptr;
    QToolButton* btnSaveFormulaGrid = nullptr;
};

// The selected value cells, which the Selected results sum over.
class TDataCellSelection {
public:
    explicit TDataCellSelection(TFormulaProcess& owner)
        : owner_(owner) { }

    void BeginSelect(bool clear, bool pending);
    void EndSelect();
    void SelectFromTree();
    void Clear();
    void Add(TDataCell* cell);
    void UpdateBounds();
    bool IsEmpty() const { return cells_.empty(); }
    int Count() const { return static_cast<int>(cells_.size()); }

    bool Locked = false;
    bool Pending = false;
    int Left = -1;
    int Top = -1;
    int Right = -1;
    int Bottom = -1;

private:
    TFormulaProcess& owner_;
    std::vector<TDataCell*> cells_;
};

// Colours of a summary formula cell by the result shown, the grid cell's selection and the
// formula's highlight.
struct TFormulaCellColors {
    int32_t Back; // $BBGGRR
    int32_t Text;
};
TFormulaCellColors SummaryFormulaColors(bool showSelected, bool cellSelected, bool highlighted);

// The lines of the error box of an edit: four, then "...".
class TFormulaErrors {
public:
    void Add(const std::string& fieldName, const std::string& message);
    const std::string& Text() const { return text_; }
    bool Any() const { return count_ > 0; }

private:
    int count_ = 0;
    std::string text_;
};

// One row the save sends.
struct TFormulaSaveRow {
    int32_t PrjNo = 0;
    int32_t TaskNo = 0;
    std::string Values;
};
// The (8,48) parameters.
void WriteFormulaSaveParams(
    int32_t version, const std::vector<TFormulaSaveRow>& rows, TStreamData& params);

// The Formula tab's logic: the container rows of the left form with their field values
// under the fields' summaries, the global formulas beside them, editing and saving.
class TFormulaProcess : public TFormulaTab {
public:
    TFormulaProcess(TFormulaHost& host, TFormulaControls controls);
    ~TFormulaProcess() override;

    // TFormulaTab
    void Activate() override;
    void Rebuild() override;
    void Reset() override;
    void FollowRows() override;
    void SetShowSelected(bool show) override;
    void HideCellEditor() override;
    bool IsBuilt() const override { return built_; }
    bool IsUpdating() const override { return updateCount_ > 0; }
    void BeginUpdate() override { ++updateCount_; }
    void EndUpdate() override;
    int TopRow() const override;
    void SetTopRow(int row) override;
    int RowHeight(int row) const override;
    void SetRowHeight(int row, int height) override;
    int DefaultRowHeight() const override;

    void Clear();
    bool IsModified() const { return modified_; }
    bool ShowSelected() const { return showSelected_; }
    void Recalculate(int mode);
    void RecalculateRows(int firstRow, int lastRow);

    // Drawing.
    void DrawSummaryCell(int col, int row, const QRect& rect, bool selected, QPainter& canvas);
    void DrawDataCell(int col, int row, const QRect& rect, bool selected, QPainter& canvas);
    // Grey for a global formula with a reference error, else the list's text colour.
    void DrawGlobalItem(QTreeWidgetItem* item) const;
    void HighlightGlobalRefs(QTreeWidgetItem* item, bool selected);
    QString GetGlobalInfoTip(QTreeWidgetItem* item) const;
    // The summary grid's hint for the cell; empty cancels it.
    QString UpdateSummaryHint(int col, int row);

    void ShowMessages();
    void FitAllColumns();
    void FitColumns(int first, int last);
    void FitSelectedDataColumns();
    void FitSelectedSummaryColumns();
    void CopyColumnWidths();
    void SyncTreeScroll();
    void SetLeftColumn(int col);
    void SelectAll();

    // Editing.
    void ShowCellEditor(const QString& text);
    void ShowCellValue(int col, int row);
    void SetSelectedValues(const std::string& text);
    void DeleteSelected();
    void CutSelected();
    void CopySelected(bool withNames);
    void Paste();
    void Paste(const std::string& text);
    void CopySummary(int mode);
    void CopyGlobal(int mode);
    // The value cell at the value grid's selection (left column, top row).
    TDataCell* SelectedValueCell() const;

    // Saving.
    struct TSaveRowRef {
        TFormulaSaveRow Row;
        TFieldGroupHeaderCell* Group;
        int Index;
    };
    std::vector<TSaveRowRef> CollectChanges(int& refused) const;
    void Save();
    bool LetGoPending() override;
    // Worker thread: sends the rows (nothing when there are none) and reads the reply; the
    // saved rows are handed back for the GUI thread.
    static void SaveWorker(TSockThread* thread, const std::vector<TFormulaSaveRow>& rows,
        int32_t version, std::vector<TFormulaSaveRow>& saved);
    void AfterSave(const std::vector<TFormulaSaveRow>& saved);

    TDataCellSelection& Selection() { return selection_; }
    TDataCell* ValueCell(int col, int row) const;
    TFormulaTree* Tree() const { return host_.FormulaTree(); }

private:
    friend class TDataCellSelection;
    void Build();
    // The grid's top row is the row of the tree's top item.
    void alignTopRow();
    void BeginGridUpdate();
    void EndGridUpdate();
    void FillGrids();
    void LoadGlobalFormulas();
    void clearGlobals();
    void CalculateGlobal(int mode);
    void refreshGlobalTexts();
    void setModified(bool modified);
    void activateSelection();
    bool readOnlyFor(const TFieldHeaderCell& column) const;
    int summaryTextWidth(int col) const;
    int dataTextWidth(int col) const;
    QString formulaText(TFormulaCell& formula) const;
    TFormulaCell* summaryFormula(int col, int row) const;
    TFieldHeaderCell* columnAt(int col) const;
    void showErrors(const TFormulaErrors& errors);
    void setValue(TDataCell& cell, const std::string& text);
    // The rows' calculated cells, without the summaries.
    void calculateRows(int firstRow, int lastRow);
    void forEachValueCell(const std::function<void(TDataCell&)>& visit) const;
    void restoreRefused();
    void saveChanges();

    TFormulaHost& host_;
    TFormulaControls c_;
    plat::FormulaEvaluator evaluator_;
    std::unique_ptr<TTaskClassIDList> emptyClasses_;
    std::unique_ptr<TFieldGroupHeaderCells> cells_;
    std::vector<std::unique_ptr<TGlobalFormulaCell>> globals_;
    TDataCellSelection selection_;
    QString summaryHint_;
    bool modified_ = false;
    bool built_ = false;
    bool showSelected_ = false;
    int gridHideCount_ = 0;
    int updateCount_ = 0;
};
