/*
 * Builds the page on which a project window shows its repository: server and local directory
 * trees, the file list of each side, and a status area with log, queue and history. Both sides are
 * made by the same helpers with a local flag, and signals keep the file lists alike in selection,
 * sort order and column widths. A fill goes from two directories through a prepared set of rows
 * into the models, whose reset signal refreshes the footers. Log lines may come from other
 * threads; they gather under a mutex and are drawn in batches on the GUI thread. Saved pane sizes
 * wait until the page is visible and laid out.
 */
#include "client/repository/srcRepoTabPage.h"

#include "client/detail/srcUserListView.h"
#include "client/repository/srcRepoDraw.h"
#include "client/repository/srcRepoHistory.h"
#include "client/repository/srcRepoQueuePage.h"
#include "client/repository/srcRepoUserPanel.h"

#include "foundation/Unit_Utils.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/Synchronize.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/ImageList.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// The menu owns the action it returns, so callers keep the pointer without deleting it. An '&' in
// the caption marks the mnemonic key.
QAction* item(QMenu* menu, const char* caption) {
    return menu->addAction(QString::fromLatin1(caption));
}

// Sets up one of the two file lists over a model that the view does not own, so the model must
// outlive it. The constructor connects the header's signals only after both lists exist, which
// keeps the settings made here from running a sort or copying a width across.
QTreeView* fileView(QWidget* parent, TRepoFileListModel& model) {
    auto* v = new QTreeView(parent);
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setModel(&model);
    // A header reports sectionClicked only when its sections are clickable, and SortFileLists
    // depends on that signal. The view's own sorting stays off, so the indicator is just a mark
    // that SortFileLists moves.
    v->header()->setSectionsClickable(true);
    v->header()->setSortIndicatorShown(true);
    v->header()->setSortIndicator(1, Qt::AscendingOrder); // the lists start sorted by name
    // Widths can be set only for columns the header already has, so this must stay after setModel.
    for (int c = 0; c < RepoFileColumnCount; ++c) {
        v->setColumnWidth(c, RepoFileColumnWidths[c]);
    }
    return v;
}

// The view borrows the tree's model as the file lists do; makeSide adds the delegate that paints
// the rows.
QTreeView* dirView(QWidget* parent, QStandardItemModel& model) {
    auto* v = new QTreeView(parent);
    v->setHeaderHidden(true);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setModel(&model);
    return v;
}

} // namespace

// The parent owns the button. Both texts are read as Latin-1, so characters outside that set need
// another way in.
QToolButton* RepoToolButton(QWidget* parent, const char* text, const char* hint) {
    auto* b = new QToolButton(parent);
    b->setText(QString::fromLatin1(text));
    b->setToolTip(QString::fromLatin1(hint));
    b->setAutoRaise(true);
    return b;
}

// The pictures of the repository images; only their indexes are fixed.
const plat::ImageList& RepoImages() {
    // Made once, at the first call, which must come when the QGuiApplication exists because
    // pixmaps need it. An image's index is the position of its Add call below, so a new picture
    // goes at the end: one put in the middle would shift the indexes after it.
    static const plat::ImageList images = [] {
        plat::ImageList list;
        // A closed and an open folder have the same shape and outline; the open one differs only
        // by its lighter fill.
        const auto folder = [](QColor colour, bool open) {
            QPixmap p(16, 16);
            p.fill(Qt::transparent);
            QPainter g(&p);
            g.setPen(colour.darker(160));
            g.setBrush(open ? colour.lighter(130) : colour);
            g.drawRect(1, 4, 13, 10);
            g.drawRect(1, 2, 6, 2);
            return p;
        };
        const auto dot = [](QColor colour) {
            QPixmap p(16, 16);
            p.fill(Qt::transparent);
            QPainter g(&p);
            g.setRenderHint(QPainter::Antialiasing);
            g.setPen(colour.darker(150));
            g.setBrush(colour);
            g.drawEllipse(3, 3, 10, 10);
            return p;
        };
        const QColor paired(0xE8, 0xC0, 0x40), unpaired(0x60, 0x90, 0xE0);
        const QColor stale(0xB0, 0xB0, 0xB0);
        list.Add(folder(paired, false)); // 0 paired
        list.Add(folder(paired, true));
        list.Add(folder(paired.darker(130), false)); // 2 paired, to reload
        list.Add(folder(paired.darker(130), true));
        list.Add(folder(unpaired, false)); // 4 unpaired
        list.Add(folder(unpaired, true));
        list.Add(folder(stale, false)); // 6 unpaired, to reload
        list.Add(folder(stale, true));
        list.Add(dot(QColor(0x30, 0x60, 0xF0))); // 8 newer or alone
        list.Add(dot(QColor(0xE0, 0x30, 0x30))); // 9 older
        list.Add(dot(QColor(0x40, 0xB0, 0x40))); // 10 same
        // These two hold their places in the numbering, so that the active root stays at 13.
        list.Add(dot(Qt::white)); // 11, 12 header images
        list.Add(dot(Qt::white));
        list.Add(folder(QColor(0x40, 0xA0, 0x40), true)); // 13 active root
        list.Add(folder(QColor(0xA0, 0xA0, 0xA0), false)); // 14 inactive root
        list.Add(folder(QColor(0xC0, 0x40, 0x40), true)); // 15 active, locked
        list.Add(folder(QColor(0xC0, 0x80, 0x80), false)); // 16 inactive, locked
        // The upward arrow has its tip at y = 1, the base of its head at y = 8 and the shaft
        // below; the downward one has its tip at y = 15 and the shaft above the head.
        const auto arrow = [](QColor colour, bool up) {
            QPixmap p(16, 16);
            p.fill(Qt::transparent);
            QPainter g(&p);
            g.setRenderHint(QPainter::Antialiasing);
            g.setPen(colour.darker(150));
            g.setBrush(colour);
            const QPolygon head = up ? QPolygon({ QPoint(8, 1), QPoint(14, 8), QPoint(2, 8) })
                                     : QPolygon({ QPoint(8, 15), QPoint(14, 8), QPoint(2, 8) });
            g.drawPolygon(head);
            g.drawRect(up ? QRect(6, 8, 4, 6) : QRect(6, 2, 4, 6));
            return p;
        };
        list.Add(folder(QColor(0x60, 0xB0, 0x60), true)); // 17 make server directory
        list.Add(arrow(QColor(0x90, 0x40, 0xC0), true)); // 18 upload
        list.Add(folder(QColor(0xA0, 0xA0, 0x40), true)); // 19 make local directory
        list.Add(arrow(QColor(0x20, 0x90, 0x90), false)); // 20 download
        list.Add(dot(QColor(0x40, 0xB0, 0x40))); // 21 add new
        list.Add(dot(QColor(0xE0, 0x90, 0x30))); // 22 overwrite
        return list;
    }();
    return images;
}

// Holds two runs of five pictures in the order of the transfer buttons: 0-4 plain and 9-13 with
// the play mark. SetTransferImages adds the start of the run to the button's position, so the gap
// between the runs must stay four wide.
const plat::ImageList& RepoTransferImages() {
    static const plat::ImageList images = [] {
        // An arrow down or up (both for synchronising), a bar under it for "different
        // files", and a green play mark for starting at once.
        const auto picture = [](int kind, bool now) {
            QPixmap p(16, 16);
            p.fill(Qt::transparent);
            QPainter g(&p);
            g.setRenderHint(QPainter::Antialiasing);
            // Even kinds are blue and point down, odd ones orange and point up. Kind 4, for
            // synchronising, is even too and so gets blue for both its arrows.
            const QColor colour = kind % 2 == 0 ? QColor(0x20, 0x70, 0xD0) : QColor(0xD0, 0x70, 0x20);
            g.setPen(QPen(colour.darker(130), 1));
            g.setBrush(colour);
            // x is an offset, not the left edge: the shape reaches from x - 1 to x + 7. The pair
            // drawn at 1 and 8 thus covers 0-8 and 7-15, which just fits the 16 pixels.
            const auto arrow = [&g](int x, bool down) {
                const QPolygon shape = down
                    ? QPolygon({ { x + 2, 1 }, { x + 5, 1 }, { x + 5, 6 }, { x + 7, 6 }, { x + 3, 11 }, { x - 1, 6 }, { x + 2, 6 } })
                    : QPolygon({ { x + 2, 11 }, { x + 5, 11 }, { x + 5, 6 }, { x + 7, 6 }, { x + 3, 1 }, { x - 1, 6 }, { x + 2, 6 } });
                g.drawPolygon(shape);
            };
            if (kind == 4) {
                arrow(1, true);
                arrow(8, false);
            } else {
                arrow(4, kind % 2 == 0);
            }
            if (kind < 2) {
                g.fillRect(2, 13, 11, 2, QColor(0x60, 0x60, 0x60));
            }
            // Drawn last, so that the mark lies over the arrow in the lower right corner.
            if (now) {
                g.setPen(Qt::NoPen);
                g.setBrush(QColor(0x20, 0xA0, 0x20));
                g.drawPolygon(QPolygon({ { 10, 9 }, { 15, 12 }, { 10, 15 } }));
            }
            return p;
        };
        plat::ImageList list;
        // For example, i = 3 gives the plain upload arrow and i = 12 gives picture(3, true), the
        // same arrow with the play mark.
        for (int i = 0; i < 14; ++i) {
            // 5-8 belong to no button of the tab.
            list.Add(i < 5 ? picture(i, false) : i < 9 ? QPixmap(16, 16) : picture(i - 9, true));
        }
        return list;
    }();
    return images;
}

// Puts the time in front of the text. With a three-letter month the stamp looks like "[05/Mar/2024
// 09:07:03] ", 23 characters with its closing space. PostLog passes an empty text to get the stamp
// alone and adds its own Unicode text afterwards.
std::string RepoLogLine(const std::string& text, const plat::DateTimeParts& when) {
    // The copy guarantees the terminating null that %s needs.
    const std::string month(plat::ShortMonthName(when.month));
    char stamp[40];
    const int n = std::snprintf(stamp, sizeof stamp, "[%02d/%s/%04d %02d:%02d:%02d] ", when.day,
        month.c_str(), when.year, when.hour, when.minute, when.second);
    // snprintf returns the length it wanted to write, or a negative number on failure. The clamp
    // to 0-39 keeps the string inside the buffer when the stamp is cut short and leaves it empty
    // on failure.
    return std::string(stamp, size_t(std::clamp(n, 0, int(sizeof stamp) - 1))) + text;
}

// A value without a case of its own is shown in black.
QColor RepoLogColor(TRepoLogColour colour) {
    switch (colour) {
    case TRepoLogColour::Red:
        return QColor(0xFF, 0, 0);
    case TRepoLogColour::Green:
        return QColor(0, 0x80, 0);
    case TRepoLogColour::Olive:
        return QColor(0x80, 0x80, 0);
    case TRepoLogColour::Purple:
        return QColor(0x80, 0, 0x80);
    case TRepoLogColour::Teal:
        return QColor(0, 0x80, 0x80);
    default:
        return QColor(0, 0, 0);
    }
}

// The order of the steps matters: the helpers create the views, labels and selection counters that
// later lines use, and the signals are connected last, when both sides exist. The page keeps a
// reference to ui, which must therefore outlive it. Widgets belong to their Qt parents; the
// members are plain pointers to them.
TRepoTabPage::TRepoTabPage(TRepoUIProc& ui, QWidget* parent)
    : QWidget(parent)
    , SvrTree(ui.FullTree(false), ui.Filter)
    , LocTree(ui.FullTree(true), ui.Filter)
    , ui_(ui) {
    // The lambda takes the flag by value because it runs long after this loop variable is gone.
    for (bool local : { false, true }) {
        (local ? LocTree : SvrTree).IconOf = [local](const TRepoDirInfo& dir) {
            return RepoImages().Icon(RepoNodeImageIndex(dir, local, false));
        };
    }
    setObjectName(QStringLiteral("pgRepository"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    pgRepositoryTool = new QWidget(this);
    // The tools go on in further rows where the window is narrow.
    auto* tools = new plat::FlowLayout(pgRepositoryTool);
    tools->setContentsMargins(0, 0, 0, 0);
    btnReloadRepo = RepoToolButton(pgRepositoryTool, "Reload", "Reload Repository");
    btnRepoFilterApply = RepoToolButton(pgRepositoryTool, "Filter", "Apply Filter");
    btnRepoFilterClear = RepoToolButton(pgRepositoryTool, "Clear", "Clear Filter");
    cbRepoFilterPreset = new QComboBox(pgRepositoryTool);
    cbRepoFilterPreset->setMinimumWidth(160);
    btnLinkTask = RepoToolButton(pgRepositoryTool, "Link", "Link to Containers");
    btnInverseLinkTask = RepoToolButton(pgRepositoryTool, "Inverse", "Inverse Link to Containers");
    // Their operations come with the filter dialog.
    for (QWidget* w : { static_cast<QWidget*>(btnRepoFilterApply), static_cast<QWidget*>(btnRepoFilterClear),
             static_cast<QWidget*>(btnLinkTask), static_cast<QWidget*>(btnInverseLinkTask) }) {
        w->setEnabled(false);
    }
    for (QWidget* w : { static_cast<QWidget*>(btnReloadRepo), static_cast<QWidget*>(btnRepoFilterApply),
             static_cast<QWidget*>(btnRepoFilterClear), static_cast<QWidget*>(cbRepoFilterPreset),
             static_cast<QWidget*>(btnLinkTask), static_cast<QWidget*>(btnInverseLinkTask) }) {
        tools->addWidget(w);
    }
    layout->addWidget(pgRepositoryTool);

    // The directory commands come with the queue's directory jobs.
    const auto transferBar = [this](QToolButton** buttons, const char* what) {
        auto* bar = new QWidget(this);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, 0, 0);
        // This order is shared by the assignments from dirButtons and fileButtons, by the arrays
        // in SetTransferImages and by the pictures in RepoTransferImages. Change it in one place
        // only and a button gets the wrong picture or command.
        const char* hints[] = { "Download Different (Including Old)", "Upload Different (Including Old)",
            "Download", "Upload", "Synchronize" };
        for (int i = 0; i < 5; ++i) {
            buttons[i] = RepoToolButton(bar, "", hints[i]);
            // Replaces the hint given just above with one that names the target, such as "Upload
            // (Files)".
            buttons[i]->setToolTip(QString::fromLatin1(hints[i]) + QStringLiteral(" (%1)").arg(QLatin1String(what)));
            buttons[i]->setEnabled(false);
            row->addWidget(buttons[i]);
        }
        return bar;
    };
    QToolButton* dirButtons[5];
    tbRepoDir = transferBar(dirButtons, "Directories");
    btnSmartDownDir = dirButtons[0];
    btnSmartUpDir = dirButtons[1];
    btnDownDirs = dirButtons[2];
    btnUpDirs = dirButtons[3];
    btnSyncDirs = dirButtons[4];
    btnReloadDirs = RepoToolButton(tbRepoDir, "Reload", "Reload");
    tbRepoDir->layout()->addWidget(btnReloadDirs);
    // addStretch belongs to box layouts, not to QLayout. The cast holds because transferBar gives
    // each bar a QHBoxLayout; another layout there would break it.
    static_cast<QHBoxLayout*>(tbRepoDir->layout())->addStretch();
    QToolButton* fileButtons[5];
    tbRepoFiles = transferBar(fileButtons, "Files");
    btnSmartDownFiles = fileButtons[0];
    btnSmartUpFiles = fileButtons[1];
    btnDownFiles = fileButtons[2];
    btnUpFiles = fileButtons[3];
    btnSyncFiles = fileButtons[4];
    btnAddRepoFile = RepoToolButton(tbRepoFiles, "Add", "Add Files");
    btnDeleteRepoFile = RepoToolButton(tbRepoFiles, "Delete", "Delete Server Files");
    btnDeleteLocFile = RepoToolButton(tbRepoFiles, "Delete Local", "Delete Local Files");
    tbRepoFiles->layout()->addWidget(btnAddRepoFile);
    tbRepoFiles->layout()->addWidget(btnDeleteRepoFile);
    tbRepoFiles->layout()->addWidget(btnDeleteLocFile);
    static_cast<QHBoxLayout*>(tbRepoFiles->layout())->addStretch();
    // Sets an icon on all ten transfer buttons, so it has to wait until both groups of members are
    // assigned.
    SetTransferImages(false);
    tools->addWidget(tbRepoDir);
    tools->addWidget(tbRepoFiles);

    // A splitter takes in children created with it as parent, in the order of their creation. That
    // makes pnlRepoMain pane 0 and the status widget pane 1, the numbers that the stretch factors,
    // SelectStatusTab and applyPaneSizes rely on.
    spRepoStatus = new QSplitter(Qt::Vertical, this);
    layout->addWidget(spRepoStatus, 1);
    pnlRepoMain = new QWidget(spRepoStatus);
    auto* main = new QVBoxLayout(pnlRepoMain);
    main->setContentsMargins(0, 0, 0, 0);
    splRepoTrees = new QSplitter(Qt::Vertical, pnlRepoMain);
    main->addWidget(splRepoTrees);

    // Becomes pane 0 of splRepoTrees, with the file lists and permissions below it as pane 1;
    // applyPaneSizes gives its heights in that order.
    auto* trees = new QSplitter(Qt::Horizontal, splRepoTrees);
    trees->addWidget(makeSide(false));
    trees->addWidget(makeSide(true));

    auto* body = new QWidget(splRepoTrees);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    tsRepository = new QTabBar(body);
    tsRepository->addTab(QStringLiteral("Files"));
    tsRepository->addTab(QStringLiteral("Permissions"));
    tsRepository->setShape(QTabBar::RoundedSouth);
    nbcRepoBody = new QStackedWidget(body);
    splRepoFiles = new QSplitter(Qt::Horizontal, nbcRepoBody);
    splRepoFiles->addWidget(makeFileSide(false));
    splRepoFiles->addWidget(makeFileSide(true));
    nbcRepoBody->addWidget(splRepoFiles);
    PermissionPanel = new TRepoPermissionPanel(nbcRepoBody);
    pgRepoPermission = PermissionPanel;
    // These members are shortcuts to widgets inside the panel and are valid only as long as the
    // panel is.
    lvMyRepoPermit = PermissionPanel->lvMyRepoPermit;
    pnlRepoPermitList = PermissionPanel->pnlRepoPermitList;
    lvRepoUsers = PermissionPanel->lvRepoUsers;
    nbcRepoBody->addWidget(pgRepoPermission);
    bodyLayout->addWidget(nbcRepoBody, 1);
    bodyLayout->addWidget(tsRepository);

    auto* status = new QWidget(spRepoStatus);
    auto* statusLayout = new QVBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    nbcRepoStatus = new QStackedWidget(status);
    reRepoLog = new QTextEdit(nbcRepoStatus);
    reRepoLog->setReadOnly(true);
    reRepoLog->setAcceptRichText(false);
    // A log is never undone: its lines keep no undo steps.
    reRepoLog->setUndoRedoEnabled(false);
    reRepoLog->setContextMenuPolicy(Qt::CustomContextMenu);
    // Single shot, because appendPending starts the pause again itself, and only after it has
    // drawn something. An idle log thus costs no timer events.
    logPause_.setSingleShot(true);
    connect(&logPause_, &QTimer::timeout, this, [this] { appendPending(); });
    nbcRepoStatus->addWidget(reRepoLog);
    pgRepoQueue = new TRepoQueuePage(nbcRepoStatus);
    btnStartRepoTrans = pgRepoQueue->btnStartRepoTrans;
    btnStopRepoTrans = pgRepoQueue->btnStopRepoTrans;
    lvRepoQueue = pgRepoQueue->lvRepoQueue;
    auto* queuePage = pgRepoQueue;
    nbcRepoStatus->addWidget(queuePage);
    HistoryPanel = new TRepoHistoryPanel(nbcRepoStatus);
    pgRepoHistory = HistoryPanel;
    lvRepoHistory = HistoryPanel->lvRepoHistory;
    nbcRepoStatus->addWidget(pgRepoHistory);
    // The tabs must be added in the order of the stacked pages above, since SelectStatusTab uses
    // the tab's number as the page's index.
    tsRepoStatus = new QTabBar(status);
    tsRepoStatus->addTab(QStringLiteral("Log"));
    tsRepoStatus->addTab(QStringLiteral("Queue"));
    tsRepoStatus->addTab(QStringLiteral("History"));
    tsRepoStatus->setShape(QTabBar::RoundedSouth);
    statusLayout->addWidget(nbcRepoStatus, 1);
    statusLayout->addWidget(tsRepoStatus);
    // These factors share out a change in height: the main panel takes three parts to the status
    // area's one. In the pair below, the trees keep their height and the file lists take the
    // difference.
    spRepoStatus->setStretchFactor(0, 3);
    spRepoStatus->setStretchFactor(1, 1);
    splRepoTrees->setStretchFactor(0, 0);
    splRepoTrees->setStretchFactor(1, 1);

    // The directory and file menus are only built here, their actions kept in members so that
    // commands can be tied to them; the log menu acts on the log pane alone and is connected at
    // once.
    popSvrDir = new QMenu(this);
    piSvrRepoActive = item(popSvrDir, "&Active");
    piSvrRepoActive->setCheckable(true);
    piReloadDirs = item(popSvrDir, "Reload");
    popSvrDir->addSeparator();
    piSelectSubSvrTreeAll = item(popSvrDir, "Select Sub Directories (All)");
    piSelectSubSvrTreeFiltered = item(popSvrDir, "Select Sub Directories (Filtered)");
    piUnSelectSubSvrTree = item(popSvrDir, "UnSelect Sub Directories");
    popSvrDir->addSeparator();
    piCreateSvrDir = item(popSvrDir, "Create Directory");
    piRenameSvrDir = item(popSvrDir, "Rename Directory");
    piDelSvrDir = item(popSvrDir, "Delete Directory");
    piChangeDirOwner = item(popSvrDir, "Change Owner");
    piSvrDirExpiration = item(popSvrDir, "Directory Expiration");
    popSvrDir->addSeparator();
    piDownRepo = item(popSvrDir, "Download");
    piSmartDownloadDir = item(popSvrDir, "Download Different (Including Old)");
    piSyncRepo = item(popSvrDir, "Synchronize");
    piSvrCleanUp = item(popSvrDir, "Clean Up");
    popSvrDir->addSeparator();
    piCreateRepository = item(popSvrDir, "Create Repository");
    piModifyRepository = item(popSvrDir, "Modify Repository");
    piDeleteRepository = item(popSvrDir, "Delete Repository");
    piLockRepository = item(popSvrDir, "Lock Repository");
    piUnlockRepository = item(popSvrDir, "Unlock Repository");

    popLocDir = new QMenu(this);
    piOpenLocDir = item(popLocDir, "Open Directory");
    piReloadAllRepo2 = item(popLocDir, "Reload");
    popLocDir->addSeparator();
    piSelectSubLocTreeAll = item(popLocDir, "Select Sub Directories (All)");
    piSelectSubLocTreeFiltered = item(popLocDir, "Select Sub Directories (Filtered)");
    piUnSelectSubLocTree = item(popLocDir, "UnSelect Sub Directories");
    popLocDir->addSeparator();
    piCreateLocDir = item(popLocDir, "Create Directory");
    piRenameLocDir = item(popLocDir, "Rename Directory");
    piDeleteLocDir = item(popLocDir, "Delete Directory");
    popLocDir->addSeparator();
    piUpRepo = item(popLocDir, "Upload");
    piSmartUploadDir = item(popLocDir, "Upload Different (Including Old)");
    piSyncRepo2 = item(popLocDir, "Synchronize");
    piLocCleanUp = item(popLocDir, "Clean Up");
    piChangeRepoRootPath = item(popLocDir, "Change Root Path");

    popSvrFile = new QMenu(this);
    piSvrGotoTask = item(popSvrFile, "Go to Container");
    piDownRepoFile = item(popSvrFile, "Download");
    piSmartDownloadFile = item(popSvrFile, "Download Different (Including Old)");
    piSyncRepoFile = item(popSvrFile, "Synchronize");
    popSvrFile->addSeparator();
    piRenameSvrFile = item(popSvrFile, "Rename");
    piDeleteRepoFile = item(popSvrFile, "Delete");
    piChangeFileOwner = item(popSvrFile, "Change Owner");
    piDiffRepoSvrFile = item(popSvrFile, "Diff");
    piAddRepoFile = item(popSvrFile, "Add");
    piRepoTaskNameFile = item(popSvrFile, "Create files from selected container names");
    popSvrFile->addSeparator();
    piCopySvrRepoFileName = item(popSvrFile, "Copy Name");
    piCopySvrRepoFileDetail = item(popSvrFile, "Copy Detail");
    piSelectAllServerFiles = item(popSvrFile, "Select All");

    popLocFile = new QMenu(this);
    piOpenRepoFile = item(popLocFile, "Open File");
    piLocGotoTask = item(popLocFile, "Go to Container");
    piUpRepoFile = item(popLocFile, "Upload");
    piSmartUploadFile = item(popLocFile, "Upload Different (Including Old)");
    piSyncRepoFile2 = item(popLocFile, "Synchronize");
    popLocFile->addSeparator();
    piRenameLocFile = item(popLocFile, "Rename");
    piDeleteLocFile = item(popLocFile, "Delete");
    piDiffRepoLocFile = item(popLocFile, "Diff");
    popLocFile->addSeparator();
    piCopyLocRepoFileName = item(popLocFile, "Copy Name");
    piCopyLocRepoFileDetail = item(popLocFile, "Copy Detail");
    piSelectAllLocalFiles = item(popLocFile, "Select All");

    popRepoLog = new QMenu(this);
    piRepoClearLog = item(popRepoLog, "Clear");
    // Empties the pane but not pendingLog_, so lines already waiting there still appear
    // afterwards.
    connect(piRepoClearLog, &QAction::triggered, reRepoLog, &QTextEdit::clear);
    connect(item(popRepoLog, "Copy"), &QAction::triggered, reRepoLog, &QTextEdit::copy);
    connect(item(popRepoLog, "Select All"), &QAction::triggered, reRepoLog, &QTextEdit::selectAll);
    // For a scroll area such as QTextEdit, Qt gives this position in the viewport's coordinates,
    // hence the mapping through the viewport and not through the widget.
    connect(reRepoLog, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { popRepoLog->popup(reRepoLog->viewport()->mapToGlobal(at)); });

    connect(tsRepoStatus, &QTabBar::currentChanged, this, &TRepoTabPage::SelectStatusTab);
    for (bool local : { false, true }) {
        // A width changed on one side is copied to the other, so both lists keep the same columns;
        // SetColumnWidth stops the echo.
        connect(list(local)->header(), &QHeaderView::sectionResized, this,
            [this, local](int index, int, int width) { SetColumnWidth(!local, index, width); });
        connect(list(local)->header(), &QHeaderView::sectionClicked, this,
            &TRepoTabPage::SortFileLists);
        // A reset list has no selection left (a sort resets it too), so its footer counts none
        // selected; an emptied one counts nothing, not the rows it had.
        connect(&files(local), &QAbstractItemModel::modelReset, this, [this, local] {
            // The selection model clears itself on a reset without emitting selectionChanged, so
            // FileItemSelected never hears of the lost rows and the counters have to be set back
            // here.
            TFileSelectInfo& info = local ? *LocSelect : *SvrSelect;
            if (files(local).rowCount() == 0) {
                info.Reset();
            } else {
                info.SelectedCount = 0;
                info.SelectedBytes = 0;
            }
            info.Show();
        });
        // setModel gives a view a new selection model, so this connection holds for the one the
        // view has now. If a list were given another model, it would have to be made again.
        connect(list(local)->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, local](const QItemSelection& on, const QItemSelection& off) {
                // The ranges list an index for every cell. Taking column 0 alone counts each row
                // once, however many columns it has.
                for (const QModelIndex& i : on.indexes()) {
                    if (i.column() == 0) {
                        FileItemSelected(i.row(), true, local);
                    }
                }
                for (const QModelIndex& i : off.indexes()) {
                    if (i.column() == 0) {
                        FileItemSelected(i.row(), false, local);
                    }
                }
            });
    }
}

// Builds the tree of one side under a caption with its New and Delete buttons, and stores the
// widgets in the members of that side. The splitter it is added to becomes its parent in place of
// the page.
QWidget* TRepoTabPage::makeSide(bool local) {
    auto* side = new QWidget(this);
    auto* l = new QVBoxLayout(side);
    l->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(local ? QStringLiteral("Local") : QStringLiteral("Server"), side);
    auto* tree = dirView(side, local ? LocTree.Model() : SvrTree.Model());
    auto* head = new QHBoxLayout;
    head->addWidget(caption, 1);
    QToolButton* create = RepoToolButton(side, "New", local ? "New Local Directory" : "New Server Directory");
    QToolButton* remove = RepoToolButton(side, "Delete", local ? "Delete Local Directories" : "Delete Server Directories");
    head->addWidget(create);
    head->addWidget(remove);
    (local ? btnCreateLocDir : btnCreateSvrDir) = create;
    (local ? btnDelLocDir : btnDelSvrDir) = remove;
    l->addLayout(head);
    l->addWidget(tree, 1);
    (local ? lblLocalCaption : lblServerCaption) = caption;
    (local ? tvFilteredLocDir : tvFilteredSvrDir) = tree;
    tree->setItemDelegate(new TRepoTreeDelegate(tree, local));
    tree->setObjectName(local ? QStringLiteral("tvFilteredLocDir") : QStringLiteral("tvFilteredSvrDir"));
    return side;
}

// Builds one file list between the directory's name above and the size footer below. The selection
// counter is created here with the footer's label, so this must run before the signal handlers
// that use LocSelect and SvrSelect are connected.
QWidget* TRepoTabPage::makeFileSide(bool local) {
    auto* side = new QWidget(this);
    auto* l = new QVBoxLayout(side);
    l->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(QStringLiteral("Unknown (Unknown)"), side);
    // A directory name may hold characters that look like markup; plain text shows them as they
    // are.
    name->setTextFormat(Qt::PlainText);
    auto* view = fileView(side, files(local));
    view->setObjectName(local ? QStringLiteral("lvLocRepo") : QStringLiteral("lvSvrRepo"));
    view->setItemDelegate(new TRepoFileRowDelegate(view, files(local)));
    view->setToolTip(local ? QStringLiteral("Drag & Drop Files to add")
                           : QStringLiteral("Drag & Drop Files or Containers to add"));
    auto* size = new QLabel(side);
    l->addWidget(name);
    l->addWidget(view, 1);
    l->addWidget(size);
    (local ? lblLocDirName : lblSvrDirName) = name;
    (local ? lvLocRepo : lvSvrRepo) = view;
    (local ? lblLocFileSize : lblSvrFileSize) = size;
    (local ? LocSelect : SvrSelect) = std::make_unique<TFileSelectInfo>(size);
    return side;
}

// Writes at once, without a time stamp and past the queue, so it belongs on the GUI thread and its
// line can come before posted lines that still wait.
void TRepoTabPage::AppendLog(const QString& line, TRepoLogColour colour) {
    appendLines({ { line, colour } });
}

// May be called from any thread. The line is stamped before the lock is taken, so the time is that
// of the call and not of the drawing; two threads that write at the same moment may land in either
// order.
void TRepoTabPage::PostLog(const QString& text, TRepoLogColour colour) {
    // Ten workers write a line per file: the C library's local time, not Qt's, which reads
    // the zone file again for every call.
    const QString line
        = QString::fromLatin1(RepoLogLine({}, plat::DecodeDateTime(plat::Now()))) + text;
    // Queued even on the GUI thread, so that lines keep the order in which they were written;
    // lines that come faster than the pane is drawn join it together. A worker's line waits
    // out the pause after the last drain: ten workers writing a line per file would otherwise
    // wake the GUI thread for nearly every one.
    const bool onGuiThread = plat::IsGuiThread();
    bool post = false;
    {
        std::lock_guard lock(pendingMutex_);
        pendingLog_.emplace_back(line, colour);
        // At most one drain is under way at a time. If 500 worker lines arrive during a pause,
        // none of them posts and the timer takes them all in one batch. A line from the GUI thread
        // does not wait for the pause, and its drain brings the waiting worker lines along.
        post = !drainPosted_ && (onGuiThread || !logPaused_);
        drainPosted_ = drainPosted_ || post;
    }
    // Outside the lock: the hand-off takes a lock of Qt's and a system call, and the other
    // workers' lines must not wait behind it.
    if (post) {
        // With the page as context, Qt discards the call if the page is destroyed before it runs.
        QMetaObject::invokeMethod(this, [this] { appendPending(); }, Qt::QueuedConnection);
    }
}

// Runs on the GUI thread, called by a posted drain or by the end of the pause. It only swaps the
// vectors under the lock and draws after releasing it, so that workers are not held up by text
// layout.
void TRepoTabPage::appendPending() {
    std::vector<std::pair<QString, TRepoLogColour>> lines;
    {
        std::lock_guard lock(pendingMutex_);
        lines.swap(pendingLog_);
        // Cleared under the same lock as the swap: a line added after this point finds no drain
        // posted and can ask for one. Cleared later, such a line could be left lying with nothing
        // to fetch it.
        drainPosted_ = false;
        // Until the pause ends its timer takes what comes meanwhile.
        logPaused_ = !lines.empty() || logPause_.isActive();
    }
    // When the timer ends and finds nothing, logPaused_ is now false and the next worker line
    // posts a drain itself. A drain that comes just after the timer took its lines also ends here,
    // but the running pause stays in force.
    if (lines.empty()) {
        return;
    }
    appendLines(std::move(lines));
    // Started after the drawing, so the GUI thread gets the whole pause for other work however
    // long the batch took.
    logPause_.start(LogPauseMs);
}

// Adds the lines at the end of the log, one run of equal colour at a time. Lines "a" and "b" in
// red and "c" in green become the text "a\nb" in red, a new block, and "c" in green.
void TRepoTabPage::appendLines(std::vector<std::pair<QString, TRepoLogColour>> lines) {
    QTextDocument& document = *reRepoLog->document();
    QTextCursor cursor(&document);
    // Inside the edit block the cursor does not lay the text out to find its place.
    cursor.beginEditBlock();
    // The count includes the document's final paragraph mark, so the last valid position is one
    // less; an empty document gives 0.
    cursor.setPosition(document.characterCount() - 1);
    // An empty log, new or just cleared, already has one block. Without this check it would start
    // with a blank line.
    bool first = document.isEmpty();
    // The loop has no step of its own: the inner loop that joins the text moves line on to the end
    // of the run.
    for (auto line = lines.begin(); line != lines.end();) {
        // The lines of one colour go in as one text: each '\n' starts a block of its own.
        const TRepoLogColour colour = line->second;
        // Ten workers' lines come in long runs of one colour: the text grows once.
        const auto end = std::find_if(
            line, lines.end(), [colour](const auto& each) { return each.second != colour; });
        // One extra per line for its separator, which is one more than the text needs: "ab" and
        // "cde" reserve 7 for a text of 6.
        qsizetype length = 0;
        for (auto each = line; each != end; ++each) {
            length += each->first.size() + 1;
        }
        QString text;
        text.reserve(length);
        for (const auto start = line; line != end; ++line) {
            if (line != start) {
                text += QLatin1Char('\n');
            }
            text += line->first;
        }
        QTextCharFormat format;
        format.setForeground(RepoLogColor(colour));
        // Only the first run can go without a new block; exchange clears the flag as it is read,
        // so each later run starts one.
        if (!std::exchange(first, false)) {
            cursor.insertBlock();
        }
        cursor.insertText(text, format);
    }
    cursor.endEditBlock();
    // Moves the pane's own cursor to the end, which the next line needs to scroll to the newest
    // text. A selection in the pane is given up by this.
    reRepoLog->setTextCursor(cursor);
    reRepoLog->ensureCursorVisible();
}

// Gives the order in which a side is sorted now, so that new rows can be prepared in the order the
// list already shows.
TFileListOrder TRepoTabPage::Order(bool local) const {
    const TRepoFileListModel& model = files(local);
    return { model.SortColumn, model.Ascending };
}

// Either directory may be null, as ClearFileLists passes them. Preparing the rows and showing them
// are separate steps, so a fill that is already made can go straight to ShowFileLists.
void TRepoTabPage::FillFileLists(TRepoDirInfo* server, TRepoDirInfo* local) {
    ShowFileLists(MakeFileListsFill(server, local, ui_.Filter, Order(false), Order(true)));
}

// While busy, FileItemSelected ignores selection changes, so replacing the rows cannot alter the
// counters or select twins in a list that is only half exchanged. Each BeginBusy needs its
// EndBusy.
void TRepoTabPage::ShowFileLists(TFileListsFill fill) {
    ui_.BeginBusy();
    showFill(std::move(fill.Server), false);
    showFill(std::move(fill.Local), true);
    ui_.EndBusy();
}

void TRepoTabPage::showFill(TFileListFill fill, bool local) {
    TFileSelectInfo& info = local ? *LocSelect : *SvrSelect;
    info.Reset();
    // Count and total must be stored before SetRows: the size is gone once the rows are moved, and
    // the reset handler keeps these two for a list with rows, clearing only the selected figures.
    info.Count = static_cast<int32_t>(fill.Rows.size());
    info.TotalBytes = fill.TotalBytes;
    (local ? lblLocDirName : lblSvrDirName)
        ->setText(fill.DirCaption ? plat::AnsiCodec::ToUnicode(*fill.DirCaption)
                                  : QStringLiteral("Unknown (Unknown)"));
    info.Show();
    files(local).SetRows(std::move(fill.Rows));
}

// Empties both lists but leaves the directory names above them, unlike ClearFileLists, which sets
// those back to "Unknown (Unknown)" as well.
void TRepoTabPage::DropFileRows() {
    ui_.BeginBusy();
    SvrFiles.Clear();
    LocFiles.Clear();
    ui_.EndBusy();
}

void TRepoTabPage::ClearFileLists() {
    FillFileLists(nullptr, nullptr);
}

void TRepoTabPage::SortFileLists(int column) {
    // Read before the loop sorts anything. The server list can speak for both, since they are
    // sorted together here. Sorted ascending by column 1, a click on 1 turns the order round,
    // while a click on 2 starts ascending.
    const bool ascending = column == SvrFiles.SortColumn ? !SvrFiles.Ascending : true;
    for (bool local : { false, true }) {
        files(local).SortRows(column, ascending);
        list(local)->header()->setSortIndicator(
            column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

// Updates the counters and footer of one side, then gives the twin's row on the other side the
// same state. That change calls this method again for the other side, which counts its own row and
// finds this one already as wanted, so the exchange ends there.
void TRepoTabPage::FileItemSelected(int row, bool selected, bool local) {
    const TRepoFileRow* r = files(local).RowAt(row);
    if (ui_.IsBusy() || !r || !r->Entry()) {
        return;
    }
    TFileSelectInfo& info = local ? *LocSelect : *SvrSelect;
    // The sign lets the same lines serve both cases: deselecting a file of 300 bytes takes 1 from
    // the count and 300 from the bytes.
    const int step = selected ? 1 : -1;
    info.SelectedCount += step;
    TRepoFileBase* twin = nullptr;
    // The row holds its entry weakly, so it has to be locked before use. An entry reached through
    // Prefix is counted without adding bytes; only a File has a size to add.
    if (auto p = r->Prefix.lock()) {
        twin = p->Twin();
    } else if (auto f = r->File.lock()) {
        info.SelectedBytes += step * int64_t(f->Size);
        twin = f->Twin();
    }
    info.Show();
    const int other = files(!local).RowOf(twin);
    if (other < 0) {
        return;
    }
    QItemSelectionModel* selection = list(!local)->selectionModel();
    const QModelIndex index = files(!local).index(other, 0);
    // This comparison is what stops the two lists from calling each other without end. It also
    // keeps the other list from scrolling when its row already has the right state.
    if (selection->isRowSelected(other, {}) != selected) {
        selection->select(index,
            (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                | QItemSelectionModel::Rows);
        list(!local)->scrollTo(index);
    }
}

// Setting a width makes the other header report a resize, which calls back here with the sides
// swapped. If server column 2 is dragged to 120, the local column is set to 120, and the local
// list's echo finds the guard set and returns.
void TRepoTabPage::SetColumnWidth(bool local, int index, int width) {
    if (widthGuard_) {
        return;
    }
    widthGuard_ = true;
    if (list(local)->columnWidth(index) != width) {
        list(local)->setColumnWidth(index, width);
    }
    widthGuard_ = false;
}

// Returns the names for the caller to use, with line breaks between them and none after the last;
// without a selection the text is empty. Rows come in the order of the selection, which need not
// be the order on screen.
QString TRepoTabPage::CopyFileNames(bool local) const {
    QStringList lines;
    for (const QModelIndex& i : list(local)->selectionModel()->selectedRows()) {
        if (const TRepoFileRow* r = files(local).RowAt(i.row())) {
            lines << plat::AnsiCodec::ToUnicode(FileCellText(*r, 1));
        }
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Works as CopyFileNames does, but takes a full line of details for each row.
QString TRepoTabPage::CopyFileDetails(bool local) const {
    QStringList lines;
    for (const QModelIndex& i : list(local)->selectionModel()->selectedRows()) {
        if (const TRepoFileRow* r = files(local).RowAt(i.row())) {
            lines << plat::AnsiCodec::ToUnicode(FileDetailLine(*r));
        }
    }
    return lines.join(QStringLiteral("\r\n"));
}

void TRepoTabPage::SelectStatusTab(int page) {
    // A size of 0 means the status area is collapsed, and a page chosen there would stay unseen. A
    // quarter of the page opens it again: a height of 800 gives 600 and 200.
    if (spRepoStatus->sizes().value(1) == 0) {
        spRepoStatus->setSizes({ 3 * height() / 4, height() / 4 });
    }
    nbcRepoStatus->setCurrentIndex(page);
    // Needed when code and not a click chose the page. Moving the tab calls this method once more,
    // and by then both indexes agree.
    if (tsRepoStatus->currentIndex() != page) {
        tsRepoStatus->setCurrentIndex(page);
    }
}

TRepoPaneSizes RepoPaneSizes(int pageHeight) {
    TRepoPaneSizes sizes;
    sizes.Status = std::max(pageHeight, 0) / 4;
    // The rest and not three quarters, so that rounding loses no pixel: 803 gives 200 for the
    // status area and 603 for the main panel. A negative height gives 0 for both.
    sizes.Main = std::max(pageHeight, 0) - sizes.Status;
    return sizes;
}

int RepoTreeHeight(int room, int savedHeight) {
    // The trees get at most half the room: of 600, a saved 450 is cut to 300 and a saved 200
    // stays. Raising a negative room to 0 keeps the upper bound from falling below the lower one,
    // which clamp does not allow.
    return std::clamp(savedHeight, 0, std::max(room, 0) / 2);
}

// Keeps the height as a request, met at once if the page is laid out and otherwise at a later
// resize or show. A height of 0 or less makes no request, and the splitters stay as they are.
void TRepoTabPage::SetServerTreeHeight(int height) {
    pendingTreeHeight_ = height;
    applyPaneSizes();
}

// Sizes given to the splitters before the page is laid out would be spread over the few
// pixels it has then.
void TRepoTabPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyPaneSizes();
}

// The page may have got its final size while hidden, when applyPaneSizes does nothing; showing it
// is then the last chance to apply the height.
void TRepoTabPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyPaneSizes();
}

void TRepoTabPage::applyPaneSizes() {
    if (pendingTreeHeight_ <= 0 || !isVisible() || spRepoStatus->height() <= 0) {
        return;
    }
    const TRepoPaneSizes sizes = RepoPaneSizes(spRepoStatus->height());
    // Must come first, because the room for the trees is read from the height that splRepoTrees
    // has after this split.
    spRepoStatus->setSizes({ sizes.Main, sizes.Status });
    // The room the trees and the file lists got, the status area's least height taken.
    const int room = splRepoTrees->height() - splRepoTrees->handleWidth();
    // Taking the request sets it to 0, so it is met once and later resizes keep what the user has
    // dragged. With a room of 595 and a request of 400, the trees get 297 and the file lists the
    // other 298.
    const int trees = RepoTreeHeight(room, std::exchange(pendingTreeHeight_, 0));
    splRepoTrees->setSizes({ trees, room - trees });
}

void TRepoTabPage::SetTransferImages(bool startAtOnce) {
    // Each run starts with the picture of the first button, so synchronising is at 4 or, when
    // starting at once, at 13.
    const int first = startAtOnce ? 9 : 0;
    QToolButton* dirs[] = { btnSmartDownDir, btnSmartUpDir, btnDownDirs, btnUpDirs, btnSyncDirs };
    QToolButton* files[] = { btnSmartDownFiles, btnSmartUpFiles, btnDownFiles, btnUpFiles, btnSyncFiles };
    for (int i = 0; i < 5; ++i) {
        dirs[i]->setIcon(RepoTransferImages().Icon(first + i));
        files[i]->setIcon(dirs[i]->icon());
    }
}

void TRepoTabPage::SetViewsEnabled(bool on) {
    for (QWidget* w : { static_cast<QWidget*>(tvFilteredSvrDir), static_cast<QWidget*>(tvFilteredLocDir),
             static_cast<QWidget*>(lvSvrRepo), static_cast<QWidget*>(lvLocRepo) }) {
        w->setEnabled(on);
    }
    // The user list stays enabled and only stops repainting while the views are off; turning
    // updates on again redraws it.
    lvRepoUsers->setUpdatesEnabled(on);
}

// Leaves the log and the queue usable while the rest is off, though the log cannot be cleared
// then. Enabling a parent does not enable children that were disabled on their own, so buttons
// switched off one by one stay off.
void TRepoTabPage::SetControlsEnabled(bool on) {
    // The trees, file lists and their captions lie in the main panel.
    for (QWidget* w : { pgRepositoryTool, pnlRepoMain, static_cast<QWidget*>(pgRepoHistory) }) {
        w->setEnabled(on);
    }
    piRepoClearLog->setEnabled(on);
}
