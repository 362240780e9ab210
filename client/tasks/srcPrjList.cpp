/*
 * Shows the server's projects one page at a time in a tree view and carries out the menu and drag
 * commands on them. Each load, move or delete goes through StartOnMain: settings are read up
 * front, LoadWork talks to the server on a worker and fills a plain reply, and TakeReply then
 * turns that reply into rows. Row numbers tie the parts together, because the view's row n is the
 * record items_[n], which the delegate paints and the commands act on. The free functions build
 * requests, read replies and work out move targets and cache paths without touching the controls.
 */
#include "client/tasks/srcPrjList.h"

#include "client/session/srcSessionConst.h"
#include "client/tasks/srcPageComboSink.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcNewTask.h"
#include "foundation/CmdPacket.h"
#include "foundation/StateFile.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataPages.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/CellDraw.h"
#include "platform/ui/ImageIndex.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/OwnerDraw.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>

// ROWS goes out as a 16-bit word while PAGE is a full integer, so callers clamp the row count to
// 65535 before it gets here. A delDate of 0 stands for no known date.
void WriteProjectListRequest(TStreamData& params, TDateTime delDate, int32_t page, uint16_t rows) {
    params.WriteDateTimeByName(delDate, "DEL_DATE");
    params.WriteIntegerByName(page, "PAGE");
    params.WriteWordByName(rows, "ROWS");
}

bool ReadProjectListReply(TStreamData& reply, TProjectListReply& out) {
    reply.Rewind();
    // The output is reset first, so a caller's earlier records never mix with those of this reply,
    // even when reading stops halfway.
    out = TProjectListReply();
    out.Total = reply.ReadIntegerByName("TOTAL");
    const int32_t rows = reply.ReadIntegerByName("ROWS");
    // A negative count is refused before any record is read.
    if (rows < 0) {
        return false;
    }
    // The rows follow "ROWS" untagged; each is a record of its own.
    ReadCountedEntries(
        reply, rows,
        [&reply] {
            auto item = std::make_unique<TPrjListItem>();
            TStreamData record;
            if (reply.ReadStream(record.Stream())) {
                item->ReadFromStream(record);
            }
            return item;
        },
        [&out](std::unique_ptr<TPrjListItem> item) { out.Items.push_back(std::move(item)); });
    // The loop may end before the promised number is reached, so the count is compared afterwards.
    // With ROWS at 20 and only 18 records read, the reply is refused as a whole.
    if (static_cast<int32_t>(out.Items.size()) != rows) {
        return false;
    }
    TStreamData deleted;
    // The deletion part is optional: without it the reply is still good, and Deleted stays empty.
    if (!reply.ReadStreamByName(deleted.Stream(), "DELETED")) {
        return true;
    }
    out.DelDate = deleted.ReadDateTimeByName("DEL_DATE");
    const int32_t count = deleted.ReadIntegerByName("CNT");
    if (count < 0) {
        return false;
    }
    ReadCountedEntries(
        deleted, count,
        [&deleted] {
            // The two numbers are read into named locals because C++ leaves the evaluation order
            // of function arguments open. Reading them inside the pair call could swap project and
            // main project.
            const int32_t prjNo = deleted.ReadInteger();
            const int32_t mainPrjNo = deleted.ReadInteger();
            return std::pair(prjNo, mainPrjNo);
        },
        [&out](std::pair<int32_t, int32_t> pair) { out.Deleted.push_back(pair); });
    return static_cast<int32_t>(out.Deleted.size()) == count;
}

int FindProjectMoveTarget(const std::vector<const TPrjData*>& rows, int index, bool up) {
    const int count = static_cast<int>(rows.size());
    if (index < 0 || index >= count) {
        return -1;
    }
    const TPrjData& source = *rows[static_cast<std::size_t>(index)];
    const int step = up ? -1 : 1;
    // A child looks only at the row directly beside it. For rows M1, a, b, M2, where a and b are
    // children of M1, moving b up gives row 1, while moving a up meets M1 and gives -1.
    if (source.IsSubProject()) {
        const int beside = index + step;
        if (beside < 0 || beside >= count) {
            return -1;
        }
        const TPrjData& row = *rows[static_cast<std::size_t>(beside)];
        return row.IsSubProject() && row.MainPrjNo == source.MainPrjNo ? beside : -1;
    }
    // A main project skips the child rows in between. For rows M1, a, b, M2, moving M2 up passes
    // rows 2 and 1 and gives 0. Running off either end of the page gives -1, so a move never
    // reaches a project on another page.
    for (int i = index + step; i >= 0 && i < count; i += step) {
        if (!rows[static_cast<std::size_t>(i)]->IsSubProject()) {
            return i;
        }
    }
    return -1;
}

bool IsSameProjectLevel(const TPrjData& source, const TPrjData& target) {
    if (!source.IsSubProject()) {
        return !target.IsSubProject();
    }
    return target.IsSubProject() && target.MainPrjNo == source.MainPrjNo;
}

bool WriteMoveProjectRequest(TStreamData& params, const TPrjData& source, const TPrjData& target) {
    // Tested before anything is written, so params is still untouched when the answer is false.
    if (source.PrjOrder == target.PrjOrder && source.SubPrjOrder == target.SubPrjOrder) {
        return false;
    }
    const bool child = source.IsSubProject();
    params.WriteBoolByName(child, "CHILD");
    params.WriteIntegerByName(source.PrjNo, "SRC_NO");
    params.WriteIntegerByName(source.MainPrjNo, "SRC_PNO");
    // Each level has its own order value. Two children with PrjOrder 3 and SubPrjOrder 1 and 2
    // send 1 and 2; two main projects with PrjOrder 3 and 5 send 3 and 5. Source and target must
    // therefore be of one level, which the source alone decides here.
    params.WriteIntegerByName(child ? source.SubPrjOrder : source.PrjOrder, "SRC_ORD");
    params.WriteIntegerByName(child ? target.SubPrjOrder : target.PrjOrder, "TAR_ORD");
    return true;
}

TDeletedProjectPaths DeletedProjectPaths(
    const TClientConfig& config, int32_t prjNo, int32_t mainPrjNo) {
    TDeletedProjectPaths paths;
    // A main project carries its own number as its main project number. Its folder also holds what
    // its children cached, so no further path is needed.
    if (prjNo == mainPrjNo) {
        const std::string folder = config.GetProjectFolder(prjNo, mainPrjNo);
        // Empty paths are left out here and below, so the code that deletes is never handed an
        // empty name.
        if (!folder.empty()) {
            paths.Folders.push_back(folder);
        }
        return paths;
    }
    const std::string file = config.GetOpenedTasksFile(prjNo, mainPrjNo);
    if (!file.empty()) {
        paths.Files.push_back(file);
    }
    const std::string folder = config.GetCacheFolder(prjNo, mainPrjNo, 'T', -1, 0);
    if (!folder.empty()) {
        paths.Folders.push_back(folder);
    }
    return paths;
}

std::string DeletedDateFile(const TClientConfig& config) {
    const std::string folder = config.GetPrjFolder();
    return folder.empty() ? std::string() : folder + "DeletedDate.dat";
}

TDateTime ReadProjectsDeletedDate(const TClientConfig& config) {
    const std::string path = DeletedDateFile(config);
    if (path.empty()) {
        return 0;
    }
    TStreamData record;
    LoadStateFile(record, path);
    return record.ReadDateTime();
}

bool WriteProjectsDeletedDate(const TClientConfig& config, TDateTime date) {
    const std::string path = DeletedDateFile(config);
    // The folder is created when needed, since the date may be the first thing stored there. False
    // covers an unknown folder, one that cannot be made and a failed save.
    if (path.empty() || !ForceFolders(config.GetPrjFolder())) {
        return false;
    }
    TStreamData record;
    record.WriteDateTime(date);
    return record.SaveToFile(path);
}

namespace {

constexpr uint16_t SubPrjGetList = 1;
const char* const ListFailed = "Get Project Lists Fail";

// Where a deleted project's cache lay; removed without following links.
void PurgeDeletedProjects(const TProjectListReply& reply, TSockClient& client) {
    // Without a configuration there are no cache paths to work out, so nothing is removed.
    if (!ClientConfig) {
        return;
    }
    for (const auto& [prjNo, mainPrjNo] : reply.Deleted) {
        const TDeletedProjectPaths paths = DeletedProjectPaths(*ClientConfig, prjNo, mainPrjNo);
        for (const std::string& file : paths.Files) {
            client.DeleteFile(file);
        }
        for (const std::string& folder : paths.Folders) {
            client.DeleteDirTree(folder);
        }
    }
}

// Paints the rows from the records the list keeps.
class TPrjListDelegate : public QStyledItemDelegate {
public:
    TPrjListDelegate(TPrjList& list, const plat::ImageList* images, QObject* parent)
        : QStyledItemDelegate(parent)
        , list_(list)
        , images_(images) { }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override {
        // The view's row number is used directly as the index of the record. This holds only while
        // the view stays flat and in the order of items_; sorting the view would paint the wrong
        // projects.
        const TPrjListItem* item = list_.Item(index.row());
        if (!item) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // DrawProjectItem changes the painter's font and colours and does not put them back, so
        // the state is saved around it for the next cell.
        painter->save();
        DrawProjectItem(*painter, option, index.column(), *item, images_);
        painter->restore();
    }
    // The info tip is made when asked for, not for every row of a load.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override {
        const TPrjListItem* item = list_.Item(index.row());
        if (event->type() != QEvent::ToolTip || !item) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        // The hint carries the project name in its ANSI encoding, so the whole text is converted
        // here, at the point of display.
        QToolTip::showText(
            event->globalPos(), plat::AnsiCodec::ToUnicode(TPrjList::GetItemHint(*item)), view);
        return true;
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (images_) {
            // The row is kept at least two pixels taller than the image: a 16 pixel image gives at
            // least 18, and a larger font height still wins.
            size.setHeight(std::max(size.height(), images_->Height() + 2));
        }
        return size;
    }

private:
    TPrjList& list_;
    const plat::ImageList* images_;
};

} // namespace

void DrawProjectItem(QPainter& painter, const QStyleOptionViewItem& option, int column,
    const TPrjData& project, const plat::ImageList* images) {
    const bool selected = option.state & QStyle::State_Selected;
    QFont font = option.font;
    font.setStrikeOut(!project.Enabled);
    painter.setFont(font);
    const QColor text
        = project.Enabled ? option.palette.color(QPalette::Text) : QColor(192, 192, 192);
    // Has to come before the fill, which takes its colour from the brush that is set here.
    plat::SetHighlightColors(
        painter, selected, selected, text, option.palette.color(QPalette::Base));
    painter.fillRect(option.rect, painter.brush());
    const QString name = plat::AnsiCodec::ToUnicode(project.Name);
    if (column == 0) {
        QRect cell = option.rect;
        const int imageWidth = images ? images->Width() : 0;
        if (project.IsSubProject()) {
            // Only the text and image move right; the background was already filled over the full
            // cell. With 16 pixel images a child cell starting at 10 draws from 26, and without
            // images there is no indent.
            cell.setLeft(cell.left() + imageWidth);
        }
        if (images) {
            DrawCellImageText(painter, cell, name, *images, PrjDataImageIndex(project), 0, 2);
        } else {
            DrawCellText(painter, cell, name, 0, 2);
        }
    } else if (column == 1) {
        DrawCellText(painter, option.rect, QString::fromStdString(project.GetStatusText()), 2, 2);
    }
}

TPrjList::TPrjList(const TProjectsPageControls& controls, TSockClient& mainConnection)
    : Pages(std::make_unique<TPages>(
        ClientConfig ? ClientConfig->PrjRow : 20, ClientConfig ? ClientConfig->PrjPage : 20))
    , c_(controls)
    , main_(mainConnection)
    , fillTurn_(std::make_unique<QTimer>()) {
    // A single shot of 0 ms fires once the event loop gets its turn, so waiting input and painting
    // are handled between two slices. addRows starts it again for each further slice.
    fillTurn_->setSingleShot(true);
    fillTurn_->setInterval(0);
    QObject::connect(fillTurn_.get(), &QTimer::timeout, [this] {
        addRows();
        // addRows has just restarted the timer if rows remain. An idle timer therefore means that
        // the last slice is in the view and the page may be used again.
        if (!fillTurn_->isActive()) {
            EnableProjectsPage();
        }
    });
    // One menu serves both the right click and the drop. ShowPopup and DropItem choose which
    // actions are visible each time, which is why Move Up and Move Down exist twice.
    popPrj = new QMenu(c_.lvPrjList);
    piOpen = popPrj->addAction(QStringLiteral("Open"));
    QMenu* newMenu = popPrj->addMenu(QStringLiteral("New"));
    piNewMain = newMenu->addAction(QStringLiteral("Main Project"));
    piNewChild = newMenu->addAction(QStringLiteral("Child Project"));
    piDelete = popPrj->addAction(QStringLiteral("Delete"));
    piMovePrjUp = popPrj->addAction(QStringLiteral("Move Up"));
    piMovePrjDown = popPrj->addAction(QStringLiteral("Move Down"));
    piReload = popPrj->addAction(QStringLiteral("Reload"));
    piDropMovePrjUp = popPrj->addAction(QStringLiteral("Move Up"));
    piDropMovePrjDown = popPrj->addAction(QStringLiteral("Move Down"));
    QObject::connect(piOpen, &QAction::triggered, popPrj, [this] {
        if (const TPrjListItem* item = Item(SelectedRow()); item && OnOpen) {
            OnOpen(*item);
        }
    });
    QObject::connect(piNewMain, &QAction::triggered, popPrj, [this] { NewProject(nullptr); });
    QObject::connect(piNewChild, &QAction::triggered, popPrj, [this] { NewChildProject(); });
    QObject::connect(piDelete, &QAction::triggered, popPrj, [this] { DeleteSelected(); });
    QObject::connect(piMovePrjUp, &QAction::triggered, popPrj, [this] { MoveSelectedUp(); });
    QObject::connect(piMovePrjDown, &QAction::triggered, popPrj, [this] { MoveSelectedDown(); });
    QObject::connect(piReload, &QAction::triggered, popPrj, [this] { ApplyRows(); });
    // The drop actions take the rows remembered by DropItem, not the current selection.
    QObject::connect(
        piDropMovePrjUp, &QAction::triggered, popPrj, [this] { MoveUp(dropSource_, dropTarget_); });
    QObject::connect(piDropMovePrjDown, &QAction::triggered, popPrj,
        [this] { MoveDown(dropSource_, dropTarget_); });
    if (c_.lvPrjList) {
        // The delegate is parented to the view and keeps a reference to this object, from which it
        // reads the records.
        c_.lvPrjList->setItemDelegate(new TPrjListDelegate(*this, c_.Images, c_.lvPrjList));
    }
    Clear();
    if (c_.seRows) {
        c_.seRows->setValue(Pages->RowsPerPage);
    }
}

TPrjList::~TPrjList() {
    // Ended first, so that the clear does not enable a page that goes with the window.
    stopFill();
    // The delegate stays with the view and still refers to this object, so the rows are taken out
    // here and leave it nothing to paint.
    Clear();
}

void TPrjList::Clear() {
    // The rows that were still to come held the page disabled.
    if (stopFill()) {
        EnableProjectsPage();
    }
    if (c_.lvPrjList) {
        // The view is emptied before the records, because painting a row looks its record up in
        // items_.
        c_.lvPrjList->clear();
    }
    items_.clear();
    Loaded = false;
}

int TPrjList::RowCount() const {
    return static_cast<int>(items_.size());
}

// The bounds check lets callers pass -1 for no selection and get null back. The pointer lasts only
// until the next Clear or FillRows, so it must not be kept across a reload.
const TPrjListItem* TPrjList::Item(int row) const {
    return row >= 0 && row < RowCount() ? items_[static_cast<std::size_t>(row)].get() : nullptr;
}

void TPrjList::ApplyRows() {
    int rows = c_.seRows ? c_.seRows->value() : Pages->RowsPerPage;
    if (c_.seRows) {
        bool ok = false;
        // The typed text is parsed rather than the box's value, so a half-typed entry counts too.
        // Text that is no number, or 3 with a minimum of 5, becomes the minimum.
        rows = c_.seRows->cleanText().toInt(&ok);
        if (!ok || rows < c_.seRows->minimum()) {
            rows = c_.seRows->minimum();
        }
        c_.seRows->setValue(rows);
        // Read back because the box itself cuts a value above its maximum.
        rows = c_.seRows->value();
    }
    // The clamp keeps the number inside 16 bits before the cast. The load is forced since the page
    // number may stay the same while its contents change with the row count.
    LoadPage(Pages->SetRowsPerPage(static_cast<uint16_t>(std::clamp(rows, 1, 65535))), true);
}

// Shared by the worker and the closing step on the GUI thread, and kept alive by the lambdas that
// hold it. The flag ran tells a load that was attempted from one that the preceding work called
// off.
struct TPrjList::TLoad {
    TProjectListReply reply;
    bool ran = false;
    bool received = false;
};

void TPrjList::LoadPage(int32_t page, bool forced) {
    // Stored before the test, as StartOnMain takes the page number from here.
    Pages->RequestedPage = page;
    if (!forced && page == Pages->CurrentPage) {
        return;
    }
    // Empty work means that the worker goes straight to loading the list.
    StartOnMain("Loading Project List...", {});
}

void TPrjList::StartOnMain(
    const std::string& caption, std::function<bool(TSockThread* thread)> work) {
    auto load = std::make_shared<TLoad>();
    // The settings are copied here, before the worker starts, so that it does not read Pages while
    // the GUI thread may change it.
    const int32_t page = Pages->RequestedPage;
    const uint16_t rows = Pages->RowsPerPage;
    const TDateTime delDate = ClientConfig ? ReadProjectsDeletedDate(*ClientConfig) : 0;
    const bool admin = ClientConfig && ClientConfig->IsAdmin;
    StartTransferOnMain(
        main_, caption, nullptr,
        [this, load, work, page, rows, delDate, admin](TSockThread* thread) {
            if (work && !work(thread)) {
                return;
            }
            load->ran = true;
            LoadWork(thread, page, rows, delDate, admin, load->reply, load->received);
        },
        [this](TSockThread*) { DisableProjectsPage(); },
        [this, load, rows](TSockThread*) {
            // When the work called the load off, the list on screen stays as it is. A load that
            // ran and failed goes through TakeReply, which empties the list.
            if (load->ran) {
                TakeReply(load->reply, load->received, rows);
            }
            // A long page's last rows enable it.
            if (!fillTurn_->isActive()) {
                EnableProjectsPage();
            }
        });
}

void TPrjList::LoadWork(TSockThread* thread, int32_t page, uint16_t rows, TDateTime delDate,
    bool admin, TProjectListReply& reply, bool& received) {
    // Failure is set first so that every early exit reports it; only a reply that was read in full
    // changes it to done.
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!admin || !ConnectWorker(thread)) {
        return;
    }
    TSockClient& client = *thread->GetSockClient();
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjGetList);
    WriteProjectListRequest(request.GetParams(), delDate, page, rows);
    TCmdPacket& answer = *thread->GetReplyPacket();
    const std::string operation = "Get Projet Lists #" + std::to_string(page);
    if (!WorkerExchange(thread, { "SUB_PRJ_GET_LIST", {}, operation, ListFailed })
        || thread->Terminated()) {
        // Failed, or cancelled: the user knows.
    } else if (!ReadProjectListReply(answer.GetParams(), reply)) {
        ReportReplyFailure(thread, -1, operation, ListFailed);
    } else {
        received = true;
        // The worker's own client removes the cache, with the folder lock it holds.
        if (auto* progress = dynamic_cast<TTransThread*>(thread)) {
            progress->SetStatusText("Synchonize Directory...");
        }
        // The caches are removed before the new date is stored. If the program ends in between,
        // the old date is sent next time and those deletions can be reported again.
        PurgeDeletedProjects(reply, client);
        if (ClientConfig) {
            WriteProjectsDeletedDate(*ClientConfig, reply.DelDate);
        }
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

void TPrjList::TakeReply(TProjectListReply& reply, bool received, uint16_t rows) {
    Clear();
    // After a failed load the list stays empty, Loaded stays false and CurrentPage keeps its old
    // value, so asking for the failed page again is not taken for a repeat.
    if (!received) {
        return;
    }
    if (c_.cbPages) {
        TComboSink sink(*c_.cbPages);
        Pages->FillPageCombo(reply.Total, 0, sink, Pages->RequestedPage);
    }
    for (QToolButton* back : { c_.btnPrev, c_.btnPrev2 }) {
        if (back) {
            back->setEnabled(Pages->CanGoBack);
        }
    }
    for (QToolButton* forward : { c_.btnNext, c_.btnNext2 }) {
        if (forward) {
            forward->setEnabled(Pages->CanGoForward);
        }
    }
    FillRows(reply);
    Pages->CurrentPage = Pages->RequestedPage;
    // Set after FillRows, whose Clear resets it. On a long page it is already true while rows are
    // still being made.
    Loaded = true;
    if (ClientConfig) {
        // The row count that was actually requested is remembered, not the one in the box, which
        // may have changed since. The constructor starts from this value.
        ClientConfig->PrjRow = rows;
    }
}

void TPrjList::FillRows(TProjectListReply& reply) {
    Clear();
    // The records must be in place before addRows, which makes its rows from items_.
    items_ = std::move(reply.Items);
    reply.Items.clear();
    if (c_.lvPrjList) {
        pendingRows_.reserve(static_cast<qsizetype>(items_.size()));
        addRows();
    }
}

void TPrjList::addRows() {
    // The rows already made mark the progress, so no separate counter is kept. With 2500 records
    // the slices are 0 to 999, 1000 to 1999 and 2000 to 2499, and the timer is started twice.
    const auto from = static_cast<std::size_t>(pendingRows_.size());
    const std::size_t to = std::min(items_.size(), from + static_cast<std::size_t>(kRowsPerTurn));
    std::vector<plat::IndentedText> names;
    names.reserve(to - from);
    // A child stands one image further right.
    const int childIndent = c_.Images ? c_.Images->Width() : 0;
    for (std::size_t i = from; i < to; ++i) {
        const TPrjListItem& item = *items_[i];
        auto* row = new QTreeWidgetItem;
        QString name = plat::AnsiCodec::ToUnicode(item.Name);
        // The delegate paints from the record; these texts serve the base class, which measures
        // the cell by them in sizeHint.
        row->setText(0, name);
        row->setText(1, QString::fromStdString(item.GetStatusText()));
        pendingRows_.push_back(row);
        names.push_back({ item.IsSubProject() ? childIndent : 0, std::move(name) });
    }
    widenNameColumn(names);
    if (to < items_.size()) {
        // Keeps the page locked between slices, since a click on it could start another load while
        // rows are pending.
        DisableProjectsPage();
        fillTurn_->start();
        return;
    }
    // One insertion: the view lays the rows out once.
    c_.lvPrjList->addTopLevelItems(pendingRows_);
    // Only the pointers are dropped: the view owns the rows from here on, and stopFill must not
    // delete them.
    pendingRows_.clear();
}

bool TPrjList::stopFill() {
    // Read before the stop, which would make the answer false every time.
    const bool filling = fillTurn_->isActive();
    fillTurn_->stop();
    // Pending rows are not in the view yet, so nobody else would free them.
    qDeleteAll(pendingRows_);
    pendingRows_.clear();
    return filling;
}

void TPrjList::widenNameColumn(std::span<const plat::IndentedText> names) {
    if (!c_.Images) {
        return;
    }
    // A cell shows its image, then the name when it has one.
    std::vector<plat::IndentedText> named;
    named.reserve(names.size());
    // Starting from the present width means that the column only grows. This lets the slices be
    // measured one after another, and a width the user has made larger is kept.
    int width = c_.lvPrjList->columnWidth(0);
    for (const plat::IndentedText& name : names) {
        // Nameless rows are measured by indent and image alone and stay out of the text
        // measurement.
        if (name.text.isEmpty()) {
            width = std::max(width, name.indent + CellImageAdvanceWidth(-1, *c_.Images));
        } else {
            named.push_back(name);
        }
    }
    if (!named.empty()) {
        const QFontMetrics metrics(c_.lvPrjList->font());
        width = std::max(
            width, CellImageAdvanceWidth(plat::WidestTextAdvance(metrics, named), *c_.Images));
    }
    c_.lvPrjList->setColumnWidth(0, width);
}

std::string TPrjList::GetItemHint(const TPrjListItem& item) {
    return "NO : " + std::to_string(item.PrjNo) + "\n" + "Name : " + item.Name + "\n"
        + "Start : " + FormatTaskDate(item.StartDate, "dd/mmm/yy") + "\n"
        + "End : " + FormatTaskDate(item.EndDate, "dd/mmm/yy") + "\n"
        + "Status : " + item.GetStatusText() + "\n";
}

void TPrjList::DisableProjectsPage() {
    if (c_.Page) {
        c_.Page->setEnabled(false);
    }
}

void TPrjList::EnableProjectsPage() {
    if (c_.Page) {
        c_.Page->setEnabled(true);
    }
}

// The four buttons and the page box load unforced: when the page they arrive at is the one already
// shown, no request is sent.
void TPrjList::btnPrev2Click() {
    LoadPage(Pages->JumpBackPage(), false);
}
void TPrjList::btnPrevClick() {
    LoadPage(Pages->PrevPage(), false);
}
void TPrjList::btnNextClick() {
    LoadPage(Pages->NextPage(), false);
}
void TPrjList::btnNext2Click() {
    LoadPage(Pages->JumpForwardPage(), false);
}
void TPrjList::cbPagesChange(int index) {
    LoadPage(Pages->PageOfComboIndex(index), false);
}

// Menu, moves, new projects and the delete chain ------------------------------------------

int TPrjList::SelectedRow() const {
    return c_.lvPrjList && c_.lvPrjList->currentItem()
        ? c_.lvPrjList->indexOfTopLevelItem(c_.lvPrjList->currentItem())
        : -1;
}

void TPrjList::ShowPopup(int row, QPoint globalPos) {
    const TPrjListItem* item = Item(row);
    const bool admin = ClientConfig && ClientConfig->IsAdmin;
    // A previous drop may have hidden everything but its two move actions, so all are shown again
    // first.
    for (QAction* a : popPrj->actions()) {
        a->setVisible(true);
    }
    piDropMovePrjUp->setVisible(false);
    piDropMovePrjDown->setVisible(false);
    const int index = std::max(row, 0);
    piOpen->setEnabled(item != nullptr);
    piNewMain->setEnabled(admin);
    piDelete->setEnabled(admin && item);
    // Only the position on the page is checked here. The first child under a main project still
    // gets an enabled Move Up, and MoveSelectedUp then answers with the message box.
    piMovePrjUp->setEnabled(piDelete->isEnabled() && index > 0);
    piMovePrjDown->setEnabled(piDelete->isEnabled() && index < RowCount() - 1);
    // An enabled Delete implies that item is not null, so this test has to stay in front of the
    // access to item.
    piNewChild->setEnabled(piDelete->isEnabled() && !item->IsSubProject());
    if (c_.lvPrjList && item) {
        // The actions work on the current row, so the row under the pointer is made current before
        // the menu opens.
        c_.lvPrjList->setCurrentItem(c_.lvPrjList->topLevelItem(row));
    }
    popPrj->popup(globalPos);
}

bool TPrjList::CanDropItem(int sourceRow, int targetRow) const {
    const TPrjListItem* source = Item(sourceRow);
    const TPrjListItem* target = Item(targetRow);
    return ClientConfig && ClientConfig->IsAdmin && source && target && sourceRow != targetRow
        && IsSameProjectLevel(*source, *target);
}

void TPrjList::DropItem(int sourceRow, int targetRow, QPoint globalPos) {
    if (!CanDropItem(sourceRow, targetRow)) {
        return;
    }
    // popup returns at once and the choice comes later, so the rows are stored for the action.
    // Should the list have shrunk by then, Move looks both rows up again and drops those out of
    // range.
    dropSource_ = sourceRow;
    dropTarget_ = targetRow;
    for (QAction* a : popPrj->actions()) {
        a->setVisible(a == piDropMovePrjUp || a == piDropMovePrjDown);
    }
    popPrj->popup(globalPos);
}

void TPrjList::MoveSelectedUp() {
    const int row = SelectedRow();
    // Row 0 and no selection end quietly; a row that has others above it but no valid target gets
    // the message box below.
    if (row <= 0) {
        return;
    }
    std::vector<const TPrjData*> rows;
    for (const auto& item : items_) {
        rows.push_back(item.get());
    }
    const int target = FindProjectMoveTarget(rows, row, true);
    if (target < 0) {
        ShowMessageBox(
            QStringLiteral("Cannot Move"), QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return;
    }
    MoveUp(row, target);
}

void TPrjList::MoveSelectedDown() {
    // Covers no selection as well as the last row, which has nothing below it on this page.
    const int row = SelectedRow();
    if (row < 0 || row >= RowCount() - 1) {
        return;
    }
    std::vector<const TPrjData*> rows;
    for (const auto& item : items_) {
        rows.push_back(item.get());
    }
    const int target = FindProjectMoveTarget(rows, row, false);
    if (target < 0) {
        ShowMessageBox(
            QStringLiteral("Cannot Move"), QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return;
    }
    MoveDown(row, target);
}

void TPrjList::MoveUp(int sourceRow, int targetRow) {
    Move(sourceRow, targetRow, true);
}

void TPrjList::MoveDown(int sourceRow, int targetRow) {
    Move(sourceRow, targetRow, false);
}

void TPrjList::Move(int sourceRow, int targetRow, bool up) {
    const TPrjListItem* source = Item(sourceRow);
    const TPrjListItem* target = Item(targetRow);
    if (!source || !target) {
        return;
    }
    // The worker sends copies: the rows go with the reload.
    auto params = std::make_shared<TStreamData>();
    const bool moves = WriteMoveProjectRequest(*params, *source, *target);
    const std::string operation = std::string(up ? "Move Project Up" : "Move Project Down")
        + " - Prj #" + std::to_string(source->PrjNo);
    StartOnMain("Move", [params, moves, up, operation](TSockThread* thread) {
        TTransThread::SetResult(thread, TTransThread::resFailed);
        if (!ConnectWorker(thread)) {
            return false;
        }
        // Equal orders would move nothing: nothing is sent, nothing reloads.
        if (!moves) {
            // LoadWork will not run after a false answer, so the connection is closed here.
            thread->Disconnect();
            return false;
        }
        TCmdPacket& request = *thread->GetRequestPacket();
        request.Init(CmdProject, up ? 36 : 37);
        request.GetParams().Assign(params.get());
        WorkerExchange(thread,
            { up ? "SUB_PRJ_MOVE_UP" : "SUB_PRJ_MOVE_DOWN", " - " + operation, operation,
                "Cannot Move" });
        // The reload that follows makes a connection of its own in LoadWork.
        thread->Disconnect();
        // Whatever the reply, the page shows the server's order again.
        return !thread->Terminated();
    });
}

void TPrjList::NewProject(const TPrjData* parent) {
    TfrmNewTask dialog(c_.Owner);
    dialog.PrepareNewProject({ main_.GetHost(), main_.GetPort() }, parent);
    if (dialog.ShowPseudoModal() != mrOk) {
        return;
    }
    LoadNewProjectPage();
}

void TPrjList::LoadNewProjectPage() {
    // The page that SetRowsPerPage proposes is not used, because the list goes back to page 1. The
    // load is forced as page 1 may already be the one shown.
    Pages->SetRowsPerPage(static_cast<uint16_t>(
        std::clamp(c_.seRows ? c_.seRows->value() : int { Pages->RowsPerPage }, 1, 65535)));
    LoadPage(1, true);
}

void TPrjList::NewChildProject() {
    const TPrjListItem* item = Item(SelectedRow());
    // Projects nest one level deep, so a child cannot become a parent.
    if (item && !item->IsSubProject()) {
        NewProject(item);
    }
}

void TPrjList::DeleteSelected() {
    const TPrjListItem* item = Item(SelectedRow());
    if (!item
        || ShowMessageBox(
               QStringLiteral("Would you like to delete?\r\nIt might be taken serveral minutes"),
               QStringLiteral("Delete"), MB_YESNO | MB_ICONQUESTION)
            != IDYES) {
        return;
    }
    // The worker gets plain numbers, because the record belongs to the list and goes away when the
    // list is cleared.
    const int32_t prjNo = item->PrjNo;
    const int32_t mainPrjNo = item->MainPrjNo;
    StartOnMain("Delete", [this, prjNo, mainPrjNo](TSockThread* thread) {
        DeleteWork(thread, prjNo, mainPrjNo);
        // The list is reloaded whatever the chain's outcome.
        return !thread->Terminated();
    });
}

namespace {

struct TDeleteStep {
    uint16_t mainCmd;
    uint16_t subCmd;
    const char* status;
};

// One step on the worker's client pointed at the server: connect, send, read. True on status
// 1; a failure has had its log line and box.
bool RunDeleteStep(TSockThread* thread, const TSvrInfo& server, const TDeleteStep& step,
    const TStreamData& params, int32_t prjNo, TStreamData* reply) {
    TSockClient& client = *thread->GetSockClient();
    // The old connection is closed before host and port change, so that ConnectWorker opens one to
    // the server of this step.
    thread->Disconnect();
    client.SetHost(server.Host);
    client.SetPort(server.Port);
    if (auto* progress = dynamic_cast<TTransThread*>(thread)) {
        progress->SetStatusText(step.status);
    }
    if (!ConnectWorker(thread)) {
        return false;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(step.mainCmd, step.subCmd);
    request.GetParams().Assign(&params);
    TCmdPacket& answer = *thread->GetReplyPacket();
    // The opening request has its own log texts; the later steps share one set, with separate
    // lines for a refused login and a failed receive.
    const bool begin = step.subCmd == 39 && step.mainCmd == CmdProject;
    const std::string project = " - Prj #" + std::to_string(prjNo);
    TRequestTexts texts { "SUB_PRJ_BEGIN_DEL_ALL", project, "SUB_PRJ_BEGIN_DEL_ALL" + project,
        "Cannot delete" };
    if (!begin) {
        texts.SendLine = "Sending Error - Delete All Project Data Error";
        texts.StatusFailure = OwnStatusLines("Delete All Project Data Error - Not Login",
            "Receive Error - Delete All Project Data Error", "Cannot delete");
    }
    if (!WorkerExchange(thread, texts)) {
        return false;
    }
    if (reply) {
        // The parameters are copied out because the next step uses the same packet again, and
        // rewound so that the caller reads from the start.
        reply->Assign(&answer.GetParams());
        reply->Rewind();
    }
    return true;
}

} // namespace

void TPrjList::DeleteWork(TSockThread* thread, int32_t prjNo, int32_t mainPrjNo) {
    TSockClient& client = *thread->GetSockClient();
    // Kept because each step points the client at another server. The last step needs this address
    // again, and so does the list reload afterwards.
    const TSvrInfo mainServer { client.GetHost(), client.GetPort() };
    TStreamData numbers;
    numbers.WriteIntegerByName(prjNo, "NO");
    numbers.WriteIntegerByName(mainPrjNo, "PNO");
    TStreamData servers;
    // Holds the same two numbers as above under the names that the project server's step is sent.
    TStreamData project;
    project.WriteIntegerByName(prjNo, "PRJNO");
    project.WriteIntegerByName(mainPrjNo, "PARENT");
    if (RunDeleteStep(
            thread, mainServer, { CmdProject, 39, "Preparing..." }, numbers, prjNo, &servers)) {
        const TSvrInfo projectServer { servers.ReadStringByName("PRJ_SVR_ADDR"),
            servers.ReadIntegerByName("PRJ_SVR_PORT") };
        const TSvrInfo repositoryServer { servers.ReadStringByName("REPO_SVR_ADDR"),
            servers.ReadIntegerByName("REPO_SVR_PORT") };
        // The && chain stops at the first failure. Repository files go first, then project files,
        // and the database is cleared only when both have succeeded.
        RunDeleteStep(thread, repositoryServer,
            { 7, 19, "Clear All Repository Files (Take Several minutes)" }, numbers, prjNo, nullptr)
            && RunDeleteStep(thread, projectServer,
                { CmdProject, 40, "Clear All Project Files (Take Several minutes)" }, project,
                prjNo, nullptr)
            && RunDeleteStep(
                thread, mainServer, { CmdProject, 41, "Clear Database" }, numbers, prjNo, nullptr);
    }
    thread->Disconnect();
    // Put back on success and failure alike, since LoadWork connects with this same client next
    // and must reach the main server.
    client.SetHost(mainServer.Host);
    client.SetPort(mainServer.Port);
}
