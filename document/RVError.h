#pragma once

#include <stdexcept>
#include <string>

// An error of the document layer, carrying the system's own message text.
class ERichViewError : public std::runtime_error {
public:
    explicit ERichViewError(const std::string& message)
        : std::runtime_error(message) { }
};

namespace rvmsg {

inline constexpr char SUnicodeOperation[] = "Can't perform Unicode operation";
inline constexpr char SInvalidRvfFormat[] = "Invalid RVF format";
// Messages of our own, for what no other reader refuses: a line of the document would be cut
// by a byte that the format cannot escape there, a block past the format's 2 GB.
inline constexpr char SLineBreakInLine[] = "Line break or zero byte inside an RVF line";
inline constexpr char SBlockTooLarge[] = "Embedded block larger than 2 GB";

} // namespace rvmsg
