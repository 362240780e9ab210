#pragma once

#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Chat sub commands of main command 5.
enum TChatMsgType : uint16_t {
    cmtText = 1,
    cmtInvite = 2,
    cmtExit = 3,
    cmtTyping = 4,
    cmtUndeliverable = 5,
};

inline constexpr uint16_t ChatMainCmd = 5;

// One chat packet's item: who takes part, to whom it goes and the payload of its type.
// MsgType and the sender travel in the packet header, the rest in its parameter record.
class TMsgQueueItem {
public:
    TMsgQueueItem();
    TMsgQueueItem(const TMsgQueueItem&) = delete;
    TMsgQueueItem& operator=(const TMsgQueueItem&) = delete;

    void AddParticipant(int32_t userNo) { participants_.push_back(userNo); }
    void ClearParticipants() { participants_.clear(); }
    int32_t GetParticipant(int index) const { return participants_.at(static_cast<size_t>(index)); }
    int ParticipantCount() const { return static_cast<int>(participants_.size()); }
    const std::vector<int32_t>& Participants() const { return participants_; }

    void AddRecipient(int32_t userNo) { recipients_.push_back(userNo); }
    void ClearRecipients() { recipients_.clear(); }
    int32_t GetRecipient(int index) const { return recipients_.at(static_cast<size_t>(index)); }
    int RecipientCount() const { return static_cast<int>(recipients_.size()); }
    const std::vector<int32_t>& Recipients() const { return recipients_; }

    // Appends the untagged form; the record's position ends after it.
    void SaveToStream(TStreamData& record);
    // From the record's position. A count is the count written, or 0 and less for none;
    // the entries stop at the record's end. The count as written is kept for the log.
    void LoadFromStream(TStreamData& record);
    int32_t LoadedParticipantCount() const { return loadedParticipantCount_; }

    uint16_t MsgType = 0;
    int32_t SenderNo = 0;
    std::string SenderId;
    std::unique_ptr<TStreamData> Data;

private:
    std::vector<int32_t> recipients_;
    std::vector<int32_t> participants_;
    int32_t loadedParticipantCount_ = 0;
};

// A window's participants against an item's: the same users, whatever the order. Both
// ways, so that a doubled number in either never makes a match.
bool SameUserSet(const std::vector<int32_t>& window, const std::vector<int32_t>& item);
