#include "platform/core/AtomicFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace plat {

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The process umask, read without changing it (umask(2) would race other threads).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            unsigned mask = 0;
            status >> std::oct >> mask;
            return static_cast<mode_t>(mask);
        }
    }
    return 022;
}

mode_t ModeFor(const std::string& path) {
    struct stat st { };
    if (stat(path.c_str(), &st) == 0) {
        return st.st_mode & 07777;
    }
    return 0666 & ~CurrentUmask();
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The one temporary file of a target: "." + name + ".writing" beside it. Its writer holds a
// lock on it until the rename, so a file of that name without a lock was left by a write that
// was killed, and the next write of the same target takes it over: leftovers never pile up,
// and no other file is touched.
std::string TempPathFor(const std::string& folder, const std::string& name) {
    constexpr size_t suffix = 9; // "." and ".writing"
    return folder + "/." + name.substr(0, NAME_MAX - suffix) + ".writing";
}

// Opens and locks the temporary file; -1 when it cannot be had within the wait.
int LockTemp(const std::string& temp) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        const int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == ELOOP && unlink(temp.c_str()) == 0) {
            continue; // a link under our name is not ours to follow
        }
        if (fd < 0) {
            return -1;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The writer before us may have renamed the file away, or someone linked another
            // file under the name: take only the file the name holds now, and only our own.
            struct stat byFd { };
            struct stat byName { };
            if (fstat(fd, &byFd) == 0 && lstat(temp.c_str(), &byName) == 0
                && byFd.st_dev == byName.st_dev && byFd.st_ino == byName.st_ino) {
                if (byFd.st_nlink == 1 && S_ISREG(byFd.st_mode)) {
                    return fd;
                }
                unlink(temp.c_str());
            }
        } else if (errno != EWOULDBLOCK) {
            close(fd);
            return -1;
        }
        close(fd);
        if (Clock::now() >= giveUp) {
            return -1;
        }
        // Another write of the same target is under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
    if (path.empty() || path.back() == '/') {
        errno = EINVAL;
        return false;
    }
    const std::string folder = FolderOf(path);
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string temp = TempPathFor(folder, name);
    const int fd = LockTemp(temp);
    if (fd < 0) {
        return false;
    }
    const bool written = ftruncate(fd, 0) == 0 && WriteAll(fd, bytes)
        && fchmod(fd, ModeFor(path)) == 0 && fsync(fd) == 0;
    // Renamed while still locked, so no other writer can take the file in between.
    const bool renamed = written && std::rename(temp.c_str(), path.c_str()) == 0;
    // The clean-up must not hide why the write failed.
    int failure = renamed ? 0 : errno;
    if (!renamed) {
        unlink(temp.c_str());
    }
    if (close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure != 0) {
        errno = failure;
        return false;
    }
    // Make the rename itself durable; the file is already in place if this fails.
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

} // namespace plat
