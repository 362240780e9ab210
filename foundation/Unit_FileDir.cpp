#include "foundation/Unit_FileDir.h"

#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Utils.h"
#include "platform/core/Trash.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Installed once at start-up, before any worker lists a folder.
TBusyCursorHook busyCursorHook;

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// '*' any run, '?' any one character, ASCII letters without regard to case.
bool MatchesMask(std::string_view name, std::string_view mask) {
    size_t n = 0;
    size_t m = 0;
    size_t starMask = std::string_view::npos;
    size_t starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || LowerAscii(mask[m]) == LowerAscii(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') {
        ++m;
    }
    return m == mask.size();
}

enum class EntryKind { File, Folder, Other };

struct Entry {
    std::string name;
    EntryKind kind;
};

// The folder's entries but "." and "..", by name. Links count as the file they point to,
// never as a folder, so no walk leaves the tree.
std::vector<Entry> ReadFolder(const std::string& folder) {
    std::vector<Entry> entries;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) {
        return entries;
    }
    const int fd = dirfd(dir.get());
    while (const dirent* e = readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat own { };
        if (fstatat(fd, e->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        EntryKind kind = EntryKind::Other;
        if (S_ISDIR(own.st_mode)) {
            kind = EntryKind::Folder;
        } else if (S_ISREG(own.st_mode)) {
            kind = EntryKind::File;
        } else if (struct stat target {}; S_ISLNK(own.st_mode)
                   && fstatat(fd, e->d_name, &target, 0) == 0 && S_ISREG(target.st_mode)) {
            kind = EntryKind::File;
        }
        entries.push_back({ std::string(name), kind });
    }
    std::sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

bool IsHidden(const std::string& name) {
    return !name.empty() && name.front() == '.';
}

// Opens a regular file for reading and gives its status.
bool StatOpenedFile(const std::string& path, struct stat& st) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return ok;
}

} // namespace

namespace {

// The number after a label of /proc/self/status, or a file of one number; fallback when
// not there.
unsigned long long ProcNumber(
    const char* path, std::string_view label, int base, unsigned long long fallback) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "re"), std::fclose);
    char line[256];
    while (file && std::fgets(line, sizeof line, file.get())) {
        if (std::string_view(line).substr(0, label.size()) == label) {
            return std::strtoull(line + label.size(), nullptr, base);
        }
    }
    return fallback;
}

// Whether a regular file can be read, as the system's access check by real ids answers,
// decided from its status where the status alone decides it: no second call per file in a
// folder of one's own. For the owner the owner bits decide, access list or not (its owner
// entry is those bits), and the check drops every capability of anyone but root; root
// reads anything with either capability that overrides file modes, when the file's owner
// and group are known in its namespace. Anything else is asked of the system.
bool ReadableEntry(int fd, const char* name, const struct stat& st) {
    static const uid_t uid = getuid();
    // Root's check runs with its permitted set: DAC_OVERRIDE, DAC_READ_SEARCH.
    static const bool rootReadsAll = uid == 0
        && (ProcNumber("/proc/self/status", "CapPrm:", 16, 0) & 0x6) != 0;
    static const uid_t unknownUid = static_cast<uid_t>(
        ProcNumber("/proc/sys/kernel/overflowuid", "", 10, 65534));
    static const gid_t unknownGid = static_cast<gid_t>(
        ProcNumber("/proc/sys/kernel/overflowgid", "", 10, 65534));
    if (uid != 0 && st.st_uid == uid) {
        return (st.st_mode & S_IRUSR) != 0;
    }
    if (rootReadsAll && st.st_uid != unknownUid && st.st_gid != unknownGid) {
        return true;
    }
    return faccessat(fd, name, R_OK, 0) == 0;
}

// False for a subfolder or an entry gone since the folder was read.
bool StatFolderEntry(int fd, TFolderFile& file) {
    struct stat st { };
    if (fstatat(fd, file.Name.c_str(), &st, 0) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return false;
        }
        if (const auto ft = plat::FileTimeFromTimespec(st.st_mtim)) {
            file.HasTime = true;
            file.WriteTime = *ft;
        }
        if (S_ISREG(st.st_mode) && ReadableEntry(fd, file.Name.c_str(), st)) {
            file.Size = static_cast<int64_t>(st.st_size);
        }
        return true;
    }
    return fstatat(fd, file.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

std::vector<TFolderFile> ListFolderFiles(const std::string& folder) {
    std::vector<TFolderFile> files;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) {
        return files;
    }
    const int fd = dirfd(dir.get());
    while (const dirent* e = readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") {
            files.push_back({ std::string(name) });
        }
    }
    // The status reads are the cost of a big folder: a few threads share them, a block at a
    // time, so that one held up by other work on its core leaves its rest to the others.
    std::vector<char> keep(files.size());
    constexpr size_t PerThread = 8192;
    constexpr size_t Block = 512;
    const size_t threads = std::clamp<size_t>(files.size() / PerThread, 1,
        std::max(1u, std::min(4u, std::thread::hardware_concurrency())));
    std::atomic<size_t> next { 0 };
    const auto statBlocks = [&] {
        for (size_t from; (from = next.fetch_add(Block)) < files.size();) {
            for (size_t i = from; i < std::min(files.size(), from + Block); ++i) {
                keep[i] = StatFolderEntry(fd, files[i]);
            }
        }
    };
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t) {
        workers.emplace_back(statBlocks);
    }
    statBlocks();
    for (std::thread& w : workers) {
        w.join();
    }
    size_t kept = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (keep[i]) {
            if (kept != i) {
                files[kept] = std::move(files[i]);
            }
            ++kept;
        }
    }
    files.resize(kept);
    std::sort(files.begin(), files.end(),
        [](const TFolderFile& a, const TFolderFile& b) { return a.Name < b.Name; });
    return files;
}

uint32_t GetFileSize32(const std::string& path) {
    return static_cast<uint32_t>(std::max<int64_t>(GetFileSize64(path), 0));
}

int64_t GetFileSize64(const std::string& path) {
    struct stat st { };
    return StatOpenedFile(path, st) ? static_cast<int64_t>(st.st_size) : -1;
}

int32_t GetFileAge(const std::string& path) {
    struct stat st { };
    if (!StatOpenedFile(path, st)) {
        return -1;
    }
    const auto dos = plat::UnixToDosDateTime(st.st_mtim.tv_sec);
    return dos ? static_cast<int32_t>(*dos) : -1;
}

int SetFileAge(const std::string& path, int32_t age) {
    const auto secs = plat::DosDateTimeToUnix(static_cast<uint32_t>(age));
    if (!secs) {
        return EINVAL;
    }
    timespec times[2] = { { 0, UTIME_OMIT }, { static_cast<time_t>(*secs), 0 } };
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? 0 : errno;
}

bool SetFileDateTime(const std::string& path, TDateTime value) {
    const auto dos = plat::DateTimeToDosDateTime(value);
    return dos && SetFileAge(path, static_cast<int32_t>(*dos)) == 0;
}

TDateTime FileTimeToLocalDateTime(TFileTime fileTime) {
    if (auto local = plat::FileTimeToLocal(fileTime)) {
        return *local;
    }
    return *plat::TryEncodeDate(1900, 1, 1);
}

bool GetLastWriteFileTime(const std::string& path, TFileTime& fileTime) {
    struct stat st { };
    if (stat(path.c_str(), &st) != 0) {
        return false;
    }
    const auto ft = plat::FileTimeFromTimespec(st.st_mtim);
    if (!ft) {
        return false;
    }
    fileTime = *ft;
    return true;
}

bool SetLastWriteFileTime(const std::string& path, TFileTime fileTime) {
    const auto ts = plat::FileTimeToTimespec(fileTime);
    if (!ts) {
        return false;
    }
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const timespec times[2] = { { 0, UTIME_OMIT }, *ts };
    const bool ok = futimens(fd, times) == 0;
    close(fd);
    return ok;
}

void SetBusyCursorHook(TBusyCursorHook hook) {
    busyCursorHook = std::move(hook);
}

void ListMatchingFiles(const std::string& folder, std::string_view masks, TStringList& list) {
    if (!FolderExists(folder)) {
        return;
    }
    const std::string base = AddTrailingBackslash(folder);
    const std::vector<Entry> entries = ReadFolder(folder);
    TStringList maskList;
    SplitString(';', masks, maskList);
    // A long listing shows the hourglass from its hundred-and-first entry to its end.
    std::shared_ptr<void> busy;
    for (const std::string& mask : maskList) {
        if (mask.empty()) {
            continue;
        }
        const std::string_view pattern = mask == "*.*" ? std::string_view("*") : mask;
        for (const Entry& e : entries) {
            if (e.kind == EntryKind::File && !IsHidden(e.name) && MatchesMask(e.name, pattern)) {
                list.push_back(base + e.name);
                if (list.size() == 101 && busyCursorHook) {
                    busy = busyCursorHook();
                }
            }
        }
    }
}

void ListFilesRecursive(
    const std::string& folder, std::string_view masks, TStringList& list, bool recursive) {
    ListMatchingFiles(folder, masks, list);
    if (!recursive) {
        return;
    }
    TStringList subfolders;
    ListSubfolders(folder, subfolders);
    for (const std::string& sub : subfolders) {
        ListFilesRecursive(sub, masks, list, true);
    }
}

int ListSubfolders(const std::string& folder, TStringList& list) {
    if (folder.empty()) {
        return 0;
    }
    const std::string base = AddTrailingBackslash(folder);
    int count = 0;
    for (const Entry& e : ReadFolder(folder)) {
        if (e.kind == EntryKind::Folder) {
            list.push_back(base + e.name);
            ++count;
        }
    }
    return count;
}

void ListSubfoldersRecursive(const std::string& folder, TStringList& list, bool recursive) {
    TStringList subfolders;
    ListSubfolders(folder, subfolders);
    for (const std::string& sub : subfolders) {
        if (recursive) {
            ListSubfoldersRecursive(sub, list, true);
        }
        list.push_back(sub);
    }
}

bool DeleteFolderTree(const std::string& path) {
    struct stat st { };
    if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    TStringList files;
    ListFilesRecursive(path, "*", files, true);
    for (const std::string& file : files) {
        unlink(file.c_str());
    }
    TStringList folders;
    ListSubfoldersRecursive(path, folders, true);
    folders.push_back(path);
    return std::all_of(
        folders.begin(), folders.end(), [](const std::string& f) { return rmdir(f.c_str()) == 0; });
}

bool DeleteSubfolders(const std::string& path) {
    if (!FolderExists(path)) {
        return false;
    }
    TStringList subfolders;
    ListSubfolders(path, subfolders);
    return std::all_of(subfolders.begin(), subfolders.end(), DeleteFolderTree);
}

bool ForceFolders(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    if (FolderExists(path)) {
        return true;
    }
    // The first refusal is the reason; the parts after it fail only because of it.
    int refused = 0;
    const auto make = [&refused](const std::string& folder) {
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST && refused == 0) {
            refused = errno;
        }
    };
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        make(path.substr(0, slash));
    }
    make(path);
    if (FolderExists(path)) {
        return true;
    }
    errno = refused != 0 ? refused : ENOTDIR; // a file holds a name of the path
    return false;
}

bool FolderExists(const std::string& path) {
    struct stat st { };
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MoveFolder(const std::string& oldPath, const std::string& newPath) {
    if (!FolderExists(oldPath) || newPath.empty()) {
        return false;
    }
    return renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0;
}

std::string AddTrailingBackslash(const std::string& path) {
    if (path.empty() || path.back() == '/') {
        return path;
    }
    return path + '/';
}

bool DeleteToRecycleBin(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::string target = path;
    if (target.size() > 1 && target.back() == '/') {
        target.pop_back();
    }
    std::string error;
    if (!plat::MoveToTrash(target, &error)) {
        WriteLog(error, 3);
        return false;
    }
    return true;
}
