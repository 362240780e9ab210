#pragma once

#include "client/session/srcRequestTexts.h"

#include <functional>
#include <memory>
#include <string>

class TCmdPacket;
class TSockClient;

// The exchanges of the session's connections, made on the GUI thread (a worker's own
// connection has WorkerExchange).

// GUI thread, on the session's connected connection: sends the packet and reads the reply into
// it, whose parameters are cleared first and rewound after. The read waits at most the GUI read
// limit, processing events as the session's wait allows. The failure has had its log line and
// box, except what the texts leave to the caller.
TRequestEnd SessionExchange(
    TSockClient& connection, TCmdPacket& packet, const TRequestTexts& texts);

// What one bounded exchange came to. The reply is in the packet when Received.
struct TBoundedExchange {
    bool Connected = false;
    bool Sent = false;
    bool Received = false;
    // The exchange was cut short by abandoned(); nothing is to be reported.
    bool Abandoned = false;
};

// One request and its reply on a connection of the session the caller keeps, pointed where it
// goes, beside the calling (GUI) thread, which keeps processing events: connect at most
// connectMs, the reply at most readMs (-1: the GUI read limit). The packet is sent and then
// holds the reply. Silence or abandoned() shuts the connection down; after a whole exchange it
// stays connected.
TBoundedExchange BoundedExchangeOn(TSockClient& connection, TCmdPacket& packet, int connectMs,
    int readMs, const std::function<bool()>& abandoned = {});

// The same on a connection of its own, copied from the session and then pointed at host:port,
// which is closed in every case.
TBoundedExchange BoundedExchange(const TSockClient& session, const std::string& host, int port,
    const std::shared_ptr<TCmdPacket>& packet, int connectMs, int readMs,
    const std::function<bool()>& abandoned = {});
