#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Creates a new empty file with a unique name in the folder: the prefix, six random
// characters and ".tmp". Nothing when the prefix holds '/' or the file cannot be created.
std::optional<std::string> CreateTempFileIn(const std::string& folder, std::string_view prefix);

// A second name for an existing file, of the same form as those of CreateTempFileIn, in the
// folder. Nothing when the prefix holds '/' or the file system refuses the link.
std::optional<std::string> LinkTempNameIn(
    const std::string& folder, std::string_view prefix, const std::string& existing);

} // namespace plat
