#include "client/detail/srcGantt.h"

#include "client/detail/srcGanttFrame.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/Synchronize.h"

#include <QToolButton>

namespace {

constexpr uint16_t SubTaskRate = 18;
constexpr char GanttSaveCaption[] = "Save Gantt Chart";
constexpr char GanttSaveFailText[] = "Fail saving";
// A running automatic save that a manual one ends gets this long to wind up.
constexpr int EndAutoSaveMs = 30000;

TGanttSaveEntry EntryOf(const TTaskBase& t) {
    return { t.GetPrjNo(), t.No, t.EditStart, t.EditEnd, t.EditUseWorkingDays, t.EditWorkingDays,
        t.EditUseActual, t.EditActualEnd, t.EditActualDays, t.EditDateKind };
}

bool SameTask(const TGanttSaveEntry& a, const TGanttSaveEntry& b) {
    return a.PrjNo == b.PrjNo && a.TaskNo == b.TaskNo;
}

} // namespace

// What the GUI thread and a background save share: the running worker, so that a manual
// save or the window's end can shut its connection down.
struct TGanttProcess::AutoSaveRun {
    // GUI thread: the controller while it lives; its end must not wait on a stuck worker.
    TGanttProcess* owner = nullptr;
    std::mutex mutex;
    TSockThread* thread = nullptr;
    bool ended = false; // asked to end before or while it ran
};

void WriteGanttSaveParams(const std::vector<TGanttSaveEntry>& entries, TStreamData& params) {
    int32_t count = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        count += i == 0 || !SameTask(entries[i], entries[i - 1]) ? 1 : 0;
    }
    params.WriteIntegerByName(count, "CNT");
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && SameTask(entries[i], entries[i - 1])) {
            continue;
        }
        const TGanttSaveEntry& e = entries[i];
        params.WriteInteger(e.PrjNo);
        params.WriteInteger(e.TaskNo);
        params.WriteDate(e.Start);
        params.WriteDate(e.End);
        params.WriteBool(e.UseWorkingDays);
        params.WriteWord(e.WorkingDays);
        params.WriteBool(e.UseActual);
        params.WriteDate(e.ActualEnd);
        params.WriteWord(e.ActualDays);
        params.WriteByte(e.Type);
    }
}

std::vector<TGanttSaveEntry> TGanttProcess::CollectChanged(int& count) const {
    std::vector<TGanttSaveEntry> list;
    count = 0;
    TGanttTree* tree = host_.GanttTree();
    if (!tree) {
        return list;
    }
    const bool twins = host_.IsCoordination();
    const std::vector<void*> nodes = tree->Nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TTaskBase* task = tree->Task(nodes[i]);
        if (!task || !rowAt(i, nodes[i], task) || !IsGanttChanged(*task)) {
            continue;
        }
        const TGanttSaveEntry entry = EntryOf(*task);
        // A group's container shows once under each member: its rows go together, once.
        if (twins) {
            const auto last = std::find_if(list.rbegin(), list.rend(),
                [&entry](const TGanttSaveEntry& e) { return SameTask(e, entry); });
            if (last != list.rend()) {
                list.insert(std::prev(last.base()), entry);
                continue;
            }
        }
        list.push_back(entry);
        ++count;
    }
    return list;
}

void TGanttProcess::SaveWorker(TSockThread* thread, const std::vector<TGanttSaveEntry>& entries,
    const std::shared_ptr<AutoSaveRun>& run, const TAfterSave& afterSave) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (run) {
        std::lock_guard<std::mutex> lock(run->mutex);
        if (run->ended) {
            return;
        }
        run->thread = thread;
    }
    const auto done = [&run] {
        if (run) {
            std::lock_guard<std::mutex> lock(run->mutex);
            run->thread = nullptr;
        }
    };
    TAfterSaveGantProc after;
    after.Event = [&afterSave](TSyncProc* proc) {
        afterSave(static_cast<TAfterSaveGantProc*>(proc)->Saved);
    };
    if (entries.empty()) {
        RunSyncProc(thread, after);
        TTransThread::SetResult(thread, TTransThread::resDone);
        done();
        return;
    }
    if (!ConnectWorker(thread)) {
        done();
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubTaskRate);
    WriteGanttSaveParams(entries, request.GetParams());
    // Ended by the user or by a manual save: nothing to report, nothing kept.
    if (WorkerExchange(thread,
            { .Operation = GanttSaveCaption,
                .FailText = GanttSaveFailText,
                .SendLine = "Error - Send Command : SUB_PRJ_TASK_RATE" })
        && !thread->Terminated()) {
        after.Saved = entries;
        RunSyncProc(thread, after);
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
    done();
}

void TGanttProcess::AfterSave(const std::vector<TGanttSaveEntry>& saved) {
    TGanttTree* tree = host_.GanttTree();
    if (!tree) {
        return;
    }
    // The tree may have been reloaded meanwhile: containers are found again by number.
    for (const TGanttSaveEntry& e : saved) {
        const auto found = rowsByTask_.find(taskKey(e.PrjNo, e.TaskNo));
        if (found == rowsByTask_.end()) {
            continue;
        }
        for (void* node : found->second) {
            TTaskBase* task = tree->Task(node);
            if (!task) {
                continue;
            }
            task->StartDate = e.Start;
            task->EndDate = e.End;
            task->UseWorkingDays = e.UseWorkingDays;
            task->WorkingDays = e.WorkingDays;
            task->UseActual = e.UseActual;
            task->ActualEndDate = e.ActualEnd;
            task->ActualDays = e.ActualDays;
            task->DateKind = e.Type;
        }
    }
    if (!saved.empty()) {
        tree->Repaint();
    }
    // Edits made while the save ran still differ and keep the button.
    int count = 0;
    SetChanged(!CollectChanged(count).empty());
}

void TGanttProcess::endAutoSave() {
    const std::shared_ptr<AutoSaveRun> run = autoSave_;
    if (!run) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(run->mutex);
        run->ended = true;
        if (run->thread) {
            run->thread->Terminate();
            run->thread->Disconnect();
        }
    }
    plat::WaitPumping([this, &run] { return autoSave_ != run; }, EndAutoSaveMs);
    // A worker that would not end in time finds no controller when it does.
    run->owner = nullptr;
    if (autoSave_ == run) {
        autoSave_.reset();
        autoSaveRunning_ = false;
    }
}

void TGanttProcess::AutoSaveDone(const std::shared_ptr<AutoSaveRun>& run) {
    if (autoSave_ == run) {
        autoSave_.reset();
    }
    autoSaveRunning_ = false;
    host_.ShowProgressBar(false);
}

void TGanttProcess::SavePending() {
    if (!HasChanges() || !host_.IsGanttTabActive()) {
        return;
    }
    endAutoSave();
    // The automatic save may have sent everything before it ended.
    TSockClient* main = MainConnection();
    if (!HasChanges() || !main || !host_.GanttTree()) {
        return;
    }
    int count = 0;
    const std::vector<TGanttSaveEntry> entries = CollectChanged(count);
    RunTransferOnMain(
        nullptr, *main, GanttSaveCaption,
        [this, entries](TSockThread* thread) {
            SaveWorker(thread, entries, nullptr,
                [this](const std::vector<TGanttSaveEntry>& saved) { AfterSave(saved); });
        },
        [this](TSockThread*) { host_.DisablePanels(); },
        [this](TSockThread*) { host_.EnablePanels(); }, nullptr);
}

void TGanttProcess::AutoSaveTick() {
    const TGanttOptions options = host_.Options();
    if (!options.Save) {
        autoSaveSeconds_ = 0;
        return;
    }
    ++autoSaveSeconds_;
    if (!host_.IsWindowShown() || autoSaveSeconds_ <= options.SaveTime) {
        return;
    }
    TSockClient* main = MainConnection();
    if (HasChanges() && !autoSaveRunning_ && !autoSave_ && main && host_.GanttTree()) {
        autoSaveRunning_ = true;
        host_.ShowProgressBar(true);
        auto run = std::make_shared<AutoSaveRun>();
        run->owner = this;
        autoSave_ = run;
        int count = 0;
        const std::vector<TGanttSaveEntry> entries = CollectChanged(count);
        StartBackgroundTransferOnMain(
            *main, host_.ProgressBar(),
            [entries, run](TSockThread* thread) {
                SaveWorker(thread, entries, run, [run](const std::vector<TGanttSaveEntry>& saved) {
                    if (run->owner) {
                        run->owner->AfterSave(saved);
                    }
                });
            },
            [run](TSockThread*) {
                if (run->owner) {
                    run->owner->AutoSaveDone(run);
                }
            });
    }
    autoSaveSeconds_ = 0;
}
