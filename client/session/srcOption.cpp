/*
 * Builds the options dialog with its six pages and moves the settings between its controls and
 * TClientConfig. The constructor builds the pages, widens them to fit their captions, connects the
 * signals and then loads each page through its Load method. Edits stay in the controls until OK
 * runs the Save methods; the exception is LastFolder, which a folder choice stores at once.
 * Changes that concern the running program, such as another server or new Gantt options, go
 * through TOptionSession. ShowOptions creates the dialog, opens it at a page and frees it.
 */
#include "client/session/srcOption.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcMyModalForm.h"
#include "foundation/Unit_FileDir.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/Autostart.h"
#include "platform/core/Synchronize.h"
#include "platform/ui/DropDownList.h"
#include "platform/ui/PageControlEx.h"
#include "platform/ui/Sound.h"
#include "platform/core/UserFolders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>

namespace {

// A short string of "Client.cfg" holds at most this many bytes; a longer path would be cut.
constexpr size_t MaxSettingPath = 255;

// This order is shared: the constructor's page array must match it, and the page number given to
// ShowOptions counts in it.
const char* const PageNames[6]
    = { "General", "Alerts", "Project Log", "Gantt Chart", "Repository", "Connect" };

QString Text(const char* text) {
    return QString::fromLatin1(text);
}

// Labels and check boxes take the width their text needs in the font at hand, and what
// follows them on a line is placed after them, so that no caption is cut.
QLabel* label(const char* text, QWidget* parent, int x, int y) {
    auto* l = new QLabel(Text(text), parent);
    l->setTextFormat(Qt::PlainText);
    l->move(x, y);
    l->resize(l->sizeHint().width(), 17);
    return l;
}

QCheckBox* checkBox(const char* text, QWidget* parent, int x, int y) {
    auto* c = new QCheckBox(Text(text), parent);
    c->move(x, y);
    c->resize(c->sizeHint().width(), 17);
    return c;
}

// Where a control after this one on its line starts.
int after(const QWidget* w) {
    // QRect::right() is the last column inside the widget, so adding 5 leaves a gap of 4. A box at
    // x 24 with width 50 ends at 73, and the next control starts at 78.
    return w->geometry().right() + 5;
}

// The range also acts on loading, since setValue pulls a stored value outside it to the nearest
// limit.
QSpinBox* spin(QWidget* parent, int x, int y, int w, int minimum, int maximum) {
    auto* s = new QSpinBox(parent);
    s->setRange(minimum, maximum);
    s->setGeometry(x, y, w, 21);
    return s;
}

QLineEdit* pathBox(QWidget* parent, int x, int y, int w) {
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true); // only its Browse button changes it
    e->setGeometry(x, y, w, 21);
    return e;
}

QPushButton* button(const char* text, QWidget* parent, int x, int y, int w) {
    auto* b = new QPushButton(Text(text), parent);
    b->setGeometry(x, y, w, 23);
    return b;
}

QToolButton* playButton(QWidget* parent, int x, int y) {
    auto* b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_MediaPlay));
    b->setGeometry(x, y, 23, 23);
    return b;
}

// The width equals that of the page control before fitToContents widens both by the same amount.
QGroupBox* heading(const char* text, QWidget* parent, int y, int h) {
    auto* g = new QGroupBox(Text(text), parent);
    g->setGeometry(0, y, 356, h);
    return g;
}

// toStdString gives UTF-8, so a path with accented letters takes more bytes than characters. The
// checks against MaxSettingPath count these bytes.
std::string Path(const QLineEdit* box) {
    return box->text().toStdString();
}

} // namespace

// Rounds to the nearest minute, with an exact half going to the even one: 90 seconds give 2, and
// 150 seconds also give 2. A negative remainder is first made positive by borrowing a minute, so
// -90 becomes -2 with a rest of 30 and stays at -2.
int SecondsToMinutes(int32_t seconds) {
    int64_t minutes = seconds / 60;
    int64_t rest = seconds % 60;
    if (rest < 0) {
        rest += 60;
        --minutes;
    }
    if (rest > 30 || (rest == 30 && (minutes & 1) != 0)) {
        ++minutes;
    }
    return static_cast<int>(minutes);
}

TfrmOption::TfrmOption(QWidget* parent, TClientConfig& config, TOptionSession& session)
    : QDialog(parent)
    , config_(config)
    , session_(session)
    , autostart_(std::make_unique<plat::AutostartEntry>("Vantorelle")) {
    // Message boxes, the file dialog and the folder dialog are called through members, so they can
    // be replaced without changing the handlers that use them.
    MessageBox = ShowMessageBox;
    // A cancelled dialog gives an empty string, which the browse handlers take as "leave the
    // setting alone".
    RunFileDialog = [](QFileDialog& dialog) {
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
            ? dialog.selectedFiles().constFirst()
            : QString();
    };
    BrowseFolder = [this](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(this, title, start);
    };

    setWindowTitle(QStringLiteral("Option"));
    setFixedSize(476, 424);
    // Without the form's own face the captions are set narrower, so that they stay within
    // the pages.
    QFont face(QStringLiteral("Tahoma"), 8);
    // QFontInfo reports the face the system really chose, so a different family name means that
    // Tahoma is not available.
    if (QFontInfo(face).family() != face.family()) {
        face.setFamilies(
            { QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans Narrow") });
        face.setStretch(QFont::SemiCondensed);
    }
    setFont(face);

    lvOption = new QListWidget(this);
    lvOption->setGeometry(8, 8, 96, 372);
    lbTitle = new QLabel(this);
    lbTitle->setGeometry(112, 4, 356, 32);
    lbTitle->setFont(QFont(QStringLiteral("Arial Black"), 16));
    lbTitle->setTextFormat(Qt::PlainText);
    nbcOption = new TPageControlEx(this);
    nbcOption->setGeometry(112, 40, 356, 340);
    pgGeneral = new QWidget;
    pgAlert = new QWidget;
    pgPrjLog = new QWidget;
    pgGant = new QWidget;
    pgRepository = new QWidget;
    pgConnect = new QWidget;
    // Row i of the list opens tab i, so these pages must stand in the order of PageNames.
    QWidget* const pages[6] = { pgGeneral, pgAlert, pgPrjLog, pgGant, pgRepository, pgConnect };
    for (int i = 0; i < 6; ++i) {
        nbcOption->addTab(pages[i], Text(PageNames[i]));
    }
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setGeometry(306, 390, 75, 25);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setGeometry(393, 390, 75, 25);
    od = new QFileDialog(this);
    od->setFileMode(QFileDialog::ExistingFile);
    od->setAcceptMode(QFileDialog::AcceptOpen);

    buildGeneral();
    buildAlerts();
    buildLogRules();
    buildGantt();
    buildRepository();
    buildConnect();
    // Must follow the build methods, because it measures the controls they have placed.
    fitToContents();

    // Connected before FormCreate, whose choice of row 0 sets the first title and page through
    // this signal.
    connect(lvOption, &QListWidget::currentRowChanged, this, &TfrmOption::lvOptionChange);
    connect(btnOk, &QPushButton::clicked, this, &TfrmOption::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TfrmOption::~TfrmOption() = default;

void TfrmOption::buildGeneral() {
    QWidget* page = pgGeneral;
    QGroupBox* general = heading("General Settings", page, 0, 92);
    chkAutoRun = checkBox("Automatically run Vantorelle when I log on to Windows", general, 8, 20);
    label("Show me as Away when my computer has been idle for  ", general, 8, 46);
    // Shown in minutes but stored in seconds; LoadGeneral and SaveGeneral convert.
    seAwayTime = spin(general, 24, 64, 50, 1, 60);
    label("minutes", general, after(seAwayTime), 66);

    QGroupBox* conversation = heading("Conversation", page, 100, 82);
    chkSaveMsgLog = checkBox("Automactically Store Conversation Log", conversation, 8, 20);
    edtMsgLogPath = pathBox(conversation, 8, 46, 260);
    btnMsgLogPath = button("Browse...", conversation, 274, 45, 74);

    QGroupBox* transfer = heading("File Transfer", page, 190, 82);
    label("Store received files in this folder", transfer, 8, 22);
    edtFileTransPath = pathBox(transfer, 8, 46, 260);
    btnTransFilePath = button("Browse...", transfer, 274, 45, 74);

    connect(btnMsgLogPath, &QPushButton::clicked, this, &TfrmOption::btnMsgLogPathClick);
    connect(btnTransFilePath, &QPushButton::clicked, this, &TfrmOption::btnTransFilePathClick);
}

void TfrmOption::fitToContents() {
    // The captions are laid out for a narrower face than the desktop may have: the pages
    // widen until every control stands inside its box with the box's margin.
    constexpr int Margin = 8;
    int widen = 0;
    // The search goes through all levels below the page control, so boxes on hidden tabs count
    // too.
    const QList<QGroupBox*> boxes = nbcOption->findChildren<QGroupBox*>();
    for (const QGroupBox* box : boxes) {
        for (const QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The widest overhang decides for all boxes. A control whose right() is 359 in a box
            // 356 wide needs 359 + 1 + 8 - 356 = 12 more. Starting from 0 means that the dialog
            // never shrinks.
            widen = std::max(widen, child->geometry().right() + 1 + Margin - box->width());
        }
    }
    if (widen == 0) {
        return;
    }
    setFixedSize(width() + widen, height());
    for (QWidget* w : { static_cast<QWidget*>(lbTitle), static_cast<QWidget*>(nbcOption) }) {
        w->resize(w->width() + widen, w->height());
    }
    for (QGroupBox* box : boxes) {
        box->resize(box->width() + widen, box->height());
    }
    // The buttons keep their size and move with the right edge of the dialog.
    for (QPushButton* b : { btnOk, btnCancel }) {
        b->move(b->x() + widen, b->y());
    }
}

void TfrmOption::buildAlerts() {
    QWidget* page = pgAlert;
    // A doubled ampersand shows as one; a single one would mark a shortcut key.
    QGroupBox* favourite = heading("Favourite && Coordinate Alerts", page, 0, 98);
    chkFavouriteAlert = checkBox("Display Alerts for new changes", favourite, 8, 20);
    QLabel* interval = label("Check changes Interval :", favourite, 24, 44);
    seFavouriteInterval = spin(favourite, after(interval), 42, 50, 10, 120);
    label("Minutes", favourite, after(seFavouriteInterval), 44);
    QLabel* top = label("Show top ", favourite, 8, 72);
    // The full integer range lets any stored count be shown and saved back unchanged. The port box
    // on the Connect page does the same.
    seMyTasksCount = spin(favourite, after(top), 70, 56, INT_MIN, INT_MAX);
    label("Coordinate containers on main window", favourite, after(seMyTasksCount), 72);

    QGroupBox* conversation = heading("Conversation Alerts", page, 104, 128);
    chkMsgAlert = checkBox("Display Alerts for incoming conversation", conversation, 8, 20);
    chkMsgSnd = checkBox("Play Sound for incoming conversation", conversation, 8, 40);
    chkSuspendMsgSnd = checkBox(
        "Suspend Sound when the conversation window is in the foreground", conversation, 4, 60);
    label("Sound:", conversation, 8, 94);
    edtMsgSnd = pathBox(conversation, 50, 92, 194);
    btnPlayMsgSnd = playButton(conversation, 248, 91);
    btnBrowseMsgSnd = button("Browse...", conversation, 274, 91, 74);

    QGroupBox* memo = heading("Memo Alarm", page, 238, 76);
    chkMemoAlarm = checkBox("Play Alarm Sound", memo, 8, 20);
    label("Sound:", memo, 8, 46);
    edtAlarmSnd = pathBox(memo, 50, 44, 194);
    btnPlayAlarmSnd = playButton(memo, 248, 43);
    btnBrowseAlarmSnd = button("Browse...", memo, 274, 43, 74);

    connect(btnPlayMsgSnd, &QToolButton::clicked, this, &TfrmOption::btnPlayMsgSndClick);
    connect(btnBrowseMsgSnd, &QPushButton::clicked, this, &TfrmOption::btnBrowseMsgSndClick);
    connect(btnPlayAlarmSnd, &QToolButton::clicked, this, &TfrmOption::btnPlayAlarmSndClick);
    connect(btnBrowseAlarmSnd, &QPushButton::clicked, this, &TfrmOption::btnBrowseAlarmSndClick);
}

void TfrmOption::buildLogRules() {
    QGroupBox* rules = heading("Default Selection Rules", pgPrjLog, 0, 300);
    cmbLogSelRules = new QComboBox(rules);
    cmbLogSelRules->setGeometry(8, 22, 240, 21);
    btnAddLogSelRule = button("Add", rules, 256, 21, 78);
    lvLogSelRules = new QTreeWidget(rules);
    lvLogSelRules->setGeometry(8, 52, 240, 206);
    lvLogSelRules->setRootIsDecorated(false);
    lvLogSelRules->setHeaderLabels({ QStringLiteral("Priority"), QStringLiteral("Rule") });
    lvLogSelRules->header()->setSectionsMovable(false);
    lvLogSelRules->setColumnWidth(0, 56);
    // With single selection the handlers can take the first selected item as the only one.
    lvLogSelRules->setSelectionMode(QAbstractItemView::SingleSelection);
    btnDelLogSelRule = button("Delete", rules, 256, 52, 78);
    btnUpLogSelRule = button("Up", rules, 256, 84, 78);
    btnDownLogSelRule = button("Down", rules, 256, 112, 78);
    btnResetDefaultRules = button("Restore Defaults", rules, 8, 266, 120);

    connect(btnAddLogSelRule, &QPushButton::clicked, this, &TfrmOption::btnAddLogSelRuleClick);
    connect(btnDelLogSelRule, &QPushButton::clicked, this, &TfrmOption::btnDelLogSelRuleClick);
    connect(btnUpLogSelRule, &QPushButton::clicked, this, &TfrmOption::btnUpLogSelRuleClick);
    connect(btnDownLogSelRule, &QPushButton::clicked, this, &TfrmOption::btnDownLogSelRuleClick);
    connect(
        btnResetDefaultRules, &QPushButton::clicked, this, &TfrmOption::btnResetDefaultRulesClick);
}

void TfrmOption::buildGantt() {
    QWidget* page = pgGant;
    QGroupBox* display = heading("Display Settings", page, 0, 92);
    chkGantShowName = checkBox("Show Name", display, 8, 20);
    // The C locale keeps the day and month names in English whatever the system language is. The
    // caption is made once, when the dialog is built.
    const QString today
        = QLocale::c().toString(QDate::currentDate(), QStringLiteral("dd/MMM/yy (ddd)"));
    // Created without a caption because the text is put together at run time; adjustSize then
    // gives the box the width for it.
    chkGantShowToday = checkBox("", display, 8, 42);
    chkGantShowToday->setText(QStringLiteral("Show Today - ") + today);
    chkGantShowToday->adjustSize();
    chkGantColorBar = checkBox("Color Bars", display, 8, 64);

    QGroupBox* save = heading("Auto Save", page, 100, 56);
    chkGantAutoSave = checkBox("Automatically Save every", save, 8, 24);
    // Unlike the other intervals this one is in seconds on both sides, so LoadGantt and SaveGantt
    // do not convert.
    seGantAutoSave = spin(save, after(chkGantAutoSave), 22, 60, 5, 3600);
    label("Seconds", save, after(seGantAutoSave), 24);
}

void TfrmOption::buildRepository() {
    QWidget* page = pgRepository;
    label("Diff Viewer : ", page, 4, 8);
    edtDiffApp = pathBox(page, 4, 28, 264);
    btnBrowseDiffApp = button("Browse...", page, 274, 27, 74);
    label("(The program used for comparing differnent of files)", page, 4, 52);
    chkBackRepoFile = checkBox(
        "Move original file to Recycle Bin when it is deleted or overwritten", page, 4, 84);
    chkRepoDir = checkBox("Automatically Check Directory Changes every", page, 4, 114);
    seRepoDirCheck = spin(page, after(chkRepoDir), 112, 46, 2, 60);
    label("Minutes", page, after(seRepoDirCheck), 114);
    QLabel* transfers = label("Maximum simultaneous Queue transfers : ", page, 4, 146);
    // The upper limit of 10 keeps the value within the uint8_t that SaveRepository casts it to.
    seRepoTransferCount = spin(page, after(transfers), 144, 46, 1, 10);

    connect(btnBrowseDiffApp, &QPushButton::clicked, this, &TfrmOption::btnBrowseDiffAppClick);
}

void TfrmOption::buildConnect() {
    QWidget* page = pgConnect;
    label("Server :", page, 8, 10);
    leServer = new QLineEdit(page);
    leServer->setGeometry(60, 8, 220, 21);
    btnSvrSel = new QToolButton(page);
    btnSvrSel->setArrowType(Qt::DownArrow);
    btnSvrSel->setAutoRaise(true);
    btnSvrSel->setGeometry(280, 8, 21, 21);
    label("Port :", page, 8, 40);
    sePort = spin(page, 60, 38, 80, INT_MIN, INT_MAX);
    btnConnTest = button("Connect Test", page, 60, 72, 100);
    lvSvrList = new QListWidget(page);
    // As wide as the server box and its arrow button together, 220 + 21. The list stays hidden
    // until btnSvrSelClick toggles it.
    lvSvrList->resize(241, 100);
    lvSvrList->hide();

    connect(btnSvrSel, &QToolButton::clicked, this, &TfrmOption::btnSvrSelClick);
    connect(lvSvrList, &QListWidget::itemClicked, this, &TfrmOption::lvSvrListClick);
    connect(btnConnTest, &QPushButton::clicked, this, &TfrmOption::btnConnTestClick);
}

// Fills the page list first, then loads each page once. Nothing is read from the configuration
// again while the dialog is open.
void TfrmOption::FormCreate() {
    for (const char* name : PageNames) {
        lvOption->addItem(Text(name));
    }
    lvOption->setCurrentRow(0);
    LoadGeneral();
    LoadAlerts();
    LoadLogRules();
    LoadGantt();
    LoadRepository();
    LoadConnect();
}

void TfrmOption::FormActivate() {
    lvOption->setFocus();
}

void TfrmOption::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres and sets the focus on the first show only, so a later show event leaves the dialog
    // where the user has moved it.
    if (!shown_) {
        shown_ = true;
        if (const QScreen* screen = this->screen()) {
            move(screen->availableGeometry().center() - rect().center());
        }
        FormActivate();
    }
}

// A row below zero means that the list has no current item; the title and page then stay as they
// are.
void TfrmOption::lvOptionChange() {
    const int row = lvOption->currentRow();
    if (row < 0) {
        return;
    }
    lbTitle->setText(lvOption->item(row)->text());
    nbcOption->setCurrentIndex(row);
}

// The Connect page is saved last, so the other five pages are already in config_ when a changed
// server makes the session move.
void TfrmOption::btnOkClick() {
    QPointer<TfrmOption> self(this);
    SaveGeneral();
    SaveAlerts();
    SaveLogRules();
    SaveGantt();
    SaveRepository();
    SaveConnect();
    if (!self) {
        return; // the sign-out took the window this dialog belonged to
    }
    // Runs after SaveGantt, so config_ already holds the new values when the session is told to
    // apply them.
    session_.ApplyGanttOptions();
    accept();
}

void TfrmOption::LoadGeneral() {
    // The box stays disabled when the start-up entry cannot be written. SaveGeneral then skips it,
    // and autoRunWas_ is not consulted.
    chkAutoRun->setEnabled(false);
    if (autostart_->CanWrite()) {
        chkAutoRun->setEnabled(true);
        autoRunWas_ = autostart_->Exists();
        chkAutoRun->setChecked(autoRunWas_);
    }
    seAwayTime->setValue(SecondsToMinutes(config_.SysAway));
    chkSaveMsgLog->setChecked(config_.SaveMsgLog);
    edtMsgLogPath->setText(QString::fromStdString(config_.MsgLogPath));
    edtFileTransPath->setText(QString::fromStdString(config_.TransFilePath));
}

void TfrmOption::SaveGeneral() {
    // The entry is written or removed only on a change, so one that the user keeps by
    // hand is left alone.
    if (chkAutoRun->isEnabled() && chkAutoRun->isChecked() != autoRunWas_
        && autostart_->CanWrite()) {
        if (chkAutoRun->isChecked()) {
            autostart_->Write(config_.ConfFiles->GetLauncherPath());
        } else {
            autostart_->Remove();
        }
    }
    // Stored seconds that are not whole minutes change here even if the user touched nothing: 90
    // is shown as 2 and written back as 120.
    config_.SysAway = seAwayTime->value() * 60;
    config_.SaveMsgLog = chkSaveMsgLog->isChecked();
    config_.MsgLogPath = Path(edtMsgLogPath);
    config_.TransFilePath = Path(edtFileTransPath);
}

void TfrmOption::LoadAlerts() {
    chkFavouriteAlert->setChecked(config_.FavouriteAlert);
    seFavouriteInterval->setValue(SecondsToMinutes(config_.FavouriteAlertTime));
    seMyTasksCount->setValue(config_.MyTaskCnt);
    chkMsgAlert->setChecked(config_.MsgAlert);
    chkMsgSnd->setChecked(config_.MsgSnd);
    chkSuspendMsgSnd->setChecked(config_.SuspendMsgSnd);
    edtMsgSnd->setText(QString::fromStdString(config_.MsgSndFile));
    chkMemoAlarm->setChecked(config_.ArmSnd);
    edtAlarmSnd->setText(QString::fromStdString(config_.ArmSndFile));
}

void TfrmOption::SaveAlerts() {
    config_.FavouriteAlert = chkFavouriteAlert->isChecked();
    config_.FavouriteAlertTime = seFavouriteInterval->value() * 60;
    // Compared before the next line overwrites the old count. The session is told only after the
    // new one is stored.
    const bool countChanged = config_.MyTaskCnt != seMyTasksCount->value();
    config_.MyTaskCnt = seMyTasksCount->value();
    // Called on each OK, whether or not the interval was changed.
    session_.ResetCheckCounter();
    if (countChanged) {
        session_.ApplyMyTasksCount();
    }
    config_.MsgAlert = chkMsgAlert->isChecked();
    config_.MsgSnd = chkMsgSnd->isChecked();
    config_.SuspendMsgSnd = chkSuspendMsgSnd->isChecked();
    config_.MsgSndFile = Path(edtMsgSnd);
    config_.ArmSnd = chkMemoAlarm->isChecked();
    config_.ArmSndFile = Path(edtAlarmSnd);
}

// The combo box is filled in the order of LogRuleNames, so its index is the rule number that
// btnAddLogSelRuleClick uses. It starts with no choice, which makes the user pick a rule before
// adding one.
void TfrmOption::LoadLogRules() {
    cmbLogSelRules->clear();
    for (const char* name : LogRuleNames) {
        cmbLogSelRules->addItem(Text(name));
    }
    cmbLogSelRules->setCurrentIndex(-1);
    lvLogSelRules->clear();
    for (int position = 0; position < config_.LogRuleCount(); ++position) {
        AddLogRuleRow(config_.GetLogRule(position));
    }
}

// The row order becomes the stored order. Each number comes from the item's data and not from its
// text, so a row without a name is saved as well.
void TfrmOption::SaveLogRules() {
    config_.ClearLogRules();
    for (int row = 0; row < lvLogSelRules->topLevelItemCount(); ++row) {
        config_.AddLogRule(lvLogSelRules->topLevelItem(row)->data(0, Qt::UserRole).toInt());
    }
}

// The values only go into the controls here; the session hears of a change from btnOkClick.
void TfrmOption::LoadGantt() {
    chkGantShowName->setChecked(config_.GantName);
    chkGantShowToday->setChecked(config_.GantToday);
    chkGantColorBar->setChecked(config_.GantColor);
    chkGantAutoSave->setChecked(config_.GantSave);
    seGantAutoSave->setValue(config_.GantSaveTime);
}

void TfrmOption::SaveGantt() {
    config_.GantName = chkGantShowName->isChecked();
    config_.GantToday = chkGantShowToday->isChecked();
    config_.GantColor = chkGantColorBar->isChecked();
    config_.GantSave = chkGantAutoSave->isChecked();
    config_.GantSaveTime = seGantAutoSave->value();
}

void TfrmOption::LoadRepository() {
    edtDiffApp->setText(QString::fromStdString(config_.DiffApp));
    chkBackRepoFile->setChecked(config_.BackRepoFile);
    chkRepoDir->setChecked(config_.ChkRepoDir);
    seRepoDirCheck->setValue(SecondsToMinutes(config_.ChkRepoDirTime));
    seRepoTransferCount->setValue(config_.RepoTransCount);
}

void TfrmOption::SaveRepository() {
    config_.DiffApp = Path(edtDiffApp);
    config_.BackRepoFile = chkBackRepoFile->isChecked();
    config_.ChkRepoDir = chkRepoDir->isChecked();
    // The counterpart of SecondsToMinutes in LoadRepository. The box allows 2 to 60 minutes, so
    // 120 to 3600 seconds are stored.
    config_.ChkRepoDirTime = seRepoDirCheck->value() * 60;
    config_.RepoTransCount = static_cast<uint8_t>(seRepoTransferCount->value());
}

void TfrmOption::LoadConnect() {
    const TConfFiles& files = *config_.ConfFiles;
    // The list joins the program's servers with the user's own, while SaveConnect writes to the
    // user's file only.
    history_.LoadMerged(files.GetAppServersPath(), files.GetUserServersPath());
    lvSvrList->clear();
    for (const std::string& entry : history_.Items()) {
        // Host names are held as ANSI text outside the controls, so they are converted on the way
        // in and out.
        lvSvrList->addItem(plat::AnsiCodec::ToUnicode(entry));
    }
    leServer->setText(plat::AnsiCodec::ToUnicode(config_.Server.Host));
    sePort->setValue(config_.Server.Port);
}

void TfrmOption::SaveConnect() {
    TSvrInfo server;
    server.Host = plat::AnsiCodec::FromUnicode(leServer->text()).value_or("");
    server.Port = sePort->value();
    // Compared with the server the session uses now and not with config_.Server. The same host
    // with another port also counts as a change.
    const TSvrInfo current = session_.MainServer();
    if (server.Host != current.Host || server.Port != current.Port) {
        session_.MoveMainServer(server);
    }
    config_.Server = server;
    history_.AddServer(server.Host, server.Port);
    history_.SaveToFile(config_.ConfFiles->GetUserServersPath());
    config_.ConfFiles->SaveConnectInfo(server.Host, server.Port);
}

// Shared by both folder boxes. Nothing is stored until the length check has passed, so a refused
// folder leaves the box and LastFolder as they were.
void TfrmOption::pickFolder(QLineEdit* box) {
    const QString chosen = BrowseFolder(
        QStringLiteral("Find Directory"), QString::fromStdString(plat::FolderToOffer(config_.LastFolder)));
    if (chosen.isEmpty()) {
        return;
    }
    // The length is checked on the string with its trailing separator, since that is what the box
    // and later the setting receive.
    const std::string folder = AddTrailingBackslash(chosen.toStdString());
    if (folder.size() > MaxSettingPath) {
        invalidFile();
        return;
    }
    // Stored at once, so the next folder dialog starts from here even if the options are
    // cancelled. It keeps the folder as chosen, without the separator added above.
    config_.LastFolder = chosen.toStdString();
    box->setText(QString::fromStdString(folder));
}

void TfrmOption::btnMsgLogPathClick() {
    pickFolder(edtMsgLogPath);
}

void TfrmOption::btnTransFilePathClick() {
    pickFolder(edtFileTransPath);
}

// The one file dialog serves both sounds and the diff program, so each call sets the filter,
// title, suffix and folder anew.
QString TfrmOption::askFile(const QString& filter, const QString& title,
    const QString& defaultSuffix, const QString& start) {
    od->setNameFilter(filter);
    od->setWindowTitle(title);
    od->setDefaultSuffix(defaultSuffix);
    od->setDirectory(start);
    od->selectFile(QString());
    return RunFileDialog(*od);
}

void TfrmOption::invalidFile() {
    MessageBox(QStringLiteral("It may be deleted or may not be a valid file"),
        QString::fromLatin1(CaptionError), MB_ICONSTOP);
}

// Opens in the folder of the present sound. A file that fails the wave check or has too long a
// path is refused, and the old path stays in the box.
void TfrmOption::BrowseSoundFile(QLineEdit* box) {
    const QString chosen
        = askFile(QStringLiteral("Sounds (*.wav)"), QStringLiteral("Browse for sound"),
            QStringLiteral("wav"), QFileInfo(box->text()).absolutePath());
    if (chosen.isEmpty()) {
        return;
    }
    if (!IsWaveFile(chosen) || chosen.toStdString().size() > MaxSettingPath) {
        invalidFile();
        return;
    }
    box->setText(chosen);
}

void TfrmOption::PlaySoundFile(QLineEdit* box) {
    // Checked again although browsing has checked it, because a path loaded from the settings may
    // no longer lead to a sound file.
    if (!IsWaveFile(box->text())) {
        invalidFile();
        return;
    }
    // Kept in a member so that the sound object outlives this call. Playing another one replaces
    // it.
    sound_ = std::make_unique<CSound>(box->text());
    sound_->PlaySoundOnce();
}

void TfrmOption::btnPlayMsgSndClick() {
    PlaySoundFile(edtMsgSnd);
}

void TfrmOption::btnBrowseMsgSndClick() {
    BrowseSoundFile(edtMsgSnd);
}

void TfrmOption::btnPlayAlarmSndClick() {
    PlaySoundFile(edtAlarmSnd);
}

void TfrmOption::btnBrowseAlarmSndClick() {
    BrowseSoundFile(edtAlarmSnd);
}

void TfrmOption::btnBrowseDiffAppClick() {
    // Programs here have no ".exe": any executable file will do.
    const QString chosen = askFile(QStringLiteral("Programs (*)"),
        QStringLiteral("Select diff application"), QString(), QStringLiteral("/usr/bin"));
    if (chosen.isEmpty()) {
        return;
    }
    const QFileInfo file(chosen);
    // A folder can carry the executable permission too, so being a regular file is a separate
    // test.
    if (!file.isFile() || !file.isExecutable() || chosen.toStdString().size() > MaxSettingPath) {
        invalidFile();
        return;
    }
    edtDiffApp->setText(chosen);
}

// Gives the first row with this rule number, or -1. It compares the stored data, so rows without a
// name are found as well.
int TfrmOption::FindLogRule(int rule) const {
    for (int row = 0; row < lvLogSelRules->topLevelItemCount(); ++row) {
        if (lvLogSelRules->topLevelItem(row)->data(0, Qt::UserRole).toInt() == rule) {
            return row;
        }
    }
    return -1;
}

void TfrmOption::AddLogRuleRow(int rule) {
    auto* item = new QTreeWidgetItem(lvLogSelRules);
    // The item's constructor has already added it to the tree, so the count includes this row and
    // the first one is "#1".
    item->setText(0, QStringLiteral("#%1").arg(lvLogSelRules->topLevelItemCount()));
    // A number outside the four rules (a damaged file) keeps a row without a name, so that
    // it is written back as it was read.
    if (rule >= 0 && rule < 4) {
        item->setText(1, Text(LogRuleNames[rule]));
    }
    item->setData(0, Qt::UserRole, rule);
}

// Needed after each removal or move, since the numbers are plain text that does not follow the
// rows.
void TfrmOption::renumberLogRules() {
    for (int row = 0; row < lvLogSelRules->topLevelItemCount(); ++row) {
        lvLogSelRules->topLevelItem(row)->setText(0, QStringLiteral("#%1").arg(row + 1));
    }
}

void TfrmOption::MoveLogRuleRow(int from, int to) {
    QTreeWidgetItem* original = lvLogSelRules->topLevelItem(from);
    QTreeWidgetItem* copy = original->clone();
    // The original is still in the list when the copy goes in, so a move down must aim one row
    // further. With A, B, C, moving A from 0 to 1 inserts at 2 and gives A, B, A, C; deleting the
    // first A leaves B, A, C. A move up needs no correction, because the original then lies below
    // the copy.
    lvLogSelRules->insertTopLevelItem(to > from ? to + 1 : to, copy);
    // The copy becomes the current row, so repeated clicks on Up or Down keep moving the same
    // rule.
    lvLogSelRules->setCurrentItem(copy);
    delete original;
    renumberLogRules();
}

void TfrmOption::btnAddLogSelRuleClick() {
    const int rule = cmbLogSelRules->currentIndex();
    if (rule < 0) {
        MessageBox(
            QStringLiteral("Please Select a Rule"), QString::fromLatin1(CaptionError), MB_ICONSTOP);
        cmbLogSelRules->setFocus();
        return;
    }
    // A rule may appear only once. The new one goes to the end with the lowest place, and the user
    // moves it up from there.
    if (FindLogRule(rule) >= 0) {
        MessageBox(QStringLiteral("You already have a same Rule"),
            QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return;
    }
    AddLogRuleRow(rule);
}

void TfrmOption::btnDelLogSelRuleClick() {
    const QList<QTreeWidgetItem*> selected = lvLogSelRules->selectedItems();
    if (selected.isEmpty()) {
        MessageBox(
            QStringLiteral("Please Select a Rule"), QString::fromLatin1(CaptionError), MB_ICONSTOP);
        lvLogSelRules->setFocus();
        return;
    }
    // Deleting a tree item also takes it out of its tree; the rows below close up and need new
    // numbers.
    delete selected.constFirst();
    renumberLogRules();
}

void TfrmOption::btnUpLogSelRuleClick() {
    const QList<QTreeWidgetItem*> selected = lvLogSelRules->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const int row = lvLogSelRules->indexOfTopLevelItem(selected.constFirst());
    // The top row stays where it is. Without a selection the click is ignored, while Delete shows
    // a message.
    if (row > 0) {
        MoveLogRuleRow(row, row - 1);
    }
}

void TfrmOption::btnDownLogSelRuleClick() {
    const QList<QTreeWidgetItem*> selected = lvLogSelRules->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const int row = lvLogSelRules->indexOfTopLevelItem(selected.constFirst());
    // The last row has nothing below it, so a click on Down leaves it in place.
    if (row + 1 < lvLogSelRules->topLevelItemCount()) {
        MoveLogRuleRow(row, row + 1);
    }
}

// Restores all four rules in number order. This changes only the list, and the configuration
// follows on OK.
void TfrmOption::btnResetDefaultRulesClick() {
    lvLogSelRules->clear();
    for (int rule = 0; rule < 4; ++rule) {
        AddLogRuleRow(rule);
    }
}

void TfrmOption::btnSvrSelClick() {
    ToggleDropDownList(lvSvrList, leServer, btnSvrSel);
}

void TfrmOption::lvSvrListClick() {
    PickHistoryServer();
}

// Splits the chosen entry into host and port and puts them in the two boxes. Like typed values,
// they reach the configuration only on OK.
void TfrmOption::PickHistoryServer() {
    const QListWidgetItem* item = lvSvrList->currentItem();
    if (item == nullptr || !item->isSelected()) {
        return;
    }
    TSvrInfo server;
    ParseHostPort(plat::AnsiCodec::FromUnicode(item->text()).value_or(""), server);
    leServer->setText(plat::AnsiCodec::ToUnicode(server.Host));
    sePort->setValue(server.Port);
    lvSvrList->hide();
}

void TfrmOption::btnConnTestClick() {
    // The boxes are read here, before the thread starts, because widgets may be used only from the
    // GUI thread.
    const QString shownHost = leServer->text();
    const std::string host = plat::AnsiCodec::FromUnicode(shownHost).value_or("");
    const int port = sePort->value();
    // The test may take its whole time-out; the window keeps working meanwhile, and the
    // button cannot start a second one.
    QPointer<TfrmOption> self(this);
    btnConnTest->setEnabled(false);
    // The worker uses this reference and the local copies and never the dialog itself, which may
    // be destroyed while events are pumped.
    const TOptionSession& session = session_; // outlives the dialog
    std::atomic<bool> done { false };
    bool connected = false;
    std::thread worker([&] {
        // An empty host, also the result of text that cannot be converted, counts as a failure
        // without a connection attempt.
        connected = !host.empty() && session.CanConnect(host, port);
        done = true;
    });
    plat::WaitPumping([&] { return done.load(); });
    // The thread refers to locals of this function, so it must end before any return; destroying a
    // thread that was not joined would also end the program. The join makes it sound to read the
    // plain bool connected afterwards.
    worker.join();
    // Comes before the first use of a member, since the dialog may have gone while events were
    // pumped.
    if (!self) {
        return;
    }
    btnConnTest->setEnabled(true);
    if (!isVisible()) {
        return; // closed while the test ran
    }
    if (connected) {
        MessageBox(QStringLiteral("Success connecting Server"), QStringLiteral("Success Connect"),
            MB_ICONINFORMATION);
    } else {
        MessageBox(QStringLiteral("Can not connect Server (%1:%2)").arg(shownHost).arg(port),
            QStringLiteral("Connect Fail"), MB_ICONSTOP);
    }
}

// Blocks until the dialog closes and gives mrOk or mrCancel. A page outside the list leaves the
// first page open, since clearing the selection does not change the current row.
int ShowOptions(QWidget* parent, int page, TOptionSession& session) {
    // The pointer becomes null if the parent destroys the dialog, and the delete at the end then
    // does nothing.
    QPointer<TfrmOption> dialog = new TfrmOption(parent, *ClientConfig, session);
    dialog->lvOption->clearSelection();
    if (page >= 0 && page < dialog->lvOption->count()) {
        dialog->lvOption->setCurrentRow(page);
    }
    const int result = dialog->exec();
    // A sign-out during OK may have taken the parent, and the dialog with it.
    delete dialog.data();
    return result == QDialog::Accepted ? mrOk : mrCancel;
}
