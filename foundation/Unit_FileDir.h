#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/FileTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using TStringList = std::vector<std::string>;
using TDateTime = plat::TDateTime;
using TFileTime = plat::FileTime;

// File and folder helpers on full '/'-separated paths. None of them changes the process's
// current folder, and none follows a symbolic link when it deletes. Hidden files are
// dot-files.

// The size of a regular file (its low 32 bits); 0 when it cannot be opened.
uint32_t GetFileSize32(const std::string& path);
// The whole size of a regular file; -1 when it cannot be opened.
int64_t GetFileSize64(const std::string& path);

// The last-write time as a local DOS date-time; -1 when the file cannot be opened or its
// time has no DOS form.
int32_t GetFileAge(const std::string& path);
// Sets the last-write time from a DOS date-time: 0, else the system error code.
int SetFileAge(const std::string& path, int32_t age);
// Sets the last-write time from a local date-time through the DOS form (2-second steps).
bool SetFileDateTime(const std::string& path, TDateTime value);
// A UTC file time as a local date-time; 1900-01-01 when it has none.
TDateTime FileTimeToLocalDateTime(TFileTime fileTime);
// The UTC last-write time of the file or folder; fileTime is left alone when none is found.
bool GetLastWriteFileTime(const std::string& path, TFileTime& fileTime);
// Sets the UTC last-write time of a file that can be opened for reading and writing.
bool SetLastWriteFileTime(const std::string& path, TFileTime fileTime);

// One entry of a folder that is not a folder, as ListFolderFiles gives it.
struct TFolderFile {
    std::string Name;
    // GetFileSize64's value: -1 unless a regular file that can be read.
    int64_t Size = -1;
    // GetLastWriteFileTime's: unset for a dangling link.
    bool HasTime = false;
    TFileTime WriteTime {};
};
// Every entry of the folder but its subfolders (links to folders included), hidden and
// special files too, by name: one status read each, for folders of many thousand files.
std::vector<TFolderFile> ListFolderFiles(const std::string& folder);

// For each mask of the ";"-separated list in order ("*" and "?", letter case ignored,
// "*.*" every file), appends the full paths of the matching files of the folder, by name.
// Folders and hidden files are not listed. On the GUI thread the hourglass shows from the
// moment an entry lands at index 100 of the list until the call returns.
void ListMatchingFiles(const std::string& folder, std::string_view masks, TStringList& list);
// The hourglass of a long listing, up until the guard it returns goes. The GUI side installs
// it, as foundation has no cursor; without one a listing shows none.
using TBusyCursorHook = std::function<std::shared_ptr<void>()>;
void SetBusyCursorHook(TBusyCursorHook hook);
// ListMatchingFiles for the folder, then, when recursive, for each subfolder depth first.
void ListFilesRecursive(
    const std::string& folder, std::string_view masks, TStringList& list, bool recursive);
// Appends the full paths of the immediate subfolders (not links to folders), by name;
// returns how many.
int ListSubfolders(const std::string& folder, TStringList& list);
// The immediate subfolders; when recursive each one's own subfolders come before it, so
// deeper folders always precede the folders that hold them.
void ListSubfoldersRecursive(const std::string& folder, TStringList& list, bool recursive);

// Deletes every file of the tree (failures ignored), then the folders deepest first and
// the folder itself, stopping at the first that cannot be removed. False when the folder
// does not exist (or is a link) or something is left.
bool DeleteFolderTree(const std::string& path);
// DeleteFolderTree on each immediate subfolder, stopping at the first failure; the files
// of the folder itself stay. False when the folder does not exist.
bool DeleteSubfolders(const std::string& path);
// Creates the folder with all missing parents; whether the folder exists afterwards. When
// it does not, errno says why.
bool ForceFolders(const std::string& path);
bool FolderExists(const std::string& path);
// Renames or moves a folder within its file system; false when it does not exist or the
// new path is taken.
bool MoveFolder(const std::string& oldPath, const std::string& newPath);
// Appends "/" to a non-empty path that does not end with one.
std::string AddTrailingBackslash(const std::string& path);
// Moves the file or folder to the trash; on failure it is kept, logged and false returned.
bool DeleteToRecycleBin(const std::string& path);
