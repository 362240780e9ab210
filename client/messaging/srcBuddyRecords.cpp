#include "client/messaging/srcBuddyRecords.h"

#include "foundation/MessengerTree.h"
#include "foundation/Unit_Strm.h"
#include "platform/core/MemoryStream.h"

std::vector<TContactRequestEntry> ReadContactRequests(TStreamData& record) {
    record.Rewind();
    const int32_t count = record.ReadIntegerByName("CNT");
    std::vector<TContactRequestEntry> entries;
    for (int32_t i = 0; i < count && !record.AtEnd(); ++i) {
        TContactRequestEntry entry;
        entry.UserNo = record.ReadInteger();
        if (record.LastLookup() != TLookupResult::Found) {
            break;
        }
        entry.RefNo = record.ReadInteger();
        if (record.LastLookup() != TLookupResult::Found) {
            break;
        }
        entries.push_back(entry);
    }
    return entries;
}

void WriteContactAnswers(TStreamData& params, const std::vector<TContactAnswer>& rows) {
    params.WriteIntegerByName(0, "GRPNO");
    params.WriteIntegerByName(static_cast<int32_t>(rows.size()), "CNT");
    for (const TContactAnswer& row : rows) {
        TStreamData sub;
        sub.WriteBool(row.Accepted);
        sub.WriteInteger(row.RefNo);
        sub.WriteInteger(row.UserNo);
        sub.WriteString(row.UserID);
        sub.Rewind();
        params.WriteStream(sub.Stream());
    }
}

std::vector<std::unique_ptr<TMyBuddy>> ReadApprovedContacts(TStreamData& record) {
    record.Rewind();
    const int32_t count = record.ReadIntegerByName("CNT");
    std::vector<std::unique_ptr<TMyBuddy>> contacts;
    for (int32_t i = 0; i < count && !record.AtEnd(); ++i) {
        plat::MemoryStream bytes;
        if (!record.ReadStream(bytes)) {
            break;
        }
        TStreamData work(bytes);
        auto contact = std::make_unique<TMyBuddy>();
        contact->LoadFromStream(work);
        contacts.push_back(std::move(contact));
    }
    return contacts;
}

TContactMenuEnabling ContactMenuEnabling(const TMessengerNode* node) {
    return { node && node->Kind() == mkBuddy, node && node->Kind() == mkGroup };
}

uint8_t ViewModeOfTag(int tag) {
    switch (tag) {
    case 0:
        return cmUserID;
    case 2:
        return cmNameAndUserID;
    default:
        return cmName;
    }
}
