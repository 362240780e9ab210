#include "client/tasks/srcAddContainer.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcWorkerExchange.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataTask.h"

namespace {

constexpr uint16_t SubPrjAddTask = 4;
const char* const AddFailed = "Fail adding new Container";
const char* const ReceiveFailed = "Error - Receive New Task Number";

void Fail(TSockThread* thread, const std::string& log, const std::string& text) {
    WriteLog(log, 3);
    SyncMessageBox(text, CaptionError, MB_ICONSTOP, thread);
}

} // namespace

void WriteAddContainerRequest(
    TStreamData& params, const TTaskInfoData& record, const TAddContainerPlace& place) {
    params.WriteWordByName(place.Position, "TASKPOS");
    params.WriteIntegerByName(place.PrjNo, "PRJNO");
    params.WriteIntegerByName(place.MainPrjNo, "PARENT");
    TStreamData info;
    record.WriteToStream(info);
    params.WriteStreamByName(info.Stream(), "INFO");
    params.WriteBoolByName(place.PrjView, "PRJ_VIEW");
    if (place.PrjView) {
        params.WriteLongStringByName(place.Address, "ADDR");
        params.WriteLongStringByName(place.NumberPath, "ADDR_NO");
    }
}

bool ReadAddContainerReply(TStreamData& reply, TTaskInfoData& record) {
    reply.Rewind();
    const int32_t no = reply.ReadIntegerByName("NO", -1);
    if (no <= 0) {
        return false;
    }
    record.No = no;
    record.LastLogDate = reply.ReadDateTimeByName("LOGDATE", record.LastLogDate);
    record.LogCount = reply.ReadIntegerByName("LOGCOUNT", record.LogCount);
    record.Order = reply.ReadIntegerByName("ORDER", record.Order);
    record.Read = true;
    return true;
}

bool SendAddContainer(TSockThread* thread, TTaskInfoData& record, const TAddContainerPlace& place) {
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjAddTask);
    WriteAddContainerRequest(request.GetParams(), record, place);
    TRequestTexts texts { "SUB_PRJ_ADD_TASK", {}, {}, AddFailed };
    texts.SendLine = "Error - Sending New Task Data";
    texts.StatusFailure
        = [prjNo = place.PrjNo](int status, TStreamData&) -> std::optional<TRequestFailure> {
        switch (status) {
        case -41:
            return TRequestFailure { "Error - Parent does not exist",
                "Fail adding new Container\r\nParent Container does not exist!\r\n\r\nPlease "
                "Reload Container Tree" };
        case -34:
            return TRequestFailure { "Add New Task Error - Not Login", "Login Error" };
        case -35:
            return TRequestFailure { "Disabled Project #" + std::to_string(prjNo),
                "The Project is not enabled\nPlease contact the system administrator" };
        default:
            return TRequestFailure { ReceiveFailed, AddFailed };
        }
    };
    if (!WorkerExchange(thread, texts)) {
        return false;
    }
    if (ReadAddContainerReply(thread->GetReplyPacket()->GetParams(), record)) {
        return true;
    }
    if (!thread->Terminated()) {
        Fail(thread, ReceiveFailed, AddFailed);
    }
    return false;
}
