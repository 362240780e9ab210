#pragma once

#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

class QWidget;
class TTaskBase;

// An opened detail window as the main window sees it: a project, search or coordination
// window of the detail subsystem, which implements it. The window owns the view: deleting
// Window() ends both. GUI thread.
class TDetailView {
public:
    virtual ~TDetailView() = default;
    virtual QWidget* Window() = 0;
    // 0 coordination, 1 search, 2 project; fixed at creation.
    virtual uint8_t Kind() const = 0;
    virtual int32_t ProjectNo() const = 0;
    // The project's root container: its name (the list's caption) and its image.
    virtual std::string RootName() const = 0;
    virtual int RootImageIndex() const = 0;
    // The caption of the window's task-tree window (the tab strip's text of a project).
    virtual std::string CtrlCaption() const = 0;
    virtual void ApplyRootLock(int32_t mainPrjNo, int32_t rootNo, bool locked) = 0;
    // Another window changed the container on the server (its name, people, icons...): this
    // window's copies of it take the values and show them.
    virtual void ApplyContainerChange(const TTaskBase& changed) = 0;
    // Logs moved or copied in another window changed the container's log count: this
    // window's copies take the count, the last log date and the read flag.
    virtual void ApplyLogCounts(const TTaskBase& changed) = 0;
    // Cancels the window's requests; its own runs return by themselves.
    virtual void CancelRuns() = 0;
    // The Gantt chart's today line follows GANT_TODAY; refresh repaints it at once.
    virtual void ApplyOptions(bool refresh) = 0;

    // The first load: a project window opens the project (and goes to the container when
    // asked, marking a log jump when a log is given); the other kinds run their view's first
    // load. False when it failed; the main window then frees the window.
    virtual bool OpenProject(int32_t prjNo, int32_t taskNo, bool gotoTask, int32_t logNo) = 0;
    // The last OpenProject failed because the user cancelled one of its runs: nothing to
    // report then.
    virtual bool OpenCancelled() const = 0;
    virtual bool OpenView() = 0;
    // Makes the container current in the task tree; false when the tree has no such one.
    virtual bool GotoTask(int32_t taskNo) = 0;
    virtual void ReloadTasks() = 0;
    // When the project window's container list was last loaded (a date-time, 0 never).
    virtual double TasksLoadedTime() const = 0;
    // The Logs tab, the first, becomes the active one.
    virtual void ActivateLogsTab() = 0;
    // The log list is told that a log jump follows, or that it is over.
    virtual void SetLogJump(bool pending) = 0;
    virtual bool GotoLog(int32_t logNo) = 0;
    // The repository page goes to the address parts (the first names the project).
    virtual bool GotoRepositoryAddress(const std::vector<std::string>& parts) = 0;
    // The window's and its task-tree window's address boxes get the main window's entries
    // and select the first.
    virtual void SyncAddressHistory(const QStringList& entries) = 0;
    virtual void UpdateNavButtons(bool canGoBack, bool canGoForward) = 0;
    // The window's and its task-tree window's address boxes and Go buttons, off while the
    // main window looks an address up.
    virtual void EnableAddressBoxes(bool enabled) = 0;

    virtual void SaveGeometry() = 0;
    virtual void LoadGeometry() = 0;
    // Shows the window in front, with its task-tree window.
    virtual void ShowWindow() = 0;
    // Hides the window and its task-tree window.
    virtual void HideWindow() = 0;
    // The window is released: it never shows again, and the rows of its trees let go of the
    // data the session shares, which can go before the window does.
    virtual void ReleaseSharedRows() = 0;
    // The strip of opened windows: one tab per caption, the given one selected.
    virtual void SetOpenedTabs(const QStringList& captions, int selected) = 0;
    // While set, the focus does not move into the window.
    virtual bool Busy() const = 0;
    virtual void FocusTaskTree() = 0;
};

// The main window as its detail windows see it. The main window implements it.
class TDetailViewHost {
public:
    virtual ~TDetailViewHost() = default;
    // The opened windows, in list order.
    virtual int DetailViewCount() const = 0;
    virtual TDetailView* GetDetailView(int index) const = 0;
    // Makes the window the shown one, the previous one hidden (its geometry kept when asked).
    virtual void ShowDetailView(TDetailView* view, bool saveCurrent) = 0;
    // The window leaves the list and goes once nothing of it is on the stack.
    virtual void CloseDetailView(TDetailView* view) = 0;
    // A window shows an address: the main window's address box shows it too and its history
    // records it.
    virtual void VisitAddress(
        const std::string& address, const std::string& caption, int imageIndex) = 0;
    // The entries of the main window's address box, most recent first.
    virtual QStringList AddressHistory() const = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    virtual bool GoToAddress(const std::string& address, bool newWindow) = 0;
    virtual void RestoreFromTray() = 0;
    // Every open window but the one that made the change shows the container's new values.
    virtual void BroadcastContainerChange(const TTaskBase& changed, const TDetailView* from) {
        forEachOtherView(
            from, [&changed](TDetailView& view) { view.ApplyContainerChange(changed); });
    }
    // And only its log count, last log date and read flag.
    virtual void BroadcastLogCounts(const TTaskBase& changed, const TDetailView* from) {
        forEachOtherView(from, [&changed](TDetailView& view) { view.ApplyLogCounts(changed); });
    }
    // Every open project window takes the lock change of a repository root.
    virtual void BroadcastRootLock(int32_t mainPrjNo, int32_t rootNo, bool locked) {
        for (int i = 0; i < DetailViewCount(); ++i) {
            if (TDetailView* view = GetDetailView(i); view && view->Kind() == 2) {
                view->ApplyRootLock(mainPrjNo, rootNo, locked);
            }
        }
    }

protected:
    template <class Fn> void forEachOtherView(const TDetailView* from, Fn fn) {
        for (int i = 0; i < DetailViewCount(); ++i) {
            if (TDetailView* view = GetDetailView(i); view && view != from) {
                fn(*view);
            }
        }
    }
};

// Makes the detail window of a kind (0 coordination, 1 search, 2 project), not shown yet.
// The detail subsystem implements it; the main window frees what it made.
class TDetailViewFactory {
public:
    virtual ~TDetailViewFactory() = default;
    virtual TDetailView* CreateDetailView(int kind) = 0;
};
