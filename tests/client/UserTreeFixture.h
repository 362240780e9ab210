#pragma once

#include "client/session/MessengerTreeView.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

// A top-level group of the user tree holding the users given by number and ID.
inline QTreeWidgetItem* AddUserGroup(TMessengerTree& users, const char* name,
    std::initializer_list<std::pair<int32_t, const char*>> members) {
    auto group = std::make_unique<TMessengerGroup>();
    group->Name = name;
    QTreeWidgetItem* item = users.AddGroup(nullptr, std::move(group));
    for (const auto& [no, id] : members) {
        auto user = std::make_unique<TMessengerUser>();
        user->Number = no;
        user->UserID = id;
        users.AddUser(item, std::move(user));
    }
    return item;
}
