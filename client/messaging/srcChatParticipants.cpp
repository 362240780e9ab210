/*
 * Keeps the members of one conversation in step with the rows of its list view, moves the
 * open-conversation counts of the members' contacts, and appends messages to the day logs. The
 * participant list and the view's top-level rows run in parallel: index i in one is index i in the
 * other, so adding and removing touch both. Unlink drops the user pointers but keeps the numbers,
 * and Relink finds the users again by those numbers.
 */
#include "client/messaging/srcBuddy.h"
#include "client/messaging/srcChat.h"
#include "client/messaging/srcChatText.h"
#include "client/session/MessengerTreeBuddy.h"
#include "client/session/srcClientConfig.h"
#include "foundation/MessengerTree.h"
#include "foundation/Unit_Logs.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/DateTime.h"

#include <QDir>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

std::function<double()> TCmdDates::Clock;

double TCmdDates::Now() {
    return Clock ? Clock() : plat::Now();
}

bool MoreThanTenSeconds(double then, double now) {
    return std::floor((now - then) * 86400.0 + 1e-6) > 10;
}

// The old contact gives up its count before the new one gains it, so setting the same user again
// changes nothing in the end. The old user is read here, so it must still exist at the call.
void TParticipant::SetUser(TMessengerUser* user) {
    if (User && User->Contact) {
        User->Contact->SetUnreadCount(User->Contact->OpenConversationCount() - 1);
        User->Contact->Refresh();
    }
    User = user;
    if (User && User->Contact) {
        User->Contact->SetUnreadCount(User->Contact->OpenConversationCount() + 1);
        User->Contact->Refresh();
    }
}

TParticipants::TParticipants(QTreeWidget& view, TBuddyProc& buddies)
    : view_(view)
    , buddies_(buddies) {
    SetLogDay(TCmdDates::Now());
}

TParticipants::~TParticipants() = default;

void TParticipants::Clear() {
    // Destroying the participants runs SetUser(nullptr), which takes this conversation off each
    // linked contact's count.
    items_.clear();
    view_.clear();
}

// The user must not be null, since its number is read first. The new row goes to the end of the
// view, where its index matches the participant just pushed; refreshRow needs both in place.
TParticipant& TParticipants::Add(TMessengerUser* user) {
    items_.push_back(std::make_unique<TParticipant>(user->Number));
    items_.back()->SetUser(user);
    new QTreeWidgetItem(&view_);
    refreshRow(Count() - 1);
    return *items_.back();
}

void TParticipants::Remove(int index) {
    items_.erase(items_.begin() + index);
    delete view_.topLevelItem(index);
}

int TParticipants::IndexOf(int32_t userNo) const {
    for (int i = 0; i < Count(); ++i) {
        if (items_[static_cast<size_t>(i)]->UserNo == userNo) {
            return i;
        }
    }
    return -1;
}

std::vector<int32_t> TParticipants::Numbers() const {
    std::vector<int32_t> numbers;
    for (const auto& item : items_) {
        numbers.push_back(item->UserNo);
    }
    return numbers;
}

bool TParticipants::SameUsers(const std::vector<TMessengerUser*>& users) const {
    std::vector<int32_t> numbers;
    for (const TMessengerUser* user : users) {
        numbers.push_back(user->Number);
    }
    return SameUserSet(Numbers(), numbers);
}

bool TParticipants::SameParticipants(const TMsgQueueItem& item) const {
    return SameUserSet(Numbers(), item.Participants());
}

// All members are listed as participants, but only linked, online members other than the signed-in
// user become recipients, so the recipient list can end up empty. The item's data is cleared too,
// so a body has to be written after this call.
void TParticipants::FillQueueItem(TMsgQueueItem& item, uint16_t msgType) const {
    item.ClearRecipients();
    item.ClearParticipants();
    const TMessengerUser* me = buddies_.LoginUser();
    for (const auto& participant : items_) {
        item.AddParticipant(participant->UserNo);
        if (participant->User && participant->User != me && participant->User->IsOnline()) {
            item.AddRecipient(participant->UserNo);
        }
    }
    item.MsgType = msgType;
    item.Data->Clear();
}

std::string TParticipants::GetCaption() const {
    std::vector<std::string> names;
    int own = -1;
    for (int i = 0; i < Count(); ++i) {
        const TParticipant& participant = Get(i);
        names.push_back(participant.User ? participant.User->Name : std::to_string(participant.UserNo));
        if (participant.User && participant.User == buddies_.LoginUser()) {
            own = i;
        }
    }
    return ChatCaption(names, own);
}

void TParticipants::refreshRow(int index) {
    QTreeWidgetItem* row = view_.topLevelItem(index);
    const TParticipant& participant = Get(index);
    if (!row) {
        return;
    }
    if (participant.User) {
        // The contact tree's own row is preferred, so both lists show the same text and icon.
        // Without one, the name is converted to Unicode and the icon stays blank.
        const QTreeWidgetItem* node = participant.User->Node;
        row->setText(0, node ? node->text(0) : plat::AnsiCodec::ToUnicode(participant.User->Name));
        row->setIcon(0, node ? node->icon(0) : QIcon());
        row->setData(0, Qt::UserRole, StatusImageIndex(participant.User->Presence));
    } else {
        // The text is left alone, so an unlinked member keeps the name last shown.
        row->setIcon(0, QIcon());
        row->setData(0, Qt::UserRole, 3);
    }
}

void TParticipants::RefreshImages(int32_t userNo) {
    for (int i = 0; i < Count(); ++i) {
        if (Get(i).UserNo == userNo) {
            refreshRow(i);
        }
    }
}

void TParticipants::Relink() {
    // Runs backwards because Remove shifts the later indexes down; going forwards would skip the
    // member after a removed one.
    for (int i = Count() - 1; i >= 0; --i) {
        TMessengerUser* user = buddies_.Users().FindUser(Get(i).UserNo);
        if (!user) {
            Remove(i);
            continue;
        }
        Get(i).SetUser(user);
        refreshRow(i);
    }
}

// Only adds, with no old contact to take from as in SetUser, so it must run once per rebuilt
// contact list; a second run would count the conversation twice.
void TParticipants::RecountContacts() {
    for (const auto& participant : items_) {
        if (TMyBuddy* contact = participant->User ? participant->User->Contact : nullptr) {
            contact->SetUnreadCount(contact->OpenConversationCount() + 1);
        }
    }
}

// SetUser still reads the old users to lower their contacts' counts, so this has to run before
// those users are destroyed.
void TParticipants::Unlink() {
    for (int i = 0; i < Count(); ++i) {
        Get(i).SetUser(nullptr);
        refreshRow(i);
    }
}

void TParticipants::SetLogDay(double when) {
    LogDay = when;
    const TClientConfig* config = buddies_.Config();
    // The day is a file-name prefix inside the folder, never glued to the folder's name.
    LogBase_ = (config ? config->MsgLogPath : std::string());
    if (!LogBase_.empty() && LogBase_.back() != '/') {
        LogBase_ += '/';
    }
}

bool TParticipants::AppendToLog(const std::string& header, const std::string& text, double when) {
    const TClientConfig* config = buddies_.Config();
    const TMessengerUser* me = buddies_.LoginUser();
    if (!config || !config->SaveMsgLog || (header.empty() && text.empty()) || !me
        || config->MsgLogPath.empty()) {
        // Having nothing to log, or logging being switched off, counts as success, so false always
        // means a failed write.
        return true;
    }
    QDir().mkpath(QString::fromStdString(config->MsgLogPath));
    // The first message after midnight moves the log day on; otherwise it would land in the
    // previous day's file.
    if (!SameChatDay(when, LogDay)) {
        SetLogDay(when);
    }
    const std::string block = header + "\r\n" + text + "\r\n\r\n";
    const std::string day = ChatDayText(LogDay);
    bool ok = true;
    // The block goes into one file per other linked member: with three others in the conversation,
    // the same text is written three times.
    for (const auto& participant : items_) {
        if (!participant->User || participant->User == me) {
            continue;
        }
        const std::string name = ChatLogFileName(day, me->UserID, participant->User->UserID);
        if (name.empty() || !AppendChatLog(LogBase_ + name, block)) {
            WriteLog("Cannot write the message log " + LogBase_ + name, 3);
            ok = false;
        }
    }
    return ok;
}
