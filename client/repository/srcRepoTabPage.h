#pragma once

#include "client/repository/srcRepoFileFill.h"
#include "client/repository/srcRepoFileList.h"
#include "client/repository/srcRepoTreeView.h"
#include "client/repository/srcRepoUI.h"
#include "platform/core/DateTime.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTextEdit;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QComboBox;
class TRepoQueuePage;
class TRepoHistoryPanel;
class TRepoPermissionPanel;
class TUserListView;

// The tab's flat tool buttons: a caption and a hint.
QToolButton* RepoToolButton(QWidget* parent, const char* text, const char* hint);

// "[dd/MMM/yyyy hh:nn:ss] text", the month in English letters whatever the locale.
std::string RepoLogLine(const std::string& text, const plat::DateTimeParts& when);
QColor RepoLogColor(TRepoLogColour colour);

// How the page shares its height: the status area a quarter, the trees and file lists the
// rest; of that the trees their saved height but never more than half. As the page grows,
// the file lists and the status area grow with it.
struct TRepoPaneSizes {
    int Main = 0;
    int Status = 0;
};
TRepoPaneSizes RepoPaneSizes(int pageHeight);
int RepoTreeHeight(int room, int savedHeight);

// The controls of a project window's Repository tab: both trees over their full trees,
// the two file lists under them, the permission page, and the status area with the log,
// queue and history pages. It only lays them out; the controller drives them.
class TRepoTabPage : public QWidget {
    Q_OBJECT
public:
    explicit TRepoTabPage(TRepoUIProc& ui, QWidget* parent = nullptr);

    // Appends the line in its colour and scrolls to it (GUI thread).
    void AppendLog(const QString& line, TRepoLogColour colour);
    // From any thread: the time is taken now, the line joins the pane in order later: with
    // the next turn of the GUI thread's event loop, or for a worker's line while lines keep
    // coming, at the end of the pause after the last lines went in.
    void PostLog(const QString& text, TRepoLogColour colour);
    // The pause after a drain that took lines: at most twenty drains a second.
    int LogPauseMs = 50;

    // Both lists, each in its sort order; either directory may be none.
    void FillFileLists(TRepoDirInfo* server, TRepoDirInfo* local);
    // Both lists from rows made before, on whichever thread (MakeFileListsFill).
    void ShowFileLists(TFileListsFill fill);
    // Both lists without rows, their labels as they were: while a worker changes the entries,
    // nothing shown reads them.
    void DropFileRows();
    TFileListOrder Order(bool local) const;
    // Both lists empty, their labels and counters saying that no directory is shown.
    void ClearFileLists();
    void SortFileLists(int column);
    void FileItemSelected(int row, bool selected, bool local);
    void SetColumnWidth(bool local, int index, int width);
    QString CopyFileNames(bool local) const;
    QString CopyFileDetails(bool local) const;
    void SelectStatusTab(int page);
    // The views and the lists on or off while a job runs.
    void SetViewsEnabled(bool on);
    // The tab's controls on or off around a queue run; the queue page stays usable, so
    // that the run can be stopped.
    void SetControlsEnabled(bool on);
    // The ten transfer buttons with their images of starting at once (9-13) or of queuing
    // (0-4); the file buttons take those of their directory counterparts.
    void SetTransferImages(bool startAtOnce);

    TRepoVisibleTree SvrTree;
    TRepoVisibleTree LocTree;
    TRepoFileListModel SvrFiles;
    TRepoFileListModel LocFiles;

    QWidget* pgRepositoryTool;
    QToolButton* btnReloadRepo;
    QToolButton* btnRepoFilterApply;
    QToolButton* btnRepoFilterClear;
    QComboBox* cbRepoFilterPreset;
    QToolButton* btnLinkTask;
    QToolButton* btnInverseLinkTask;
    QWidget* pnlRepoMain;
    QSplitter* splRepoTrees;
    QSplitter* splRepoFiles;
    QSplitter* spRepoStatus;
    QWidget* tbRepoDir;
    QToolButton* btnSmartDownDir;
    QToolButton* btnSmartUpDir;
    QToolButton* btnDownDirs;
    QToolButton* btnUpDirs;
    QToolButton* btnSyncDirs;
    QToolButton* btnReloadDirs;
    QWidget* tbRepoFiles;
    QToolButton* btnSmartDownFiles;
    QToolButton* btnSmartUpFiles;
    QToolButton* btnDownFiles;
    QToolButton* btnUpFiles;
    QToolButton* btnSyncFiles;
    QToolButton* btnAddRepoFile;
    QToolButton* btnDeleteRepoFile;
    QToolButton* btnDeleteLocFile;
    QToolButton* btnCreateSvrDir;
    QToolButton* btnDelSvrDir;
    QToolButton* btnCreateLocDir;
    QToolButton* btnDelLocDir;
    QLabel* lblServerCaption;
    QLabel* lblLocalCaption;
    QTreeView* tvFilteredSvrDir;
    QTreeView* tvFilteredLocDir;
    QTabBar* tsRepository;
    QStackedWidget* nbcRepoBody;
    QLabel* lblSvrDirName;
    QLabel* lblLocDirName;
    QLabel* lblSvrFileSize;
    QLabel* lblLocFileSize;
    QTreeView* lvSvrRepo;
    QTreeView* lvLocRepo;
    TRepoPermissionPanel* PermissionPanel;
    QWidget* pgRepoPermission;
    QWidget* pnlRepoPermitList;
    QTreeWidget* lvMyRepoPermit;
    TUserListView* lvRepoUsers;
    QTabBar* tsRepoStatus;
    QStackedWidget* nbcRepoStatus;
    QTextEdit* reRepoLog;
    TRepoQueuePage* pgRepoQueue;
    QTreeView* lvRepoQueue;
    QToolButton* btnStartRepoTrans;
    QToolButton* btnStopRepoTrans;
    TRepoHistoryPanel* HistoryPanel;
    QWidget* pgRepoHistory;
    QTreeWidget* lvRepoHistory;

    QMenu* popSvrDir;
    QAction* piSvrRepoActive;
    QAction* piReloadDirs;
    QAction* piSelectSubSvrTreeAll;
    QAction* piSelectSubSvrTreeFiltered;
    QAction* piUnSelectSubSvrTree;
    QAction* piCreateSvrDir;
    QAction* piRenameSvrDir;
    QAction* piDelSvrDir;
    QAction* piChangeDirOwner;
    QAction* piSvrDirExpiration;
    QAction* piDownRepo;
    QAction* piSmartDownloadDir;
    QAction* piSyncRepo;
    QAction* piSvrCleanUp;
    QAction* piCreateRepository;
    QAction* piModifyRepository;
    QAction* piDeleteRepository;
    QAction* piLockRepository;
    QAction* piUnlockRepository;

    QMenu* popLocDir;
    QAction* piSelectSubLocTreeAll;
    QAction* piSelectSubLocTreeFiltered;
    QAction* piUnSelectSubLocTree;
    QAction* piCreateLocDir;
    QAction* piLocCleanUp;
    QAction* piReloadAllRepo2;
    QAction* piOpenLocDir;
    QAction* piUpRepo;
    QAction* piSmartUploadDir;
    QAction* piSyncRepo2;
    QAction* piChangeRepoRootPath;
    QAction* piRenameLocDir;
    QAction* piDeleteLocDir;

    QMenu* popSvrFile;
    QAction* piSvrGotoTask;
    QAction* piDeleteRepoFile;
    QAction* piRenameSvrFile;
    QAction* piDiffRepoSvrFile;
    QAction* piDownRepoFile;
    QAction* piSmartDownloadFile;
    QAction* piSyncRepoFile;
    QAction* piChangeFileOwner;
    QAction* piAddRepoFile;
    QAction* piRepoTaskNameFile;
    QAction* piCopySvrRepoFileName;
    QAction* piCopySvrRepoFileDetail;
    QAction* piSelectAllServerFiles;

    QMenu* popLocFile;
    QAction* piOpenRepoFile;
    QAction* piRenameLocFile;
    QAction* piDeleteLocFile;
    QAction* piDiffRepoLocFile;
    QAction* piLocGotoTask;
    QAction* piUpRepoFile;
    QAction* piSmartUploadFile;
    QAction* piSyncRepoFile2;
    QAction* piCopyLocRepoFileName;
    QAction* piCopyLocRepoFileDetail;
    QAction* piSelectAllLocalFiles;

    QMenu* popRepoLog;
    QAction* piRepoClearLog;

    std::unique_ptr<TFileSelectInfo> SvrSelect;
    std::unique_ptr<TFileSelectInfo> LocSelect;

    // The server tree pane's height, applied once the page has its own.
    void SetServerTreeHeight(int height);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyPaneSizes();
    QWidget* makeSide(bool local);
    QWidget* makeFileSide(bool local);
    TRepoFileListModel& files(bool local) { return local ? LocFiles : SvrFiles; }
    const TRepoFileListModel& files(bool local) const { return local ? LocFiles : SvrFiles; }
    QTreeView* list(bool local) const { return local ? lvLocRepo : lvSvrRepo; }
    // One list's rows, its label and counters.
    void showFill(TFileListFill fill, bool local);

    void appendPending();
    // Lines in order at the end of the pane, then scrolled to the last (GUI thread).
    void appendLines(std::vector<std::pair<QString, TRepoLogColour>> lines);

    TRepoUIProc& ui_;
    bool widthGuard_ = false;
    int pendingTreeHeight_ = 0;
    std::mutex pendingMutex_;
    std::vector<std::pair<QString, TRepoLogColour>> pendingLog_;
    bool drainPosted_ = false; // under pendingMutex_, as is the next
    bool logPaused_ = false; // from a drain that took lines until logPause_ has run
    QTimer logPause_;
};
