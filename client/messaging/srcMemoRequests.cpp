#include "client/messaging/srcMemoRequests.h"

#include "client/shell/srcErrMsgBox.h"
#include "client/shell/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"

namespace {

constexpr int LogError = 3;

void Report(const std::string& logLine, const std::string& text, TSyncThread* thread) {
    WriteLog(logLine, LogError);
    SyncMessageBox(text, CaptionError, MB_ICONSTOP, thread);
}

} // namespace

bool SendMemoRequest(TSockClient& client, TCmdPacket& packet, const std::string& sendError,
    const std::string& failure, TSyncThread* thread) {
    if (client.SendPacket(packet) == trOk) {
        return true;
    }
    Report(sendError, failure, thread);
    return false;
}

bool ReceiveMemoReply(TSockClient& client, TCmdPacket& packet, const std::string& notLogin,
    const std::string& receiveError, const std::string& failure, TSyncThread* thread) {
    const bool received = client.ReceivePacket(packet) == trOk;
    if (received && packet.Status == 1) {
        return true;
    }
    if (received && packet.Status == -34) {
        Report(notLogin, "Login Error", thread);
    } else {
        Report(receiveError, failure, thread);
    }
    return false;
}
