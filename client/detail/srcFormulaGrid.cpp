#include "client/detail/srcFormulaGrid.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTaskClassID.h"
#include "foundation/MessengerTree.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/StringGrid.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {

TGlobalFormulaCell* GlobalOf(QTreeWidgetItem* item) {
    return item
        ? reinterpret_cast<TGlobalFormulaCell*>(item->data(0, Qt::UserRole).value<quintptr>())
        : nullptr;
}

// A container takes part when it carries field values: a status-icon container or a team's.
bool TakesPart(const TTaskBase* task) {
    if (!task || task->ClassID.empty()) {
        return false;
    }
    if (const auto* info = dynamic_cast<const TTaskInfoData*>(task)) {
        return info->StatusIconMode;
    }
    return dynamic_cast<const TTeamTaskData*>(task) != nullptr;
}

} // namespace

// --- TFormulaHost defaults ---

TSockClient* TFormulaHost::MainConnection() const {
    return ::MainConnection();
}

int32_t TFormulaHost::LoginUserNo() const {
    return ClientConfig && ClientConfig->LoginUser ? ClientConfig->LoginUser->Number : -1;
}

bool TFormulaHost::MayChangeOwners() const {
    return ClientConfig && (ClientConfig->IsAdmin || ClientConfig->CanChangeOwners);
}

// --- TFormulaProcess ---

TFormulaProcess::TFormulaProcess(TFormulaHost& host, TFormulaControls controls)
    : host_(host)
    , c_(controls)
    , emptyClasses_(std::make_unique<TTaskClassIDList>())
    , cells_(std::make_unique<TFieldGroupHeaderCells>(*emptyClasses_, evaluator_))
    , selection_(*this) {
    if (c_.pnlFormulaTab) {
        c_.pnlFormulaTab->hide();
    }
    if (c_.pnlFormulaMsg) {
        c_.pnlFormulaMsg->hide();
    }
    setModified(false);
}

TFormulaProcess::~TFormulaProcess() {
    clearGlobals();
}

void TFormulaProcess::EndUpdate() {
    if (updateCount_ > 0) {
        --updateCount_;
    }
}

void TFormulaProcess::BeginGridUpdate() {
    if (gridHideCount_++ == 0) {
        c_.gdSummary->hide();
        c_.gdData->hide();
        c_.lvGlobal->setUpdatesEnabled(false);
    }
}

void TFormulaProcess::EndGridUpdate() {
    if (gridHideCount_ > 0 && --gridHideCount_ == 0) {
        c_.gdSummary->show();
        c_.gdData->show();
        c_.lvGlobal->setUpdatesEnabled(true);
    }
}

void TFormulaProcess::setModified(bool modified) {
    modified_ = modified;
    if (c_.btnSaveFormulaGrid) {
        c_.btnSaveFormulaGrid->setEnabled(modified);
    }
}

int TFormulaProcess::TopRow() const {
    return c_.gdData->TopRow();
}

void TFormulaProcess::SetTopRow(int row) {
    c_.gdData->SetTopRow(row);
}

int TFormulaProcess::RowHeight(int row) const {
    return c_.gdData->RowHeight(row);
}

void TFormulaProcess::SetRowHeight(int row, int height) {
    c_.gdData->SetRowHeight(row, height);
}

int TFormulaProcess::DefaultRowHeight() const {
    return c_.gdData->DefaultRowHeight();
}

void TFormulaProcess::clearGlobals() {
    if (c_.lvGlobal) {
        c_.lvGlobal->clear();
    }
    globals_.clear();
}

void TFormulaProcess::Reset() {
    HideCellEditor();
    clearGlobals();
    selection_.Clear();
    c_.gdSummary->ClearCells();
    c_.gdData->ClearCells();
    c_.gdData->SetRowCount(0);
    c_.gdData->SetColCount(0);
    summaryHint_.clear();
    cells_->Clear();
    built_ = false;
    setModified(false);
    if (c_.pnlFormulaTab) {
        c_.pnlFormulaTab->hide();
    }
}

void TFormulaProcess::Clear() {
    Reset();
    c_.gdSummary->SetColCount(0);
    c_.gdSummary->SetRowCount(c_.gdSummary->FixedRows());
    c_.gdSummary->setToolTip(QString());
}

void TFormulaProcess::Activate() {
    if (!built_) {
        Build();
    }
    if (cells_->GroupCount() > 0) {
        selection_.SelectFromTree();
    }
    // The tree may have scrolled while another tab was shown.
    alignTopRow();
}

void TFormulaProcess::Rebuild() {
    Build();
    if (cells_->GroupCount() > 0) {
        selection_.SelectFromTree();
    }
    alignTopRow();
}

void TFormulaProcess::alignTopRow() {
    TFormulaTree* tree = host_.FormulaTree();
    if (!built_ || IsUpdating() || !tree) {
        return;
    }
    const std::vector<void*> nodes = tree->Nodes();
    const auto top = std::find(nodes.begin(), nodes.end(), tree->TopNode());
    const int row = static_cast<int>(top - nodes.begin());
    if (top == nodes.end() || row == c_.gdData->TopRow()) {
        return;
    }
    HideCellEditor();
    BeginUpdate();
    c_.gdData->SetTopRow(row);
    EndUpdate();
}

void TFormulaProcess::FollowRows() {
    if (!built_) {
        return;
    }
    // A value typed and not saved stays with its container, wherever its row now stands.
    struct TTyped {
        int32_t PrjNo;
        int32_t TaskNo;
        int FieldIndex;
        std::string Text;
    };
    std::vector<TTyped> typed;
    forEachValueCell([&typed](TDataCell& cell) {
        if (cell.Container && cell.IsModified()) {
            typed.push_back({ cell.Container->GetPrjNo(), cell.Container->No,
                cell.FieldColumn->FieldIndex, cell.CurrentText });
        }
    });
    Build();
    std::vector<int> rows;
    forEachValueCell([&](TDataCell& cell) {
        const auto found = std::find_if(typed.begin(), typed.end(), [&cell](const TTyped& t) {
            return cell.Container && t.PrjNo == cell.Container->GetPrjNo()
                && t.TaskNo == cell.Container->No && t.FieldIndex == cell.FieldColumn->FieldIndex;
        });
        if (found != typed.end()) {
            setValue(cell, found->Text);
            rows.push_back(cell.GridRow);
        }
    });
    if (!rows.empty()) {
        for (const int row : rows) {
            calculateRows(row, row);
        }
        Recalculate(fmTotal);
        setModified(true);
    }
    if (cells_->GroupCount() > 0) {
        selection_.SelectFromTree();
    }
    alignTopRow();
}

void TFormulaProcess::forEachValueCell(const std::function<void(TDataCell&)>& visit) const {
    for (int g = 0; g < cells_->GroupCount(); ++g) {
        const TFieldGroupHeaderCell& group = *cells_->GetGroup(g);
        for (int f = 0; f < group.FieldColumnCount(); ++f) {
            const TFieldHeaderCell& column = *group.GetFieldColumn(f);
            for (int i = 0; i < column.ValueCellCount(); ++i) {
                visit(*column.GetValueCell(i));
            }
        }
    }
}

void TFormulaProcess::Build() {
    selection_.Locked = true;
    BeginUpdate();
    BeginGridUpdate();
    TFormulaTree* tree = host_.FormulaTree();
    const bool filter = tree && tree->RowFilterOn();
    Reset();
    // The cells refer to the class cache that the tree holds now.
    const TTaskClassIDFileBase* cache = tree ? tree->ClassCache() : nullptr;
    cells_ = std::make_unique<TFieldGroupHeaderCells>(
        cache ? cache->Classes : *emptyClasses_, evaluator_);
    if (tree) {
        if (tree->RowHeight() > 0) {
            c_.gdData->SetDefaultRowHeight(tree->RowHeight());
        }
        const std::vector<void*> nodes = tree->Nodes();
        c_.gdData->SetRowCount(static_cast<int>(nodes.size()));
        void* top = tree->TopNode();
        for (size_t i = 0; i < nodes.size(); ++i) {
            void* node = nodes[i];
            TTaskBase* task = tree->Task(node);
            const int row = static_cast<int>(i);
            if ((!filter || tree->IsCounted(node)) && TakesPart(task)) {
                cells_->AddRow(task->ClassID, node, task, row);
            }
            c_.gdData->SetRowHeight(row, tree->IsHidden(node) ? 0 : c_.gdData->DefaultRowHeight());
            if (node == top) {
                c_.gdData->SetTopRow(row);
            }
        }
    }
    FillGrids();
    LoadGlobalFormulas();
    Recalculate(fmTotal);
    ShowMessages();
    FitAllColumns();
    EndGridUpdate();
    if (c_.pnlFormulaTab) {
        c_.pnlFormulaTab->setVisible(cells_->GroupCount() > 0);
    }
    built_ = true;
    cells_->ClearScratch();
    selection_.Locked = false;
    EndUpdate();
    SetLeftColumn(c_.gdSummary->LeftCol());
}

void TFormulaProcess::FillGrids() {
    cells_->Sort();
    int columns = 0;
    int rows = 0;
    cells_->GetGridSize(columns, rows);
    plat::StringGrid& summary = *c_.gdSummary;
    plat::StringGrid& data = *c_.gdData;
    summary.SetColCount(columns);
    summary.SetRowCount(rows);
    summary.SetFixedRows(2);
    summary.ClearCells();
    // The summaries show whole; the values below take the rest.
    summary.setFixedHeight(rows * summary.DefaultRowHeight() + 2 * summary.frameWidth());
    data.SetColCount(columns);
    data.ClearCells();
    cells_->AssignGridColumns();
    for (int g = 0; g < cells_->GroupCount(); ++g) {
        TFieldGroupHeaderCell* group = cells_->GetGroup(g);
        if (group->FirstColumn >= 0) {
            summary.SetObject(group->FirstColumn, 0, group);
            summary.SetCell(group->FirstColumn, 0, plat::FromAnsi(group->GetClassNames()));
        }
        for (int f = 0; f < group->FieldColumnCount(); ++f) {
            TFieldHeaderCell* column = group->GetFieldColumn(f);
            const int col = column->GridColumn;
            if (col < 0) {
                continue;
            }
            summary.SetObject(col, 1, column);
            summary.SetCell(col, 1, plat::FromAnsi(column->GetField()->Name));
            int row = 2;
            for (int i = 0; i < column->FormulaCellCount(); ++i) {
                TFormulaCell* formula = column->GetFormulaCell(i);
                if (!formula->GetFormula()->Hidden) {
                    summary.SetObject(col, row++, formula);
                }
            }
            for (int i = 0; i < column->ValueCellCount(); ++i) {
                TDataCell* cell = column->GetValueCell(i);
                data.SetObject(col, cell->GridRow, cell);
                data.SetCell(col, cell->GridRow, cell->GetDisplayText());
            }
        }
    }
}

void TFormulaProcess::LoadGlobalFormulas() {
    TFormulaTree* tree = host_.FormulaTree();
    const TTaskClassIDFileBase* cache = tree ? tree->ClassCache() : nullptr;
    if (!cache) {
        return;
    }
    for (int i = 0; i < cache->GlobalFormulas.Count(); ++i) {
        auto global
            = std::make_unique<TGlobalFormulaCell>(*cells_, *cache->GlobalFormulas.GetItem(i));
        if (global->ReferenceCount() > 0 && !global->HasResolvedRef()) {
            continue;
        }
        auto* item = new QTreeWidgetItem(c_.lvGlobal);
        item->setText(0, plat::FromAnsi(global->FormulaText->Name));
        item->setData(
            0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(global.get())));
        globals_.push_back(std::move(global));
        DrawGlobalItem(item);
    }
}

void TFormulaProcess::CalculateGlobal(int mode) {
    for (const auto& global : globals_) {
        global->Calculate(mode);
    }
}

void TFormulaProcess::refreshGlobalTexts() {
    const int shown = showSelected_ ? fmSelected : fmTotal;
    for (int i = 0; i < c_.lvGlobal->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = c_.lvGlobal->topLevelItem(i);
        item->setText(1, GlobalOf(item)->GetResult(shown).GetDisplayText());
    }
}

void TFormulaProcess::Recalculate(int mode) {
    int first = 0;
    int last = c_.gdSummary->ColCount() - 1;
    if (mode == 2) {
        if (selection_.IsEmpty()) {
            return;
        }
        first = selection_.Left;
        last = selection_.Right;
    }
    const int calc = mode == fmSelected ? fmSelected : fmTotal;
    cells_->CalculateFormulas(calc, first, last);
    c_.gdSummary->viewport()->update();
    CalculateGlobal(calc);
    refreshGlobalTexts();
}

void TFormulaProcess::RecalculateRows(int firstRow, int lastRow) {
    calculateRows(firstRow, lastRow);
    Recalculate(2);
}

void TFormulaProcess::calculateRows(int firstRow, int lastRow) {
    for (int row = std::max(0, firstRow); row <= lastRow && row < c_.gdData->RowCount(); ++row) {
        TDataCell* first = nullptr;
        for (int col = 0; col < c_.gdData->ColCount() && !first; ++col) {
            first = ValueCell(col, row);
        }
        if (!first) {
            continue;
        }
        TFieldGroupHeaderCell& group = *first->FieldColumn->Group;
        group.CalculateRow(first->Index);
        for (int f = 0; f < group.FieldColumnCount(); ++f) {
            TFieldHeaderCell& column = *group.GetFieldColumn(f);
            if (column.GridColumn >= 0 && column.Kind() == ffkCalculation) {
                c_.gdData->SetCell(
                    column.GridColumn, row, column.GetValueCell(first->Index)->GetDisplayText());
            }
        }
    }
    cells_->ClearScratch();
}

void TFormulaProcess::SetShowSelected(bool show) {
    if (show == showSelected_) {
        return;
    }
    showSelected_ = show;
    c_.gdSummary->viewport()->update();
    if (QTreeWidgetItem* header = c_.lvGlobal->headerItem()) {
        header->setText(1, show ? QStringLiteral("Selected") : QStringLiteral("Total"));
    }
    refreshGlobalTexts();
}

TDataCell* TFormulaProcess::ValueCell(int col, int row) const {
    return static_cast<TDataCell*>(c_.gdData->Object(col, row));
}

TFieldHeaderCell* TFormulaProcess::columnAt(int col) const {
    return static_cast<TFieldHeaderCell*>(c_.gdSummary->Object(col, 1));
}

TFormulaCell* TFormulaProcess::summaryFormula(int col, int row) const {
    return row >= 2 ? static_cast<TFormulaCell*>(c_.gdSummary->Object(col, row)) : nullptr;
}

bool TFormulaProcess::readOnlyFor(const TFieldHeaderCell& column) const {
    return column.GetField()->ReadOnly && !host_.MayChangeOwners();
}

// --- selection ---

void TDataCellSelection::Clear() {
    for (TDataCell* cell : cells_) {
        cell->Selected = false;
    }
    cells_.clear();
    Left = Top = Right = Bottom = -1;
}

void TDataCellSelection::Add(TDataCell* cell) {
    if (!cell->Selected) {
        cell->Selected = true;
        cells_.push_back(cell);
    }
}

void TDataCellSelection::UpdateBounds() {
    Left = Top = Right = Bottom = -1;
    for (const TDataCell* cell : cells_) {
        const int col = cell->FieldColumn->GridColumn;
        Left = Left < 0 ? col : std::min(Left, col);
        Right = std::max(Right, col);
        Top = Top < 0 ? cell->GridRow : std::min(Top, cell->GridRow);
        Bottom = std::max(Bottom, cell->GridRow);
    }
}

void TDataCellSelection::BeginSelect(bool clear, bool pending) {
    if (Locked) {
        return;
    }
    Locked = true;
    if (clear && !cells_.empty()) {
        Clear();
        owner_.c_.gdData->viewport()->update();
    }
    Pending = pending;
}

void TDataCellSelection::EndSelect() {
    if (Pending) {
        const QRect rect = owner_.c_.gdData->Selection();
        for (int row = std::max(0, rect.top()); row <= rect.bottom(); ++row) {
            for (int col = std::max(0, rect.left()); col <= rect.right(); ++col) {
                TDataCell* cell = owner_.ValueCell(col, row);
                if (!cell) {
                    continue;
                }
                if (cell->Selected) {
                    cell->Selected = false;
                    cells_.erase(std::remove(cells_.begin(), cells_.end(), cell), cells_.end());
                } else {
                    Add(cell);
                }
            }
        }
        UpdateBounds();
        owner_.Recalculate(fmSelected);
        if (TFormulaTree* tree = owner_.Tree()) {
            std::vector<void*> nodes;
            for (int row = std::max(0, Top); Top >= 0 && row <= Bottom; ++row) {
                for (int col = Left; col <= Right; ++col) {
                    TDataCell* cell = owner_.ValueCell(col, row);
                    if (cell && cell->Selected) {
                        nodes.push_back(cell->TreeNode);
                        break;
                    }
                }
            }
            // Without a selected cell the row the grid stands on is still a container's: it
            // stays the current one, so that the tree, the caption and the addresses name
            // the same container as the grid.
            const std::vector<void*> rows = nodes.empty() ? tree->Nodes() : std::vector<void*>();
            const int row = owner_.c_.gdData->Row();
            if (nodes.empty() && row >= 0 && row < static_cast<int>(rows.size())) {
                nodes.push_back(rows[static_cast<size_t>(row)]);
            }
            tree->SelectTaskNodes(nodes);
        }
        owner_.SyncTreeScroll();
        Pending = false;
        owner_.c_.gdData->viewport()->update();
    }
    Locked = false;
}

void TDataCellSelection::SelectFromTree() {
    owner_.HideCellEditor();
    if (Locked) {
        return;
    }
    Locked = true;
    Clear();
    TFormulaTree* tree = owner_.Tree();
    plat::StringGrid& grid = *owner_.c_.gdData;
    if (tree && grid.RowCount() > 0) {
        // A selected container's row is highlighted with or without value cells, so that the
        // highlight never stays on a container the tree no longer selects.
        const std::vector<void*> nodes = tree->Nodes();
        const int rows = std::min(grid.RowCount(), static_cast<int>(nodes.size()));
        int first = -1;
        int last = -1;
        for (int row = 0; row < rows; ++row) {
            if (!tree->IsSelected(nodes[static_cast<size_t>(row)])) {
                continue;
            }
            for (int col = 0; col < grid.ColCount(); ++col) {
                if (TDataCell* cell = owner_.ValueCell(col, row)) {
                    Add(cell);
                }
            }
            first = first < 0 ? row : first;
            last = row;
        }
        UpdateBounds();
        grid.SetSelection(first >= 0 && grid.ColCount() > 0
                ? QRect(QPoint(0, first), QPoint(grid.ColCount() - 1, last))
                : QRect());
        owner_.Recalculate(fmSelected);
    }
    // The current cell moved with the rows, without the grid telling: the value line
    // shows the cell it stands on now, nothing without a highlighted row.
    if (grid.Selection().isEmpty()) {
        owner_.ShowCellValue(-1, -1);
    } else {
        owner_.ShowCellValue(grid.Col(), grid.Row());
    }
    Locked = false;
}

void TFormulaProcess::SelectAll() {
    c_.gdData->SelectAll();
    selection_.BeginSelect(true, true);
    selection_.EndSelect();
}

void TFormulaProcess::activateSelection() {
    selection_.BeginSelect(true, true);
    selection_.EndSelect();
}

// --- global list ---

void TFormulaProcess::DrawGlobalItem(QTreeWidgetItem* item) const {
    const TGlobalFormulaCell* global = GlobalOf(item);
    if (!global) {
        return;
    }
    const QPalette& palette = c_.lvGlobal->palette();
    const QColor colour = global->ErrorStatus != 0
        ? palette.color(QPalette::Disabled, QPalette::Text)
        : palette.color(QPalette::Text);
    for (int col = 0; col < 2; ++col) {
        item->setForeground(col, colour);
    }
}

void TFormulaProcess::HighlightGlobalRefs(QTreeWidgetItem* item, bool selected) {
    TGlobalFormulaCell* global = GlobalOf(item);
    if (!global) {
        return;
    }
    bool any = false;
    for (int i = 0; i < global->ReferenceCount(); ++i) {
        if (TFormulaCell* cell = global->GetReferenceCell(i)) {
            cell->Highlight = selected;
            any = true;
        }
    }
    if (any) {
        c_.gdSummary->viewport()->update();
    }
}

QString TFormulaProcess::GetGlobalInfoTip(QTreeWidgetItem* item) const {
    TGlobalFormulaCell* global = GlobalOf(item);
    if (!global) {
        return {};
    }
    QString tip = QStringLiteral("Name : ") + plat::FromAnsi(global->FormulaText->Name) + "\r\n"
        + "Formula" + " : " + plat::FromAnsi(global->FormulaText->Text) + "\r\n" + "\r\n";
    if (global->ErrorStatus != 0) {
        return tip + plat::FromAnsi(global->ErrorText);
    }
    return tip + "Selected" + " : " + global->Selected.GetDisplayText() + "\r\n" + "Total" + " : "
        + global->Total.GetDisplayText();
}

// --- hint and messages ---

QString TFormulaProcess::UpdateSummaryHint(int col, int row) {
    summaryHint_.clear();
    TFieldHeaderCell* column = columnAt(col);
    if (row < 2 || !column) {
        c_.gdSummary->setToolTip(summaryHint_);
        return summaryHint_;
    }
    QString hint = readOnlyFor(*column) ? QStringLiteral("<< Readonly Field >>")
                                        : QStringLiteral("<< Field >>");
    hint += QStringLiteral("\r\nName : ") + plat::FromAnsi(column->GetField()->Name) + "\r\n"
        + "Type" + " : " + plat::FromAnsi(column->GetKindText());
    if (column->ErrorStatus != 0) {
        hint += "\r\n\r\n" + plat::FromAnsi(column->ErrorText);
    }
    if (TFormulaCell* formula = summaryFormula(col, row)) {
        const auto result = [](const TFormulaResult& r) {
            return r.Status != 0 ? plat::FromAnsi(r.Message) : r.GetDisplayText();
        };
        hint += QStringLiteral("\r\n\r\n<< Formula >>\r\n")
            + plat::FromAnsi(formula->GetFormula()->Name) + " = "
            + plat::FromAnsi(formula->GetFormula()->Text) + "\r\n" + "Selected" + " : "
            + result(formula->Selected) + "\r\n" + "Total" + " : " + result(formula->Total);
    }
    summaryHint_ = hint;
    c_.gdSummary->setToolTip(summaryHint_);
    return summaryHint_;
}

void TFormulaProcess::ShowMessages() {
    QStringList lines;
    for (int g = 0; g < cells_->GroupCount(); ++g) {
        const TFieldGroupHeaderCell& group = *cells_->GetGroup(g);
        for (int f = 0; f < group.FieldColumnCount(); ++f) {
            const TFieldHeaderCell& column = *group.GetFieldColumn(f);
            const TFormulaField& field = *column.GetField();
            const QString prefix = plat::FromAnsi(group.FieldGroup->Name) + "."
                + plat::FromAnsi(field.Name)
                + (field.Hidden ? QStringLiteral("(Hidden)") : QString());
            if (column.ErrorStatus != 0) {
                lines << prefix + " : " + plat::FromAnsi(column.ErrorText);
                continue;
            }
            for (int i = 0; i < column.FormulaCellCount(); ++i) {
                const TFormulaCell& formula = *column.GetFormulaCell(i);
                if (formula.Total.Status != 0) {
                    lines << prefix + "." + plat::FromAnsi(formula.GetFormula()->Name)
                            + (formula.GetFormula()->Hidden ? QStringLiteral("(Hidden)")
                                                            : QString())
                            + " : " + plat::FromAnsi(formula.Total.Message);
                }
            }
        }
    }
    if (c_.memoFormulaMsg) {
        c_.memoFormulaMsg->setPlainText(lines.join(QStringLiteral("\n")));
    }
    if (c_.pnlFormulaMsg) {
        c_.pnlFormulaMsg->setVisible(!lines.isEmpty());
    }
}

// --- widths and scrolling ---

QString TFormulaProcess::formulaText(TFormulaCell& formula) const {
    return plat::FromAnsi(formula.GetFormula()->Name) + " : "
        + formula.GetResult(showSelected_ ? fmSelected : fmTotal).GetDisplayText();
}

int TFormulaProcess::summaryTextWidth(int col) const {
    const QFontMetrics metrics(c_.gdSummary->font());
    int width = metrics.horizontalAdvance(c_.gdSummary->Cell(col, 1));
    for (int row = 2; row < c_.gdSummary->RowCount(); ++row) {
        if (TFormulaCell* formula = summaryFormula(col, row)) {
            width = std::max(width,
                metrics.horizontalAdvance(plat::FromAnsi(formula->GetFormula()->Name) + " : "
                    + formula->Total.GetDisplayText()));
        }
    }
    return width;
}

int TFormulaProcess::dataTextWidth(int col) const {
    const QFontMetrics metrics(c_.gdData->font());
    int width = 0;
    for (int row = 0; row < c_.gdData->RowCount(); ++row) {
        width = std::max(width, metrics.horizontalAdvance(c_.gdData->Cell(col, row)));
    }
    return width;
}

void TFormulaProcess::FitAllColumns() {
    plat::StringGrid& summary = *c_.gdSummary;
    for (int col = 0; col < summary.ColCount(); ++col) {
        summary.SetColWidth(col, summaryTextWidth(col) + 8);
    }
    QFont bold = summary.font();
    bold.setBold(true);
    QFont small = summary.font();
    small.setPointSizeF(std::max(1.0, small.pointSizeF() - 2));
    for (int g = 0; g < cells_->GroupCount(); ++g) {
        const TFieldGroupHeaderCell& group = *cells_->GetGroup(g);
        if (group.FirstColumn < 0) {
            continue;
        }
        const int needed
            = QFontMetrics(bold).horizontalAdvance(plat::FromAnsi(group.GetClassNames()))
            + 2
                * QFontMetrics(small).horizontalAdvance(
                    "[" + plat::FromAnsi(group.FieldGroup->Name) + "]")
            + 12;
        int sum = 0;
        for (int col = group.FirstColumn; col <= group.LastColumn; ++col) {
            sum += summary.ColWidth(col);
        }
        const int count = group.LastColumn - group.FirstColumn + 1;
        if (sum < needed) {
            const int extra = static_cast<int>(std::lround(double(needed - sum) / count));
            for (int col = group.FirstColumn; col <= group.LastColumn; ++col) {
                summary.SetColWidth(col, summary.ColWidth(col) + extra);
            }
        }
    }
    CopyColumnWidths();
}

void TFormulaProcess::FitColumns(int first, int last) {
    if (first < 0 || last < first) {
        return;
    }
    for (int col = first; col <= last && col < c_.gdSummary->ColCount(); ++col) {
        c_.gdSummary->SetColWidth(col, std::max(summaryTextWidth(col), dataTextWidth(col)) + 8);
    }
    CopyColumnWidths();
}

void TFormulaProcess::FitSelectedDataColumns() {
    FitColumns(selection_.Left, selection_.Right);
}

void TFormulaProcess::FitSelectedSummaryColumns() {
    const QRect rect = c_.gdSummary->Selection();
    FitColumns(rect.isEmpty() ? -1 : rect.left(), rect.right());
}

void TFormulaProcess::CopyColumnWidths() {
    for (int col = 0; col < c_.gdSummary->ColCount(); ++col) {
        c_.gdData->SetColWidth(col, c_.gdSummary->ColWidth(col));
    }
}

void TFormulaProcess::SyncTreeScroll() {
    TFormulaTree* tree = host_.FormulaTree();
    if (!built_ || IsUpdating() || !tree) {
        return;
    }
    BeginUpdate();
    const std::vector<void*> nodes = tree->Nodes();
    const int top = c_.gdData->TopRow();
    if (top >= 0 && top < static_cast<int>(nodes.size())) {
        tree->SetTopNode(nodes[static_cast<size_t>(top)]);
    }
    EndUpdate();
}

void TFormulaProcess::SetLeftColumn(int col) {
    c_.gdSummary->SetLeftCol(col);
    c_.gdData->SetLeftCol(col);
}
