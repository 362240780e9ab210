/*
 * Builds the message texts that carry names, by joining the caller's names with fixed wording.
 * Each function returns a new string and throws nothing itself, so raising the error is left to
 * the caller.
 */
#include "document/FilerError.h"

namespace filermsg {

std::string UnknownProperty(std::string_view name) {
    return "Property " + std::string(name) + " does not exist";
}

std::string ClassNotFound(std::string_view name) {
    return "Class " + std::string(name) + " not found";
}

std::string AncestorNotFound(std::string_view name) {
    return "Ancestor for '" + std::string(name) + "' not found";
}

std::string ErrorReading(
    std::string_view object, std::string_view property, std::string_view message) {
    return "Error reading " + std::string(object) + "." + std::string(property) + ": "
        + std::string(message);
}

} // namespace filermsg
