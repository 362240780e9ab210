#pragma once

#include <functional>
#include <memory>
#include <string>

class TCmdPacket;
class TSockClient;

// What one bounded exchange came to. The reply is in the packet when Received.
struct TBoundedExchange {
    bool Connected = false;
    bool Sent = false;
    bool Received = false;
    // The exchange was cut short by abandoned(); nothing is to be reported.
    bool Abandoned = false;
};

// One request and its reply on a connection of its own, copied from the session and then
// pointed at host:port, while the calling (GUI) thread keeps processing events: connect at
// most connectMs, the reply at most readMs (-1: the GUI read limit). The packet is sent and
// then holds the reply. The connection is closed in every case.
TBoundedExchange ExchangeBounded(const TSockClient& session, const std::string& host, int port,
    const std::shared_ptr<TCmdPacket>& packet, int connectMs, int readMs,
    const std::function<bool()>& abandoned = {});
