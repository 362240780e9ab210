#pragma once

#include "client/tasks/srcPropertyRequest.h"
#include "client/tasks/srcTaskProperty.h"

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TStreamData;
class TTeams;
namespace plat {
class ImageList;
}

// The progress caption and failure texts of (8,51).
extern const TPropertyRequestTexts ChangeCoordinatorTexts;

// The (8,51) parameters: the coordinator, then per target whether its coordinator changes
// and, only then, the container and its owner.
void WriteChangeCoordinatorParams(TStreamData& params, const std::string& coordinatorId,
    int32_t coordinatorNo, const std::vector<TTaskBase*>& targets);

// "Select Coordinator": one of the teams' coordinators or nobody.
class TfrmSelectCoordinator : public TTaskPropertyForm {
    Q_OBJECT
public:
    TfrmSelectCoordinator(TMyModalParentForm* parentForm, const plat::ImageList* images);

    int CollectTargets(const TTaskSelection& selection, const TSvrInfo& server) override;
    void Prepare(const TTeams* teams, int32_t coordinatorNo);

    QListWidget* lvCoordinators;
    QCheckBox* chkUnassigned;
    QPushButton* btnOK;
    QPushButton* btnCacel;

    std::string CoordinatorID;
    int32_t CoordinatorNo = 0;

    void btnOKClick();
    void lvCoordinatorsSelectItem(QListWidgetItem* item);
    void lvCoordinatorsDblClick(QListWidgetItem* item);

private:
    void ChangeCoordinator();

    const plat::ImageList* images_;
};
