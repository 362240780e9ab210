#pragma once

#include "client/tasks/srcAddContainer.h"
#include "client/tasks/srcTaskProperty.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ScreenSampler.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class TColorSwatches;
class TFormulaFieldGroup;
class TPrjData;
class TRoleGroupTree;
class TTaskClassID;
class TTaskClassIDFile;
class TfrTaskIcons;

// The one dialog that creates projects and containers and changes the main properties of
// many containers at once. Modes: 0 a new project, 1 new containers under a parent, 2 new
// containers beside or under a reference container, 3 the selected containers changed.
class TfrmNewTask : public TTaskPropertyForm {
    Q_OBJECT
public:
    static constexpr uint8_t nmNewProject = 0;
    static constexpr uint8_t nmNewContainer = 1;
    static constexpr uint8_t nmRelativeContainer = 2;
    static constexpr uint8_t nmModify = 3;

    explicit TfrmNewTask(
        TMyModalParentForm* parentForm, std::unique_ptr<plat::ScreenSampler> sampler = {});
    ~TfrmNewTask() override;

    // Exactly one preparation before the dialog shows.
    void PrepareNewProject(const TSvrInfo& server, const TPrjData* parent);
    void PrepareNewContainer(const TTaskInfo& parent, const TTaskBase* tmpl,
        const std::string& name, int32_t ownerNo, const std::string& ownerId, bool ownerIsGroup);
    void PrepareRelativeContainer(const TTaskBase& reference, int32_t parentNo, uint8_t position);
    int CollectTargets(const TTaskSelection& selection, const TSvrInfo& server) override;

    // After OK in the add modes: the containers the server made, with their new numbers.
    int CreatedCount() const { return static_cast<int>(created_.size()); }
    TTaskInfoData* CreatedItem(int index) const;
    void ClearCreated() { created_.clear(); }

    uint8_t Mode() const { return mode_; }
    uint32_t ChangeBits() const { return bits_; }
    // The values the dialog shows and sends.
    TTaskInfoData& Record() { return record_; }
    // The multi-name layout is on.
    bool MultiNames() const;
    void SetMultiNames(bool on);

    // The pickers of owner and coordinator: the organisation's groups (none: the main
    // window's) and the users' images (none: the picker's own).
    const TRoleGroupTree* Organisation = nullptr;
    const plat::ImageList* UserImages = nullptr;
    // Today, for the start date of new projects and of containers without a template.
    std::function<TDateTime()> Clock;

    // Controls.
    QLabel* lblName;
    QLineEdit* etName;
    QPlainTextEdit* memNames;
    QToolButton* btnMultiLines;
    QGroupBox* gbIcons;
    QRadioButton* rdoStatusIcon;
    QRadioButton* rdoSupportIcon;
    TfrTaskIcons* frIconsTask;
    QCheckBox* chkVirtual;
    QGroupBox* gbOwner;
    QLabel* lblAuthor;
    QLineEdit* etOwner;
    QToolButton* btnChangeOwner;
    QLabel* lblCoordinator;
    QLineEdit* etCoordinator;
    QToolButton* btnChangeCoordinator;
    QCheckBox* chkCopyOwner;
    QGroupBox* gbColors;
    QLabel* lblFont;
    QLabel* lblBG;
    TColorSwatches* Swatches;
    QGroupBox* gbLogExpiration;
    QComboBox* cbLogExpiration;
    QSpinBox* seLogExpiration;
    QLabel* lblLogExpirationDays;
    QGroupBox* gbDisplay;
    QLabel* lblSubDate;
    QComboBox* cbShowDate;
    QCheckBox* chkShowNo;
    QGroupBox* gbTaskClass;
    QLabel* lblClassID;
    QComboBox* cbTaskClass;
    QLineEdit* edtTypeDesc;
    QLineEdit* edtTypeFileExt;
    QTreeWidget* lvTaskClassFields;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // Event handlers.
    void FormActivate();
    void btnOkClick();
    void btnMultiLinesClick();
    void cbLogExpirationChange(int index);
    void cbTaskClassChange(int index);
    void rdoSupportIconClick();
    void frTaskIconsChange();
    void btnChangeOwnerClick();
    void btnChangeCoordinatorClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void buildControls();
    void connectEvents();
    void LoadClasses();
    void SelectClass(const std::string& name);
    void ShowLogExpiration(int days);
    void ResetCaptions();
    void SetBit(uint32_t bit);
    // The controls show the working record; the bits and captions start afresh.
    void PrepareCommon();
    void EnableOwnerControls(bool on);
    void ReadControls();
    // A new container without a template, or a new project: the defaults and today.
    void FreshDates();
    bool CheckNames(const QStringList& names);
    uint8_t AddProjectWork();
    uint8_t AddContainersWork(const std::vector<std::string>& names);
    uint8_t ModifyContainersWork();

    plat::ImageList ilTaskIcon_;
    std::unique_ptr<TTaskClassIDFile> classes_;
    TTaskInfoData record_;
    std::vector<std::unique_ptr<TTaskInfoData>> created_;
    const TTaskClassID* chosenClass_ = nullptr;
    uint8_t mode_ = nmNewContainer;
    uint8_t position_ = 2;
    int32_t prjNo_ = 0;
    int32_t parentPrjNo_ = 0;
    std::string parentAddress_;
    std::string parentNumberPath_;
    uint32_t bits_ = 0;
};
