#pragma once

#include "client/favourites/srcFavouriteProc.h"
#include "client/messaging/srcBuddy.h"
#include "client/messaging/srcChatHost.h"
#include "client/messaging/srcContactHost.h"
#include "client/messaging/srcMainWindowControllers.h"
#include "client/messaging/srcMemo.h"
#include "client/messaging/srcMemoProc.h"
#include "client/session/MessengerTreeBuddy.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class TClientConfig;
class TMessengerTree;

// The messaging subsystem as the main window drives it: the contact tree in the window's
// contact view, the contacts controller with its conversations and message-server
// connection, the memo list and the favourites.
class TMessagingControllers : public TMainWindowControllers {
public:
    using TErrorBox = std::function<void(const std::string& text, const std::string& caption)>;

    // The user tree and the settings must last until the last sign-out; errorBox shows a
    // failed memo-list reply.
    TMessagingControllers(QTreeWidget& contactView, TMessengerTree& users, TClientConfig& config,
        TErrorBox errorBox = {});

    TMyBuddyTree& Contacts() { return contacts_; }
    TBuddyProc& Buddies() { return buddies_; }
    TMemoProc& MemoList() { return memos_; }
    // The conversations run through the main window; without it none opens.
    void AttachChat(std::unique_ptr<TChatHost> host);
    // The contact list's dialogs, boxes and alerts run through the main window; without it
    // the list cannot be changed.
    void AttachContacts(std::unique_ptr<TContactHost> host);
    // The favourites run the window's controls through the window; without them the
    // change check does nothing.
    void AttachFavourites(
        const TFavouriteControls& controls, std::unique_ptr<TFavouriteWindow> window);
    TFavouriteProc* Favourites() { return favourites_.get(); }
    // The main window's memo pane, which the memo list takes over.
    void SetMemoPane(const TMemoPane& pane) { memos_.SetPane(pane); }

    // Opens the user's colour dialog; the program's composition sets it.
    std::function<void()> OnShowUserColors;

    // TSessionSubsystems
    bool LoadContacts(TSockClient& connection, TCmdPacket& packet) override;
    bool LoadMemoListOnLogin(TSockClient& connection, TCmdPacket& packet) override;
    void ShowMemoPane(bool visible) override;
    void SetMessageServer(const std::string& host, int32_t port) override;
    void RefreshContacts() override;
    void ConnectMessageServer() override;
    void DisconnectMessageServer() override;
    void CloseConversations() override;
    void DisableConversations() override;
    void EnableConversations() override;
    void ClearSessionViews() override;
    void SaveAndClearUserData() override;
    void ClearTaskClipboard() override;

    // TMainWindowControllers
    void CheckAlarms() override;
    bool LetMemosGo() override;
    void CheckChanges() override;
    void KeepAliveMessageServer() override;
    void SendChangeCheck() override;
    void RequestContactRequests(bool administrator) override;
    void ResetCheckCounter() override;
    void ApplyMyTasksCount() override;
    void ShowUserColors() override;
    void ContactSignedOut(int32_t userNo) override;
    void ContactStatus(int32_t userNo, uint8_t state) override;
    void ChangeCheckReply(TCmdPacket& packet) override;
    void ContactRequest(TCmdPacket& packet) override;
    void ContactsApproved(const std::vector<int32_t>& userNos) override;
    void ContactRequestTotal(int32_t count) override;
    void ContactRequestAlert(int32_t senderNo, int32_t receiverNo) override;
    void ContactBlocked(int32_t refNo) override;
    void MarkContainerChangesRead(int32_t prjNo, int32_t taskNo) override;
    void ApplyLogCounts(const TTaskBase& changed) override;
    double LastChangeCheckTime() const override;
    std::string GetLinkedProjectNumbers() const override;
    bool OpenContainer(
        int32_t prjNo, int32_t taskNo, bool newWindow, bool fromChange, double changeTime) override;

private:
    TMessengerTree& users_;
    TClientConfig& config_;
    TMyBuddyTree contacts_;
    // Outlives the controller, whose windows call it until they are closed.
    std::unique_ptr<TChatHost> chatHost_;
    std::unique_ptr<TContactHost> contactHost_;
    TBuddyProc buddies_;
    TMemoProc memos_;
    // The window outlives the favourites, which it serves.
    std::unique_ptr<TFavouriteWindow> favouriteWindow_;
    std::unique_ptr<TFavouriteProc> favourites_;
};
