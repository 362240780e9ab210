#include "platform/core/TempFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <vector>

namespace plat {

bool ValidTempFilePrefix(std::string_view prefix) {
    return prefix.find('/') == std::string_view::npos && prefix.find('\0') == std::string_view::npos;
}

std::optional<TempFile> OpenTempFileIn(const std::string& folder, std::string_view prefix) {
    if (folder.empty() || !ValidTempFilePrefix(prefix)) {
        errno = EINVAL;
        return std::nullopt;
    }
    std::string pattern = folder;
    if (pattern.back() != '/') {
        pattern.push_back('/');
    }
    pattern.append(prefix).append(TempFileRandomLength, 'X').append(TempFileSuffix);
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkostemps(buf.data(), static_cast<int>(TempFileSuffix.size()), O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    return TempFile { std::string(buf.data()), fd };
}

} // namespace plat
