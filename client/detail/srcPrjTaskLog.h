#pragma once

#include "client/detail/srcDetailTabs.h"
#include "client/detail/srcNewLogEditorRules.h"
#include "client/detail/srcPrjTaskLogRules.h"
#include "client/tasks/srcSearchOption.h"
#include "client/tasks/srcUserIcons.h"
#include "document/RVStyle.h"
#include "foundation/srcConfFile.h"
#include "foundation/srcPrjDataPages.h"
#include "foundation/Unit_Strm.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QPoint;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QSpinBox;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDetailWindowRoles;
class TFindDialog;
class TLogBodyLoader;
class TRichView;
class TSockThread;
class TTaskBase;
class TfrmProgress;
struct TAttachControls;
struct TAttachRun;
struct TAttachSubmit;
struct TLogOpControls;
struct TLogOpRequest;

// The Logs tab: a container's logs a page at a time with (8,6), the page kept in a cache
// file while nothing changed, the preview of one log whose body (8,7) fetches once into its
// cache, the automatic choice of the log to show and the jump to a given log with (8,49).
// Its controls stand on the detail window's Logs pages. GUI thread only, except the two
// workers, which take plain inputs captured before the run.
class TTaskLogProcess : public QObject, public TLogsTab {
    Q_OBJECT
public:
    TTaskLogProcess(TDetailWindowRoles& window, QWidget* toolPage, QWidget* bodyPage);
    ~TTaskLogProcess() override;

    // TLogsTab
    void ActivateLogsTab(TfrmProgress* progress) override;
    void ClearLogs() override;
    uint8_t ReloadPage(TfrmProgress* progress) override;
    std::vector<TTaskLogHead*> SelectedLogs() const override;
    TShownLog ShownLog() const override;
    void SetLogTargetPending(bool pending) override { LogTargetPending = pending; }
    bool GotoLog(int32_t logNo) override;
    void FindInPreview(const std::string& text, int options) override;
    QWidget* LogList() const override;
    void LoadGeometry(const TLogsTabGeometry& geometry) override;
    TLogsTabGeometry SaveGeometry() const override;

    // 0 done or nothing to do, 1 failed, 2 cancelled.
    uint8_t LoadPage(TTaskBase* task, int32_t page, TfrmProgress* progress);
    void SelectionChanged();
    // The log the preview shows changed: the window's address names it (UpdateAddress).
    std::function<void()> OnShownLogChanged;
    void QuickSearch();
    void ShowAdvancedSearch();
    void ClearSearch();
    void ApplySearch(bool enabled);
    void UpdateLogCount(int32_t total, int32_t manifest);
    // Whether the user may read anything.
    bool SetListButtons(bool mr, bool mc, bool ia, bool ir);
    void SetLogButtons(int selected, const TTaskLogHead* head);

    void ShowPreview(TTaskBase* task, TTaskLogHead* head);
    void ClearPreview();
    void ReloadPreview();

    bool LoadListCache(TTaskBase* task);
    void SaveListCache();
    void AutoSelectLog();
    bool SelectLogNo(int32_t logNo);
    // The page that holds the log, from the server; -1 on any failure (-41 silently).
    int32_t TaskLogPage(TTaskBase* task, int32_t logNo);

    TLogState ReadLogState(int32_t prjNo, int32_t mainPrjNo, int32_t taskNo) const;
    bool WriteLogState(int32_t prjNo, int32_t mainPrjNo, int32_t taskNo, const TLogState& state) const;
    void SetDeletedDate(int32_t prjNo, int32_t mainPrjNo, int32_t taskNo, TDateTime date) const;
    void SetReadLogNo(int32_t prjNo, int32_t mainPrjNo, int32_t taskNo, int32_t logNo) const;

    void RequestLogList(TSockThread* thread);
    void RequestLogContent(TSockThread* thread);

    // Writing logs in the log editor: a new log or a reply, a change after (8,43) checked
    // the log is current; the editor reports a submission back.
    void NewLog(bool reply);
    void ModifyLog();
    void CheckLogChange(TSockThread* thread);
    void LogSubmitted(TLogEditMode mode, int32_t prjNo, int32_t taskNo, const TTaskLogHead& head);
    // The replies of the log the last check was about.
    int32_t ReplyCount() const { return replyCount_; }

    // Form handlers.
    void btnPrevLog2Click();
    void btnPrevLogClick();
    void btnNextLogClick();
    void btnNextLog2Click();
    void cbLogPagesChange();
    void btnRefreshLogClick() { ReloadPage(nullptr); }
    void rvTaskLogJump(const QString& target);
    void rvTaskLogRVMouseMove(const QString& target);
    void piCopyLogPreviewClick();
    void piSelectAllLogPreviewClick();
    void btnFindTaskLogTextClick();

    // Log operations.
    void UpdateLogPopup();
    void BeginRename();
    void CancelRename();
    void CommitRename();
    void DeleteLogs();
    void ChangePriority();
    void SetLogsRead();
    void ReorderLogs(uint16_t orderType);
    void piSelectAllLogsClick();
    // A drop of the selected rows on a row of the list: the reorder's menu at the point.
    void lvLogsDragDrop(const QPoint& pos);
    void RequestRename(TSockThread* thread);
    void RequestDelete(TSockThread* thread);
    void RequestPriority(TSockThread* thread);
    void RequestSetRead(TSockThread* thread);
    void RequestReorder(TSockThread* thread);
    TLogOpControls& LogOps() const { return *ops_; }

    // Attachments of the shown log.
    void ShowAttachments(const std::string& logFolder, TTaskLogHead* head, bool uploadAllowed, bool downloadAllowed);
    void AddFilesToQueue(const QStringList& paths);
    void QueueSelectedForDelete();
    void btnSubmitAttachFilesClick();
    void piReloadAttachFilesClick();
    void lvAttachFilesDblClick();
    void btnDownAllFilesClick();
    void btnDownSelFilesClick();
    void btnDownSelFilesToDirClick();
    void btnOpenLogDirClick() { OpenDownloadFolder(); }
    void DownloadAttachments(bool ask, const std::string& targetFolder);
    void RefreshAttachmentIcons(int32_t taskNo, int32_t logNo);
    void OpenDownloadFolder();
    void SubmitAttachmentChanges(TSockThread* thread);
    void RequestAttachmentList(TSockThread* thread);
    // Runs in the background; it reaches the controller only on the GUI thread, if it still lives.
    static void DownloadWorker(TSockThread* thread, const QPointer<TTaskLogProcess>& self);
    TAttachControls& Attach() const { return *attach_; }
    // The deletion queue, names as the server knows them.
    const std::vector<std::string>& DeleteQueue() const { return deleteQueue_; }

    // The rows shown, in list order; the list owns them.
    std::vector<TTaskLogHead*> Rows() const;
    int32_t CurrentLogNo() const { return currentLogNo_; }
    const TPages& Pages() const { return pages_; }
    TSearchLogOption& SearchOption() { return search_; }
    // The result of the last list request (0 done, 1 failed, 2 cancelled).
    uint8_t LastRunResult() const { return lastRun_; }
    // The bound of the (8,49) exchange, for its connect and its reply.
    void SetPageLookupTimeouts(int connectMs, int readMs);

    bool LogTargetPending = false;

    QTreeWidget* lvLogs;
    QLabel* lblLogCnt;
    QComboBox* cbLogPages;
    QToolButton* btnPrevLog2;
    QToolButton* btnPrevLog;
    QToolButton* btnNextLog;
    QToolButton* btnNextLog2;
    QSpinBox* seLogRows;
    QToolButton* btnRefreshLog;
    QComboBox* cmbLogSearchKeyType;
    QLineEdit* edtLogSearchKey;
    QToolButton* btnSearchLog;
    QToolButton* btnClearLogSearch;
    QToolButton* btnNewLog;
    QToolButton* btnReplyLog;
    QToolButton* btnModifyLog;
    QToolButton* btnDeleteLog;
    QAction* piReorderLogs;
    QLabel* lblTaskLogAuthor;
    QLabel* imgTaskLogUser;
    QLabel* lblCreator;
    QLabel* lblLogDate;
    QLineEdit* etTaskLogTitle;
    QToolButton* btnTaskLogReload;
    QToolButton* btnFindTaskLogText;
    TRichView* rvTaskLog;
    QMenu* popTaskLogPreview;
    TFindDialog* fdTaskLogPreview;
    QTreeWidget* lvAttachFiles;
    QSplitter* splitList;
    QSplitter* splitPreview;

private:
    struct Identity {
        int32_t MainPrjNo = -1;
        int32_t PrjNo = -1;
        int32_t TaskNo = -1;
    };
    // What a fetch of the preview's body works on, captured on the GUI thread.
    struct ContentFetch {
        int32_t PrjNo = 0;
        int32_t MainPrjNo = 0;
        int32_t TaskNo = 0;
        int32_t LogNo = 0;
        TTaskLogHead Head;
        std::string Folder;
        // Set by the worker, taken on the GUI thread.
        bool Done = false;
        TDateTime LastUp = 0;
        bool Rewritten = false;
        // The body the cache could not keep, shown from memory.
        std::shared_ptr<const std::string> Unsaved;
    };
    TTaskBase* SelectedTask() const;
    std::string CacheFolder(int32_t prjNo, int32_t mainPrjNo, int32_t taskNo) const;
    std::string LogFolder(int32_t logNo) const;
    void AddRow(const TTaskLogHead& head);
    // Selects the row alone, shows it and reacts as to a click.
    void SelectRow(QTreeWidgetItem* item);
    void ReceiveLogList(TLogListReply& reply, bool hasIR);
    void ApplyFetch();
    void ShowLogBody(const std::string& path, std::shared_ptr<const std::string> unsaved = {});
    void ClearPreviewView();
    void StyleRow(QTreeWidgetItem* item, const TTaskLogHead& head) const;
    TLogListKey KeyOf(const TTaskBase& task) const;
    bool UserMayRead(const TTaskLogHead& head, const TTaskBase& task) const;
    TTaskLogHead* HeadOf(const QTreeWidgetItem* item) const;
    TTaskLogHead* SelectedHead() const;
    std::vector<const TTaskLogHead*> SelectedHeads() const;
    void BuildLogOperations();
    void BuildAttachments();
    // Runs one log operation's worker on the project server under the window's panels.
    uint8_t RunLogOperation(TfrmProgress* progress, const char* caption, void (TTaskLogProcess::*work)(TSockThread*));
    bool CaptureLogOp(TTaskBase* task);
    std::string DownloadFolder() const;
    void ApplyAttachReload(TTaskLogHead& head, int32_t logNo);
    void ShowOpenAlert(const std::string& message, const std::string& path);
    void AfterDownload(const TAttachRun& run, const std::string& lastPath);

    TDetailWindowRoles& window_;
    // The people tree's pictures, for the author of the shown log.
    const plat::ImageList userImages_ = MakeUserIconList();
    // The rows' headers, in list order; each item names its header by index.
    std::vector<std::unique_ptr<TTaskLogHead>> heads_;
    TStreamData listParams_;
    std::string listFolder_;
    TSearchLogOption search_;
    TPages pages_;
    Identity id_;
    TDateTime cachedLogDate_ = 0;
    void showSelectedLog();

    int32_t currentLogNo_ = -1;
    TTaskLogHead* currentLog_ = nullptr;
    QTreeWidgetItem* lastItem_ = nullptr;
    uint8_t lastRun_ = 0;
    bool inPageLookup_ = false;
    int pageConnectMs_ = 10000;
    int pageReadMs_ = -1;
    // Captured for the list worker.
    TLogListRequest listRequest_;
    TTaskBase* listTask_ = nullptr;
    TSvrInfo listServer_;
    ContentFetch fetch_;
    // The log (8,43) checks, captured for its worker; its reply count.
    struct ChangeCheck {
        int32_t PrjNo = 0;
        int32_t MainPrjNo = 0;
        int32_t TaskNo = 0;
        TTaskLogHead Head;
    };
    ChangeCheck check_;
    int32_t replyCount_ = 0;
    TTaskBase* EditedTask(const char* brokenLine) const;
    std::unique_ptr<TLogBodyLoader> loader_;
    // The preview's own sheet, where every body starts.
    TRVStyle previewStyle_;
    std::unique_ptr<TLogOpControls> ops_;
    std::unique_ptr<TLogOpRequest> opRequest_;
    std::unique_ptr<TAttachControls> attach_;
    // The submission or reload under way, on the GUI thread's stack while it runs.
    TAttachSubmit* submit_ = nullptr;
    std::vector<std::string> deleteQueue_;
};
