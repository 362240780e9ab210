#pragma once

class QFont;
class QString;

namespace plat {

// Whether two captions differ only in ASCII digits standing in the same places: a group's
// "(12/40)" that becomes "(13/40)".
bool SameButDigits(const QString& a, const QString& b);

// Whether every ASCII digit is as wide as every other in the font, also side by side: then
// captions that differ only in digits, place by place, are as wide as each other.
bool DigitsOfOneWidth(const QFont& font);

} // namespace plat
