#include "client/mainwindow/srcProjectLookup.h"

#include "client/session/srcSessionExchange.h"

#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"

#include <cstdio>
#include <memory>

namespace {

constexpr uint16_t CmdPrj = 8;
constexpr uint16_t SubFindPrjNoWithTask = 42;

std::string format(const char* pattern, int32_t a, int32_t b) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

} // namespace

int32_t FindProjectOfTask(const TSockClient& session, int32_t mainPrjNo, int32_t taskNo,
    const TLookupBox& box, int connectMs, int readMs, const std::function<bool()>& abandoned) {
    // The session may end while events are processed: what the reports need is kept now.
    const std::string host = session.GetHost();
    const int port = session.GetPort();
    const std::string userId = session.UserID;
    auto packet = std::make_shared<TCmdPacket>(CmdPrj, SubFindPrjNoWithTask);
    TStreamData& params = packet->GetParams();
    params.WriteIntegerByName(mainPrjNo, "MAIN_PRJ");
    params.WriteIntegerByName(taskNo, "TASKNO");
    const TBoundedExchange exchange
        = BoundedExchange(session, host, port, packet, connectMs, readMs, abandoned);
    if (exchange.Abandoned) {
        return -1;
    }

    const std::string detail = format("(P:%d,T:%d)", mainPrjNo, taskNo);
    if (!exchange.Connected) {
        const std::string text
            = "Can not connect Server (" + host + ":" + std::to_string(port) + ")";
        WriteLog(text, LogError);
        box(text, "Connect Fail");
        return -1;
    }
    if (!exchange.Sent) {
        WriteLog("Error - Send SUB_PRJ_FIND_PRJNO_WITH_TASK CMD " + detail, LogError);
        box("Get Project Detail Fail", "Error");
        return -1;
    }
    if (packet->Status == -34) {
        WriteLog("Not Login Error : SUB_PRJ_FIND_PRJNO_WITH_TASK (" + userId + ")", LogError);
        box("Login Error", "Error");
        return -1;
    }
    // A reply without its number is as damaged as one that did not arrive.
    const int32_t prjNo = packet->Status == 1 && packet->HasParams()
        ? packet->GetParams().ReadIntegerByName("NO", -1)
        : -1;
    if (prjNo < 0) {
        WriteLog("Error : SUB_PRJ_FIND_PRJNO_WITH_TASK " + detail, LogError);
        box("Get Project Detail Fail", "Error");
        return -1;
    }
    return prjNo;
}
