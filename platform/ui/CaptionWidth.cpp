#include "platform/ui/CaptionWidth.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <cmath>

namespace plat {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

bool SameButDigits(const QString& a, const QString& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && !(isAsciiDigit(a[i]) && isAsciiDigit(b[i]))) {
            return false;
        }
    }
    return true;
}

bool DigitsOfOneWidth(const QFont& font) {
    // Unrounded: digits of 6.6 pixels each are as wide as each other, but not whole pixels.
    const QFontMetricsF metrics(font);
    const QString digits = QStringLiteral("0123456789");
    const qreal width = metrics.horizontalAdvance(digits[0]);
    for (QChar digit : digits) {
        if (metrics.horizontalAdvance(digit) != width) {
            return false;
        }
    }
    // A font that kerns pairs of digits makes a number's width depend on its digits.
    return std::abs(metrics.horizontalAdvance(digits) - width * qreal(digits.size())) < 1e-3;
}

} // namespace plat
