#include "platform/core/TempFiles.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace plat {

std::optional<std::string> CreateTempFileIn(const std::string& folder, std::string_view prefix) {
    if (folder.empty() || prefix.find('/') != std::string_view::npos
        || prefix.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string pattern = folder;
    if (pattern.back() != '/') {
        pattern.push_back('/');
    }
    pattern.append(prefix).append("XXXXXX.tmp");
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkostemps(buf.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    close(fd);
    return std::string(buf.data());
}

} // namespace plat
