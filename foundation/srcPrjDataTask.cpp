/*
 * Holds the task record: its stream form, the captions built from it and the checks of who may
 * change it. Derived tasks stream and copy the base part first, then add their own fields.
 * Captions are assembled in layers, from FormatTaskDate through the date or quarter text to
 * GetCaption, which the display and version texts extend. The permission checks combine the text
 * from GetRights with the task's owner.
 */
#include "foundation/srcPrjDataTask.h"

#include <cctype>

void TGantData::ClearGanttLinks() {
    ChartRow = nullptr;
    ChartTimeItem = nullptr;
    EditDateKind = 0;
}

// The base answers stand for a task without a project: no rights, no project server, and 0 for
// both project numbers.
std::string TTaskBase::GetRights() const {
    return std::string(NoRights);
}

// The base has nowhere to keep rights, so the text is dropped.
void TTaskBase::SetRights(std::string_view) { }

TPrjSvc* TTaskBase::GetPrjSvc() const {
    return nullptr;
}

int32_t TTaskBase::GetPrjNo() const {
    return 0;
}

int32_t TTaskBase::GetMainPrjNo() const {
    return 0;
}

std::string TTaskBase::GetDisplayText() const {
    return ClassID.empty() ? GetCaption() : ClassID + " " + GetCaption();
}

// The order and type of each call are the stream format. A new base field needs the same place in
// ReadFromStream and a line in Assign, and it also shifts the fields that derived classes write
// after this part.
void TTaskBase::WriteToStream(TStreamData& record) const {
    record.WriteInteger(No);
    record.WriteString(Name);
    record.WriteInteger(OwnerNo);
    record.WriteString(OwnerID);
    record.WriteBool(OwnerIsGroup);
    record.WriteInteger(CoordinatorNo);
    record.WriteString(CoordinatorID);
    record.WriteBool(CopyOwnerToChild);
    record.WriteDate(StartDate);
    record.WriteDate(EndDate);
    record.WriteBool(UseWorkingDays);
    record.WriteWord(WorkingDays);
    record.WriteBool(UseActual);
    record.WriteDate(ActualEndDate);
    record.WriteWord(ActualDays);
    record.WriteInteger(FontColor);
    record.WriteInteger(BgColor);
    record.WriteDateTime(LastLogDate);
    record.WriteInteger(LogCount);
    record.WriteBool(Read);
    record.WriteByte(DateKind);
    record.WriteString(ClassID);
    record.WriteLongString(ClassData);
    record.WriteByte(Status);
    record.WriteInteger(Order);
    record.WriteBool(ShowNumber);
    record.WriteByte(DateDisplay);
    record.WriteInteger(LogExpirationDays);
    record.WriteBool(Virtual);
}

void TTaskBase::ReadFromStream(TStreamData& record) {
    No = record.ReadInteger();
    Name = record.ReadString();
    OwnerNo = record.ReadInteger();
    OwnerID = record.ReadString();
    OwnerIsGroup = record.ReadBool();
    CoordinatorNo = record.ReadInteger();
    CoordinatorID = record.ReadString();
    CopyOwnerToChild = record.ReadBool();
    StartDate = record.ReadDate();
    EndDate = record.ReadDate();
    UseWorkingDays = record.ReadBool();
    WorkingDays = record.ReadWord();
    UseActual = record.ReadBool();
    ActualEndDate = record.ReadDate();
    ActualDays = record.ReadWord();
    FontColor = record.ReadInteger();
    BgColor = record.ReadInteger();
    LastLogDate = record.ReadDateTime();
    LogCount = record.ReadInteger();
    Read = record.ReadBool();
    DateKind = record.ReadByte();
    ClassID = record.ReadString();
    ClassData = record.ReadLongString();
    Status = record.ReadByte();
    Order = record.ReadInteger();
    ShowNumber = record.ReadBool();
    DateDisplay = record.ReadByte();
    LogExpirationDays = record.ReadInteger();
    Virtual = record.ReadBool();
}

void TTaskBase::Assign(const TTaskBase& other) {
    No = other.No;
    Name = other.Name;
    OwnerNo = other.OwnerNo;
    OwnerID = other.OwnerID;
    OwnerIsGroup = other.OwnerIsGroup;
    CoordinatorNo = other.CoordinatorNo;
    CoordinatorID = other.CoordinatorID;
    CopyOwnerToChild = other.CopyOwnerToChild;
    StartDate = other.StartDate;
    EndDate = other.EndDate;
    UseWorkingDays = other.UseWorkingDays;
    WorkingDays = other.WorkingDays;
    UseActual = other.UseActual;
    ActualEndDate = other.ActualEndDate;
    ActualDays = other.ActualDays;
    FontColor = other.FontColor;
    BgColor = other.BgColor;
    LastLogDate = other.LastLogDate;
    LogCount = other.LogCount;
    Read = other.Read;
    DateKind = other.DateKind;
    ClassID = other.ClassID;
    ClassData = other.ClassData;
    Status = other.Status;
    Order = other.Order;
    ShowNumber = other.ShowNumber;
    DateDisplay = other.DateDisplay;
    LogExpirationDays = other.LogExpirationDays;
    Virtual = other.Virtual;
}

// A point in time uses the start date alone and ignores EndDate; both period kinds use the two
// dates. Any other kind gives an empty text.
std::string TTaskBase::GetDateText(std::string_view dateFormat) const {
    switch (DateKind) {
    case dkPoint:
        return "[" + FormatTaskDate(StartDate, dateFormat) + "]";
    case dkPeriod:
    case dkPeriodBlock:
        return FormatDateRange(
            FormatTaskDate(StartDate, dateFormat), FormatTaskDate(EndDate, dateFormat));
    default:
        return {};
    }
}

// Chooses by DateKind just as GetDateText does, but a period inside one quarter shrinks to a
// single "[Q2/24]".
std::string TTaskBase::GetQuarterText() const {
    switch (DateKind) {
    case dkPoint:
        return "[" + FormatQuarter(StartDate) + "]";
    case dkPeriod:
    case dkPeriodBlock:
        return FormatDateRange(FormatQuarter(StartDate), FormatQuarter(EndDate));
    default:
        return {};
    }
}

std::string TTaskBase::GetCaption() const {
    std::string caption;
    if (ShowNumber) {
        // Main project 12 and task 5 give "12.5. "; a task without a project starts with "0.".
        caption += std::to_string(GetMainPrjNo()) + "." + std::to_string(No) + ". ";
    }
    switch (DateDisplay) {
    // DateDisplay picks how precise the date is, while DateKind decides within the called method
    // whether it is one date or a range.
    case ddDayMonthYear:
        caption += GetDateText("dd/MMM/yy") + " ";
        break;
    case ddMonthYear:
        caption += GetDateText("MMM/yy") + " ";
        break;
    case ddQuarter:
        caption += GetQuarterText() + " ";
        break;
    default:
        break;
    }
    return caption + Name;
}

// The number in parentheses is LogCount, so the text changes with the count of logs.
std::string TTaskBase::GetCaptionWithVersion() const {
    return GetCaption() + " (" + std::to_string(LogCount) + ")";
}

// Number and ID must both match; a match of one alone does not make the user the owner.
bool TTaskBase::OwnedBy(int32_t userNo, std::string_view userId) const {
    return OwnerNo == userNo && OwnerID == userId;
}

bool TTaskBase::CanReadLogs() const {
    return HasLogReadRight(GetRights());
}

bool TTaskBase::CanCreateChild() const {
    return HasCreateInheritRight(GetRights());
}

// trTM is enough for any task, whereas trTC counts only for a task the user owns.
bool TTaskBase::CanModify(int32_t userNo, std::string_view userId) const {
    const std::string rights = GetRights();
    return HasRight(rights, trTM) || (HasRight(rights, trTC) && OwnedBy(userNo, userId));
}

bool TTaskBase::CanDelete(int32_t userNo, std::string_view userId) const {
    const std::string rights = GetRights();
    // The number is tested ahead of the rights, so a task numbered 0 or below cannot be deleted
    // even with trTM.
    return No >= 1
        && (HasRight(rights, trTM) || (HasRight(rights, trTD) && OwnedBy(userNo, userId)));
}

void TTaskInfoData::WriteToStream(TStreamData& record) const {
    // The base part must lead, since ReadFromStream hands the record to the base before it takes
    // these fields.
    TTaskBase::WriteToStream(record);
    record.WriteInteger(ParentNo);
    record.WriteBool(StatusIconMode);
    record.WriteByte(SupportiveIcon);
    record.WriteBool(MiniTreeRoot);
}

void TTaskInfoData::ReadFromStream(TStreamData& record) {
    TTaskBase::ReadFromStream(record);
    ParentNo = record.ReadInteger();
    StatusIconMode = record.ReadBool();
    SupportiveIcon = record.ReadByte();
    MiniTreeRoot = record.ReadBool();
}

void TTaskInfoData::Assign(const TTaskInfoData& other) {
    TTaskBase::Assign(other);
    ParentNo = other.ParentNo;
    StatusIconMode = other.StatusIconMode;
    SupportiveIcon = other.SupportiveIcon;
}

// A task not linked to a project answers 0 instead of following a null pointer.
int32_t TTaskInfo::GetPrjNo() const {
    return PrjSvc ? PrjSvc->PrjNo : 0;
}

int32_t TTaskInfo::GetMainPrjNo() const {
    return PrjSvc ? PrjSvc->MainPrjNo : 0;
}

// The class ID stands before the caption only in status icon mode; otherwise the plain caption is
// shown even when ClassID is set.
std::string TTaskInfo::GetDisplayText() const {
    return StatusIconMode ? TTaskBase::GetDisplayText() : GetCaption();
}

// PrjSvc is not copied, so the target stays linked to the project it already had.
void TTaskInfo::Assign(const TTaskInfo& other) {
    TTaskInfoData::Assign(other);
    Permissions.Assign(other.Permissions);
}

void TTeamTaskData::WriteToStream(TStreamData& record) const {
    // Base fields first, as in the other task records; the path goes as a long string and must be
    // read back as one.
    TTaskBase::WriteToStream(record);
    record.WriteInteger(PrjNo);
    record.WriteLongString(AncestorPath);
}

void TTeamTaskData::ReadFromStream(TStreamData& record) {
    TTaskBase::ReadFromStream(record);
    PrjNo = record.ReadInteger();
    AncestorPath = record.ReadLongString();
}

void TTeamTaskData::Assign(const TTeamTaskData& other) {
    TTaskBase::Assign(other);
    PrjNo = other.PrjNo;
    AncestorPath = other.AncestorPath;
}

std::string FormatQuarter(TDateTime date) {
    const plat::DateTimeParts parts = plat::DecodeDateTime(date);
    // Integer division maps months to quarters: January gives 3 / 3 = 1, May 7 / 3 = 2, December
    // 14 / 3 = 4. May 2024 becomes "Q2/24".
    return "Q" + std::to_string((parts.month + 2) / 3) + "/" + FormatTaskDate(date, "yy");
}

std::string FormatDateRange(std::string_view a, std::string_view b) {
    // Compares the finished texts, not the dates: two different days of one month are a single
    // entry when the format shows only month and year.
    if (a == b) {
        return "[" + std::string(a) + "]";
    }
    return "[" + std::string(a) + " > " + std::string(b) + "]";
}

namespace {

std::string TwoDigits(int value) {
    // Keeps the last two digits, so 2024 gives "24"; days and months are below 100 and pass
    // unchanged, with a leading zero where needed.
    value %= 100;
    return std::string { static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10) };
}

// The length of the run of the same letter (case ignored) at the position.
size_t RunLength(std::string_view format, size_t pos) {
    // The cast matters because tolower is undefined for negative char values other than EOF.
    const auto lower
        = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    size_t end = pos;
    while (end < format.size() && lower(format[end]) == lower(format[pos])) {
        ++end;
    }
    return end - pos;
}

} // namespace

// Runs of d, m and y in either letter case become date parts, and other characters are copied as
// they are. 5 March 2024 with "dd/MM/yyyy" gives "05/03/2024". A run is at least 1 long, as it
// includes the letter at pos, so each round moves forward and the loop ends.
std::string FormatTaskDate(TDateTime date, std::string_view format) {
    const plat::DateTimeParts parts = plat::DecodeDateTime(date);
    std::string text;
    size_t pos = 0;
    while (pos < format.size()) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[pos])));
        const size_t run = RunLength(format, pos);
        if (c == 'd') {
            text += run >= 2 ? TwoDigits(parts.day) : std::to_string(parts.day);
            pos += run >= 2 ? 2 : 1;
        } else if (c == 'm') {
            // Three letters ask for the month's short name, two for a padded number and one for
            // the bare number.
            if (run >= 3) {
                text += plat::ShortMonthName(parts.month);
                pos += 3;
            } else {
                text += run == 2 ? TwoDigits(parts.month) : std::to_string(parts.month);
                pos += run;
            }
        } else if (c == 'y') {
            // Four letters give the full year; a shorter run gives two digits and is consumed
            // whole, so "y" and "yy" read the same.
            text += run >= 4 ? std::to_string(parts.year) : TwoDigits(parts.year);
            pos += run >= 4 ? 4 : run;
        } else {
            text += format[pos];
            ++pos;
        }
    }
    return text;
}
