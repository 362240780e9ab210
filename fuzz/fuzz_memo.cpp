// Feeds arbitrary bytes to the memo readers as a memo-list reply and as memo text, then
// tests every memo read against alarm times: a forged count, mask or kind must neither spin
// nor read outside the record.
#include "client/messaging/srcMemo.h"
#include "client/messaging/srcMemoAlarm.h"
#include "client/messaging/srcMemoText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    plat::MemoryStream stream(bytes);
    TStreamData reply(stream);
    const plat::TDateTime now = 47000.5;
    const TMemoList memos = ReadMemoList(reply, now);
    for (const auto& memo : memos) {
        for (int day = 0; day < 40; ++day) {
            MatchAlarm(*memo, now + day + memo->DecodedStart.Minute / 1440.0);
        }
        TStreamData record;
        memo->WriteToStream(record);
    }
    MemoTextToLines(MemoLinesToText(bytes));
    return 0;
}
