/*
 * Runs the chat half of the buddy controller over its own message connection. Outgoing packets go
 * through a sender thread with a time limit; incoming ones are parsed into the shared InItem,
 * matched to a chat window by their participants and handed to it, and a text that matches no
 * window opens a new one. Waiting for a connect or a send can let other GUI events in, so
 * Connecting, sending_ and abortConnect_ together decide when the connection object may be freed.
 * The remaining methods find, open, close, enable and disable the windows listed in
 * Conversations_.
 */
#include "client/messaging/srcBuddy.h"

#include "client/messaging/srcChat.h"
#include "client/messaging/srcChatHost.h"
#include "client/messaging/srcChatSender.h"
#include "client/messaging/srcChatText.h"
#include "client/session/MessengerTreeBuddy.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcSessionExchange.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/Synchronize.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <algorithm>
#include <exception>

// One limit in milliseconds for the connect, for the hello reply and for a send. The first two
// each get the full time, so an attempt to connect can take about twice this value.
int TBuddyProc::MsgConnectTimeoutMs = 10000;

TBuddyProc::TBuddyProc(TMyBuddyTree& contacts, TMessengerTree& users)
    : InItem(std::make_unique<TMsgQueueItem>())
    , contacts_(contacts)
    , users_(users)
    , sender_(std::make_unique<TChatSender>()) { }

TBuddyProc::~TBuddyProc() {
    unbindContactTree();
    DisconnectMessageServer();
    // The windows are not ours, but they must not call back into a controller that is gone.
    for (TfrmChat* window : Conversations_) {
        // This walks Conversations_ itself, so DetachController must not unregister the window
        // here: the erase would invalidate the loop.
        window->DetachController();
    }
}

void TBuddyProc::SetChat(TClientConfig* config, TChatHost* host) {
    config_ = config;
    host_ = host;
}

TMessengerUser* TBuddyProc::LoginUser() const {
    return config_ ? config_->LoginUser : nullptr;
}

// A client that connected but got no reply to its hello was never told to listen, so it counts as
// not listening although IsConnected() may be true.
bool TBuddyProc::Listening() const {
    return MsgClient && MsgClient->IsConnected() && MsgClient->ListenThread() != nullptr
        && MsgClient->ListenThread()->isRunning();
}

// Replaces the old client with a new one and starts its listen thread only after the hello was
// answered. There is no result: callers test MsgClient afterwards. Connecting turns a nested call
// away, which could otherwise replace the client while the outer call waits on it.
void TBuddyProc::ConnectMessageServer() {
    // A send in progress still uses the connection.
    if (Connecting || sending_ > 0) {
        return;
    }
    Connecting = true;
    abortConnect_ = false;
    MsgClient.reset();
    auto client = std::make_unique<TSockClientListener>(MsgAddr, MsgPort);
    if (host_ && host_->MainConnection()) {
        client->CopyConnection(*host_->MainConnection());
    }
    // Installed before StartListen(), so the first packet received already finds its handler.
    client->OnPacket = [this](TCmdPacket& packet) { HandleChatPacket(packet); };
    // Set after the copy from the main connection, so the message server's address and port hold
    // whatever that copy brought along.
    client->SetHost(MsgAddr);
    client->SetPort(MsgPort);
    MsgClient = std::move(client);

    // Connect and hello run beside the GUI thread, each bounded: a server that accepts and
    // never answers is a failure retried later, not a frozen window.
    TCmdPacket hello(3, 23);
    const int bound = MsgConnectTimeoutMs;
    const TBoundedExchange answered
        = BoundedExchangeOn(*MsgClient, hello, bound, bound, [this] { return abortConnect_; });
    // An abort asked for during the wait wins even over a reply that arrived. With neither, the
    // client object stays in MsgClient without listening.
    if (abortConnect_) {
        MsgClient.reset();
    } else if (answered.Received) {
        MsgClient->StartListen();
    }
    Connecting = false;
}

void TBuddyProc::DisconnectMessageServer() {
    // Inside a connect or a send the connection is in use: it is shut down now and freed
    // when that ends.
    if (Connecting || sending_ > 0) {
        // A running connect sees this flag through its abort callback and frees the client itself;
        // otherwise the last send to end does so.
        abortConnect_ = true;
        if (MsgClient && sending_ > 0) {
            // A waiting send does not look at the flag, so the connection is cut to make it end
            // early.
            MsgClient->Disconnect();
        }
        return;
    }
    MsgClient.reset();
}

// Only each 20th call does any work: from 0, calls 1 to 19 return false and the 20th wraps the
// counter to 0. True means the keep-alive was sent; a reconnect returns false even when it
// succeeds.
bool TBuddyProc::KeepAliveMessageServer() {
    KeepAliveTicks = (KeepAliveTicks + 1) % 20;
    if (KeepAliveTicks != 0 || Connecting) {
        return false;
    }
    try {
        if (MsgClient && MsgClient->IsConnected()) {
            TCmdPacket packet(3, 22);
            if (sendBounded(packet) == trOk) {
                return true;
            }
        }
        // Reached when there is no live connection or the send failed, so the same turn tries to
        // replace the link.
        ConnectMessageServer();
    } catch (const std::exception&) {
    }
    return false;
}

// Needs a non-null MsgClient. The sender works on job and packet through pointers into the
// caller's frames, so this may not return before the sender is done, not even after a timeout.
int TBuddyProc::sendBounded(TCmdPacket& packet) {
    // The sender thread carries it: a server that stops reading must not freeze the window.
    TChatSender::Job job;
    job.connection = MsgClient.get();
    job.packet = &packet;
    job.result = trSendError;
    // A count, not a flag: events pumped during the wait can start a second send. With two nested
    // sends it goes 2, 1, 0, and only the step to 0 may free the client.
    ++sending_;
    sender_->Post(job);
    QElapsedTimer clock;
    clock.start();
    bool aborted = false;
    // A send to a reading server ends in microseconds; only a slow one pumps events.
    if (!sender_->WaitDone(job, 5)) {
        plat::WaitPumping([&] {
            const bool done = sender_->Done(job);
            if (!aborted && !done && clock.elapsed() > MsgConnectTimeoutMs) {
                // The cut is made once and the wait goes on until the sender reports the job done.
                // The caller then gets trTimeout, whatever job.result says.
                aborted = true;
                job.connection->Disconnect();
            }
            return done;
        });
    }
    // Carries out a disconnect that was asked for during the send. While a connect is running it
    // is left to the connect, which reads the same flag.
    if (--sending_ == 0 && abortConnect_ && !Connecting) {
        abortConnect_ = false;
        MsgClient.reset();
    }
    return aborted ? trTimeout : job.result;
}

int TBuddyProc::SendChatPacket(TCmdPacket& packet) {
    if (!MsgClient || !MsgClient->IsConnected()) {
        ConnectMessageServer();
    }
    // Tested again because the connect may have failed, been aborted, or returned at once since
    // another was already running.
    if (MsgClient && MsgClient->IsConnected()) {
        return sendBounded(packet);
    }
    return trDisconnected;
}

void TBuddyProc::HandleChatPacket(TCmdPacket& packet) {
    if (packet.MainCmd != ChatMainCmd) {
        return;
    }
    TMsgQueueItem& item = *InItem;
    item.MsgType = packet.SubCmd;
    item.SenderNo = packet.UserNo;
    item.SenderId = packet.UserID;
    item.LoadFromStream(packet.GetParams());
    if (item.ParticipantCount() <= 0) {
        WriteLog("Recv Wrong Chatting Data (participants Count: "
                + std::to_string(item.LoadedParticipantCount()) + ")",
            3);
        return;
    }
    TfrmChat* window = FindConversationByItem(item);
    if (!window) {
        // Only a text may open a window. Other message types for a conversation without one are
        // dropped.
        if (item.MsgType != cmtText || !host_) {
            return;
        }
        std::vector<TMessengerUser*> users;
        for (const int32_t userNo : item.Participants()) {
            // Numbers missing from the user tree are left out, so the new window can hold fewer
            // participants than the packet names.
            if (TMessengerUser* user = users_.FindUser(userNo)) {
                users.push_back(user);
            }
        }
        window = new TfrmChat(*this);
        window->SetParticipants(users);
        window->ShowMinimizedInactive();
    }
    window->HandleChatPacket(item);
}

void TBuddyProc::RegisterConversation(TfrmChat* window) {
    if (std::find(Conversations_.begin(), Conversations_.end(), window) == Conversations_.end()) {
        Conversations_.push_back(window);
    }
}

void TBuddyProc::UnregisterConversation(TfrmChat* window) {
    std::erase(Conversations_, window);
}

// A conversation is known by its set of participants alone, and the first matching window in order
// of registration is taken.
TfrmChat* TBuddyProc::FindConversationByUsers(const std::vector<TMessengerUser*>& users) const {
    for (TfrmChat* window : Conversations_) {
        if (window->Participants().SameUsers(users)) {
            return window;
        }
    }
    return nullptr;
}

TfrmChat* TBuddyProc::FindConversationByItem(const TMsgQueueItem& item) const {
    for (TfrmChat* window : Conversations_) {
        if (window->Participants().SameParticipants(item)) {
            return window;
        }
    }
    return nullptr;
}

TfrmChat* TBuddyProc::OpenConversation(const std::vector<TMessengerUser*>& users) {
    TfrmChat* window = FindConversationByUsers(users);
    if (!window) {
        window = new TfrmChat(*this);
        window->SetParticipants(users);
    }
    window->ShowNormalFocused();
    return window;
}

TMessengerUser* TBuddyProc::selectedContactUser() const {
    const auto* contact
        = dynamic_cast<const TMyBuddy*>(MessengerNodeOf(contacts_.Tree().view().currentItem()));
    return contact ? contact->User : nullptr;
}

bool TBuddyProc::openable(const TMessengerUser* user) const {
    return user && user->Contact && user->Contact->State == bsApproved && user->IsOnline();
}

void TBuddyProc::StartConversation() {
    const auto* contact
        = dynamic_cast<const TMyBuddy*>(MessengerNodeOf(contacts_.Tree().view().currentItem()));
    if (!contact || !host_) {
        return;
    }
    if (contact->State == bsApproved && openable(contact->User) && LoginUser()) {
        OpenConversation({ LoginUser(), contact->User });
    } else {
        host_->ErrorBox(QStringLiteral("Cannot send a message"), QStringLiteral("Error"));
    }
}

void TBuddyProc::SendMessageToSelected() {
    if (!host_ || !LoginUser()) {
        return;
    }
    std::vector<TMessengerUser*> users { LoginUser() };
    for (QTreeWidgetItem* node : contacts_.Tree().view().selectedItems()) {
        const auto* contact = dynamic_cast<const TMyBuddy*>(MessengerNodeOf(node));
        if (contact && openable(contact->User)) {
            users.push_back(contact->User);
        }
    }
    // The login user is always in the list, so more than one entry means somebody can be reached.
    // With three contacts selected and one offline, the size is 3 and the chat opens without the
    // offline one.
    if (users.size() > 1) {
        OpenConversation(users);
    } else {
        host_->ErrorBox(QStringLiteral("Cannot send a message"), QStringLiteral("Error"));
    }
}

void TBuddyProc::ShowConversationsOfSelected() {
    for (QTreeWidgetItem* node : contacts_.Tree().view().selectedItems()) {
        const auto* contact = dynamic_cast<const TMyBuddy*>(MessengerNodeOf(node));
        if (!contact || !contact->User) {
            continue;
        }
        for (TfrmChat* window : Conversations_) {
            if (window->Participants().IndexOf(contact->User->Number) >= 0) {
                window->BringToFront();
            }
        }
    }
}

void TBuddyProc::CloseConversations() {
    // The loop relies on a window's destruction taking it out of Conversations_ through
    // UnregisterConversation; otherwise it would meet the same pointer again.
    while (!Conversations_.empty()) {
        delete Conversations_.front();
    }
}

void TBuddyProc::EnableConversations() {
    // Kept across a sign-out for the user they were kept for: a sign-in of another user under
    // the same ID (a switched one) closes them rather than let them speak for him.
    const TMessengerUser* me = LoginUser();
    // Zero means no user was noted. Windows kept for user 7 are closed when user 9 or nobody is
    // signed in, and enabled again for user 7.
    if (keptForUserNo_ != 0 && (me == nullptr || me->Number != keptForUserNo_)) {
        CloseConversations();
    }
    keptForUserNo_ = 0;
    // Walks a copy, so a window that registers or unregisters meanwhile does not invalidate the
    // loop.
    for (TfrmChat* window : std::vector<TfrmChat*>(Conversations_)) {
        window->EnableConversation();
    }
}

void TBuddyProc::DisableConversations() {
    // Call this while the login user is still set: without one the number noted earlier stays as
    // it was.
    if (const TMessengerUser* me = LoginUser()) {
        keptForUserNo_ = me->Number;
    }
    for (TfrmChat* window : Conversations_) {
        window->DisableConversation();
    }
}

void TBuddyProc::RefreshConversationImages(int32_t userNo) {
    for (TfrmChat* window : Conversations_) {
        window->Participants().RefreshImages(userNo);
    }
}

std::string TBuddyProc::FindMessageLog() const {
    const TMessengerUser* user = selectedContactUser();
    const TMessengerUser* me = LoginUser();
    if (!user || !me || !config_ || config_->MsgLogPath.empty()
        || !QDir(QString::fromStdString(config_->MsgLogPath)).exists()) {
        return {};
    }
    return FindNewestChatLog(config_->MsgLogPath, me->UserID, user->UserID);
}
