#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The longest file-name component the file systems we run on accept.
inline constexpr size_t kMaxPathComponent = 255;

// Turns any name (a host, a user ID, a name from the server) into one file-name component
// that stays where it is joined: '%', '/', '\\', NUL, control characters, DEL and bytes
// that are not UTF-8 become "%XX", and the dots of "." and ".." are encoded, so nothing
// is lost and DecodePathComponent gives the name back. Nothing when the name is empty or
// its encoded form is longer than kMaxPathComponent bytes.
std::optional<std::string> SafePathComponent(std::string_view name);
std::string DecodePathComponent(std::string_view component);

// Length of the well-formed UTF-8 sequence at text[i] (i inside the text), 0 when there is
// none.
size_t Utf8SequenceLength(std::string_view text, size_t i);

// The check every component passes before it touches the file system: not empty, not "."
// or "..", no '/', '\\', NUL or control character, at most kMaxPathComponent bytes.
bool IsSafePathComponent(std::string_view component);

// True when the path, taken lexically ("." and ".." resolved, doubled '/' ignored), is the
// base folder itself or lies below it. Both must be absolute.
bool IsPathInside(std::string_view base, std::string_view path);

// base + "/" + SafePathComponent(name), checked to lie inside base; nothing when the name
// is refused. base may end with '/'.
std::optional<std::string> JoinPathComponent(std::string_view base, std::string_view name);

} // namespace plat
