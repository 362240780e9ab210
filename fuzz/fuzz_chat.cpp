// Feeds arbitrary bytes to the chat receive path as a packet's parameter record: the item,
// the window match, the text's words and the invite's list. A forged count must neither spin
// nor read outside the record.
#include "client/messaging/srcChatText.h"
#include "client/messaging/srcMsgQueueItem.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TStreamData record;
    record.Stream().SetBytes(bytes);
    record.Rewind();
    TMsgQueueItem item;
    item.LoadFromStream(record);
    SameUserSet({ 1, 2, 3 }, item.Participants());
    TStreamData& payload = *item.Data;
    SplitChatText(payload.ReadLongString());
    payload.Rewind();
    const int32_t count = payload.ReadIntegerByName("CNT");
    int32_t sum = 0;
    ReadCountedEntries(
        payload, count, [&payload] { return payload.ReadInteger(); },
        [&sum](int32_t userNo) { sum ^= userNo; });
    return sum == 0x7fffffff ? 1 : 0;
}
