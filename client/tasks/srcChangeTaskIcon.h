#pragma once

#include "client/tasks/srcPropertyRequest.h"
#include "client/tasks/srcTaskProperty.h"
#include "platform/core/DateTime.h"
#include "platform/ui/ImageList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TStreamData;
class TTaskClassID;
class TTaskClassIDFile;
class TTaskClassIDList;
class TfrTaskIcons;

// The progress caption and failure texts of (8,38).
extern const TPropertyRequestTexts ChangeIconsTexts;

// The change bits of the icon dialog, numbered as in the container dialog.
constexpr uint32_t SupportiveIconBit = 1u << 4;
constexpr uint32_t StatusBit = 1u << 5;
constexpr uint32_t ClassBit = 1u << 6;
constexpr uint32_t VirtualBit = 1u << 16;

// The states an owner without the manage right may give a container of his.
enum class TOwnedStates { None, All, ToDoAndReview, SignedIIAndComplete };
TOwnedStates OwnedFreeStates(const TTaskBase& task, int32_t userNo, bool topCoordinator);

// With a new status and no top coordinator: drops, from the last to the first, each target
// the user may not modify whose state cannot change to the new one without that right.
void DropNonFreeTargets(std::vector<TTaskBase*>& targets, uint32_t bits, int newStatus,
    int32_t userNo, std::string_view userId, bool topCoordinator);

// The container leaves its class for another of a different field group: its class data no
// longer fits. No class, or one not in the list, has no field group.
bool FieldGroupFlag(
    const TTaskClassIDList& classes, const std::string& classId, const TTaskClassID* chosen);

// What the dialog sends, read from its controls before the request.
struct TIconChange {
    std::string classId; // the chosen class's name, empty for none
    const TTaskClassID* chosen = nullptr; // none: no entry chosen
    int status = -1;
    int support = -1;
    bool isVirtual = false;
    uint32_t bits = 0;
};

// The (8,38) parameters; each target's field-group flag goes to flags as well, for the reply.
void WriteChangeIconsParams(TStreamData& params, const TIconChange& change,
    const TTaskClassIDList& classes, const std::vector<TTaskBase*>& targets,
    std::vector<bool>& flags);
// A status-1 reply applied to the targets; flags as written with the request.
void ApplyIconChange(const TIconChange& change, TDateTime now,
    const std::vector<TTaskBase*>& targets, const std::vector<bool>& flags);

// "Container Icon": the status or supportive icon, the class and the virtual flag of the
// targets, or a picker of a status icon.
class TfrmChangeTaskIcon : public TTaskPropertyForm {
    Q_OBJECT
public:
    explicit TfrmChangeTaskIcon(TMyModalParentForm* parentForm);
    ~TfrmChangeTaskIcon() override;

    int CollectTargets(const TTaskSelection& selection, const TSvrInfo& server) override;
    void LoadClasses();
    // The no-class entry for an empty name; nothing when the name is not in the list.
    void SelectClass(const std::string& name);
    bool OwnsFreeState(const TTaskBase& task);
    uint32_t ChangeBits() const { return bits_; }

    QLabel* lblIcon;
    TfrTaskIcons* frIconsTask;
    QLabel* lblType;
    QComboBox* cbTaskClass;
    QCheckBox* chkVirtual;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    bool ApplyOnOk = true;

    void frTaskIconsChange();
    void cbTaskClassChange(int index);
    void chkVirtualClick();
    void btnOkClick();

private:
    void ResetCaptions();
    void ChangeIcons();

    plat::ImageList ilTaskIcon_;
    std::unique_ptr<TTaskClassIDFile> classes_;
    uint32_t bits_ = 0;
};
