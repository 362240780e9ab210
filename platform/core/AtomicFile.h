#pragma once

#include <string>
#include <string_view>

namespace plat {

// Replaces the file at path with bytes: the temporary file "." + name + ".writing" in the
// same folder is written, flushed to disk and renamed over the target, so readers see the old
// file or the new one, never a half-written one. Writes of the same target take turns; one
// that was killed leaves its temporary file, which the next write of that target takes over.
// An existing file keeps its permissions. False on any error, with errno saying which, and
// then nothing is left behind.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

} // namespace plat
