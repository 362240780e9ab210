#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The signed list of what an update package holds. Its text, as the member "UPDATE.MF":
//   "VERSION" TAB version LF
//   then one line per file: SHA-256 (64 lower-case hex) TAB size TAB "644"|"755" TAB path LF
// The version is the wire text the upgrade server names; paths are relative, '/'-separated.
struct TUpdateEntry {
    std::string Sha256; // 64 lower-case hex digits
    int64_t Size = 0;
    int Mode = 0644; // 0644 or 0755
    std::string Path;
};

struct TUpdateManifest {
    std::string Version;
    std::vector<TUpdateEntry> Entries;
};

inline constexpr char ManifestMemberName[] = "UPDATE.MF";
inline constexpr char SignatureMemberName[] = "UPDATE.SIG";
// Staged files and the install journal start with this; no package member may.
inline constexpr char StagingPrefix[] = ".~vnt";
inline constexpr size_t MaxManifestBytes = size_t(1) << 20;
inline constexpr size_t MaxMemberPath = 4096;

// Why a member path may not be installed; empty when it may. A path is relative and
// '/'-separated, each component passes the file-name check and holds no ':', no component
// starts with the staging prefix, and it is not one of the files the installation keeps
// for itself ("Conf/Config.ini" with the trusted keys, "Conf/Version.dat", the two
// package members at the top).
std::string MemberPathProblem(std::string_view path);

// The manifest of the text, or nothing with the reason in `problem`: any line out of form,
// a size, mode or hash that is not exactly as above, a path refused by MemberPathProblem,
// or one path twice.
std::optional<TUpdateManifest> ParseUpdateManifest(std::string_view text, std::string& problem);
std::string FormatUpdateManifest(const TUpdateManifest& manifest);
