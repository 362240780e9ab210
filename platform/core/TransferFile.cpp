/*
 * Lets a transfer write its data aside and take its final name in one step, so that a reader of
 * the target sees no half-written file. BeginTransferIn sweeps the folder, then OpenIn makes an
 * unnamed file or falls back to OpenNamedIn; the caller writes through the descriptor and calls
 * Place or PlaceOver, then Close. An empty path_ means the file has no name yet, and placed_ tells
 * the destructor to leave the name alone. An unnamed file must be placed before Close, because its
 * link is made through the open descriptor.
 */
#include "platform/core/TransferFile.h"

#include "platform/core/TempFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <random>
#include <set>

namespace plat {

namespace {

// A named file is locked at once after it is made; a sweep in this process waits for that.
std::mutex namingMutex;
// Guarded by namingMutex. Folders are stored with their slash, so "/a" and "/a/" are one entry.
std::set<std::string> sweptFolders;

// back() needs a folder that is not empty; OpenIn and the sweep turn an empty one away first.
std::string withSlash(std::string folder) {
    if (folder.back() != '/') {
        folder.push_back('/');
    }
    return folder;
}

bool isPatternName(std::string_view name, std::string_view prefix) {
    // The length is compared first, as substr throws when it starts past the end. The prefix "ab"
    // gives 2 + 6 + 4 = 12 characters; the six in the middle may be anything.
    const size_t length = prefix.size() + TempFileRandomLength + TempFileSuffix.size();
    return name.size() == length && name.substr(0, prefix.size()) == prefix
        && name.substr(prefix.size() + TempFileRandomLength) == TempFileSuffix;
}

std::string randomName(std::string_view prefix) {
    static constexpr char Letters[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random { std::random_device {}() };
    // Both bounds are included: 62 letters and the closing NUL make sizeof 63, so the last index
    // is 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof Letters - 2);
    std::string name(prefix);
    for (size_t i = 0; i < TempFileRandomLength; ++i) {
        name.push_back(Letters[pick(random)]);
    }
    return name.append(TempFileSuffix);
}

} // namespace

TransferFile::TransferFile(int fd, std::string folder, std::string prefix, std::string path)
    : fd_(fd)
    , folder_(std::move(folder))
    , prefix_(std::move(prefix))
    , path_(std::move(path)) { }

TransferFile::TransferFile(TransferFile&& other) noexcept
    : fd_(other.fd_)
    , folder_(std::move(other.folder_))
    , prefix_(std::move(other.prefix_))
    , path_(std::move(other.path_))
    , placed_(other.placed_) {
    // The source must neither close the descriptor nor unlink the name when it is destroyed; both
    // now belong to the new object.
    other.fd_ = -1;
    other.path_.clear();
    other.placed_ = true;
}

TransferFile::~TransferFile() {
    if (!placed_ && !path_.empty()) {
        ::unlink(path_.c_str());
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<TransferFile> TransferFile::OpenIn(const std::string& folder, std::string_view prefix) {
    if (folder.empty() || !ValidTempFilePrefix(prefix)) {
        errno = EINVAL;
        return std::nullopt;
    }
    // The unnamed file takes its name through /proc; without it, the named kind.
    if (::access("/proc/self/fd", X_OK) == 0) {
        // O_EXCL is left out on purpose: with O_TMPFILE it would forbid the later linkat.
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return TransferFile(fd, withSlash(folder), std::string(prefix), {});
        }
        // These errors say that the kernel or the file system has no O_TMPFILE. Others, such as a
        // missing permission, go back to the caller in errno.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return std::nullopt;
        }
    }
    return OpenNamedIn(folder, prefix);
}

std::optional<TransferFile> TransferFile::OpenNamedIn(
    const std::string& folder, std::string_view prefix) {
    // Held from the making of the file to its lock: a sweep on another thread could otherwise lock
    // it in between and remove it.
    const std::lock_guard lock(namingMutex);
    auto file = OpenTempFileIn(folder, prefix);
    if (!file) {
        return std::nullopt;
    }
    if (::flock(file->fd, LOCK_EX | LOCK_NB) != 0) {
        // unlink and close may change errno, and the caller is to learn why the lock failed.
        const int error = errno;
        ::unlink(file->path.c_str());
        ::close(file->fd);
        errno = error;
        return std::nullopt;
    }
    return TransferFile(file->fd, withSlash(folder), std::string(prefix), std::move(file->path));
}

bool TransferFile::Place(const std::string& target) {
    if (path_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        // AT_SYMLINK_FOLLOW leads from the /proc entry to the open file itself. linkat never
        // replaces a name, so a taken target gives EEXIST.
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            placed_ = true;
            return true;
        }
        // A file is there to be replaced: a name of the pattern first, then over the old one
        // in one step.
        if (errno != EEXIST || !Name()) {
            return false;
        }
    }
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        return false;
    }
    placed_ = true;
    return true;
}

bool TransferFile::PlaceOver(const std::string& target, const std::function<bool(const std::string&)>& retire) {
    struct stat st { };
    // lstat does not follow links, so a dangling link at the target also goes through retire.
    if (::lstat(target.c_str(), &st) != 0) {
        return Place(target);
    }
    // Whatever can still fail (a full disk told late, no room for a name) fails while the
    // old file is untouched.
    if (::fsync(fd_) != 0 || (path_.empty() && !Name())) {
        return false;
    }
    if (!retire(target)) {
        return false;
    }
    // The file has a name by now, so Place goes straight to the rename.
    return Place(target);
}

bool TransferFile::Name() {
    // Locked before it is linked, so the name is never visible without its lock, not even to a
    // sweep in another process.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (;;) {
        std::string name = folder_ + randomName(prefix_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            path_ = std::move(name);
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
}

bool TransferFile::Close() {
    const int fd = fd_;
    // Cleared before the close, so the destructor does not close the number again, even after an
    // error. A second call returns true.
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
}

void SweepStaleTransferFiles(const std::string& folder, std::string_view prefix) {
    // An empty prefix would match every ten-character name that ends in the suffix, whoever made
    // it.
    if (folder.empty() || prefix.empty() || !ValidTempFilePrefix(prefix)) {
        return;
    }
    const std::lock_guard lock(namingMutex);
    if (!sweptFolders.insert(withSlash(folder)).second) {
        return;
    }
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return;
    }
    // From here the stream owns dirFd and closedir closes it; only a failed fdopendir leaves that
    // to this function.
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!isPatternName(name, prefix)) {
            continue;
        }
        // O_NOFOLLOW passes over links, and O_NONBLOCK keeps a pipe with a matching name from
        // blocking the sweep.
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat st { };
        // Unlocked: its writer is gone. The lock is kept until the name is gone.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

std::optional<TransferFile> BeginTransferIn(const std::string& folder, std::string_view prefix) {
    SweepStaleTransferFiles(folder, prefix);
    return TransferFile::OpenIn(folder, prefix);
}

} // namespace plat
