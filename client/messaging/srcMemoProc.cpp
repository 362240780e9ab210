/*
 * Keeps the user's memos, the rows that list them and the windows that show them in step. The memo
 * vector owns the heads; each row carries a raw pointer to its head and each head points back to
 * its row, so rows have to be detached or rebuilt whenever heads go. Signing in replaces the whole
 * list but carries over windows kept from a lost session, then reopens those the status file
 * names. Windows without a head live in a separate list of guarded pointers. CheckAlarms compares
 * the clock by the minute and opens the memos that are due.
 */
#include "client/messaging/srcMemoProc.h"

#include "client/messaging/srcMemoAlarm.h"
#include "client/messaging/srcMemoImages.h"
#include "client/messaging/srcMemoRequests.h"
#include "client/messaging/srcMemoStatus.h"
#include "client/messaging/srcMemoText.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcPositionConfig.h"
#include "client/session/srcSessionExchange.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/MessengerTree.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/ColorValue.h"
#include "platform/ui/DragScroll.h"
#include "platform/ui/ViewDrag.h"
#include "platform/ui/WindowFront.h"
#include "platform/ui/ZQSpliter.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int RowImageHeight = 16;
const QColor SelectedBack(10, 36, 106);

// Paints a row straight from the memo head whose address sits in the item's user role, so a change
// to the head shows at the next repaint. The head must therefore outlive its row, and an item with
// no pointer is left unpainted.
class TMemoItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override {
        const auto* memo = reinterpret_cast<const TMemoHead*>(index.data(Qt::UserRole).value<quintptr>());
        if (memo == nullptr) {
            return;
        }
        // Drawn whole into a bitmap first, so a repaint never flickers through.
        QPixmap row(option.rect.size());
        // Selection overrides the memo's own colours, both here and for the pen below, so the text
        // stays readable whatever colours the memo has.
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        row.fill(selected ? SelectedBack : plat::ColorFromValue(memo->BackColor));
        QPainter p(&row);
        // Centres the images vertically: in a row 18 pixels high, top is (18 - 16) / 2 = 1.
        const int top = (row.height() - RowImageHeight) / 2;
        p.drawPixmap(2, top, MemoImage(memo->AlarmActive ? imMemoAlarmOn : imMemoAlarmOff));
        p.drawPixmap(20, top, MemoImage(memo->ImageIndex()));
        p.setPen(selected ? QColor(Qt::white) : plat::ColorFromValue(memo->FontColor));
        p.setFont(option.font);
        // Leaves 40 pixels for the two images and 2 at the right edge. A row 200 pixels wide gives
        // the title 158, and a longer title is cut with an ellipsis at that width.
        const QRect text = row.rect().adjusted(40, 0, -2, 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
            option.fontMetrics.elidedText(plat::AnsiCodec::ToUnicode(memo->Title), Qt::ElideRight,
                text.width()));
        p.end();
        painter->drawPixmap(option.rect.topLeft(), row);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Keeps the row at 18 pixels or more, so the images fit with a pixel above and below even
        // when the font is small.
        size.setHeight(std::max(size.height(), RowImageHeight + 2));
        return size;
    }
};

} // namespace

// The current minute counts as already checked, so CheckAlarms does nothing until the clock
// reaches another minute. The config may be null; the methods that use it test for that.
TMemoProc::TMemoProc(TClientConfig* config)
    : config_(config)
    , status_(std::make_unique<TMemoStatus>()) {
    lastAlarmMinute_ = MinuteOf(Clock());
    buildMenu();
}

// Teardown order matters. The on-top registration made in SetPane goes first, rows are forgotten
// before the heads are destroyed, and the headless windows are deleted last. A window that has
// already gone reads as null through its QPointer, and deleting null does nothing.
TMemoProc::~TMemoProc() {
    SetMemoWindowsOnTop(nullptr);
    dragScroll_.reset();
    // The list may already be gone with the main window.
    detachRows();
    memos_.clear();
    for (const QPointer<TfrmMemo>& window : newWindows_) {
        delete window.data();
    }
    delete popMemo;
}

// One menu serves both the right click and the drop. All actions are created here once, and
// PopupMemoMenu and MemoListDragDrop choose which of them are visible. The menu has no parent, so
// the destructor deletes it.
void TMemoProc::buildMenu() {
    popMemo = new QMenu;
    piNewMemo = popMemo->addAction(QStringLiteral("New"));
    piDeleteMemo = popMemo->addAction(QStringLiteral("Delete"));
    popMemo->addSeparator();
    piOpenMemo = popMemo->addAction(QStringLiteral("Open"));
    piCloseMemo = popMemo->addAction(QStringLiteral("Close"));
    piRestoreMemo = popMemo->addAction(QStringLiteral("Restore Size"));
    piMinimizeMemo = popMemo->addAction(QStringLiteral("Minimize"));
    popMemo->addSeparator();
    piMoveUpMemo = popMemo->addAction(QStringLiteral("Move Up"));
    piMoveDownMemo = popMemo->addAction(QStringLiteral("Move Down"));
    piReloadMemo = popMemo->addAction(QStringLiteral("Reload"));
    piDropMoveUp = popMemo->addAction(QStringLiteral("Move Up"));
    piDropMoveDown = popMemo->addAction(QStringLiteral("Move Down"));
    connect(piNewMemo, &QAction::triggered, this, [this] { NewMemo(); });
    connect(piDeleteMemo, &QAction::triggered, this, &TMemoProc::DeleteSelectedMemos);
    connect(piOpenMemo, &QAction::triggered, this, &TMemoProc::OpenSelectedMemos);
    connect(piCloseMemo, &QAction::triggered, this, &TMemoProc::CloseSelectedMemos);
    connect(piRestoreMemo, &QAction::triggered, this, &TMemoProc::RestoreSelectedMemos);
    connect(piMinimizeMemo, &QAction::triggered, this, &TMemoProc::MinimizeSelectedMemos);
    connect(piMoveUpMemo, &QAction::triggered, this, &TMemoProc::MoveUpSelected);
    connect(piMoveDownMemo, &QAction::triggered, this, &TMemoProc::MoveDownSelected);
    connect(piReloadMemo, &QAction::triggered, this, &TMemoProc::ReloadMemoList);
    connect(piDropMoveUp, &QAction::triggered, this, &TMemoProc::DropMoveUp);
    connect(piDropMoveDown, &QAction::triggered, this, &TMemoProc::DropMoveDown);
}

// Takes over the widgets of the main window and wires up the list. Call it once for a list, since
// a second call would connect the same handlers again. Without a list the pane is still stored,
// but nothing is wired. Memos loaded earlier get their rows at the end, through rebuildRows.
void TMemoProc::SetPane(const TMemoPane& pane) {
    pane_ = pane;
    QTreeWidget* list = pane_.lvMemos;
    if (list == nullptr) {
        return;
    }
    list->setColumnCount(1);
    list->setHeaderHidden(true);
    list->header()->setStretchLastSection(false);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformRowHeights(true);
    list->setItemDelegate(new TMemoItemDelegate(list));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->installEventFilter(this);
    connect(list, &QTreeWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { PopupMemoMenu(at); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (TMemoHead* memo = MemoOfRow(item)) {
            OpenMemo(memo);
        }
    });
    plat::ViewDrag* drag = plat::ViewDrag::Of(list);
    drag->AutoDrag = true;
    // Only drags that begin in this same list are accepted, which is why MemoListDragDrop can take
    // the selected memo as the source.
    drag->OnDragOver = [list](QObject*, QObject* source, QPoint, plat::TDragState, bool& accept) {
        accept = source == list;
    };
    drag->OnDragDrop = [this](QObject*, QObject*, QPoint at) { MemoListDragDrop(at); };
    dragScroll_ = std::make_unique<TDragScrollLiswViewProc>(list);
    SetMemoWindowsOnTop(this);
    rebuildRows();
}

bool TMemoProc::eventFilter(QObject* watched, QEvent* event) {
    // A list laid out while its page was hidden is fitted again once it shows.
    if (watched == pane_.lvMemos
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        FitMemoColumn();
    }
    // The event is passed on after fitting, so the list still handles its own resize and show.
    return QObject::eventFilter(watched, event);
}

// The list -------------------------------------------------------------------------------

std::string TMemoProc::UserID() const {
    // The signed-in user of the config comes first, then the main connection; with neither, the
    // result is an empty string. UserNo follows the same order and ends in 0, so both describe the
    // same user.
    if (config_ != nullptr && config_->LoginUser != nullptr) {
        return config_->LoginUser->UserID;
    }
    const TSockClient* main = MainConnection();
    return main != nullptr ? main->UserID : std::string();
}

int32_t TMemoProc::UserNo() const {
    if (config_ != nullptr && config_->LoginUser != nullptr) {
        return config_->LoginUser->Number;
    }
    const TSockClient* main = MainConnection();
    return main != nullptr ? main->UserNo : 0;
}

std::string TMemoProc::MemoFolder() const {
    return config_ != nullptr ? config_->GetMemoFolder() : std::string();
}

std::string TMemoProc::statusPath() const {
    return config_ != nullptr ? config_->GetMemoListFile() : std::string();
}

// Lists memo windows first, then the new ones that still have no head. A window in newWindows_
// that has since been given a head is skipped there, so it is not returned twice.
std::vector<TfrmMemo*> TMemoProc::Windows() const {
    std::vector<TfrmMemo*> windows;
    for (const auto& memo : memos_) {
        if (memo->Window != nullptr) {
            windows.push_back(memo->Window);
        }
    }
    for (const QPointer<TfrmMemo>& window : newWindows_) {
        if (window && window->Head == nullptr) {
            windows.push_back(window);
        }
    }
    return windows;
}

// Asks the windows one after another and stops at the first refusal, leaving the rest unasked.
// Guarded pointers are used because a window may be destroyed while another is being asked; one
// that is gone counts as agreeing. With no windows the answer is true.
bool TMemoProc::LetWindowsGo() {
    const std::vector<TfrmMemo*> windows = Windows();
    const std::vector<QPointer<TfrmMemo>> live(windows.begin(), windows.end());
    return std::all_of(live.begin(), live.end(),
        [](const QPointer<TfrmMemo>& window) { return window.isNull() || window->LetGo(); });
}

// Reads back the address that insertRow stored. A null row, or a row without that data, gives
// null, so the result of itemAt can be passed in directly.
TMemoHead* TMemoProc::MemoOfRow(QTreeWidgetItem* row) const {
    return row != nullptr ? reinterpret_cast<TMemoHead*>(row->data(0, Qt::UserRole).value<quintptr>())
                          : nullptr;
}

// The result follows the order of memos_, not the order in which rows were clicked. It is a
// separate vector, so callers can act on the memos without walking memos_ or the selection at the
// same time.
std::vector<TMemoHead*> TMemoProc::SelectedMemos() const {
    std::vector<TMemoHead*> selected;
    for (const auto& memo : memos_) {
        if (memo->Row != nullptr && memo->Row->isSelected()) {
            selected.push_back(memo.get());
        }
    }
    return selected;
}

// Prefers the current row when it is also selected, because with several rows selected that is the
// one the user touched last. Otherwise the first selected memo is returned, or null when nothing
// is selected.
TMemoHead* TMemoProc::SelectedMemo() const {
    if (pane_.lvMemos != nullptr) {
        QTreeWidgetItem* current = pane_.lvMemos->currentItem();
        if (current != nullptr && current->isSelected()) {
            return MemoOfRow(current);
        }
    }
    const auto selected = SelectedMemos();
    return selected.empty() ? nullptr : selected.front();
}

int TMemoProc::indexOf(const TMemoHead* memo) const {
    const auto it = std::find_if(memos_.begin(), memos_.end(),
        [memo](const std::unique_ptr<TMemoHead>& m) { return m.get() == memo; });
    return it == memos_.end() ? -1 : static_cast<int>(it - memos_.begin());
}

TMemoHead* TMemoProc::findMemo(int32_t no) const {
    const auto it = std::find_if(memos_.begin(), memos_.end(),
        [no](const std::unique_ptr<TMemoHead>& m) { return m->MemoNo == no; });
    return it == memos_.end() ? nullptr : it->get();
}

// Links head and row in both directions. The stored address stays valid when memos_ grows or is
// reordered, because the vector holds unique_ptrs and the heads themselves do not move. Without a
// list no row is made and memo->Row is left as it was.
void TMemoProc::insertRow(int index, TMemoHead* memo) {
    if (pane_.lvMemos == nullptr) {
        return;
    }
    auto* row = new QTreeWidgetItem;
    row->setText(0, plat::AnsiCodec::ToUnicode(memo->Title));
    row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(memo)));
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    pane_.lvMemos->insertTopLevelItem(index, row);
    memo->Row = row;
}

void TMemoProc::appendRow(TMemoHead* memo) {
    insertRow(pane_.lvMemos ? pane_.lvMemos->topLevelItemCount() : 0, memo);
}

void TMemoProc::rebuildRows() {
    QTreeWidget* list = pane_.lvMemos;
    if (list == nullptr) {
        return;
    }
    list->setUpdatesEnabled(false);
    // Heads drop their row pointers before clear() deletes the rows, so none of them points at a
    // deleted item while the new rows are being added.
    detachRows();
    list->clear();
    for (const auto& memo : memos_) {
        appendRow(memo.get());
    }
    list->setUpdatesEnabled(true);
    FitMemoColumn();
}

// The old heads go first, and with them their windows, before the new list is moved in.
void TMemoProc::adoptList(TMemoList memos) {
    ClearMemoList();
    memos_ = std::move(memos);
    rebuildRows();
}

void TMemoProc::detachRows() {
    for (const auto& memo : memos_) {
        memo->Row = nullptr;
    }
}

void TMemoProc::ClearMemoList() {
    // A memo closes its window as it goes, and the window tells its row: the rows must be
    // forgotten before the list deletes them.
    detachRows();
    if (pane_.lvMemos != nullptr) {
        pane_.lvMemos->clear();
    }
    memos_.clear();
}

// With an empty path, as when there is no config, nothing is saved.
void TMemoProc::saveStatus() {
    if (!statusPath().empty()) {
        TMemoStatus::SaveToFile(statusPath(), memos_, UserID(), UserNo());
    }
}

void TMemoProc::InsertNewMemo(std::unique_ptr<TMemoHead> memo) {
    // The raw pointer is taken before the move empties the unique_ptr. The memo goes to index 0 in
    // both the vector and the list, which keeps the two in the same order.
    TMemoHead* added = memo.get();
    memos_.insert(memos_.begin(), std::move(memo));
    insertRow(0, added);
    FitMemoColumn();
}

void TMemoProc::RepaintList() {
    if (pane_.lvMemos != nullptr) {
        for (const auto& memo : memos_) {
            if (memo->Row != nullptr) {
                memo->Row->setText(0, plat::AnsiCodec::ToUnicode(memo->Title));
            }
        }
        // Setting an unchanged title does not repaint a row, so the explicit update is what brings
        // out a change of colour or alarm image alone.
        pane_.lvMemos->viewport()->update();
    }
}

// Creates windows for the memos that the status marks as open, and returns those whose text
// ShowMemo could not supply. The caller fetches these over the connection.
std::vector<TMemoHead*> TMemoProc::reopenWindows() {
    std::vector<TMemoHead*> misses;
    for (int i = 0; i < status_->OpenCount(); ++i) {
        TMemoHead* memo = status_->GetOpenHead(i);
        if (memo->Window != nullptr) {
            continue; // kept open over a lost connection, with what was typed in it
        }
        TfrmMemo* window = memo->CreateWindow(*this);
        if (!window->ShowMemo(memo, UserID(), UserNo())) {
            misses.push_back(memo);
        }
    }
    return misses;
}

// Swaps the old list for the one the server sends. The old heads are held in a local list during
// the exchange, so a failure can put them back with their windows intact and return false. On
// success the order is fixed: read the new heads, move the kept windows over, destroy the old
// heads, build rows, then load the status, which needs the new list.
bool TMemoProc::LoadMemoListOnLogin(
    TSockClient& connection, TCmdPacket& packet, const std::string& statusPath) {
    // The list a lost connection left standing, with its windows, until the new one is here.
    detachRows();
    if (pane_.lvMemos != nullptr) {
        pane_.lvMemos->clear();
    }
    TMemoList previous = std::move(memos_);
    memos_.clear();
    packet.Init(9, 2);
    const TRequestEnd end = SessionExchange(connection, packet, MemoListTexts(true));
    if (end != TRequestEnd::Answered) {
        memos_ = std::move(previous);
        rebuildRows();
        // The sign-in shows the refusal its own way.
        if (end == TRequestEnd::Refused && OnError) {
            OnError("Login Error", CaptionError);
        }
        return false;
    }
    memos_ = ReadMemoList(packet.GetParams(), Clock());
    // Must run before previous is cleared, since destroying an old head closes the window that
    // still belongs to it.
    adoptKeptWindows(previous);
    previous.clear();
    rebuildRows();
    WriteLog("Get My Memo List", LogInfo);
    status_->LoadFromFile(statusPath, memos_, connection.UserID, connection.UserNo);
    for (TMemoHead* memo : reopenWindows()) {
        memo->Window->FetchText(connection, packet);
    }
    // Windows are brought up only after the missing texts have been requested, in a second pass
    // over the open memos.
    for (int i = 0; i < status_->OpenCount(); ++i) {
        status_->GetOpenHead(i)->ShowMemoWindow();
    }
    // Comes last because it compares the folder with memos_, which by now holds the new list; on
    // the failure path it is not reached.
    DeleteStrayTexts(MemoFolder(), memos_);
    return true;
}

// Gives each kept window a head from the new list, matched by memo number. If memo 7 is still
// listed and has no window, the window moves to the new head 7. If 7 is gone or already has a
// window, the kept one becomes headless and joins newWindows_, which the destructor and Windows()
// also cover.
void TMemoProc::adoptKeptWindows(const TMemoList& previous) {
    for (const auto& old : previous) {
        TfrmMemo* window = old->Window;
        if (window == nullptr || !window->KeptOverLostSession()) {
            continue; // goes with its memo
        }
        TMemoHead* memo = findMemo(old->MemoNo);
        if (memo != nullptr && memo->Window == nullptr) {
            window->Adopt(memo);
        } else {
            // Deleted meanwhile: what was typed can still be saved, as a new memo.
            window->Adopt(nullptr);
            std::erase_if(newWindows_, [](const QPointer<TfrmMemo>& w) { return w.isNull(); });
            newWindows_.emplace_back(window);
        }
    }
}

// Windows -------------------------------------------------------------------------------

TfrmMemo* TMemoProc::NewMemo() {
    auto* window = new TfrmMemo(*this);
    const QScreen* screen = pane_.MainWindow != nullptr && pane_.MainWindow->screen() != nullptr
        ? pane_.MainWindow->screen()
        : QGuiApplication::primaryScreen();
    // The fixed rectangle is used only when no screen can be found at all.
    window->InitNewMemo(screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    // Entries of windows already destroyed are dropped here, so the list does not grow with every
    // new memo.
    std::erase_if(newWindows_, [](const QPointer<TfrmMemo>& w) { return w.isNull(); });
    newWindows_.emplace_back(window);
    // Qt applies modality when a window is shown, so it has to be set before show().
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    plat::ActivateWindow(*window);
    return window;
}

// An open memo is only brought up again, which leaves anything typed in it alone. Otherwise the
// window is created and shown first, and the text is requested afterwards if ShowMemo had none, so
// the user sees the window without waiting for the text.
void TMemoProc::OpenMemo(TMemoHead* memo) {
    if (memo == nullptr) {
        return;
    }
    if (memo->Window != nullptr) {
        memo->ShowMemoWindow();
        return;
    }
    TfrmMemo* window = memo->CreateWindow(*this);
    const bool cached = window->ShowMemo(memo, UserID(), UserNo());
    memo->ShowMemoWindow();
    if (!cached) {
        window->LoadTextJob();
    }
}

void TMemoProc::OpenSelectedMemos() {
    for (TMemoHead* memo : SelectedMemos()) {
        OpenMemo(memo);
    }
}

void TMemoProc::CloseSelectedMemos() {
    for (TMemoHead* memo : SelectedMemos()) {
        memo->CloseWindow();
    }
}

void TMemoProc::RestoreSelectedMemos() {
    for (TMemoHead* memo : SelectedMemos()) {
        if (memo->Window != nullptr && memo->Window->RolledUp) {
            memo->Window->Unroll();
        }
    }
}

void TMemoProc::MinimizeSelectedMemos() {
    for (TMemoHead* memo : SelectedMemos()) {
        if (memo->Window != nullptr && !memo->Window->RolledUp) {
            memo->Window->RollUp();
        }
    }
}

void TMemoProc::SuspendMemoWindowsOnTop(bool suspend) {
    // Boxes can open inside an options dialog: only the outermost pair changes styles.
    if (suspend ? suspendDepth_++ > 0 : --suspendDepth_ > 0) {
        return;
    }
    // A resume without its suspend would leave -1, and the next two suspends would then both count
    // as outermost.
    suspendDepth_ = std::max(suspendDepth_, 0);
    for (TfrmMemo* window : Windows()) {
        if (suspend) {
            window->SuspendedOnTop = window->StaysOnTop();
            window->SetStayOnTop(false);
        } else {
            window->SetStayOnTop(window->SuspendedOnTop);
        }
    }
}

// Menu, drag and drop, drawing ------------------------------------------------------------

void TMemoProc::PopupMemoMenu(const QPoint& at) {
    // Visibility is set on every action each time, because the drop menu leaves the same actions
    // hidden. Delete, Open and Close are enabled only when the click hit a row.
    for (QAction* item : popMemo->actions()) {
        item->setVisible(item != piDropMoveUp && item != piDropMoveDown);
    }
    const bool onRow = pane_.lvMemos != nullptr && pane_.lvMemos->itemAt(at) != nullptr;
    piDeleteMemo->setEnabled(onRow);
    piOpenMemo->setEnabled(onRow);
    piCloseMemo->setEnabled(onRow);
    if (pane_.lvMemos != nullptr) {
        popMemo->popup(pane_.lvMemos->viewport()->mapToGlobal(at));
    }
}

// Offers the two drop actions after a row is dropped on another one. A drop on empty space, or of
// a memo onto itself, does nothing.
void TMemoProc::MemoListDragDrop(const QPoint& at) {
    QTreeWidget* list = pane_.lvMemos;
    if (list == nullptr) {
        return;
    }
    list->viewport()->update();
    TMemoHead* source = SelectedMemo();
    TMemoHead* target = MemoOfRow(list->itemAt(at));
    if (source == nullptr || target == nullptr || source == target) {
        return;
    }
    // Numbers are remembered instead of pointers because popup() returns at once, and the heads
    // may have been replaced by the time an action is picked.
    moveSource_ = source->MemoNo;
    moveTarget_ = target->MemoNo;
    for (QAction* item : popMemo->actions()) {
        item->setVisible(item == piDropMoveUp || item == piDropMoveDown);
    }
    popMemo->popup(list->viewport()->mapToGlobal(at));
}

// Sizes the single column to the list, leaving room for a scroll bar when the rows overflow. With
// a list 200 wide and a bar of 17, the column is 179 when they do and 196 when they do not. The
// guard stops a resize caused by the new width from coming back in through eventFilter.
void TMemoProc::FitMemoColumn() {
    QTreeWidget* list = pane_.lvMemos;
    if (list == nullptr || fitGuard_) {
        return;
    }
    fitGuard_ = true;
    const int scrollBar = config_ != nullptr && config_->ScrollBarWidth > 0
        ? config_->ScrollBarWidth
        : list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool overflows
        = static_cast<int>(memos_.size()) * RowImageHeight > list->viewport()->height();
    list->setColumnWidth(0, std::max(0, list->width() - (overflows ? scrollBar + 4 : 4)));
    fitGuard_ = false;
}

// Drops seconds and smaller parts, so two times within the same minute give equal keys.
TMemoProc::TMinuteKey TMemoProc::MinuteOf(plat::TDateTime when) {
    const plat::DateTimeParts p = plat::DecodeDateTime(when);
    return { p.year, p.month, p.day, p.hour, p.minute };
}

// Can be called as often as wished: calls within one minute return at the first test. Only the
// present minute is matched, and memos already alarming are left out.
void TMemoProc::CheckAlarms() {
    const TMinuteKey minute = MinuteOf(Clock());
    if (minute == lastAlarmMinute_) {
        return;
    }
    // The alarm test gets the start of the minute, so at 10:05:42 it sees 10:05:00 and does not
    // depend on when in the minute the call came.
    const plat::TDateTime now = plat::TryEncodeDateTime(
        { minute.Year, minute.Month, minute.Day, minute.Hour, minute.Minute, 0, 0 })
                                    .value_or(Clock());
    std::vector<TMemoHead*> due;
    for (const auto& memo : memos_) {
        if (!memo->Alarming && MatchAlarm(*memo, now)) {
            due.push_back(memo.get());
        }
    }
    // The minute is marked as done before any window opens, so a call arriving while the windows
    // open returns early and does not raise the same alarms twice. Due memos were collected
    // beforehand for a similar reason: opening one does not disturb the loop over memos_.
    lastAlarmMinute_ = minute;
    for (TMemoHead* memo : due) {
        OpenMemo(memo);
        if (memo->Window != nullptr) {
            memo->Window->StartAlarm();
        }
    }
}

// The pane --------------------------------------------------------------------------------

void TMemoProc::ShowMemoPane(bool visible) {
    QWidget* window = pane_.MainWindow;
    if (window != nullptr) {
        window->setUpdatesEnabled(false);
    }
    if (pane_.spMemo != nullptr) {
        pane_.spMemo->setVisible(visible);
    }
    if (QTabBar* tabs = pane_.tsCoordinate) {
        // Removing and adding tabs would emit currentChanged at each step. With signals blocked,
        // the page has to be set by hand below to match tab 0.
        const QSignalBlocker block(tabs);
        while (tabs->count() > 0) {
            tabs->removeTab(0);
        }
        if (visible) {
            tabs->addTab(QStringLiteral("Coordinate"));
            tabs->addTab(QStringLiteral("Memo"));
            tabs->setCurrentIndex(0);
            if (pane_.nbcMemo != nullptr) {
                pane_.nbcMemo->setCurrentIndex(0);
            }
        }
    }
    if (pane_.spMemo != nullptr) {
        // Showing the pane does not by itself expand it: the saved position must ask for that too,
        // and without a PositionConfig it stays collapsed.
        const bool expanded = visible && PositionConfig != nullptr && PositionConfig->MemoVisible;
        expanded ? pane_.spMemo->Expand() : pane_.spMemo->Collapse();
    }
    for (QWidget* button : { pane_.btnOpenSearchView, pane_.btnOpenCoordinateView }) {
        if (button != nullptr) {
            button->setVisible(visible);
        }
    }
    if (window != nullptr) {
        window->setUpdatesEnabled(true);
    }
}

void TMemoProc::DisablePane() {
    // Acts on the stacked pages when there are any, which takes in all that lies on them, and
    // otherwise on the list alone. With neither, nothing happens. EnablePane picks its widget the
    // same way, so the two undo each other.
    if (QWidget* pane = pane_.nbcMemo ? static_cast<QWidget*>(pane_.nbcMemo) : pane_.lvMemos) {
        pane->setEnabled(false);
    }
}

void TMemoProc::EnablePane() {
    if (QWidget* pane = pane_.nbcMemo ? static_cast<QWidget*>(pane_.nbcMemo) : pane_.lvMemos) {
        pane->setEnabled(true);
    }
}
