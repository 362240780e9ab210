#pragma once

#include "document/RVFReader.h"

#include <string>
#include <vector>

// What a read that succeeded skipped or repaired, one sentence each, for the person to know
// before saving over the file; empty when the document was read whole. A conversion that
// loses nothing (single-byte text into a UTF-16 style) is no repair.
std::vector<std::string> RvfReadRepairs(const TRVFReadStatus& status);
