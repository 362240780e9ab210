#pragma once

#include <string>
#include <string_view>

// The codes of a folder's 16-character permission string; a code stands at position
// index + 8. Positions 1 to 7 hold no code and are carried unchanged.
enum TRepoPermission : int {
    rpCD = 0, // Create, Delete, Rename Own Directory
    rpMD = 1, // Manage Other User's Directory
    rpRF = 2, // Read(Download) File
    rpAF = 3, // Add File + Manage Container Prefix
    rpWF = 4, // Write Own File
    rpMF = 5, // Manage Other User's File
    rpCR = 6, // AF, WF, MF with Container Prefix Rule
    rpIP = 7, // Inherit Current Permission to sub
    rpGR = 8, // Grant Permission to other users
};

constexpr int RepoPermissionCount = 9;
constexpr int RepoPermissionLength = 16;
inline constexpr std::string_view NoRepoPermissions = "0000000000000000";
inline constexpr std::string_view AdminRepoPermissions = "1111110111111011";

constexpr int RepoPermissionPosition(int code) {
    return code + 8;
}

// False for a code outside the table and for a string too short to hold it.
bool HasRepoPermission(std::string_view permissions, int code);
// Any of CD to CR; IP and GR do not count.
bool HasAnyRepoPermission(std::string_view permissions);
// A copy with the code set, and the codes tied to it changed with it. A string shorter
// than 16 characters gives the empty string; an unknown code, the string unchanged.
std::string SetRepoPermission(std::string_view permissions, int code, bool grant);
