/*
 * Turns repository records into roots, folders, files and prefixes, and writes roots back. Roots,
 * folders and files look their fields up by name, so a missing one takes the fallback given in the
 * call, while a prefix is read purely by position. The file time stays in two raw halves until
 * GetFileDate converts it.
 */
#include "foundation/srcRepositoryData.h"

#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Strm.h"

// The fallbacks differ from a new object's values: without "FIXED" the root reads as not fixed,
// although a new one starts as fixed.
void TRepoRootData::ReadFromStream(TStreamData& record) {
    record.Rewind();
    No = record.ReadIntegerByName("NO", 0);
    Name = record.ReadStringByName("NAME", "");
    Root = record.ReadStringByName("ROOT", "");
    Fixed = record.ReadBoolByName("FIXED", false);
    Locked = record.ReadBoolByName("LOCKED", false);
    OwnerNo = record.ReadIntegerByName("UNO", 0);
    OwnerID = record.ReadStringByName("UID", "");
}

void TRepoRootData::WriteToStream(TStreamData& record) const {
    record.Clear();
    record.WriteIntegerByName(No, "NO");
    record.WriteStringByName(Name, "NAME");
    record.WriteStringByName(Root, "ROOT");
    record.WriteBoolByName(Fixed, "FIXED");
    record.WriteBoolByName(Locked, "LOCKED");
    record.WriteIntegerByName(OwnerNo, "UNO");
    record.WriteStringByName(OwnerID, "UID");
}

void TRepoDirData::Clear() {
    No = -1;
    Name.clear();
    OwnerNo = -1;
    OwnerID = "Unknown";
}

namespace {

// A name too long for a short string can only be refused, but its refusal should say which.
std::string EntryName(TStreamData& record) {
    std::string name = record.ReadStringByName("NAME", "");
    // Testing the lookup result rather than the text lets a name that was found but is empty stay
    // empty, without a second read.
    if (record.LastLookup() != TLookupResult::Found) {
        name = record.ReadLongStringByName("NAME", "");
    }
    return name;
}

} // namespace

void TRepoDirData::ReadFromStream(TStreamData& record) {
    No = record.ReadIntegerByName("No", 0);
    Name = EntryName(record);
    OwnerNo = record.ReadIntegerByName("UNO", 0);
    OwnerID = record.ReadStringByName("UID", "");
    ExpDays = record.ReadIntegerByName("EXP", 0);
}

TDateTime TRepoFileBase::GetFileDate() {
    // 0 marks a time not yet converted. Once another value is kept, changing the halves no longer
    // alters the date returned.
    if (localDate_ == 0) {
        localDate_ = FileTimeToLocalDateTime(TFileTime { FileTimeLow, FileTimeHigh });
    }
    return localDate_;
}

void TRepoFileData::ReadFromStream(TStreamData& record) {
    Name = EntryName(record);
    // The halves travel as Integer fields but are unsigned.
    FileTimeLow = static_cast<uint32_t>(record.ReadIntegerByName("UTCL", 0));
    // The cast keeps all 32 bits: a stored -1 becomes 4294967295.
    FileTimeHigh = static_cast<uint32_t>(record.ReadIntegerByName("UTCH", 0));
    Size = record.ReadIntegerByName("SIZE", 0);
    OwnerNo = record.ReadIntegerByName("UNO", 0);
    OwnerID = record.ReadStringByName("UID", "");
}

// No field carries a name, so the reads must keep the record's order; leaving one out would make
// the later ones start at the wrong place.
void TRepoFilePrefixData::ReadFromStream(TStreamData& record) {
    Name = record.ReadString();
    FileTimeLow = static_cast<uint32_t>(record.ReadInteger());
    FileTimeHigh = static_cast<uint32_t>(record.ReadInteger());
    OwnerNo = record.ReadInteger();
    OwnerID = record.ReadString();
    ProjectNo = record.ReadInteger();
    ContainerNo = record.ReadInteger();
    StateFlag = record.ReadBool();
    ClassName = record.ReadString();
    State = record.ReadByte();
    Icon = record.ReadByte();
    Overlay = record.ReadBool();
    Faded = record.ReadBool();
}
