#pragma once

#include <string>

class TCmdPacket;
class TSockClient;
class TSyncThread;

// The failure reports of a memo request, each a level-3 log line and a stop box "Error"
// shown through the thread (nullptr: on the GUI thread).

// Sends the packet; a failed send logs sendError and shows failure.
bool SendMemoRequest(TSockClient& client, TCmdPacket& packet, const std::string& sendError,
    const std::string& failure, TSyncThread* thread);
// Reads the reply into the packet: true for status 1. -34 logs notLogin and shows
// "Login Error"; any other status, or a reply that does not arrive whole, logs receiveError
// and shows failure.
bool ReceiveMemoReply(TSockClient& client, TCmdPacket& packet, const std::string& notLogin,
    const std::string& receiveError, const std::string& failure, TSyncThread* thread);
