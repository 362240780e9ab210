/*
 * Lets a user change the icon, class and virtual flag of several containers with one server
 * request. CollectTargets must run first: it keeps the containers the user may change, presets the
 * controls from the first one and clears the change bits. The handlers then raise a bit for each
 * kind of edit, and OK gathers the controls into a TIconChange, sends it with the targets and,
 * once the server accepts, applies the same change to the local objects. The free functions hold
 * the rights, request and update rules apart from the widgets.
 */
#include "client/tasks/srcChangeTaskIcon.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcTaskClassID.h"
#include "client/tasks/srcPropertyRequest.h"
#include "client/tasks/srcTaskIcons.h"
#include "foundation/MessengerTree.h"
#include "foundation/TaskStates.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/TaskIcons.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int ToDoStage = 0;
constexpr int ReviewStage = 1;
constexpr int SignedIIStage = 3;
constexpr int CompleteStage = 4;

struct Signed {
    int32_t userNo = 0;
    std::string userId;
    bool top = false;
};

// Checks both the configuration and its user for null, so callers can use the result untested;
// with nobody signed in the number is 0 and the id empty.
Signed SignedInUser() {
    Signed s;
    if (ClientConfig) {
        if (const TMessengerUser* user = ClientConfig->LoginUser) {
            s.userNo = user->Number;
            s.userId = user->UserID;
        }
        s.top = ClientConfig->IsTopCoordinator;
    }
    return s;
}

} // namespace

const TPropertyRequestTexts ChangeIconsTexts { "Modify Container Icons",
    "Change Task Icons Error - Not Login", "Error - Receive Change Task Icons",
    "Error - Sending Change Task Icons", "Fail Change Icon" };

TOwnedStates OwnedFreeStates(const TTaskBase& task, int32_t userNo, bool topCoordinator) {
    if (task.OwnerNo != userNo) {
        return TOwnedStates::None;
    }
    if (topCoordinator) {
        return TOwnedStates::All;
    }
    const TTaskInfo* container = AsTreeContainer(&task);
    if (container && !container->StatusIconMode) {
        return TOwnedStates::None;
    }
    const int stage = StateStage(task.Status, -1);
    if (stage == ToDoStage || stage == ReviewStage) {
        return TOwnedStates::ToDoAndReview;
    }
    if (stage == SignedIIStage || stage == CompleteStage) {
        return TOwnedStates::SignedIIAndComplete;
    }
    return TOwnedStates::None;
}

void DropNonFreeTargets(std::vector<TTaskBase*>& targets, uint32_t bits, int newStatus,
    int32_t userNo, std::string_view userId, bool topCoordinator) {
    if (!(bits & StatusBit) || topCoordinator) {
        return;
    }
    // Counting down keeps the indexes still to visit valid: erasing index 1 of three moves the old
    // index 2 to 1, which has already been tested.
    for (size_t i = targets.size(); i-- > 0;) {
        const TTaskBase* task = targets[i];
        if (!task->CanModify(userNo, userId) && !IsFreeStateChange(newStatus, task->Status)) {
            targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Names are compared first, then field-group pointers, so two classes sharing one group object
// give false. Leaving a class with a group for no class gives true; moving between two classes
// without a group compares null with null and gives false.
bool FieldGroupFlag(
    const TTaskClassIDList& classes, const std::string& classId, const TTaskClassID* chosen) {
    const std::string chosenName = chosen ? chosen->Name : std::string();
    if (classId == chosenName) {
        return false;
    }
    const TTaskClassID* current = classId.empty() ? nullptr : classes.FindByName(classId);
    const TFormulaFieldGroup* from = current ? current->FieldGroup.get() : nullptr;
    const TFormulaFieldGroup* to = chosen ? chosen->FieldGroup.get() : nullptr;
    return from != to;
}

// Named values come first, then a run of unnamed ones for each target. The unnamed values are told
// apart by position alone, so moving or adding one shifts the rest. Two targets without a change
// to active give eight of them, four each.
void WriteChangeIconsParams(TStreamData& params, const TIconChange& change,
    const TTaskClassIDList& classes, const std::vector<TTaskBase*>& targets,
    std::vector<bool>& flags) {
    const bool changed = IsStateChangedToActive(change.bits, change.status);
    params.WriteStringByName(change.classId, "CLASSID");
    params.WriteIntegerByName(change.status, "STATUS");
    params.WriteIntegerByName(change.support, "SUPPORT");
    params.WriteBoolByName(change.isVirtual, "VIRTUAL");
    // The values above go out whether or not the user touched them; I1 to I4 tell which ones have
    // their change bit raised.
    params.WriteBoolByName((change.bits & ClassBit) != 0, "I1");
    params.WriteBoolByName((change.bits & StatusBit) != 0, "I2");
    params.WriteBoolByName((change.bits & SupportiveIconBit) != 0, "I3");
    params.WriteBoolByName((change.bits & VirtualBit) != 0, "I4");
    params.WriteBoolByName(changed, "CHANGED");
    params.WriteIntegerByName(static_cast<int32_t>(targets.size()), "CNT");
    flags.clear();
    for (const TTaskBase* task : targets) {
        const bool flag = FieldGroupFlag(classes, task->ClassID, change.chosen);
        flags.push_back(flag);
        params.WriteInteger(task->GetMainPrjNo());
        params.WriteInteger(task->GetPrjNo());
        params.WriteInteger(task->No);
        params.WriteBool(flag);
        // Owner and path follow only when the status turns active. An item that is no tree
        // container then writes a lone false in their place.
        if (!changed) {
            continue;
        }
        const TTaskInfo* container = AsTreeContainer(task);
        params.WriteBool(container != nullptr);
        if (container) {
            params.WriteInteger(container->OwnerNo);
            params.WriteBool(container->OwnerIsGroup);
            WriteContainerPath(params, *container);
        }
    }
}

// Mirrors the accepted request locally. Log date and count change for each target whatever the
// bits are; the other fields change only under their own bit. flags[i] must belong to targets[i],
// so both lists need the order used for the request.
void ApplyIconChange(const TIconChange& change, TDateTime now,
    const std::vector<TTaskBase*>& targets, const std::vector<bool>& flags) {
    for (size_t i = 0; i < targets.size(); ++i) {
        TTaskBase* task = targets[i];
        task->LastLogDate = now;
        task->LogCount += 1;
        if (change.bits & ClassBit) {
            task->ClassID = change.classId;
            if (i < flags.size() && flags[i]) {
                task->ClassData.clear();
            }
        }
        // The range check must precede the narrowing cast: the default -1 would turn into 255 in a
        // uint8_t.
        if ((change.bits & StatusBit) && change.status >= 0 && change.status < TaskStateCount) {
            task->Status = static_cast<uint8_t>(change.status);
        }
        auto* container = dynamic_cast<TTaskInfo*>(task);
        if ((change.bits & SupportiveIconBit) && container && change.support >= 0
            && change.support < SupportiveIconCount) {
            container->SupportiveIcon = static_cast<uint8_t>(change.support);
        }
        if (change.bits & VirtualBit) {
            task->Virtual = change.isVirtual;
        }
    }
}

// Handlers are connected after the class list is filled. The class box and the check box use
// activated and clicked, which Qt emits for user actions and not for setCurrentIndex or
// setChecked, so presetting them raises no change bit.
TfrmChangeTaskIcon::TfrmChangeTaskIcon(TMyModalParentForm* parentForm)
    : TTaskPropertyForm(parentForm)
    , ilTaskIcon_(plat::MakeTaskIconList())
    , classes_(std::make_unique<TTaskClassIDFile>()) {
    setWindowTitle(QStringLiteral("Container Icon"));
    lblIcon = new QLabel(QStringLiteral("Icons :"), this);
    frIconsTask = new TfrTaskIcons(this);
    lblType = new QLabel(QStringLiteral("Type :"), this);
    cbTaskClass = new QComboBox(this);
    cbTaskClass->setMaxVisibleItems(30);
    chkVirtual = new QCheckBox(QStringLiteral("Virtual "), this);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(lblIcon, 0, 0, Qt::AlignTop);
    grid->addWidget(frIconsTask, 0, 1);
    grid->addWidget(lblType, 1, 0);
    grid->addWidget(cbTaskClass, 1, 1);
    grid->addWidget(chkVirtual, 2, 1);
    QHBoxLayout* buttons = PropertyButtonRow(btnOk, btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    LoadClasses();
    frIconsTask->Initialize(TfrTaskIcons::StatusPage, &ilTaskIcon_, false);
    frIconsTask->OnChange = [this](QObject*) { frTaskIconsChange(); };
    frIconsTask->OnDblClick = [this](QObject*) { btnOkClick(); };
    connect(cbTaskClass, &QComboBox::activated, this, &TfrmChangeTaskIcon::cbTaskClassChange);
    connect(chkVirtual, &QCheckBox::clicked, this, &TfrmChangeTaskIcon::chkVirtualClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmChangeTaskIcon::btnOkClick);
    SetButtonModalResult(btnCancel, mrCancel);
}

// The icon frame is a child widget and outlives this class's members, among them ilTaskIcon_,
// whose address Initialize was given. Its cells are freed here, while that image list still
// exists.
TfrmChangeTaskIcon::~TfrmChangeTaskIcon() {
    frIconsTask->FreeCells();
}

void TfrmChangeTaskIcon::LoadClasses() {
    LoadClassChoices(*classes_, *cbTaskClass);
}

void TfrmChangeTaskIcon::SelectClass(const std::string& name) {
    if (const int index = ClassChoiceIndex(*cbTaskClass, name); index >= 0) {
        cbTaskClass->setCurrentIndex(index);
    }
}

// Besides answering, this enables the icon groups the owner may pick. They add up over the
// targets: one in stage 0 and one in stage 4 enable all four groups, and DropNonFreeTargets later
// removes the targets that cannot take the chosen state.
bool TfrmChangeTaskIcon::OwnsFreeState(const TTaskBase& task) {
    const Signed user = SignedInUser();
    switch (OwnedFreeStates(task, user.userNo, user.top)) {
    case TOwnedStates::None:
        return false;
    // Nothing to enable: CollectTargets disables the status icons only for a user who is no top
    // coordinator.
    case TOwnedStates::All:
        return true;
    case TOwnedStates::ToDoAndReview:
        frIconsTask->EnableToDoIcons();
        frIconsTask->EnableReviewIcons();
        return true;
    case TOwnedStates::SignedIIAndComplete:
        frIconsTask->EnableSignedIIIcons();
        frIconsTask->EnableCompleteIcons();
        return true;
    }
    return false;
}

// Keeps a container the user may modify, or owns in a free state, and returns how many were kept.
// Null entries are skipped. With none kept, FirstTarget stays null and the presetting is left out.
int TfrmChangeTaskIcon::CollectTargets(const TTaskSelection& selection, const TSvrInfo& server) {
    TargetsCollected = true;
    Server = server;
    Targets.clear();
    FirstTarget = nullptr;
    const Signed user = SignedInUser();
    if (!user.top) {
        frIconsTask->DisableStatusIcons();
    }
    for (TTaskBase* task : selection) {
        if (!task) {
            continue;
        }
        if (task->CanModify(user.userNo, user.userId)) {
            frIconsTask->EnableStatusIcons();
        } else if (!OwnsFreeState(*task)) {
            continue;
        }
        Targets.push_back(task);
    }
    if (!Targets.empty()) {
        // Taken before the sort, so the controls show the first kept container of the selection,
        // not the first by project.
        FirstTarget = Targets.front();
        frIconsTask->SetStatusIcon(FirstTarget->Status);
        const TTaskInfo* container = AsTreeContainer(FirstTarget);
        if (container) {
            frIconsTask->SetSupportiveIcon(container->SupportiveIcon);
        }
        const bool statusPage = !container || container->StatusIconMode;
        frIconsTask->SetIconPage(
            statusPage ? TfrTaskIcons::StatusPage : TfrTaskIcons::SupportivePage);
        SelectClass(FirstTarget->ClassID);
        cbTaskClass->setEnabled(statusPage);
        lblType->setEnabled(statusPage);
        chkVirtual->setChecked(FirstTarget->Virtual);
        frIconsTask->SetDimmed(FirstTarget->Virtual);
        std::stable_sort(
            Targets.begin(), Targets.end(), [](const TTaskBase* a, const TTaskBase* b) {
                return CompareTargetsByProject(a, b) < 0;
            });
    }
    ResetCaptions();
    // Cleared after the presetting, so that a change event set off by the calls above does not
    // count as an edit.
    bits_ = 0;
    return static_cast<int>(Targets.size());
}

void TfrmChangeTaskIcon::ResetCaptions() {
    PaintChangedCaption(lblIcon, false);
    PaintChangedCaption(lblType, false);
    PaintChangedCaption(chkVirtual, false);
}

void TfrmChangeTaskIcon::frTaskIconsChange() {
    bits_ |= frIconsTask->GetIconPage() == TfrTaskIcons::SupportivePage ? SupportiveIconBit
                                                                        : StatusBit;
    PaintChangedCaption(lblIcon, true);
}

void TfrmChangeTaskIcon::cbTaskClassChange(int index) {
    if (index < 0 || index >= cbTaskClass->count()) {
        return;
    }
    bits_ |= ClassBit;
    PaintChangedCaption(lblType, true);
}

void TfrmChangeTaskIcon::chkVirtualClick() {
    bits_ |= VirtualBit;
    frIconsTask->SetDimmed(chkVirtual->isChecked());
    PaintChangedCaption(chkVirtual, true);
}

// Runs for a double click on an icon too. With ApplyOnOk off the dialog is a mere picker: it
// closes with mrOk and sends nothing.
void TfrmChangeTaskIcon::btnOkClick() {
    if (!frIconsTask->HasSelection()) {
        ShowMessageBox(
            QStringLiteral("Plase select an icon"), QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return;
    }
    if (!ApplyOnOk) {
        SetModalResult(mrOk);
        return;
    }
    ChangeIcons();
}

void TfrmChangeTaskIcon::ChangeIcons() {
    // Everything the request needs is read here, on the GUI thread, before the run.
    TIconChange change;
    change.chosen = cbTaskClass->currentData().value<TTaskClassID*>();
    change.classId = change.chosen ? change.chosen->Name : std::string();
    change.isVirtual = chkVirtual->isChecked();
    change.status = frIconsTask->GetStatusIcon();
    change.support = frIconsTask->GetSupportiveIcon();
    change.bits = bits_;
    const Signed user = SignedInUser();
    // The list is only cut once the server took the change: after a failure the user may
    // pick another state, for which the dropped containers may be free again.
    std::vector<TTaskBase*> sent = Targets;
    DropNonFreeTargets(sent, change.bits, change.status, user.userNo, user.userId, user.top);
    TStreamData params;
    std::vector<bool> flags;
    WriteChangeIconsParams(params, change, classes_->Classes, sent, flags);
    TDateTime now = 0;
    const auto readNow = [&now](TStreamData& reply) {
        now = reply.ReadDateTimeByName("NOW");
        return reply.LastLookup() == TLookupResult::Found;
    };
    // A result other than 0 leaves the dialog open, Targets uncut and the local objects unchanged,
    // so the user can try again.
    if (RunPropertyRequest(*this, 8, 38, params, ChangeIconsTexts, readNow) != 0) {
        return;
    }
    // The flags were filled for the sent list, so it must replace Targets before both are walked
    // together.
    Targets = std::move(sent);
    ApplyIconChange(change, now, Targets, flags);
    SetModalResult(mrOk);
}
