#pragma once

#include <string>
#include <vector>

// The lines a pane, memo, journal or list shows, in order, so that one assertion compares
// them all.
using Lines = std::vector<std::string>;
