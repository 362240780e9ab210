#pragma once

#include "client/messaging/srcMemo.h"
#include "client/messaging/srcMemoForm.h"
#include "client/session/srcErrMsgBox.h"
#include "platform/core/DateTime.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class TClientConfig;
class TCmdPacket;
class TDragScrollLiswViewProc;
class TMemoStatus;
class TSockClient;
class TSockThread;
class TZqSplitter;

// The main window's controls of the memo pane.
struct TMemoPane {
    QTreeWidget* lvMemos = nullptr;
    QStackedWidget* nbcMemo = nullptr;
    TZqSplitter* spMemo = nullptr;
    QTabBar* tsCoordinate = nullptr;
    QWidget* btnOpenSearchView = nullptr;
    QWidget* btnOpenCoordinateView = nullptr;
    // The window new memos are centred on.
    QWidget* MainWindow = nullptr;
};

// A memo's order and number, as the move renumbering sees the list.
struct TMemoOrder {
    int32_t No = 0;
    int32_t Order = 0;
    bool operator==(const TMemoOrder&) const = default;
};

// The list after a move confirmed by the server: source and target are row indexes, up
// says (9,6), else (9,7). Rows between the two orders are renumbered, the source takes
// its new order and stands right above (up) or below (down) the target.
std::vector<TMemoOrder> MoveMemoRows(
    const std::vector<TMemoOrder>& rows, size_t source, size_t target, bool up);

// The memo list of the main window: its rows, the memo windows, the group-9 requests that
// delete and reorder memos, and the alarms.
class TMemoProc : public QObject, public TMemoWindowsOnTop {
    Q_OBJECT
public:
    using TMemoList = ::TMemoList;

    explicit TMemoProc(TClientConfig* config = nullptr);
    ~TMemoProc() override;

    // Takes over the pane's controls: the list's column, drawing, menu, drag and drop.
    void SetPane(const TMemoPane& pane);
    QTreeWidget* List() const { return pane_.lvMemos; }

    // Empties the list, sends (9,2) and fills the list from the reply in its order, takes the
    // window states of "Memo.lst" (statusPath) for the connection's user and reopens the
    // windows recorded open, fetching a text the cache lacks on the same connection. False
    // when the send fails or the reply is not status 1 (then an error box and log line).
    bool LoadMemoListOnLogin(
        TSockClient& connection, TCmdPacket& packet, const std::string& statusPath);
    void ClearMemoList();
    const TMemoList& Memos() const { return memos_; }
    // The window states read at the last load, with the memos to reopen.
    const TMemoStatus& Status() const { return *status_; }

    // The new memo's window, shown modally without blocking the caller.
    TfrmMemo* NewMemo();
    void DeleteSelectedMemos();
    void OpenSelectedMemos();
    void CloseSelectedMemos();
    void RestoreSelectedMemos();
    void MinimizeSelectedMemos();
    void MoveUpSelected();
    void MoveDownSelected();
    void ReloadMemoList();
    void DropMoveUp();
    void DropMoveDown();
    void OpenMemo(TMemoHead* memo);
    void PopupMemoMenu(const QPoint& at);
    void MemoListDragDrop(const QPoint& at);
    void FitMemoColumn();
    void CheckAlarms();
    void SuspendMemoWindowsOnTop(bool suspend) override;
    void ShowMemoPane(bool visible);
    void DisablePane();
    void EnablePane();

    // For the memo windows.
    void InsertNewMemo(std::unique_ptr<TMemoHead> memo);
    void RepaintList();
    // The signed-in user's ID and number, the memo cache folder.
    std::string UserID() const;
    int32_t UserNo() const;
    std::string MemoFolder() const;
    const TClientConfig* Config() const { return config_; }
    // The open memo windows, those of unsaved new memos too.
    std::vector<TfrmMemo*> Windows() const;
    // Each window's unsaved changes go only with the user's word (TfrmMemo::LetGo); false at the
    // first window he keeps.
    bool LetWindowsGo();

    TMemoHead* SelectedMemo() const;
    std::vector<TMemoHead*> SelectedMemos() const;
    TMemoHead* MemoOfRow(QTreeWidgetItem* row) const;

    // The clock of the alarm checks and of new memos.
    std::function<plat::TDateTime()> Clock = plat::Now;
    // The alarm sound's player.
    TMemoSoundFactory SoundFactory;
    // The box of a failed list reply at sign-in (text, caption).
    std::function<void(const std::string&, const std::string&)> OnError;

    QMenu* popMemo = nullptr;
    QAction* piNewMemo = nullptr;
    QAction* piDeleteMemo = nullptr;
    QAction* piOpenMemo = nullptr;
    QAction* piCloseMemo = nullptr;
    QAction* piRestoreMemo = nullptr;
    QAction* piMinimizeMemo = nullptr;
    QAction* piMoveUpMemo = nullptr;
    QAction* piMoveDownMemo = nullptr;
    QAction* piReloadMemo = nullptr;
    QAction* piDropMoveUp = nullptr;
    QAction* piDropMoveDown = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TMinuteKey {
        int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;
        bool operator==(const TMinuteKey&) const = default;
    };
    static TMinuteKey MinuteOf(plat::TDateTime when);

    void buildMenu();
    void appendRow(TMemoHead* memo);
    void insertRow(int index, TMemoHead* memo);
    void detachRows();
    void rebuildRows();
    void saveStatus();
    void adoptList(TMemoList memos);
    // Windows of the memos recorded open: created and filled from the cache; those whose
    // cache did not fit are returned.
    std::vector<TMemoHead*> reopenWindows();
    // The windows a lost connection kept open go on with the memos of the new list.
    void adoptKeptWindows(const TMemoList& previous);
    void startMove(TMemoHead* source, TMemoHead* target, bool up);
    void applyMove(int32_t sourceNo, int32_t targetNo, bool up);
    void deleteMemos(const std::vector<int32_t>& numbers);
    int indexOf(const TMemoHead* memo) const;
    TMemoHead* findMemo(int32_t no) const;
    std::string statusPath() const;

    TClientConfig* config_;
    TMemoPane pane_;
    TMemoList memos_;
    std::unique_ptr<TMemoStatus> status_;
    std::unique_ptr<TDragScrollLiswViewProc> dragScroll_;
    TMinuteKey lastAlarmMinute_;
    bool fitGuard_ = false;
    int suspendDepth_ = 0;
    // Windows of new memos, which belong to no memo until their first save.
    std::vector<QPointer<TfrmMemo>> newWindows_;
    int32_t moveSource_ = 0; // memo numbers of a pending drop
    int32_t moveTarget_ = 0;
};
