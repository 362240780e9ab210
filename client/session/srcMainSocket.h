#pragma once

#include "foundation/Unit_Utils.h"
#include "foundation/srcClientSock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TClientConfig;
class TStreamData;
class TMessengerTree;
class TRoleGroupTree;

// What the session needs of the main window's sign-in panel and frame.
class TSignInView {
public:
    virtual ~TSignInView() = default;
    // The input page; the ID and password boxes get the given texts.
    virtual void ShowSignInInput(
        bool autoLogin, bool savePassword, const std::string& id, const std::string& password)
        = 0;
    virtual void ShowSignInProgressPage() = 0;
    virtual void SetSignInStatusText(const std::string& text) = 0;
    virtual void SetSignInProgress(int64_t maximum, int64_t position) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetMainTimerInterval(int ms) = 0;
    // A task-modal box with the stop icon.
    virtual void ShowSignInError(const std::string& text, const std::string& caption) = 0;
    // The signed-in frame: status bar, console tabs, saved strings, opened-windows button.
    virtual void ShowSignedIn(bool administrator) = 0;
    // The sign-in button's handler, as a click would run it (with its own checks and boxes).
    virtual void ClickSignIn() = 0;
};

// The pushes of the contacts' subsystem, as the session hands them on and the main window
// passes them to the contacts controller.
class TContactPushes {
public:
    virtual ~TContactPushes() = default;
    virtual void ContactSignedOut(int32_t userNo) = 0;
    virtual void ContactStatus(int32_t userNo, uint8_t state) = 0;
    virtual void ChangeCheckReply(TCmdPacket& packet) = 0;
    virtual void ContactRequest(TCmdPacket& packet) = 0;
    virtual void ContactsApproved(const std::vector<int32_t>& userNos) = 0;
    virtual void ContactRequestTotal(int32_t count) = 0;
    virtual void ContactRequestAlert(int32_t senderNo, int32_t receiverNo) = 0;
    virtual void ContactBlocked(int32_t refNo) = 0;
};

// The later subsystems a session fills and clears, as both the session and the main window
// drive them.
class TSessionSubsystems {
public:
    virtual ~TSessionSubsystems() = default;
    virtual bool LoadContacts(TSockClient& connection, TCmdPacket& packet) = 0;
    virtual bool LoadMemoListOnLogin(TSockClient& connection, TCmdPacket& packet) = 0;
    virtual void ShowMemoPane(bool visible) = 0;
    virtual void SetMessageServer(const std::string& host, int32_t port) = 0;
    virtual void RefreshContacts() = 0;
    virtual void ConnectMessageServer() = 0;
    virtual void DisconnectMessageServer() = 0;
    virtual void CloseConversations() = 0;
    virtual void DisableConversations() = 0;
    virtual void EnableConversations() = 0;
    // Alerts, project list, favourites, contact tree, detail windows, contact requests.
    virtual void ClearSessionViews() = 0;
    // "Filters.lst", "Address.lst", "Memo.lst", then the memo list is emptied.
    virtual void SaveAndClearUserData() = 0;
    virtual void ClearTaskClipboard() = 0;
};

// What a session fills and clears of the main window's own: the teams, its views, the user's
// files and the task clipboard. The later subsystems' share follows each, once they are
// handed on (TSockClientMain::SetSessionSubsystems).
class TSessionMainWindow {
public:
    virtual ~TSessionMainWindow() = default;
    virtual bool LoadTeams(TSockClient& connection, int32_t teamGroupNo, TCmdPacket& packet) = 0;
    virtual void ClearSessionViews() = 0;
    virtual void SaveAndClearUserData() = 0;
    virtual void ClearTaskClipboard() = 0;
};

// The first session value the client stamps into its packets, from the one the server
// sends at the end of a sign-in and the user number.
int32_t DeriveSessionValue(int32_t serverValue, int32_t userNo);

// The user numbers of an approval push (3,19): "CNT", then that many untagged numbers; the
// count is a limit, the numbers end at the first field that is not one.
std::vector<int32_t> ReadApprovedUserNos(TStreamData& params);

// The sign-in page refuses longer IDs and passwords: the scrambler would cut them.
inline constexpr size_t MaxSignInTextLength = 63;
// Empty when the text may be sent, else the message for the sign-in page.
std::string CheckSignInText(const std::string& id, const std::string& password);

// The one connection of the client to its main server and the signed-in/signed-out cycle.
class TSockClientMain : public TSockClientListener {
public:
    // groups and ownGroups are the user picker's role-group tree and the signed-in user's
    // groups in it, filled at sign-in and emptied at sign-out.
    TSockClientMain(const std::string& host, int port, TSignInView& view,
        TSessionMainWindow& mainWindow, TClientConfig& config, TMessengerTree& users,
        TRoleGroupTree* groups, TIntArray* ownGroups = nullptr);
    ~TSockClientMain() override;

    // The later subsystems' share of every sign-in and sign-out, and the contacts' pushes;
    // none before they are made.
    void SetSessionSubsystems(TSessionSubsystems* subsystems, TContactPushes* pushes);

    bool SignIn(const std::string& id, const std::string& password, const std::string& switchId,
        bool switchUser = false);
    bool RunSignInSequence(const std::string& id, const std::string& password,
        const std::string& switchId, bool switchUser);
    bool DownloadUsers(TCmdPacket& packet);
    bool DownloadGroups(TCmdPacket& packet, int32_t userNo);
    bool DownloadTaskClasses(TCmdPacket& packet);
    void CompleteSignIn();
    void SignOut(bool closeConversations);
    void CancelSignIn();

    void ShowSignInPage();
    void ShowSignInProgress();
    void StepSignInText();

    // The main timer's tick while signed out: a pending re-sign-in tries to connect and,
    // when it can, clicks the sign-in button. Ticks that come while an attempt (or the box
    // it opened) is still open do nothing, so boxes never pile up.
    void TryAutoSignIn();
    void SetAutoSignInPending(bool on) { AutoSignInPending = on; }

    // A sign-in is under way (events are processed inside it); the window must not go.
    bool IsSigningIn() const { return signingIn_; }
    // A sign-in or an automatic attempt's connect is on the stack, processing events.
    bool IsBusy() const { return signingIn_ || autoAttempt_; }
    // Ends what IsBusy reports as soon as its event processing next looks: a sign-in is
    // cancelled, an automatic attempt dropped.
    void Abandon();

    uint8_t State() const { return state_; }
    // Set directly (the presence visuals belong to the main window).
    void SetStateValue(uint8_t state) { state_ = state; }

    // Time-outs of the blocking sign-in steps.
    void SetTimeouts(int connectMs, int readMs) {
        connectTimeoutMs_ = connectMs;
        readTimeoutMs_ = readMs;
    }

    bool AutoSignInPending = false;
    int16_t TickCounter = 0;
    int32_t UnitNo = 0;

    // Presence, keep-alive and pushes
    // How a presence shows in the tray, the status icon and the user label.
    struct TPresenceLook {
        int TrayImage = 0;
        std::string TrayHint;
        int StateIcon = 0;
        std::string UserLabel;
    };
    static TPresenceLook PresenceLook(
        uint8_t state, const std::string& userId, const std::string& userName);

    // What presence and pushes reach beyond the connection, but for the contacts' pushes
    // (TContactPushes): the main window's frame, its boxes, project windows and repository pages.
    class TPushTarget {
    public:
        virtual ~TPushTarget() = default;
        virtual void ShowPresence(uint8_t state, const TPresenceLook& look) = 0;
        virtual void RequestContactRequests() = 0;
        // A task-modal box with the information icon.
        virtual void ShowPushBox(const std::string& text, const std::string& caption) = 0;
        virtual void ShowPlainBox(const std::string& text) = 0;
        virtual void ShowServerMessage(const std::string& text, double date) = 0;
        // Closes the first open project window of the project; the name of its root
        // container, or nothing when none was open.
        virtual std::optional<std::string> CloseProjectWindow(int32_t projectNo) = 0;
        virtual void BroadcastRootLock(int32_t mainPrjNo, int32_t rootNo, bool locked) = 0;
    };

    void SetState(uint8_t state);
    void ChangePresence(uint8_t state);
    bool SendPresence(uint8_t state);
    uint32_t IdleSeconds() const;
    void CheckIdle(int32_t limit);
    bool KeepAliveTick();
    bool SendKeepAlive();
    void DispatchPush(TCmdPacket& packet);
    void HandleDuplicateSignIn();
    void HandleServerClosing();
    void HandleServerMessage(TCmdPacket& packet);
    void HandleProjectDisabled(TCmdPacket& packet);
    void HandleNewSession(TCmdPacket& packet);
    void HandleRootLock(TCmdPacket& packet);

    TPushTarget* PushTarget = nullptr;
    // Milliseconds since the session's last input; the desktop's clock unless replaced.
    std::function<uint32_t()> IdleMilliseconds;
    // (end of block)

private:
    class TLoaderWaits;
    bool signingInState() const { return state_ == 2; }
    void error(const std::string& text, const std::string& caption = "Error");
    // Sends the packet and reads the reply into it on a helper thread, processing events
    // here until it ends, the read times out or the sign-in is cancelled.
    int exchange(TCmdPacket& packet);
    bool connectProcessingEvents(int timeoutMs);
    bool downloadCache(TCmdPacket& packet, uint16_t sub, const std::string& path, const char* okLog,
        const char* failLog);
    // The transfer's progress, counted by the thread that transfers, shown here on the GUI
    // thread when it has changed.
    void showWorkProgress();

    TSignInView& view_;
    TSessionMainWindow& mainWindow_;
    TSessionSubsystems* subsystems_; // never null: subsystems that do nothing until handed on
    TContactPushes* contactPushes_ = nullptr;
    TClientConfig& config_;
    TMessengerTree& users_;
    TRoleGroupTree* groups_;
    TIntArray* ownGroups_;
    uint8_t state_ = 1;
    bool signingIn_ = false;
    bool autoAttempt_ = false;
    bool lastSendFailed_ = false;
    int connectTimeoutMs_ = 10000;
    int readTimeoutMs_ = 30000;
    std::atomic<int64_t> workMaximum_ { 0 };
    std::atomic<int64_t> workPosition_ { 0 };
    std::pair<int64_t, int64_t> shownWork_ { 0, 0 };
};
