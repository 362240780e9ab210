#include "platform/core/NaturalCompare.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Sorting on keys must give the order of the comparison itself, ties included.
TEST(NaturalSortKey, OrdersAsNaturalCompare) {
    const QStringList names = { "a9", "a10", "B1", "A1", "a1", "file2.txt", "file10.txt", "x007",
        "x7", "x08", "x1y2", "x1y10", "abc", "abcd", "", "a", "9", "10", "1", "0", "00", "a0",
        "a00b", "a/1", "a:1", "a 1", "a_1", "a~", "99999999999999999999", "100000000000000000000",
        QStringLiteral("\u00E9t\u00E9"), QStringLiteral("\u00C9T\u00C9"), "Z", "z9", "z09x" };
    for (const QString& a : names) {
        for (const QString& b : names) {
            EXPECT_EQ(Sign(plat::NaturalSortKey(a).compare(plat::NaturalSortKey(b))),
                Sign(plat::NaturalCompare(a, b)))
                << a.toStdString() << " : " << b.toStdString();
        }
    }
}

// ASCII text keyed from its bytes gets the key of the same text as a string.
TEST(NaturalSortKey, AsciiBytesKeyAsTheirText) {
    const char* names[] = { "", "a", "A1", "a10b", "file2.txt", "x007", "00", "a00b", "1a1a1a", "7",
        "99999999999999999999", "Z~ 9_", "0x0" };
    for (const char* name : names) {
        EXPECT_EQ(
            plat::NaturalSortKeyOfAscii(name), plat::NaturalSortKey(QString::fromLatin1(name)))
            << name;
    }
}

} // namespace
