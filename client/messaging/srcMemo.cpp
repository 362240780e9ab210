/*
 * Turns the memo list of a reply into rows and keeps each row tied to its note window.
 * ReadMemoList cuts the reply into sub-records, and each passes through ReadFromStream,
 * DecodeAlarmStart and the once-alarm check in that order. A row and its window point at each
 * other, so the row clears its own pointer through SetWindow before it tells the window to let go
 * with ReleaseMemo.
 */
#include "client/messaging/srcMemo.h"

#include "client/messaging/srcMemoForm.h"

#include <QTreeWidget>

namespace {

// The smallest memo sub-record on the wire: a length word of 4 bytes and its type byte.
constexpr int64_t MinMemoRecordBytes = 5;

} // namespace

TMemoAlarm InitMemoAlarm(plat::TDateTime now) {
    TMemoAlarm alarm;
    alarm.Active = false;
    alarm.Kind = 0;
    alarm.Start = now;
    alarm.WeekInterval = 1;
    alarm.WeekdayMask = std::string(7, 'F');
    alarm.DayOfMonth = 1;
    alarm.Weekday = 1;
    alarm.WeekOrder = 0;
    alarm.MonthMask = std::string(12, 'F');
    return alarm;
}

// The comparison includes equality, so a start of exactly now counts as past. Repeating kinds keep
// running with a start long gone.
void CheckOnceAlarmActive(TMemoAlarm& alarm, plat::TDateTime now) {
    if (alarm.Active && alarm.Kind == 0 && alarm.Start <= now) {
        alarm.Active = false;
    }
}

void CheckOnceAlarmActive(TMemoHeadData& memo, plat::TDateTime now) {
    TMemoAlarm alarm = memo.GetAlarm();
    CheckOnceAlarmActive(alarm, now);
    memo.SetAlarm(alarm);
}

void TMemoHeadData::ReadFromStream(TStreamData& data) {
    MemoNo = data.ReadInteger(-1, 0);
    Title = data.ReadString(-1);
    Date = data.ReadDateTime(-1, 0);
    Order = data.ReadInteger(-1, 0);
    FontColor = data.ReadInteger(-1, 0);
    BackColor = data.ReadInteger(-1, 0);
    Alpha = data.ReadByte(-1, 0);
    OnTop = data.ReadBool(-1, false);
    AlarmActive = data.ReadBool(-1, false);
    AlarmKind = data.ReadByte(-1, 1);
    AlarmStart = data.ReadDateTime(-1, 0);
    WeekInterval = data.ReadByte(-1, 1);
    WeekdayMask = data.ReadString(-1).substr(0, 7);
    DayOfMonth = data.ReadByte(-1, 1);
    Weekday = data.ReadByte(-1, 1);
    WeekOrder = data.ReadByte(-1, 1);
    MonthMask = data.ReadString(-1).substr(0, 12);
}

// Must keep the order and types of ReadFromStream: without tags, a swapped pair would be read into
// the wrong fields.
void TMemoHeadData::WriteToStream(TStreamData& data) const {
    data.WriteInteger(MemoNo);
    data.WriteString(Title);
    data.WriteDateTime(Date);
    data.WriteInteger(Order);
    data.WriteInteger(FontColor);
    data.WriteInteger(BackColor);
    data.WriteByte(Alpha);
    data.WriteBool(OnTop);
    data.WriteBool(AlarmActive);
    data.WriteByte(AlarmKind);
    data.WriteDateTime(AlarmStart);
    data.WriteByte(WeekInterval);
    data.WriteString(WeekdayMask.substr(0, 7));
    data.WriteByte(DayOfMonth);
    data.WriteByte(Weekday);
    data.WriteByte(WeekOrder);
    data.WriteString(MonthMask.substr(0, 12));
}

TMemoAlarm TMemoHeadData::GetAlarm() const {
    // Filled by position: swapping two uint8_t members of TMemoAlarm would still compile and mix
    // up their values.
    return { AlarmActive, AlarmKind, AlarmStart, WeekInterval, WeekdayMask, DayOfMonth, Weekday,
        WeekOrder, MonthMask };
}

// Leaves DecodedStart alone, so after a new start DecodeAlarmStart has to run before the alarm
// tests see it.
void TMemoHeadData::SetAlarm(const TMemoAlarm& alarm) {
    AlarmActive = alarm.Active;
    AlarmKind = alarm.Kind;
    AlarmStart = alarm.Start;
    WeekInterval = alarm.WeekInterval;
    WeekdayMask = alarm.WeekdayMask.substr(0, 7);
    DayOfMonth = alarm.DayOfMonth;
    Weekday = alarm.Weekday;
    WeekOrder = alarm.WeekOrder;
    MonthMask = alarm.MonthMask.substr(0, 12);
}

TMemoHead::~TMemoHead() {
    if (Window != nullptr) {
        // The memo goes whatever the window says: it must not point at a freed memo.
        TfrmMemo* window = Window;
        // Clears Window, hence the copy above; it also reaches through Row, which must be null or
        // still alive here.
        SetWindow(nullptr);
        window->ReleaseMemo();
    }
}

void TMemoHead::Assign(const TMemoHead& other) {
    static_cast<TMemoHeadData&>(*this) = static_cast<const TMemoHeadData&>(other);
    DecodedStart = other.DecodedStart;
}

// An inactive alarm keeps its old decoded start, which MatchAlarm does not look at.
void TMemoHead::DecodeAlarmStart() {
    if (!AlarmActive) {
        return;
    }
    const plat::DateTimeParts parts = plat::DecodeDateTime(AlarmStart);
    DecodedStart = { static_cast<uint16_t>(parts.year), static_cast<uint16_t>(parts.month),
        static_cast<uint16_t>(parts.day), static_cast<uint16_t>(parts.hour),
        static_cast<uint16_t>(parts.minute) };
}

// Ties only the row to the window; the window learns of its memo through ShowMemo or Adopt.
TfrmMemo* TMemoHead::CreateWindow(TMemoProc& proc) {
    if (Window != nullptr) {
        TfrmMemo* old = Window;
        SetWindow(nullptr);
        old->ReleaseMemo();
    }
    auto* window = new TfrmMemo(proc);
    SetWindow(window);
    return window;
}

void TMemoHead::ShowMemoWindow() {
    if (Window != nullptr) {
        Window->ShowWithoutActivating();
    }
}

bool TMemoHead::CloseWindow() {
    if (Window == nullptr) {
        return true;
    }
    if (Window->HasOpenDialog()) {
        return false;
    }
    Window->close();
    // close() runs closeEvent at once, which detaches the memo when it accepts, so an empty Window
    // means it went.
    return Window == nullptr;
}

void TMemoHead::SetWindow(TfrmMemo* window) {
    Window = window;
    if (Row != nullptr && Row->treeWidget() != nullptr) {
        Row->treeWidget()->viewport()->update();
    }
}

TMemoList ReadMemoList(TStreamData& reply, plat::TDateTime now) {
    TMemoList memos;
    const int32_t count = reply.ReadIntegerByName("CNT", 0);
    // With 4 bytes left the loop ends even if the count promises more; a negative count gives an
    // empty list.
    for (int32_t i = 0; i < count && reply.Stream().Remaining() >= MinMemoRecordBytes; ++i) {
        plat::MemoryStream bytes;
        if (!reply.ReadStream(bytes)) {
            break;
        }
        TStreamData record(bytes);
        auto memo = std::make_unique<TMemoHead>();
        memo->ReadFromStream(record);
        // Decoding comes first: once the check switches an expired alarm off, DecodeAlarmStart
        // would return without filling anything.
        memo->DecodeAlarmStart();
        CheckOnceAlarmActive(*memo, now);
        memos.push_back(std::move(memo));
    }
    return memos;
}
