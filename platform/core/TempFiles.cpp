#include "platform/core/TempFiles.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

bool validPrefix(const std::string& folder, std::string_view prefix) {
    return !folder.empty() && prefix.find('/') == std::string_view::npos
        && prefix.find('\0') == std::string_view::npos;
}

std::string withSlash(const std::string& folder) {
    return folder.back() == '/' ? folder : folder + '/';
}

} // namespace

std::optional<TempFile> OpenTempFileIn(const std::string& folder, std::string_view prefix) {
    if (!validPrefix(folder, prefix)) {
        return std::nullopt;
    }
    std::string pattern = withSlash(folder);
    pattern.append(prefix).append("XXXXXX.tmp");
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkostemps(buf.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    return TempFile { std::string(buf.data()), fd };
}

std::optional<std::string> CreateTempFileIn(const std::string& folder, std::string_view prefix) {
    auto file = OpenTempFileIn(folder, prefix);
    if (!file) {
        return std::nullopt;
    }
    close(file->fd);
    return std::move(file->path);
}

} // namespace plat
