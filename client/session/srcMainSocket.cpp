/*
 * Signs the client in to its main server, loads what the session needs and clears it again at
 * sign-out. SignIn sets state_ to 2 and runs a fixed sequence of requests; most transfer on helper
 * threads while the GUI thread goes on processing events. A cancel arrives in such an event and
 * moves state_ off 2, which the steps test before going on. One packet object carries each request
 * and then its reply, so a value must be read before the next step reuses it. The listener is
 * stopped before the sequence and started as its last step. A failed or cancelled sign-in ends in
 * SignOut.
 */
#include "client/session/srcMainSocket.h"

#include "client/session/MessengerTreeRoleGroup.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSessionWindows.h"
#include "client/session/srcSettingsFile.h"
#include "client/session/srcTaskClassID.h"
#include "foundation/Packet.h"
#include "foundation/StateFile.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Utils.h"
#include "platform/core/Synchronize.h"
#include "platform/core/TcpClient.h"

#include <QCoreApplication>
#include <QTreeWidgetItem>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

const char UpgradeNotice[]
    = "An upgrade is available from the server.\r\n"
      "Please Exit (have to click \"Exit\" Menu) and run again to upgrade\r\n"
      "\r\n"
      "If you still have this problem after auto-upgrade,\r\n"
      "you can upgrade manually with the following\r\n"
      "\r\n"
      "1. Exit Vantorelle (Have to click \"Exit\" menu)\r\n"
      "2. Delete \"version.dat\" file in \"Conf\\\" folder\r\n"
      "3. Run vantorelle.exe (it will upgrade again)";

// Strips blanks, tabs and line ends at both ends; a text of nothing else gives an empty string.
// For " ab " the first kept index is 1 and the last is 2, so two characters are copied.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The later subsystems' share before they are handed on, and where a program has none: every
// step does nothing and every load succeeds.
class TNoSessionSubsystems final : public TSessionSubsystems {
public:
    bool LoadContacts(TSockClient&, TCmdPacket&) override { return true; }
    bool LoadMemoListOnLogin(TSockClient&, TCmdPacket&) override { return true; }
    void ShowMemoPane(bool) override { }
    void SetMessageServer(const std::string&, int32_t) override { }
    void RefreshContacts() override { }
    void ConnectMessageServer() override { }
    void DisconnectMessageServer() override { }
    void CloseConversations() override { }
    void DisableConversations() override { }
    void EnableConversations() override { }
    void ClearSessionViews() override { }
    void SaveAndClearUserData() override { }
    void ClearTaskClipboard() override { }
};

// One object can serve any number of sessions, since it holds no state.
TNoSessionSubsystems noSubsystems;

} // namespace

// The loaders of the later subsystems send and read on the GUI thread themselves; while one of
// them waits on the socket, the wait runs in short slices with the window's events between.
// The read keeps its own bound; a cancel or an end request shuts the connection down.
class TSockClientMain::TLoaderWaits {
public:
    explicit TLoaderWaits(TSockClientMain& session) {
        // Each wait runs its own copy of the hook, so the guard lives here, not in the copy.
        plat::TcpClient::SetGuiWaitHook([this, &session] {
            if (inside_) {
                return; // an event handler of ours that itself waits on a socket
            }
            inside_ = true;
            {
                const plat::WaitScope counted;
                plat::RunPendingSynchronize();
                QCoreApplication::processEvents();
            }
            // The events just run may have cancelled the sign-in. Shutting the connection down
            // ends the loader's wait early instead of letting it last to its own limit.
            if (!session.signingInState()) {
                session.AbortConnection();
            }
            inside_ = false;
        });
    }
    // The hook captures this object and the session by address, so it must be removed before
    // either goes.
    ~TLoaderWaits() { plat::TcpClient::SetGuiWaitHook(nullptr); }
    TLoaderWaits(const TLoaderWaits&) = delete;
    TLoaderWaits& operator=(const TLoaderWaits&) = delete;

private:
    bool inside_ = false;
};

// The multiplication is unsigned so that it wraps modulo 2^32, where a signed overflow would be
// undefined. Server value 0 with user 1 gives -1640531535; user 0 leaves the server value as it
// is.
int32_t DeriveSessionValue(int32_t serverValue, int32_t userNo) {
    // Shared with the server: the value it hands out is bound to the user it was issued to.
    return static_cast<int32_t>(
        static_cast<uint32_t>(serverValue) ^ (static_cast<uint32_t>(userNo) * 2654435761u));
}

// Lengths are counted in bytes after trimming, which is also how the texts are sent: 63 pass, 64
// are refused. The ID is tested first, so two faulty texts give one message. Empty texts pass
// here.
std::string CheckSignInText(const std::string& id, const std::string& password) {
    if (trimmed(id).size() > MaxSignInTextLength) {
        return "The ID can not be longer than 63 characters";
    }
    if (trimmed(password).size() > MaxSignInTextLength) {
        return "The password can not be longer than 63 characters";
    }
    return {};
}

// Keeps references and pointers to objects it does not own, so they must outlive the session.
// groups and ownGroups may be null, and the code below tests for that before it uses them.
TSockClientMain::TSockClientMain(const std::string& host, int port, TSignInView& view,
    TSessionMainWindow& mainWindow, TClientConfig& config, TMessengerTree& users,
    TRoleGroupTree* groups, TIntArray* ownGroups)
    : TSockClientListener(host, port)
    , view_(view)
    , mainWindow_(mainWindow)
    , subsystems_(&noSubsystems)
    , config_(config)
    , users_(users)
    , groups_(groups)
    , ownGroups_(ownGroups) { }

void TSockClientMain::SetSessionSubsystems(TSessionSubsystems* subsystems, TContactPushes* pushes) {
    // Null puts the do-nothing object back, so calls through subsystems_ need no null test.
    // contactPushes_ has no such default and can be null.
    subsystems_ = subsystems ? subsystems : &noSubsystems;
    contactPushes_ = pushes;
}

TSockClientMain::~TSockClientMain() {
    // Listening must end here, while the members still exist; the base destructor runs only after
    // they are gone.
    StopListen();
}

// Shows a box only while state_ is 2. A cancel has already changed state_, so the failure it
// causes in the running step stays silent.
void TSockClientMain::error(const std::string& text, const std::string& caption) {
    // The automatic re-sign-in tries again at the next tick: a box each time would pile up.
    if (signingInState() && !autoAttempt_) {
        view_.ShowSignInError(text, caption);
    }
}

// Runs the blocking Connect on a helper thread, both for a sign-in and for the automatic attempt
// that precedes one. ok is a plain bool, which is sound because it is read only after the join.
bool TSockClientMain::connectProcessingEvents(int timeoutMs) {
    std::atomic<bool> done { false };
    bool ok = false;
    std::thread worker([&] {
        ok = Connect(timeoutMs);
        done = true;
        plat::WakeWaiters();
    });
    // The connect bounds itself; a cancel or an end request comes in an event handled here.
    const auto given = [this] {
        // A sign-in is given up when state_ leaves 2, an automatic attempt when its pending flag
        // is cleared. Outside a sign-in state_ is not 2, so the first test also needs signingIn_.
        return (state_ != 2 && signingIn_) || (autoAttempt_ && !AutoSignInPending);
    };
    plat::WaitPumping([&] { return done || given(); }, -1, plat::NoPoll);
    // The helper writes to locals of this function, so it must have ended before the return even
    // when the attempt is given up.
    if (!done) {
        AbortConnection();
        plat::WaitPumping([&] { return done.load(); }, -1, plat::NoPoll);
    }
    worker.join();
    // A connect that succeeds just as the user cancels still counts as failed.
    return ok && (state_ == 2 || !signingIn_);
}

// Returns the transfer's result and sets lastSendFailed_, by which callers tell a request that was
// not sent from a reply that went wrong. The helper uses the packet until it is joined, so event
// handlers run meanwhile must not touch it.
int TSockClientMain::exchange(TCmdPacket& packet) {
    std::atomic<bool> done { false };
    std::atomic<bool> reading { false };
    int result = trSendError; // written by the helper only, read after it has ended
    std::thread worker([&] {
        result = SendPacket(packet);
        if (result == trOk) {
            // Marks the end of sending and wakes the GUI thread, which starts the read limit only
            // now. A long upload therefore does not use up the time allowed for the reply.
            reading = true;
            plat::WakeWaiters();
            result = ReceivePacket(packet);
        }
        done = true;
        plat::WakeWaiters();
    });
    const auto cancelledNow = [this] { return state_ != 2; };
    // The reply gets the read limit from the moment it is due.
    plat::WaitPumping(
        [&] {
            showWorkProgress();
            return done || reading || cancelledNow();
        },
        -1, plat::NoPoll);
    // Second phase: the request is out and only the reply is awaited, for at most readTimeoutMs_.
    // A cancel skips this wait.
    if (!done && !cancelledNow()) {
        plat::WaitPumping(
            [&] {
                showWorkProgress();
                return done || cancelledNow();
            },
            readTimeoutMs_, plat::NoPoll);
    }
    bool cancelled = false;
    bool timedOut = false;
    if (!done) {
        // If the wait ended without the reply, either the user cancelled or the limit passed; the
        // two are told apart here because they give different status codes.
        cancelled = cancelledNow();
        timedOut = !cancelled;
        AbortConnection();
        plat::WaitPumping([&] { return done.load(); }, -1, plat::NoPoll);
    }
    worker.join();
    showWorkProgress();
    lastSendFailed_ = !reading;
    // A reply that was completed while the connection was being shut down keeps its trOk.
    // Otherwise the reason also goes into Status, because callers look there as well as at the
    // result.
    if ((cancelled || timedOut) && result != trOk) {
        packet.Status = static_cast<int8_t>(timedOut ? trTimeout : trDisconnected);
        return packet.Status;
    }
    return result;
}

void TSockClientMain::ShowSignInPage() {
    const bool savePW = config_.SavePW;
    // The placeholder stands only for a password the protected storage really holds.
    const bool stored = savePW && config_.HasSavedPassword();
    view_.ShowSignInInput(config_.ALogin, savePW, savePW ? config_.LID : std::string(),
        stored ? SavedPasswordPlaceholder : std::string());
    view_.SetCaption("Vantorelle - Logon");
}

void TSockClientMain::StepSignInText() {
    // The remainder makes the dots run 1, 2, 3, 0 and round again. ShowSignInProgress sets the
    // counter to 0 first, so a new sign-in starts with one dot.
    TickCounter = static_cast<int16_t>((TickCounter + 1) % 4);
    std::string text = AutoSignInPending ? "Vantorelle will attempt to sign in soon"
                                         : "Logging in now, please wait";
    text.append(static_cast<size_t>(TickCounter), '.');
    view_.SetSignInStatusText(text);
}

void TSockClientMain::ShowSignInProgress() {
    TickCounter = 0;
    StepSignInText();
    view_.ShowSignInProgressPage();
}

// Returns true once the session is up. Events are processed inside, so a cancel can run SignOut
// before this call returns.
bool TSockClientMain::SignIn(const std::string& id, const std::string& password,
    const std::string& switchId, bool switchUser) {
    if (signingIn_) {
        return false; // a second Enter while the first sign-in runs
    }
    const std::string refusal = CheckSignInText(id, password);
    if (!refusal.empty()) {
        view_.ShowSignInError(refusal, "Error");
        return false;
    }
    // A window kept open past a lost session holds its user's draft, for that user's next
    // sign-in only: another user is neither asked about it nor shown it.
    if (UserID != trimmed(id) || switchUser) {
        DropUserWork();
        EndKeptSessionWindows();
    }
    // Stays set until this call unwinds, while a cancel changes state_ at once. It thus bars a
    // second sign-in even when the first has been cancelled but is still on the stack.
    signingIn_ = true;
    // The old session's reader must be gone before the new session's replies arrive.
    StopListen();
    view_.SetMainTimerInterval(1000);
    // Conversations of the same user stay open and are enabled again by CompleteSignIn. The test
    // must come before the sequence, which overwrites UserID.
    if (UserID != trimmed(id)) {
        subsystems_->CloseConversations();
    }
    state_ = 2;
    ShowSignInProgress();
    // Raised on the transferring thread: only counted there, and shown by the waiting GUI
    // thread, which it wakes.
    SetOnWorkBegin([this](void*, int64_t size) {
        workPosition_ = 0;
        workMaximum_ = size;
        plat::WakeWaiters();
    });
    SetOnWork([this](void*, int64_t count) {
        workPosition_ = count;
        plat::WakeWaiters();
    });
    workMaximum_ = 0;
    workPosition_ = 0;
    // Matches the zeros shown next, so showWorkProgress draws nothing until a count moves.
    shownWork_ = { 0, 0 };
    view_.SetSignInProgress(0, 0);
    const bool ok = RunSignInSequence(id, password, switchId, switchUser);
    SetOnWorkBegin({});
    SetOnWork({});
    if (ok) {
        CompleteSignIn();
        // What a lost connection left open goes on under this sign-in of its user.
        ResumeSessionWindows();
    } else {
        // After a cancel SignOut has already run once, from an event. The interrupted step may
        // have loaded a list from its cache since then, so everything is cleared again.
        SignOut(false);
    }
    signingIn_ = false;
    return ok;
}

// Requests one list, sub 2 for the users or 3 for the groups, and reports the age of the cached
// file, or -1 when there is none. A good reply with data replaces the cached content; one without
// data leaves the cache in use. The step succeeds only with trOk and Status 1.
bool TSockClientMain::downloadCache(TCmdPacket& packet, uint16_t sub, const std::string& path,
    const char* okLog, const char* failLog) {
    // A cache that cannot be read whole is offered as none, so the server sends it afresh;
    // one that cannot be written is still used from the reply for this session.
    TStreamData cache;
    const bool cached = LoadStateFile(cache, path);
    packet.Init(2, sub);
    packet.GetParams().WriteIntegerByName(cached ? GetFileAge(path) : -1, "FileAge");
    const int result = exchange(packet);
    if (lastSendFailed_) {
        return false;
    }
    bool loaded = cached;
    if (result == trOk && packet.Status == 1 && packet.HasParams()) {
        TStreamData& reply = packet.GetParams();
        const int32_t age = reply.ReadIntegerByName("FileAge", 0);
        plat::MemoryStream data;
        if (reply.ReadStreamByName(data, "Data") && data.Size() > 0) {
            cache.Stream().SetBytes(std::string(data.Bytes()));
            loaded = true;
            if (SaveSettingsFile(cache, path)) {
                // The file gets the age the server sent instead of the time of writing, because
                // the next sign-in reports it back through GetFileAge. It is set only after a
                // successful save, so an older file does not pass for the new one.
                SetFileAge(path, age);
            }
        }
    }
    cache.Rewind();
    // Loading happens before the result is judged, so a failed request can still fill the list
    // from the cache; the SignOut that follows a failed sign-in empties it. The groups are loaded
    // only if there is a cache or new data.
    if (sub == 2) {
        users_.LoadFromStream(cache);
    } else if (groups_ != nullptr && loaded) {
        groups_->LoadFromStream(cache);
    }
    if (result == trOk && packet.Status == 1) {
        WriteLog(okLog, LogLow);
        return true;
    }
    WriteLog(failLog, LogError);
    error("Login Error");
    return false;
}

bool TSockClientMain::DownloadUsers(TCmdPacket& packet) {
    return downloadCache(
        packet, 2, config_.GetUsersFile(), "Get ALL User Lists", "Fail Get All users");
}

bool TSockClientMain::DownloadGroups(TCmdPacket& packet, int32_t userNo) {
    const bool ok = downloadCache(
        packet, 3, config_.GetGroupsFile(), "Get All Role Groups", "Fail Get All Role Groups");
    if (groups_ != nullptr) {
        if (TRoleGroupNode* first = groups_->FirstNode(); first != nullptr && first->Item) {
            first->Item->setExpanded(true);
        }
        // Takes the collected groups when the caller gave no array for them, so the call below
        // needs no second form.
        TIntArray scratch;
        TIntArray& mine = ownGroups_ != nullptr ? *ownGroups_ : scratch;
        mine.Clear();
        groups_->CollectUserGroups(userNo, mine, true);
    }
    return ok;
}

// Here the helper runs Download, which does the whole transfer, so a single readTimeoutMs_ limit
// covers sending and receiving together, unlike in exchange. lastSendFailed_ is not updated.
bool TSockClientMain::DownloadTaskClasses(TCmdPacket& packet) {
    const std::string path = config_.GetClassIDFile();
    packet.Init(2, 6);
    std::atomic<bool> done { false };
    std::thread worker([&] {
        TTaskClassIDFile::Download(path, *this, packet);
        done = true;
        plat::WakeWaiters();
    });
    plat::WaitPumping(
        [&] {
            showWorkProgress();
            return done || state_ != 2;
        },
        readTimeoutMs_, plat::NoPoll);
    // A download that was cut off counts as failed, whatever Status the packet holds afterwards.
    const bool aborted = !done;
    if (aborted) {
        AbortConnection();
        plat::WaitPumping([&] { return done.load(); }, -1, plat::NoPoll);
    }
    worker.join();
    showWorkProgress();
    return !aborted && packet.Status == 1;
}

// Called from the wait conditions, so each wake by the transferring thread can update the display.
// A pair equal to the last one shown is skipped, and after a cancel nothing is drawn, since the
// input page is back.
void TSockClientMain::showWorkProgress() {
    const std::pair<int64_t, int64_t> work { workMaximum_.load(), workPosition_.load() };
    if (work != shownWork_ && signingInState()) {
        shownWork_ = work;
        view_.SetSignInProgress(work.first, work.second);
    }
}

// Connects, logs in, then loads users, groups, task classes, contacts and teams, reports the end
// of loading, loads the memo list and starts listening. The order matters: the user's own entry
// can be marked only once the user list is in. state_ is tested between the steps because each may
// have processed a cancel. False leaves partly filled lists for SignOut to clear.
bool TSockClientMain::RunSignInSequence(const std::string& id, const std::string& password,
    const std::string& switchId, bool switchUser) {
    const std::string host = GetHost();
    const int port = GetPort();
    if (!connectProcessingEvents(connectTimeoutMs_)) {
        const std::string text
            = "Can not connect Server (" + host + ":" + std::to_string(port) + ")";
        WriteLog(text, LogError);
        error(text, "Connect Fail");
        return false;
    }
    const std::string typedId = trimmed(id);
    UserID = typedId;
    TCmdPacket packet(2, 1);
    TStreamData& params = packet.GetParams();
    params.WriteIntegerByName(ProtocolVersion, "P_VER");
    params.WriteEncStringByName(typedId, "ID");
    params.WriteEncStringByName(trimmed(password), "PW");
    params.WriteBoolByName(switchUser, "SWITCH");
    params.WriteEncStringByName(trimmed(switchId), "SWITCH_ID");
    const std::string where = typedId + ", (" + host + ":" + std::to_string(port) + ")";
    const int result = exchange(packet);
    if (lastSendFailed_) {
        WriteLog("Fail Login ID: " + where, LogError);
        error("Login Error");
        return false;
    }
    WriteLog("Login ID: " + where, LogLow);
    // After a cancel the packet's status comes from exchange, not from the server, so it must not
    // reach the switch below and be logged as a refusal.
    if (!signingInState()) {
        return false;
    }
    if (result != trOk || packet.Status != 1) {
        // Three refusals have their own text. Anything else, such as the time-out status set by
        // exchange, gets the general message.
        switch (packet.Status) {
        case -33:
            WriteLog("Login Fail (ERR_InvalidVersion)", LogLow);
            error(UpgradeNotice);
            break;
        case -31:
            WriteLog("Login Fail (ERR_InvalidID)", LogLow);
            error("Please check your ID");
            break;
        case -32:
            WriteLog("Login Fail (ERR_InvalidPWD)", LogLow);
            error("Please check your password");
            break;
        default:
            WriteLog("Login Fail : #" + std::to_string(packet.Status), LogError);
            error("Login Error");
            break;
        }
        return false;
    }
    UserNo = packet.UserNo;
    UserID = packet.UserID;
    TStreamData& reply = packet.GetParams();
    UnitNo = reply.ReadIntegerByName("UNITNO", 0);
    config_.IsAdmin = reply.ReadBoolByName("AD", false);
    // The rights nest: "AD" grants all three, "CT" the last two and "AR" only IsTopCoordinator.
    config_.CanChangeOwners = config_.IsAdmin || reply.ReadBoolByName("CT", false);
    config_.IsTopCoordinator = config_.CanChangeOwners || reply.ReadBoolByName("AR", false);
    config_.FontColor = reply.ReadIntegerByName("FONT", 0);
    config_.BackColor = reply.ReadIntegerByName("BG", 16777215);
    // Read now although it is used only by LoadTeams, because the downloads in between reuse the
    // packet and its parameters.
    const int32_t teamGroupNo = reply.ReadIntegerByName("TEAM_GRPNO", 0);

    const std::string serverFolder = config_.GetServerFolder();
    if (serverFolder.empty()) {
        error("Login Error");
        return false;
    }
    // The caches are then kept in memory for the session: a user-data folder that cannot be
    // written locks no one out.
    if (!ForceDirs(serverFolder)) {
        LogUnsavedStateFile(serverFolder, std::strerror(errno));
    }
    if (!signingInState() || !DownloadUsers(packet)) {
        return false;
    }
    if (!signingInState() || !DownloadGroups(packet, UserNo)) {
        return false;
    }
    if (!signingInState()) {
        return false;
    }
    if (!DownloadTaskClasses(packet)) {
        error("Login Error");
        return false;
    }
    // A negative index means the signed-in user is not in the loaded list. The sign-in then fails,
    // since LoginUser could not be set.
    const int index = users_.SetUserStatus(UserNo, 3);
    if (index < 0) {
        config_.LoginUser = nullptr;
        config_.LoginUserIndex = -1;
        error("Login Error");
        return false;
    }
    config_.LoginUserIndex = index;
    // Taken from users_, so it is valid only while that list stands; SignOut resets it when it
    // clears the list.
    config_.LoginUser = users_.GetUser(index);
    // Covers the contacts, the teams and the memo list, which is why it lives to the end of the
    // function. Its destructor removes the hook on each way out.
    const TLoaderWaits loaderWaits(*this);
    if (!signingInState() || !subsystems_->LoadContacts(*this, packet)) {
        return false;
    }
    if (!signingInState() || !mainWindow_.LoadTeams(*this, teamGroupNo, packet)) {
        return false;
    }
    if (!signingInState()) {
        return false;
    }
    // Tells the server that loading is finished; the reply brings the session values, the presence
    // of other users and the message server's address.
    packet.Init(2, 7);
    exchange(packet);
    if (lastSendFailed_) {
        WriteLog("Fail Sending Login finish data", LogError);
        error("Login Error");
        return false;
    }
    if (!signingInState()) {
        return false;
    }
    // Unlike in the steps before, another status does not end the sign-in here; it is logged and
    // the sequence goes on.
    if (packet.Status == 1) {
        SessionB = packet.SessionB;
        // UserNo must already be the number from the login reply, as the value is bound to it.
        SessionA = DeriveSessionValue(packet.SessionA, UserNo);
        TStreamData& presence = packet.GetParams();
        const int32_t count = presence.ReadIntegerByName("CNT", 0);
        // The count is a limit: the pairs end at the first field that is not one.
        for (int32_t i = 0; i < count && !presence.AtEnd(); ++i) {
            // Each read is checked by itself, because AtEnd only tells that something is left, not
            // that it is a number. With "CNT" 3 and two pairs present, two users are updated and
            // the loop ends.
            const int32_t userNo = presence.ReadInteger();
            if (presence.LastLookup() != TLookupResult::Found) {
                break;
            }
            const uint8_t state = presence.ReadByte();
            if (presence.LastLookup() != TLookupResult::Found) {
                break;
            }
            users_.SetUserStatus(userNo, state);
        }
        // Counted once after the loop, when all the states are in, instead of after each pair.
        users_.RecountGroups();
        WriteLog("Get other user stauts", LogLow);
        subsystems_->RefreshContacts();
        subsystems_->SetMessageServer(
            presence.ReadStringByName("MSG_ADDR"), presence.ReadIntegerByName("MSG_PORT", 0));
    } else {
        WriteLog("Get other user stauts Fail", LogError);
    }
    subsystems_->ShowMemoPane(true);
    if (!signingInState() || !subsystems_->LoadMemoListOnLogin(*this, packet)) {
        return false;
    }
    // Started last, because from here on the listener reads what arrives; a step that waited for
    // its own reply would compete with it.
    StartListen();
    WriteLog("Login Finish", LogLow);
    return true;
}

// Runs only after a successful sequence. It drops the pending automatic attempt, so a later timer
// tick does not sign in again.
void TSockClientMain::CompleteSignIn() {
    AutoSignInPending = false;
    view_.ShowSignedIn(config_.IsAdmin);
    SetState(3);
    view_.SetCaption("Vantorelle - " + UserID);
    TickCounter = 0;
    // Relies on the sequence having handed over the address through SetMessageServer.
    subsystems_->ConnectMessageServer();
    subsystems_->EnableConversations();
}

// Ends a session, a failed sign-in or a cancelled one. Saving comes before the lists are cleared,
// and the input page is shown last, when nothing of the session is left behind it.
void TSockClientMain::SignOut(bool closeConversations) {
    subsystems_->DisconnectMessageServer();
    view_.SetMainTimerInterval(30000);
    StopListen();
    Disconnect();
    if (closeConversations) {
        subsystems_->CloseConversations();
    } else {
        // Leaves the windows open but unusable, so that the same user can go on with them after
        // the next sign-in.
        subsystems_->DisableConversations();
    }
    mainWindow_.ClearSessionViews();
    subsystems_->ClearSessionViews();
    // Must be tested before SetState(1) below changes the state. Without an online state there is
    // no session whose files should be written.
    if (IsOnlineStatus(state_)) {
        mainWindow_.SaveAndClearUserData();
        subsystems_->SaveAndClearUserData();
        WriteLog("LogOut ID: " + UserID, LogLow);
    }
    SetState(1);
    users_.Clear();
    if (groups_ != nullptr) {
        groups_->Clear();
    }
    if (ownGroups_ != nullptr) {
        ownGroups_->Clear();
    }
    config_.LoginUser = nullptr;
    config_.LoginUserIndex = -1;
    mainWindow_.ClearTaskClipboard();
    subsystems_->ClearTaskClipboard();
    ShowSignInPage();
}

// Usually runs in an event handled inside a waiting SignIn. SignOut takes state_ off 2, the wait
// notices it and shuts the connection down, and SignIn then returns false.
void TSockClientMain::CancelSignIn() {
    AutoSignInPending = false;
    SignOut(false);
}

void TSockClientMain::TryAutoSignIn() {
    if (!AutoSignInPending || state_ == 2 || signingIn_ || autoAttempt_) {
        return;
    }
    autoAttempt_ = true;
    // The flag is tested again because an event during the connect may have cleared it.
    // autoAttempt_ stays set through the click, which keeps error() silent and turns away further
    // ticks.
    if (connectProcessingEvents(connectTimeoutMs_) && AutoSignInPending) {
        view_.ClickSignIn();
    }
    autoAttempt_ = false;
}

// Handles both cases IsBusy reports: the cancel ends a sign-in, and clearing the flag makes
// connectProcessingEvents give up an automatic attempt. It does not wait for either to unwind.
void TSockClientMain::Abandon() {
    if (state_ == 2) {
        CancelSignIn();
    }
    AutoSignInPending = false;
}
