#include "client/session/srcFormulaRules.h"

#include "platform/core/AnsiCodec.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// A leading '+' goes, but not before a '-'.
std::optional<std::string_view> WithoutPlus(std::string_view value) {
    if (!value.empty() && value.front() == '+') {
        value.remove_prefix(1);
        if (!value.empty() && value.front() == '-') {
            return std::nullopt;
        }
    }
    return value;
}

// The whole text as a number of type T in the C format.
template <class T> std::optional<T> WholeNumberOf(std::string_view text) {
    const auto value = WithoutPlus(text);
    if (!value) {
        return std::nullopt;
    }
    T number = 0;
    const char* end = value->data() + value->size();
    const auto [ptr, ec] = std::from_chars(value->data(), end, number);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return number;
}

std::optional<int32_t> Int32Of(std::string_view value) {
    return WholeNumberOf<int32_t>(value);
}

// In the user's number format. The decimal separator only: "1,000" would be stored and later
// read as 1.
std::optional<double> LocaleFloatOf(std::string_view value) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double number = locale.toDouble(plat::AnsiCodec::ToUnicode(value), &ok);
    if (!ok || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<double> PointFloatOf(std::string_view value) {
    const auto number = WholeNumberOf<double>(value);
    return number && std::isfinite(*number) ? number : std::nullopt;
}

} // namespace

std::string MakeFieldRef(std::string_view name) {
    std::string ref = "${";
    ref += name;
    ref += '}';
    return ref;
}

std::string ReplaceFieldRefs(std::string_view formula, const TFieldRefLookup& lookup) {
    std::string result;
    result.reserve(formula.size());
    int32_t number = 0;
    size_t pos = 0;
    while (pos < formula.size()) {
        if (formula.compare(pos, 2, "${") != 0) {
            result += formula[pos];
            ++pos;
            continue;
        }
        const size_t nameStart = pos + 2;
        const size_t close = std::min(formula.find('}', nameStart), formula.size());
        const std::string name(formula.substr(nameStart, close - nameStart));
        if (!name.empty()) {
            if (lookup) {
                lookup(name, number);
            }
            result += "ALIAS" + std::to_string(number);
        }
        pos = close + 1;
    }
    return result;
}

bool ValidateFieldValue(int kind, std::string_view value, std::string& message) {
    message.clear();
    if (value.empty()) {
        return true;
    }
    switch (kind) {
    case 0:
        if (!Int32Of(value)) {
            message = "Not Integer number (ex: 50)";
            return false;
        }
        return true;
    case 1:
        if (!LocaleFloatOf(value)) {
            message = "Not Floating point type numer (ex: 20.50)";
            return false;
        }
        return true;
    case 2:
        // The grid joins the values of a row with ";" when it saves them.
        if (value.find(';') != std::string_view::npos) {
            message = "Cannot use \";\"";
            return false;
        }
        return true;
    case 3:
        message = "Cannot modify";
        return false;
    default:
        return true;
    }
}

double FormulaSetDefault(double first, double second) {
    return first != 0 ? first : second;
}

bool ReadFieldNumber(int kind, std::string_view text, double& value) {
    value = 0;
    if (text.empty()) {
        return true;
    }
    std::optional<double> number;
    switch (kind) {
    case 0:
        if (const auto integer = Int32Of(text)) {
            number = *integer;
        }
        break;
    case 1:
        number = PointFloatOf(text);
        if (!number) {
            number = LocaleFloatOf(text);
        }
        break;
    case 3:
        number = PointFloatOf(text);
        break;
    default:
        break;
    }
    if (number) {
        value = *number;
    }
    return number.has_value();
}
