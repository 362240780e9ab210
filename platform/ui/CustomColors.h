#pragma once

#include <string>

namespace plat {

// The colour dialog's custom colours as "#rrggbb" texts, for the layers that have no dialog
// (the configuration files keep them between runs). GUI thread.
int CustomColorCount();
std::string CustomColorName(int index);
// A text that names no colour changes nothing.
void SetCustomColorName(int index, const std::string& name);

} // namespace plat
