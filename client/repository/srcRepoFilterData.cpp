#include "client/repository/srcRepoFilterData.h"

#include "foundation/StateFile.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcPrjData.h"

#include <algorithm>
#include <cmath>

namespace {

TDateTime Today() {
    return std::floor(plat::Now());
}

} // namespace

void TRepoFilterLists::ClearLists() {
    IncludeNames.clear();
    ExcludeNames.clear();
    IncludeOwners.clear();
    ExcludeOwners.clear();
}

void TRepoFilterLists::ReadLists(TStreamData& record) {
    record.ReadStrings(IncludeNames);
    record.ReadStrings(ExcludeNames);
    record.ReadStrings(IncludeOwners);
    record.ReadStrings(ExcludeOwners);
}

void TRepoFilterLists::WriteLists(TStreamData& record) const {
    record.WriteStrings(IncludeNames);
    record.WriteStrings(ExcludeNames);
    record.WriteStrings(IncludeOwners);
    record.WriteStrings(ExcludeOwners);
}

void TDirFilterData::Assign(const TDirFilterData& source) {
    static_cast<TRepoFilterLists&>(*this) = source;
    Users.Assign(source.Users);
    AnyUser = source.AnyUser;
    PairState = source.PairState;
    ShowChildren = source.ShowChildren;
    HideExcludedChildren = source.HideExcludedChildren;
}

void TDirFilterData::Clear() {
    ClearLists();
    Users.Clear();
    AnyUser = false;
    PairState = 0;
    ShowChildren = false;
    HideExcludedChildren = true;
}

void TDirFilterData::ReadFromStream(TStreamData& record) {
    ReadLists(record);
    Users.ReadFromStream(record);
    AnyUser = record.ReadBool();
    PairState = record.ReadByte();
    ShowChildren = record.ReadBool();
    HideExcludedChildren = record.ReadBool(-1, true);
}

void TDirFilterData::WriteToStream(TStreamData& record) const {
    WriteLists(record);
    Users.WriteToStream(record);
    record.WriteBool(AnyUser);
    record.WriteByte(PairState);
    record.WriteBool(ShowChildren);
    record.WriteBool(HideExcludedChildren);
}

TFileFilterData::TFileFilterData()
    : Date(Today()) { }

void TFileFilterData::Assign(const TFileFilterData& source) {
    static_cast<TRepoFilterLists&>(*this) = source;
    DateOp = source.DateOp;
    Date = source.Date;
    SizeOp = source.SizeOp;
    Size = source.Size;
    SyncState = source.SyncState;
}

void TFileFilterData::Clear() {
    ClearLists();
    DateOp = 0;
    Date = Today();
    SizeOp = 0;
    Size = 0;
    SyncState = 0;
}

void TFileFilterData::ReadFromStream(TStreamData& record) {
    ReadLists(record);
    DateOp = record.ReadByte();
    Date = record.ReadDate(-1, Today());
    SizeOp = record.ReadByte();
    Size = record.ReadInteger();
    SyncState = record.ReadByte();
}

void TFileFilterData::WriteToStream(TStreamData& record) const {
    WriteLists(record);
    record.WriteByte(DateOp);
    record.WriteDate(Date);
    record.WriteByte(SizeOp);
    record.WriteInteger(Size);
    record.WriteByte(SyncState);
}

void TRepoFilterData::ReadFromStream(TStreamData& record) {
    Name = record.ReadString();
    DirFilter.ReadFromStream(record);
    FileFilter.ReadFromStream(record);
}

void TRepoFilterData::WriteToStream(TStreamData& record) const {
    record.WriteString(Name);
    DirFilter.WriteToStream(record);
    FileFilter.WriteToStream(record);
}

int TRepoFilters::Add(std::unique_ptr<TRepoFilterData> preset) {
    if (!preset) {
        return -1;
    }
    items_.push_back(std::move(preset));
    return GetCount() - 1;
}

void TRepoFilters::Delete(int index) {
    if (index >= 0 && index < GetCount()) {
        items_.erase(items_.begin() + index);
    }
}

int TRepoFilters::IndexOf(const TRepoFilterData* preset) const {
    const auto found = std::find_if(
        items_.begin(), items_.end(), [preset](const auto& item) { return item.get() == preset; });
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

TRepoFilterData* TRepoFilters::GetItem(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

void TRepoFilters::Sort() {
    std::stable_sort(items_.begin(), items_.end(),
        [](const auto& a, const auto& b) { return CompareNatural(a->Name, b->Name) < 0; });
}

bool TRepoFilters::LoadFromStream(TStreamData& record) {
    Clear();
    const int32_t count = record.ReadInteger();
    const int32_t read = ReadCountedEntries<TRepoFilterData>(
        record, count, [this](std::unique_ptr<TRepoFilterData> preset) { Add(std::move(preset)); });
    Sort();
    return read == count && ReadToTheEnd(record);
}

void TRepoFilters::SaveToStream(TStreamData& record) const {
    record.WriteInteger(GetCount());
    for (const auto& preset : items_) {
        preset->WriteToStream(record);
    }
}

void TRepoFilters::LoadFromFile(const std::string& path) {
    Clear();
    TStreamData record;
    if (LoadStateFile(record, path) && !LoadFromStream(record)) {
        Clear();
        LogUnusableStateFile(path, "fewer entries than it counts");
    }
}

bool TRepoFilters::SaveToFile(const std::string& path) const {
    TStreamData record;
    SaveToStream(record);
    return record.SaveToFile(path);
}
