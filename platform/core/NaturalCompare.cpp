#include "platform/core/NaturalCompare.h"

#include <algorithm>

namespace plat {

namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// ASCII folds without the Unicode tables: file lists sort a hundred thousand names.
char16_t Folded(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
        return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
    }
    return c.toCaseFolded().unicode();
}

// Compares the digit runs starting at a[i] and b[j] by value and moves both indexes past them.
int CompareDigitRuns(QStringView a, qsizetype& i, QStringView b, qsizetype& j) {
    while (i < a.size() && a[i] == u'0') {
        ++i;
    }
    while (j < b.size() && b[j] == u'0') {
        ++j;
    }
    const qsizetype ai = i;
    const qsizetype bj = j;
    while (i < a.size() && IsDigit(a[i])) {
        ++i;
    }
    while (j < b.size() && IsDigit(b[j])) {
        ++j;
    }
    const qsizetype alen = i - ai;
    const qsizetype blen = j - bj;
    if (alen != blen) {
        return alen < blen ? -1 : 1;
    }
    for (qsizetype k = 0; k < alen; ++k) {
        if (a[ai + k] != b[bj + k]) {
            return a[ai + k] < b[bj + k] ? -1 : 1;
        }
    }
    return 0;
}

} // namespace

int NaturalCompare(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            if (int c = CompareDigitRuns(a, i, b, j)) {
                return c;
            }
            continue;
        }
        const char16_t ca = Folded(a[i]);
        const char16_t cb = Folded(b[j]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < a.size()) {
        return 1;
    }
    return j < b.size() ? -1 : 0;
}

namespace {

char16_t CodeUnit(QStringView text, qsizetype i) {
    return text[i].unicode();
}
char16_t CodeUnit(std::string_view text, qsizetype i) {
    return static_cast<unsigned char>(text[static_cast<size_t>(i)]);
}

// The key written straight into its string, whose longest form is a digit run of one
// digit for every other character ("1a1a": two units more for each run).
template <class Text> QString SortKeyOf(Text text) {
    const auto size = static_cast<qsizetype>(text.size());
    QString key(2 * size + 2, Qt::Uninitialized);
    QChar* out = key.data();
    for (qsizetype i = 0; i < size;) {
        if (!IsDigit(QChar(CodeUnit(text, i)))) {
            *out++ = QChar(Folded(QChar(CodeUnit(text, i++))));
            continue;
        }
        // A digit run: '0' (it meets other characters as any digit would), its length
        // without leading zeros (a longer number is larger), then those digits.
        while (i < size && CodeUnit(text, i) == u'0') {
            ++i;
        }
        const qsizetype start = i;
        while (i < size && IsDigit(QChar(CodeUnit(text, i)))) {
            ++i;
        }
        *out++ = QChar(u'0');
        *out++ = QChar(char16_t(std::min<qsizetype>(i - start, 0xFFFF)));
        for (qsizetype d = start; d < i; ++d) {
            *out++ = QChar(CodeUnit(text, d));
        }
    }
    key.truncate(out - key.constData());
    return key;
}

} // namespace

QString NaturalSortKey(QStringView text) {
    return SortKeyOf(text);
}

QString NaturalSortKeyOfAscii(std::string_view ascii) {
    return SortKeyOf(ascii);
}

} // namespace plat
