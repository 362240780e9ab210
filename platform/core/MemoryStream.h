#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// A byte buffer with a read/write position, standing in for the class library's
// memory stream. Writes at the position overwrite and extend; reads never pass the end.
class MemoryStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

    const std::string& Bytes() const { return bytes_; }
    // Replaces the content and rewinds.
    void SetBytes(std::string bytes) {
        bytes_ = std::move(bytes);
        pos_ = 0;
    }

    int64_t Size() const { return static_cast<int64_t>(bytes_.size()); }
    int64_t Position() const { return pos_; }
    // Clamped to 0..Size().
    void Seek(int64_t pos);
    void Rewind() { pos_ = 0; }
    void SeekEnd() { pos_ = Size(); }
    int64_t Remaining() const { return Size() - pos_; }

    // Copies up to count bytes from the position; returns how many were copied.
    size_t Read(void* dst, size_t count);
    void Write(const void* src, size_t count);
    void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
    // Room for size bytes in all: writes up to it then never copy what the buffer holds.
    void Reserve(int64_t size) { bytes_.reserve(static_cast<size_t>(std::max<int64_t>(size, 0))); }
    // Cuts or zero-extends the buffer; the position stays within it.
    void SetSize(int64_t size);
    void Clear() {
        bytes_.clear();
        pos_ = 0;
    }

private:
    std::string bytes_;
    int64_t pos_ = 0;
};

} // namespace plat
