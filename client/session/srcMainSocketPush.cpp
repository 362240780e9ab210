/*
 * Takes the packets the server pushes to a signed-in client and keeps the user's own presence in
 * step with the server. DispatchPush is the way in: it sorts by MainCmd, then SubCmd, and either
 * calls a receiver directly or goes through a Handle method. Contact events go to contactPushes_,
 * the other notices to PushTarget. In the other direction, CheckIdle and ChangePresence report a
 * new presence and then record it through SetState. KeepAliveTick watches the connection and signs
 * out when it is gone.
 */
#include "client/session/srcMainSocket.h"

#include "client/session/srcClientConfig.h"
#include "foundation/CmdPacket.h"
#include "foundation/MessengerTree.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Strm.h"
#include "platform/core/IdleTime.h"

namespace {

constexpr uint16_t GroupPresence = 3;
constexpr uint16_t GroupServer = 4;
// Counted in calls of KeepAliveTick, so the real interval depends on how often the caller ticks.
constexpr int KeepAliveEvery = 20;

std::string trayHint(const std::string& label, const char* presence) {
    return "Vantorelle - " + label + " (" + presence + ")";
}

} // namespace

// CNT is only an upper bound. Reading also stops at the end of the data or at the first failed
// read, so CNT 5 followed by three numbers gives three entries, and a zero or negative CNT gives
// an empty list.
std::vector<int32_t> ReadApprovedUserNos(TStreamData& params) {
    const int32_t count = params.ReadIntegerByName("CNT");
    std::vector<int32_t> userNos;
    for (int32_t i = 0; i < count && !params.AtEnd(); ++i) {
        const int32_t userNo = params.ReadInteger();
        // The returned integer alone does not show a failed read, so the lookup result is checked
        // before the number is kept.
        if (params.LastLookup() != TLookupResult::Found) {
            break;
        }
        userNos.push_back(userNo);
    }
    return userNos;
}

// Works from its arguments alone. For state 5, id "ann" and name "Ann Lee", the tray hint ends in
// "ann (Away)" and the last text is "ann (Ann Lee) - Away". States 4 and 5 look the same, and a
// state not listed gives a default look.
TSockClientMain::TPresenceLook TSockClientMain::PresenceLook(
    uint8_t state, const std::string& userId, const std::string& userName) {
    const std::string user = userId + " (" + userName + ")";
    switch (state) {
    case 1:
        return { 0, "Vantorelle - Not signed in", 3, {} };
    case 3:
        return { 1, trayHint(userId, "Available"), 4, user };
    case 4:
    case 5:
        return { 2, trayHint(userId, "Away"), 5, user + " - Away" };
    default:
        return {};
    }
}

// Records and shows the state without telling the server; ChangePresence is the method that sends.
// With no LoginUser the look falls back on UserID and an empty name.
void TSockClientMain::SetState(uint8_t state) {
    state_ = state;
    const TMessengerUser* user = config_.LoginUser;
    const TPresenceLook look = PresenceLook(state, user != nullptr ? user->UserID : UserID,
        user != nullptr ? user->Name : std::string());
    if (PushTarget != nullptr) {
        PushTarget->ShowPresence(state, look);
    }
}

// The packet goes out before the state is recorded, so after a failed send state_ keeps its old
// value and a later call tries again. Asking for the present state sends nothing.
void TSockClientMain::ChangePresence(uint8_t state) {
    if (state != state_ && SendPresence(state)) {
        SetState(state);
    }
}

bool TSockClientMain::SendPresence(uint8_t state) {
    TCmdPacket packet(GroupPresence, 2);
    packet.GetParams().WriteByte(state);
    return SendPacket(packet) == trOk;
}

// Whole seconds, rounded down: 59999 ms counts as 59. IdleMilliseconds, when set, takes the place
// of the platform's idle clock.
uint32_t TSockClientMain::IdleSeconds() const {
    return (IdleMilliseconds ? IdleMilliseconds() : plat::IdleMilliseconds()) / 1000;
}

// Moves only between 3 and 5, so a state of 4 is never changed by activity or idleness. With a
// limit of 300, state 3 becomes 5 at 300 idle seconds and returns to 3 once the idle time is below
// 300. The negative test must come first, because -1 cast to unsigned would be a limit of
// 4294967295 seconds.
void TSockClientMain::CheckIdle(int32_t limit) {
    // A negative limit counts as reached at once.
    const bool reached = limit < 0 || IdleSeconds() >= static_cast<uint32_t>(limit);
    if (state_ == 3 && reached) {
        ChangePresence(5);
    } else if (state_ == 5 && !reached) {
        ChangePresence(3);
    }
}

// TickCounter runs from 0 to 19 and a packet is sent as it wraps to 0, on every twentieth
// connected tick. A lost connection and a failed send end the same way: sign-out and a false
// result.
bool TSockClientMain::KeepAliveTick() {
    bool alive = IsConnected();
    if (alive) {
        TickCounter = static_cast<int16_t>((TickCounter + 1) % KeepAliveEvery);
        if (TickCounter == 0) {
            alive = SendKeepAlive();
        }
    }
    if (alive) {
        return true;
    }
    // Only this path sets the flag here; the duplicate sign-in and server closing handlers sign
    // out without it.
    AutoSignInPending = true;
    SignOut(false);
    ShowSignInProgress();
    return false;
}

bool TSockClientMain::SendKeepAlive() {
    TCmdPacket packet(GroupPresence, 22);
    return SendPacket(packet) == trOk;
}

// PushTarget is tested after SignOut, although DispatchPush tested it before, because the sign-out
// runs in between. DispatchPush must not use its target reference after this handler.
void TSockClientMain::HandleDuplicateSignIn() {
    SignOut(false);
    if (PushTarget != nullptr) {
        PushTarget->ShowPushBox(
            "Someone logined same ID from other machine, please check your ID", "Warning");
    }
}

void TSockClientMain::HandleServerClosing() {
    SignOut(false);
    if (PushTarget != nullptr) {
        PushTarget->ShowPushBox("Server disconnected", "Information");
    }
}

// Relies on DispatchPush having checked PushTarget, as do the project and root lock handlers.
void TSockClientMain::HandleServerMessage(TCmdPacket& packet) {
    TStreamData& params = packet.GetParams();
    const std::string text = params.ReadStringByName("MSG");
    const double date = params.ReadDateTimeByName("DATE");
    PushTarget->ShowServerMessage(text, date);
}

void TSockClientMain::HandleProjectDisabled(TCmdPacket& packet) {
    TStreamData& params = packet.GetParams();
    const int32_t projectNo = params.ReadIntegerByName("PRJNO");
    const double date = params.ReadDateTimeByName("DATE");
    // The message needs the name that closing the window returns, so without a name nothing is
    // shown.
    if (const auto name = PushTarget->CloseProjectWindow(projectNo)) {
        PushTarget->ShowServerMessage(
            "\"" + *name + "\" Project is disabled from now by administrator", date);
    }
}

void TSockClientMain::HandleNewSession(TCmdPacket& packet) {
    TStreamData& params = packet.GetParams();
    // These two values are read without names, so the order of the reads matters: the first is
    // combined with UserNo, the second is stored as it came.
    const int32_t first = params.ReadInteger();
    const int32_t second = params.ReadInteger();
    SessionA = DeriveSessionValue(first, UserNo);
    SessionB = second;
}

void TSockClientMain::HandleRootLock(TCmdPacket& packet) {
    TStreamData& params = packet.GetParams();
    const int32_t mainPrjNo = params.ReadIntegerByName("MAINPRJNO");
    const int32_t rootNo = params.ReadIntegerByName("ROOTNO");
    const bool locked = params.ReadBoolByName("LOCKED");
    PushTarget->BroadcastRootLock(mainPrjNo, rootNo, locked);
}

// Without a PushTarget every push is dropped, contact events included. Unknown commands are
// ignored in both groups.
void TSockClientMain::DispatchPush(TCmdPacket& packet) {
    if (PushTarget == nullptr) {
        return;
    }
    TPushTarget& target = *PushTarget;
    TStreamData& params = packet.GetParams();
    if (packet.MainCmd == GroupPresence) {
        if (contactPushes_ == nullptr) {
            return;
        }
        TContactPushes& contacts = *contactPushes_;
        switch (packet.SubCmd) {
        case 1:
            contacts.ContactSignedOut(packet.UserNo);
            break;
        case 2:
            contacts.ContactStatus(packet.UserNo, params.ReadByte());
            break;
        case 11:
            contacts.ChangeCheckReply(packet);
            break;
        case 15:
            contacts.ContactRequest(packet);
            break;
        case 19:
            contacts.ContactsApproved(ReadApprovedUserNos(params));
            break;
        // The total is passed on only for an administrator and only when it is above zero.
        case 20: {
            const int32_t count = params.ReadIntegerByName("CNT");
            if (config_.IsAdmin && count > 0) {
                contacts.ContactRequestTotal(count);
            }
            break;
        }
        default:
            break;
        }
        return;
    }
    if (packet.MainCmd != GroupServer) {
        return;
    }
    switch (packet.SubCmd) {
    case 1:
        HandleDuplicateSignIn();
        break;
    case 2:
        HandleServerClosing();
        break;
    case 3:
        target.ShowPlainBox("SUB_SVR_CHAT_STOP");
        break;
    case 4:
        HandleServerMessage(packet);
        break;
    case 5:
        HandleProjectDisabled(packet);
        break;
    case 9:
        HandleNewSession(packet);
        break;
    case 11:
        HandleRootLock(packet);
        break;
    case 14:
        if (config_.IsAdmin && contactPushes_) {
            // Read in a statement of its own so that SEND comes before RECV; C++ sets no order
            // between the arguments of one call.
            const int32_t senderNo = params.ReadIntegerByName("SEND");
            contactPushes_->ContactRequestAlert(senderNo, params.ReadIntegerByName("RECV"));
        }
        break;
    case 15:
        target.RequestContactRequests();
        break;
    case 16:
        if (contactPushes_) {
            contactPushes_->ContactBlocked(params.ReadIntegerByName("REFNO"));
        }
        break;
    default:
        break;
    }
}
