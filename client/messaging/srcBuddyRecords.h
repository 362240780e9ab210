#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMessengerNode;
class TMyBuddy;
class TStreamData;

// The records of the contact requests and the rules of the contact menu, without windows.

// One pending request: who asks, and the server's number of the request.
struct TContactRequestEntry {
    int32_t UserNo = 0;
    int32_t RefNo = 0;
};

// One row of an answer: accepted or declined.
struct TContactAnswer {
    bool Accepted = false;
    int32_t RefNo = 0;
    int32_t UserNo = 0;
    std::string UserID;
};

// "CNT", then that many untagged pairs of user number and request number; the list ends
// with the record.
std::vector<TContactRequestEntry> ReadContactRequests(TStreamData& record);
// "GRPNO" 0, "CNT", then one untagged sub-record a row.
void WriteContactAnswers(TStreamData& params, const std::vector<TContactAnswer>& rows);
// "CNT", then that many untagged contact records; the list ends with the record.
std::vector<std::unique_ptr<TMyBuddy>> ReadApprovedContacts(TStreamData& record);

// Which items of the contact menu the node under the mouse enables: those about a contact,
// those about a group; none for no node.
struct TContactMenuEnabling {
    bool ContactItems = false;
    bool GroupItems = false;
    bool operator==(const TContactMenuEnabling&) const = default;
};
TContactMenuEnabling ContactMenuEnabling(const TMessengerNode* node);

// The caption mode of a View item's tag: 0 ID, 1 name, 2 name and ID (mode 3).
uint8_t ViewModeOfTag(int tag);
