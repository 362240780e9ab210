#include "platform/core/FileTime.h"

namespace plat {

namespace {

constexpr long long TicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr long long EpochDelta = 11'644'473'600;
// 9999-12-31 23:59:59 UTC in Unix seconds.
constexpr long long LastUnixSecond = 253'402'300'799;
constexpr long long FirstUnixSecond = -EpochDelta;

} // namespace

std::optional<FileTime> FileTimeFromTimespec(const timespec& ts) {
    if (ts.tv_sec < FirstUnixSecond || ts.tv_sec > LastUnixSecond || ts.tv_nsec < 0
        || ts.tv_nsec >= 1'000'000'000) {
        return std::nullopt;
    }
    const auto ticks = static_cast<uint64_t>(ts.tv_sec + EpochDelta) * TicksPerSecond
        + static_cast<uint64_t>(ts.tv_nsec / 100);
    return FileTime::FromValue(ticks);
}

std::optional<timespec> FileTimeToTimespec(FileTime ft) {
    const uint64_t v = ft.Value();
    const auto secs = static_cast<long long>(v / TicksPerSecond) - EpochDelta;
    if (secs > LastUnixSecond) {
        return std::nullopt;
    }
    timespec ts {};
    ts.tv_sec = static_cast<time_t>(secs);
    ts.tv_nsec = static_cast<long>(v % TicksPerSecond) * 100;
    return ts;
}

std::optional<TDateTime> FileTimeToLocal(FileTime ft) {
    const auto ts = FileTimeToTimespec(ft);
    if (!ts) {
        return std::nullopt;
    }
    DateTimeParts parts = DecodeDateTime(UnixToLocalDateTime(ts->tv_sec));
    // The zone may push an edge instant past the calendar's ends.
    if (parts.year < 1601 || parts.year > 9999) {
        return std::nullopt;
    }
    parts.msec = static_cast<int>(ts->tv_nsec / 1'000'000);
    return TryEncodeDateTime(parts);
}

std::optional<FileTime> LocalToFileTime(TDateTime value) {
    const DateTimeParts parts = DecodeDateTime(value);
    const long long secs = LocalDateTimeToUnix(value);
    timespec ts {};
    ts.tv_sec = static_cast<time_t>(secs);
    ts.tv_nsec = parts.msec * 1'000'000L;
    return FileTimeFromTimespec(ts);
}

std::optional<TDateTime> DosDateTimeToDateTime(uint32_t dos) {
    DateTimeParts parts;
    parts.year = 1980 + static_cast<int>(dos >> 25);
    parts.month = static_cast<int>((dos >> 21) & 0x0F);
    parts.day = static_cast<int>((dos >> 16) & 0x1F);
    parts.hour = static_cast<int>((dos >> 11) & 0x1F);
    parts.minute = static_cast<int>((dos >> 5) & 0x3F);
    parts.second = static_cast<int>(dos & 0x1F) * 2;
    return TryEncodeDateTime(parts);
}

std::optional<uint32_t> DateTimeToDosDateTime(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    if (p.year < 1980 || p.year > 2107) {
        return std::nullopt;
    }
    const uint32_t date
        = (uint32_t(p.year - 1980) << 9) | (uint32_t(p.month) << 5) | uint32_t(p.day);
    const uint32_t time
        = (uint32_t(p.hour) << 11) | (uint32_t(p.minute) << 5) | uint32_t(p.second / 2);
    return (date << 16) | time;
}

std::optional<uint32_t> UnixToDosDateTime(long long unixSeconds) {
    return DateTimeToDosDateTime(UnixToLocalDateTime(unixSeconds));
}

std::optional<long long> DosDateTimeToUnix(uint32_t dos) {
    const auto local = DosDateTimeToDateTime(dos);
    if (!local) {
        return std::nullopt;
    }
    return LocalDateTimeToUnix(*local);
}

} // namespace plat
