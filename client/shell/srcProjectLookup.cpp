#include "client/shell/srcProjectLookup.h"

#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "platform/core/Synchronize.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

constexpr int LogError = 3;
constexpr uint16_t CmdPrj = 8;
constexpr uint16_t SubFindPrjNoWithTask = 42;

// A connection whose blocked read the waiting thread can end.
class TLookupClient : public TSockClient {
public:
    using TSockClient::TSockClient;
    void Abort() { AbortConnection(); }
};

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
    auto client = std::make_shared<TLookupClient>(host, port);
    client->CopyConnection(session);
    auto packet = std::make_shared<TCmdPacket>(CmdPrj, SubFindPrjNoWithTask);
    TStreamData& params = packet->GetParams();
    params.WriteIntegerByName(mainPrjNo, "MAIN_PRJ");
    params.WriteIntegerByName(taskNo, "TASKNO");

    enum Stage { Connecting, Sending, Reading, Done };
    auto stage = std::make_shared<std::atomic<int>>(Connecting);
    auto connected = std::make_shared<std::atomic<bool>>(false);
    auto sent = std::make_shared<std::atomic<int>>(trOk);
    // The exchange runs beside the GUI thread, which keeps painting and stays bounded.
    std::thread exchange([=] {
        connected->store(client->Connect(connectMs));
        if (connected->load()) {
            stage->store(Sending);
            sent->store(client->SendPacket(*packet));
            if (sent->load() == trOk) {
                stage->store(Reading);
                client->ReceivePacket(*packet);
            }
        }
        stage->store(Done);
    });
    const auto given = [&] { return abandoned && abandoned(); };
    // The connect bounds itself; the reply gets the read limit from the moment it is due.
    plat::WaitPumping([&] { return stage->load() >= Reading || given(); });
    const int readLimit = readMs > 0 ? readMs : TSockClient::GuiReadTimeout();
    if (!plat::WaitPumping([&] { return stage->load() == Done || given(); }, readLimit)
        || stage->load() != Done) {
        // Silence: the read is ended; the reply counts as failed.
        client->Abort();
        plat::WaitPumping([&] { return stage->load() == Done; });
        packet->Status = static_cast<int8_t>(trTimeout);
    }
    exchange.join();
    client->Disconnect();
    if (given()) {
        return -1;
    }

    const std::string detail = format("(P:%d,T:%d)", mainPrjNo, taskNo);
    if (!connected->load()) {
        const std::string text
            = "Can not connect Server (" + host + ":" + std::to_string(port) + ")";
        WriteLog(text, LogError);
        box(text, "Connect Fail");
        return -1;
    }
    if (sent->load() != trOk) {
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
