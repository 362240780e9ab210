#pragma once

#include "tests/client/ConfigRecordBytes.h"

#include <cstdint>
#include <string>

// One memo's row of the memo status record, written out by hand: number, place, size and
// whether it is open and minimised.
inline std::string MemoStatusRow(
    int32_t no, int32_t left, int32_t top, int32_t width, int32_t height, bool open, bool mini) {
    using namespace recbytes;
    return Sub(Int(no, "NO") + Int(left, "LEFT") + Int(top, "TOP") + Int(width, "WIDTH")
        + Int(height, "HEIGHT") + Bool(open, "OPEN") + Bool(mini, "MINI"));
}
