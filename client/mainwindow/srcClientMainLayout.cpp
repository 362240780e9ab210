/*
 * Builds the main window's widgets in code and carries pane sizes between them and PositionConfig.
 * The sign-in page and the body page become pages of nbcMain, so that stack must exist before
 * either is built, as mainMenu must before the menus. applyPaneSizes copies stored sizes into the
 * finished body and keepPaneSizes reads them back, so both need buildBody to have run.
 * fitContactPane adjusts the contact tree in between, queued by changes in the tree's model. User
 * actions leave through signal connections and through event filters that point at the window
 * itself.
 */
#include "client/mainwindow/srcAboutBox.h"
#include "client/mainwindow/srcClientMain.h"
#include "client/mainwindow/srcMainPages.h"
#include "client/mainwindow/srcOptionMain.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcPositionConfig.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/HeldKeys.h"
#include "platform/ui/ZQSpliter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Draws the sign-in button's picture at run time: a white triangle pointing right on a blue disc.
// The disc spans 2 to 38 in a 40 pixel square, which leaves two pixels on each side for the
// smoothed edge.
QPixmap signInPicture() {
    QPixmap picture(40, 40);
    // A new pixmap has undefined contents, so it is cleared first; otherwise the corners outside
    // the disc could show garbage.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(54, 126, 248));
    painter.drawEllipse(QRectF(2, 2, 36, 36));
    painter.setBrush(Qt::white);
    const QPointF arrow[] = { { 15, 11 }, { 29, 20 }, { 15, 29 } };
    painter.drawPolygon(arrow, 3);
    return picture;
}

// Puts a label at fixed coordinates of its parent, which owns it. Callers may drop the result, as
// the plain captions do, or keep it when the text or picture changes later.
QLabel* label(const QString& text, QWidget* parent, int x, int y, int w, int h) {
    auto* result = new QLabel(text, parent);
    result->setGeometry(x, y, w, h);
    return result;
}

} // namespace

// Lays the sign-in page out at fixed pixel positions rather than with layouts, so a longer caption
// needs its own rectangle widened and its neighbours moved by hand.
void TfrmMain::buildSignInPage() {
    pgLogin = new QWidget;
    pgLogin->setObjectName(QStringLiteral("pgLogin"));
    // A child widget does not paint its own background by default; without this the Window colour
    // set below would not show.
    pgLogin->setAutoFillBackground(true);
    QPalette pal = pgLogin->palette();
    pal.setColor(QPalette::Window, QColor(236, 242, 252));
    pgLogin->setPalette(pal);
    // The page is created without a parent; adding it to the stack gives it one, and with it an
    // owner.
    nbcMain->addWidget(pgLogin);
    // An Enter held through the start (the launcher's, or the box before) signed in again and
    // again, each time to "Please input your ID".
    plat::IgnoreHeldKeys(*pgLogin);

    imgLoginLogo = label({}, pgLogin, 0, 40, 120, 90);
    imgLoginLogo->setAlignment(Qt::AlignCenter);
    // A picture of other proportions is stretched to the label's rectangle, since scaled contents
    // do not keep the aspect ratio.
    imgLoginLogo->setScaledContents(true);
    lblMainTitle = label(QStringLiteral("Vantorelle"), pgLogin, 0, 140, 240, 36);
    QFont title = lblMainTitle->font();
    // The size is relative to the default font, so the title follows the system setting: from 9
    // points it becomes 19.
    title.setPointSize(title.pointSize() + 10);
    title.setBold(true);
    lblMainTitle->setFont(title);
    lblMainTitle->setAlignment(Qt::AlignCenter);
    lblSubTitle = label(
        QStringLiteral("\"%1\"").arg(QString::fromLatin1(ProductSlogan)), pgLogin, 0, 180, 300, 20);
    lblSubTitle->setAlignment(Qt::AlignCenter);

    // Holds two pages that replace one another: the progress display with its cancel button, and
    // the input fields.
    nbcLogin = new QStackedWidget(pgLogin);
    nbcLogin->setGeometry(0, 0, 300, 280);

    pgLoginProcess = new QWidget;
    lblLoginStatus = label({}, pgLoginProcess, 10, 60, 280, 20);
    lblLoginStatus->setAlignment(Qt::AlignCenter);
    pgbLogin = new QProgressBar(pgLoginProcess);
    pgbLogin->setGeometry(30, 90, 240, 16);
    pgbLogin->setTextVisible(false);
    btnLoginCancel = new QPushButton(QStringLiteral("Cancel Login"), pgLoginProcess);
    btnLoginCancel->setGeometry(100, 120, 100, 27);
    connect(btnLoginCancel, &QPushButton::clicked, this, &TfrmMain::btnLoginCancelClick);

    pgLoginInput = new QWidget;
    label(QStringLiteral("ID : "), pgLoginInput, 20, 20, 80, 22);
    label(QStringLiteral("Password : "), pgLoginInput, 20, 50, 80, 22);
    etID = new QLineEdit(pgLoginInput);
    etID->setGeometry(100, 20, 130, 22);
    etPW = new QLineEdit(pgLoginInput);
    etPW->setGeometry(100, 50, 130, 22);
    etPW->setEchoMode(QLineEdit::Password);
    // A flat button with an icon looks like a bare picture but keeps keyboard focus and the
    // clicked signal.
    imgLogin = new QPushButton(pgLoginInput);
    imgLogin->setGeometry(240, 22, 48, 48);
    imgLogin->setIcon(signInPicture());
    imgLogin->setIconSize(QSize(40, 40));
    imgLogin->setFlat(true);
    imgLogin->setCursor(Qt::PointingHandCursor);
    cbAutoLogin = new QCheckBox(QStringLiteral("Auto Login"), pgLoginInput);
    cbAutoLogin->setGeometry(20, 84, 120, 22);
    cbSavePW = new QCheckBox(QStringLiteral("Save ID, Password"), pgLoginInput);
    cbSavePW->setGeometry(140, 84, 150, 22);
    gbSwitchUser = new QGroupBox(pgLoginInput);
    gbSwitchUser->setGeometry(20, 114, 260, 80);
    label(QStringLiteral("User ID : "), gbSwitchUser, 10, 16, 70, 22);
    etSwitchID = new QLineEdit(gbSwitchUser);
    etSwitchID->setGeometry(80, 16, 160, 22);
    chkSwitchID = new QCheckBox(QStringLiteral("Switch User"), gbSwitchUser);
    chkSwitchID->setGeometry(10, 46, 160, 22);
    // Hidden explicitly, so the box and its fields stay out of sight when the page around them is
    // shown, until the box itself is made visible.
    gbSwitchUser->setVisible(false);

    connect(imgLogin, &QPushButton::clicked, this, &TfrmMain::btnLoginClick);
    // Both ID fields report to one slot. textChanged also fires when code fills a field, so the
    // slot runs for restored IDs as well as typed ones.
    connect(etID, &QLineEdit::textChanged, this, &TfrmMain::etIDChange);
    connect(etSwitchID, &QLineEdit::textChanged, this, &TfrmMain::etIDChange);
    // clicked, unlike toggled, is not emitted by setChecked, so restoring the boxes from stored
    // settings does not run these handlers.
    connect(cbAutoLogin, &QCheckBox::clicked, this, &TfrmMain::cbAutoLoginClick);
    connect(cbSavePW, &QCheckBox::clicked, this, &TfrmMain::cbSavePWClick);
    // The window's eventFilter sees the events of these fields before the fields do, and can act
    // on a key or swallow it.
    for (QLineEdit* edit : { etID, etPW, etSwitchID }) {
        edit->installEventFilter(this);
    }
    // The order fixes the indexes: progress is 0, input is 1. The first page added to a stack also
    // becomes the current one, so the input page has to be selected before it appears.
    nbcLogin->addWidget(pgLoginProcess);
    nbcLogin->addWidget(pgLoginInput);
}

namespace {

// Makes a text button that looks flat until the mouse is over it. The hint carries the meaning
// where the text is just a sign, as with the page buttons.
QToolButton* toolButton(const QString& text, const QString& hint, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

// Their controllers give them their columns (and headers where they have them).
QTreeWidget* listView(const QString& name, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    // Without root decoration the tree has no expander column, so top-level items read as rows of
    // a plain list.
    list->setRootIsDecorated(false);
    list->setHeaderHidden(true);
    return list;
}

// A narrow window shortens the tabs rather than scrolling them.
QTabBar* tabSet(const QString& name, QWidget* parent) {
    auto* tabs = new QTabBar(parent);
    tabs->setObjectName(name);
    tabs->setDrawBase(false);
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideRight);
    return tabs;
}

// A page holding one view that fills it.
QWidget* page(const QString& name, QWidget* view) {
    // The page has no parent until a stack takes it in. The view may arrive as a child of that
    // stack; adding it to the layout moves it under the page, which then owns it.
    auto* result = new QWidget;
    result->setObjectName(name);
    auto* layout = new QVBoxLayout(result);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    return result;
}

} // namespace

// Stacks the user panel, the address panel, the centre and the status bar from top to bottom. The
// centre alone has a stretch factor, so it takes the height left by the others.
void TfrmMain::buildBody() {
    pgBody = new QWidget;
    pgBody->setObjectName(QStringLiteral("pgBody"));
    auto* layout = new QVBoxLayout(pgBody);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(3);

    // User panel: who is signed in, and the opened windows.
    auto* userPanel = new QWidget(pgBody);
    auto* row = new QHBoxLayout(userPanel);
    row->setContentsMargins(0, 0, 0, 0);
    imgLoginState = new QLabel(userPanel);
    imgLoginState->setFixedSize(16, 16);
    // Short of room the label leaves out the middle of the name, never the presence after it.
    lblID = new plat::ElidedLabel(userPanel);
    btnOpenedDetailView = toolButton(
        QStringLiteral("Windows"), QStringLiteral("Opened Detail View Windows"), userPanel);
    btnOpenedDetailView->setObjectName(QStringLiteral("btnOpenedDetailView"));
    btnOpenedDetailView->setEnabled(false);
    btnOpenCoordinateView
        = toolButton(QStringLiteral("Coordinate"), QStringLiteral("Coordinate Window"), userPanel);
    btnOpenCoordinateView->setObjectName(QStringLiteral("btnOpenCoordinateView"));
    // A checkable button flips its state before clicked is emitted, so the slot finds the new
    // state already in place.
    btnOpenCoordinateView->setCheckable(true);
    btnOpenSearchView
        = toolButton(QStringLiteral("Search"), QStringLiteral("Search Window"), userPanel);
    btnOpenSearchView->setObjectName(QStringLiteral("btnOpenSearchView"));
    row->addWidget(imgLoginState);
    // The stretch gives the name label the spare width and keeps the buttons together at the right
    // edge.
    row->addWidget(lblID, 1);
    row->addWidget(btnOpenedDetailView);
    row->addWidget(btnOpenCoordinateView);
    row->addWidget(btnOpenSearchView);
    layout->addWidget(userPanel);

    // Address panel.
    auto* addressPanel = new QWidget(pgBody);
    auto* addressRow = new QHBoxLayout(addressPanel);
    addressRow->setContentsMargins(0, 0, 0, 0);
    cbAddress = new QComboBox(addressPanel);
    cbAddress->setObjectName(QStringLiteral("cbAddress"));
    // Must come before lineEdit() is used below: that call returns null for a box that is not
    // editable.
    cbAddress->setEditable(true);
    // Enter would otherwise add the typed text to the list by itself; with this policy entries
    // come from code.
    cbAddress->setInsertPolicy(QComboBox::NoInsert);
    cbAddress->setToolTip(QStringLiteral("Please press Enter key to go"));
    // The editable box and the line edit inside it are separate widgets that receive events
    // separately, so the filter goes on both.
    cbAddress->installEventFilter(this);
    cbAddress->lineEdit()->installEventFilter(this);
    btnGo = toolButton(QStringLiteral("Go"), QStringLiteral("Go"), addressPanel);
    btnGo->setObjectName(QStringLiteral("btnGo"));
    addressRow->addWidget(cbAddress, 1);
    addressRow->addWidget(btnGo);
    layout->addWidget(addressPanel);

    // The centre: the contact tree left of the console, the lower pane under both.
    auto* centre = new QWidget(pgBody);
    centre->installEventFilter(this);
    auto* docks = new plat::AlignLayout(centre);
    tsCoordinate = tabSet(QStringLiteral("tsCoordinate"), centre);
    // Draws the tabs hanging down from the page above them, to match their place below the memo
    // pane.
    tsCoordinate->setShape(QTabBar::RoundedSouth);
    // Its tabs come with the memo pane at sign-in.
    nbcMemo = new QStackedWidget(centre);
    nbcMemo->setObjectName(QStringLiteral("nbcMemo"));
    // For a pane docked at the bottom the height is what counts. 100 is the starting value, which
    // applyPaneSizes replaces when a stored height above 1 exists.
    nbcMemo->resize(nbcMemo->width(), 100);
    lvMyTasks = listView(QStringLiteral("lvMyTasks"), nbcMemo);
    pgMyCoordinate = page(QStringLiteral("pgMyCoordinate"), lvMyTasks);
    lvMemos = listView(QStringLiteral("lvMemos"), nbcMemo);
    pgMyMemo = page(QStringLiteral("pgMyMemo"), lvMemos);
    nbcMemo->addWidget(pgMyCoordinate);
    nbcMemo->addWidget(pgMyMemo);
    spMemo = new TZqSplitter(centre);
    spMemo->setObjectName(QStringLiteral("spMemo"));
    spMemo->resize(spMemo->width(), 4);
    spMemo->hide(); // shown with the memo pane at sign-in
    tvBuddy = new QTreeWidget(centre);
    tvBuddy->setObjectName(QStringLiteral("tvBuddy"));
    tvBuddy->setHeaderHidden(true);
    // The starting width, replaced by a stored width above 1 and possibly changed again by
    // fitContactPane.
    tvBuddy->resize(100, tvBuddy->height());
    spBuddyTree = new TZqSplitter(centre);
    spBuddyTree->setObjectName(QStringLiteral("spBuddyTree"));
    spBuddyTree->resize(4, spBuddyTree->height());

    auto* console = new QWidget(centre);
    auto* consoleLayout = new QVBoxLayout(console);
    consoleLayout->setContentsMargins(0, 0, 0, 0);
    consoleLayout->setSpacing(0);
    // The tab bar and the page stack are separate widgets with no built-in link; tsConsoleChange
    // is told when the tab changes.
    tsConsole = tabSet(QStringLiteral("tsConsole"), console);
    nbcConsole = new QStackedWidget(console);
    nbcConsole->setObjectName(QStringLiteral("nbcConsole"));
    tvFavourite = new QTreeWidget(nbcConsole);
    tvFavourite->setObjectName(QStringLiteral("tvFavourite"));
    tvFavourite->setHeaderHidden(true);
    pgFavourite = page(QStringLiteral("pgFavourite"), tvFavourite);
    lvChangesHistory = listView(QStringLiteral("lvChangesHistory"), nbcConsole);
    pgHistory = page(QStringLiteral("pgHistory"), lvChangesHistory);

    pgProjects = new QWidget;
    pgProjects->setObjectName(QStringLiteral("pgProjects"));
    auto* projects = new QVBoxLayout(pgProjects);
    projects->setContentsMargins(0, 0, 0, 0);
    projects->setSpacing(2);
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(2);
    toolbar->addWidget(new QLabel(QStringLiteral("Rows :"), pgProjects));
    seRows = new QSpinBox(pgProjects);
    seRows->setObjectName(QStringLiteral("seRows"));
    // The spin box clamps to this range, so a row count read from it is at least 1.
    seRows->setRange(1, 9999);
    toolbar->addWidget(seRows);
    cbPages = new QComboBox(pgProjects);
    cbPages->setObjectName(QStringLiteral("cbPages"));
    // Wide enough for "999/999" however narrow the console.
    cbPages->setMinimumContentsLength(7);
    // The size hint now comes from the length set above and not from the entries, so refilling the
    // box does not shift the row.
    cbPages->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    toolbar->addWidget(cbPages, 1);
    btnJumpBackPage = toolButton(QStringLiteral("<<"), QStringLiteral("-5"), pgProjects);
    btnPrevPage = toolButton(QStringLiteral("<"), QStringLiteral("-1"), pgProjects);
    btnNextPage = toolButton(QStringLiteral(">"), QStringLiteral("+1"), pgProjects);
    btnJumpForwardPage = toolButton(QStringLiteral(">>"), QStringLiteral("+5"), pgProjects);
    btnReloadPrjList
        = toolButton(QString(QChar(0x21BB)), QStringLiteral("Reload Project List"), pgProjects);
    // The page buttons go under the page box, which the narrow console would cut otherwise.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    for (QToolButton* button :
        { btnJumpBackPage, btnPrevPage, btnNextPage, btnJumpForwardPage, btnReloadPrjList }) {
        buttons->addWidget(button);
    }
    // Takes up the leftover width, so the buttons stay at the left instead of spreading out.
    buttons->addStretch(1);
    projects->addLayout(toolbar);
    projects->addLayout(buttons);
    lvPrjList = listView(QStringLiteral("lvPrjList"), pgProjects);
    // listView hides the header; this list needs it, because its column widths can be dragged and
    // are kept between runs. The two columns match the loops over PrjColumnWidths in
    // applyPaneSizes and keepPaneSizes.
    lvPrjList->setHeaderHidden(false);
    lvPrjList->setColumnCount(2);
    lvPrjList->setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Status") });
    projects->addWidget(lvPrjList, 1);
    // Page indexes follow this order: favourites 0, history 1, projects 2. Code that selects pages
    // by number depends on it.
    nbcConsole->addWidget(pgFavourite);
    nbcConsole->addWidget(pgHistory);
    nbcConsole->addWidget(pgProjects);
    consoleLayout->addWidget(tsConsole);
    consoleLayout->addWidget(nbcConsole, 1);

    // Listed from the outer edge inwards: tabs, memo pane and splitter at the bottom, then tree
    // and splitter at the left, and the console for the remaining space. A splitter follows its
    // pane so that it lies on the pane's inner edge.
    docks->addWidget(tsCoordinate, plat::alBottom);
    docks->addWidget(nbcMemo, plat::alBottom);
    docks->addWidget(spMemo, plat::alBottom);
    docks->addWidget(tvBuddy, plat::alLeft);
    docks->addWidget(spBuddyTree, plat::alLeft);
    docks->addWidget(console, plat::alClient);
    // Each splitter is told the side its pane is docked on and which pane it works on. The
    // collapsing and the restore sizes used further down rely on this pairing.
    spMemo->SetAlign(plat::alBottom);
    spMemo->SetActiveControl(nbcMemo);
    spBuddyTree->SetAlign(plat::alLeft);
    spBuddyTree->SetActiveControl(tvBuddy);
    // Names that come or change later widen the pane too, once per pass of the loop.
    const auto queueContactFit = [this] {
        // exchange returns the old flag while setting it, so the first change queues a fit and
        // later ones find it already queued. When 200 names arrive in one go, 200 signals lead to
        // one fit.
        if (!std::exchange(contactFitQueued_, true)) {
            QTimer::singleShot(0, this, [this] {
                // Cleared before the fit, so a change that comes up during it can queue another
                // pass instead of being lost.
                contactFitQueued_ = false;
                // With the sign-in page in front nothing is measured, and the request is dropped
                // rather than kept; the fit at sign-in makes up for it.
                if (nbcMain->currentWidget() == pgBody) {
                    fitContactPane();
                }
            });
        }
    };
    // rowsInserted covers new contacts at whatever depth of the tree, and dataChanged covers names
    // edited in place.
    connect(tvBuddy->model(), &QAbstractItemModel::rowsInserted, this, queueContactFit);
    connect(tvBuddy->model(), &QAbstractItemModel::dataChanged, this, queueContactFit);
    layout->addWidget(centre, 1);

    // An ordinary child of the body page, so it disappears along with the body while the sign-in
    // page is shown.
    sbMain = new QStatusBar(pgBody);
    layout->addWidget(sbMain);
    nbcMain->addWidget(pgBody);
    // Called after the other children of pgBody exist, because a newly created child is stacked
    // above its earlier siblings; the panel has to cover them.
    buildOpenedWinsPanel();

    connect(btnGo, &QToolButton::clicked, this, &TfrmMain::cbAddressKeyEnter);
    // currentChanged also fires when code changes the tab, when the first tab is added, and with
    // -1 when the last one goes, so these slots must cope with more than user clicks.
    connect(tsConsole, &QTabBar::currentChanged, this, &TfrmMain::tsConsoleChange);
    connect(tsCoordinate, &QTabBar::currentChanged, this, &TfrmMain::tsCoordinateChange);
    connect(btnOpenedDetailView, &QToolButton::clicked, this, &TfrmMain::btnOpenedDetailViewClick);
    connect(
        btnOpenCoordinateView, &QToolButton::clicked, this, &TfrmMain::btnOpenCoordinateViewClick);
    connect(btnOpenSearchView, &QToolButton::clicked, this, [this] { OpenSearchView(); });
}

void TfrmMain::buildOpenedWinsPanel() {
    // Floats over the body under its button, in front of everything else.
    pnlOpenedWins = new QFrame(pgBody);
    pnlOpenedWins->setObjectName(QStringLiteral("pnlOpenedWins"));
    // The cast is valid because the object was created as a QFrame just above.
    static_cast<QFrame*>(pnlOpenedWins)->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(pnlOpenedWins);
    layout->setContentsMargins(1, 1, 1, 1);
    lvOpenedWins = new QListWidget(pnlOpenedWins);
    lvOpenedWins->setObjectName(QStringLiteral("lvOpenedWins"));
    lvOpenedWins->setToolTip(QStringLiteral("Press Enter or Click to be active"));
    // Without this policy the list does not emit customContextMenuRequested, and the menu
    // connected below would not open.
    lvOpenedWins->setContextMenuPolicy(Qt::CustomContextMenu);
    lvOpenedWins->installEventFilter(this);
    layout->addWidget(lvOpenedWins);
    // An explicit hide keeps the panel closed when pgBody is first shown.
    pnlOpenedWins->hide();

    pmOpenedWins = new QMenu(this);
    piCloseOpenedWin = pmOpenedWins->addAction(QStringLiteral("Close"));
    piCloseAllOpenedWins = pmOpenedWins->addAction(QStringLiteral("Close All"));
    // popup returns at once, unlike exec; the choice arrives later through the triggered signals
    // of the two actions.
    connect(lvOpenedWins, &QListWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { pmOpenedWins->popup(lvOpenedWins->mapToGlobal(at)); });
    // itemClicked comes from the mouse. Key presses on the list go through the event filter
    // installed above.
    connect(lvOpenedWins, &QListWidget::itemClicked, this, &TfrmMain::lvOpenedWinsActivate);
    connect(piCloseOpenedWin, &QAction::triggered, this, &TfrmMain::piCloseOpenedWinClick);
    connect(piCloseAllOpenedWins, &QAction::triggered, this, &TfrmMain::CloseAllDetailViews);
}

// Copies the stored sizes into the panes. A width or height of 0 or 1 counts as not stored and
// leaves the built size: BuddyWidth 0 keeps the tree at 100, while 180 makes it 180. MemoVisible
// is not applied here.
void TfrmMain::applyPaneSizes() {
    const TPositionConfig& positions = *PositionConfig;
    for (int i = 0; i < 2; ++i) {
        lvPrjList->setColumnWidth(i, positions.PrjColumnWidths[i]);
    }
    if (positions.BuddyWidth > 1) {
        tvBuddy->resize(positions.BuddyWidth, tvBuddy->height());
    }
    // Collapsing comes after the resize, so the stored width is already in the pane when the
    // splitter folds it. keepPaneSizes later asks the splitter for the size to restore.
    if (!positions.BuddyVisible) {
        spBuddyTree->Collapse();
    }
    if (positions.MemoHeight > 1) {
        nbcMemo->resize(nbcMemo->width(), positions.MemoHeight);
    }
}

// At every sign-in, and as names come, an open contact pane shows its names whole.
void TfrmMain::fitContactPane() {
    // A contact pane that was closed stays closed; giving it a width here would work against the
    // splitter.
    if (spBuddyTree->Collapsed()) {
        return;
    }
    // The view hides the item views' public size of a column.
    const int names = static_cast<const QAbstractItemView*>(tvBuddy)->sizeHintForColumn(0)
        + 2 * tvBuddy->frameWidth() + 4;
    const int width = ContactPaneWidth(tvBuddy->width(), names, pgBody->width());
    // An unchanged width skips the resize and the new layout pass, which matters because this runs
    // again as names come in.
    if (width != tvBuddy->width()) {
        tvBuddy->resize(width, tvBuddy->height());
        if (QWidget* centre = tvBuddy->parentWidget()) {
            // The splitter and the console are placed next to the tree, so they have to be
            // arranged again once its width changes.
            plat::Realign(centre);
        }
    }
}

// The reverse of applyPaneSizes: it updates PositionConfig in memory and leaves writing it out to
// others.
void TfrmMain::keepPaneSizes() {
    TPositionConfig& positions = *PositionConfig;
    for (int i = 0; i < 2; ++i) {
        positions.PrjColumnWidths[i] = lvPrjList->columnWidth(i);
    }
    positions.BuddyVisible = !spBuddyTree->Collapsed();
    // A collapsed pane's current width says nothing about the size wanted when open, so the
    // splitter's restore size is kept instead. The pane can then reopen at its former width in a
    // later run.
    positions.BuddyWidth = spBuddyTree->Collapsed() ? spBuddyTree->RestoreSize() : tvBuddy->width();
    // A memo pane never shown this run keeps the sizes it was loaded with.
    if (!spMemo->isHidden()) {
        positions.MemoVisible = !spMemo->Collapsed();
        positions.MemoHeight = spMemo->Collapsed() ? spMemo->RestoreSize() : nbcMemo->height();
    }
}

// Fills the menu bar and the tray menu. Commands present in both have two separate actions, joined
// to the same handler in the loops below; a new shared command needs adding to both menus and to a
// loop.
void TfrmMain::buildMenus() {
    QMenu* file = mainMenu->addMenu(QStringLiteral("&File"));
    mnLogout = file->addAction(QStringLiteral("&Logout"));
    mnAvailable = file->addAction(QStringLiteral("Available"));
    mnAway = file->addAction(QStringLiteral("Away"));
    file->addSeparator();
    mnExit = file->addAction(QStringLiteral("&Exit"));
    QMenu* tools = mainMenu->addMenu(QStringLiteral("&Tools"));
    mnRegistColors = tools->addAction(QStringLiteral("Regist &Colors..."));
    mnOptions = tools->addAction(QStringLiteral("&Options..."));
    QMenu* help = mainMenu->addMenu(QStringLiteral("&Help"));
    mnHelp = help->addAction(QStringLiteral("Help"));
    mnAbout = help->addAction(QStringLiteral("About"));

    trayMenu = new QMenu(this);
    trShow = trayMenu->addAction(QStringLiteral("Show"));
    trayMenu->addSeparator();
    trLogout = trayMenu->addAction(QStringLiteral("Logout"));
    trAvailable = trayMenu->addAction(QStringLiteral("Available"));
    trAway = trayMenu->addAction(QStringLiteral("Away"));
    trayMenu->addSeparator();
    trExit = trayMenu->addAction(QStringLiteral("Exit"));

    // Makes a handler for a given presence state. The state is captured by value because the
    // parameter is gone when the action fires, while mainSock_ is read through this at that later
    // moment. Available sends 3 and Away sends 4.
    const auto presence
        = [this](uint8_t state) { return [this, state] { mainSock_->ChangePresence(state); }; };
    for (QAction* action : { mnLogout, trLogout }) {
        connect(action, &QAction::triggered, this, &TfrmMain::LogoutClick);
    }
    for (QAction* action : { mnAvailable, trAvailable }) {
        connect(action, &QAction::triggered, this, presence(3));
    }
    for (QAction* action : { mnAway, trAway }) {
        connect(action, &QAction::triggered, this, presence(4));
    }
    for (QAction* action : { mnExit, trExit }) {
        connect(action, &QAction::triggered, this, &TfrmMain::ExitClick);
    }
    connect(trShow, &QAction::triggered, this, &TfrmMain::RestoreFromTray);
    connect(mnRegistColors, &QAction::triggered, this, [this] {
        // The menu can be used while there are no controllers; the command then does nothing.
        if (controllers_ != nullptr) {
            controllers_->ShowUserColors();
        }
    });
    connect(mnOptions, &QAction::triggered, this, [this] { ShowOptionsPage(0); });
    connect(mnAbout, &QAction::triggered, this, [this] {
        // The box lives on the stack: exec blocks until it is closed, and it is destroyed on
        // leaving the lambda.
        TAboutBox box(this);
        box.exec();
    });
}
