#include "client/session/srcRequestTexts.h"

#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/srcClientSock.h"

#include <algorithm>

namespace {

// A cancelled run reports nothing: its broken connection is no failure of the request.
bool Cancelled(TSockThread* thread) {
    return thread != nullptr && thread->Terminated();
}

void ReportSend(TSockThread* thread, const TRequestTexts& texts) {
    if (texts.QuietSend || Cancelled(thread)) {
        return;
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

bool ReadReply(
    TSockClient& connection, TCmdPacket& reply, const TRequestTexts& texts, TSockThread* thread) {
    // A reply without parameters must not leave the last reply's in place.
    reply.GetParams().Clear();
    // A reply that does not arrive whole carries the transport's result as its status.
    connection.ReceivePacket(reply);
    if (reply.Status != 1
        && std::ranges::find(texts.Accepted, reply.Status) == texts.Accepted.end()) {
        if (!texts.QuietReply && !Cancelled(thread)) {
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

TRequestEnd ExchangeOn(TSockClient& connection, TCmdPacket& request, TCmdPacket& reply,
    const TRequestTexts& texts, const TExchangeSteps& steps, TSockThread* thread) {
    if (connection.SendPacket(request) != 1) {
        ReportSend(thread, texts);
        return TRequestEnd::Unsent;
    }
    if (steps.AfterSend) {
        steps.AfterSend();
    }
    if (!ReadReply(connection, reply, texts, thread)) {
        return TRequestEnd::Refused;
    }
    if (!steps.BetweenReplies || reply.Status != 1) {
        return TRequestEnd::Answered;
    }
    if (!steps.BetweenReplies()) {
        ReportSend(thread, texts);
        return TRequestEnd::Unsent;
    }
    return ReadReply(connection, reply, texts, thread) ? TRequestEnd::Answered
                                                       : TRequestEnd::Refused;
}
