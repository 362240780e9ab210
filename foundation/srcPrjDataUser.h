#pragma once

#include "foundation/TaskRights.h"
#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

class TMessengerUser;
class TRoleGroup;

// The user or group object an entry is shown with; not owned.
using TPrjUserLink = std::variant<std::monostate, TMessengerUser*, TRoleGroup*>;

// One permission entry of a container (or of a repository folder).
class TPrjUser {
public:
    void ReadFromStream(TStreamData& record);
    void WriteToStream(TStreamData& record) const;
    void Assign(const TPrjUser& other) { *this = other; }
    // Equal member numbers, and both or neither user entries.
    bool SameMember(const TPrjUser& other) const;

    int32_t OwnerNo = 0;
    int32_t MemberNo = 0;
    uint8_t EntryType = 0;
    std::string Rights { NewEntryRights };
    TPrjUserLink Link;
};

// Entries held without owning them.
class TPrjUserListBase {
public:
    TPrjUserListBase() = default;
    virtual ~TPrjUserListBase() = default;
    TPrjUserListBase(const TPrjUserListBase&) = delete;
    TPrjUserListBase& operator=(const TPrjUserListBase&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    // Nothing for an index outside the list.
    TPrjUser* GetUser(int index) const;

protected:
    std::vector<TPrjUser*> items_;
};

// Entries owned by the list. Stream form: untagged count, then the entries.
class TPrjUsersList : public TPrjUserListBase {
public:
    ~TPrjUsersList() override;

    virtual void Clear();
    virtual void ReadFromStream(TStreamData& record);
    void WriteToStream(TStreamData& record) const;
    void Add(std::unique_ptr<TPrjUser> entry);
    bool HasUser(const TPrjUser& entry) const;
    // A deep copy of the other's entries.
    void Assign(const TPrjUsersList& other);
};

// Entries that arrive grouped by owner object, with the position where each group starts.
class TPrjUserAdvList : public TPrjUsersList {
public:
    void Clear() override;
    void ReadFromStream(TStreamData& record) override;
    void BuildIndex();
    // The first entry of that owner object, -1 when it has none.
    int FindContainer(int32_t ownerNo) const;

private:
    // The first run of each owner object; later runs of the same owner are not indexed.
    std::unordered_map<int32_t, int> groupStarts_;
};
