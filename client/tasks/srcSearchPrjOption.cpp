#include "client/tasks/srcSearchPrjOption.h"

#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcTeams.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"

namespace {

constexpr uint16_t SubSearchTaskLog = 47;
constexpr char FailureText[] = "Search Fail!";

} // namespace

TTaskNoList ReadTaskPairs(TStreamData& params) {
    TTaskNoList pairs;
    params.Rewind();
    const int32_t count = params.ReadIntegerByName("TASK_CNT");
    for (int32_t i = 0; i < count && !params.AtEnd(); ++i) {
        const int32_t prjNo = params.ReadInteger();
        const bool prjRead = params.LastLookup() == TLookupResult::Found;
        const int32_t taskNo = params.ReadInteger();
        if (!prjRead || params.LastLookup() != TLookupResult::Found) {
            break;
        }
        pairs.Add(prjNo, taskNo);
    }
    return pairs;
}

TSearchPrjOption::TSearchPrjOption(std::string_view userId)
    : TaskOption(userId)
    , LogOption(std::string(userId)) { }

void TSearchPrjOption::Reset() {
    TaskOption.Reset();
    LogOption.Reset();
    results_.Clear();
}

bool TSearchPrjOption::Evaluate() {
    TaskOption.Enabled = TaskOption.HasCriteria();
    LogOption.Enabled = LogOption.HasCriteria();
    return LogOption.Enabled;
}

void TSearchPrjOption::SetEnabled(bool flag) {
    TaskOption.Enabled = flag && TaskOption.HasCriteria();
    LogOption.Enabled = flag && LogOption.HasCriteria();
}

bool TSearchPrjOption::MatchTaskInfo(const TTaskInfo& task) const {
    if (LogOption.Enabled && !(task.CanReadLogs() && results_.Contains(task.GetPrjNo(), task.No))) {
        return false;
    }
    return !TaskOption.Enabled || TaskOption.MatchTaskInfo(task);
}

bool TSearchPrjOption::MatchTeamTask(const TTeamTask& task) const {
    if (LogOption.Enabled && !(task.CanReadLogs() && results_.Contains(task.GetPrjNo(), task.No))) {
        return false;
    }
    return !TaskOption.Enabled || TaskOption.MatchTeamTask(task);
}

void TSearchPrjOption::MarkTree(TTaskTreeModel& model) {
    model.BeginUpdate();
    MarkTree(model.EditTree());
    model.EndUpdate();
}

void TSearchPrjOption::SearchLogs(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    // The options and the list belong to the GUI thread: the criteria are read and the
    // list is emptied there, and the pairs found are handed over there at the end.
    TStreamData logOpt;
    thread->SyncMethod([&] {
        results_.Clear();
        LogOption.SaveToStream(logOpt);
    });
    if (!ConnectWorker(thread)) {
        return;
    }
    TStreamData* input = TTransThread::GetInputData(thread);
    input->Rewind();
    const std::string prjNos = input->ReadLongString();
    TTaskNoList found;
    if (RequestLogSearch(thread, prjNos, logOpt, found)) {
        thread->SyncMethod([&] { results_ = std::move(found); });
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

bool TSearchPrjOption::RequestLogSearch(
    TSockThread* thread, const std::string& prjNos, TStreamData& logOpt, TTaskNoList& found) {
    TSockClient& client = *thread->GetSockClient();
    const std::string place = " - Prj:" + client.GetHost();
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubSearchTaskLog);
    TStreamData& params = request.GetParams();
    params.WriteLongStringByName(prjNos, "PRJNOS");
    params.WriteStreamByName(logOpt.Stream(), "LOG_OPT");
    // A search the user cancelled is not reported as a failure.
    if (!WorkerExchange(thread,
            { "SUB_PRJ_SEARCH_TASK_LOG", place, "Search container log" + place, FailureText })) {
        return false;
    }
    found = ReadTaskPairs(thread->GetReplyPacket()->GetParams());
    return true;
}
