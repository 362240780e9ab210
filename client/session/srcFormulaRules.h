#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The text rules of formula fields: field references, the value check by field kind and
// the evaluator's extra function "SetDefault".

// Resolves a referenced name to its number. The number holds the previous reference's
// number on entry (0 for the first) and keeps it when the lookup does not set it.
using TFieldRefLookup = std::function<void(const std::string& name, int32_t& number)>;

// "${" + name + "}".
std::string MakeFieldRef(std::string_view name);

// Each "${name}" becomes "ALIAS" + the looked-up number; "${}" vanishes; an unterminated
// reference runs to the end of the text. Without a lookup every reference keeps the
// previous number.
std::string ReplaceFieldRefs(std::string_view formula, const TFieldRefLookup& lookup);

// The value check of a field kind (0 integer, 1 floating-point in the user's number
// format, 2 text, 3 calculation). An empty value passes every kind. message is emptied
// first and holds the reason when the value is refused.
bool ValidateFieldValue(int kind, std::string_view value, std::string& message);

// The number a value of a field kind holds: an integer as ValidateFieldValue accepts it, a
// floating-point number with '.' or as ValidateFieldValue accepts it, a calculated value
// with '.'; an empty text is 0. False for text fields and for what is not a number of its
// kind (value 0 then).
bool ReadFieldNumber(int kind, std::string_view text, double& value);

// "SetDefault"(first, second): first unless it is zero.
double FormulaSetDefault(double first, double second);
