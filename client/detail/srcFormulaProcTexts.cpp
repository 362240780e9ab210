#include "client/detail/srcFormulaProcTexts.h"

#include <QLocale>

#include <charconv>

std::string FormatResultNumber(double value) {
    if (value == 0) {
        return "0"; // also for -0
    }
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, result.ptr);
}

QString FormatDisplayNumber(double value, int decimals) {
    // Thousands separators always, also where the locale (C) would leave them out.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    const QString text = locale.toString(value, 'f', decimals);
    // A value that rounds to zero shows no sign.
    const QString zero = locale.toString(0.0, 'f', decimals);
    return text == locale.negativeSign() + zero ? zero : text;
}

std::vector<std::string> AliasNames(const std::vector<int>& numbers) {
    std::vector<std::string> names;
    names.reserve(numbers.size());
    for (int number : numbers) {
        names.push_back("ALIAS" + std::to_string(number));
    }
    return names;
}
