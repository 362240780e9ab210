#pragma once

#include <optional>
#include <string>
#include <string_view>

// Names of repository directories and files as the wire carries them (ANSI code page)
// and their place on the local disk.

// The refusal of a typed name or keyword that cannot go to the server as typed.
inline constexpr char RefusedNameText[] = "This name can not be used";

// Lower case as the repository compares names: through the code page, so accented
// letters fold too; a byte the code page cannot take back stays as it is.
std::string RepoLowerCase(std::string_view name);
bool SameRepoName(std::string_view a, std::string_view b);
// Control bytes and '%' as "%XX", so that a name from outside keeps a log line one line.
std::string PrintableRepoName(std::string_view name);
// A local path as the file system spells it, in UTF-8: the same, with every byte that is
// not part of a valid UTF-8 character also as "%XX".
std::string PrintableLocalName(std::string_view path);
// The log line of a name from the server that stays server-side: "Refused name from server : "
// + where + the name printable, shortened when it is longer than any name can be here.
std::string RefusedServerNameLine(const std::string& where, std::string_view name);

// A name from the server may stand for a local file or folder: one safe component, not a
// state file and not one of our temporary files. A refused name stays server-side only.
bool IsAcceptedRepoName(std::string_view name);
// ".~" + six characters + ".tmp": a download that has not been moved into place.
bool IsRepoTempFileName(std::string_view name);
// "__root__.rpo" and "__dir__.rpo", in any letter case.
bool IsRepoStateFileName(std::string_view name);

// Local (UTF-8) names and wire names; nothing when the other side cannot hold the name.
std::optional<std::string> RepoNameToLocal(std::string_view wireName);
std::optional<std::string> LocalNameToRepo(std::string_view localName);
// A name as the file system gives it (the locale's encoding) as wire bytes.
std::optional<std::string> FileSystemNameToRepo(const std::string& fileSystemName);

// The local folder of a names path ("a\b\", empty parts ignored) under a local home: every
// part accepted, and the folder, with links resolved as far as it exists, inside the home.
// Nothing otherwise. The result ends with '/'.
std::optional<std::string> RepoLocalFolder(
    const std::string& localHome, std::string_view namesPath);
// A file of that folder, with the same checks on the file name.
std::optional<std::string> RepoLocalFile(
    const std::string& localHome, std::string_view namesPath, std::string_view fileName);
