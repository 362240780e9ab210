#include "client/session/srcSessionExchange.h"

#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/srcClientSock.h"
#include "platform/core/Synchronize.h"

#include <atomic>
#include <thread>

TRequestEnd SessionExchange(
    TSockClient& connection, TCmdPacket& packet, const TRequestTexts& texts) {
    return ExchangeOn(connection, packet, packet, texts, {}, nullptr);
}

TBoundedExchange BoundedExchangeOn(TSockClient& connection, TCmdPacket& packet, int connectMs,
    int readMs, const std::function<bool()>& abandoned) {
    enum Stage { Connecting, Sending, Reading, Done };
    std::atomic<int> stage { Connecting };
    std::atomic<bool> connected { false };
    std::atomic<int> sent { trOk };
    std::atomic<int> received { trTimeout };
    // The exchange runs beside the GUI thread, which keeps painting and stays bounded.
    std::thread exchange([&] {
        connected.store(connection.Connect(connectMs));
        if (connected.load()) {
            stage.store(Sending);
            sent.store(connection.SendPacket(packet));
            if (sent.load() == trOk) {
                stage.store(Reading);
                received.store(connection.ReceivePacket(packet));
            }
        }
        stage.store(Done);
    });
    const auto given = [&] { return abandoned && abandoned(); };
    // The connect bounds itself; the reply gets the read limit from the moment it is due.
    plat::WaitPumping([&] { return stage.load() >= Reading || given(); });
    const int readLimit = readMs > 0 ? readMs : TSockClient::GuiReadTimeout();
    bool silent = false;
    if (!plat::WaitPumping([&] { return stage.load() == Done || given(); }, readLimit)
        || stage.load() != Done) {
        // Silence: the read is ended; the reply counts as failed.
        connection.Disconnect();
        plat::WaitPumping([&] { return stage.load() == Done; });
        packet.Status = static_cast<int8_t>(trTimeout);
        silent = true;
    }
    exchange.join();
    TBoundedExchange result;
    result.Abandoned = given();
    result.Connected = connected.load();
    result.Sent = result.Connected && sent.load() == trOk;
    result.Received = result.Sent && !silent && received.load() == trOk;
    return result;
}

TBoundedExchange BoundedExchange(const TSockClient& session, const std::string& host, int port,
    const std::shared_ptr<TCmdPacket>& packet, int connectMs, int readMs,
    const std::function<bool()>& abandoned) {
    TSockClient client(host, port);
    client.CopyConnection(session);
    client.SetHost(host);
    client.SetPort(port);
    const TBoundedExchange result
        = BoundedExchangeOn(client, *packet, connectMs, readMs, abandoned);
    client.Disconnect();
    return result;
}
