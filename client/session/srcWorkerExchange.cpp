#include "client/session/srcWorkerExchange.h"

#include "client/session/srcSyncProcs.h"

bool WorkerExchange(TSockThread* thread, const TRequestTexts& texts, const TExchangeSteps& steps) {
    return ExchangeOn(*thread->GetSockClient(), *thread->GetRequestPacket(),
               *thread->GetReplyPacket(), texts, steps, thread)
        == TRequestEnd::Answered;
}
