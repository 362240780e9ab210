/*
 * Turns log headers, their attachment lists and history rows into record fields and back. A header
 * is a run of untagged fields whose order is the format, so its read and write must change
 * together. The attachments travel inside it as a nested record that TFiles fills and parses
 * itself, which keeps their count and entries apart from the header's own fields.
 */
#include "foundation/srcPrjDataLog.h"

#include "foundation/Unit_Utils.h"
#include "foundation/srcPrjData.h"

#include <algorithm>

void TFileInfo::ReadFromStream(TStreamData& record) {
    Name = record.ReadString();
    Size = record.ReadInteger();
    Date = record.ReadInteger();
}

void TFileInfo::WriteToStream(TStreamData& record) const {
    record.WriteString(Name);
    record.WriteInteger(Size);
    record.WriteInteger(Date);
}

void TFiles::ReadFromStream(TStreamData& record) {
    // Reading replaces the list; without this, a second read into the same object would append to
    // the old entries.
    Clear();
    ReadCountedEntries<TFileInfo>(record, record.ReadIntegerByName("CNT"),
        [this](std::unique_ptr<TFileInfo> entry) { items_.push_back(std::move(*entry)); });
}

void TFiles::WriteToStream(TStreamData& record) const {
    // The count goes ahead of the entries, as the reader needs it before the first of them.
    record.WriteIntegerByName(Count(), "CNT");
    for (const TFileInfo& entry : items_) {
        entry.WriteToStream(record);
    }
}

int TFiles::Add(std::string name, int32_t size, int32_t date) {
    items_.push_back(TFileInfo { std::move(name), size, date });
    // The index of the new entry, usable with GetItem until Sort or Clear changes the list.
    return Count() - 1;
}

bool TFiles::GetItem(int index, TFileInfo& entry) const {
    if (index < 0 || index >= Count()) {
        return false;
    }
    entry = items_[static_cast<size_t>(index)];
    return true;
}

void TFiles::Sort() {
    // Stable, so attachments whose names compare equal keep their present order.
    std::stable_sort(items_.begin(), items_.end(),
        [](const TFileInfo& a, const TFileInfo& b) { return CompareNatural(a.Name, b.Name) < 0; });
}

void TTaskLogHead::ReadFromStream(TStreamData& record) {
    LogNo = record.ReadInteger();
    Title = record.ReadString();
    Priority = record.ReadByte();
    AuthorID = record.ReadString();
    AuthorNo = record.ReadInteger();
    TotalSize = record.ReadInteger();
    Created = record.ReadDateTime();
    Updated = record.ReadDateTime();
    ViewCount = record.ReadInteger();
    RefLogNo = record.ReadInteger();
    ReplySeq = record.ReadInteger();
    ReplyDepth = record.ReadInteger();
    Read = record.ReadBool();
    Manifest = record.ReadBool();
    FontColor = record.ReadInteger();
    BgColor = record.ReadInteger(-1, 0xFFFFFF);
    // The nested record must be taken out whole before TFiles can parse it from a stream of its
    // own.
    plat::MemoryStream attachments;
    record.ReadStream(attachments);
    TStreamData files(attachments);
    Files.ReadFromStream(files);
}

void TTaskLogHead::WriteToStream(TStreamData& record) const {
    record.WriteInteger(LogNo);
    record.WriteString(Title);
    record.WriteByte(Priority);
    record.WriteString(AuthorID);
    record.WriteInteger(AuthorNo);
    record.WriteInteger(TotalSize);
    record.WriteDateTime(Created);
    record.WriteDateTime(Updated);
    record.WriteInteger(ViewCount);
    record.WriteInteger(RefLogNo);
    record.WriteInteger(ReplySeq);
    record.WriteInteger(ReplyDepth);
    record.WriteBool(Read);
    record.WriteBool(Manifest);
    record.WriteInteger(FontColor);
    record.WriteInteger(BgColor);
    // Built in memory first, since the list has to be complete before it can be embedded as the
    // last field.
    plat::MemoryStream attachments;
    TStreamData files(attachments);
    Files.WriteToStream(files);
    record.WriteStream(attachments);
}

void TTaskHistoryLog::ReadFromStream(TStreamData& record) {
    RowNo = record.ReadInteger();
    DateTime = record.ReadDateTime();
    UserID = record.ReadString();
    Description = record.ReadLongString();
}
