// The server's word about contacts: pending requests asked for and shown, approvals,
// blocks and the administrators' alerts.
#include "client/messaging/srcBuddy.h"

#include "client/messaging/srcBuddyRequest.h"
#include "client/messaging/srcContactHost.h"
#include "client/session/MessengerTreeBuddy.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/MessengerTree.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"

#include <QTreeWidget>

void TBuddyProc::RequestContactRequests(bool administrator) {
    TSockClient* main = MainConnection();
    if (main == nullptr) {
        return;
    }
    TCmdPacket pending(3, 18);
    main->SendPacket(pending);
    if (administrator) {
        TCmdPacket total(3, 20);
        main->SendPacket(total);
    }
}

void TBuddyProc::HandleContactRequest(TCmdPacket& packet) {
    if (!contactHost_) {
        return;
    }
    auto* dialog = new TfrmBuddyRequest(*this, *contactHost_);
    // The rows are loaded before the dialog is shown, so one without rows is closed without ever
    // appearing.
    dialog->LoadRequests(packet);
    // Requests of users this client does not know cannot be answered here; the server keeps
    // them.
    if (dialog->RowCount() == 0) {
        dialog->close();
        return;
    }
    dialog->show();
}

void TBuddyProc::HandleContactsApproved(const std::vector<int32_t>& userNos) {
    for (const int32_t userNo : userNos) {
        contacts_.SetBuddyState(userNo, bsApproved);
    }
}

void TBuddyProc::HandleContactBlocked(int32_t userNo) {
    contacts_.SetBuddyState(userNo, bsBlocked);
}

// Does nothing for a user who is not an administrator, or for a count of zero or less. A count of
// 3 shows "Total : 3".
void TBuddyProc::AlertContactRequestTotal(int32_t count) {
    if (!contactHost_ || !config_ || !config_->IsAdmin || count <= 0) {
        return;
    }
    contactHost_->Alert(
        QStringLiteral("Message"), QStringLiteral("Contact Request\r\n\r\nTotal : %1").arg(count));
}

void TBuddyProc::AlertContactRequest(int32_t senderNo, int32_t receiverNo) {
    if (!contactHost_ || !config_ || !config_->IsAdmin) {
        return;
    }
    const TMessengerUser* sender = users_.FindUser(senderNo);
    const TMessengerUser* receiver = users_.FindUser(receiverNo);
    // The text needs both names, so a request with a user missing from the user tree raises no
    // alert.
    if (!sender || !receiver) {
        return;
    }
    contactHost_->Alert(QStringLiteral("Message"),
        QStringLiteral("Contact Request\r\n\r\n\"%1\" wants\r\nto add \"%2\"")
            .arg(plat::AnsiCodec::ToUnicode(sender->Name),
                plat::AnsiCodec::ToUnicode(receiver->Name)));
}

// Merges the answer into the list instead of loading it again. For a user already listed only the
// state is taken over and the received object is dropped with the vector; an unknown user's
// contact is moved into the tree.
void TBuddyProc::ApplyApprovedContacts(std::vector<std::unique_ptr<TMyBuddy>> contacts) {
    for (auto& contact : contacts) {
        // The match is by user number, not by contact number, so one user never gets a second
        // entry here.
        if (TMyBuddy* known = contacts_.FindBuddyOfUser(contact->UserNo)) {
            if (!contacts_.SetBuddyState(known->UserNo, contact->State)) {
                contacts_.RefreshBuddy(known->UserNo);
            }
            continue;
        }
        // The answer named no group: the new contact stands outside every group.
        contact->GroupNo = 0;
        // The list takes ownership and leaves contact null, so GroupNo has to be set before this
        // call.
        contacts_.AddBuddy(nullptr, std::move(contact));
    }
    // One sort after the whole batch is enough, since nothing in the loop depends on the order of
    // the tree.
    contacts_.Tree().sortAll();
}
