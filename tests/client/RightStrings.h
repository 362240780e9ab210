#pragma once

#include "foundation/TaskRights.h"

#include <string>

// Rights strings with one right set, as the property and tree tests give containers.
namespace rightstest {

inline const std::string Manage = SetRight(NoRights, trTM, true);
inline const std::string ReadOnly = SetRight(NoRights, trIR, true);

} // namespace rightstest
