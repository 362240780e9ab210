#pragma once

#include "client/detail/srcDetailRowFollowers.h"
#include "client/detail/srcDetailTabs.h"
#include "client/detail/srcDetailView.h"
#include "client/session/srcMyModalForm.h"
#include "client/tasks/srcDetailWindowRoles.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QMenu;
class QProgressBar;
class QSpinBox;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TMessengerTree;
class TPrjUser;
struct TGanttRange;
class TfrmSelectUser;
struct TLoginIdentity;

// What the detail windows take from the program around them; any part may be missing (tests).
struct TDetailEnvironment {
    TDetailViewHost* Host = nullptr;
    // The organisation's users and the group and user picker with the role-group tree.
    TMessengerTree* Users = nullptr;
    TfrmSelectUser* Picker = nullptr;
    // The signed-in user as the permission checks need him.
    std::function<TLoginIdentity()> Login;
    // The rights string that the permission lists' Copy writes and Paste reads.
    std::string* CopiedTaskRights = nullptr;
    // The same for the repository permission lists.
    std::string* CopiedRepoRights = nullptr;
    // The options dialog on a page.
    std::function<void(QWidget* owner, int page)> ShowOptions;
};

// The right-hand window of every view of containers: the selected container of its
// task-tree window shown through five tabs (Logs, Gantt Chart, Formula, Permissions,
// History), an address bar mirroring the main window's history and a strip of the opened
// windows. It owns its task-tree window and docks it at its left edge.
class TfrmDetail : public TMyModalParentForm, public TDetailView, public TDetailWindowRoles {
    Q_OBJECT
public:
    // Body tabs.
    static constexpr int tabLogs = 0;
    static constexpr int tabGantt = 1;
    static constexpr int tabFormula = 2;
    static constexpr int tabPermissions = 3;
    static constexpr int tabHistory = 4;
    static constexpr int tabRepository = 5;

    // The task-tree window comes made for the kind; the window owns it from here.
    TfrmDetail(TDetailEnvironment environment, uint8_t kind, std::unique_ptr<TfrmCtrl> ctrl);
    ~TfrmDetail() override;

    // TDetailView and TDetailWindowRoles share these.
    QWidget* Window() override { return this; }
    uint8_t Kind() const override { return kind_; }
    bool Busy() const override { return busy_; }

    // TDetailView
    int32_t ProjectNo() const override;
    std::string RootName() const override;
    int RootImageIndex() const override;
    std::string CtrlCaption() const override;
    void ApplyRootLock(int32_t mainPrjNo, int32_t rootNo, bool locked) override;
    void ApplyContainerChange(const TTaskBase& changed) override;
    void ApplyLogCounts(const TTaskBase& changed) override;
    void CancelRuns() override;
    void ApplyOptions(bool refresh) override;
    bool OpenProject(int32_t prjNo, int32_t taskNo, bool gotoTask, int32_t logNo) override;
    bool OpenCancelled() const override;
    bool OpenView() override;
    bool GotoTask(int32_t taskNo) override;
    void ReloadTasks() override;
    double TasksLoadedTime() const override;
    TMessengerTree* UserTree() const override { return env_.Users; }
    void ActivateLogsTab() override;
    void SetLogJump(bool pending) override;
    bool GotoLog(int32_t logNo) override;
    bool GotoRepositoryAddress(const std::vector<std::string>& parts) override;
    void SyncAddressHistory(const QStringList& entries) override;
    void UpdateNavButtons(bool canGoBack, bool canGoForward) override;
    void EnableAddressBoxes(bool enabled) override;
    void SaveGeometry() override;
    void LoadGeometry() override;
    void ShowWindow() override;
    void HideWindow() override;
    void ReleaseSharedRows() override;
    void SetOpenedTabs(const QStringList& captions, int selected) override;
    void FocusTaskTree() override;

    // TDetailWindowRoles
    void DisablePanels() override;
    void EnablePanels() override;
    void SelectTask(TTaskBase* task, TfrmProgress* progress) override;
    void ContainersChanged(const std::vector<TTaskBase*>& changed) override;
    void LogCountsChanged(const std::vector<TTaskBase*>& changed) override;
    bool IsActiveTab(int tab) const;
    bool LogsShown() const override { return IsActiveTab(tabLogs); }
    bool HistoryShown() const override { return IsActiveTab(tabHistory); }
    void HideDropTargetCtrl() override;
    TfrmCtrl* GetCtrlForm() const override { return ctrl_.get(); }
    int ProjectTabCount() const override;
    std::vector<TTaskLogHead*> SelectedLogs() const override;
    QWidget* LogList() const override;
    std::vector<TTreeRowFollower*> RowFollowers() override;
    void ClearLogs() override;
    uint8_t ReloadPage(TfrmProgress* progress) override;
    void LoadHistory() override;
    bool SaveTaskUsers(int32_t prjNo, int32_t taskNo, const TPrjUsersList& entries,
        TStreamData& scratch, TSockThread* thread) override;

    // The window's own operations; a project window adds to the first four.
    virtual void ActivateTab(int tab, TfrmProgress* progress);
    virtual void SecondTick();
    bool IsProject(int32_t prjNo) const;
    void SetAddress(const std::string& address, const std::string& caption, int imageIndex);
    void UpdateAddress();
    void ShowProgressBar();
    void HideProgressBar();
    void ShowProjectTab(int index);
    void ShowDropTargetCtrl(TfrmDetail* window);
    TfrmDetail* DropTarget() const { return dropTarget_; }
    // The other window of the strip at a tab; none for an index without one.
    TfrmDetail* DetailAt(int index) const;
    bool IsDocked() const;

    // The Gantt and formula tabs' controllers, while they exist.
    void GanttActivate();
    void GanttClear();
    void FormulaActivate();
    bool FormulaBuilt() const;

    // Permissions tab: the user's own rights on the selected container.
    void FillPermissionList();
    void UpdatePermissionList();

    // Event handlers.
    void FormActivate();
    virtual void FormDeactivate();
    virtual bool FormCloseQuery();
    virtual void FormResize();
    // A key of the shortcut table; whether it was taken.
    virtual bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    virtual void FormKeyUp(Qt::KeyboardModifiers modifiers);
    void tsDetailChange(int tab);
    void btnGoClick();
    void tsProjectsMouseUp(Qt::MouseButton button, QPoint pos);
    void piCloseProjectClick();
    void piCloseAllProjectClick();
    // Whether a drag of source over the strip at pos may drop there.
    bool tsProjectsDragOver(QObject* source, QPoint pos);
    int tsProjectsGetImageIndex(int index) const;
    void tmSecondTimer();
    // The user stopped moving or sizing the window.
    void WMExitSizeMove();

    // Gantt navigation.
    void btnGoGantDateClick();
    void btnGoGantDate2Click();
    void GanttMoveClick(int days);
    void GanttZoomClick(int days);
    void GanttZoomInOutClick(bool zoomIn);
    // The chart tells the window the date under the mouse.
    void SetGanttPointDate(double date);
    void ShowGanttTimeLine(double date);

    // Tab controllers; none until a tab's controller exists.
    std::unique_ptr<TLogsTab> LogsProc;
    std::unique_ptr<TGanttTab> GanttProc;
    std::unique_ptr<TFormulaTab> FormulaProc;
    std::unique_ptr<THistoryTab> HistoryProc;

    // Controls.
    QWidget* pnlMainToolBar;
    QToolBar* tbAddr;
    QToolButton* btnShowMain;
    QToolButton* btnGoBack;
    QToolButton* btnGoForward;
    QWidget* pnlAddr;
    QComboBox* cbAddress;
    QToolButton* SpeedButton1;
    QWidget* pnlToolBar;
    QStackedWidget* nbcToolbar;
    QWidget* pgLogTool;
    QWidget* pgGanttTool;
    QWidget* pgFormulaTool;
    QWidget* pgPermissionTool;
    QWidget* pgHistoryTool;
    QWidget* pnlDetailMain;
    QStackedWidget* nbcBody;
    QWidget* pgLogBody;
    QWidget* pgGanttBody;
    QWidget* pgFormulaGrid;
    QWidget* pgPermissions;
    QWidget* pgHistory;
    QTabBar* tsDetail;
    QTabBar* tsProjects;
    QMenu* popProjectTab;
    QAction* piShowMain;
    QAction* piCloseProject;
    QAction* piCloseAllProject;
    QStatusBar* sbTask;
    QLabel* sbUser; // panel 0
    QLabel* sbRole; // panel 1
    QProgressBar* pgbDetail;
    QTimer* tmSecond;
    QTreeWidget* lvMyPermission;
    // Gantt tab tools.
    QToolButton* btnReloadGant;
    QToolButton* btnGantReScale;
    QToolButton* btnSaveGant;
    QToolButton* chkGantEditMode;
    QToolButton* chkGantSnapMode;
    QToolButton* btnGantLineUpAfter;
    QToolButton* btnGantLineUpBefore;
    QToolButton* btnGanttOption;
    QDateTimeEdit* dtpGantStart;
    QDateTimeEdit* dtpGantStop;
    QToolButton* btnGoGantDate;
    QDateTimeEdit* dtpGantPoint;
    QSpinBox* spePeriod;
    QComboBox* cmbPeriod;
    QToolButton* btnGoGantDate2;
    QLabel* lblTimeLine;
    QMenu* popGantScaler;
    QMenu* popGant;
    QAction* piGantEditMode;
    QAction* piGantSnapMode;

protected:
    // A tab's tool and body pages; each page comes with a vertical layout without margins,
    // into which its controller adds. A project window adds its own tab.
    void addBodyTab(const QString& caption, QWidget* tool, QWidget* body);
    void FormDestroy();
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The signed-in user now; nobody without a session.
    TLoginIdentity Login() const;

    TDetailEnvironment env_;
    TDetailViewHost* host_;

private:
    void FormCreate();
    void buildControls();
    void buildGanttTools();
    void connectEvents();
    void DockCtrlForm();
    void setPanelsEnabled(bool enabled);
    int tabAt(QPoint pos) const;
    bool projectStripEvent(QEvent* event);
    // The chart's visible range changed by a navigation rule.
    void changeGanttRange(TGanttRange (*change)(const TGanttRange&, int), int value);

    class TKeyPreview;
    uint8_t kind_;
    std::unique_ptr<TfrmCtrl> ctrl_;
    bool busy_ = false;
    bool destroyed_ = false;
    bool userMoving_ = false;
    QPointer<TfrmDetail> dropTarget_;
    int popupTab_ = -1;
    QTimer sizeMoveTimer_;
    std::unique_ptr<TTreeRowFollower> ganttFollower_ = MakeGanttRowFollower(*this);
    std::unique_ptr<TTreeRowFollower> formulaFollower_ = MakeFormulaRowFollower(*this);
};
