/*
 * Declares a modal dialog that shows a search option as editable widgets and hands the edited
 * values back. A static factory returns the finished dialog, the user edits it, and the const Read
 * methods fill a record the caller passes in. The mode given to the constructor decides which
 * panels and fields are usable. The widgets are public, so code outside the class can reach them
 * directly, while the image list, user tree and date options sit behind private pointers.
 */
#pragma once

#include "client/session/srcMyModalForm.h"
#include "client/session/srcTaskClassID.h"

#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TChangedDateOption;
class TMessengerTree;
class TSearchLogOption;
class TSearchPrjList;
class TSearchPrjOption;
class TSearchTaskOption;
class TTaskInfo;
class TfrPermission;
class TfrTaskGantDate;
class TfrTaskIcons;
class TfrmSelectUser;

namespace plat {
class ImageList;
}

// "Advanced Search": edits the container and log criteria of a search option. It never
// changes the option itself; after OK the caller reads it into the option and frees it.
class TfrmAdvSearch : public TMyModalForm {
    Q_OBJECT
public:
    // ApplyMode singles out only amCoordinate and amLog, so amSearch and amProject get the same
    // panels, the same enabled fields and the same height.
    static constexpr uint8_t amSearch = 0;
    static constexpr uint8_t amProject = 1;
    static constexpr uint8_t amCoordinate = 2;
    static constexpr uint8_t amLog = 3;

    // The list and the records stay the caller's and must outlive the dialog.
    static std::unique_ptr<TfrmAdvSearch> CreateForSearch(
        TMyModalParentForm* view, TSearchPrjList& projects, const TSearchPrjOption& option);
    static std::unique_ptr<TfrmAdvSearch> CreateForProject(
        TMyModalParentForm* window, const TTaskInfo& root, const TSearchPrjOption& option);
    static std::unique_ptr<TfrmAdvSearch> CreateForCoordinate(
        TMyModalParentForm* view, const TSearchPrjOption& option);
    static std::unique_ptr<TfrmAdvSearch> CreateForLog(
        TMyModalParentForm* window, const TSearchLogOption& option);
    // Declared here and defined elsewhere because the unique_ptr members hold types that are only
    // forward declared; deleting them needs the full types.
    ~TfrmAdvSearch() override;

    void ReadOption(TSearchPrjOption& option) const;
    void ReadTaskOption(TSearchTaskOption& option) const;
    void ReadLogOption(TSearchLogOption& option) const;
    void StoreProjectSelection() const;
    // What the list shows; a row's own flag may lag behind it.
    bool ProjectRowSelected(int row) const;

    uint8_t Mode() const { return mode_; }
    // Hands out a writable reference even from a const dialog. The pointer behind it starts null,
    // so it has to be set before the first call.
    TChangedDateOption& TaskDates() const { return *taskDates_; }
    TChangedDateOption& LogDates() const { return *logDates_; }

    // The widget pointers have no initial value. The build methods assign them, so nothing may
    // touch them before buildControls has run.
    QWidget* pnlTask;
    QPlainTextEdit* memTaskName;
    QLabel* lblParentTask;
    QPlainTextEdit* memParentName;
    QTabWidget* pcProject;
    QWidget* tabPrjList;
    QTreeWidget* lvProjects;
    QCheckBox* chkAllPrj;
    QWidget* tabPrjNames;
    QPlainTextEdit* memPrjNames;
    QCheckBox* chkShowSub;
    QCheckBox* chkUnread;
    // Unlike its neighbours, this frame is not created by buildTaskPanel, which only moves it into
    // the panel. It must exist before buildControls is called.
    TfrPermission* frPermission;
    TfrTaskGantDate* frTaskGantDate;
    QRadioButton* rdoTask1;
    QComboBox* cmbTask;
    QRadioButton* rdoTask2;
    QDateEdit* dtpTaskStart;
    QDateEdit* dtpTaskEnd;
    QPlainTextEdit* memTaskOwner;
    QPushButton* btnAddMeOwner;
    QLabel* lblCoordinator;
    QPlainTextEdit* memTaskCoordinator;
    QPushButton* btnAddMeCoordinator;
    TfrTaskIcons* frIconsTask;
    QRadioButton* rdoStatusIcon;
    QRadioButton* rdoSupportIcon;
    QRadioButton* rdoVirtualNone;
    QRadioButton* rdoVirtualOnly;
    QRadioButton* rdoVirtualAny;
    QLabel* lblTaskClassID;
    QTreeWidget* lvClassID;
    QPushButton* btnToggleClassID;

    // Stays visible in every mode; ApplyMode hides only pnlTask, and that for amLog.
    QWidget* pnlTaskLog;
    QPlainTextEdit* memLogAuthor;
    QPushButton* btnAddMeLogAuthor;
    QCheckBox* chkUseLogNo;
    QSpinBox* seLogNo;
    QRadioButton* rdoLog1;
    QComboBox* cmbLog;
    QRadioButton* rdoLog2;
    QDateEdit* dtpLogStart;
    QDateEdit* dtpLogEnd;
    QComboBox* cmbKeyType;
    QPlainTextEdit* memLogKeyword;
    TfrTaskIcons* frIconsLog;

    QWidget* pnlButtons;
    QPushButton* btnClear;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void rdoStatusIconClick();
    void chkAllPrjClick();
    void btnToggleClassIDClick();
    void btnClearClick();
    void btnOKClick();
    void FormDestroy();

private:
    TfrmAdvSearch(TMyModalParentForm* parentForm, uint8_t mode);

    void buildControls();
    QWidget* buildTaskPanel();
    QWidget* buildLogPanel();
    QWidget* buildButtonPanel();
    void ApplyMode();
    void ShowProjectList(TSearchPrjList& projects);
    void ShowSingleProject(const TTaskInfo& root);
    void LoadTaskOption(const TSearchTaskOption& option);
    void LoadClassList(const TSearchTaskOption& option);
    void LoadLogOption(const TSearchLogOption& option);
    void lvProjectsSelectionChanged();
    QPlainTextEdit* placeMemo() const;
    void setClassTick(QTreeWidgetItem* row, bool ticked);
    bool classTicked(const QTreeWidgetItem* row) const;
    void showClassTickBoxes(bool show);
    bool HasTaskInput() const;
    bool HasLogInput() const;

    uint8_t mode_;
    // Not owned. It starts null, and only CreateForSearch takes a project list, so check it before
    // use.
    TSearchPrjList* projects_ = nullptr;
    TTaskClassIDFile classes_;
    // Frees nothing itself; an image list that belongs to the dialog has to be held by ownImages_.
    const plat::ImageList* images_ = nullptr;
    std::unique_ptr<plat::ImageList> ownImages_;
    // Stand-ins when no main window lends its user tree and picker.
    std::unique_ptr<QTreeWidget> ownUserView_;
    // Members are destroyed in reverse order of declaration: the picker goes first, then this
    // tree, then the view. Keep the three in this order.
    std::unique_ptr<TMessengerTree> ownUsers_;
    std::unique_ptr<TfrmSelectUser> ownPicker_;
    TChangedDateOption* taskDates_ = nullptr;
    TChangedDateOption* logDates_ = nullptr;
    bool destroyed_ = false;
};
