#pragma once

#include "client/tasks/srcPropertyRequest.h"
#include "client/tasks/srcTaskProperty.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QTabWidget;
class TRoleGroupTree;
class TStreamData;
class TTeams;
namespace plat {
class ImageList;
class TreeAdapter;
} // namespace plat

// The progress caption and failure texts of (8,14).
extern const TPropertyRequestTexts ChangeOwnerTexts;

// The (8,14) parameters: the owner, then per target whether its owner changes and, only
// then, where it lies.
void WriteChangeOwnerParams(TStreamData& params, const std::string& ownerId, int32_t ownerNo,
    bool groupOwner, const std::vector<TTaskBase*>& targets);

// "Select Owner": a team member, a role group or nobody, for the targets or for the caller.
class TfrmSelectOwner : public TTaskPropertyForm {
    Q_OBJECT
public:
    // The group page copies the organisation tree given (none: an empty page); the trees
    // paint with the user picker's images.
    TfrmSelectOwner(TMyModalParentForm* parentForm, const TRoleGroupTree* organisation,
        const plat::ImageList* images);
    ~TfrmSelectOwner() override;

    int CollectTargets(const TTaskSelection& selection, const TSvrInfo& server) override;
    void Prepare(const TTeams* teams, int32_t ownerNo, bool groupFlag);
    // The "User Groups" page is shown.
    bool IsGroupSelected() const;

    QTabWidget* pcTrees;
    QWidget* tsTeamMember;
    QTreeWidget* tvTeamMember;
    QWidget* tsGroups;
    QTreeWidget* tvGroups;
    QCheckBox* chkUnassigned;
    QPushButton* btnOK;
    QPushButton* btnCacel;

    std::string OwnerID;
    int32_t OwnerNo = 0;

    void btnOKClick();
    void chkUnassignedClick();
    void tvTeamMemberChange(QTreeWidgetItem* node);
    void tvGroupsChange(QTreeWidgetItem* node);
    void tvTeamMemberDblClick(QTreeWidgetItem* node);
    void tvGroupsDblClick(QTreeWidgetItem* node);

private:
    void FillMembers(const TTeams* teams);
    void FillGroups();
    void ChangeOwner();

    const TRoleGroupTree* organisation_;
    std::unique_ptr<plat::TreeAdapter> members_;
    std::unique_ptr<TRoleGroupTree> groups_;
};
