#pragma once

#include <QString>
#include <QStringView>

#include <string_view>

namespace plat {

// The order in which a file manager sorts names: runs of ASCII digits compare by their
// value (any length, leading zeros ignored), everything else by case-folded code unit.
// Independent of the locale. Negative, 0 or positive.
int NaturalCompare(QStringView a, QStringView b);

// A key whose plain comparison (QString::compare, code unit by code unit) gives the order
// of NaturalCompare: a long list sorts on keys made once instead of folding and reading
// digit runs in every comparison. Names that NaturalCompare holds equal get equal keys.
QString NaturalSortKey(QStringView text);
// The same key of ASCII text held as bytes (as any code page holds it), made without the
// text's own string: a file list keys a hundred thousand names.
QString NaturalSortKeyOfAscii(std::string_view ascii);

} // namespace plat
