#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// An error of the property stream. The message is the system's own text; Original()
// keeps the message as first raised when "Error reading ..." wraps it.
class EFilerError : public std::runtime_error {
public:
    explicit EFilerError(const std::string& message)
        : std::runtime_error(message)
        , original_(message) { }
    EFilerError(const std::string& message, std::string original)
        : std::runtime_error(message)
        , original_(std::move(original)) { }

    const std::string& Original() const { return original_; }

private:
    std::string original_;
};

namespace filermsg {

inline constexpr std::string_view SReadError = "Stream read error";
inline constexpr std::string_view SWriteError = "Stream write error";
inline constexpr std::string_view SInvalidPropertyValue = "Invalid property value";
inline constexpr std::string_view SInvalidStreamFormat = "Invalid stream format";
inline constexpr std::string_view SInvalidPropertyPath = "Invalid property path";
inline constexpr std::string_view SReadOnlyProperty = "Property is read-only";
// A message of our own, for what no other reader refuses: streams nested deeper than any
// stored object.
inline constexpr std::string_view STooDeep = "Stream nesting too deep";

std::string UnknownProperty(std::string_view name); // "Property %s does not exist"
std::string ClassNotFound(std::string_view name); // "Class %s not found"
std::string AncestorNotFound(std::string_view name); // "Ancestor for '%s' not found"
// "Error reading %s%s%s: %s"
std::string ErrorReading(
    std::string_view object, std::string_view property, std::string_view message);

} // namespace filermsg

[[noreturn]] inline void RaiseFilerError(std::string_view message) {
    throw EFilerError(std::string(message));
}
