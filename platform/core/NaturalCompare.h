#pragma once

#include <QStringView>

namespace plat {

// The order in which a file manager sorts names: runs of ASCII digits compare by their
// value (any length, leading zeros ignored), everything else by case-folded code unit.
// Independent of the locale. Negative, 0 or positive.
int NaturalCompare(QStringView a, QStringView b);

} // namespace plat
