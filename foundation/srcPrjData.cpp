/*
 * Copies project fields and moves them to and from a TStreamData record. The fields go without
 * names, so each read must take them in the order and with the types its write used; a field added
 * to one side alone shifts all that follow.
 */
#include "foundation/srcPrjData.h"

void TPrjSvc::Clear() {
    PrjNo = 0;
    MainPrjNo = 0;
    SvrInfo.Host.clear();
    SvrInfo.Port = 0;
}

// Copies the project reference only: called on a TPrjData, it leaves name, order numbers and state
// as they were.
void TPrjSvc::Assign(const TPrjSvc& other) {
    PrjNo = other.PrjNo;
    MainPrjNo = other.MainPrjNo;
    SvrInfo = other.SvrInfo;
}

void TPrjData::WriteToStream(TStreamData& record) const {
    record.WriteInteger(PrjNo);
    record.WriteInteger(MainPrjNo);
    record.WriteString(SvrInfo.Host);
    record.WriteInteger(SvrInfo.Port);
    record.WriteInteger(PrjOrder);
    record.WriteInteger(SubPrjOrder);
    record.WriteString(Name);
    record.WriteBool(StatusIconMode);
    record.WriteByte(Status);
    record.WriteByte(SupportiveIcon);
    record.WriteBool(Enabled);
}

void TPrjData::ReadFromStream(TStreamData& record) {
    PrjNo = record.ReadInteger();
    MainPrjNo = record.ReadInteger();
    SvrInfo.Host = record.ReadString();
    SvrInfo.Port = record.ReadInteger();
    PrjOrder = record.ReadInteger();
    SubPrjOrder = record.ReadInteger();
    Name = record.ReadString();
    StatusIconMode = record.ReadBool();
    Status = record.ReadByte();
    SupportiveIcon = record.ReadByte();
    Enabled = record.ReadBool();
}

std::string TPrjData::GetStatusText() const {
    return Enabled ? "Enabled" : "Disabled";
}

void TPrjListItem::WriteToStream(TStreamData& record) const {
    TPrjData::WriteToStream(record);
    record.WriteDate(StartDate);
    record.WriteDate(EndDate);
}

void TPrjListItem::ReadFromStream(TStreamData& record) {
    // The base part comes first because WriteToStream puts it there; the two dates are the tail of
    // the record.
    TPrjData::ReadFromStream(record);
    StartDate = record.ReadDate();
    EndDate = record.ReadDate();
}

void TCategory::ReadFromStream(TStreamData& record) {
    record.Rewind();
    Number = record.ReadInteger();
    Kind = record.ReadWord();
    Name = record.ReadString();
}
