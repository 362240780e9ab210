/*
 * Sends the container dialog's three requests: add a project, add containers, modify containers.
 * Each one builds its parameters from the dialog's record, runs the transfer, and takes over the
 * results once the run is over. The callbacks write into local variables captured by reference, so
 * the transfer must have finished before the method goes on.
 */
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTaskClassID.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcNewTask.h"
#include "client/tasks/srcNewTaskRules.h"
#include "client/tasks/srcPropertyRequest.h"
#include "foundation/Unit_Strm.h"

// The requests run on a worker with copies of the dialog's values; what they bring back
// reaches the dialog's record and the targets only here, on the GUI thread, after the run.

uint8_t TfrmNewTask::AddProjectWork() {
    record_.ActualEndDate = record_.StartDate;
    TStreamData params;
    WriteAddProjectParams(params, parentPrjNo_, record_);
    int32_t no = 0;
    TDateTime logDate = 0;
    const uint8_t result
        = RunPropertyRequest(*this, 8, 3, params, AddProjectTexts(), [&](TStreamData& reply) {
              // A reply without a number reads as -1 and is refused like 0; only a positive
              // project number is accepted.
              no = reply.ReadIntegerByName("NO", -1);
              logDate = reply.ReadDateTimeByName("LOGDATE");
              return no > 0;
          });
    // On any other result the record keeps its old number and change time.
    if (result == 0) {
        record_.No = no;
        record_.LastLogDate = logDate;
    }
    return result;
}

uint8_t TfrmNewTask::AddContainersWork(const std::vector<std::string>& names) {
    ClearCreated();
    record_.ActualEndDate = record_.StartDate;
    TTaskInfoData working;
    // The worker reads this copy, so it does not touch the dialog's record while it runs.
    working.Assign(record_);
    const TAddContainerPlace place { position_, prjNo_, parentPrjNo_, mode_ == nmNewContainer,
        parentAddress_, parentNumberPath_ };
    std::vector<std::unique_ptr<TTaskInfoData>> made;
    int32_t order = working.Order;
    RunTransferOnServer(
        nullptr, Server, "Add Container",
        [&](TSockThread* thread) {
            // Failure is set first, so that leaving early, as when the connection fails, already
            // reports it.
            TTransThread::SetResult(thread, TTransThread::resFailed);
            if (!ConnectWorker(thread)) {
                return;
            }
            // Names go out last to first, and a cancel is noticed between two names. What was made
            // before the cancel is kept.
            for (auto name = names.rbegin(); name != names.rend() && !thread->Terminated();
                 ++name) {
                auto record = std::make_unique<TTaskInfoData>();
                record->Assign(working);
                record->Name = *name;
                record->Order = order;
                // Each failure has had its box; the other names still go.
                if (SendAddContainer(thread, *record, place)) {
                    made.push_back(std::move(record));
                }
                // With position 1 each name takes the next order, whether or not the one before
                // succeeded. Names A and B starting at order 5 give B 5 and A 6. With another
                // position all share the same order.
                if (place.Position == 1) {
                    ++order;
                }
            }
            thread->Disconnect();
            // Any container made counts: the caller must add it, and a second OK would make
            // it again.
            if (!made.empty()) {
                TTransThread::SetResult(thread, TTransThread::resDone);
            }
        },
        [this](TSockThread*) { DisableForRequest(); },
        [this](TSockThread*) { EnableAfterRequest(); }, nullptr);
    // Carries the advanced order over, so a further add from this record continues after the
    // numbers already used.
    record_.Order = order;
    created_ = std::move(made);
    return created_.empty() ? TTransThread::resFailed : TTransThread::resDone;
}

uint8_t TfrmNewTask::ModifyContainersWork() {
    TStreamData params;
    std::vector<bool> flags;
    // Fills flags as well as the parameters; ApplyModifyContainers needs them below, so Targets
    // must stay unchanged in between.
    WriteModifyContainersParams(
        params, bits_, record_, classes_->Classes, chosenClass_, Targets, flags);
    TDateTime now = 0;
    const uint8_t result = RunPropertyRequest(
        *this, 8, 31, params, ModifyContainersTexts(), [&](TStreamData& reply) {
            // A missing time reads as -1 and is refused, so the targets are not stamped with it.
            now = reply.ReadDateTimeByName("NOW", -1);
            return now >= 0;
        });
    if (result == 0) {
        ApplyModifyContainers(bits_, record_, now, Targets, flags);
    }
    return result;
}
