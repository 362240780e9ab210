/*
 * Gives the session and the main window a single object through which to drive contacts,
 * conversations, memos and favourites. Contact and message-server calls go to buddies_, memo calls
 * to memos_, and change checks and containers to favourites_, which is null until AttachFavourites
 * runs and is therefore tested before each use. Hosts and the favourites window are owned here and
 * lent to their users, so replacing one follows a fixed order: detach, replace, attach. At the end
 * of a session the memo state is saved before the memo list is cleared.
 */
#include "client/messaging/srcMessagingParts.h"

#include "client/messaging/srcMemoStatus.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"

#include <QTreeWidget>

#include <utility>

// The contacts controller is bound to the tree and given its view mode from the settings before
// any host exists; the null chat host stands until AttachChat is called. An empty errorBox is
// accepted and simply leaves memos_.OnError empty.
TMessagingParts::TMessagingParts(
    QTreeWidget& contactView, TMessengerTree& users, TClientConfig& config, TErrorBox errorBox)
    : users_(users)
    , config_(config)
    , contacts_(contactView, users)
    , buddies_(contacts_, users)
    , memos_(&config) {
    buddies_.BindContactTree();
    buddies_.SetViewMode(config.BuddyCaption);
    buddies_.SetChat(&config, nullptr);
    memos_.OnError = std::move(errorBox);
}

void TMessagingParts::AttachChat(std::unique_ptr<TChatHost> host) {
    // Closing comes first because open conversations work through the host that the next line
    // destroys.
    buddies_.CloseConversations();
    chatHost_ = std::move(host);
    buddies_.SetChat(&config_, chatHost_.get());
}

void TMessagingParts::AttachContacts(std::unique_ptr<TContactHost> host) {
    // Between the two SetContactHost calls buddies_ has no host at all, which keeps it from
    // reaching the old one after the move has deleted it.
    buddies_.SetContactHost(nullptr);
    contactHost_ = std::move(host);
    buddies_.SetContactHost(contactHost_.get());
}

// The order is favourites, window, favourites: the old controller is destroyed while its window
// still exists, and the new one is built on the new window. A null window is not allowed, as it is
// dereferenced.
void TMessagingParts::AttachFavourites(
    const TFavouriteControls& controls, std::unique_ptr<TFavouriteWindow> window) {
    favourites_.reset();
    favouriteWindow_ = std::move(window);
    favourites_ = std::make_unique<TFavouriteProc>(controls, *favouriteWindow_, config_);
}

bool TMessagingParts::LoadContacts(TSockClient& connection, TCmdPacket& packet) {
    return buddies_.LoadContacts(connection, packet);
}

bool TMessagingParts::LoadMemoListOnLogin(TSockClient& connection, TCmdPacket& packet) {
    // The file named here is the one SaveAndClearUserData writes; the two must stay on the same
    // path for saved memo windows to be found again.
    return memos_.LoadMemoListOnLogin(connection, packet, config_.GetMemoListFile());
}

void TMessagingParts::ShowMemoPane(bool visible) {
    memos_.ShowMemoPane(visible);
}

void TMessagingParts::SetMessageServer(const std::string& host, int32_t port) {
    buddies_.SetMessageServer(host, port);
}

void TMessagingParts::RefreshContacts() {
    contacts_.RefreshAll();
}

void TMessagingParts::ConnectMessageServer() {
    buddies_.ConnectMessageServer();
}

void TMessagingParts::DisconnectMessageServer() {
    buddies_.DisconnectMessageServer();
}

void TMessagingParts::CloseConversations() {
    buddies_.CloseConversations();
}

void TMessagingParts::DisableConversations() {
    buddies_.DisableConversations();
}

void TMessagingParts::EnableConversations() {
    buddies_.EnableConversations();
}

// Contacts are cleared in any case, favourites only once attached. The memo list is left for
// SaveAndClearUserData, which has to save it first.
void TMessagingParts::ClearSessionViews() {
    contacts_.Clear();
    if (favourites_) {
        favourites_->ClearAll();
    }
}

void TMessagingParts::SaveAndClearUserData() {
    // Without a signed-in user there is no user folder to write into.
    if (const TMessengerUser* user = config_.LoginUser) {
        // The user's ID and number are stored with the memo state because LoadFromFile accepts a
        // file only for the same user.
        TMemoStatus::SaveToFile(
            config_.GetMemoListFile(), memos_.Memos(), user->UserID, user->Number);
    }
    // This runs even when nobody is signed in and nothing was saved. It must stay after the save,
    // which reads the list being cleared.
    memos_.ClearMemoList();
}

void TMessagingParts::ClearTaskClipboard() {
    // The task clipboard fills this.
}

void TMessagingParts::CheckAlarms() {
    memos_.CheckAlarms();
}

bool TMessagingParts::LetMemosGo() {
    return memos_.LetWindowsGo();
}

void TMessagingParts::CheckChanges() {
    if (favourites_) {
        favourites_->CheckChanges(false);
    }
}

void TMessagingParts::KeepAliveMessageServer() {
    buddies_.KeepAliveMessageServer();
}

void TMessagingParts::SendChangeCheck() {
    if (favourites_) {
        favourites_->SendChangeCheck(false);
    }
}

void TMessagingParts::RequestContactRequests(bool administrator) {
    buddies_.RequestContactRequests(administrator);
}

void TMessagingParts::ApplyMyTasksCount() {
    if (favourites_) {
        favourites_->ApplyMyTasksCount();
    }
}

void TMessagingParts::ResetCheckCounter() {
    if (favourites_) {
        favourites_->ResetCheckCounter();
    }
}

void TMessagingParts::ShowUserColors() {
    // The handler is optional; the test avoids the exception that an empty std::function throws
    // when called.
    if (OnShowUserColors) {
        OnShowUserColors();
    }
}

void TMessagingParts::ContactSignedOut(int32_t userNo) {
    // Going through ContactStatus keeps the refresh steps in one place for sign-out and for other
    // status changes.
    ContactStatus(userNo, psNotSignedIn);
}

void TMessagingParts::ContactStatus(int32_t userNo, uint8_t state) {
    // The steps depend on their order: the old online state is noted, the new status is stored,
    // and then the views are refreshed from it. Reading wasOnline after SetUserStatus would lose
    // the state before the change. With no linked contact it is false.
    const TMyBuddy* contact = contacts_.LinkedBuddyOfUser(userNo);
    const bool wasOnline = contact && IsOnlineContact(*contact);
    users_.SetUserStatus(userNo, state);
    contacts_.RefreshPresence(userNo, wasOnline);
    buddies_.RefreshConversationImages(userNo);
}

void TMessagingParts::ChangeCheckReply(TCmdPacket& packet) {
    if (favourites_) {
        favourites_->HandleChangeCheckReply(packet);
    }
}

void TMessagingParts::ContactRequest(TCmdPacket& packet) {
    buddies_.HandleContactRequest(packet);
}

void TMessagingParts::ContactsApproved(const std::vector<int32_t>& userNos) {
    buddies_.HandleContactsApproved(userNos);
}

void TMessagingParts::ContactRequestTotal(int32_t count) {
    buddies_.AlertContactRequestTotal(count);
}

void TMessagingParts::ContactRequestAlert(int32_t senderNo, int32_t receiverNo) {
    buddies_.AlertContactRequest(senderNo, receiverNo);
}

void TMessagingParts::ContactBlocked(int32_t refNo) {
    buddies_.HandleContactBlocked(refNo);
}

void TMessagingParts::MarkContainerChangesRead(int32_t prjNo, int32_t taskNo) {
    if (favourites_) {
        favourites_->MarkContainerChangesRead(prjNo, taskNo);
    }
}

void TMessagingParts::ApplyLogCounts(const TTaskBase& changed) {
    if (favourites_) {
        favourites_->ApplyLogCounts(changed);
    }
}

double TMessagingParts::LastChangeCheckTime() const {
    // Without favourites there is no check time to report, and 0 is returned instead.
    return favourites_ ? favourites_->LastNow() : 0;
}

std::string TMessagingParts::GetLinkedProjectNumbers() const {
    return favourites_ ? favourites_->GetLinkedProjectNumbers() : std::string();
}

bool TMessagingParts::OpenContainer(
    int32_t prjNo, int32_t taskNo, bool newWindow, bool fromChange, double changeTime) {
    // False covers both missing favourites and a container that the favourites did not open.
    return favourites_
        && favourites_->OpenContainer(prjNo, taskNo, newWindow, fromChange, changeTime);
}
