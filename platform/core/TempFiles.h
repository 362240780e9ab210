#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// A temporary file's name: the prefix, TempFileRandomLength random characters, TempFileSuffix.
inline constexpr size_t TempFileRandomLength = 6;
inline constexpr std::string_view TempFileSuffix = ".tmp";

// A prefix that stays inside the folder and inside one name: no '/' and no NUL.
bool ValidTempFilePrefix(std::string_view prefix);

struct TempFile {
    std::string path;
    int fd = -1;
};
// Creates a new empty file with a unique name in the folder, left open for reading and
// writing (closed on exec): no second open by name. Nothing (errno set) when the folder is
// empty, the prefix not valid or the file cannot be created.
std::optional<TempFile> OpenTempFileIn(const std::string& folder, std::string_view prefix);

} // namespace plat
