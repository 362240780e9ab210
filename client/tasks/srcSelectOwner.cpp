#include "client/tasks/srcSelectOwner.h"

#include "client/session/MessengerTreeRoleGroup.h"
#include "client/session/srcErrMsgBox.h"
#include "client/tasks/srcPropertyRequest.h"
#include "client/tasks/srcTeams.h"
#include "foundation/MessengerTree.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TreeAdapter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int TeamImage = 0;
constexpr int TeamOpenImage = 1;
constexpr int NoContactImage = 3;

QTreeWidget* MakeTree(QWidget* page) {
    auto* tree = new QTreeWidget(page);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree);
    return tree;
}

void ExpandAll(QTreeWidgetItem* item) {
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) {
        ExpandAll(item->child(i));
    }
}

TTeamMember* MemberOf(const QTreeWidgetItem* node) {
    return node && node->parent() ? plat::TreeAdapter::objectAs<TTeamMember>(node) : nullptr;
}

const TRoleGroup* GroupOf(const QTreeWidgetItem* node) {
    const TRoleGroupNode* group = node ? TRoleGroupTree::NodeOfItem(node) : nullptr;
    return group && !group->Group->IsRoot() ? group->Group.get() : nullptr;
}

} // namespace

const TPropertyRequestTexts ChangeOwnerTexts { "Change Ownership", "Not Login Error : Change Owner",
    "Error : Change Owner", "Error - Send SUB_PRJ_MULTI_TASK_OWNER CMD", "Fail \"Change Owner\"" };

void WriteChangeOwnerParams(TStreamData& params, const std::string& ownerId, int32_t ownerNo,
    bool groupOwner, const std::vector<TTaskBase*>& targets) {
    params.WriteStringByName(ownerId, "OWNERID");
    params.WriteIntegerByName(ownerNo, "OWNERNO");
    params.WriteBoolByName(groupOwner, "GROUPOWNER");
    params.WriteIntegerByName(static_cast<int32_t>(targets.size()), "CNT");
    for (const TTaskBase* task : targets) {
        const bool changed = task->OwnerNo != ownerNo || task->OwnerIsGroup != groupOwner;
        params.WriteBool(changed);
        if (!changed) {
            continue;
        }
        params.WriteInteger(task->GetMainPrjNo());
        params.WriteInteger(task->GetPrjNo());
        params.WriteInteger(task->No);
        const TTaskInfo* container = AsTreeContainer(task);
        params.WriteBool(container != nullptr);
        if (container) {
            WriteContainerPath(params, *container);
        }
    }
}

TfrmSelectOwner::TfrmSelectOwner(TMyModalParentForm* parentForm, const TRoleGroupTree* organisation,
    const plat::ImageList* images)
    : TTaskPropertyForm(parentForm)
    , organisation_(organisation) {
    setWindowTitle(QStringLiteral("Select Owner"));
    resize(387, 518);
    pcTrees = new QTabWidget(this);
    tsTeamMember = new QWidget;
    tvTeamMember = MakeTree(tsTeamMember);
    tsGroups = new QWidget;
    tvGroups = MakeTree(tsGroups);
    pcTrees->addTab(tsTeamMember, QStringLiteral("Team Members"));
    pcTrees->addTab(tsGroups, QStringLiteral("User Groups"));
    chkUnassigned = new QCheckBox(QStringLiteral("unassigned"), this);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnCacel = new QPushButton(QStringLiteral("&Cancel"), this);

    QHBoxLayout* buttons = PropertyButtonRow(btnOK, btnCacel, chkUnassigned);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcTrees);
    layout->addLayout(buttons);

    members_ = std::make_unique<plat::TreeAdapter>(*tvTeamMember);
    groups_ = std::make_unique<TRoleGroupTree>(tvGroups);
    if (images) {
        const auto source = [images](int index) { return images->Icon(index); };
        members_->setImageSource(source);
        groups_->Tree()->setImageSource(source);
    }
    members_->setOnExpanded([](QTreeWidgetItem& item) {
        plat::TreeAdapter::setImages(item, TeamOpenImage, TeamOpenImage);
    });
    members_->setOnCollapsed(
        [](QTreeWidgetItem& item) { plat::TreeAdapter::setImages(item, TeamImage, TeamImage); });

    connect(btnOK, &QPushButton::clicked, this, &TfrmSelectOwner::btnOKClick);
    SetButtonModalResult(btnCacel, mrCancel);
    connect(chkUnassigned, &QCheckBox::clicked, this, &TfrmSelectOwner::chkUnassignedClick);
    connect(tvTeamMember, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* node) { tvTeamMemberChange(node); });
    connect(tvGroups, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* node) { tvGroupsChange(node); });
    connect(tvTeamMember, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* node) { tvTeamMemberDblClick(node); });
    connect(tvGroups, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* node) { tvGroupsDblClick(node); });
}

TfrmSelectOwner::~TfrmSelectOwner() = default;

int TfrmSelectOwner::CollectTargets(const TTaskSelection& selection, const TSvrInfo& server) {
    const int count = TTaskPropertyForm::CollectTargets(selection, server);
    if (count > 0) {
        Prepare(Teams.get(), FirstTarget->OwnerNo, FirstTarget->OwnerIsGroup);
    }
    return count;
}

void TfrmSelectOwner::FillMembers(const TTeams* teams) {
    members_->clear();
    for (int t = 0; teams && t < teams->GetTeamCount(); ++t) {
        TTeam* team = teams->GetTeam(t);
        QTreeWidgetItem* top = members_->addItem(nullptr, team);
        plat::TreeAdapter::setText(*top, team->TeamName);
        plat::TreeAdapter::setImages(*top, TeamImage, TeamImage);
        for (int m = 0; m < team->GetMemberCount(); ++m) {
            TTeamMember* member = team->GetMember(m);
            QTreeWidgetItem* node = members_->addItem(top, member);
            plat::TreeAdapter::setText(*node, member->GetCaption());
            const int image = member->User ? StatusImageIndex(member->User->Presence) : -1;
            const int shown = image >= 0 ? image : NoContactImage;
            plat::TreeAdapter::setImages(*node, shown, shown);
        }
        top->setExpanded(true);
    }
}

void TfrmSelectOwner::FillGroups() {
    groups_->Clear();
    if (organisation_) {
        TStreamData copy;
        organisation_->SaveToStream(copy);
        copy.Rewind();
        groups_->LoadFromStream(copy);
    }
    if (QTreeWidgetItem* first = tvGroups->topLevelItem(0)) {
        ExpandAll(first);
    }
}

void TfrmSelectOwner::Prepare(const TTeams* teams, int32_t ownerNo, bool groupFlag) {
    FillMembers(teams);
    FillGroups();
    tvTeamMember->setCurrentItem(nullptr);
    tvGroups->setCurrentItem(nullptr);
    tvTeamMember->clearSelection();
    tvGroups->clearSelection();
    chkUnassigned->setChecked(false);
    if (groupFlag) {
        pcTrees->setCurrentWidget(tsGroups);
        for (const TRoleGroupNode* node : groups_->DocumentOrder()) {
            if (!node->Group->IsRoot() && node->Group->GroupNo == ownerNo && node->Item) {
                tvGroups->setCurrentItem(node->Item);
                tvGroups->scrollToItem(node->Item);
                break;
            }
        }
        return;
    }
    pcTrees->setCurrentWidget(tsTeamMember);
    if (ownerNo == 0) {
        chkUnassigned->setChecked(true);
        return;
    }
    for (int t = 0; t < tvTeamMember->topLevelItemCount(); ++t) {
        QTreeWidgetItem* top = tvTeamMember->topLevelItem(t);
        for (int m = 0; m < top->childCount(); ++m) {
            if (MemberOf(top->child(m))->UserNo == ownerNo) {
                tvTeamMember->setCurrentItem(top->child(m));
                tvTeamMember->scrollToItem(top->child(m));
                return;
            }
        }
    }
}

bool TfrmSelectOwner::IsGroupSelected() const {
    return pcTrees->currentWidget() == tsGroups;
}

void TfrmSelectOwner::chkUnassignedClick() {
    if (chkUnassigned->isChecked()) {
        pcTrees->setCurrentWidget(tsTeamMember);
    }
}

void TfrmSelectOwner::tvTeamMemberChange(QTreeWidgetItem* node) {
    if (MemberOf(node)) {
        chkUnassigned->setChecked(false);
    }
}

void TfrmSelectOwner::tvGroupsChange(QTreeWidgetItem* node) {
    if (GroupOf(node)) {
        chkUnassigned->setChecked(false);
    }
}

void TfrmSelectOwner::tvTeamMemberDblClick(QTreeWidgetItem* node) {
    if (MemberOf(node)) {
        btnOKClick();
    }
}

void TfrmSelectOwner::tvGroupsDblClick(QTreeWidgetItem* node) {
    if (GroupOf(node)) {
        btnOKClick();
    }
}

void TfrmSelectOwner::btnOKClick() {
    if (chkUnassigned->isChecked()) {
        OwnerID = "unassigned";
        OwnerNo = 0;
    } else if (IsGroupSelected()) {
        const TRoleGroup* group = GroupOf(tvGroups->currentItem());
        if (!group) {
            ShowMessageBox(QStringLiteral("Please Select User or Group"),
                QString::fromLatin1(CaptionError), MB_ICONSTOP);
            return;
        }
        OwnerID = group->Name;
        OwnerNo = group->GroupNo;
    } else {
        const TTeamMember* member = MemberOf(tvTeamMember->currentItem());
        if (!member) {
            ShowMessageBox(QStringLiteral("Please Select User or Group"),
                QString::fromLatin1(CaptionError), MB_ICONSTOP);
            return;
        }
        OwnerID = member->GetUserId();
        OwnerNo = member->UserNo;
    }
    if (!TargetsCollected) {
        SetModalResult(mrOk);
        return;
    }
    ChangeOwner();
}

void TfrmSelectOwner::ChangeOwner() {
    // Read on the GUI thread before the run: the page shown decides the group flag.
    const bool group = IsGroupSelected();
    TStreamData params;
    WriteChangeOwnerParams(params, OwnerID, OwnerNo, group, Targets);
    if (RunPropertyRequest(*this, 8, 14, params, ChangeOwnerTexts) != 0) {
        return;
    }
    for (TTaskBase* task : Targets) {
        task->OwnerID = OwnerID;
        task->OwnerNo = OwnerNo;
        task->OwnerIsGroup = group;
    }
    SetModalResult(mrOk);
}
