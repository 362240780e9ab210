#pragma once

#include "client/tasks/srcTreeRowFollower.h"

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;
class TMessengerTree;
class TfrmCtrl;
class TfrmProgress;
class TPrjUsersList;
class TSockThread;
class TStreamData;
class TTaskBase;
class TTaskInfo;
class TTaskLogHead;

// The detail window as the task-tree windows see it, by role: its panels, its logs, its
// users, and the views that follow the tree's rows. The detail window implements it; the task
// tree never reaches further into it. GUI thread, except SaveTaskUsers.

// The window and its panels.
class TDetailPanels {
public:
    virtual ~TDetailPanels() = default;

    // Window kinds, fixed at creation.
    static constexpr uint8_t dkCoordination = 0;
    static constexpr uint8_t dkSearch = 1;
    static constexpr uint8_t dkProject = 2;

    virtual uint8_t Kind() const = 0;
    // While set, focus does not move.
    virtual bool Busy() const = 0;
    // Start and finish step of every request a task-tree window runs: both windows' tool
    // bars and bodies off (and busy), then on again.
    virtual void DisablePanels() = 0;
    virtual void EnablePanels() = 0;
    // The container became current (none: no container); the caption and the active tab
    // follow it.
    virtual void SelectTask(TTaskBase* task, TfrmProgress* progress) = 0;
    // The containers were changed on the server from this window: the caption follows the
    // current one, and the other windows that show them take the new values.
    virtual void ContainersChanged(const std::vector<TTaskBase*>& changed) = 0;
    // Logs moved or copied from this window changed the containers' log counts: the other
    // windows that show them take the counts, and nothing else of them.
    virtual void LogCountsChanged(const std::vector<TTaskBase*>& changed) = 0;
    // At the end of every drag of the displayed tree.
    virtual void HideDropTargetCtrl() = 0;
    virtual TfrmCtrl* GetCtrlForm() const = 0;
    // The window itself: the task-tree window docks to it and focuses it.
    virtual QWidget* Window() = 0;
    // Tabs of the opened-windows strip.
    virtual int ProjectTabCount() const = 0;
};

// The container's logs and their history.
class TDetailLogs {
public:
    virtual ~TDetailLogs() = default;

    // The log list's selected logs, in list order; the list keeps them.
    virtual std::vector<TTaskLogHead*> SelectedLogs() const = 0;
    // The log list, or the history, is what the window shows.
    virtual bool LogsShown() const = 0;
    virtual bool HistoryShown() const = 0;
    // The log list's view, where logs are dragged from; none without one.
    virtual QWidget* LogList() const { return nullptr; }
    virtual void ClearLogs() = 0;
    // The result byte of the page load.
    virtual uint8_t ReloadPage(TfrmProgress* progress) = 0;
    virtual void LoadHistory() = 0;
};

// The people of the organisation and of a container.
class TDetailUsers {
public:
    virtual ~TDetailUsers() = default;

    // The organisation's people, as the main window shows them; none without a session.
    virtual TMessengerTree* UserTree() const { return nullptr; }
    // Worker step on the caller's connected worker: (8,11) with the container's entries;
    // true on status 1. Reports its own failures; neither connects nor disconnects.
    virtual bool SaveTaskUsers(int32_t prjNo, int32_t taskNo, const TPrjUsersList& entries,
        TStreamData& scratch, TSockThread* thread)
        = 0;
};

class TDetailWindowRoles : public TDetailPanels, public TDetailLogs, public TDetailUsers {
public:
    // The views that follow the tree's rows, in the order they are told.
    virtual std::vector<TTreeRowFollower*> RowFollowers() = 0;
};

// Tells every follower of the window's rows, in order.
inline void TellRowFollowers(TDetailWindowRoles& detail, void (TTreeRowFollower::*step)()) {
    for (TTreeRowFollower* follower : detail.RowFollowers()) {
        (follower->*step)();
    }
}

// Every follower lets go of what it holds unsaved, in order (true without a window); false
// once one keeps it.
inline bool RowFollowersLetGo(TDetailWindowRoles* detail) {
    if (detail) {
        for (TTreeRowFollower* follower : detail->RowFollowers()) {
            if (!follower->LetGoPending()) {
                return false;
            }
        }
    }
    return true;
}

// The start and finish steps of a run that keeps the window's panels off meanwhile; they do
// nothing without a window.
inline std::function<void(TSockThread*)> PanelsOffStep(TDetailWindowRoles* detail) {
    return [detail](TSockThread*) {
        if (detail) {
            detail->DisablePanels();
        }
    };
}
inline std::function<void(TSockThread*)> PanelsOnStep(TDetailWindowRoles* detail) {
    return [detail](TSockThread*) {
        if (detail) {
            detail->EnablePanels();
        }
    };
}
