/*
 * Runs one dialog for new projects, new containers and changes to many containers, all around a
 * single working record, record_. The constructor builds and wires the controls; one preparation
 * then fills record_ and shows it through PrepareCommon, which leaves the change bits at zero.
 * After that the handlers note what the user touches in bits_ and repaint its caption. The pickers
 * write owner and coordinator straight into record_, while ReadControls collects the other values
 * on OK. btnOkClick checks the names first and then calls the work method of the mode, and only a
 * result of 0 closes the dialog with mrOk.
 */
#include "client/tasks/srcNewTask.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcShortCutKeys.h"
#include "client/session/srcTaskClassID.h"
#include "client/tasks/srcColorSwatches.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcNewTaskRules.h"
#include "client/tasks/srcSelectCoordinator.h"
#include "client/tasks/srcSelectOwner.h"
#include "client/tasks/srcTaskIcons.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "client/tasks/srcTeams.h"
#include "client/tasks/srcUserIcons.h"
#include "foundation/MessengerTree.h"
#include "foundation/Unit_EncDec.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/TaskIcons.h"
#include "platform/ui/TaskPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>

namespace {

constexpr int WindowWidth = 737;
constexpr int MultiNamesHeight = 500;
constexpr int OneNameHeight = 370;
// An index into ShortCutKeys, used by keyPressEvent, so it has to stay in step with the order of
// that table.
constexpr int NewTaskShortCutEntry = 21;

// Names leave the dialog as ANSI bytes. A failed conversion gives an empty string, which a caller
// cannot tell from an empty input.
std::string bytesOf(const QString& text) {
    return plat::AnsiCodec::FromUnicode(text).value_or(std::string());
}

// The image of a field's kind in the class's field list: integer, float, text, calculation.
QIcon FieldKindIcon(uint16_t kind) {
    // The position in this array is the field kind, so the order matters. A kind outside the array
    // borrows the first mark: 2 draws "A", 7 draws "1".
    static const char* const marks[] = { "1", ".5", "A", "f" };
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QColor(40, 70, 140));
    painter.drawRect(0, 0, 15, 15);
    painter.drawText(
        picture.rect(), Qt::AlignCenter, QString::fromLatin1(marks[kind < 4 ? kind : 0]));
    return QIcon(picture);
}

QToolButton* smallButton(QWidget* parent, const char* text, const char* hint) {
    auto* button = new QToolButton(parent);
    button->setText(QString::fromLatin1(text));
    button->setToolTip(QString::fromLatin1(hint));
    return button;
}

// The signed-in user; nobody before sign-in.
std::pair<int32_t, std::string> SignedInUser() {
    const TMessengerUser* user = ClientConfig ? ClientConfig->LoginUser : nullptr;
    return user ? std::pair(user->Number, user->UserID) : std::pair(0, std::string());
}

// Built on the first call and kept for the rest of the run, so the pickers may hold its address.
// It serves only when UserImages is not set.
const plat::ImageList& PickerImages() {
    static const plat::ImageList images = MakeUserIconList();
    return images;
}

// Without a configuration the answer is no, so the owner controls stay disabled in the container
// modes.
bool MayChangeOwners() {
    return ClientConfig && ClientConfig->CanChangeOwners;
}

} // namespace

// The order matters. Swatches must exist before buildControls puts its widgets into a layout, and
// connectEvents needs the finished controls. FormCreate comes last, with the handlers already
// connected, so filling the lists there runs some of them; it clears the bits they set.
TfrmNewTask::TfrmNewTask(
    TMyModalParentForm* parentForm, std::unique_ptr<plat::ScreenSampler> sampler)
    : TTaskPropertyForm(parentForm)
    , Clock(plat::Now)
    , Swatches(new TColorSwatches(this, std::move(sampler)))
    , ilTaskIcon_(plat::MakeTaskIconList())
    , classes_(std::make_unique<TTaskClassIDFile>()) {
    setWindowTitle(QStringLiteral("New"));
    buildControls();
    connectEvents();
    FormCreate();
}

TfrmNewTask::~TfrmNewTask() {
    // The icon frame was given the address of ilTaskIcon_, a member that is destroyed before Qt
    // deletes the child widgets in the base destructor. Freeing the cells here happens while the
    // image list is still alive.
    frIconsTask->FreeCells();
}

// Creates and lays out the widgets without connecting anything, so nothing done here can set a
// change bit. Each widget has a Qt parent that deletes it, which is why the members are plain
// pointers.
void TfrmNewTask::buildControls() {
    lblName = new QLabel(QStringLiteral("Name :"), this);
    etName = new QLineEdit(this);
    etName->setMaxLength(100);
    memNames = new QPlainTextEdit(this);
    memNames->hide();
    btnMultiLines = smallButton(this, "...", "Multiple names");
    btnMultiLines->setCheckable(true);
    auto* nameRow = new QGridLayout;
    nameRow->addWidget(lblName, 0, 0, Qt::AlignTop);
    nameRow->addWidget(etName, 0, 1);
    nameRow->addWidget(memNames, 1, 1);
    nameRow->addWidget(btnMultiLines, 0, 2, Qt::AlignTop);

    gbIcons = new QGroupBox(QStringLiteral(" Icons "), this);
    // Both radio buttons have gbIcons as parent, and that alone makes them exclude each other; no
    // button group is involved.
    rdoStatusIcon = new QRadioButton(QStringLiteral("Status"), gbIcons);
    rdoSupportIcon = new QRadioButton(QStringLiteral("Supportive"), gbIcons);
    frIconsTask = new TfrTaskIcons(gbIcons);
    chkVirtual = new QCheckBox(QStringLiteral("Virtual "), gbIcons);
    auto* icons = new QVBoxLayout(gbIcons);
    auto* modes = new QHBoxLayout;
    modes->addWidget(rdoStatusIcon);
    modes->addWidget(rdoSupportIcon);
    modes->addStretch();
    icons->addLayout(modes);
    icons->addWidget(frIconsTask);
    icons->addWidget(chkVirtual);

    gbOwner = new QGroupBox(QStringLiteral(" Owner "), this);
    lblAuthor = new QLabel(QStringLiteral("Owner :"), gbOwner);
    etOwner = new QLineEdit(gbOwner);
    etOwner->setReadOnly(true);
    btnChangeOwner = smallButton(gbOwner, "...", "Change Owner");
    lblCoordinator = new QLabel(QStringLiteral("Coordinator :"), gbOwner);
    etCoordinator = new QLineEdit(gbOwner);
    etCoordinator->setReadOnly(true);
    btnChangeCoordinator = smallButton(gbOwner, "...", "Change Author");
    chkCopyOwner = new QCheckBox(QStringLiteral("Automatically copy owner to child"), gbOwner);
    auto* owner = new QGridLayout(gbOwner);
    owner->addWidget(lblAuthor, 0, 0);
    owner->addWidget(etOwner, 0, 1);
    owner->addWidget(btnChangeOwner, 0, 2);
    owner->addWidget(lblCoordinator, 1, 0);
    owner->addWidget(etCoordinator, 1, 1);
    owner->addWidget(btnChangeCoordinator, 1, 2);
    owner->addWidget(chkCopyOwner, 2, 0, 1, 3);

    gbColors = new QGroupBox(QStringLiteral(" Colors "), this);
    lblFont = new QLabel(QStringLiteral("Font :"), gbColors);
    lblBG = new QLabel(QStringLiteral("BG :"), gbColors);
    auto* colors = new QGridLayout(gbColors);
    colors->addWidget(lblFont, 0, 0);
    // Swatches created these panels itself. Adding them to this layout makes gbColors their
    // parent.
    colors->addWidget(Swatches->imgPickFontColor, 0, 1);
    colors->addWidget(Swatches->pnlFontColor, 0, 2);
    colors->addWidget(lblBG, 1, 0);
    colors->addWidget(Swatches->imgPickBGColor, 1, 1);
    colors->addWidget(Swatches->pnlBgColor, 1, 2);
    colors->addWidget(Swatches->pnlDispColor, 0, 3, 2, 1);

    gbLogExpiration = new QGroupBox(QStringLiteral(" Log Expiration "), this);
    cbLogExpiration = new QComboBox(gbLogExpiration);
    // The entries follow the order of LogExpirationChoices, because cbLogExpirationChange uses the
    // combo index directly as an index into that list.
    for (const TLogExpirationChoice& choice : LogExpirationChoices()) {
        cbLogExpiration->addItem(QString::fromLatin1(choice.caption));
    }
    seLogExpiration = new QSpinBox(gbLogExpiration);
    // The day box has no bounds of its own.
    seLogExpiration->setRange(INT_MIN, INT_MAX);
    lblLogExpirationDays = new QLabel(QStringLiteral("days"), gbLogExpiration);
    auto* expiration = new QHBoxLayout(gbLogExpiration);
    expiration->addWidget(cbLogExpiration);
    expiration->addWidget(seLogExpiration);
    expiration->addWidget(lblLogExpirationDays);

    gbDisplay = new QGroupBox(QStringLiteral(" Display Option "), this);
    lblSubDate = new QLabel(QStringLiteral("Date : "), gbDisplay);
    cbShowDate = new QComboBox(gbDisplay);
    chkShowNo = new QCheckBox(QStringLiteral("Number"), gbDisplay);
    auto* display = new QHBoxLayout(gbDisplay);
    display->addWidget(lblSubDate);
    display->addWidget(cbShowDate);
    display->addWidget(chkShowNo);

    gbTaskClass = new QGroupBox(QStringLiteral(" Type "), this);
    lblClassID = new QLabel(QStringLiteral("Name :"), gbTaskClass);
    cbTaskClass = new QComboBox(gbTaskClass);
    cbTaskClass->setMaxVisibleItems(30);
    edtTypeDesc = new QLineEdit(gbTaskClass);
    edtTypeDesc->setReadOnly(true);
    edtTypeFileExt = new QLineEdit(gbTaskClass);
    edtTypeFileExt->setReadOnly(true);
    lvTaskClassFields = new QTreeWidget(gbTaskClass);
    lvTaskClassFields->setRootIsDecorated(false);
    lvTaskClassFields->setHeaderLabels({ QStringLiteral("Field Name"), QStringLiteral("Formula") });
    auto* type = new QGridLayout(gbTaskClass);
    type->addWidget(lblClassID, 0, 0);
    type->addWidget(cbTaskClass, 0, 1);
    type->addWidget(new QLabel(QStringLiteral("Description :"), gbTaskClass), 1, 0);
    type->addWidget(edtTypeDesc, 1, 1);
    type->addWidget(new QLabel(QStringLiteral("File Extenstion :"), gbTaskClass), 2, 0);
    type->addWidget(edtTypeFileExt, 2, 1);
    type->addWidget(lvTaskClassFields, 3, 0, 1, 2);

    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setToolTip(QStringLiteral("Save (Ctrl+S)"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setToolTip(QStringLiteral("Cancel (Esc)"));

    auto* left = new QVBoxLayout;
    left->addWidget(gbIcons);
    left->addWidget(gbOwner);
    auto* right = new QVBoxLayout;
    right->addWidget(gbColors);
    right->addWidget(gbLogExpiration);
    right->addWidget(gbDisplay);
    right->addWidget(gbTaskClass, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(body, 1);
    layout->addLayout(PropertyButtonRow(btnOk, btnCancel));
}

// The choice of signal matters. The clicked signals come from the user and not from setChecked, so
// PrepareCommon can set check boxes and radio buttons silently. textChanged and
// currentIndexChanged also fire on changes made by code, so preparations do set bits through them,
// and PrepareCommon has to clear bits_ at its end.
void TfrmNewTask::connectEvents() {
    connect(btnOk, &QPushButton::clicked, this, &TfrmNewTask::btnOkClick);
    SetButtonModalResult(btnCancel, mrCancel);
    connect(etName, &QLineEdit::textChanged, this, [this] { SetBit(ntbName); });
    connect(etName, &QLineEdit::returnPressed, this, &TfrmNewTask::btnOkClick);
    connect(btnMultiLines, &QToolButton::clicked, this, &TfrmNewTask::btnMultiLinesClick);
    connect(rdoStatusIcon, &QRadioButton::clicked, this, &TfrmNewTask::rdoSupportIconClick);
    connect(rdoSupportIcon, &QRadioButton::clicked, this, &TfrmNewTask::rdoSupportIconClick);
    connect(chkVirtual, &QCheckBox::clicked, this, [this] { SetBit(ntbVirtual); });
    connect(chkCopyOwner, &QCheckBox::clicked, this, [this] { SetBit(ntbCopyOwner); });
    connect(chkShowNo, &QCheckBox::clicked, this, [this] { SetBit(ntbShowNumber); });
    connect(cbShowDate, &QComboBox::currentIndexChanged, this, [this] { SetBit(ntbDateDisplay); });
    connect(cbLogExpiration, &QComboBox::currentIndexChanged, this,
        &TfrmNewTask::cbLogExpirationChange);
    connect(cbTaskClass, &QComboBox::currentIndexChanged, this, &TfrmNewTask::cbTaskClassChange);
    connect(btnChangeOwner, &QToolButton::clicked, this, &TfrmNewTask::btnChangeOwnerClick);
    connect(
        btnChangeCoordinator, &QToolButton::clicked, this, &TfrmNewTask::btnChangeCoordinatorClick);
    // The swatches report both colours through one callback; the flag tells the font colour from
    // the background.
    Swatches->OnColorChosen = [this](bool font) { SetBit(font ? ntbFontColor : ntbBgColor); };
}

// Brings the connected controls to their starting state. The first entry added to an empty combo
// box becomes current and fires currentIndexChanged, so LoadClasses and the date list both mark
// fields as changed; the last two lines undo that.
void TfrmNewTask::FormCreate() {
    SetMultiNames(false);
    LoadClasses();
    // The position is the stored DateDisplay value: None is 0, Day 1, Month 2, Quarter 3.
    // PrepareCommon and ReadControls convert by index alone, so a new order would change the
    // meaning of saved records.
    for (const char* name : { "None", "Day", "Month", "Quarter" }) {
        cbShowDate->addItem(QString::fromLatin1(name));
    }
    frIconsTask->Initialize(TfrTaskIcons::StatusPage, &ilTaskIcon_, false);
    // Set after Initialize, so nothing the frame does while it is being set up can reach SetBit.
    frIconsTask->OnChange = [this](QObject*) { frTaskIconsChange(); };
    bits_ = 0;
    ResetCaptions();
}

void TfrmNewTask::LoadClasses() {
    LoadClassChoices(*classes_, *cbTaskClass);
}

// Selects the class and fills its details. A name that is not in the list leaves the current
// choice as it is.
void TfrmNewTask::SelectClass(const std::string& name) {
    if (const int index = ClassChoiceIndex(*cbTaskClass, name); index >= 0) {
        cbTaskClass->setCurrentIndex(index);
        // setCurrentIndex emits nothing when the index is already current, for instance when the
        // wanted class is the first entry selected at load. The direct call fills the details in
        // that case too; after a real change it merely repeats the same work.
        cbTaskClassChange(index);
    }
}

void TfrmNewTask::showEvent(QShowEvent* event) {
    TTaskPropertyForm::showEvent(event);
    FormActivate();
}

void TfrmNewTask::FormActivate() {
    // In the multi-name layout etName is hidden and cannot take the focus, so it goes to the
    // Cancel button.
    if (etName->isVisible() && etName->isEnabled()) {
        etName->setFocus();
    } else {
        btnCancel->setFocus();
    }
}

void TfrmNewTask::keyPressEvent(QKeyEvent* event) {
    // The shortcut acts like a press of OK and is consumed here; other keys go on to the base
    // form.
    if (ShortCutOfKey(event->key(), event->modifiers()) == ShortCutKeys[NewTaskShortCutEntry]) {
        btnOkClick();
        return;
    }
    TTaskPropertyForm::keyPressEvent(event);
}

// Captions and bits ----------------------------------------------------------------------

void TfrmNewTask::SetBit(uint32_t bit) {
    bits_ |= bit;
    const std::pair<uint32_t, std::vector<QWidget*>> captions[] = {
        { ntbName, { lblName } },
        { ntbOwner, { lblAuthor } },
        { ntbCoordinator, { lblCoordinator } },
        { ntbCopyOwner, { chkCopyOwner } },
        { ntbSupportiveIcon, { rdoSupportIcon } },
        { ntbStatus, { rdoStatusIcon } },
        { ntbClass, { gbTaskClass } },
        { ntbIconMode, { rdoStatusIcon, rdoSupportIcon } },
        { ntbFontColor, { lblFont } },
        { ntbBgColor, { lblBG } },
        { ntbDateDisplay, { lblSubDate } },
        { ntbShowNumber, { chkShowNo } },
        { ntbLogExpiration, { lblLogExpirationDays } },
        { ntbVirtual, { chkVirtual } },
    };
    for (const auto& [b, widgets] : captions) {
        // The test is for a shared bit, not for equality, so an argument with several bits would
        // mark the captions of each. One bit can also own several widgets: ntbIconMode marks both
        // radio buttons.
        if (b & bit) {
            for (QWidget* w : widgets) {
                PaintChangedCaption(w, true);
            }
        }
    }
}

// The counterpart of the table in SetBit. A widget added there must be listed here as well, or its
// caption stays marked after the next preparation.
void TfrmNewTask::ResetCaptions() {
    for (QWidget* w : std::initializer_list<QWidget*> { lblName, lblAuthor, lblCoordinator,
             chkCopyOwner, rdoSupportIcon, rdoStatusIcon, gbTaskClass, lblFont, lblBG, lblSubDate,
             chkShowNo, lblLogExpirationDays, chkVirtual }) {
        PaintChangedCaption(w, false);
    }
}

// Preparation ----------------------------------------------------------------------------

void TfrmNewTask::FreshDates() {
    record_.StartDate = NewTaskStartDate(Clock ? Clock() : plat::Now());
    record_.EndDate = EndOfDay(record_.StartDate);
    record_.UseWorkingDays = true;
    record_.WorkingDays = 1;
    record_.DateKind = 0;
    record_.UseActual = false;
    record_.ActualEndDate = record_.EndDate;
    record_.ActualDays = 1;
    record_.ShowNumber = false;
    record_.DateDisplay = 0;
}

// Prepares a project, as a child when a parent is given and otherwise with parent number 0. A
// parent called "Alpha" puts "Alpha_" into the name field as a prefix to complete. The signed-in
// user becomes both owner and coordinator, and these controls are enabled here without asking
// MayChangeOwners.
void TfrmNewTask::PrepareNewProject(const TSvrInfo& server, const TPrjData* parent) {
    mode_ = nmNewProject;
    prjNo_ = 0;
    Server = server;
    parentPrjNo_ = parent ? parent->PrjNo : 0;
    etName->setText(parent ? plat::FromAnsi(parent->Name + "_") : QString());
    setWindowTitle(parent
            ? QStringLiteral("New Child Project of \"%1\"").arg(plat::FromAnsi(parent->Name))
            : QStringLiteral("New Project"));
    // A default record wipes what an earlier preparation left, so only the fields set below differ
    // from the defaults. The other preparations do the same.
    record_.Assign(TTaskInfoData());
    const auto [userNo, userId] = SignedInUser();
    record_.OwnerNo = record_.CoordinatorNo = userNo;
    record_.OwnerID = record_.CoordinatorID = userId;
    record_.SupportiveIcon = 0;
    record_.Status = 0;
    record_.StatusIconMode = false;
    record_.FontColor = 0;
    record_.BgColor = 0xFFFFFF;
    FreshDates();
    record_.LogExpirationDays = 0;
    record_.ParentNo = 0;
    EnableOwnerControls(true);
    btnMultiLines->setEnabled(false);
    PrepareCommon();
}

// Prepares containers under a parent. The owner comes from the arguments even when there is a
// template; the template supplies the coordinator, looks, dates and options. Without one, the
// defaults and today apply.
void TfrmNewTask::PrepareNewContainer(const TTaskInfo& parent, const TTaskBase* tmpl,
    const std::string& name, int32_t ownerNo, const std::string& ownerId, bool ownerIsGroup) {
    mode_ = nmNewContainer;
    position_ = 2;
    prjNo_ = parent.GetPrjNo();
    parentPrjNo_ = parent.GetMainPrjNo();
    // Without a project service the Server value set earlier stays in place.
    if (const TPrjSvc* svc = parent.GetPrjSvc()) {
        Server = svc->SvrInfo;
    }
    etName->setText(plat::FromAnsi(name));
    setWindowTitle(QStringLiteral("Add Container"));
    record_.Assign(TTaskInfoData());
    record_.OwnerNo = ownerNo;
    record_.OwnerID = ownerId;
    record_.OwnerIsGroup = ownerIsGroup;
    if (tmpl) {
        record_.CoordinatorNo = tmpl->CoordinatorNo;
        record_.CoordinatorID = tmpl->CoordinatorID;
        record_.Status = tmpl->Status;
        record_.ClassID = tmpl->ClassID;
        // A team task has no supportive icon or icon mode of its own.
        if (const auto* data = dynamic_cast<const TTaskInfoData*>(tmpl)) {
            record_.SupportiveIcon = data->SupportiveIcon;
            record_.StatusIconMode = data->StatusIconMode;
        }
        record_.FontColor = tmpl->FontColor;
        record_.BgColor = tmpl->BgColor;
        record_.StartDate = tmpl->StartDate;
        record_.EndDate = tmpl->EndDate;
        record_.UseWorkingDays = tmpl->UseWorkingDays;
        record_.WorkingDays = tmpl->WorkingDays;
        record_.DateKind = tmpl->DateKind;
        record_.UseActual = tmpl->UseActual;
        record_.ActualEndDate = tmpl->ActualEndDate;
        record_.ActualDays = tmpl->ActualDays;
        record_.ShowNumber = tmpl->ShowNumber;
        record_.DateDisplay = tmpl->DateDisplay;
        record_.LogExpirationDays = tmpl->LogExpirationDays;
        record_.Virtual = tmpl->Virtual;
    } else {
        const auto [userNo, userId] = SignedInUser();
        // A user who may change owners becomes the coordinator. For others the field starts as
        // number 0 with the text "unassigned", and EnableOwnerControls below keeps them from
        // picking someone.
        record_.CoordinatorNo = MayChangeOwners() ? userNo : 0;
        record_.CoordinatorID = MayChangeOwners() ? userId : std::string("unassigned");
        record_.StatusIconMode = false;
        record_.FontColor = 0;
        record_.BgColor = 0xFFFFFF;
        FreshDates();
        record_.LogExpirationDays = 0;
        record_.Virtual = false;
    }
    record_.ClassData.clear();
    EnableOwnerControls(MayChangeOwners());
    record_.ParentNo = parent.No;
    // Both paths are stored with their closing separator, "\\" for names and "|" for numbers, so a
    // child's part can follow directly.
    parentAddress_ = GetTaskNamePath<TTaskFullNode>(parent) + "\\";
    parentNumberPath_ = GetTaskNumberPath<TTaskFullNode>(parent) + "|";
    btnMultiLines->setEnabled(true);
    PrepareCommon();
}

// Prepares containers placed relative to a reference. Most properties are copied from it,
// including its Order, while parentNo and position come from the caller. Supportive icon, log
// expiration and the virtual flag start afresh, and the actual dates keep the defaults of the
// empty record.
void TfrmNewTask::PrepareRelativeContainer(
    const TTaskBase& reference, int32_t parentNo, uint8_t position) {
    mode_ = nmRelativeContainer;
    position_ = position;
    prjNo_ = reference.GetPrjNo();
    parentPrjNo_ = reference.GetMainPrjNo();
    if (const TPrjSvc* svc = reference.GetPrjSvc()) {
        Server = svc->SvrInfo;
    }
    etName->clear();
    setWindowTitle(QStringLiteral("Add Container"));
    record_.Assign(TTaskInfoData());
    record_.OwnerNo = reference.OwnerNo;
    record_.OwnerID = reference.OwnerID;
    record_.OwnerIsGroup = reference.OwnerIsGroup;
    record_.CoordinatorNo = reference.CoordinatorNo;
    record_.CoordinatorID = reference.CoordinatorID;
    record_.Status = reference.Status;
    record_.ClassID = reference.ClassID;
    record_.FontColor = reference.FontColor;
    record_.BgColor = reference.BgColor;
    record_.StartDate = reference.StartDate;
    record_.EndDate = reference.EndDate;
    record_.UseWorkingDays = reference.UseWorkingDays;
    record_.WorkingDays = reference.WorkingDays;
    record_.DateKind = reference.DateKind;
    record_.ShowNumber = reference.ShowNumber;
    record_.DateDisplay = reference.DateDisplay;
    record_.Order = reference.Order;
    record_.SupportiveIcon = 0;
    // Opens on the status page, which also makes PrepareCommon enable the type box.
    record_.StatusIconMode = true;
    record_.LogExpirationDays = 0;
    record_.Virtual = false;
    record_.ParentNo = parentNo;
    EnableOwnerControls(MayChangeOwners());
    btnMultiLines->setEnabled(true);
    PrepareCommon();
}

// Prepares a change of the selected containers. The dialog shows the values of the first target
// only, whatever the others hold; the change bits then tell which fields the user touched. With no
// targets it returns 0 before mode_, record_ or a control is altered.
int TfrmNewTask::CollectTargets(const TTaskSelection& selection, const TSvrInfo& server) {
    const int count = TTaskPropertyForm::CollectTargets(selection, server);
    if (count == 0) {
        return 0;
    }
    mode_ = nmModify;
    prjNo_ = parentPrjNo_ = -1;
    record_.Assign(TTaskInfoData());
    // The cast decides how much can be shown. A target that is no TTaskInfo gives only its
    // TTaskBase part, so it is shown in status mode and the supportive choice is disabled below.
    const auto* container = dynamic_cast<const TTaskInfo*>(FirstTarget);
    if (container) {
        record_.TTaskInfoData::Assign(*container);
    } else {
        record_.TTaskBase::Assign(*FirstTarget);
        record_.StatusIconMode = true;
    }
    etName->setText(plat::FromAnsi(record_.Name));
    setWindowTitle(QStringLiteral("Modify %1 Containers").arg(count));
    EnableOwnerControls(MayChangeOwners());
    btnMultiLines->setEnabled(false);
    rdoSupportIcon->setEnabled(container != nullptr);
    PrepareCommon();
    return count;
}

void TfrmNewTask::EnableOwnerControls(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*> {
             etOwner, btnChangeOwner, etCoordinator, btnChangeCoordinator, chkCopyOwner }) {
        w->setEnabled(on);
    }
}

// Last step of each preparation: copies record_ into the controls. A preparation must have filled
// record_ before this call, because values set later would not appear and ReadControls would
// overwrite many of them on OK.
void TfrmNewTask::PrepareCommon() {
    etOwner->setText(plat::FromAnsi(record_.OwnerID));
    etCoordinator->setText(plat::FromAnsi(record_.CoordinatorID));
    chkCopyOwner->setChecked(record_.CopyOwnerToChild);
    frIconsTask->SetSupportiveIcon(record_.SupportiveIcon);
    frIconsTask->SetStatusIcon(record_.Status);
    SelectClass(record_.ClassID);
    // An exclusive radio button ignores being unchecked directly, so the switch is done by
    // whichever of the two calls passes true.
    rdoStatusIcon->setChecked(record_.StatusIconMode);
    rdoSupportIcon->setChecked(!record_.StatusIconMode);
    // setChecked does not emit clicked, so rdoSupportIconClick does not run; the icon page and the
    // type box have to be matched to the mode here.
    frIconsTask->SetIconPage(
        record_.StatusIconMode ? TfrTaskIcons::StatusPage : TfrTaskIcons::SupportivePage);
    gbTaskClass->setEnabled(record_.StatusIconMode);
    Swatches->SetFontColor(record_.FontColor);
    Swatches->SetBgColor(record_.BgColor);
    // Stored values from 4 up have no entry in the list and show as "None".
    cbShowDate->setCurrentIndex(record_.DateDisplay < 4 ? record_.DateDisplay : 0);
    chkShowNo->setChecked(record_.ShowNumber);
    ShowLogExpiration(record_.LogExpirationDays);
    chkVirtual->setChecked(record_.Virtual);
    // Must stay last. Setting the name, class and date above has run SetBit, and bits left over
    // would report fields as changed that the user never touched.
    bits_ = 0;
    ResetCaptions();
}

// Controls ---------------------------------------------------------------------------------

bool TfrmNewTask::MultiNames() const {
    return btnMultiLines->isChecked();
}

// Switches the layout and carries the name across. Switching on moves the single name into the
// box. Switching off keeps just the first line, so "A" and "B" on two lines leave "A". The off
// branch replaces the text of etName even if the layout was already off. setChecked emits no
// clicked signal, so this does not call itself through btnMultiLinesClick.
void TfrmNewTask::SetMultiNames(bool on) {
    btnMultiLines->setChecked(on);
    if (on) {
        memNames->clear();
        if (!etName->text().isEmpty()) {
            memNames->setPlainText(etName->text());
        }
    } else {
        const QString first = memNames->toPlainText().section(QLatin1Char('\n'), 0, 0);
        etName->setText(first);
    }
    memNames->setVisible(on);
    etName->setVisible(!on);
    resize(WindowWidth, on ? MultiNamesHeight : OneNameHeight);
}

void TfrmNewTask::btnMultiLinesClick() {
    // The button is checkable, and Qt has already toggled it when clicked arrives, so isChecked is
    // the new state.
    SetMultiNames(btnMultiLines->isChecked());
}

void TfrmNewTask::ShowLogExpiration(int days) {
    // Showing a stored number must not run cbLogExpirationChange, which would put in its own
    // number of days and mark the field as changed.
    const QSignalBlocker block(cbLogExpiration);
    const int index = LogExpirationIndex(days);
    cbLogExpiration->setCurrentIndex(index);
    seLogExpiration->setValue(days);
    // The last entry is the custom one, and only there can the days be edited.
    seLogExpiration->setEnabled(index == cbLogExpiration->count() - 1);
}

// Translates the chosen entry into days in seLogExpiration, the box that ReadControls reads. A
// fixed entry writes its own number and locks the box; the last, custom entry starts at 1 and
// unlocks it.
void TfrmNewTask::cbLogExpirationChange(int index) {
    const auto& choices = LogExpirationChoices();
    if (index < 0 || index >= static_cast<int>(choices.size())) {
        return;
    }
    const bool custom = index == static_cast<int>(choices.size()) - 1;
    seLogExpiration->setValue(custom ? 1 : choices[static_cast<std::size_t>(index)].days);
    seLogExpiration->setEnabled(custom);
    SetBit(ntbLogExpiration);
}

// Keeps chosenClass_ and the details in step with the combo box. ReadControls takes the class name
// from chosenClass_, not from the text shown. An index of -1, which Qt sends when nothing is
// selected, leaves the previous class in place.
void TfrmNewTask::cbTaskClassChange(int index) {
    if (index < 0 || index >= cbTaskClass->count()) {
        return;
    }
    // A borrowed pointer that must stay valid as long as its entry can be chosen. It may be null;
    // then the details are blank and the record gets an empty ClassID.
    chosenClass_ = cbTaskClass->itemData(index).value<TTaskClassID*>();
    edtTypeDesc->setText(chosenClass_ ? plat::FromAnsi(chosenClass_->Description) : QString());
    edtTypeFileExt->setText(chosenClass_ ? plat::FromAnsi(chosenClass_->Extensions) : QString());
    lvTaskClassFields->clear();
    if (const TFormulaFieldGroup* group = chosenClass_ ? chosenClass_->FieldGroup.get() : nullptr) {
        for (int i = 0; i < group->FieldCount(); ++i) {
            const TFormulaField* field = group->GetField(i);
            // Hidden fields are left out, so a row number in the list is not the index of the
            // field in its group.
            if (!field || field->Hidden) {
                continue;
            }
            auto* item = new QTreeWidgetItem(lvTaskClassFields);
            item->setText(0, plat::FromAnsi(field->Name));
            item->setText(
                1, field->Kind == ffkCalculation ? plat::FromAnsi(field->Formula) : QString());
            item->setIcon(0, FieldKindIcon(field->Kind));
        }
    }
    SetBit(ntbClass);
}

// Serves both radio buttons, so it reads the resulting state instead of asking who sent the
// signal. The type box is available only in status mode.
void TfrmNewTask::rdoSupportIconClick() {
    SetBit(ntbIconMode);
    const bool status = rdoStatusIcon->isChecked();
    gbTaskClass->setEnabled(status);
    frIconsTask->SetIconPage(status ? TfrTaskIcons::StatusPage : TfrTaskIcons::SupportivePage);
}

void TfrmNewTask::frTaskIconsChange() {
    // The frame does not say which icon changed, so the visible page decides which bit is set.
    SetBit(
        frIconsTask->GetIconPage() == TfrTaskIcons::SupportivePage ? ntbSupportiveIcon : ntbStatus);
}

void TfrmNewTask::btnChangeOwnerClick() {
    TCtrlMainServices* services = CtrlMainServices();
    // Organisation wins if it is set, then the role groups of the main services. Without either,
    // the picker gets a null tree.
    const TRoleGroupTree* groups
        = Organisation ? Organisation : (services ? services->RoleGroups() : nullptr);
    TfrmSelectOwner picker(this, groups, UserImages ? UserImages : &PickerImages());
    picker.Prepare(Teams.get(), record_.OwnerNo, record_.OwnerIsGroup);
    if (picker.ShowPseudoModal() != mrOk) {
        return;
    }
    // The result goes straight into record_, because etOwner is read-only and ReadControls does
    // not read it back. ID, number and group flag must change together, since they describe one
    // owner. A cancelled picker changes none of them.
    record_.OwnerID = picker.OwnerID;
    record_.OwnerNo = picker.OwnerNo;
    record_.OwnerIsGroup = picker.IsGroupSelected();
    etOwner->setText(plat::FromAnsi(record_.OwnerID));
    SetBit(ntbOwner);
}

void TfrmNewTask::btnChangeCoordinatorClick() {
    TfrmSelectCoordinator picker(this, UserImages ? UserImages : &PickerImages());
    picker.Prepare(Teams.get(), record_.CoordinatorNo);
    if (picker.ShowPseudoModal() != mrOk) {
        return;
    }
    record_.CoordinatorID = picker.CoordinatorID;
    record_.CoordinatorNo = picker.CoordinatorNo;
    etCoordinator->setText(plat::FromAnsi(record_.CoordinatorID));
    SetBit(ntbCoordinator);
}

// An index out of range gives null. The item still belongs to created_, so the pointer is valid
// only until ClearCreated or the end of the dialog.
TTaskInfoData* TfrmNewTask::CreatedItem(int index) const {
    return index >= 0 && index < CreatedCount() ? created_[static_cast<std::size_t>(index)].get()
                                                : nullptr;
}

// OK ---------------------------------------------------------------------------------------

void TfrmNewTask::ReadControls() {
    record_.Name = bytesOf(etName->text());
    record_.CopyOwnerToChild = chkCopyOwner->isChecked();
    record_.StatusIconMode = rdoStatusIcon->isChecked();
    // An emptied page keeps the record's value: 255 is no icon or state.
    if (const int support = frIconsTask->GetSupportiveIcon(); support >= 0) {
        record_.SupportiveIcon = static_cast<uint8_t>(support);
    }
    if (const int status = frIconsTask->GetStatusIcon(); status >= 0) {
        record_.Status = static_cast<uint8_t>(status);
    }
    record_.ClassID = chosenClass_ ? chosenClass_->Name : std::string();
    record_.ClassData.clear();
    record_.FontColor = Swatches->FontColor();
    record_.BgColor = Swatches->BgColor();
    record_.ShowNumber = chkShowNo->isChecked();
    // A combo box without a selection has index -1, which the unsigned cast would turn into 255;
    // the lower limit makes it 0, "None".
    record_.DateDisplay = static_cast<uint8_t>(std::max(cbShowDate->currentIndex(), 0));
    record_.LogExpirationDays = seLogExpiration->value();
    record_.Virtual = chkVirtual->isChecked();
}

// Stops at the first name with a forbidden character, shows that character and puts the focus into
// the name control of the current layout. An empty list passes.
bool TfrmNewTask::CheckNames(const QStringList& names) {
    for (const QString& name : names) {
        if (const QString bad = ForbiddenNameCharacter(name); !bad.isEmpty()) {
            ShowMessageBox(QStringLiteral("Cannot use \"%1\"").arg(bad),
                QString::fromLatin1(CaptionError), MB_ICONSTOP);
            (MultiNames() ? static_cast<QWidget*>(memNames) : etName)->setFocus();
            return false;
        }
    }
    return true;
}

void TfrmNewTask::btnOkClick() {
    // A single name is copied into the box too, so both layouts continue with the same list of
    // lines.
    if (!MultiNames()) {
        memNames->setPlainText(etName->text());
    }
    QStringList lines = memNames->toPlainText().split(QLatin1Char('\n'));
    // Only lines of length zero are dropped: "A", an empty line and "B" become two names, while a
    // line holding just a space stays. The cleaned list is written back to the box.
    lines.removeIf([](const QString& line) { return line.isEmpty(); });
    memNames->setPlainText(lines.join(QLatin1Char('\n')));
    if (lines.isEmpty()) {
        ErrorBox("Please Insert Name");
        return;
    }
    const bool adding = mode_ == nmNewContainer || mode_ == nmRelativeContainer;
    // Each name is checked as it will be sent: the add modes send the lines as typed, the
    // others the decoded one-line name, in which "%5C" would have become a "\".
    if (!CheckNames(adding ? lines : QStringList { etName->text() })) {
        return;
    }
    // Decoding comes after the first check and before the second, so a character that appears only
    // by decoding is refused as well. The field is rewritten only once the decoded text has
    // passed, so a refused name stays as the user typed it.
    const std::string decoded = PercentDecode(bytesOf(etName->text()));
    if (!adding && !CheckNames({ plat::FromAnsi(decoded) })) {
        return;
    }
    etName->setText(plat::FromAnsi(decoded));
    const bool statusMode = rdoStatusIcon->isChecked();
    // Only the page of the chosen mode needs an icon. The other page may be empty; ReadControls
    // then keeps the value the record had.
    if ((statusMode ? frIconsTask->GetStatusIcon() : frIconsTask->GetSupportiveIcon()) < 0) {
        ErrorBox("Plase select an icon");
        return;
    }
    ReadControls();
    // Starts as a failure, and the work methods report success with 0. With another result the
    // dialog stays open and the user can correct the input or try again.
    uint8_t result = 1;
    switch (mode_) {
    case nmNewProject:
        result = AddProjectWork();
        break;
    case nmNewContainer:
    case nmRelativeContainer: {
        std::vector<std::string> names;
        for (const QString& line : lines) {
            names.push_back(bytesOf(line));
        }
        result = AddContainersWork(names);
        break;
    }
    default:
        // The record holds one name for all targets, so the question appears only if the name was
        // touched and there is more than one target. Any answer but Yes returns to the open dialog
        // before ModifyContainersWork runs.
        if (Targets.size() > 1 && (bits_ & ntbName)
            && ShowMessageBox(
                   QStringLiteral(
                       "You are renaming multiple containers, would you like to proceed?"),
                   QString::fromLatin1(CaptionWarning), MB_YESNO | MB_ICONQUESTION)
                != IDYES) {
            return;
        }
        result = ModifyContainersWork();
        break;
    }
    if (result == 0) {
        SetModalResult(mrOk);
    }
}
