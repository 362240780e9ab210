/*
 * Runs one request and its reply for a worker thread; a failure at either stage ends the exchange,
 * so callers read the reply's parameters only after true.
 */
#include "client/tasks/srcTaskRequest.h"

#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/srcClientSock.h"

bool TaskExchange(TSockThread* thread, const TTaskRequestTexts& texts) {
    TSockClient& client = *thread->GetSockClient();
    // Only a return of 1 counts as sent; otherwise the reply packet is left untouched.
    if (client.SendPacket(*thread->GetRequestPacket()) != 1) {
        if (!thread->Terminated()) {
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
            ReportReplyFailure(thread, reply.Status, texts.Operation, texts.FailText);
        }
        return false;
    }
    reply.GetParams().Rewind();
    return true;
}
