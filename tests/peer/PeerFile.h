#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace peer {

// The content of one file frame, kept in an unnamed temporary file rather than in memory:
// attachments of up to the client's 1 GiB limit come and go in pieces. Written once, then
// only read; whoever holds it shares the same bytes.
class PeerFile {
public:
    // An empty file; nothing when no temporary file can be made.
    static std::shared_ptr<PeerFile> Create();
    static std::shared_ptr<PeerFile> FromBytes(const std::string& bytes);
    ~PeerFile();
    PeerFile(const PeerFile&) = delete;
    PeerFile& operator=(const PeerFile&) = delete;

    bool Append(const char* data, size_t size);
    int64_t Size() const { return size_; }
    // Up to size bytes from offset; how many were read, -1 on an error.
    int64_t ReadAt(int64_t offset, char* data, size_t size) const;
    // The whole content, for the tests' small files.
    std::string Bytes() const;

private:
    explicit PeerFile(int fd);
    int fd_ = -1;
    int64_t size_ = 0;
};

} // namespace peer
