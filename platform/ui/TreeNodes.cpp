/*
 * Compares two texts while ignoring ASCII case, with a byte and a QString overload that share one
 * upper-casing template.
 */
#include "platform/ui/TreeNodes.h"

namespace plat {

namespace {

template <class Char> Char UpperAscii(Char c) {
    return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

} // namespace

bool SameTextAscii(std::string_view a, std::string_view b) {
    // The four-iterator std::equal makes texts of different length unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

bool SameTextAscii(const QString& a, const QString& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](QChar x, QChar y) { return UpperAscii(x.unicode()) == UpperAscii(y.unicode()); });
}

} // namespace plat
