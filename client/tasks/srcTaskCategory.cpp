/*
 * Keeps the container numbers of a category in the order they were added, and reads categories and
 * members from replies. Loaded tells a category not fetched yet from one known to be empty; Add
 * and Remove leave it alone, ClearMembers resets it and AddMembersFrom sets it.
 */
#include "client/tasks/srcTaskCategory.h"

#include "foundation/Unit_Strm.h"
#include "platform/core/MemoryStream.h"

#include <algorithm>
#include <utility>

TTaskCategory::TTaskCategory(int32_t number, uint16_t kind, std::string name) {
    Number = number;
    Kind = kind;
    Name = std::move(name);
}

void TTaskCategory::Add(int32_t taskNo) {
    members_.push_back(taskNo);
}

// Drops the first match only, as Add does not check for duplicates.
void TTaskCategory::Remove(int32_t taskNo) {
    if (const int i = IndexOf(taskNo); i >= 0) {
        members_.erase(members_.begin() + i);
    }
}

int TTaskCategory::IndexOf(int32_t taskNo) const {
    const auto it = std::find(members_.begin(), members_.end(), taskNo);
    return it == members_.end() ? -1 : static_cast<int>(it - members_.begin());
}

void TTaskCategory::ClearMembers() {
    members_.clear();
    Loaded = false;
}

void TTaskCategory::AddMembersFrom(const TTaskCategory& other) {
    for (int32_t no : other.members_) {
        if (IndexOf(no) < 0) {
            members_.push_back(no);
        }
    }
    Loaded = true;
}

// A loaded category "Valves" without members reads "Valves (0)"; before loading it reads "Valves".
std::string TTaskCategory::GetDisplayText() const {
    return Loaded ? Name + " (" + std::to_string(members_.size()) + ")" : Name;
}

std::vector<std::unique_ptr<TTaskCategory>> ReadCategoryList(TStreamData& reply) {
    std::vector<std::unique_ptr<TTaskCategory>> list;
    reply.Rewind();
    const int32_t count = reply.ReadIntegerByName("CNT");
    // The count is an upper limit: CNT 5 with three records gives three categories. A failed read
    // ends the loop and keeps the earlier ones.
    for (int32_t i = 0; i < count && !reply.AtEnd(); ++i) {
        plat::MemoryStream bytes;
        if (!reply.ReadStream(bytes)) {
            break;
        }
        TStreamData record(bytes);
        auto category = std::make_unique<TTaskCategory>();
        category->ReadFromStream(record);
        list.push_back(std::move(category));
    }
    return list;
}

std::vector<int32_t> ReadCategoryMembers(TStreamData& reply) {
    std::vector<int32_t> members;
    reply.Rewind();
    ReadCountedEntries(
        reply, reply.ReadIntegerByName("CNT"), [&] { return reply.ReadInteger(); },
        [&](int32_t no) { members.push_back(no); });
    return members;
}
