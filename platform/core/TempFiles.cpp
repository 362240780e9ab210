#include "platform/core/TempFiles.h"

#include <cerrno>
#include <cstdlib>
#include <random>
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

std::optional<std::string> LinkTempNameIn(
    const std::string& folder, std::string_view prefix, const std::string& existing) {
    if (!validPrefix(folder, prefix)) {
        return std::nullopt;
    }
    static constexpr char letters[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand random(std::random_device {}());
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = withSlash(folder).append(prefix);
        for (int i = 0; i < 6; ++i) {
            name.push_back(letters[pick(random)]);
        }
        name.append(".tmp");
        if (::link(existing.c_str(), name.c_str()) == 0) {
            return name;
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CreateTempFileIn(const std::string& folder, std::string_view prefix) {
    if (!validPrefix(folder, prefix)) {
        return std::nullopt;
    }
    std::string pattern = withSlash(folder);
    pattern.append(prefix).append("XXXXXX.tmp");
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkstemps(buf.data(), 4);
    if (fd < 0) {
        return std::nullopt;
    }
    close(fd);
    return std::string(buf.data());
}

} // namespace plat
