#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Creates a new empty file with a unique name in the folder: the prefix, six random
// characters and ".tmp". Nothing when the prefix holds '/' or the file cannot be created.
std::optional<std::string> CreateTempFileIn(const std::string& folder, std::string_view prefix);

} // namespace plat
