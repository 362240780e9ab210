#pragma once

#include "client/detail/srcDetailView.h"
#include "foundation/srcPrjDataTask.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// A detail window that records what the main window asks of it. Its project holds the
// containers in `tasks`; a reload adds `tasksAfterReload`.
class FakeDetailView : public QWidget, public TDetailView {
public:
    explicit FakeDetailView(int kind)
        : kind(kind) { }

    QWidget* Window() override { return this; }
    uint8_t Kind() const override { return static_cast<uint8_t>(kind); }
    int32_t ProjectNo() const override { return prjNo; }
    std::string RootName() const override { return rootName; }
    int RootImageIndex() const override { return 3; }
    std::string CtrlCaption() const override { return rootName; }
    void ApplyRootLock(int32_t, int32_t, bool) override { }
    void ApplyContainerChange(const TTaskBase& changed) override {
        note("changed " + std::to_string(changed.No));
    }
    void ApplyLogCounts(const TTaskBase& changed) override {
        note("counts " + std::to_string(changed.No));
    }
    void ApplyOptions(bool refresh) override {
        note(refresh ? "options refresh" : "options");
    }
    void CancelRuns() override {
        fail("cancel");
        ++cancelled;
        if (cancelCount != nullptr) {
            ++*cancelCount;
        }
    }

    bool OpenProject(int32_t prj, int32_t task, bool gotoTask, int32_t log) override {
        prjNo = prj;
        rootName = "Project " + std::to_string(prj);
        note("open " + std::to_string(prj) + " " + std::to_string(task) + " "
            + std::to_string(gotoTask) + " " + std::to_string(log));
        return openSucceeds;
    }
    bool OpenCancelled() const override { return openCancelled; }
    bool OpenView() override {
        note("view");
        return true;
    }
    bool GotoTask(int32_t task) override {
        note("goto " + std::to_string(task));
        return tasks.count(task) > 0;
    }
    void ReloadTasks() override {
        note("reload");
        tasks.insert(tasksAfterReload.begin(), tasksAfterReload.end());
    }
    double TasksLoadedTime() const override { return tasksLoaded; }
    void ActivateLogsTab() override { note("logs tab"); }
    void SetLogJump(bool pending) override { note(pending ? "jump" : "jump end"); }
    bool GotoLog(int32_t log) override {
        note("log " + std::to_string(log));
        return true;
    }
    bool GotoRepositoryAddress(const std::vector<std::string>& parts) override {
        std::string text = "repo";
        for (const std::string& part : parts) {
            text += " " + part;
        }
        note(text);
        return repositoryFound;
    }
    void SyncAddressHistory(const QStringList& entries) override { addresses = entries; }
    void UpdateNavButtons(bool back, bool forward) override {
        canGoBack = back;
        canGoForward = forward;
    }
    void EnableAddressBoxes(bool enabled) override { addressBoxesEnabled = enabled; }
    void SaveGeometry() override {
        fail("save");
        ++saved;
    }
    void LoadGeometry() override { fail("load"); }
    void ShowWindow() override { show(); }
    void HideWindow() override { hide(); }
    void ReleaseSharedRows() override { }
    void SetOpenedTabs(const QStringList& captions, int selected) override {
        tabs = captions;
        selectedTab = selected;
    }
    bool Busy() const override { return false; }
    void FocusTaskTree() override { }

    void note(const std::string& call) { calls.push_back(call); }
    void fail(const std::string& call) const {
        if (call == failIn) {
            throw std::runtime_error(call);
        }
    }

    int kind;
    int32_t prjNo = -1;
    std::string rootName = "View";
    bool openSucceeds = true;
    // With openSucceeds false: the user cancelled the open.
    bool openCancelled = false;
    // The call that raises an exception, if any.
    std::string failIn;
    bool repositoryFound = true;
    std::set<int32_t> tasks { 0 };
    std::set<int32_t> tasksAfterReload;
    double tasksLoaded = 0;
    std::vector<std::string> calls;
    QStringList addresses;
    QStringList tabs;
    int selectedTab = -1;
    bool canGoBack = false;
    bool canGoForward = false;
    bool addressBoxesEnabled = true;
    int saved = 0;
    int cancelled = 0;
    // Outlives the window.
    int* cancelCount = nullptr;
};

// Makes fake windows, each set up by `setUp` when given, and keeps a pointer to each.
class FakeDetailFactory : public TDetailViewFactory {
public:
    TDetailView* CreateDetailView(int kind) override {
        auto* view = new FakeDetailView(kind);
        if (setUp) {
            setUp(*view);
        }
        made.emplace_back(view);
        return view;
    }
    std::function<void(FakeDetailView&)> setUp;
    std::vector<QPointer<FakeDetailView>> made;
};
