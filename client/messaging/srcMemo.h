#pragma once

#include "foundation/Unit_Strm.h"
#include "platform/core/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTreeWidgetItem;
class TMemoProc;
class TfrmMemo;

// Fields 9 to 17 of a memo header: the alarm, which a memo window copies and edits as one.
struct TMemoAlarm {
    bool Active = false;
    uint8_t Kind = 1; // 0 once, 1 weekly, 2 monthly on a day, 3 monthly on the N-th weekday
    plat::TDateTime Start = 0;
    uint8_t WeekInterval = 1;
    std::string WeekdayMask; // 'T'/'F' Monday ... Sunday
    uint8_t DayOfMonth = 1;
    uint8_t Weekday = 1; // 1 Monday ... 7 Sunday
    uint8_t WeekOrder = 1; // 0 first ... 3 fourth, 4 last
    std::string MonthMask; // 'T'/'F' January ... December
    bool operator==(const TMemoAlarm&) const = default;
};

// A new memo's alarm: off, once, starting now, every mask position 'F'.
TMemoAlarm InitMemoAlarm(plat::TDateTime now);

// An active once alarm whose start is not later than now is switched off; every other
// alarm stays as it is.
void CheckOnceAlarmActive(TMemoAlarm& alarm, plat::TDateTime now);

// The memo header as it travels: seventeen untagged fields in a fixed order.
class TMemoHeadData {
public:
    virtual ~TMemoHeadData() = default;
    void ReadFromStream(TStreamData& data);
    void WriteToStream(TStreamData& data) const;

    TMemoAlarm GetAlarm() const;
    void SetAlarm(const TMemoAlarm& alarm);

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

void CheckOnceAlarmActive(TMemoHeadData& memo, plat::TDateTime now);

// The calendar fields of an alarm start, which the alarm tests compare with.
struct TMemoAlarmStart {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    bool operator==(const TMemoAlarmStart&) const = default;
};

// Images of the memo rows and windows.
enum TMemoImage : int {
    imMemoWindowOpen = 14,
    imMemoWindowClosed = 15,
    imMemoAlarmOn = 16,
    imMemoAlarmOff = 17,
};

// One row of the memo list: the header, its window and the window's geometry.
class TMemoHead : public TMemoHeadData {
public:
    TMemoHead() = default;
    // Closes the window first.
    ~TMemoHead() override;
    TMemoHead(const TMemoHead&) = delete;
    TMemoHead& operator=(const TMemoHead&) = delete;

    // The header fields and the decoded start; not the window, row, geometry or flags.
    void Assign(const TMemoHead& other);
    // Fills the decoded start from the alarm start, only while the alarm is active.
    void DecodeAlarmStart();

    // Closes an old window and attaches a new one without owner.
    TfrmMemo* CreateWindow(TMemoProc& proc);
    // Shows the window without activating it.
    void ShowMemoWindow();
    // Closes the window unless a dialog of it is open; whether it went.
    bool CloseWindow();
    // Attaches or detaches; the row shows image 14 while attached, 15 otherwise.
    void SetWindow(TfrmMemo* window);
    int ImageIndex() const { return Window ? imMemoWindowOpen : imMemoWindowClosed; }

    TfrmMemo* Window = nullptr;
    QTreeWidgetItem* Row = nullptr;
    TMemoAlarmStart DecodedStart;
    int32_t Left = 10;
    int32_t Top = 10;
    int32_t Width = 245;
    int32_t Height = 222;
    bool RolledUp = false;
    bool Alarming = false;
};

using TMemoList = std::vector<std::unique_ptr<TMemoHead>>;

// The memos of a list reply: "CNT", then that many untagged sub-records of one header each,
// every one decoded and its once alarm checked against now. A forged count stops at the
// record's end.
TMemoList ReadMemoList(TStreamData& reply, plat::TDateTime now);
