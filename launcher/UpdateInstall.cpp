#include "launcher/UpdateInstall.h"

#include "foundation/srcConfFile.h"
#include "platform/core/AtomicFile.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t MaxJournalBytes = size_t(8) << 20;

class Fd {
public:
    explicit Fd(int fd = -1)
        : fd_(fd) { }
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept
        : fd_(other.release()) { }
    Fd& operator=(Fd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
std::string leafOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stagedLeaf(const std::string& token, size_t index) {
    return std::string(StagingPrefix) + "-" + token + "-" + std::to_string(index);
}

enum class FolderState { Open, Missing, Blocked, Error };

// The folder rel (may be empty: the program folder) opened one component at a time from
// root, never through a link. With create, missing folders are made (0755). state tells a
// missing folder from one blocked by a link or a file in its place.
Fd openFolder(int root, const std::string& rel, bool create, std::string& problem,
    FolderState* state = nullptr) {
    Fd current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    FolderState result = current ? FolderState::Open : FolderState::Error;
    size_t pos = 0;
    while (current && pos < rel.size()) {
        size_t slash = rel.find('/', pos);
        if (slash == std::string::npos) {
            slash = rel.size();
        }
        const std::string part = rel.substr(pos, slash - pos);
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(current.get(), part.c_str(), flags);
        if (fd < 0 && errno == ENOENT && create
            && ::mkdirat(current.get(), part.c_str(), 0755) == 0) {
            fd = ::openat(current.get(), part.c_str(), flags);
        }
        if (fd < 0) {
            const std::string folder = rel.substr(0, slash);
            if (errno == ELOOP || errno == ENOTDIR) {
                result = FolderState::Blocked;
                problem = "a link or file in place of the folder " + folder;
            } else {
                result = errno == ENOENT ? FolderState::Missing : FolderState::Error;
                problem = "cannot open the folder " + folder + ": " + std::strerror(errno);
            }
            current.reset();
            break;
        }
        current.reset(fd);
        pos = slash + 1;
    }
    if (state != nullptr) {
        *state = result;
    }
    return current;
}

struct Journal {
    bool Swap = false;
    std::string Version;
    std::string Token;
    std::vector<std::string> Dirs;
    std::vector<std::string> Files;
};

std::string journalText(const Journal& j) {
    std::string text = std::string("VNT-JOURNAL\t") + (j.Swap ? "SWAP" : "STAGING") + "\n";
    text += "VERSION\t" + j.Version + "\nTOKEN\t" + j.Token + "\n";
    for (const std::string& d : j.Dirs) {
        text += "DIR\t" + d + "\n";
    }
    for (const std::string& f : j.Files) {
        text += "FILE\t" + f + "\n";
    }
    return text;
}

// A journal is only acted on when every line is as we write it.
bool parseJournal(const std::string& text, Journal& j) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            return false;
        }
        const std::string key = line.substr(0, tab);
        const std::string value = line.substr(tab + 1);
        if (n == 0) {
            if (key != "VNT-JOURNAL" || (value != "SWAP" && value != "STAGING")) {
                return false;
            }
            j.Swap = value == "SWAP";
        } else if (n == 1) {
            if (key != "VERSION") {
                return false;
            }
            j.Version = value;
        } else if (n == 2) {
            if (key != "TOKEN" || value.size() != 16
                || value.find_first_not_of("0123456789abcdef") != std::string::npos) {
                return false;
            }
            j.Token = value;
        } else if ((key == "DIR" || key == "FILE") && MemberPathProblem(value).empty()) {
            (key == "DIR" ? j.Dirs : j.Files).push_back(value);
        } else {
            return false;
        }
        ++n;
    }
    return n >= 3;
}

bool writeJournal(int root, const std::string& programDir, const Journal& j) {
    if (!plat::WriteFileAtomic(programDir + JournalName, journalText(j))) {
        return false;
    }
    return ::fsync(root) == 0;
}

bool isRegularAt(int dir, const std::string& name) {
    struct stat st { };
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Removes what staging left: the staged files, then the folders it made (deepest first,
// only when empty), then the journal.
void rollBack(int root, const std::string& programDir, const Journal& j) {
    std::string ignored;
    for (size_t i = 0; i < j.Files.size(); ++i) {
        Fd parent = openFolder(root, folderOf(j.Files[i]), false, ignored);
        const std::string staged = stagedLeaf(j.Token, i);
        if (parent && isRegularAt(parent.get(), staged)) {
            ::unlinkat(parent.get(), staged.c_str(), 0);
        }
    }
    for (auto it = j.Dirs.rbegin(); it != j.Dirs.rend(); ++it) {
        Fd parent = openFolder(root, folderOf(*it), false, ignored);
        if (parent) {
            ::unlinkat(parent.get(), leafOf(*it).c_str(), AT_REMOVEDIR);
        }
    }
    ::unlink((programDir + JournalName).c_str());
    ::fsync(root);
}

// Renames the staged files still there over their targets (those already renamed are
// skipped); the count done goes to the hook after each.
bool swapIn(int root, const Journal& j, const TSwapHook& afterSwap, std::string& problem) {
    for (size_t i = 0; i < j.Files.size(); ++i) {
        Fd parent = openFolder(root, folderOf(j.Files[i]), false, problem);
        if (!parent) {
            return false;
        }
        const std::string staged = stagedLeaf(j.Token, i);
        if (isRegularAt(parent.get(), staged)) {
            if (::renameat(parent.get(), staged.c_str(), parent.get(), leafOf(j.Files[i]).c_str())
                != 0) {
                problem = "cannot replace " + j.Files[i] + ": " + std::strerror(errno);
                return false;
            }
            ::fsync(parent.get());
        }
        if (afterSwap && !afterSwap(i + 1)) {
            problem = "stopped during the swap";
            return false;
        }
    }
    return true;
}

bool finishSwap(int root, const std::string& programDir, const Journal& j,
    const TSwapHook& afterSwap, std::string& problem) {
    if (!swapIn(root, j, afterSwap, problem)) {
        return false;
    }
    TConfFiles(programDir).SaveVersion(j.Version);
    ::unlink((programDir + JournalName).c_str());
    ::fsync(root);
    return true;
}

bool readJournal(const std::string& programDir, Journal& j) {
    std::ifstream in(programDir + JournalName, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string text(MaxJournalBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return text.size() <= MaxJournalBytes && parseJournal(text, j);
}

// Whatever an earlier launcher left; the caller holds the lock.
bool recoverLocked(int root, const std::string& programDir) {
    if (::faccessat(root, JournalName, F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    Journal j;
    if (!readJournal(programDir, j)) {
        ::unlink((programDir + JournalName).c_str()); // not ours, or cut short: nothing to act on
        return true;
    }
    std::string problem;
    if (j.Swap) {
        finishSwap(root, programDir, j, {}, problem);
    } else {
        rollBack(root, programDir, j);
    }
    return true;
}

Fd lockProgramFolder(const std::string& programDir, std::string& problem) {
    Fd root(::open(programDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root) {
        problem = "cannot open the program folder: " + std::string(std::strerror(errno));
        return root;
    }
    if (::flock(root.get(), LOCK_EX | LOCK_NB) != 0) {
        problem = "another launcher is installing";
        return Fd();
    }
    return root;
}

std::string newToken() {
    unsigned char bytes[8];
    randombytes_buf(bytes, sizeof bytes);
    return BytesToHex(bytes, sizeof bytes);
}

} // namespace

bool RecoverPendingUpdate(const std::string& programDir) {
    std::string problem;
    const std::string dir
        = programDir.empty() || programDir.back() == '/' ? programDir : programDir + "/";
    Fd root = lockProgramFolder(dir, problem);
    return root && recoverLocked(root.get(), dir);
}

TInstallResult InstallUpdatePackage(const TPackageCheck& package, const std::string& programDirIn,
    const std::atomic<bool>& cancel, const TInstallProgress& progress, std::string& problem,
    const TSwapHook& afterSwap) {
    const std::string programDir
        = programDirIn.empty() || programDirIn.back() == '/' ? programDirIn : programDirIn + "/";
    if (!package.Ok || !package.Members
        || package.Members->Count() != package.Manifest.Entries.size() || sodium_init() < 0) {
        problem = "the package was not checked";
        return TInstallResult::Failed;
    }
    Fd root = lockProgramFolder(programDir, problem);
    if (!root) {
        return TInstallResult::Failed;
    }
    recoverLocked(root.get(), programDir);
    const auto& entries = package.Manifest.Entries;

    // Plan: the folders to make, and no link or folder where a file is to go.
    Journal journal;
    journal.Version = package.Manifest.Version;
    journal.Token = newToken();
    std::set<std::string> planned;
    for (const TUpdateEntry& e : entries) {
        const std::string folder = folderOf(e.Path);
        FolderState state = FolderState::Open;
        Fd parent = openFolder(root.get(), folder, false, problem, &state);
        if (state == FolderState::Missing) {
            // Plan the first missing folder on the way and every one below it.
            for (size_t end = folder.find('/');; end = folder.find('/', end + 1)) {
                const std::string prefix = folder.substr(0, end);
                FolderState at = FolderState::Open;
                openFolder(root.get(), prefix, false, problem, &at);
                if (at == FolderState::Missing && planned.insert(prefix).second) {
                    journal.Dirs.push_back(prefix);
                } else if (at != FolderState::Open && at != FolderState::Missing) {
                    return TInstallResult::Failed;
                }
                if (end == std::string::npos) {
                    break;
                }
            }
            problem.clear();
        } else if (state != FolderState::Open) {
            return TInstallResult::Failed;
        } else {
            struct stat st { };
            if (::fstatat(parent.get(), leafOf(e.Path).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                && !S_ISREG(st.st_mode)) {
                problem = "a link or folder in place of " + e.Path;
                return TInstallResult::Failed;
            }
        }
        journal.Files.push_back(e.Path);
    }
    if (!writeJournal(root.get(), programDir, journal)) {
        problem = "cannot write the install journal";
        ::unlink((programDir + JournalName).c_str());
        return TInstallResult::Failed;
    }

    // Stage.
    int64_t total = 0;
    for (const TUpdateEntry& e : entries) {
        total += e.Size;
    }
    if (progress) {
        progress(TZipProgressKind::TotalSize2Process, {}, total);
    }
    auto fail = [&](TInstallResult result) {
        rollBack(root.get(), programDir, journal);
        return result;
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const TUpdateEntry& e = entries[i];
        if (progress) {
            progress(TZipProgressKind::NewFile, e.Path, e.Size);
        }
        if (cancel.load()) {
            problem = "cancelled";
            return fail(TInstallResult::Cancelled);
        }
        Fd parent = openFolder(root.get(), folderOf(e.Path), true, problem);
        if (!parent) {
            return fail(TInstallResult::Failed);
        }
        // The bytes the check hashed, never the package again.
        if (!package.Members->Place(
                i, parent.get(), stagedLeaf(journal.Token, i), e.Mode, problem)) {
            problem = "cannot stage " + e.Path + ": " + problem;
            return fail(TInstallResult::Failed);
        }
        if (progress) {
            progress(TZipProgressKind::ProgressUpdate, {}, e.Size);
        }
    }

    // Swap: from here on the install goes to its end, now or at the next start.
    journal.Swap = true;
    if (!writeJournal(root.get(), programDir, journal)) {
        problem = "cannot write the install journal";
        return fail(TInstallResult::Failed);
    }
    if (!finishSwap(root.get(), programDir, journal, afterSwap, problem)) {
        return TInstallResult::Failed;
    }
    return TInstallResult::Done;
}
