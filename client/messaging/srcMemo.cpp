#include "client/messaging/srcMemo.h"

#include "client/messaging/srcMemoStatus.h"

#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"

namespace {

constexpr int LogInfo = 1;
constexpr int LogError = 3;
// The smallest memo sub-record on the wire: a length word of 4 bytes and its type byte.
constexpr int64_t MinMemoRecordBytes = 5;

} // namespace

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

void CheckOnceAlarmActive(TMemoHeadData& alarm, plat::TDateTime now) {
    if (alarm.AlarmActive && alarm.AlarmKind == 0 && alarm.AlarmStart <= now) {
        alarm.AlarmActive = false;
    }
}

void TMemoHead::DecodeAlarmStart() {
    if (!AlarmActive) {
        return;
    }
    const plat::DateTimeParts parts = plat::DecodeDateTime(AlarmStart);
    DecodedStart = { static_cast<uint16_t>(parts.year), static_cast<uint16_t>(parts.month),
        static_cast<uint16_t>(parts.day), static_cast<uint16_t>(parts.hour),
        static_cast<uint16_t>(parts.minute) };
}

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

TMemoProc::TMemoProc()
    : status_(std::make_unique<TMemoStatus>()) { }

TMemoProc::~TMemoProc() = default;

bool TMemoProc::LoadMemoListOnLogin(
    TSockClient& connection, TCmdPacket& packet, const std::string& statusPath) {
    ClearMemoList();
    packet.Init(9, 2);
    if (connection.SendPacket(packet) != trOk) {
        return false;
    }
    if (connection.ReceivePacket(packet) != trOk || packet.Status != 1) {
        WriteLog("Fail Get My Memo List", LogError);
        if (OnError) {
            OnError("Login Error", "Error");
        }
        return false;
    }
    TStreamData& reply = packet.GetParams();
    const int32_t count = reply.ReadIntegerByName("CNT", 0);
    for (int32_t i = 0; i < count && reply.Stream().Remaining() >= MinMemoRecordBytes; ++i) {
        plat::MemoryStream bytes;
        if (!reply.ReadStream(bytes)) {
            break;
        }
        TStreamData record(bytes);
        auto memo = std::make_unique<TMemoHead>();
        memo->ReadFromStream(record);
        memo->DecodeAlarmStart();
        CheckOnceAlarmActive(*memo, plat::Now());
        memos_.push_back(std::move(memo));
    }
    WriteLog("Get My Memo List", LogInfo);
    status_->LoadFromFile(statusPath, memos_, connection.UserID, connection.UserNo);
    return true;
}
