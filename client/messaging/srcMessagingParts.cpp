#include "client/messaging/srcMessagingParts.h"

#include "client/messaging/srcMemoStatus.h"
#include "client/shell/srcClientConfig.h"
#include "foundation/MessengerTree.h"

#include <QDesktopServices>
#include <QMenu>
#include <QTreeWidget>
#include <QUrl>

#include <utility>

TMessagingParts::TMessagingParts(
    QTreeWidget& contactView, TMessengerTree& users, TClientConfig& config, TErrorBox errorBox)
    : users_(users)
    , config_(config)
    , contacts_(contactView, users)
    , buddies_(contacts_, users)
    , memos_(&config) {
    buddies_.SetViewMode(config.BuddyCaption);
    buddies_.SetChat(&config, nullptr);
    memos_.OnError = std::move(errorBox);
}

void TMessagingParts::AttachChat(std::unique_ptr<TChatHost> host) {
    buddies_.CloseConversations();
    chatHost_ = std::move(host);
    buddies_.SetChat(&config_, chatHost_.get());
    bindContactChat();
}

void TMessagingParts::bindContactChat() {
    QTreeWidget& view = contacts_.Tree().view();
    // Contacts dragged onto a conversation are invited to it.
    view.setDragEnabled(true);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QObject::connect(&view, &QTreeWidget::itemDoubleClicked, &view,
        [this](QTreeWidgetItem*, int) { buddies_.StartConversation(); });
    auto* menu = new QMenu(&view);
    menu->addAction(QStringLiteral("Send a Message"), &view, [this] { buddies_.SendMessageToSelected(); });
    menu->addAction(QStringLiteral("Show Messages"), &view, [this] { buddies_.ShowConversationsOfSelected(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Show Message Log"), &view, [this] {
        const std::string path = buddies_.FindMessageLog();
        if (!path.empty()) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
        }
    });
    menu->addAction(QStringLiteral("Open Message Log Directory"), &view, [this] {
        if (!config_.MsgLogPath.empty()) {
            QDesktopServices::openUrl(
                QUrl::fromLocalFile(QString::fromStdString(config_.MsgLogPath)));
        }
    });
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&view, &QWidget::customContextMenuRequested, menu,
        [menu, &view](const QPoint& at) { menu->popup(view.viewport()->mapToGlobal(at)); });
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
    buddies_.KeepAliveMessageServer();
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
    buddies_.RefreshConversationImages();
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
