#include "launcher/CheckedMembers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A member this large gets a file of its own, to be linked into place; smaller ones cost
// little to copy. The limit keeps the descriptors held between check and install few.
constexpr int64_t OwnFileSize = int64_t(64) << 10;
constexpr size_t MaxOwnFiles = 128;
constexpr size_t CopyPiece = size_t(1) << 20;

bool writeAllAt(int fd, const char* data, size_t size, int64_t at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

} // namespace

TCheckedMembers::TCheckedMembers(std::string folder)
    : folder_(std::move(folder)) { }

TCheckedMembers::~TCheckedMembers() {
    for (const int fd : files_) {
        ::close(fd);
    }
}

int TCheckedMembers::makeFile(std::string& problem) const {
    // Unnamed from the start where the filesystem allows; else named for an instant in the
    // system's temporary folder.
    int fd = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::error_code ec;
        std::string name = (std::filesystem::temp_directory_path(ec) / "vnt-check-XXXXXX").string();
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::unlink(name.c_str());
        }
    }
    if (fd < 0) {
        problem = std::string("cannot keep the checked files: ") + std::strerror(errno);
    }
    return fd;
}

bool TCheckedMembers::Begin(int64_t size, std::string& problem) {
    Member m;
    m.Size = size;
    const bool own = size >= OwnFileSize && own_ < MaxOwnFiles;
    if (own || shared_ < 0) {
        const int fd = makeFile(problem);
        if (fd < 0) {
            return false;
        }
        files_.push_back(fd);
        if (!own) {
            shared_ = fd;
        }
        m.Fd = fd;
    } else {
        m.Fd = shared_;
    }
    m.Own = own;
    own_ += own ? 1 : 0;
    m.Offset = own ? 0 : sharedEnd_;
    members_.push_back(m);
    return true;
}

bool TCheckedMembers::Add(const char* data, size_t size, std::string& problem) {
    Member& m = members_.back();
    const int64_t at = m.Own ? ::lseek(m.Fd, 0, SEEK_END) : sharedEnd_;
    if (at < 0 || !writeAllAt(m.Fd, data, size, at)) {
        problem = std::string("cannot keep the checked files: ") + std::strerror(errno);
        return false;
    }
    if (!m.Own) {
        sharedEnd_ += static_cast<int64_t>(size);
    }
    return true;
}

void TCheckedMembers::End() {
    const Member& m = members_.back();
    ::sync_file_range(m.Fd, m.Offset, m.Size, SYNC_FILE_RANGE_WRITE);
}

bool TCheckedMembers::copyTo(const Member& m, int out, std::string& problem) const {
    loff_t from = m.Offset;
    int64_t left = m.Size;
    // In the kernel where it can (a reflink on some filesystems); else through a buffer.
    while (left > 0) {
        const ssize_t n
            = ::copy_file_range(m.Fd, &from, out, nullptr, static_cast<size_t>(left), 0);
        if (n <= 0) {
            break;
        }
        left -= n;
    }
    std::unique_ptr<char[]> buffer;
    while (left > 0) {
        if (!buffer) {
            buffer.reset(new char[CopyPiece]);
        }
        const ssize_t n = ::pread(
            m.Fd, buffer.get(), static_cast<size_t>(std::min<int64_t>(left, CopyPiece)), from);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0 || !writeAllAt(out, buffer.get(), static_cast<size_t>(n), m.Size - left)) {
            problem = n == 0 ? "checked file cut short" : std::strerror(errno);
            return false;
        }
        from += n;
        left -= n;
    }
    return true;
}

bool TCheckedMembers::Place(
    size_t i, int dir, const std::string& name, int mode, std::string& problem) {
    Member& m = members_.at(i);
    if (m.Own && !m.Placed) {
        char path[40];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", m.Fd);
        if (::fchmod(m.Fd, static_cast<mode_t>(mode)) == 0 && ::fsync(m.Fd) == 0
            && ::linkat(AT_FDCWD, path, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m.Placed = true; // a second install copies: the inode is a program file now
            return true;
        }
    }
    const int out
        = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        problem = std::strerror(errno);
        return false;
    }
    bool ok = copyTo(m, out, problem);
    if (ok && (::fchmod(out, static_cast<mode_t>(mode)) != 0 || ::fsync(out) != 0)) {
        problem = std::strerror(errno);
        ok = false;
    }
    ::close(out);
    return ok;
}
