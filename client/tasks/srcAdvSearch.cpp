#include "client/tasks/srcAdvSearch.h"

#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/tasks/srcChangedDateOption.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcPermissionFrame.h"
#include "client/tasks/srcSearchOption.h"
#include "client/tasks/srcSearchPrjList.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcSelectUser.h"
#include "client/tasks/srcTaskGantDate.h"
#include "client/tasks/srcTaskIcons.h"
#include "foundation/Unit_EncDec.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/ImageIndex.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TaskIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int ProjectStateWidth = 70;
constexpr int ClassTickRole = Qt::UserRole + 42;

void fillMemo(QPlainTextEdit& memo, const TStringList& lines, bool unescape) {
    QStringList text;
    for (const std::string& line : lines) {
        text << plat::FromAnsi(unescape ? UnescapePercent(line) : line);
    }
    memo.setPlainText(text.join(QLatin1Char('\n')));
}

// Each line trimmed and lower-cased; empty lines and lines the code page cannot hold are
// left out.
TStringList readMemo(const QPlainTextEdit& memo, bool escape) {
    TStringList lines;
    for (const QString& line : memo.toPlainText().split(QLatin1Char('\n'))) {
        const auto bytes = plat::AnsiCodec::FromUnicode(line.trimmed());
        if (!bytes || bytes->empty()) {
            continue;
        }
        const std::string lower = plat::AnsiLowerCase(*bytes);
        lines.push_back(escape ? EscapePercent(lower) : lower);
    }
    return lines;
}

bool hasLine(const QPlainTextEdit& memo) {
    return !memo.toPlainText().trimmed().isEmpty();
}

std::vector<int> toInts(const std::vector<int32_t>& list) {
    return { list.begin(), list.end() };
}

std::vector<int32_t> selectedIcons(const TfrTaskIcons& frame) {
    std::vector<int> list;
    frame.GetSelectedIcons(list);
    return { list.begin(), list.end() };
}

void paintMemo(QWidget& widget, bool enabled) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, enabled ? QColor(Qt::white) : palette.color(QPalette::Button));
    palette.setColor(QPalette::Text, enabled ? QColor(Qt::black) : QColor(Qt::gray));
    widget.setPalette(palette);
}

} // namespace

TfrmAdvSearch::TfrmAdvSearch(TMyModalParentForm* parentForm, uint8_t mode)
    : TMyModalForm(parentForm)
    , mode_(mode) {
    TCtrlMainServices* services = CtrlMainServices();
    TfrmSelectUser* picker = services ? services->UserPicker() : nullptr;
    const TMessengerTree* users = services ? services->UserList() : nullptr;
    if (!picker || !users) {
        ownUserView_ = std::make_unique<QTreeWidget>();
        ownUsers_ = std::make_unique<TMessengerTree>(*ownUserView_);
        ownPicker_ = std::make_unique<TfrmSelectUser>();
        picker = ownPicker_.get();
        users = ownUsers_.get();
    }
    frPermission = new TfrPermission(*picker, *users, this);
    buildControls();

    images_ = services ? &services->TaskImages() : nullptr;
    if (!images_) {
        ownImages_ = std::make_unique<plat::ImageList>(plat::MakeTaskIconList());
        images_ = ownImages_.get();
    }
    // The name column takes what the state column leaves, also when the list is resized.
    lvProjects->header()->setStretchLastSection(false);
    lvProjects->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvProjects->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    lvProjects->setColumnWidth(1, ProjectStateWidth);
    frIconsTask->Initialize(TfrTaskIcons::StatusPage, images_, true);
    frIconsLog->Initialize(TfrTaskIcons::StatusPage, images_, true);
    taskDates_ = new TChangedDateOption(rdoTask1, rdoTask2, cmbTask, dtpTaskStart, dtpTaskEnd, this);
    logDates_ = new TChangedDateOption(rdoLog1, rdoLog2, cmbLog, dtpLogStart, dtpLogEnd, this);

    connect(rdoStatusIcon, &QRadioButton::clicked, this, [this] { rdoStatusIconClick(); });
    connect(rdoSupportIcon, &QRadioButton::clicked, this, [this] { rdoStatusIconClick(); });
    connect(chkAllPrj, &QCheckBox::clicked, this, [this] { chkAllPrjClick(); });
    connect(btnToggleClassID, &QPushButton::clicked, this, [this] { btnToggleClassIDClick(); });
    connect(lvClassID, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        const QSignalBlocker blocker(lvClassID);
        setClassTick(item, item->checkState(0) == Qt::Checked);
    });
    connect(chkUseLogNo, &QCheckBox::toggled, seLogNo, &QSpinBox::setEnabled);
    const auto addMe = [this](QPushButton* button, QPlainTextEdit* memo) {
        connect(button, &QPushButton::clicked, this,
            [memo] { memo->appendPlainText(QString::fromLatin1(MeKeyword)); });
    };
    addMe(btnAddMeOwner, memTaskOwner);
    addMe(btnAddMeCoordinator, memTaskCoordinator);
    addMe(btnAddMeLogAuthor, memLogAuthor);
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    SetButtonModalResult(btnCancel, mrCancel);
}

TfrmAdvSearch::~TfrmAdvSearch() {
    FormDestroy();
}

std::unique_ptr<TfrmAdvSearch> TfrmAdvSearch::CreateForSearch(
    TMyModalParentForm* view, TSearchPrjList& projects, const TSearchPrjOption& option) {
    std::unique_ptr<TfrmAdvSearch> dialog(new TfrmAdvSearch(view, amSearch));
    dialog->LoadTaskOption(option.TaskOption);
    dialog->LoadLogOption(option.LogOption);
    dialog->ShowProjectList(projects);
    dialog->ApplyMode();
    return dialog;
}

std::unique_ptr<TfrmAdvSearch> TfrmAdvSearch::CreateForProject(
    TMyModalParentForm* window, const TTaskInfo& root, const TSearchPrjOption& option) {
    std::unique_ptr<TfrmAdvSearch> dialog(new TfrmAdvSearch(window, amProject));
    dialog->LoadTaskOption(option.TaskOption);
    dialog->LoadLogOption(option.LogOption);
    dialog->ShowSingleProject(root);
    dialog->ApplyMode();
    return dialog;
}

std::unique_ptr<TfrmAdvSearch> TfrmAdvSearch::CreateForCoordinate(
    TMyModalParentForm* view, const TSearchPrjOption& option) {
    std::unique_ptr<TfrmAdvSearch> dialog(new TfrmAdvSearch(view, amCoordinate));
    dialog->LoadTaskOption(option.TaskOption);
    dialog->LoadLogOption(option.LogOption);
    dialog->ApplyMode();
    return dialog;
}

std::unique_ptr<TfrmAdvSearch> TfrmAdvSearch::CreateForLog(
    TMyModalParentForm* window, const TSearchLogOption& option) {
    std::unique_ptr<TfrmAdvSearch> dialog(new TfrmAdvSearch(window, amLog));
    dialog->LoadLogOption(option);
    dialog->ApplyMode();
    return dialog;
}

void TfrmAdvSearch::ShowProjectList(TSearchPrjList& projects) {
    projects_ = &projects;
    chkAllPrj->setEnabled(true);
    lvProjects->setItemDelegate(new TProjectItemDelegate(*images_, *lvProjects));
    for (int i = 0; i < projects.Count(); ++i) {
        TSearchPrjData* project = projects.GetItem(i);
        auto* row = new QTreeWidgetItem(lvProjects,
            { plat::FromAnsi(project->Name), plat::FromAnsi(project->GetStatusText()) });
        row->setIcon(0, images_->Icon(PrjDataImageIndex(*project)));
        SetProjectOfItem(*row, project);
        row->setSelected(project->Selected);
    }
    lvProjectsSelectionChanged();
    connect(lvProjects, &QTreeWidget::itemSelectionChanged, this,
        [this] { lvProjectsSelectionChanged(); });
}

void TfrmAdvSearch::lvProjectsSelectionChanged() {
    // Through the selection model: an item's own flag is set only after the change that
    // called us returns, so undoing it through the item would not stick.
    QItemSelectionModel* selection = lvProjects->selectionModel();
    const QSignalBlocker blocker(lvProjects);
    for (int i = 0; i < lvProjects->topLevelItemCount(); ++i) {
        const TPrjData* project = ProjectOfItem(lvProjects->topLevelItem(i));
        if (project && !project->Enabled && ProjectRowSelected(i)) {
            selection->select(lvProjects->model()->index(i, 0),
                QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        }
    }
    lvProjects->viewport()->update();
}

bool TfrmAdvSearch::ProjectRowSelected(int row) const {
    return lvProjects->selectionModel()->isRowSelected(row, QModelIndex());
}

void TfrmAdvSearch::ShowSingleProject(const TTaskInfo& root) {
    auto* row
        = new QTreeWidgetItem(lvProjects, { plat::FromAnsi(root.Name), QStringLiteral("Enabled") });
    row->setIcon(0, images_->Icon(TaskImageIndex(root)));
    row->setSelected(true);
    lvProjects->setEnabled(false);
    chkAllPrj->setEnabled(false);
}

void TfrmAdvSearch::chkAllPrjClick() {
    if (chkAllPrj->isChecked()) {
        lvProjects->selectAll();
    } else {
        lvProjects->clearSelection();
    }
}

void TfrmAdvSearch::StoreProjectSelection() const {
    if (mode_ != amSearch || !projects_) {
        return;
    }
    for (int i = 0; i < lvProjects->topLevelItemCount(); ++i) {
        if (auto* project = static_cast<TSearchPrjData*>(ProjectOfItem(lvProjects->topLevelItem(i)))) {
            project->Selected = ProjectRowSelected(i);
        }
    }
}

QPlainTextEdit* TfrmAdvSearch::placeMemo() const {
    return mode_ == amCoordinate ? memPrjNames : memParentName;
}

void TfrmAdvSearch::LoadTaskOption(const TSearchTaskOption& option) {
    fillMemo(*memTaskName, option.Keywords, false);
    fillMemo(*memTaskOwner, option.People, false);
    fillMemo(*memTaskCoordinator, option.CoordinatorKeywords, false);
    fillMemo(*placeMemo(), option.PlaceKeywords, false);
    frPermission->LoadEntries(option.Permissions, option.AnyPermission);
    frTaskGantDate->SetRange(option.GanttDatesOn, option.GanttFrom, option.GanttTo);
    taskDates_->LoadFrom(option);
    (option.StatusIcons ? rdoStatusIcon : rdoSupportIcon)->setChecked(true);
    rdoStatusIconClick();
    frIconsTask->SetSelectedIcons(toInts(option.IconNumbers));
    LoadClassList(option);
    chkUnread->setChecked(option.UnreadOnly);
    chkShowSub->setChecked(option.IncludeDescendants);
    switch (option.VirtualCriterion) {
    case vcOnlyVirtual:
        rdoVirtualOnly->setChecked(true);
        break;
    case vcNoVirtual:
        rdoVirtualNone->setChecked(true);
        break;
    default:
        rdoVirtualAny->setChecked(true);
        break;
    }
}

void TfrmAdvSearch::LoadClassList(const TSearchTaskOption& option) {
    if (ClientConfig) {
        classes_.LoadFromFile(ClientConfig->GetClassIDFile());
    }
    lvClassID->clear();
    const QSignalBlocker blocker(lvClassID);
    for (int i = 1; i < classes_.Classes.Count(); ++i) {
        const TTaskClassID* cls = classes_.Classes.GetItem(i);
        auto* row = new QTreeWidgetItem(
            lvClassID, { plat::FromAnsi(cls->Name), plat::FromAnsi(cls->Description) });
        row->setToolTip(0, plat::FromAnsi(cls->Description));
        row->setToolTip(1, plat::FromAnsi(cls->Description));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        const QString name = plat::FromAnsi(cls->Name);
        const bool ticked = option.StatusIcons
            && std::any_of(
                option.ClassNames.begin(), option.ClassNames.end(), [&](const std::string& n) {
                    return plat::FromAnsi(n).compare(name, Qt::CaseInsensitive) == 0;
                });
        setClassTick(row, ticked);
    }
    showClassTickBoxes(rdoStatusIcon->isChecked());
}

void TfrmAdvSearch::setClassTick(QTreeWidgetItem* row, bool ticked) {
    row->setData(0, ClassTickRole, ticked);
    if (row->data(0, Qt::CheckStateRole).isValid() || rdoStatusIcon->isChecked()) {
        row->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
    QFont font = lvClassID->font();
    // Ticked rows stand out only while the list takes input.
    const bool marked = ticked && rdoStatusIcon->isChecked();
    font.setBold(marked);
    row->setFont(0, font);
    row->setForeground(0, marked ? QBrush(Qt::red) : QBrush());
}

bool TfrmAdvSearch::classTicked(const QTreeWidgetItem* row) const {
    return row->data(0, ClassTickRole).toBool();
}

void TfrmAdvSearch::showClassTickBoxes(bool show) {
    const QSignalBlocker blocker(lvClassID);
    for (int i = 0; i < lvClassID->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvClassID->topLevelItem(i);
        const bool ticked = classTicked(row);
        if (show) {
            row->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        } else {
            row->setData(0, Qt::CheckStateRole, QVariant());
        }
        setClassTick(row, ticked);
    }
}

void TfrmAdvSearch::btnToggleClassIDClick() {
    const QSignalBlocker blocker(lvClassID);
    for (int i = 0; i < lvClassID->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvClassID->topLevelItem(i);
        setClassTick(row, !classTicked(row));
    }
}

void TfrmAdvSearch::rdoStatusIconClick() {
    const bool status = !rdoSupportIcon->isChecked();
    frIconsTask->SetIconPage(status ? TfrTaskIcons::StatusPage : TfrTaskIcons::SupportivePage);
    lvClassID->setEnabled(status);
    paintMemo(*lvClassID, status);
    lblTaskClassID->setEnabled(status);
    btnToggleClassID->setEnabled(status);
    showClassTickBoxes(status);
}

void TfrmAdvSearch::ReadTaskOption(TSearchTaskOption& option) const {
    option.Keywords = readMemo(*memTaskName, false);
    option.People = readMemo(*memTaskOwner, false);
    option.CoordinatorKeywords = readMemo(*memTaskCoordinator, false);
    option.PlaceKeywords = readMemo(*placeMemo(), false);
    option.AnyPermission = frPermission->SaveEntries(option.Permissions);
    const TfrTaskGantDate::Range gantt = frTaskGantDate->GetRange();
    option.GanttDatesOn = gantt.ticked;
    option.GanttFrom = gantt.start;
    option.GanttTo = gantt.end;
    taskDates_->SaveTo(option);
    option.SetChangedRange(taskDates_->Now());
    option.StatusIcons = frIconsTask->GetIconPage() == TfrTaskIcons::StatusPage;
    option.IconNumbers = selectedIcons(*frIconsTask);
    option.ClassNames.clear();
    if (option.StatusIcons) {
        for (int i = 0; i < lvClassID->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = lvClassID->topLevelItem(i);
            if (classTicked(row)) {
                option.ClassNames.push_back(
                    plat::AnsiCodec::FromUnicode(row->text(0)).value_or(std::string()));
            }
        }
    }
    option.UnreadOnly = chkUnread->isChecked();
    option.IncludeDescendants = chkShowSub->isChecked();
    option.VirtualCriterion = rdoVirtualAny->isChecked() ? vcAny
        : rdoVirtualOnly->isChecked()                    ? vcOnlyVirtual
                                                         : vcNoVirtual;
}

void TfrmAdvSearch::LoadLogOption(const TSearchLogOption& option) {
    chkUseLogNo->setChecked(option.HasLogNo());
    seLogNo->setValue(option.HasLogNo() ? option.LogNo : 1);
    seLogNo->setEnabled(chkUseLogNo->isChecked());
    cmbKeyType->setCurrentIndex(std::min<int>(option.KeyScope, lksTitleBody));
    fillMemo(*memLogKeyword, option.Keywords, true);
    fillMemo(*memLogAuthor, option.People, true);
    logDates_->LoadFrom(option);
    frIconsLog->SetSelectedIcons(toInts(option.PriorityIcons));
}

void TfrmAdvSearch::ReadLogOption(TSearchLogOption& option) const {
    option.LogNo = chkUseLogNo->isChecked() ? seLogNo->value() : 0;
    option.KeyScope = static_cast<uint8_t>(std::max(0, cmbKeyType->currentIndex()));
    option.Keywords = readMemo(*memLogKeyword, true);
    option.People = readMemo(*memLogAuthor, true);
    logDates_->SaveTo(option);
    option.PriorityIcons = selectedIcons(*frIconsLog);
}

void TfrmAdvSearch::ReadOption(TSearchPrjOption& option) const {
    ReadTaskOption(option.TaskOption);
    ReadLogOption(option.LogOption);
}

void TfrmAdvSearch::btnClearClick() {
    if (mode_ == amSearch) {
        lvProjects->clearSelection();
    }
    for (QPlainTextEdit* memo : { memTaskName, memParentName, memPrjNames, memTaskOwner,
             memTaskCoordinator, memLogAuthor, memLogKeyword }) {
        memo->clear();
    }
    frPermission->Clear();
    frTaskGantDate->Reset();
    taskDates_->Reset();
    frIconsTask->ClearSelection();
    {
        const QSignalBlocker blocker(lvClassID);
        for (int i = 0; i < lvClassID->topLevelItemCount(); ++i) {
            setClassTick(lvClassID->topLevelItem(i), false);
        }
    }
    chkUnread->setChecked(false);
    chkShowSub->setChecked(true);
    rdoVirtualAny->setChecked(true);
    chkUseLogNo->setChecked(false);
    seLogNo->setValue(1);
    cmbKeyType->setCurrentIndex(lksTitleBody);
    frIconsLog->ClearSelection();
    logDates_->Reset();
    update();
}

bool TfrmAdvSearch::HasTaskInput() const {
    bool ticked = false;
    for (int i = 0; rdoStatusIcon->isChecked() && i < lvClassID->topLevelItemCount(); ++i) {
        ticked = ticked || classTicked(lvClassID->topLevelItem(i));
    }
    return hasLine(*memTaskName) || hasLine(*memTaskOwner) || hasLine(*memTaskCoordinator)
        || hasLine(*memParentName) || frPermission->HasEntries() || frTaskGantDate->IsChecked()
        || taskDates_->GetKind() != ckAnytime || frIconsTask->HasSelection() || ticked
        || chkUnread->isChecked() || !rdoVirtualAny->isChecked()
        || (mode_ == amCoordinate && hasLine(*memPrjNames));
}

bool TfrmAdvSearch::HasLogInput() const {
    return chkUseLogNo->isChecked() || hasLine(*memLogKeyword) || hasLine(*memLogAuthor)
        || frIconsLog->HasSelection() || logDates_->GetKind() != ckAnytime;
}

void TfrmAdvSearch::btnOKClick() {
    if (mode_ == amLog) {
        SetModalResult(mrOk);
        return;
    }
    const auto refuse = [](const char* text) {
        ShowMessageBox(QString::fromLatin1(text), QStringLiteral("Error"), MB_ICONSTOP);
    };
    if (mode_ != amCoordinate && !lvProjects->selectionModel()->hasSelection()) {
        refuse("Please select project(s) to search");
    } else if (!HasTaskInput() && !HasLogInput()) {
        refuse("Please input search keywords");
    } else {
        SetModalResult(mrOk);
    }
}

void TfrmAdvSearch::FormDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    frPermission->Clear();
    frIconsTask->FreeCells();
    frIconsLog->FreeCells();
    delete taskDates_;
    delete logDates_;
    taskDates_ = logDates_ = nullptr;
}
