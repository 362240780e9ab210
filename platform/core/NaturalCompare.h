#pragma once

#include <QString>
#include <QStringView>

namespace plat {

// The order in which a file manager sorts names: runs of ASCII digits compare by their
// value (any length, leading zeros ignored), everything else by case-folded code unit.
// Independent of the locale. Negative, 0 or positive.
int NaturalCompare(QStringView a, QStringView b);

// A key whose plain comparison (QString::compare, code unit by code unit) gives the order
// of NaturalCompare: a long list sorts on keys made once instead of folding and reading
// digit runs in every comparison. Names that NaturalCompare holds equal get equal keys.
QString NaturalSortKey(QStringView text);

} // namespace plat
