#pragma once

#include <string>

namespace plat {

// Moves a file or folder to the user's freedesktop trash. When that fails the item stays
// where it is (it is never deleted for good instead), false is returned and, when asked,
// error receives a line saying why.
bool MoveToTrash(const std::string& path, std::string* error = nullptr);

} // namespace plat
