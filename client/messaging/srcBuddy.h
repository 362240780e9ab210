#pragma once

#include <cstdint>
#include <string>

class TCmdPacket;
class TMessengerTree;
class TMyBuddyTree;
class TSockClient;

// The contacts controller, as far as the sign-in needs it: the contact load, the caption
// mode of the people trees and the message-server address the connection to it is later
// opened with.
class TBuddyProc {
public:
    TBuddyProc(TMyBuddyTree& contacts, TMessengerTree& users)
        : contacts_(contacts)
        , users_(users) { }

    // Captions by 0 user ID, 1 name, 3 name followed by the ID in parentheses, in the user
    // tree and the contact tree alike.
    void SetViewMode(uint8_t mode);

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
    TMessengerTree& users_;
};
