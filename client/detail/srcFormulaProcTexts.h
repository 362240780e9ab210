#pragma once

#include <QString>

#include <string>
#include <vector>

// "ALIAS" + each number: the variables of an expression's references.
std::vector<std::string> AliasNames(const std::vector<int>& numbers);

// A calculated number as the cells hand it on: '.', up to 15 significant digits.
std::string FormatResultNumber(double value);

// A number as the grid shows it: the user's number format with thousands separators and
// the given decimals.
QString FormatDisplayNumber(double value, int decimals);
