#include "client/tasks/srcPropertyRequest.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcTaskProperty.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/ui/TaskPaths.h"

namespace {

void Fail(TSockThread* thread, const std::string& log, const std::string& text) {
    WriteLog(log, 3);
    SyncMessageBox(text, CaptionError, MB_ICONSTOP, thread);
}

void Exchange(TSockThread* thread, uint16_t mainCmd, uint16_t subCmd, const TStreamData& params,
    const TPropertyRequestTexts& texts, const TPropertyReplyCheck& check) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    const bool done = SendPropertyRequest(thread, mainCmd, subCmd, params, texts, check);
    thread->Disconnect();
    if (done) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
}

} // namespace

bool SendPropertyRequest(TSockThread* thread, uint16_t mainCmd, uint16_t subCmd,
    const TStreamData& params, const TPropertyRequestTexts& texts,
    const TPropertyReplyCheck& check) {
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(mainCmd, subCmd);
    request.GetParams().Assign(&params);
    TRequestTexts exchange { {}, {}, {}, texts.failureText };
    exchange.SendLine = texts.sendLog;
    exchange.StatusFailure = OwnStatusLines(texts.notLoginLog, texts.replyLog, texts.failureText);
    if (!WorkerExchange(thread, exchange)) {
        return false;
    }
    if (check && !check(thread->GetReplyPacket()->GetParams())) {
        if (!thread->Terminated()) {
            Fail(thread, texts.replyLog, texts.failureText);
        }
        return false;
    }
    return true;
}

uint8_t RunPropertyRequest(TTaskPropertyForm& form, uint16_t mainCmd, uint16_t subCmd,
    const TStreamData& params, const TPropertyRequestTexts& texts,
    const TPropertyReplyCheck& check) {
    return RunTransferOnServer(
        nullptr, form.Server, texts.caption,
        [&](TSockThread* thread) { Exchange(thread, mainCmd, subCmd, params, texts, check); },
        [&form](TSockThread*) { form.DisableForRequest(); },
        [&form](TSockThread*) { form.EnableAfterRequest(); }, nullptr);
}

const TTaskInfo* AsTreeContainer(const TTaskBase* task) {
    return dynamic_cast<const TTaskInfo*>(task);
}

void WriteContainerPath(TStreamData& params, const TTaskInfo& container) {
    params.WriteString(container.Name);
    const auto* node = static_cast<const TTaskFullNode*>(container.FullTreeNode);
    const TTaskFullNode* parent = node ? node->Parent() : nullptr;
    if (parent) {
        params.WriteLongString(GetTaskNamePath<TTaskFullNode>(*parent->Record()) + "\\");
        params.WriteLongString(GetTaskNumberPath<TTaskFullNode>(*parent->Record()) + "|");
    } else {
        params.WriteLongString("");
        params.WriteLongString("");
    }
}
