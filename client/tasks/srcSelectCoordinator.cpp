#include "client/tasks/srcSelectCoordinator.h"

#include "client/session/srcErrMsgBox.h"
#include "client/tasks/srcPropertyRequest.h"
#include "client/tasks/srcTeams.h"
#include "foundation/MessengerTree.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/ImageList.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int NumberRole = Qt::UserRole;
constexpr int IdRole = Qt::UserRole + 1;

} // namespace

const TPropertyRequestTexts ChangeCoordinatorTexts { "Change Coordinator",
    "Not Login Error : Change Coordinator", "Error : Change Coordinator",
    "Error - Send SUB_PRJ_MULTI_TASK_COORDINATOR CMD", "Fail \"Change Coordinator\"" };

void WriteChangeCoordinatorParams(TStreamData& params, const std::string& coordinatorId,
    int32_t coordinatorNo, const std::vector<TTaskBase*>& targets) {
    params.WriteStringByName(coordinatorId, "COORDINATORID");
    params.WriteIntegerByName(coordinatorNo, "COORDINATORNO");
    params.WriteIntegerByName(static_cast<int32_t>(targets.size()), "CNT");
    for (const TTaskBase* task : targets) {
        const bool changed = task->CoordinatorNo != coordinatorNo;
        params.WriteBool(changed);
        if (!changed) {
            continue;
        }
        params.WriteInteger(task->GetMainPrjNo());
        params.WriteInteger(task->GetPrjNo());
        params.WriteInteger(task->No);
        params.WriteInteger(task->OwnerNo);
        params.WriteBool(task->OwnerIsGroup);
        const TTaskInfo* container = AsTreeContainer(task);
        params.WriteBool(container != nullptr);
        if (container) {
            WriteContainerPath(params, *container);
        }
    }
}

TfrmSelectCoordinator::TfrmSelectCoordinator(
    TMyModalParentForm* parentForm, const plat::ImageList* images)
    : TTaskPropertyForm(parentForm)
    , images_(images) {
    setWindowTitle(QStringLiteral("Select Coordinator"));
    resize(387, 518);
    lvCoordinators = new QListWidget(this);
    lvCoordinators->setAccessibleName(QStringLiteral("Coordinators"));
    lvCoordinators->setSelectionMode(QAbstractItemView::SingleSelection);
    chkUnassigned = new QCheckBox(QStringLiteral("unassigned"), this);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnCacel = new QPushButton(QStringLiteral("&Cancel"), this);

    QHBoxLayout* buttons = PropertyButtonRow(btnOK, btnCacel, chkUnassigned);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvCoordinators);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmSelectCoordinator::btnOKClick);
    SetButtonModalResult(btnCacel, mrCancel);
    connect(lvCoordinators, &QListWidget::currentItemChanged, this,
        [this](QListWidgetItem* item) { lvCoordinatorsSelectItem(item); });
    connect(lvCoordinators, &QListWidget::itemDoubleClicked, this,
        &TfrmSelectCoordinator::lvCoordinatorsDblClick);
}

int TfrmSelectCoordinator::CollectTargets(const TTaskSelection& selection, const TSvrInfo& server) {
    const int count = TTaskPropertyForm::CollectTargets(selection, server);
    if (count > 0) {
        Prepare(Teams.get(), FirstTarget->CoordinatorNo);
    }
    return count;
}

void TfrmSelectCoordinator::Prepare(const TTeams* teams, int32_t coordinatorNo) {
    lvCoordinators->clear();
    QListWidgetItem* current = nullptr;
    for (int i = 0; teams && i < teams->GetCoordinatorCount(); ++i) {
        const TMessengerUser* user = teams->GetCoordinator(i);
        auto* item = new QListWidgetItem(lvCoordinators);
        item->setText(plat::AnsiCodec::ToUnicode(user->UserID + " (" + user->Name + ")"));
        item->setData(NumberRole, user->Number);
        item->setData(IdRole, QByteArray::fromStdString(user->UserID));
        const int image = StatusImageIndex(user->Presence);
        if (images_ && images_->IsValidIndex(image)) {
            item->setIcon(images_->Icon(image));
        }
        if (!current && user->Number == coordinatorNo) {
            current = item;
        }
    }
    lvCoordinators->sortItems();
    lvCoordinators->setCurrentItem(current);
    if (current) {
        lvCoordinators->scrollToItem(current);
    }
    chkUnassigned->setChecked(coordinatorNo == 0);
}

void TfrmSelectCoordinator::lvCoordinatorsSelectItem(QListWidgetItem* item) {
    if (item) {
        chkUnassigned->setChecked(false);
    }
}

void TfrmSelectCoordinator::lvCoordinatorsDblClick(QListWidgetItem* item) {
    if (item && item->isSelected()) {
        btnOKClick();
    }
}

void TfrmSelectCoordinator::btnOKClick() {
    if (chkUnassigned->isChecked()) {
        CoordinatorID = "unassigned";
        CoordinatorNo = 0;
    } else {
        const QListWidgetItem* item = lvCoordinators->currentItem();
        if (!item || !item->isSelected()) {
            ShowMessageBox(QStringLiteral("Please Select User"), QString::fromLatin1(CaptionError),
                MB_ICONSTOP);
            return;
        }
        CoordinatorID = item->data(IdRole).toByteArray().toStdString();
        CoordinatorNo = item->data(NumberRole).toInt();
    }
    if (!TargetsCollected) {
        SetModalResult(mrOk);
        return;
    }
    ChangeCoordinator();
}

void TfrmSelectCoordinator::ChangeCoordinator() {
    TStreamData params;
    WriteChangeCoordinatorParams(params, CoordinatorID, CoordinatorNo, Targets);
    if (RunPropertyRequest(*this, 8, 51, params, ChangeCoordinatorTexts) != 0) {
        return;
    }
    for (TTaskBase* task : Targets) {
        task->CoordinatorID = CoordinatorID;
        task->CoordinatorNo = CoordinatorNo;
    }
    SetModalResult(mrOk);
}
