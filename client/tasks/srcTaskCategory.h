#pragma once

#include "foundation/srcPrjData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A category of the category tree with the containers that belong to it, fetched on the
// first pick.
class TStreamData;

class TTaskCategory : public TCategory {
public:
    TTaskCategory() = default;
    TTaskCategory(int32_t number, uint16_t kind, std::string name);

    void Add(int32_t taskNo);
    // Only when present.
    void Remove(int32_t taskNo);
    int IndexOf(int32_t taskNo) const;
    int Count() const { return static_cast<int>(members_.size()); }
    int32_t GetMember(int index) const { return members_.at(static_cast<std::size_t>(index)); }
    // Also makes the category unloaded.
    void ClearMembers();
    // Adds the other's members not yet held; the result counts as loaded.
    void AddMembersFrom(const TTaskCategory& other);
    // "name (n)" while loaded, else the name.
    std::string GetDisplayText() const;
    bool IsPublic() const { return Kind == 0; }

    bool Loaded = false;

private:
    std::vector<int32_t> members_;
};

// A category list reply: "CNT", then that many sub-records, each one category; the count
// stops at the end of the record.
std::vector<std::unique_ptr<TTaskCategory>> ReadCategoryList(TStreamData& reply);
// A members reply: "CNT", then that many untagged container numbers.
std::vector<int32_t> ReadCategoryMembers(TStreamData& reply);
