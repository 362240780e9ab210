#pragma once

#include "foundation/Unit_Strm.h"
#include "platform/core/DateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCmdPacket;
class TMemoStatus;
class TSockClient;

// The memo header as it travels: seventeen untagged fields in a fixed order.
class TMemoHeadData {
public:
    virtual ~TMemoHeadData() = default;
    void ReadFromStream(TStreamData& data);
    void WriteToStream(TStreamData& data) const;

    int32_t MemoNo = 0;
    std::string Title;
    plat::TDateTime Date = 0;
    int32_t Order = 0;
    int32_t FontColor = 0;
    int32_t BackColor = 0;
    uint8_t Alpha = 0;
    bool OnTop = false;
    bool AlarmActive = false;
    uint8_t AlarmKind = 1;
    plat::TDateTime AlarmStart = 0;
    uint8_t WeekInterval = 1;
    std::string WeekdayMask; // at most 7
    uint8_t DayOfMonth = 1;
    uint8_t Weekday = 1;
    uint8_t WeekOrder = 1;
    std::string MonthMask; // at most 12
};

// An active once alarm whose start is not later than now is switched off; every other
// alarm stays as it is.
void CheckOnceAlarmActive(TMemoHeadData& alarm, plat::TDateTime now);

// The calendar fields of an alarm start, which the alarm tests compare with.
struct TMemoAlarmStart {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    bool operator==(const TMemoAlarmStart&) const = default;
};

// One row of the memo list: the header and its window's geometry.
class TMemoHead : public TMemoHeadData {
public:
    // Fills the decoded start from the alarm start, only while the alarm is active.
    void DecodeAlarmStart();

    TMemoAlarmStart DecodedStart;
    int32_t Left = 10;
    int32_t Top = 10;
    int32_t Width = 245;
    int32_t Height = 222;
    bool RolledUp = false;
    bool Alarming = false;
};

// The memo list of the main window, as far as the sign-in fills and the sign-out clears it.
class TMemoProc {
public:
    using TMemoList = std::vector<std::unique_ptr<TMemoHead>>;

    TMemoProc();
    ~TMemoProc();

    // Empties the list, sends (9,2) and fills the list from the reply in its order, then
    // takes the window states of "Memo.lst" (statusPath) for the connection's user.
    // False when the send fails or the reply is not status 1 (failed reply: error logged).
    bool LoadMemoListOnLogin(
        TSockClient& connection, TCmdPacket& packet, const std::string& statusPath);
    void ClearMemoList() { memos_.clear(); }
    const TMemoList& Memos() const { return memos_; }
    // The window states read at the last load, with the memos to reopen.
    const TMemoStatus& Status() const { return *status_; }

    // The box of a failed reply (text, caption).
    std::function<void(const std::string&, const std::string&)> OnError;

private:
    TMemoList memos_;
    std::unique_ptr<TMemoStatus> status_;
};
