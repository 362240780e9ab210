#pragma once

#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjDataUser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The four keyword lists that both halves of a filter start with, kept in lower case.
struct TRepoFilterLists {
    void ClearLists();
    void ReadLists(TStreamData& record);
    void WriteLists(TStreamData& record) const;

    TStringList IncludeNames;
    TStringList ExcludeNames;
    TStringList IncludeOwners; // owner IDs or "${me}"
    TStringList ExcludeOwners;
};

// The directory half of a repository filter. Stream form: the nine fields untagged, in
// declaration order.
class TDirFilterData : public TRepoFilterLists {
public:
    TDirFilterData() = default;
    TDirFilterData(const TDirFilterData&) = delete;
    TDirFilterData& operator=(const TDirFilterData&) = delete;

    void Assign(const TDirFilterData& source);
    void Clear();
    void ReadFromStream(TStreamData& record);
    void WriteToStream(TStreamData& record) const;

    TPrjUsersList Users;
    bool AnyUser = false; // the directory must have permission entries at all
    uint8_t PairState = 0; // 0 any, 1 on both sides, 2 on one side only
    bool ShowChildren = false; // sub-directories of a match show as well
    bool HideExcludedChildren = true;
};

// The file half of a repository filter; the same stream form.
class TFileFilterData : public TRepoFilterLists {
public:
    TFileFilterData();
    TFileFilterData(const TFileFilterData&) = delete;
    TFileFilterData& operator=(const TFileFilterData&) = delete;

    void Assign(const TFileFilterData& source);
    // The defaults; the date becomes today.
    void Clear();
    void ReadFromStream(TStreamData& record);
    void WriteToStream(TStreamData& record) const;

    uint8_t DateOp = 0; // 0 any, 1 is, 2 is before, 3 is after
    TDateTime Date = 0; // a day, time 0
    uint8_t SizeOp = 0; // 0 any, 1 equals, 2 is less than, 3 is greater than
    int32_t Size = 0; // kilobytes of 1024 bytes
    uint8_t SyncState = 0; // 0 any, 1 same, 2 new, 3 old
};

// A named pair of filters: a preset.
class TRepoFilterData {
public:
    TRepoFilterData() = default;
    virtual ~TRepoFilterData() = default;
    TRepoFilterData(const TRepoFilterData&) = delete;
    TRepoFilterData& operator=(const TRepoFilterData&) = delete;

    void ReadFromStream(TStreamData& record);
    void WriteToStream(TStreamData& record) const;

    std::string Name;
    TDirFilterData DirFilter;
    TFileFilterData FileFilter;
};

// Presets kept in natural order of their names. Stream form: int32 count, then the presets.
class TRepoFilters {
public:
    void Clear() { items_.clear(); }
    // Appends; the caller sorts.
    int Add(std::unique_ptr<TRepoFilterData> preset);
    void Delete(int index);
    int IndexOf(const TRepoFilterData* preset) const;
    int GetCount() const { return static_cast<int>(items_.size()); }
    // None for an index outside the list.
    TRepoFilterData* GetItem(int index) const;
    void Sort();

    // Reads at most as many presets as the record holds, then sorts; false when it held
    // fewer than it counts.
    bool LoadFromStream(TStreamData& record);
    void SaveToStream(TStreamData& record) const;
    // A missing or empty file gives an empty list.
    void LoadFromFile(const std::string& path);
    // False when the file could not be written; the old file then stays.
    bool SaveToFile(const std::string& path) const;

private:
    std::vector<std::unique_ptr<TRepoFilterData>> items_;
};
