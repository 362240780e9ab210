#pragma once

#include "client/messaging/srcMsgQueueItem.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCmdPacket;
class TChatHost;
class TChatSender;
class TClientConfig;
class TfrmChat;
class TMessengerTree;
class TMessengerUser;
class TMyBuddyTree;
class TSockClient;
class TSockClientListener;

// The contacts and chat controller: the contact load, the caption mode of the people trees,
// the listening connection to the message server and the open conversations.
class TBuddyProc {
public:
    TBuddyProc(TMyBuddyTree& contacts, TMessengerTree& users);
    ~TBuddyProc();
    TBuddyProc(const TBuddyProc&) = delete;
    TBuddyProc& operator=(const TBuddyProc&) = delete;

    // Without a host and settings there are no conversations.
    void SetChat(TClientConfig* config, TChatHost* host);
    TClientConfig* Config() const { return config_; }
    TChatHost* Host() const { return host_; }
    TMessengerTree& Users() const { return users_; }
    TMyBuddyTree& Contacts() const { return contacts_; }
    // The signed-in user, none while signed out.
    TMessengerUser* LoginUser() const;

    // Captions by 0 user ID, 1 name, 3 name followed by the ID in parentheses, in the user
    // tree and the contact tree alike.
    void SetViewMode(uint8_t mode);

    // (2,4) on the given connection; the contact tree is rebuilt from a status-1 reply.
    bool LoadContacts(TSockClient& connection, TCmdPacket& packet);
    void SetMessageServer(const std::string& host, int32_t port) {
        MsgAddr = host;
        MsgPort = port;
    }

    // The message connection.
    void ConnectMessageServer();
    void DisconnectMessageServer();
    bool KeepAliveMessageServer();
    int SendChatPacket(TCmdPacket& packet);
    void HandleChatPacket(TCmdPacket& packet);
    bool Listening() const;
    // Bound on the connect and on the hello's reply each; tests shorten it.
    static int MsgConnectTimeoutMs;

    // The conversations.
    void RegisterConversation(TfrmChat* window);
    void UnregisterConversation(TfrmChat* window);
    TfrmChat* FindConversationByUsers(const std::vector<TMessengerUser*>& users) const;
    TfrmChat* FindConversationByItem(const TMsgQueueItem& item) const;
    TfrmChat* OpenConversation(const std::vector<TMessengerUser*>& users);
    void StartConversation();
    void SendMessageToSelected();
    void ShowConversationsOfSelected();
    void CloseConversations();
    void EnableConversations();
    void DisableConversations();
    void RefreshConversationImages();
    const std::vector<TfrmChat*>& Conversations() const { return Conversations_; }
    std::string FindMessageLog() const;

    std::string MsgAddr;
    int32_t MsgPort = 0;
    int32_t KeepAliveTicks = 0;
    bool Connecting = false;
    std::unique_ptr<TMsgQueueItem> InItem;
    std::unique_ptr<TSockClientListener> MsgClient;

private:
    int sendBounded(TCmdPacket& packet, bool contentFlag = true);
    TMessengerUser* selectedContactUser() const;
    bool openable(const TMessengerUser* user) const;

    TMyBuddyTree& contacts_;
    TMessengerTree& users_;
    TClientConfig* config_ = nullptr;
    TChatHost* host_ = nullptr;
    std::vector<TfrmChat*> Conversations_;
    // Carries the chat sends; declared after MsgClient so it stops before the connection goes.
    std::unique_ptr<TChatSender> sender_;
    int sending_ = 0;
    // A sign-out inside the connect's event processing: the connect ends, then frees.
    bool abortConnect_ = false;
};
