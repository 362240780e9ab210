/*
 * Keeps bytes in a temporary file that has no name any more, so closing the descriptor in the
 * destructor is what frees it. Append writes at the tracked size and moves it on; ReadAt works by
 * offset and leaves no shared file position behind, and Bytes loops over it.
 */
#include "tests/peer/PeerFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace peer {

std::shared_ptr<PeerFile> PeerFile::Create() {
    // mkostemp replaces the six X in place, so the string must be writable and holds the real name
    // afterwards.
    std::string path = (std::filesystem::temp_directory_path() / "quov-peer-file-XXXXXX").string();
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    // Gone from the folder at once: the file lives as long as its last holder.
    ::unlink(path.c_str());
    return std::shared_ptr<PeerFile>(new PeerFile(fd));
}

std::shared_ptr<PeerFile> PeerFile::FromBytes(const std::string& bytes) {
    auto file = Create();
    if (file && !file->Append(bytes.data(), bytes.size())) {
        return nullptr;
    }
    return file;
}

PeerFile::PeerFile(int fd)
    : fd_(fd) { }

PeerFile::~PeerFile() {
    ::close(fd_);
}

bool PeerFile::Append(const char* data, size_t size) {
    while (size > 0) {
        // A write may take fewer bytes than asked, so the loop goes on with the rest. After a
        // failure size_ still counts what was written.
        const ssize_t n = ::pwrite(fd_, data, size, size_);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        size_ += n;
    }
    return true;
}

int64_t PeerFile::ReadAt(int64_t offset, char* data, size_t size) const {
    if (offset < 0 || offset >= size_) {
        return 0;
    }
    // Cut to what the file holds: with 10 bytes, 4 asked at offset 8 become 2.
    const auto n
        = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), size_ - offset));
    return ::pread(fd_, data, n, offset);
}

std::string PeerFile::Bytes() const {
    std::string bytes(static_cast<size_t>(size_), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const int64_t n
            = ReadAt(static_cast<int64_t>(done), bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            bytes.resize(done);
            break;
        }
        done += static_cast<size_t>(n);
    }
    return bytes;
}

} // namespace peer
