#include "platform/core/FileTime.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

constexpr uint64_t TicksPerSecond = 10'000'000;
constexpr long long EpochDelta = 11'644'473'600;

FileTime FileTimeOfUnix(long long secs, uint64_t extraTicks = 0) {
    return FileTime::FromValue(
        static_cast<uint64_t>(secs + EpochDelta) * TicksPerSecond + extraTicks);
}

TDateTime Local(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return *TryEncodeDateTime({ y, mo, d, h, mi, s, ms });
}

std::string Text(std::optional<TDateTime> v) {
    if (!v) {
        return "none";
    }
    const auto p = DecodeDateTime(*v);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day,
        p.hour, p.minute, p.second, p.msec);
    return buf;
}

} // namespace

TEST(FileTime, HalvesAndKnownInstants) {
    const FileTime ft = FileTime::FromValue(0x01D9'8000'8000'0001ULL);
    EXPECT_EQ(ft.high, 0x01D98000u);
    EXPECT_EQ(ft.low, 0x80000001u);
    // 1970-01-01 in file time, as every Windows reference gives it.
    EXPECT_EQ(FileTimeOfUnix(0).Value(), 116'444'736'000'000'000ULL);
    const timespec ts { 1'700'000'000, 123'456'700 };
    const auto back = FileTimeToTimespec(*FileTimeFromTimespec(ts));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tv_sec, ts.tv_sec);
    EXPECT_EQ(back->tv_nsec, ts.tv_nsec);
    EXPECT_FALSE(FileTimeFromTimespec(timespec { -EpochDelta - 1, 0 }));
}

// Europe/Berlin leaves winter time on 2024-03-31 at 01:00 UTC and returns on 2024-10-27 at
// 01:00 UTC.
TEST(FileTime, UtcToLocalAcrossDaylightSaving) {
    testsupport::ScopedEnv tz("TZ", "Europe/Berlin");
    const struct {
        long long utc;
        const char* local;
    } cases[] = {
        { 1'711'845'000, "2024-03-31 01:30:00.000" }, // 00:30 UTC, CET
        { 1'711'848'600, "2024-03-31 03:30:00.000" }, // 01:30 UTC, CEST
        { 1'729'989'000, "2024-10-27 02:30:00.000" }, // 00:30 UTC, CEST
        { 1'729'992'600, "2024-10-27 02:30:00.000" }, // 01:30 UTC, CET again
        { -2'208'988'800, "1900-01-01 01:00:00.000" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(FileTimeToLocal(FileTimeOfUnix(c.utc))), c.local) << c.utc;
    }
    EXPECT_EQ(
        Text(FileTimeToLocal(FileTimeOfUnix(1'711'845'000, 4'569'999))), "2024-03-31 01:30:00.456");
    EXPECT_EQ(Text(FileTimeToLocal(FileTime::FromValue(0x8000'0000'0000'0000ULL))), "none");

    // Back from local time, to the millisecond.
    const auto summer = LocalToFileTime(Local(2024, 7, 1, 12, 0, 0, 250));
    ASSERT_TRUE(summer);
    EXPECT_EQ(summer->Value(), FileTimeOfUnix(1'719'828'000, 2'500'000).Value());
}

TEST(FileTime, DosDateTimeRoundTrips) {
    const struct {
        TDateTime local;
        uint32_t dos;
    } cases[] = {
        { Local(1980, 1, 1, 0, 0, 0), 0x0021'0000 },
        { Local(2024, 3, 31, 2, 30, 58), 0x587F'13DD },
        { Local(2107, 12, 31, 23, 59, 58), 0xFF9F'BF7D },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeToDosDateTime(c.local), c.dos) << Text(c.local);
        EXPECT_EQ(Text(DosDateTimeToDateTime(c.dos)), Text(c.local));
    }
    // Odd seconds round down to the 2-second step.
    EXPECT_EQ(Text(DosDateTimeToDateTime(*DateTimeToDosDateTime(Local(2024, 3, 31, 2, 30, 59)))),
        "2024-03-31 02:30:58.000");
    EXPECT_FALSE(DateTimeToDosDateTime(Local(1979, 12, 31, 23, 59, 59)));
    EXPECT_FALSE(DateTimeToDosDateTime(Local(2108, 1, 1, 0, 0, 0)));
    EXPECT_FALSE(DosDateTimeToDateTime(0x0000'0000)); // month 0
    EXPECT_FALSE(DosDateTimeToDateTime(0x0021'C000)); // hour 24
}

TEST(FileTime, DosDateTimeToUnixAndBackUnderDaylightSaving) {
    testsupport::ScopedEnv tz("TZ", "Europe/Berlin");
    const long long instants[] = {
        1'704'067'200, // 2024-01-01 01:00 CET
        1'711'846'798, // 2024-03-31 01:59:58 CET, the last step before the change
        1'711'846'800, // 2024-03-31 03:00:00 CEST, the first after it
        1'719'828'000, // summer
    };
    for (long long t : instants) {
        const auto dos = UnixToDosDateTime(t);
        ASSERT_TRUE(dos) << t;
        EXPECT_EQ(DosDateTimeToUnix(*dos), t) << t;
    }
    EXPECT_EQ(UnixToDosDateTime(1'704'067'201), UnixToDosDateTime(1'704'067'200));
}
