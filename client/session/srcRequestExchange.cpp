#include "client/session/srcRequestExchange.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"

namespace {

void ReportStatus(TSockThread* thread, TCmdPacket& reply, const TRequestTexts& texts) {
    if (texts.StatusFailure) {
        reply.GetParams().Rewind();
        if (const std::optional<TRequestFailure> failure
            = texts.StatusFailure(reply.Status, reply.GetParams())) {
            WriteLog(failure->LogLine, 3);
            SyncMessageBox(failure->BoxText, CaptionError, MB_ICONSTOP, thread);
            return;
        }
    }
    const bool login = reply.Status == -34 && !texts.LoginOperation.empty();
    ReportReplyFailure(
        thread, reply.Status, login ? texts.LoginOperation : texts.Operation, texts.FailText);
}

} // namespace

TStatusFailure StatusFailures(std::vector<std::pair<int, TRequestFailure>> table) {
    return [table = std::move(table)](int status, TStreamData&) -> std::optional<TRequestFailure> {
        for (const auto& [code, failure] : table) {
            if (code == status) {
                return failure;
            }
        }
        return std::nullopt;
    };
}

bool RequestExchange(TSockThread* thread, const TRequestTexts& texts) {
    TSockClient& client = *thread->GetSockClient();
    if (client.SendPacket(*thread->GetRequestPacket()) != 1) {
        if (thread->Terminated()) {
            // Cancelled: nothing to report.
        } else if (!texts.SendLine.empty()) {
            WriteLog(texts.SendLine, 3);
            SyncMessageBox(texts.FailText, CaptionError, MB_ICONSTOP, thread);
        } else {
            ReportSendFailure(thread, texts.Command, texts.FailText, texts.Detail);
        }
        return false;
    }
    TCmdPacket& reply = *thread->GetReplyPacket();
    // A reply without parameters must not leave the last reply's in place.
    reply.GetParams().Clear();
    client.ReceivePacket(reply);
    if (reply.Status != 1) {
        if (!thread->Terminated()) {
            ReportStatus(thread, reply, texts);
        }
        return false;
    }
    reply.GetParams().Rewind();
    return true;
}
