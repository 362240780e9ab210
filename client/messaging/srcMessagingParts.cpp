#include "client/messaging/srcMessagingParts.h"

#include "client/messaging/srcMemoStatus.h"
#include "client/shell/srcClientConfig.h"
#include "foundation/MessengerTree.h"

#include <utility>

TMessagingParts::TMessagingParts(
    QTreeWidget& contactView, TMessengerTree& users, TClientConfig& config, TErrorBox errorBox)
    : users_(users)
    , config_(config)
    , contacts_(contactView, users)
    , buddies_(contacts_, users)
    , memos_(&config) {
    buddies_.SetViewMode(config.BuddyCaption);
    memos_.OnError = std::move(errorBox);
}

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
    // The message-server connection fills this.
}

void TMessagingParts::DisconnectMessageServer() {
    // The message-server connection fills this.
}

void TMessagingParts::CloseConversations() {
    // The conversation windows fill this.
}

void TMessagingParts::DisableConversations() {
    // The conversation windows fill this.
}

void TMessagingParts::EnableConversations() {
    // The conversation windows fill this.
}

void TMessagingParts::ClearSessionViews() {
    contacts_.Clear();
    if (favourites_) {
        favourites_->ClearAll();
    }
}

void TMessagingParts::SaveAndClearUserData() {
    // Without a signed-in user there is no user folder to write into.
    if (const TMessengerUser* user = config_.LoginUser) {
        TMemoStatus::SaveToFile(
            config_.GetMemoListFile(), memos_.Memos(), user->UserID, user->Number);
    }
    memos_.ClearMemoList();
}

void TMessagingParts::ClearTaskClipboard() {
    // The task clipboard fills this.
}

void TMessagingParts::CheckAlarms() {
    memos_.CheckAlarms();
}

void TMessagingParts::CheckChanges() {
    if (favourites_) {
        favourites_->CheckChanges(false);
    }
}

void TMessagingParts::KeepAliveMessageServer() {
    // The message-server connection fills this.
}

void TMessagingParts::SendChangeCheck() {
    if (favourites_) {
        favourites_->SendChangeCheck(false);
    }
}

void TMessagingParts::RequestContactRequests(bool) {
    // The contact requests fill this.
}

void TMessagingParts::ResetCheckCounter() {
    if (favourites_) {
        favourites_->ResetCheckCounter();
    }
}

void TMessagingParts::ShowUserColors() {
    if (OnShowUserColors) {
        OnShowUserColors();
    }
}

void TMessagingParts::ContactSignedOut(int32_t userNo) {
    ContactStatus(userNo, psNotSignedIn);
}

void TMessagingParts::ContactStatus(int32_t userNo, uint8_t state) {
    users_.SetUserStatus(userNo, state);
    contacts_.RefreshBuddy(userNo);
    // The open conversations' participants refresh with the conversation windows.
}

void TMessagingParts::ChangeCheckReply(TCmdPacket& packet) {
    if (favourites_) {
        favourites_->HandleChangeCheckReply(packet);
    }
}

void TMessagingParts::ContactRequest(TCmdPacket&) {
    // The contact requests fill this.
}

void TMessagingParts::ContactsApproved(const std::vector<int32_t>& userNos) {
    for (const int32_t userNo : userNos) {
        contacts_.SetBuddyState(userNo, bsApproved);
    }
}

void TMessagingParts::ContactRequestTotal(int32_t) {
    // The contact requests fill this.
}

void TMessagingParts::ContactRequestAlert(int32_t, int32_t) {
    // The contact requests fill this.
}

void TMessagingParts::ContactBlocked(int32_t refNo) {
    contacts_.SetBuddyState(refNo, bsBlocked);
}

void TMessagingParts::MarkContainerChangesRead(int32_t prjNo, int32_t taskNo) {
    if (favourites_) {
        favourites_->MarkContainerChangesRead(prjNo, taskNo);
    }
}

double TMessagingParts::LastChangeCheckTime() const {
    return favourites_ ? favourites_->LastNow() : 0;
}

std::string TMessagingParts::GetLinkedProjectNumbers() const {
    return favourites_ ? favourites_->GetLinkedProjectNumbers() : std::string();
}

bool TMessagingParts::OpenContainer(
    int32_t prjNo, int32_t taskNo, bool newWindow, bool fromChange, double changeTime) {
    return favourites_
        && favourites_->OpenContainer(prjNo, taskNo, newWindow, fromChange, changeTime);
}
