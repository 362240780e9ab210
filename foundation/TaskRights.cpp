#include "foundation/TaskRights.h"

#include <algorithm>

namespace {

bool IsRightIndex(int index) {
    return index >= 0 && index < TaskRightCount;
}

void Put(std::string& rights, int index, bool on) {
    rights[static_cast<size_t>(GetRightIndex(index) - 1)] = on ? '1' : '0';
}

} // namespace

bool HasRight(std::string_view rights, int index) {
    if (!IsRightIndex(index)) {
        return false;
    }
    const size_t position = static_cast<size_t>(GetRightIndex(index));
    return rights.size() >= position && rights[position - 1] == '1';
}

bool HasAnyRight(std::string_view rights) {
    for (int index = trTC; index <= trAD; ++index) {
        if (HasRight(rights, index)) {
            return true;
        }
    }
    return false;
}

bool HasLogReadRight(std::string_view rights) {
    return HasRight(rights, trMR) || HasRight(rights, trIR) || HasRight(rights, trIA);
}

bool HasCreateInheritRight(std::string_view rights) {
    return HasRight(rights, trTC) && HasRight(rights, trIP);
}

std::string SetRight(std::string_view rights, int index, bool on) {
    std::string result(rights);
    if (!IsRightIndex(index)) {
        return result;
    }
    if (result.size() < static_cast<size_t>(RightsLength)) {
        result.resize(RightsLength, '0');
    }
    Put(result, index, on);
    // A right that needs another: granting it grants the other, revoking the other
    // revokes it.
    static constexpr struct {
        int right;
        int needs;
    } implied[] = { { trMC, trMR }, { trID, trIA }, { trIM, trIR } };
    for (const auto& pair : implied) {
        if (on && index == pair.right) {
            Put(result, pair.needs, true);
        }
        if (!on && index == pair.needs) {
            Put(result, pair.right, false);
        }
    }
    return result;
}

std::string AndRights(std::string_view a, std::string_view b) {
    std::string result(a.size(), '0');
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (a[i] == '1' && b[i] == '1') {
            result[i] = '1';
        }
    }
    return result;
}

bool CanReadLog(bool manifest, bool hasMR, bool hasIR, bool own) {
    return manifest ? hasMR : (hasIR || own);
}

bool IsUserEntryType(int type) {
    return type == etUser;
}

bool IsGroupEntryType(int type) {
    return type == etOverrule || type == etGroup;
}

bool IsModifierEntryType(int type) {
    return type >= etOwnerModifier && type <= etGroupModifier;
}
