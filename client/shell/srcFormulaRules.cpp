#include "client/shell/srcFormulaRules.h"

#include "platform/core/AnsiCodec.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

bool IsInt32Text(std::string_view value) {
    if (!value.empty() && value.front() == '+') {
        value.remove_prefix(1);
        if (!value.empty() && value.front() == '-') {
            return false;
        }
    }
    int32_t number = 0;
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, number);
    return ec == std::errc() && ptr == end;
}

bool IsFloatText(std::string_view value) {
    // The system's decimal separator only: "1,000" would be stored and later read as 1.
    QLocale locale = QLocale::system();
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double number = locale.toDouble(plat::AnsiCodec::ToUnicode(value), &ok);
    return ok && std::isfinite(number);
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
        if (!IsInt32Text(value)) {
            message = "Not Integer number (ex: 50)";
            return false;
        }
        return true;
    case 1:
        if (!IsFloatText(value)) {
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
