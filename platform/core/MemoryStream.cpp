#include "platform/core/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace plat {

void MemoryStream::Seek(int64_t pos) { pos_ = std::clamp<int64_t>(pos, 0, Size()); }

size_t MemoryStream::Read(void* dst, size_t count) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), Remaining()));
    if (n > 0) {
        std::memcpy(dst, bytes_.data() + pos_, n);
        pos_ += static_cast<int64_t>(n);
    }
    return n;
}

void MemoryStream::Write(const void* src, size_t count) {
    if (count == 0) {
        return;
    }
    // What lies inside the buffer is overwritten, the rest appended: growing by resize
    // would zero the new bytes only to copy over them.
    const auto* bytes = static_cast<const char*>(src);
    const size_t pos = static_cast<size_t>(pos_);
    const size_t inside = std::min(count, bytes_.size() - pos);
    if (inside > 0) {
        std::memcpy(bytes_.data() + pos, bytes, inside);
    }
    bytes_.append(bytes + inside, count - inside);
    pos_ = static_cast<int64_t>(pos + count);
}

void MemoryStream::SetSize(int64_t size) {
    bytes_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    pos_ = std::min(pos_, Size());
}

} // namespace plat
