/*
 * Writes and reads a chat item's record and compares user sets. The layout is positional:
 * recipient count and numbers, participant count and numbers, then the payload stream, so saving
 * and loading must change together.
 */
#include "client/messaging/srcMsgQueueItem.h"

#include <algorithm>

TMsgQueueItem::TMsgQueueItem()
    : Data(std::make_unique<TStreamData>()) { }

void TMsgQueueItem::SaveToStream(TStreamData& record) {
    record.WriteInteger(RecipientCount());
    for (const int32_t userNo : recipients_) {
        record.WriteInteger(userNo);
    }
    record.WriteInteger(ParticipantCount());
    for (const int32_t userNo : participants_) {
        record.WriteInteger(userNo);
    }
    record.WriteStream(Data->Stream());
}

namespace {

void readNumbers(TStreamData& record, int32_t count, std::vector<int32_t>& numbers) {
    // Clearing first lets an item be loaded again without keeping old numbers.
    numbers.clear();
    ReadCountedEntries(
        record, count, [&record] { return record.ReadInteger(); },
        [&numbers](int32_t userNo) { numbers.push_back(userNo); });
}

} // namespace

void TMsgQueueItem::LoadFromStream(TStreamData& record) {
    readNumbers(record, record.ReadInteger(), recipients_);
    loadedParticipantCount_ = record.ReadInteger();
    readNumbers(record, loadedParticipantCount_, participants_);
    Data->Clear();
    record.ReadStream(Data->Stream());
    // The payload is left at its start, ready for reading.
    Data->Rewind();
}

bool SameUserSet(const std::vector<int32_t>& window, const std::vector<int32_t>& item) {
    auto within = [](const std::vector<int32_t>& from, const std::vector<int32_t>& in) {
        return std::all_of(from.begin(), from.end(), [&in](int32_t userNo) {
            return std::find(in.begin(), in.end(), userNo) != in.end();
        });
    };
    // Equal sizes are not enough: {1, 1, 2} lies within {1, 2, 3}, but 3 is missing the other way,
    // so the result is false.
    return window.size() == item.size() && within(item, window) && within(window, item);
}
