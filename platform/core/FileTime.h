#pragma once

#include "platform/core/DateTime.h"

#include <cstdint>
#include <ctime>
#include <optional>

namespace plat {

// A file time as the Windows programs exchange it: 100-nanosecond steps since
// 1601-01-01 UTC, kept as two 32-bit halves because that is how records carry it.
struct FileTime {
    uint32_t low = 0;
    uint32_t high = 0;

    constexpr uint64_t Value() const { return (uint64_t(high) << 32) | low; }
    static constexpr FileTime FromValue(uint64_t v) {
        return FileTime { static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32) };
    }
    friend constexpr bool operator==(FileTime a, FileTime b) = default;
};

// Nothing for instants before 1601 or after 9999.
std::optional<FileTime> FileTimeFromTimespec(const timespec& ts);
std::optional<timespec> FileTimeToTimespec(FileTime ft);

// UTC file time <-> local date-time through the C library's time zone (TZ), to the
// millisecond. Nothing when the instant lies outside the years 1601..9999.
std::optional<TDateTime> FileTimeToLocal(FileTime ft);
std::optional<FileTime> LocalToFileTime(TDateTime value);

// The DOS (FAT) date-time: a local date-time in 32 bits, date in the high half
// (years 1980..2107), time in the low half in 2-second steps (odd seconds round down).
std::optional<TDateTime> DosDateTimeToDateTime(uint32_t dos);
std::optional<uint32_t> DateTimeToDosDateTime(TDateTime value);
std::optional<uint32_t> UnixToDosDateTime(long long unixSeconds);
std::optional<long long> DosDateTimeToUnix(uint32_t dos);

} // namespace plat
