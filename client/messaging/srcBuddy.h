#pragma once

#include "client/messaging/srcMsgQueueItem.h"

#include <QObject>
#include <QPointer>
#include <QTreeWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QFont;
class QMenu;
class QPoint;
class QTreeWidgetItem;
class TCmdPacket;
class TChatHost;
class TContactHost;
class TMessengerGroup;
class TMessengerNode;
class TMyBuddy;
class TSockThread;
class TStreamData;
class TChatSender;
class TClientConfig;
class TfrmChat;
class TMessengerTree;
class TMessengerUser;
class TMyBuddyTree;
class TSockClient;
class TSockClientListener;

struct TRequestTexts;

// Worker, on the connection it has made: the request built in its request packet through the
// worker's exchange, the reply in its reply packet; then disconnects. True for status 1; a
// failure has had its log line and box as the texts say, unless the run was cancelled.
bool ContactExchange(TSockThread* thread, const TRequestTexts& texts);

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

    // The contact list as the user shapes it. Without a host (dialogs, boxes, the picker)
    // none of these runs.
    void SetContactHost(TContactHost* host) { contactHost_ = host; }
    // The contact menu, the drag and drop, the drawing and the Del key of the contact tree.
    void BindContactTree();
    void NewContactGroup();
    void RenameContactGroup();
    void DeleteContactGroup();
    void AddContact();
    void DeleteContact();
    // "Reload": the contacts again from the server, on a worker.
    void StartReloadContacts();
    void ReloadContacts(TSockThread* thread);
    void BeginContactJob();
    void EndContactJob();
    // The View items' tags 0, 1, 2 are the modes 0, 1, 3.
    void ViewModeClick(int tag);
    void BuddyTreeMouseUp(const QPoint& pos);
    bool BuddyTreeDragOver(const QObject* sender, const QObject* source) const;
    void BuddyTreeDragDrop(const QPoint& pos);
    void BuddyTreeCustomDrawItem(const QTreeWidgetItem* node, QFont& font) const;

    // (3,18), and (3,20) for an administrator, on the main connection; the answers come as
    // pushes.
    void RequestContactRequests(bool administrator);
    void HandleContactRequest(TCmdPacket& packet);
    void HandleContactsApproved(const std::vector<int32_t>& userNos);
    void HandleContactBlocked(int32_t userNo);
    void AlertContactRequestTotal(int32_t count);
    void AlertContactRequest(int32_t senderNo, int32_t receiverNo);
    // The contacts an answered request brought: known ones take their state, new ones join
    // the top level.
    void ApplyApprovedContacts(std::vector<std::unique_ptr<TMyBuddy>> contacts);

    QMenu* popBuddy = nullptr;
    QAction* miSendMessage = nullptr;
    QAction* miShowMessages = nullptr;
    QAction* miShowMessageLog = nullptr;
    QAction* miOpenMessageLogDir = nullptr;
    QAction* miNewGroup = nullptr;
    QAction* miRenameGroup = nullptr;
    QAction* miDeleteGroup = nullptr;
    QAction* miAddContact = nullptr;
    QAction* miRemoveContact = nullptr;
    QAction* miViewID = nullptr;
    QAction* miViewName = nullptr;
    QAction* miViewNameID = nullptr;
    QAction* miReload = nullptr;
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
    // The participant rows of the user whose presence changed, in every conversation.
    void RefreshConversationImages(int32_t userNo);
    const std::vector<TfrmChat*>& Conversations() const { return Conversations_; }
    std::string FindMessageLog() const;

    std::string MsgAddr;
    int32_t MsgPort = 0;
    int32_t KeepAliveTicks = 0;
    bool Connecting = false;
    std::unique_ptr<TMsgQueueItem> InItem;
    std::unique_ptr<TSockClientListener> MsgClient;

private:
    // The contact tree had the focus of its window when the running job began.
    bool treeHadFocus_ = false;
    struct TContactJob;
    void runContactJob(TContactJob job);
    int box(const std::string& text, const std::string& caption, unsigned flags) const;
    TMessengerGroup* selectedGroup() const;
    // The selected group; none, after saying so, when no group is selected.
    TMessengerGroup* groupToChange() const;
    TMyBuddy* selectedContact() const;
    std::optional<std::string> askName(const std::string& caption, const std::string& value) const;
    void checkViewItem(uint8_t mode);
    // The tree outlives the controller: nothing of it may call back once it has gone.
    void unbindContactTree();
    void rebuildContacts(TStreamData& record);
    // The worker reaches self only on the GUI thread, and only while alive holds.
    static void reloadContacts(
        TBuddyProc* self, TSockThread* thread, const std::weak_ptr<bool>& alive);

    int sendBounded(TCmdPacket& packet);
    TMessengerUser* selectedContactUser() const;
    bool openable(const TMessengerUser* user) const;

    TMyBuddyTree& contacts_;
    TMessengerTree& users_;
    TClientConfig* config_ = nullptr;
    TChatHost* host_ = nullptr;
    TContactHost* contactHost_ = nullptr;
    QPointer<QTreeWidget> boundView_;
    std::unique_ptr<QObject> treeBinding_;
    // Jobs still running when the controller goes find it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<TfrmChat*> Conversations_;
    int32_t keptForUserNo_ = 0; // the user the conversations kept at the sign-out belong to
    // Carries the chat sends; declared after MsgClient so it stops before the connection goes.
    std::unique_ptr<TChatSender> sender_;
    int sending_ = 0;
    // A sign-out inside the connect's event processing: the connect ends, then frees.
    bool abortConnect_ = false;
};
