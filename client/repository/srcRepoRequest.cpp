#include "client/repository/srcRepoRequest.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"

#include <algorithm>

TStreamData& NewRepoRequest(TSockThread* thread, uint16_t sub, int32_t mainPrjNo) {
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(7, sub);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(mainPrjNo, "PRJNO");
    return params;
}

bool RepoExchange(TSockThread* thread, const TRepoRequestTexts& texts) {
    TSockClient* client = thread->GetSockClient();
    if (client->SendPacket(*thread->GetRequestPacket()) != 1) {
        ReportSendFailure(thread, texts.command, texts.failureText);
        return false;
    }
    TCmdPacket& reply = *thread->GetReplyPacket();
    reply.GetParams().Clear();
    client->ReceivePacket(reply);
    if (reply.Status == -41 && (texts.NotFoundOf || !texts.notFoundText.empty())) {
        reply.GetParams().Rewind();
        const std::string text = texts.NotFoundOf ? texts.NotFoundOf(reply.GetParams()) : texts.notFoundText;
        WriteLog(text, 3);
        SyncMessageBox(text, CaptionError, MB_ICONSTOP, thread);
        return false;
    }
    if (reply.Status != 1) {
        ReportReplyFailure(thread, reply.Status,
            reply.Status == -34 ? texts.loginOperation : texts.operation, texts.failureText);
        return false;
    }
    reply.GetParams().Rewind();
    return true;
}

std::function<std::string(TStreamData& reply)> NotFoundAtIndex(
    std::vector<std::string> names, std::optional<std::string> belowZero) {
    return [names = std::move(names), belowZero = std::move(belowZero)](TStreamData& reply) {
        int32_t idx = reply.ReadIntegerByName("IDX", -1);
        if (idx < 0 && belowZero) {
            return "Directory does not exist (" + *belowZero + ")";
        }
        idx = std::max(idx, 0);
        const std::string name = idx < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(idx)] : std::string();
        return "Directory does not exist (" + name + ")";
    };
}
