#pragma once

#include <cstdint>
#include <string>

class TCmdPacket;
class TMyBuddyTree;
class TSockClient;

// The contacts controller, as far as the sign-in needs it: the contact load and the
// message-server address the connection to it is later opened with.
class TBuddyProc {
public:
    explicit TBuddyProc(TMyBuddyTree& contacts)
        : contacts_(contacts) { }

    // (2,4) on the given connection; the contact tree is rebuilt from a status-1 reply.
    bool LoadContacts(TSockClient& connection, TCmdPacket& packet);
    void SetMessageServer(const std::string& host, int32_t port) {
        MsgAddr = host;
        MsgPort = port;
    }

    std::string MsgAddr;
    int32_t MsgPort = 0;

private:
    TMyBuddyTree& contacts_;
};
