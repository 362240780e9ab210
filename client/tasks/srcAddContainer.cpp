#include "client/tasks/srcAddContainer.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataTask.h"

namespace {

constexpr uint16_t CmdProject = 8;
constexpr uint16_t SubPrjAddTask = 4;
const char* const AddFailed = "Fail adding new Container";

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
    TSockClient& client = *thread->GetSockClient();
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjAddTask);
    WriteAddContainerRequest(request.GetParams(), record, place);
    if (client.SendPacket(request) != 1) {
        if (!thread->Terminated()) {
            Fail(thread, "Error - Sending New Task Data", AddFailed);
        }
        return false;
    }
    TCmdPacket& reply = *thread->GetReplyPacket();
    reply.GetParams().Clear();
    client.ReceivePacket(reply);
    if (thread->Terminated()) {
        return false;
    }
    switch (reply.Status) {
    case 1:
        if (ReadAddContainerReply(reply.GetParams(), record)) {
            return true;
        }
        break;
    case -41:
        Fail(thread, "Error - Parent does not exist",
            "Fail adding new Container\r\nParent Container does not exist!\r\n\r\nPlease Reload "
            "Container Tree");
        return false;
    case -34:
        Fail(thread, "Add New Task Error - Not Login", "Login Error");
        return false;
    case -35:
        Fail(thread, "Disabled Project #" + std::to_string(place.PrjNo),
            "The Project is not enabled\nPlease contact the system administrator");
        return false;
    default:
        break;
    }
    Fail(thread, "Error - Receive New Task Number", AddFailed);
    return false;
}
