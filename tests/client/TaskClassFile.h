#pragma once

#include "tests/client/ConfigRecordBytes.h"

#include <cstdint>
#include <string>
#include <vector>

// The task class file as the server sends it, for the tests of its refresh.
namespace classfile {

// DOS date-times: 2023-01-02 03:04:06 and 2024-03-15 10:20:30.
inline constexpr int32_t kOldAge = 0x56221883;
inline constexpr int32_t kServerAge = 0x586F528F;

// No field groups, the named classes with their other texts empty, no third part.
inline std::string ClassRecord(const std::vector<std::string>& names) {
    using namespace recbytes;
    std::string classes = Int(int32_t(names.size()), "CNT");
    for (const std::string& name : names) {
        classes += Str(name) + Str("") + Str("") + Str("");
    }
    return Sub(Int(0, "CNT")) + Sub(classes) + Sub(Int(0));
}

} // namespace classfile
