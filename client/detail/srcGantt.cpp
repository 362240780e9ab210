/*
 * Ties a Gantt chart to the task tree and to a panel for editing dates. Rebuild makes one row per
 * tree node and one time item per task, and everything after that works on the tasks' edited
 * copies of their dates. Changes come from the panel, from dragging in the chart or from lining up
 * bars; each goes to the task, then to its twins (other rows with the same project and task
 * number), then to the panel and chart, and enables the save button. Lock and Unlock bracket such
 * updates, so that handlers testing busy_ ignore the signals raised by them.
 */
#include "client/detail/srcGantt.h"

#include "client/detail/srcGanttFrame.h"
#include "client/session/srcClientConfig.h"
#include "foundation/MessengerTree.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/DateTimeQt.h"
#include "platform/ui/GanttChart.h"
#include "platform/ui/ImageList.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace {

// Enter in a date picker applies it, as its change does.
class TEnterKeyFilter : public QObject {
public:
    TEnterKeyFilter(QObject* parent, std::function<void()> onEnter)
        : QObject(parent)
        , onEnter_(std::move(onEnter)) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onEnter_();
                // The key is consumed here, so neither the picker nor a default button acts on it
                // as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onEnter_;
};

TDateTime PickerDay(const QDateTimeEdit* picker) {
    return plat::FromQDate(picker->date());
}

// Setting a different date emits dateChanged, so callers that fill the edit pickers must hold the
// lock.
void SetPicker(QDateTimeEdit* picker, TDateTime value) {
    if (picker) {
        picker->setDate(plat::ToQDate(value));
    }
}

} // namespace

// Without a configuration or a logged-in user nothing can be modified.
bool TGanttHost::CanModify(const TTaskBase& task) const {
    const TMessengerUser* user = ClientConfig ? ClientConfig->LoginUser : nullptr;
    return user && task.CanModify(user->Number, user->UserID);
}

TGanttOptions TGanttHost::Options() const {
    TGanttOptions options;
    if (ClientConfig) {
        options.Name = ClientConfig->GantName;
        options.Color = ClientConfig->GantColor;
        options.Today = ClientConfig->GantToday;
        options.Save = ClientConfig->GantSave;
        options.SaveTime = ClientConfig->GantSaveTime;
    }
    return options;
}

TGanttProcess::TGanttProcess(TGanttHost& host, TfrGantt& frame)
    : host_(host)
    , frame_(frame) {
    bindControls();
    ClearEditPanel();
}

// The chart's callbacks capture this object. Unlike the Qt connections, which end with their
// context object, they would stay set and be called on a destroyed object.
TGanttProcess::~TGanttProcess() {
    endAutoSave();
    plat::GanttChart& chart = *frame_.phGant;
    chart.OnUserDrawBackground = nullptr;
    chart.OnUserDrawTime = nullptr;
    chart.OnUserRenderCell = nullptr;
    chart.OnSelectionChanged_GantTime = nullptr;
    chart.OnChangeDataEntity_GantTime = nullptr;
    chart.OnBeforeCanEditItem_GantTime = nullptr;
    chart.OnGridTopLeftChanged = nullptr;
    chart.OnHintInfo = nullptr;
}

void TGanttProcess::bindControls() {
    TfrGantt& f = frame_;
    plat::GanttChart& chart = *f.phGant;
    chart.OnUserDrawBackground = [this](QPainter& p, const QRect& r) { DrawBackground(p, r); };
    chart.OnUserDrawTime
        = [this](QPainter& p, plat::GanttTimeItem& i, const QRect& r) { DrawTimeItem(p, i, r); };
    chart.OnUserRenderCell
        = [this](QPainter& p, plat::GanttRow& row, const QRect& r) { DrawRowCell(p, row, r); };
    chart.OnSelectionChanged_GantTime = [this](plat::GanttTimeItem& i) { SelectionChanged(i); };
    chart.OnChangeDataEntity_GantTime = [this](plat::GanttTimeItem& i) { ItemChanged(i); };
    chart.OnBeforeCanEditItem_GantTime = [this](plat::GanttTimeItem& i) { return CanEditItem(i); };
    chart.OnGridTopLeftChanged = [this] { SyncTreeScroll(); };
    chart.OnHintInfo = [this](plat::GanttTimeItem* i) { UpdateHint(i); };

    for (QRadioButton* r :
        { f.rdoGantTypeNone, f.rdoGantTypePeriod, f.rdoGantTypePoint, f.rdoGantTypeBlock }) {
        // clicked is not emitted by setChecked, so filling the panel does not come back through
        // here. dateChanged and valueChanged below do fire for changes made by code, which is why
        // ApplyEditValues tests busy_.
        connect(r, &QRadioButton::clicked, this, [this] { ApplyEditValues(gcType); });
    }
    const std::pair<QDateEdit*, int> pickers[] = { { f.dtpGantTaskStart, gcStart },
        { f.dtpGantTaskStop, gcEnd }, { f.dtpGantActualEnd, gcActualEnd } };
    for (const auto& [pickerOf, changeOf] : pickers) {
        // Plain copies: structured bindings cannot be captured by every compiler we build with.
        QDateEdit* picker = pickerOf;
        const int change = changeOf;
        connect(picker, &QDateEdit::dateChanged, this, [this, change] { ApplyEditValues(change); });
        picker->installEventFilter(
            new TEnterKeyFilter(picker, [this, change] { ApplyEditValues(change); }));
    }
    connect(f.chkGantUseWorkDays, &QCheckBox::clicked, this,
        [this] { ApplyEditValues(gcUseWorkDays); });
    connect(
        f.chkGantUseActual, &QCheckBox::clicked, this, [this] { ApplyEditValues(gcUseActual); });
    const std::pair<QSpinBox*, int> spins[]
        = { { f.seGantWorkingDays, gcWorkDays }, { f.seGantActualDays, gcActualDays } };
    for (const auto& [spinOf, changeOf] : spins) {
        QSpinBox* spin = spinOf;
        const int change = changeOf;
        // An emptied box holds no number yet. Without this test, clearing it to type a new one
        // would already change the selected tasks.
        connect(spin, &QSpinBox::valueChanged, this, [this, spin, change] {
            if (!spin->cleanText().isEmpty()) {
                ApplyEditValues(change);
            }
        });
    }
    connect(
        f.btnGantTaskValues, &QToolButton::clicked, this, [this] { ApplyEditValues(gcAllValues); });
}

// ---------------------------------------------------------------------------------------
// Building the chart.

void TGanttProcess::Clear() {
    if (frame_.lblTimeLine) {
        frame_.lblTimeLine->clear();
    }
    ClearEditPanel();
    ClearChart();
    // Zeroed outright, not counted down, so a lock still held by a caller ends here.
    busy_ = 0;
    SetChanged(false);
    autoSaveRunning_ = false;
}

// The lookups go together with the rows: they hold pointers to rows and tree nodes, and
// twinsOfRow_ points into the lists of rowsByTask_.
void TGanttProcess::ClearChart() {
    frame_.phGant->ClearRows();
    rowsByTask_.clear();
    twinsOfRow_.clear();
    rowOfRecord_.clear();
    current_ = nullptr;
}

// The visible range is read before the chart is cleared and put back afterwards, so a rebuild does
// not scroll the user away. On the first build, or after Activate met an empty tree, the range set
// by addRows stands instead. Without a tree the chart is left as it is.
void TGanttProcess::Rebuild() {
    TGanttTree* tree = host_.GanttTree();
    if (!tree) {
        return;
    }
    plat::GanttChart& chart = *frame_.phGant;
    const double keptStart = chart.VisibleStart();
    const double keptStop = chart.VisibleStop();
    Clear();
    chart.BeginUpdate();
    if (const int height = tree->RowHeight(); height > 0) {
        chart.SetRowHeight(height);
    }
    addRows(*tree);
    chart.EndUpdate();
    if (rangeKept_) {
        chart.SetVisibleRange(keptStart, keptStop);
    }
    rangeKept_ = true;
}

void TGanttProcess::addRows(TGanttTree& tree) {
    plat::GanttChart& chart = *frame_.phGant;
    int dated = 0;
    TDateTime earliest = 0;
    TDateTime latest = 0;
    // Parents of the node being added, with their levels: the pre-order walk of the subtrees.
    std::vector<std::pair<int, plat::GanttRow*>> parents;
    for (void* node : tree.Nodes()) {
        const int level = tree.Level(node);
        // Drops entries that are not above the new node. For the levels 0, 1, 2, 1 the last node
        // removes the entries of level 2 and 1, which leaves the level 0 node as its parent.
        while (!parents.empty() && parents.back().first >= level) {
            parents.pop_back();
        }
        TGantData* record = tree.Record(node);
        plat::GanttRow* row = chart.AddRow(parents.empty() ? nullptr : parents.back().second, node);
        row->Record = record;
        row->Expanded = tree.Expanded(node);
        parents.emplace_back(level, row);
        if (record) {
            // Links left from an earlier build are cleared before the record is tied to its new
            // row.
            record->ClearGanttLinks();
            record->ChartRow = row;
            rowOfRecord_[record] = row;
        }
        TTaskBase* task = tree.Task(node);
        if (!task) {
            continue;
        }
        std::vector<void*>& twins = rowsByTask_[taskKey(task->GetPrjNo(), task->No)];
        twins.push_back(node);
        // Growing to the current row count fills rows without a task with null, and the last entry
        // is this row's. The pointer kept here requires that rowsByTask_ leaves its lists in place
        // when further keys are added.
        twinsOfRow_.resize(static_cast<size_t>(chart.RowCount()), nullptr);
        twinsOfRow_.back() = &twins;
        row->Editable = host_.CanModify(*task);
        // Must come before the time item is made, which takes its start and end from the edited
        // copy.
        FillEditedCopy(*task);
        plat::GanttTimeItem* item = chart.AddTimeItem(row, task, task->EditStart, task->EditEnd);
        // A task without dates gets an item too, only hidden, so that ApplyEditValues finds one
        // when dates are given to it later.
        item->Visible = HasGanttDates(*task);
        item->Editable = row->Editable;
        task->ChartTimeItem = item;
        if (!item->Visible) {
            continue;
        }
        TDateTime candidate = task->EditEnd;
        if (task->EditDateKind != dkPoint && task->EditUseActual
            && task->EditEnd < task->ActualEndDate) {
            candidate = task->EditActualEnd;
        }
        // The first dated task sets both bounds whatever its dates, so the initial zeros never
        // take part. Later ones are compared by day, without the time.
        if (dated == 0 || DayOf(task->EditStart) < DayOf(earliest)) {
            earliest = task->EditStart;
        }
        if (dated == 0 || DayOf(candidate) > DayOf(latest)) {
            latest = candidate;
        }
        ++dated;
    }
    // Covers rows without a task at the end, so that there is one entry for each row.
    twinsOfRow_.resize(static_cast<size_t>(chart.RowCount()), nullptr);
    // A task with a single row has no twins, and null spares LineUp the copying. This has to wait
    // until all rows are in, since a twin may come much later in the tree.
    for (const std::vector<void*>*& twins : twinsOfRow_) {
        if (twins && twins->size() < 2) {
            twins = nullptr;
        }
    }
    const TDateTime today = StartOfTheDay(plat::Now());
    // Five days of margin on both sides: tasks from the 10th to the 20th show the 5th to the 25th.
    // With no dated task the pickers show today, and the chart gets one day so that its range is
    // not empty.
    const TDateTime from = dated ? earliest - 5 : today;
    const TDateTime to = dated ? latest + 5 : today;
    SetPicker(frame_.dtpGantStart, from);
    SetPicker(frame_.dtpGantStop, to);
    if (!rangeKept_) {
        chart.SetVisibleRange(from, dated ? to : today + 1);
    }
}

plat::GanttRow* TGanttProcess::rowOf(const TGantData* record) const {
    const auto found = rowOfRecord_.find(record);
    return found == rowOfRecord_.end() ? nullptr : found->second;
}

// Rows are added in the order of the tree's nodes, so the node's index normally finds its row
// without a lookup. The tree may have changed since the build, hence the test of node and record
// and the fallback by record. asBuilt tells the caller whether twinsOfRow_ may be read at the same
// index.
plat::GanttRow* TGanttProcess::rowAt(
    size_t index, void* node, const TGantData* record, bool* asBuilt) const {
    plat::GanttRow* row = frame_.phGant->Row(static_cast<int>(index));
    const bool same = row && row->Node == node && row->Record == record;
    if (asBuilt) {
        *asBuilt = same;
    }
    return same ? row : rowOf(record);
}

plat::GanttTimeItem* TGanttProcess::itemOf(const TGantData* record) const {
    const plat::GanttRow* row = rowOf(record);
    return row && !row->Items.empty() ? row->Items.front() : nullptr;
}

void TGanttProcess::Activate() {
    ApplyOptions(false);
    plat::GanttChart& chart = *frame_.phGant;
    // An existing chart is kept and only its selection is brought in line with the tree below;
    // edits not yet saved would be lost in a rebuild, as it fills the edited copies again.
    if (chart.RowCount() == 0) {
        Rebuild();
    }
    TGanttTree* tree = host_.GanttTree();
    if (busy_ > 0 || !tree) {
        return;
    }
    Lock();
    const std::vector<void*> nodes = tree->Nodes();
    if (nodes.empty()) {
        // With an empty tree there is no range worth keeping, so the next build fits the chart to
        // its tasks.
        rangeKept_ = false;
    } else {
        for (int i = 0; i < chart.RowCount(); ++i) {
            plat::GanttRow* row = chart.Row(i);
            row->Selected = tree->Selected(row->Node);
            for (const auto& item : row->Items) {
                // A hidden item never counts as selected, even when its row is.
                item->Selected = item->Visible && row->Selected;
            }
        }
        TTaskBase* selected = tree->GetSelectedTask();
        // The selected task may have no row in this build; the panel then stays empty instead of
        // offering values that cannot be applied.
        if (selected && rowOf(selected)) {
            ShowValues(selected);
        } else {
            ClearEditPanel();
        }
        tree->SyncGanttScroll();
    }
    chart.Refresh();
    Unlock();
}

void TGanttProcess::ApplyOptions(bool refresh) {
    frame_.phGant->TodayLine = host_.Options().Today;
    if (refresh) {
        frame_.phGant->Refresh();
    }
}

void TGanttProcess::SelectionChanged(plat::GanttTimeItem& item) {
    if (busy_ > 0) {
        return;
    }
    Lock();
    plat::GanttRow* row = item.Row;
    row->Selected = item.Selected;
    // The tree is told only when its selection differs, so a selection that began there is not
    // sent back to it.
    if (TGanttTree* tree = host_.GanttTree(); tree && tree->Selected(row->Node) != item.Selected) {
        tree->SelectTaskNode(row->Node);
    }
    if (item.Selected) {
        ShowValues(static_cast<TTaskBase*>(item.Data));
    } else {
        ClearEditPanel();
    }
    frame_.phGant->Area()->setFocus();
    Unlock();
}

// Project number in the upper 32 bits, task number in the lower. Project 3 and task 7 give 3 *
// 2^32 + 7 = 12884901895. The cast to uint32_t keeps a negative task number from spreading its
// sign bits over the project's half.
int64_t TGanttProcess::taskKey(int32_t prjNo, int32_t taskNo) {
    return (static_cast<int64_t>(prjNo) << 32) | static_cast<uint32_t>(taskNo);
}

const std::vector<void*>& TGanttProcess::twinsOf(const TTaskBase& task) const {
    // A lasting empty list, so that a reference can be returned for a task without rows.
    static const std::vector<void*> none;
    const auto found = rowsByTask_.find(taskKey(task.GetPrjNo(), task.No));
    return found == rowsByTask_.end() ? none : found->second;
}

// ---------------------------------------------------------------------------------------
// The edit panel.

void TGanttProcess::ShowValues(TTaskBase* task) {
    if (!task) {
        ClearEditPanel();
        return;
    }
    current_ = task;
    Lock();
    TfrGantt& f = frame_;
    const plat::GanttRow* row = rowOf(task);
    const bool editable = row && row->Editable;
    QRadioButton* radios[]
        = { f.rdoGantTypeNone, f.rdoGantTypePeriod, f.rdoGantTypePoint, f.rdoGantTypeBlock };
    for (int i = 0; i < 4; ++i) {
        // In an exclusive group the checked button cannot be unchecked by code, so exclusiveness
        // is lifted for the change. The comparison with i relies on the date kinds being numbered
        // in the order of this list, from 0.
        radios[i]->setAutoExclusive(false);
        radios[i]->setChecked(i == task->EditDateKind);
        radios[i]->setAutoExclusive(true);
        radios[i]->setEnabled(editable);
    }
    SetPicker(f.dtpGantTaskStart, task->EditStart);
    SetPicker(f.dtpGantTaskStop, task->EditEnd);
    f.chkGantUseWorkDays->setChecked(task->EditUseWorkingDays);
    f.seGantWorkingDays->setValue(task->EditWorkingDays);
    f.chkGantUseActual->setChecked(task->EditUseActual);
    SetPicker(f.dtpGantActualEnd, task->EditActualEnd);
    f.seGantActualDays->setValue(task->EditActualDays);
    // Reads the two check boxes, so it must follow the lines that set them.
    setPanelEnabled(editable, task->EditDateKind);
    Unlock();
}

// The fields depend on each other: a period with the actual end ticked but work days unticked
// enables the actual end date, but not the number of actual days. A period block has a start and
// an end but no actual end, and a point only has a start.
void TGanttProcess::setPanelEnabled(bool editable, uint8_t type) {
    TfrGantt& f = frame_;
    const bool period = type == dkPeriod;
    const bool bar = period || type == dkPeriodBlock;
    const bool dated = type != dkNone;
    const bool workDays = f.chkGantUseWorkDays->isChecked();
    const bool actual = f.chkGantUseActual->isChecked();
    f.lblGantPlanned->setEnabled(editable && dated);
    f.lblGantStart->setEnabled(editable && dated);
    f.dtpGantTaskStart->setEnabled(editable && dated);
    f.lblGantEnd->setEnabled(editable && bar);
    f.dtpGantTaskStop->setEnabled(editable && bar);
    f.chkGantUseWorkDays->setEnabled(editable && bar);
    f.seGantWorkingDays->setEnabled(editable && bar && workDays);
    f.chkGantUseActual->setEnabled(editable && period);
    f.dtpGantActualEnd->setEnabled(editable && period && actual);
    f.seGantActualDays->setEnabled(editable && period && actual && workDays);
    f.btnGantTaskValues->setEnabled(editable);
}

// Unchecks and disables the controls but leaves the dates and numbers in the fields. With current_
// null, later edits do not fill the panel again until a task is shown.
void TGanttProcess::ClearEditPanel() {
    TfrGantt& f = frame_;
    for (QRadioButton* r :
        { f.rdoGantTypeNone, f.rdoGantTypePeriod, f.rdoGantTypePoint, f.rdoGantTypeBlock }) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
        r->setEnabled(false);
    }
    setPanelEnabled(false, dkNone);
    current_ = nullptr;
}

TGanttPanelValues TGanttProcess::readPanel() const {
    const TfrGantt& f = frame_;
    TGanttPanelValues p;
    // When no button is checked, as after ClearEditPanel, the type is dkNone.
    p.Type = f.rdoGantTypePeriod->isChecked() ? dkPeriod
        : f.rdoGantTypePoint->isChecked()     ? dkPoint
        : f.rdoGantTypeBlock->isChecked()     ? dkPeriodBlock
                                              : dkNone;
    // Days become whole days: the start is the beginning of its day and both ends are the end of
    // theirs, so equal start and stop dates still span one day. SE is the end of the start day.
    // Day counts below 1 are raised to 1.
    p.S = StartOfTheDay(PickerDay(f.dtpGantTaskStart));
    p.SE = EndOfTheDay(p.S);
    p.E = EndOfTheDay(PickerDay(f.dtpGantTaskStop));
    p.UseWorkDays = f.chkGantUseWorkDays->isChecked();
    p.W = std::max(f.seGantWorkingDays->value(), 1);
    p.UseActual = f.chkGantUseActual->isChecked();
    p.A = EndOfTheDay(PickerDay(f.dtpGantActualEnd));
    p.AD = std::max(f.seGantActualDays->value(), 1);
    return p;
}

// The save button's enabled state is itself the record of unsaved changes; without the button
// there are none to report.
bool TGanttProcess::HasChanges() const {
    return frame_.btnSaveGant && frame_.btnSaveGant->isEnabled();
}

void TGanttProcess::SetChanged(bool changed) {
    if (frame_.btnSaveGant) {
        frame_.btnSaveGant->setEnabled(changed);
    }
}

bool TGanttProcess::ChartHasFocus() const {
    return frame_.phGant->Area()->hasFocus();
}

void TGanttProcess::RepaintChart() {
    frame_.phGant->Refresh();
}

double TGanttProcess::ChartStart() const {
    return frame_.phGant->VisibleStart();
}

double TGanttProcess::ChartStop() const {
    return frame_.phGant->VisibleStop();
}

void TGanttProcess::SetChartRange(double start, double stop) {
    frame_.phGant->SetVisibleRange(start, stop);
}

// ---------------------------------------------------------------------------------------
// Editing.

void TGanttProcess::showModes() {
    const std::pair<QAbstractButton*, bool> boxes[]
        = { { frame_.chkGantEditMode, editMode_ }, { frame_.chkGantSnapMode, snapMode_ } };
    for (auto [box, on] : boxes) {
        if (box) {
            box->setChecked(on);
        }
    }
    const std::pair<QAction*, bool> items[]
        = { { frame_.piGantEditMode, editMode_ }, { frame_.piGantSnapMode, snapMode_ } };
    for (auto [item, on] : items) {
        if (item) {
            item->setCheckable(true);
            item->setChecked(on);
        }
    }
}

void TGanttProcess::ToggleEditMode() {
    if (host_.GanttTree() && busy_ == 0) {
        editMode_ = !editMode_;
    }
    // Runs even when the toggle was refused, because a click may already have flipped the control,
    // which must then go back to the actual mode.
    showModes();
}

void TGanttProcess::ToggleSnapMode() {
    if (host_.GanttTree() && busy_ == 0) {
        snapMode_ = !snapMode_;
        // Snapping only matters while editing, so switching it on also switches editing on.
        // Switching it off leaves editing as it is.
        editMode_ = editMode_ || snapMode_;
    }
    showModes();
}

void TGanttProcess::ApplyEditValues(int change) {
    TGanttTree* tree = host_.GanttTree();
    if (!tree || busy_ > 0) {
        return;
    }
    Lock();
    // Read once before the loop, so every selected task gets the same values, whatever the panel
    // shows later.
    const TGanttPanelValues panel = readPanel();
    bool changed = false;
    const std::vector<void*> nodes = tree->Nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        TTaskBase* task = tree->Task(nodes[i]);
        const plat::GanttRow* row = rowAt(i, nodes[i], task);
        plat::GanttTimeItem* item = row && !row->Items.empty() ? row->Items.front() : nullptr;
        // Only selected rows that may be modified take part, and only those with a time item.
        if (!row || !item || !row->Editable || !row->Selected) {
            continue;
        }
        if (ApplyGanttValue(*task, *item, change, panel)) {
            changed = true;
            CopyToTwins(*task);
        }
    }
    if (changed) {
        // Shows the task as it stands after the change, since its values need not equal what was
        // typed.
        if (current_) {
            ShowValues(current_);
        }
        frame_.phGant->Refresh();
        SetChanged(true);
    }
    Unlock();
}

bool TGanttProcess::CanEditItem(const plat::GanttTimeItem& item) const {
    return editMode_ && item.Row && item.Row->Editable;
}

void TGanttProcess::ItemChanged(plat::GanttTimeItem& item) {
    if (busy_ > 0 || !item.Data) {
        return;
    }
    auto* task = static_cast<TTaskBase*>(item.Data);
    plat::GanttChart& chart = *frame_.phGant;
    // The chart has already moved the item by now, so a drag that is not allowed is taken back
    // from the task's values.
    if (!item.Editable || !item.Row->Editable) {
        UndoGanttDrag(*task, item);
        chart.Refresh();
        return;
    }
    Lock();
    const plat::GanttScaler& scaler = chart.DateScaler();
    // The function gives the date 18 units to the right of d at the current zoom. At 36 units per
    // day that is half a day later, at 9 units per day two days.
    ApplyGanttDrag(*task, item, snapMode_,
        [&scaler](TDateTime d) { return scaler.DateOfX(scaler.XOfDate(d) + 18); });
    CopyToTwins(*task);
    if (task == current_) {
        ShowValues(task);
    }
    SetChanged(true);
    chart.Refresh();
    Unlock();
}

void TGanttProcess::CopyToTwins(TTaskBase& task) {
    copyToTwins(task, twinsOf(task));
}

void TGanttProcess::copyToTwins(TTaskBase& task, const std::vector<void*>& twins) {
    TGanttTree* tree = host_.GanttTree();
    // Values are shared between rows only in coordination mode and only for a task whose owner is
    // a group.
    if (!tree || !host_.IsCoordination() || !task.OwnerIsGroup) {
        return;
    }
    for (void* node : twins) {
        TTaskBase* twin = tree->Task(node);
        // A selected twin is left alone, since it takes part in the edit as a row of its own.
        if (!twin || twin == &task || tree->Selected(node)) {
            continue;
        }
        // Twins are rows of this build: their item links are current.
        CopyGanttValues(task, *twin, static_cast<plat::GanttTimeItem*>(twin->ChartTimeItem));
    }
}

void TGanttProcess::LineUp(bool forward) {
    TGanttTree* tree = host_.GanttTree();
    TTaskBase* current = tree ? tree->GetSelectedTask() : nullptr;
    if (!tree || busy_ > 0 || !current) {
        return;
    }
    Lock();
    // Only containers go on the list, so each bar is a container.
    std::vector<TGantData*> bars;
    // Each bar's rows when it has twins, else none.
    std::vector<const std::vector<void*>*> twinsOfBar;
    TGantBlocks blocks;
    const std::vector<void*> nodes = tree->Nodes();
    bars.reserve(nodes.size());
    twinsOfBar.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        TTaskBase* task = tree->Task(nodes[i]);
        bool asBuilt = false;
        const plat::GanttRow* row = rowAt(i, nodes[i], task, &asBuilt);
        // Only bars on the chart line up: a container without dates has none.
        if (!task || !row || !row->Editable || !row->Selected || !HasGanttDates(*task)) {
            continue;
        }
        // Periods are the bars to be moved, while period blocks are gathered as spans for the
        // line-up to take into account. Points are in neither list.
        if (task->EditDateKind == dkPeriod) {
            bars.push_back(task);
            // The stored entry is null for a task without twins. When the tree no longer matches
            // the build, the index cannot be trusted and the twins are looked up by task.
            twinsOfBar.push_back(asBuilt ? twinsOfRow_[i] : &twinsOf(*task));
        } else if (task->EditDateKind == dkPeriodBlock) {
            blocks.Add(*task);
        }
    }
    blocks.Merge();
    // A single bar has nothing to line up with, so nothing is changed or marked for saving.
    if (bars.size() >= 2) {
        // Called with a bar's index in the list: carries the task's edited dates over to its item
        // in the chart, then to its twins.
        const auto placed = [this, &bars, &twinsOfBar](size_t bar) {
            auto& task = static_cast<TTaskBase&>(*bars[bar]);
            // A bar on the list has a row of this build, so its item link is current.
            if (auto* item = static_cast<plat::GanttTimeItem*>(task.ChartTimeItem)) {
                item->Start = task.EditStart;
                item->Stop = task.EditEnd;
            }
            if (const std::vector<void*>* twins = twinsOfBar[bar]) {
                copyToTwins(task, *twins);
            }
        };
        // The selected task sets the anchor: forward starts from its edited start, backward from
        // its edited end.
        if (forward) {
            LineUpForward(bars, current->EditStart, snapMode_, blocks, placed);
        } else {
            LineUpBackward(bars, current->EditEnd, snapMode_, blocks, placed);
        }
        if (rowOf(current)) {
            ShowValues(current);
        } else {
            ClearEditPanel();
        }
        frame_.phGant->Refresh();
        SetChanged(true);
    }
    Unlock();
}

// ---------------------------------------------------------------------------------------
// Rows as the task tree addresses them.

int TGanttProcess::RowCount() const {
    return frame_.phGant->VisibleRowCount();
}

int TGanttProcess::RowOf(const TTaskBase& task) const {
    const plat::GanttRow* row = rowOf(&task);
    // Has to run before VisibleIndex is read, which could otherwise still be that of an earlier
    // layout.
    frame_.phGant->VisibleRowCount(); // settles the shown rows
    return row ? row->VisibleIndex : -1;
}

int TGanttProcess::TopRow() const {
    const plat::GanttRow* top = frame_.phGant->TopRow();
    return top ? top->VisibleIndex : -1;
}

void TGanttProcess::ScrollToRow(int row) {
    frame_.phGant->SetTopRow(row);
}

void TGanttProcess::ExpandRow(const TTaskBase& task, bool expand) {
    frame_.phGant->SetRowExpanded(rowOf(&task), expand);
}

void TGanttProcess::SyncTreeScroll() {
    TGanttTree* tree = host_.GanttTree();
    const plat::GanttRow* top = frame_.phGant->TopRow();
    // Tree and chart scroll each other, and scrollFeedback_ allows this direction to be switched
    // off so that one does not answer the other.
    if (scrollFeedback_ && tree && top) {
        tree->SetTopNode(top->Node);
    }
}
