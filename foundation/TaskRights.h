#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A container's rights string: 24 characters "1" (granted) or "0". Positions 1-11 are
// reserved and carried unchanged; the rights below stand at position index + 12.
enum TTaskRight : int {
    trTC = 0, // Create/Modify own Container
    trTM = 1, // Manage other user's Container
    trTD = 2, // Delete own Container
    trMR = 3, // Read Manifest Articles
    trMC = 4, // Write/Modify Manifest Articles
    trIA = 5, // Add/Modify own Interaction Logs
    trID = 6, // Delete own Interaction Logs
    trIR = 7, // Read other user's Interaction Logs
    trIM = 8, // Manage other user's Logs
    trAU = 9, // Upload attachments
    trAD = 10, // Download attachments
    trIP = 11, // Inherit Current Permission to sub
    trGR = 12, // Grant Permission to other users
};

constexpr int TaskRightCount = 13;
constexpr int RightsLength = 24;

inline constexpr std::string_view NewEntryRights = "000101010000001011101100";
inline constexpr std::string_view NoRights = "000000000000000000000000";
inline constexpr std::string_view AllRights = "111111111111111111111111";

// The 1-based position of a right in the string.
constexpr int GetRightIndex(int index) {
    return index + 12;
}

// False for an index outside the table and for a string too short to hold it.
bool HasRight(std::string_view rights, int index);
// Any of TC to AD.
bool HasAnyRight(std::string_view rights);
bool HasLogReadRight(std::string_view rights);
// Both are needed to create a child container.
bool HasCreateInheritRight(std::string_view rights);

// A copy with the right set or cleared. Setting MC, ID or IM also sets MR, IA or IR;
// clearing MR, IA or IR also clears MC, ID or IM. A string too short for the position is
// first padded with "0" to the full length, so ticking a right never loses the others.
std::string SetRight(std::string_view rights, int index, bool on);

// As long as a, "1" exactly where both a and b have "1".
std::string AndRights(std::string_view a, std::string_view b);

// One log's visibility: a manifest log needs MR; any other IR, or being the user's own.
bool CanReadLog(bool manifest, bool hasMR, bool hasIR, bool own);

// The entry type byte of a permission entry.
enum TPrjUserEntryType : uint8_t {
    etUser = 1,
    etOverrule = 2,
    etGroup = 3,
    etOwnerModifier = 4,
    etUserModifier = 5,
    etGroupModifier = 6,
};

bool IsUserEntryType(int type);
bool IsGroupEntryType(int type);
bool IsModifierEntryType(int type);
