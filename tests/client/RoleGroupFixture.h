/*
 * Builds a role group on the heap from plain values, with no members unless a list is given, and
 * passes its ownership to the caller.
 */
#pragma once

#include "client/session/MessengerTreeRoleGroup.h"

#include <cstdint>
#include <memory>
#include <vector>

// A role group as the (2,3) reply would give it.
inline std::unique_ptr<TRoleGroup> MakeRoleGroup(int32_t node, int32_t group, int32_t parent,
    const char* name, std::vector<int32_t> members = {}) {
    auto g = std::make_unique<TRoleGroup>();
    g->NodeNo = node;
    g->GroupNo = group;
    g->ParentNo = parent;
    g->Name = name;
    g->Members = std::move(members);
    return g;
}
