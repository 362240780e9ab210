#include "client/tasks/srcTaskCategory.h"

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

std::string TTaskCategory::GetDisplayText() const {
    return Loaded ? Name + " (" + std::to_string(members_.size()) + ")" : Name;
}
