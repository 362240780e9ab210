#pragma once

#include <QString>

#include <string>

// A calculated number as the cells hand it on: '.', up to 15 significant digits.
std::string FormatResultNumber(double value);

// A number as the grid shows it: the user's number format with thousands separators and
// the given decimals.
QString FormatDisplayNumber(double value, int decimals);
