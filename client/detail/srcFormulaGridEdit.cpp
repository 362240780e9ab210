/*
 * Turns edits of the formula grid into cell texts, clipboard text and saved rows. Typing, pasting
 * and deleting go through setValue, which changes only a cell's current text; the rows are then
 * recalculated and the grid is marked modified. Saving joins each changed row into one string and
 * sends the rows from a worker, and only a finished transfer makes those texts the stored ones.
 * Whatever still differs after that falls back to its stored text, so the modified mark can be
 * cleared.
 */
#include "client/detail/srcFormulaGrid.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcFormulaRules.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTaskClassID.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "foundation/CmdPacket.h"
#include "foundation/TaskRights.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/StringGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr uint16_t SubTaskFormula = 48;
constexpr char SaveCaption[] = "Save Formula Grid";
constexpr char FailText[] = "Fail saving";

void setClipboard(const std::string& text) {
    QApplication::clipboard()->setText(plat::FromAnsi(text));
}

// Lines split at "\r\n", "\n" or "\r"; a final line break adds no empty line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            lines.push_back(line);
            line.clear();
            // Skipping the "\n" of a pair keeps it from counting as a second break: "a\r\nb\n\nc"
            // gives a, b, an empty line and c.
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += ch;
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// Keeps empty parts, so a part's position is its column offset: "5\t\tx" gives three parts with an
// empty one in the middle. An empty line gives one empty part.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        parts.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) {
            return parts;
        }
        start = tab + 1;
    }
}

std::string resultText(TFormulaCell& formula, int mode) {
    const std::string selected = plat::ToAnsiOrEmpty(formula.Selected.GetDisplayText());
    const std::string total = plat::ToAnsiOrEmpty(formula.Total.GetDisplayText());
    return mode == 0 ? selected + " | " + total : mode == 1 ? selected : total;
}

} // namespace

// Seven errors give four lines and one "..."; from the sixth on, only the count grows, which keeps
// the message box short.
void TFormulaErrors::Add(const std::string& fieldName, const std::string& message) {
    ++count_;
    if (count_ <= 4) {
        text_ += fieldName + ":" + message + "\r\n";
    } else if (count_ == 5) {
        text_ += "...";
    }
}

// The rows follow the two named values without names of their own, so their order is the format:
// CNT times project number, task number and joined values.
void WriteFormulaSaveParams(
    int32_t version, const std::vector<TFormulaSaveRow>& rows, TStreamData& params) {
    params.WriteIntegerByName(version, "VERSION");
    params.WriteIntegerByName(static_cast<int32_t>(rows.size()), "CNT");
    for (const TFormulaSaveRow& row : rows) {
        params.WriteInteger(row.PrjNo);
        params.WriteInteger(row.TaskNo);
        params.WriteLongString(row.Values);
    }
}

// --- editing ---

TDataCell* TFormulaProcess::SelectedValueCell() const {
    const QRect rect = c_.gdData->Selection();
    return rect.isEmpty() ? nullptr : ValueCell(rect.left(), rect.top());
}

// Opens the line edit over the current cell with the cursor behind the given text, so typing
// continues it. Calculated cells are not editable and open nothing.
void TFormulaProcess::ShowCellEditor(const QString& text) {
    plat::StringGrid& grid = *c_.gdData;
    TDataCell* cell = ValueCell(grid.Col(), grid.Row());
    if (!cell || cell->FieldColumn->Kind() == ffkCalculation || !c_.etFormulaCell) {
        return;
    }
    // SetSelectedValues writes to a whole selection; narrowing it to the current cell first keeps
    // a text meant for one cell out of the others.
    grid.SetSelection(QRect(grid.Col(), grid.Row(), 1, 1));
    activateSelection();
    const QRect rect = grid.CellRect(grid.Col(), grid.Row());
    QLineEdit& editor = *c_.etFormulaCell;
    // CellRect is in viewport coordinates, but a widget is placed in those of its parent, so the
    // corner is mapped from one to the other.
    editor.setGeometry(
        QRect(grid.viewport()->mapTo(editor.parentWidget(), rect.topLeft() + QPoint(2, 2)),
            QSize(grid.ColWidth(grid.Col()), grid.RowHeight(grid.Row()))));
    editor.show();
    editor.raise();
    editor.setFocus();
    editor.setText(text);
    editor.setCursorPosition(static_cast<int>(text.size()));
}

void TFormulaProcess::HideCellEditor() {
    if (c_.etFormulaCell) {
        c_.etFormulaCell->hide();
    }
}

// Shows the cell's value, not its display text, so a number appears as entered and not rounded to
// two decimals. A calculated cell in error gives an empty line.
void TFormulaProcess::ShowCellValue(int col, int row) {
    if (c_.etFormulaValue) {
        const TDataCell* cell = ValueCell(col, row);
        c_.etFormulaValue->setText(cell ? plat::FromAnsi(cell->GetValue()) : QString());
    }
}

// Writes without checking, so callers validate the text first or pass an empty one. StoredText
// stays as it was, which is how IsModified finds the edit. Nothing is recalculated here; callers
// do that once for all the rows they touched.
void TFormulaProcess::setValue(TDataCell& cell, const std::string& text) {
    cell.CurrentText = text;
    cell.State = csValue;
    c_.gdData->SetCell(cell.FieldColumn->GridColumn, cell.GridRow, cell.GetDisplayText());
}

void TFormulaProcess::showErrors(const TFormulaErrors& errors) {
    if (errors.Any()) {
        ShowMessageBox(plat::FromAnsi(errors.Text()), CaptionError, MB_ICONSTOP);
    }
}

// Writes one text into the selected cells that are not calculated. The kind belongs to the column,
// so the text is checked once per column: a column that refuses it adds one error and keeps its
// cells, while the others still take the text.
void TFormulaProcess::SetSelectedValues(const std::string& text) {
    HideCellEditor();
    TFormulaErrors errors;
    bool changed = false;
    for (int col = selection_.Left; col >= 0 && col <= selection_.Right; ++col) {
        const TFieldHeaderCell* column = columnAt(col);
        if (!column) {
            continue;
        }
        std::string message;
        if (!ValidateFieldValue(column->Kind(), text, message)) {
            errors.Add(column->GetField()->Name, message);
            continue;
        }
        for (int row = selection_.Top; row <= selection_.Bottom; ++row) {
            TDataCell* cell = ValueCell(col, row);
            if (cell && cell->Selected && cell->FieldColumn->Kind() != ffkCalculation) {
                setValue(*cell, text);
                changed = true;
            }
        }
    }
    if (changed) {
        // Recalculation needs the rows just written, so it comes before the selection can move on
        // to the next row.
        RecalculateRows(selection_.Top, selection_.Bottom);
        plat::StringGrid& grid = *c_.gdData;
        if (selection_.Count() == 1 && selection_.Bottom < grid.RowCount() - 2) {
            grid.SelectCell(selection_.Left, selection_.Bottom + 1);
            activateSelection();
        }
        // The value line shows the current cell as it is now, moved or not.
        ShowCellValue(grid.Col(), grid.Row());
        setModified(true);
    }
    showErrors(errors);
    c_.gdData->setFocus();
}

// Empties cells without validation, so an empty text is accepted for every kind. Read-only fields
// are not tested here; CollectChanges decides at saving whether such a change may go out.
void TFormulaProcess::DeleteSelected() {
    if (selection_.IsEmpty()) {
        return;
    }
    bool changed = false;
    for (int row = selection_.Top; row <= selection_.Bottom; ++row) {
        for (int col = selection_.Left; col <= selection_.Right; ++col) {
            TDataCell* cell = ValueCell(col, row);
            if (cell && cell->FieldColumn->Kind() != ffkCalculation) {
                setValue(*cell, {});
                changed = true;
            }
        }
    }
    if (changed) {
        RecalculateRows(selection_.Top, selection_.Bottom);
        ShowCellValue(c_.gdData->Col(), c_.gdData->Row());
        setModified(true);
    }
}

// The copy has to come first, as it reads the values that the deletion empties.
void TFormulaProcess::CutSelected() {
    CopySelected(false);
    DeleteSelected();
}

// Copies the cells' values and not their display texts, so Paste gets numbers without display
// formatting. A position without a value cell, or a calculated cell in error, still takes its
// place between the tabs, which keeps later columns aligned.
void TFormulaProcess::CopySelected(bool withNames) {
    std::string text;
    TFormulaTree* tree = host_.FormulaTree();
    // Row n is the tree's node n, whether or not the row holds value cells.
    const std::vector<void*> nodes = withNames && tree ? tree->Nodes() : std::vector<void*>();
    for (int row = selection_.Top; row >= 0 && row <= selection_.Bottom; ++row) {
        if (withNames) {
            const bool named = row < static_cast<int>(nodes.size());
            text += (named ? tree->RowName(nodes[static_cast<size_t>(row)]) : std::string()) + "\t";
        }
        for (int col = selection_.Left; col <= selection_.Right; ++col) {
            if (col > selection_.Left) {
                text += "\t";
            }
            if (const TDataCell* cell = ValueCell(col, row)) {
                text += cell->GetValue();
            }
        }
        text += "\r\n";
    }
    setClipboard(text);
}

void TFormulaProcess::Paste() {
    Paste(plat::ToAnsiOrEmpty(QApplication::clipboard()->text()));
}

// Lays the text over the grid from the selection's top left corner, whatever the selection's size.
// Parts beyond the last row or column are dropped. Each value is validated by itself, so a bad one
// is reported while its neighbours are still written.
void TFormulaProcess::Paste(const std::string& text) {
    plat::StringGrid& grid = *c_.gdData;
    const QRect target = grid.Selection();
    if (target.isEmpty() || grid.ColCount() == 0) {
        return;
    }
    TFormulaErrors errors;
    bool changed = false;
    const std::vector<std::string> lines = splitLines(text);
    // These follow the furthest cell reached, for the selection set afterwards. Pasting
    // "1\t2\r\n3" at column 2, row 5 ends with right 3 and bottom 6, although the second line is
    // shorter.
    int right = target.left();
    int bottom = target.top();
    for (size_t i = 0; i < lines.size(); ++i) {
        const int row = target.top() + static_cast<int>(i);
        if (row >= grid.RowCount()) {
            break;
        }
        bottom = row;
        const std::vector<std::string> parts = splitTabs(lines[i]);
        for (size_t j = 0; j < parts.size(); ++j) {
            const int col = target.left() + static_cast<int>(j);
            if (col >= grid.ColCount()) {
                break;
            }
            right = std::max(right, col);
            TDataCell* cell = ValueCell(col, row);
            if (!cell || cell->FieldColumn->Kind() == ffkCalculation) {
                continue;
            }
            std::string message;
            if (ValidateFieldValue(cell->FieldColumn->Kind(), parts[j], message)) {
                setValue(*cell, parts[j]);
                changed = true;
            } else {
                errors.Add(cell->FieldColumn->GetField()->Name, message);
            }
        }
    }
    if (changed) {
        RecalculateRows(target.top(), bottom);
        setModified(true);
    }
    grid.SetSelection(QRect(QPoint(target.left(), target.top()), QPoint(right, bottom)));
    activateSelection();
    // The current cell may have taken a pasted value without a new cell being selected.
    ShowCellValue(grid.Col(), grid.Row());
    showErrors(errors);
}

void TFormulaProcess::CopySummary(int mode) {
    const QRect rect = c_.gdSummary->Selection();
    std::string text;
    // Rows 0 and 1 are left out even when selected; GetGridSize adds the same two rows to the
    // formula count.
    for (int row = std::max(2, rect.top()); !rect.isEmpty() && row <= rect.bottom(); ++row) {
        for (int col = rect.left(); col <= rect.right(); ++col) {
            if (col > rect.left()) {
                text += "\t";
            }
            if (TFormulaCell* formula = summaryFormula(col, row)) {
                text += resultText(*formula, mode);
            }
        }
        text += "\r\n";
    }
    setClipboard(text);
}

void TFormulaProcess::CopyGlobal(int mode) {
    QTreeWidgetItem* item = c_.lvGlobal->currentItem();
    std::string text;
    // The item's user data holds the address of its TGlobalFormulaCell as an integer, so that
    // object must live as long as the item can be chosen. With no selected item the clipboard gets
    // an empty text.
    if (item && item->isSelected()) {
        auto* global
            = reinterpret_cast<TGlobalFormulaCell*>(item->data(0, Qt::UserRole).value<quintptr>());
        const std::string selected = plat::ToAnsiOrEmpty(global->Selected.GetDisplayText());
        const std::string total = plat::ToAnsiOrEmpty(global->Total.GetDisplayText());
        text = mode == 0 ? selected + " | " + total : mode == 1 ? selected : total;
    }
    setClipboard(text);
}

// --- saving ---

std::vector<TFormulaProcess::TSaveRowRef> TFormulaProcess::CollectChanges(int& refused) const {
    // A row is sent whole: the texts of all its fields in field order, joined by ';', the form
    // AddRow splits again. Unchanged fields repeat their stored text and calculated ones stay
    // empty. A row of 5, a calculation and x, with the 5 changed to 7, becomes "7;;x".
    std::vector<TSaveRowRef> rows;
    refused = 0;
    const bool mayChangeOwners = host_.MayChangeOwners();
    const int32_t userNo = host_.LoginUserNo();
    for (int g = 0; g < cells_->GroupCount(); ++g) {
        TFieldGroupHeaderCell* group = cells_->GetGroup(g);
        for (int index = 0; index < group->RowCount(); ++index) {
            std::string values;
            bool changed = false;
            // Set when the edit of a read-only field is held back. An allowed row can be both
            // changed and partly: it is sent with the stored text in that field and is counted in
            // refused too.
            bool partly = false;
            TTaskBase* container = nullptr;
            for (int f = 0; f < group->FieldColumnCount(); ++f) {
                const TFieldHeaderCell& column = *group->GetFieldColumn(f);
                const TDataCell& cell = *column.GetValueCell(index);
                container = cell.Container;
                if (f > 0) {
                    values += ';';
                }
                if (!cell.IsModified()) {
                    values += cell.StoredText;
                } else if (column.GetField()->ReadOnly && !mayChangeOwners) {
                    values += cell.StoredText;
                    partly = true;
                } else {
                    values += cell.GetValue();
                    changed = true;
                }
            }
            if (!changed && !partly) {
                continue;
            }
            // A refused read-only value alone saves nothing and still counts.
            const bool allowed = container
                && (HasRight(container->GetRights(), trTM) || container->OwnerNo == userNo);
            if (!allowed || partly) {
                ++refused;
            }
            if (allowed && changed) {
                rows.push_back({ { container->GetPrjNo(), container->No, values }, group, index });
            }
        }
    }
    return rows;
}

void TFormulaProcess::Save() {
    if (host_.IsFormulaTabActive()) {
        saveChanges();
    }
}

// Tells the caller whether it may go on with what would drop the values. The No button returns
// true and leaves modified_ set, since nothing is discarded here. After Yes, modified_ shows the
// outcome, because a successful save clears it in AfterSave.
bool TFormulaProcess::LetGoPending() {
    if (!built_ || !modified_) {
        return true;
    }
    const int answer = ShowMessageBox(
        QStringLiteral("Formula values are not saved.\r\nWould you like to save them?"),
        SaveCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) {
        return false;
    }
    if (answer == IDYES) {
        saveChanges();
        // A save that failed keeps the values, and what would drop them waits.
        return !modified_;
    }
    return true;
}

// The worker gets copies of the rows and the version, so it does not touch the grid. A missing
// connection or a failed transfer leaves modified_ set, and the edits stay pending.
void TFormulaProcess::saveChanges() {
    TFormulaTree* tree = host_.FormulaTree();
    if (!built_ || !modified_ || !tree) {
        return;
    }
    int refused = 0;
    const std::vector<TSaveRowRef> refs = CollectChanges(refused);
    if (refused > 0) {
        ShowMessageBox(QString::asprintf("%d no permission Container(s)!\r\nTherefore those "
                                         "Containers will not be updated",
                           refused),
            CaptionWarning, MB_ICONWARNING);
    }
    std::vector<TFormulaSaveRow> rows;
    for (const TSaveRowRef& ref : refs) {
        rows.push_back(ref.Row);
    }
    // The version goes along so that rows built on other columns can be refused, which comes back
    // as status -33. Without a cache it is -1.
    const TTaskClassIDFileBase* cache = tree->ClassCache();
    const int32_t version = cache ? cache->FileAge : -1;
    TSockClient* main = host_.MainConnection();
    if (!main) {
        return;
    }
    // The reply's effect finds the rows again by container number on the GUI thread.
    auto saved = std::make_shared<std::vector<TFormulaSaveRow>>();
    const uint8_t result = RunTransferOnMain(
        nullptr, *main, SaveCaption,
        [rows, version, saved](TSockThread* thread) { SaveWorker(thread, rows, version, *saved); },
        [this](TSockThread*) { host_.DisablePanels(); },
        [this](TSockThread*) { host_.EnablePanels(); }, nullptr);
    if (result == TTransThread::resDone) {
        AfterSave(*saved);
    }
}

void TFormulaProcess::SaveWorker(TSockThread* thread, const std::vector<TFormulaSaveRow>& rows,
    int32_t version, std::vector<TFormulaSaveRow>& saved) {
    // Failure is set beforehand, so a return that sets nothing else counts as failed.
    TTransThread::SetResult(thread, TTransThread::resFailed);
    // With nothing to send the run still counts as done, so that AfterSave follows: when all edits
    // were refused, it puts them back and clears the modified mark.
    if (rows.empty()) {
        TTransThread::SetResult(thread, TTransThread::resDone);
        return;
    }
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubTaskFormula);
    WriteFormulaSaveParams(version, rows, request.GetParams());
    const TRequestTexts texts { .Operation = "Save Formula Grid Values",
        .FailText = FailText,
        .SendLine = "Error - Send Command : SUB_PRJ_TASK_FORMULA",
        .StatusFailure = [](int status, TStreamData&) -> std::optional<TRequestFailure> {
            if (status != -33) {
                return std::nullopt;
            }
            return TRequestFailure { "Error : Save Formula Grid Values - Not same file version",
                "Columns or fields have changed\r\nPlease refresh Container tree before submitting "
                "new data." };
        } };
    // A cancelled run reports nothing and keeps nothing.
    if (WorkerExchange(thread, texts) && !thread->Terminated()) {
        saved = rows;
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

// Makes the sent texts the stored ones, in the cells and in the container. restoreRefused reverts
// every cell that still counts as modified, so it must run after the saved cells have taken their
// new StoredText.
void TFormulaProcess::AfterSave(const std::vector<TFormulaSaveRow>& saved) {
    // The rows are found again by container number: the grid may have been rebuilt.
    for (int g = 0; g < cells_->GroupCount(); ++g) {
        TFieldGroupHeaderCell* group = cells_->GetGroup(g);
        for (int index = 0; index < group->RowCount() && group->FieldColumnCount() > 0; ++index) {
            TTaskBase* container = group->GetFieldColumn(0)->GetValueCell(index)->Container;
            if (!container) {
                continue;
            }
            const auto row
                = std::find_if(saved.begin(), saved.end(), [&](const TFormulaSaveRow& r) {
                      return r.PrjNo == container->GetPrjNo() && r.TaskNo == container->No;
                  });
            if (row == saved.end()) {
                continue;
            }
            container->ClassData = row->Values;
            for (int f = 0; f < group->FieldColumnCount(); ++f) {
                TDataCell& cell = *group->GetFieldColumn(f)->GetValueCell(index);
                if (cell.FieldColumn->Kind() != ffkCalculation && !cell.IsModified()) {
                    continue;
                }
                // A field that is read-only for this user went out with its old text, so its cell
                // keeps the old StoredText and is reverted by restoreRefused.
                if (cell.FieldColumn->Kind() != ffkCalculation && !readOnlyFor(*cell.FieldColumn)) {
                    cell.StoredText = cell.GetValue();
                }
            }
        }
    }
    restoreRefused();
    setModified(false);
}

// Values the server does not hold (refused rows, read-only fields) go back to their stored
// text, so nothing unsaved stays on screen without a mark.
void TFormulaProcess::restoreRefused() {
    bool any = false;
    for (int g = 0; g < cells_->GroupCount(); ++g) {
        TFieldGroupHeaderCell* group = cells_->GetGroup(g);
        for (int index = 0; index < group->RowCount(); ++index) {
            bool restored = false;
            int gridRow = -1;
            for (int f = 0; f < group->FieldColumnCount(); ++f) {
                TDataCell& cell = *group->GetFieldColumn(f)->GetValueCell(index);
                gridRow = cell.GridRow;
                if (cell.IsModified()) {
                    double value = 0;
                    const uint16_t kind = cell.FieldColumn->Kind();
                    cell.CurrentText = cell.StoredText;
                    // The same rule as in EnterCell: text is always valid, and a stored number
                    // that cannot be read becomes an error that still shows its text.
                    cell.State = kind == ffkText || ReadFieldNumber(kind, cell.StoredText, value)
                        ? csValue
                        : csError;
                    if (cell.FieldColumn->GridColumn >= 0) {
                        c_.gdData->SetCell(
                            cell.FieldColumn->GridColumn, cell.GridRow, cell.GetDisplayText());
                    }
                    restored = true;
                }
            }
            if (restored) {
                // Calculated fields may have used the reverted values, so the row is calculated
                // again once all its fields are back.
                calculateRows(gridRow, gridRow);
                any = true;
            }
        }
    }
    // The summaries count what the cells hold now, in every column and not only in the
    // selection's, which the save may have left elsewhere.
    if (any) {
        Recalculate(fmTotal);
        Recalculate(fmSelected);
    }
}
