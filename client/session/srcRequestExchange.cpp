#include "client/session/srcRequestExchange.h"

#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/srcClientSock.h"

#include <algorithm>

namespace {

void ReportSend(TSockThread* thread, const TRequestTexts& texts) {
    if (thread->Terminated()) {
        return; // cancelled: nothing to report
    }
    if (!texts.SendLine.empty()) {
        ReportFailure(thread, texts.SendLine, texts.FailText);
    } else {
        ReportSendFailure(thread, texts.Command, texts.FailText, texts.Detail);
    }
}

void ReportStatus(TSockThread* thread, TCmdPacket& reply, const TRequestTexts& texts) {
    if (texts.StatusFailure) {
        reply.GetParams().Rewind();
        if (const std::optional<TRequestFailure> failure
            = texts.StatusFailure(reply.Status, reply.GetParams())) {
            ReportFailure(thread, failure->LogLine, failure->BoxText);
            return;
        }
    }
    const bool login = reply.Status == -34 && !texts.LoginOperation.empty();
    ReportReplyFailure(
        thread, reply.Status, login ? texts.LoginOperation : texts.Operation, texts.FailText);
}

bool ReadReply(TSockThread* thread, const TRequestTexts& texts) {
    TCmdPacket& reply = *thread->GetReplyPacket();
    // A reply without parameters must not leave the last reply's in place.
    reply.GetParams().Clear();
    thread->GetSockClient()->ReceivePacket(reply);
    if (reply.Status != 1
        && std::ranges::find(texts.Accepted, reply.Status) == texts.Accepted.end()) {
        if (!thread->Terminated()) {
            ReportStatus(thread, reply, texts);
        }
        return false;
    }
    reply.GetParams().Rewind();
    return true;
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

TStatusFailure OwnStatusLines(std::string notLoginLine, std::string otherLine, std::string box) {
    return [notLogin = TRequestFailure { std::move(notLoginLine), "Login Error" },
               other = TRequestFailure { std::move(otherLine), std::move(box) }](
               int status, TStreamData&) -> std::optional<TRequestFailure> {
        return status == -34 ? notLogin : other;
    };
}

bool RequestExchange(TSockThread* thread, const TRequestTexts& texts, const TExchangeSteps& steps) {
    if (thread->GetSockClient()->SendPacket(*thread->GetRequestPacket()) != 1) {
        ReportSend(thread, texts);
        return false;
    }
    if (steps.AfterSend) {
        steps.AfterSend();
    }
    if (!ReadReply(thread, texts)) {
        return false;
    }
    if (!steps.BetweenReplies || thread->GetReplyPacket()->Status != 1) {
        return true;
    }
    if (!steps.BetweenReplies()) {
        ReportSend(thread, texts);
        return false;
    }
    return ReadReply(thread, texts);
}
