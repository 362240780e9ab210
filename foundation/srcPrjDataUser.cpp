/*
 * Keeps permission entries as raw pointers, streams them as a count followed by the entries, and
 * finds where an owner's entries begin. The owning lists take entries over in Add and delete them
 * in Clear. The index of group starts is separate from the entries: reading a list rebuilds it,
 * while Add and Assign leave that to a later BuildIndex call.
 */
#include "foundation/srcPrjDataUser.h"

#include "foundation/srcPrjData.h"

#include <algorithm>

void TPrjUser::ReadFromStream(TStreamData& record) {
    OwnerNo = record.ReadInteger();
    MemberNo = record.ReadInteger();
    EntryType = record.ReadByte();
    Rights = record.ReadString();
}

void TPrjUser::WriteToStream(TStreamData& record) const {
    record.WriteInteger(OwnerNo);
    record.WriteInteger(MemberNo);
    record.WriteByte(EntryType);
    record.WriteString(Rights);
}

// Two entries numbered 5 differ when just one of them is a user entry; owner and rights play no
// part.
bool TPrjUser::SameMember(const TPrjUser& other) const {
    return MemberNo == other.MemberNo
        && IsUserEntryType(EntryType) == IsUserEntryType(other.EntryType);
}

TPrjUser* TPrjUserListBase::GetUser(int index) const {
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)] : nullptr;
}

TPrjUsersList::~TPrjUsersList() {
    TPrjUsersList::Clear();
}

void TPrjUsersList::Clear() {
    for (TPrjUser* entry : items_) {
        delete entry;
    }
    items_.clear();
}

void TPrjUsersList::ReadFromStream(TStreamData& record) {
    // The call is virtual, so a derived list drops its index together with the old entries.
    Clear();
    ReadCountedEntries<TPrjUser>(record, record.ReadInteger(),
        [this](std::unique_ptr<TPrjUser> entry) { Add(std::move(entry)); });
}

void TPrjUsersList::WriteToStream(TStreamData& record) const {
    record.WriteInteger(Count());
    for (const TPrjUser* entry : items_) {
        entry->WriteToStream(record);
    }
}

void TPrjUsersList::Add(std::unique_ptr<TPrjUser> entry) {
    if (entry) {
        items_.push_back(entry.release());
    }
}

bool TPrjUsersList::HasUser(const TPrjUser& entry) const {
    return std::any_of(items_.begin(), items_.end(),
        [&entry](const TPrjUser* item) { return item->SameMember(entry); });
}

void TPrjUsersList::Assign(const TPrjUsersList& other) {
    // Without this check, Clear would delete the very entries about to be copied.
    if (&other == this) {
        return;
    }
    Clear();
    for (const TPrjUser* entry : other.items_) {
        Add(std::make_unique<TPrjUser>(*entry));
    }
}

void TPrjUserAdvList::Clear() {
    TPrjUsersList::Clear();
    groupStarts_.clear();
}

void TPrjUserAdvList::ReadFromStream(TStreamData& record) {
    TPrjUsersList::ReadFromStream(record);
    BuildIndex();
}

void TPrjUserAdvList::BuildIndex() {
    groupStarts_.clear();
    for (int i = 0; i < Count(); ++i) {
        // A group starts where the owner differs from the previous entry's. Owners 5, 5, 8, 5 give
        // 5 at 0 and 8 at 2, because emplace keeps the position already stored.
        if (i == 0
            || items_[static_cast<size_t>(i)]->OwnerNo
                != items_[static_cast<size_t>(i - 1)]->OwnerNo) {
            groupStarts_.emplace(items_[static_cast<size_t>(i)]->OwnerNo, i);
        }
    }
}

int TPrjUserAdvList::FindContainer(int32_t ownerNo) const {
    const auto found = groupStarts_.find(ownerNo);
    return found != groupStarts_.end() ? found->second : -1;
}
