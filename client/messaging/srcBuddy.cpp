#include "client/messaging/srcBuddy.h"

#include "foundation/CmdPacket.h"
#include "foundation/MessengerTree.h"
#include "foundation/MessengerTreeBuddy.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"

#include <exception>

void TBuddyProc::SetViewMode(uint8_t mode) {
    users_.SetCaptionMode(mode);
    contacts_.SetCaptionMode(mode);
}

bool TBuddyProc::LoadContacts(TSockClient& connection, TCmdPacket& packet) {
    try {
        packet.Init(2, 4);
        if (connection.SendPacket(packet) != trOk || connection.ReceivePacket(packet) != trOk
            || packet.Status != 1) {
            return false;
        }
        contacts_.LoadFromStream(packet.GetParams());
        contacts_.ExpandAll();
        contacts_.Tree().sortAll();
        WriteLog("Get My Buddy Lists", 1);
        return true;
    } catch (const std::exception&) {
        WriteLog("Fail Get My Buddy Lists", 3);
        return false;
    }
}
