/*
 * Builds the widgets of the advanced search dialog and fits them to its mode. buildControls stacks
 * three panels of fixed height: container criteria, log criteria and buttons. Each panel builder
 * creates its widgets, stores them in the dialog's public pointers and returns the panel, with Qt
 * parents owning everything. ApplyMode then enables, hides and resizes what exists, so it has to
 * run after buildControls. No signals are connected and no option values are loaded in these
 * methods.
 */
#include "client/tasks/srcAdvSearch.h"

#include "client/tasks/srcPermissionFrame.h"
#include "client/tasks/srcTaskGantDate.h"
#include "client/tasks/srcTaskIcons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// ApplyMode adds these three heights up to get the dialog's own height, so a panel that needs more
// room is changed here and nowhere else.
constexpr int TaskPanelHeight = 460;
constexpr int LogPanelHeight = 250;
constexpr int ButtonPanelHeight = 40;

// The position in this array becomes the combo box index, for example 0 for "anytime" and 3 for
// "last Day". Both the container and the log combo use it, so inserting or reordering entries
// shifts the indexes of both.
const char* const ChangedKinds[] = { "anytime", "last hour", "last 12 hours", "last Day",
    "past 2 Days", "past 3 Days", "past 7 Days", "past 30 Days" };

// Without wrapping, each typed line stays one line on screen and long ones scroll sideways. Tab
// moves on to the next field instead of inserting a tab character into the text.
QPlainTextEdit* memo(QWidget* parent, const char* hint) {
    auto* m = new QPlainTextEdit(parent);
    m->setToolTip(QString::fromLatin1(hint));
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setTabChangesFocus(true);
    return m;
}

QComboBox* kindBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const char* kind : ChangedKinds) {
        box->addItem(QString::fromLatin1(kind));
    }
    return box;
}

// Shows the day, a short month name and a two-digit year, as in 05/Mar/24. The format affects only
// the display; the widget still holds a full date.
QDateEdit* picker(QWidget* parent) {
    auto* p = new QDateEdit(parent);
    p->setDisplayFormat(QStringLiteral("dd/MMM/yy"));
    p->setCalendarPopup(true);
    return p;
}

QLabel* label(QWidget* parent, const char* text) {
    return new QLabel(QString::fromLatin1(text), parent);
}

QPushButton* meButton(QWidget* parent) {
    auto* b = new QPushButton(QStringLiteral("me"), parent);
    b->setToolTip(QStringLiteral("${me}"));
    return b;
}

} // namespace

// The zero margins and spacing matter: ApplyMode sets the dialog height to the bare sum of the
// panel heights, so any gap added here would have to be added there too. The panels appear from
// top to bottom in the order they are added.
void TfrmAdvSearch::buildControls() {
    setWindowTitle(QStringLiteral("Advanced Search"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlTask = buildTaskPanel();
    pnlTaskLog = buildLogPanel();
    pnlButtons = buildButtonPanel();
    pnlTask->setFixedHeight(TaskPanelHeight);
    pnlTaskLog->setFixedHeight(LogPanelHeight);
    pnlButtons->setFixedHeight(ButtonPanelHeight);
    layout->addWidget(pnlTask);
    layout->addWidget(pnlTaskLog);
    layout->addWidget(pnlButtons);
}

// Lays the panel out in three columns: names and projects on the left, flags, dates and people in
// the middle, icons and types on the right. The column layouts start without a parent and get
// their owner when they are added to the grid.
QWidget* TfrmAdvSearch::buildTaskPanel() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    const char* const nameHint = "Please insert container name keywords to search";

    auto* left = new QVBoxLayout;
    left->addWidget(label(panel, "Container"));
    memTaskName = memo(panel, nameHint);
    left->addWidget(memTaskName);
    lblParentTask = label(panel, "Parent Container");
    left->addWidget(lblParentTask);
    memParentName = memo(panel, nameHint);
    left->addWidget(memParentName);

    pcProject = new QTabWidget(panel);
    // The user can't switch pages, as the tab bar is hidden. ApplyMode picks the page: the keyword
    // page for amCoordinate, the project list for the other modes.
    pcProject->tabBar()->hide();
    tabPrjList = new QWidget(pcProject);
    auto* listLayout = new QVBoxLayout(tabPrjList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(label(tabPrjList, "Project"));
    lvProjects = new QTreeWidget(tabPrjList);
    lvProjects->setRootIsDecorated(false);
    lvProjects->setColumnCount(2);
    lvProjects->setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("State") });
    // A plain click toggles one row and leaves the others selected, so several projects can be
    // chosen without holding a key.
    lvProjects->setSelectionMode(QAbstractItemView::MultiSelection);
    listLayout->addWidget(lvProjects);
    chkAllPrj = new QCheckBox(QStringLiteral("Select All"), tabPrjList);
    listLayout->addWidget(chkAllPrj);
    pcProject->addTab(tabPrjList, QStringLiteral("Project"));
    tabPrjNames = new QWidget(pcProject);
    auto* namesLayout = new QVBoxLayout(tabPrjNames);
    namesLayout->setContentsMargins(0, 0, 0, 0);
    namesLayout->addWidget(label(tabPrjNames, "Project"));
    memPrjNames = memo(tabPrjNames, "Please insert project name keywords to search");
    namesLayout->addWidget(memPrjNames);
    pcProject->addTab(tabPrjNames, QStringLiteral("Project"));
    // The stretch of 1 gives the project pages the spare height of this column.
    left->addWidget(pcProject, 1);
    grid->addLayout(left, 0, 0, 3, 1);

    auto* middle = new QVBoxLayout;
    auto* flags = new QHBoxLayout;
    chkShowSub = new QCheckBox(QStringLiteral("Show Sub Containers"), panel);
    chkUnread = new QCheckBox(QStringLiteral("Unread Changes"), panel);
    flags->addWidget(chkShowSub);
    flags->addWidget(chkUnread);
    middle->addLayout(flags);
    // The frame comes from outside this method, so it is moved under the panel rather than
    // created. From then on the panel deletes it along with its other children.
    frPermission->setParent(panel);
    middle->addWidget(frPermission);
    frTaskGantDate = new TfrTaskGantDate(panel);
    middle->addWidget(frTaskGantDate);
    auto* changed = new QGridLayout;
    rdoTask1 = new QRadioButton(QStringLiteral("Changed :"), panel);
    cmbTask = kindBox(panel);
    rdoTask2 = new QRadioButton(QStringLiteral("Changed between "), panel);
    dtpTaskStart = picker(panel);
    dtpTaskEnd = picker(panel);
    changed->addWidget(rdoTask1, 0, 0);
    changed->addWidget(cmbTask, 0, 1, 1, 2);
    changed->addWidget(rdoTask2, 1, 0);
    changed->addWidget(dtpTaskStart, 1, 1);
    changed->addWidget(dtpTaskEnd, 1, 2);
    middle->addLayout(changed);
    auto* people = new QGridLayout;
    people->addWidget(label(panel, "Owner ID"), 0, 0);
    btnAddMeOwner = meButton(panel);
    people->addWidget(btnAddMeOwner, 0, 1);
    memTaskOwner = memo(panel, "");
    people->addWidget(memTaskOwner, 1, 0, 1, 2);
    lblCoordinator = label(panel, "Coordinator ID");
    people->addWidget(lblCoordinator, 0, 2);
    btnAddMeCoordinator = meButton(panel);
    people->addWidget(btnAddMeCoordinator, 0, 3);
    memTaskCoordinator = memo(panel, "");
    people->addWidget(memTaskCoordinator, 1, 2, 1, 2);
    middle->addLayout(people, 1);
    grid->addLayout(middle, 0, 1, 3, 1);

    auto* right = new QVBoxLayout;
    auto* iconKinds = new QHBoxLayout;
    rdoStatusIcon = new QRadioButton(QStringLiteral("Status"), panel);
    rdoSupportIcon = new QRadioButton(QStringLiteral("Supportive"), panel);
    iconKinds->addWidget(rdoStatusIcon);
    iconKinds->addWidget(rdoSupportIcon);
    right->addLayout(iconKinds);
    frIconsTask = new TfrTaskIcons(panel);
    right->addWidget(frIconsTask);
    auto* virtuals = new QHBoxLayout;
    // Radio buttons under the same parent exclude each other by default. This extra widget gives
    // the three virtual choices a parent of their own, so picking one doesn't clear a date or icon
    // choice, and they need no button group.
    auto* virtualGroup = new QWidget(panel);
    virtualGroup->setLayout(virtuals);
    virtuals->setContentsMargins(0, 0, 0, 0);
    virtuals->addWidget(label(virtualGroup, "Virtual :"));
    rdoVirtualNone = new QRadioButton(QStringLiteral("None"), virtualGroup);
    rdoVirtualOnly = new QRadioButton(QStringLiteral("Only"), virtualGroup);
    rdoVirtualAny = new QRadioButton(QStringLiteral("Any"), virtualGroup);
    virtuals->addWidget(rdoVirtualNone);
    virtuals->addWidget(rdoVirtualOnly);
    virtuals->addWidget(rdoVirtualAny);
    right->addWidget(virtualGroup);
    auto* classHead = new QHBoxLayout;
    lblTaskClassID = label(panel, "Type :");
    btnToggleClassID = new QPushButton(QStringLiteral("Toggle"), panel);
    classHead->addWidget(lblTaskClassID);
    classHead->addStretch();
    classHead->addWidget(btnToggleClassID);
    right->addLayout(classHead);
    lvClassID = new QTreeWidget(panel);
    lvClassID->setRootIsDecorated(false);
    lvClassID->setColumnCount(2);
    lvClassID->header()->hide();
    // Rows can't be highlighted, so the list's selection stays empty and says nothing about which
    // types are chosen.
    lvClassID->setSelectionMode(QAbstractItemView::NoSelection);
    right->addWidget(lvClassID, 1);
    grid->addLayout(right, 0, 2, 3, 1);

    // Radio buttons of one panel would otherwise exclude each other across groups.
    for (auto pair : { std::pair { rdoTask1, rdoTask2 }, std::pair { rdoStatusIcon, rdoSupportIcon } }) {
        // A button group is exclusive by default, so each pair gets its own choice. With the panel
        // as parent, the group is deleted together with it.
        auto* group = new QButtonGroup(panel);
        group->addButton(pair.first);
        group->addButton(pair.second);
    }
    return panel;
}

// Uses the same helpers as the task panel, so the combo entries and date format match. Several
// cells span rows or columns; moving a widget means checking the spans around it.
QWidget* TfrmAdvSearch::buildLogPanel() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    auto* title = label(panel, "Log");
    // font() returns a copy, so the bold version has to be set back on the label to show.
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    grid->addWidget(title, 0, 0);

    grid->addWidget(label(panel, "Author ID :"), 1, 0);
    memLogAuthor = memo(panel, "");
    grid->addWidget(memLogAuthor, 1, 1, 2, 1);
    btnAddMeLogAuthor = meButton(panel);
    grid->addWidget(btnAddMeLogAuthor, 1, 2);
    chkUseLogNo = new QCheckBox(QStringLiteral("No :"), panel);
    seLogNo = new QSpinBox(panel);
    // The range runs from 1 to the largest 32-bit signed value. Since the box can't hold 0, it
    // can't express "no number" by itself; the check box beside it is there for that.
    seLogNo->setRange(1, 2147483647);
    grid->addWidget(chkUseLogNo, 3, 0);
    grid->addWidget(seLogNo, 3, 1);

    // As with the virtual choices above, a separate parent makes the two date radio buttons
    // exclude only each other.
    auto* dates = new QWidget(panel);
    auto* datesGrid = new QGridLayout(dates);
    datesGrid->setContentsMargins(0, 0, 0, 0);
    datesGrid->addWidget(label(dates, "Dates :"), 0, 0);
    rdoLog1 = new QRadioButton(QStringLiteral("posts written :"), dates);
    cmbLog = kindBox(dates);
    rdoLog2 = new QRadioButton(QStringLiteral("posts written between"), dates);
    dtpLogStart = picker(dates);
    dtpLogEnd = picker(dates);
    datesGrid->addWidget(rdoLog1, 0, 1);
    datesGrid->addWidget(cmbLog, 0, 2, 1, 3);
    datesGrid->addWidget(rdoLog2, 1, 1);
    datesGrid->addWidget(dtpLogStart, 1, 2);
    datesGrid->addWidget(label(dates, "and"), 1, 3);
    datesGrid->addWidget(dtpLogEnd, 1, 4);
    grid->addWidget(dates, 4, 0, 1, 3);

    grid->addWidget(label(panel, "Keywords :"), 1, 3);
    cmbKeyType = new QComboBox(panel);
    cmbKeyType->addItems(
        { QStringLiteral("Title"), QStringLiteral("Body"), QStringLiteral("Title+Body") });
    grid->addWidget(cmbKeyType, 1, 4);
    memLogKeyword = memo(panel, "Please insert keywords ");
    grid->addWidget(memLogKeyword, 2, 3, 2, 2);
    grid->addWidget(label(panel, "Priority :"), 4, 3);
    frIconsLog = new TfrTaskIcons(panel);
    grid->addWidget(frIconsLog, 4, 4);
    return panel;
}

QWidget* TfrmAdvSearch::buildButtonPanel() {
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    btnClear = new QPushButton(QStringLiteral("Clear"), panel);
    btnOK = new QPushButton(QStringLiteral("OK"), panel);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), panel);
    // Enter presses OK from most fields, but the multi-line edits take the key themselves and
    // start a new line.
    btnOK->setDefault(true);
    row->addWidget(btnClear);
    // The stretch keeps Clear at the left edge and pushes OK and Cancel to the right.
    row->addStretch();
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    return panel;
}

// Reads mode_ and sets each affected widget both ways, on or off, so the outcome doesn't depend on
// an earlier state. The widgets must already exist.
void TfrmAdvSearch::ApplyMode() {
    const bool coordinate = mode_ == amCoordinate;
    rdoSupportIcon->setEnabled(!coordinate);
    lblParentTask->setEnabled(!coordinate);
    memParentName->setEnabled(!coordinate);
    // Grey like a button face while it takes no input.
    QPalette palette = memParentName->palette();
    // Setting a colour without naming a colour group changes all groups, the disabled one
    // included. That is why the edit takes on these colours even while it is disabled.
    palette.setColor(QPalette::Base,
        coordinate ? palette.color(QPalette::Button) : QColor(Qt::white));
    palette.setColor(QPalette::Text, coordinate ? QColor(Qt::gray) : QColor(Qt::black));
    memParentName->setPalette(palette);
    chkShowSub->setEnabled(!coordinate);
    frPermission->SetFrameEnabled(!coordinate);
    pcProject->setCurrentWidget(coordinate ? tabPrjNames : tabPrjList);
    const bool logOnly = mode_ == amLog;
    pnlTask->setVisible(!logOnly);
    // With both panels the height is 250 + 40 + 460 = 750. For amLog the task panel is hidden and
    // its 460 drops out, leaving 290; otherwise the fixed height would leave a gap.
    setFixedHeight(LogPanelHeight + ButtonPanelHeight + (logOnly ? 0 : TaskPanelHeight));
}
