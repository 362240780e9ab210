/*
 * Joins the contact tree, the contacts controller, the memo list and the favourites behind one
 * interface, mostly by handing each call to the object that does the work. The chat host, contact
 * host and favourites are attached after construction and may be replaced; each replacement first
 * detaches whatever uses the old object. Until favourites are attached, calls meant for them do
 * nothing or return 0, an empty string or false. The memo list file links sessions: it is written
 * when user data is cleared and its path is passed on when the memo list loads at login.
 */
#include "client/messaging/srcMessagingControllers.h"

#include "client/messaging/srcMemoStatus.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcSessionWindows.h"

#include <QTreeWidget>

#include <utility>

// contacts_ is declared before buddies_ in the class and so is built first, which matters because
// buddies_ is constructed from it. The chat starts with settings but a null host, until AttachChat
// supplies one.
TMessagingControllers::TMessagingControllers(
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

// Conversation windows call the host until they are closed, so they are closed before the
// assignment destroys the old one. buddies_ gets only a raw pointer; ownership stays here.
void TMessagingControllers::AttachChat(std::unique_ptr<TChatHost> host) {
    buddies_.CloseConversations();
    chatHost_ = std::move(host);
    buddies_.SetChat(&config_, chatHost_.get());
}

void TMessagingControllers::AttachContacts(std::unique_ptr<TContactHost> host) {
    // The pointer is withdrawn first, so that buddies_ does not hold a destroyed host while the
    // new one is moved in.
    buddies_.SetContactHost(nullptr);
    contactHost_ = std::move(host);
    buddies_.SetContactHost(contactHost_.get());
}

void TMessagingControllers::AttachFavourites(
    const TFavouriteControls& controls, std::unique_ptr<TFavouriteWindow> window) {
    // The favourites hold a reference to the window, so they must go before the old window is
    // destroyed by the assignment. The new window must not be null, since it is dereferenced
    // below.
    favourites_.reset();
    favouriteWindow_ = std::move(window);
    favourites_ = std::make_unique<TFavouriteProc>(controls, *favouriteWindow_, config_);
}

bool TMessagingControllers::LoadContacts(TSockClient& connection, TCmdPacket& packet) {
    return buddies_.LoadContacts(connection, packet);
}

bool TMessagingControllers::LoadMemoListOnLogin(TSockClient& connection, TCmdPacket& packet) {
    // This is the path SaveAndClearUserData writes to, so both must go on using GetMemoListFile.
    return memos_.LoadMemoListOnLogin(connection, packet, config_.GetMemoListFile());
}

void TMessagingControllers::ShowMemoPane(bool visible) {
    memos_.ShowMemoPane(visible);
}

void TMessagingControllers::SetMessageServer(const std::string& host, int32_t port) {
    buddies_.SetMessageServer(host, port);
}

void TMessagingControllers::RefreshContacts() {
    contacts_.RefreshAll();
}

void TMessagingControllers::ConnectMessageServer() {
    buddies_.ConnectMessageServer();
}

void TMessagingControllers::DisconnectMessageServer() {
    buddies_.DisconnectMessageServer();
}

void TMessagingControllers::CloseConversations() {
    buddies_.CloseConversations();
}

void TMessagingControllers::DisableConversations() {
    buddies_.DisableConversations();
}

void TMessagingControllers::EnableConversations() {
    buddies_.EnableConversations();
}

// Only the contact tree and the favourites are emptied here; memos are handled by
// SaveAndClearUserData and conversations by CloseConversations.
void TMessagingControllers::ClearSessionViews() {
    contacts_.Clear();
    if (favourites_) {
        favourites_->ClearAll();
    }
}

// The save must come before the clear, because it takes the memo windows' state from the list that
// the clear empties. It also needs LoginUser still set, as the user's ID and number go into the
// file.
void TMessagingControllers::SaveAndClearUserData() {
    // Without a signed-in user there is no user folder to write into.
    if (const TMessengerUser* user = config_.LoginUser) {
        TMemoStatus::SaveToFile(
            config_.GetMemoListFile(), memos_.Memos(), user->UserID, user->Number);
    }
    // After a lost connection the open memos stay as they are, with their list, for the
    // user's sign-in again.
    if (!SessionWindowsKept()) {
        memos_.ClearMemoList();
    }
}

void TMessagingControllers::ClearTaskClipboard() {
    // The task clipboard fills this.
}

void TMessagingControllers::CheckAlarms() {
    memos_.CheckAlarms();
}

bool TMessagingControllers::LetMemosGo() {
    return memos_.LetWindowsGo();
}

void TMessagingControllers::CheckChanges() {
    if (favourites_) {
        favourites_->CheckChanges(false);
    }
}

void TMessagingControllers::KeepAliveMessageServer() {
    buddies_.KeepAliveMessageServer();
}

void TMessagingControllers::SendChangeCheck() {
    if (favourites_) {
        favourites_->SendChangeCheck(false);
    }
}

void TMessagingControllers::RequestContactRequests(bool administrator) {
    buddies_.RequestContactRequests(administrator);
}

void TMessagingControllers::ApplyMyTasksCount() {
    if (favourites_) {
        favourites_->ApplyMyTasksCount();
    }
}

void TMessagingControllers::ResetCheckCounter() {
    if (favourites_) {
        favourites_->ResetCheckCounter();
    }
}

void TMessagingControllers::ShowUserColors() {
    // Calling an empty std::function throws, so an unset handler is skipped.
    if (OnShowUserColors) {
        OnShowUserColors();
    }
}

void TMessagingControllers::ContactSignedOut(int32_t userNo) {
    // Signing out is treated as one more status change, so the user tree, the contact's presence
    // and the conversation images are refreshed the same way.
    ContactStatus(userNo, psNotSignedIn);
}

void TMessagingControllers::ContactStatus(int32_t userNo, uint8_t state) {
    // The online state is read before SetUserStatus replaces the status, since RefreshPresence
    // needs the earlier state. A user with no linked contact counts as having been offline.
    const TMyBuddy* contact = contacts_.LinkedBuddyOfUser(userNo);
    const bool wasOnline = contact && IsOnlineContact(*contact);
    users_.SetUserStatus(userNo, state);
    contacts_.RefreshPresence(userNo, wasOnline);
    buddies_.RefreshConversationImages(userNo);
}

void TMessagingControllers::ChangeCheckReply(TCmdPacket& packet) {
    if (favourites_) {
        favourites_->HandleChangeCheckReply(packet);
    }
}

void TMessagingControllers::ContactRequest(TCmdPacket& packet) {
    buddies_.HandleContactRequest(packet);
}

void TMessagingControllers::ContactsApproved(const std::vector<int32_t>& userNos) {
    buddies_.HandleContactsApproved(userNos);
}

void TMessagingControllers::ContactRequestTotal(int32_t count) {
    buddies_.AlertContactRequestTotal(count);
}

void TMessagingControllers::ContactRequestAlert(int32_t senderNo, int32_t receiverNo) {
    buddies_.AlertContactRequest(senderNo, receiverNo);
}

void TMessagingControllers::ContactBlocked(int32_t refNo) {
    buddies_.HandleContactBlocked(refNo);
}

void TMessagingControllers::MarkContainerChangesRead(int32_t prjNo, int32_t taskNo) {
    if (favourites_) {
        favourites_->MarkContainerChangesRead(prjNo, taskNo);
    }
}

void TMessagingControllers::ApplyLogCounts(const TTaskBase& changed) {
    if (favourites_) {
        favourites_->ApplyLogCounts(changed);
    }
}

double TMessagingControllers::LastChangeCheckTime() const {
    // 0 is returned when there are no favourites, so a caller must be ready for it as a time.
    return favourites_ ? favourites_->LastNow() : 0;
}

std::string TMessagingControllers::GetLinkedProjectNumbers() const {
    return favourites_ ? favourites_->GetLinkedProjectNumbers() : std::string();
}

bool TMessagingControllers::OpenContainer(
    int32_t prjNo, int32_t taskNo, bool newWindow, bool fromChange, double changeTime) {
    // The && gives false without favourites; otherwise the result is that of the favourites' own
    // OpenContainer.
    return favourites_
        && favourites_->OpenContainer(prjNo, taskNo, newWindow, fromChange, changeTime);
}
