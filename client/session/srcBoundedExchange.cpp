#include "client/session/srcBoundedExchange.h"

#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/srcClientSock.h"
#include "platform/core/Synchronize.h"

#include <atomic>
#include <thread>

namespace {

// A connection whose blocked read the waiting thread can end.
class TBoundedClient : public TSockClient {
public:
    using TSockClient::TSockClient;
    void Abort() { AbortConnection(); }
};

} // namespace

TBoundedExchange ExchangeBounded(const TSockClient& session, const std::string& host, int port,
    const std::shared_ptr<TCmdPacket>& packet, int connectMs, int readMs,
    const std::function<bool()>& abandoned) {
    auto client = std::make_shared<TBoundedClient>(host, port);
    client->CopyConnection(session);
    client->SetHost(host);
    client->SetPort(port);

    enum Stage { Connecting, Sending, Reading, Done };
    auto stage = std::make_shared<std::atomic<int>>(Connecting);
    auto connected = std::make_shared<std::atomic<bool>>(false);
    auto sent = std::make_shared<std::atomic<int>>(trOk);
    auto received = std::make_shared<std::atomic<int>>(trTimeout);
    // The exchange runs beside the GUI thread, which keeps painting and stays bounded.
    std::thread exchange([=] {
        connected->store(client->Connect(connectMs));
        if (connected->load()) {
            stage->store(Sending);
            sent->store(client->SendPacket(*packet));
            if (sent->load() == trOk) {
                stage->store(Reading);
                received->store(client->ReceivePacket(*packet));
            }
        }
        stage->store(Done);
    });
    const auto given = [&] { return abandoned && abandoned(); };
    // The connect bounds itself; the reply gets the read limit from the moment it is due.
    plat::WaitPumping([&] { return stage->load() >= Reading || given(); });
    const int readLimit = readMs > 0 ? readMs : TSockClient::GuiReadTimeout();
    bool silent = false;
    if (!plat::WaitPumping([&] { return stage->load() == Done || given(); }, readLimit)
        || stage->load() != Done) {
        // Silence: the read is ended; the reply counts as failed.
        client->Abort();
        plat::WaitPumping([&] { return stage->load() == Done; });
        packet->Status = static_cast<int8_t>(trTimeout);
        silent = true;
    }
    exchange.join();
    client->Disconnect();
    TBoundedExchange result;
    result.Abandoned = given();
    result.Connected = connected->load();
    result.Sent = result.Connected && sent->load() == trOk;
    result.Received = result.Sent && !silent && received->load() == trOk;
    return result;
}
