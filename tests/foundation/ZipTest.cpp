/*
 * Checks the zlib stream functions, CompressStream and DecompressStream, against each other and
 * against the test peer's Deflate and Inflate. The tests compress repeatable data between memory
 * streams and then look at the bytes, the progress calls or the result. Damaged input, a cancel
 * and too much output must all show as a false return. The inflate limit is shared by the whole
 * process, so the test that lowers it puts the old value back.
 */
#include "foundation/Unit_Zip.h"

#include "tests/peer/PeerCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Steps through a cycle of 251 values, with an offset that changes each thousand bytes, so the
// data compresses but is not uniform: byte 1 is 138, byte 1000 is 201 + 1 = 202. The largest sum,
// 250 + 2, still fits a byte.
std::string Sample(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        s[i] = static_cast<char>((i * 7919) % 251 + (i / 1000) % 3);
    }
    return s;
}

std::string Compressed(const std::string& plain, int chunk = ZipChunkSize) {
    plat::MemoryStream source(plain), target;
    EXPECT_TRUE(CompressStream(source, target, chunk));
    return target.Bytes();
}

// Fills plain on failure too, so a test can see how much came out before the stop.
bool Decompress(const std::string& wire, std::string& plain) {
    plat::MemoryStream source(wire), target;
    const bool ok = DecompressStream(source, target);
    plain = target.Bytes();
    return ok;
}

struct Calls {
    std::vector<int64_t> totals, positions;
    // The event keeps a pointer to this object, which must outlive the stream call. The count is
    // compared after the push: cancelAt 1 cancels at the first call, and -1 matches no count.
    TProgressEvent Event(int cancelAt = -1) {
        return [this, cancelAt](void*, bool& cancel, int64_t total, int64_t position) {
            totals.push_back(total);
            positions.push_back(position);
            cancel = static_cast<int>(positions.size()) == cancelAt;
        };
    }
};

} // namespace

// The test peer reads what clients send: a small stream of zeros must not fill its memory.
TEST(Zip, ThePeersInflateStopsAtItsLimit) {
    const std::string zeros(100000, '\0');
    EXPECT_EQ(peer::Inflate(peer::Deflate(zeros), 100000), zeros);
    EXPECT_EQ(peer::Inflate(peer::Deflate(zeros), 99999), std::nullopt);
}

TEST(Zip, RoundTripsAsOneLevelOneZlibStream) {
    for (size_t size : { size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(200000) }) {
        const std::string plain = Sample(size);
        for (int chunk : { 1000, ZipChunkSize }) {
            const std::string wire = Compressed(plain, chunk);
            ASSERT_GE(wire.size(), 2u);
            EXPECT_EQ(static_cast<unsigned char>(wire[0]), 0x78) << size;
            EXPECT_EQ(static_cast<unsigned char>(wire[1]), 0x01) << size; // fastest level
            EXPECT_EQ(peer::Inflate(wire), plain) << size;
            std::string back;
            EXPECT_TRUE(Decompress(wire, back)) << size;
            EXPECT_EQ(back, plain) << size;
        }
        std::string fromPeer;
        EXPECT_TRUE(Decompress(peer::Deflate(plain), fromPeer));
        EXPECT_EQ(fromPeer, plain);
    }
}

TEST(Zip, ProgressCountsSourceBytesInChunksOfAtMost65535) {
    const std::string plain = Sample(150000);
    plat::MemoryStream source(plain), target;
    Calls calls;
    // The requested 100000 is cut to 65535, so the last step is 150000 - 131070 = 18930 bytes.
    ASSERT_TRUE(CompressStream(source, target, 100000, calls.Event()));
    EXPECT_EQ(calls.positions, (std::vector<int64_t> { 0, 65535, 131070, 150000 }));
    EXPECT_EQ(calls.totals, std::vector<int64_t>(4, 150000));
}

TEST(Zip, DecompressProgressReportsBytesProduced) {
    const std::string plain = Sample(150000);
    const std::string wire = Compressed(plain);
    plat::MemoryStream source(wire), target;
    Calls calls;
    ASSERT_TRUE(DecompressStream(source, target, ZipChunkSize, calls.Event()));
    ASSERT_GE(calls.positions.size(), 3u);
    EXPECT_EQ(calls.positions.front(), 0);
    EXPECT_EQ(calls.positions.back(), 150000);
    EXPECT_TRUE(std::is_sorted(calls.positions.begin(), calls.positions.end()));
    // The total is the compressed size while the positions count plain bytes, so the two give no
    // percentage.
    EXPECT_EQ(calls.totals, std::vector<int64_t>(calls.totals.size(), int64_t(wire.size())));
}

TEST(Zip, CancelFails) {
    const std::string plain = Sample(150000);
    const std::string wire = Compressed(plain);
    for (int at : { 1, 2 }) {
        plat::MemoryStream s1(plain), t1, s2(wire), t2;
        Calls c1, c2;
        EXPECT_FALSE(CompressStream(s1, t1, ZipChunkSize, c1.Event(at))) << at;
        // A count equal to the cancelling call shows that no further call follows it.
        EXPECT_EQ(c1.positions.size(), size_t(at));
        EXPECT_FALSE(DecompressStream(s2, t2, ZipChunkSize, c2.Event(at))) << at;
        EXPECT_EQ(c2.positions.size(), size_t(at));
    }
}

TEST(Zip, DamagedStreamsFail) {
    const std::string wire = Compressed(Sample(5000));
    std::string badHeader = wire;
    badHeader[0] = static_cast<char>(badHeader[0] ^ 0xFF);
    std::string badChecksum = wire;
    // The data still inflates whole; only the Adler-32 at the end no longer fits it.
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 0x01);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "damaged header", badHeader },
        { "damaged checksum", badChecksum },
        { "cut short", wire.substr(0, wire.size() / 2) },
        { "bytes after the end", wire + "x" },
    };
    for (const Case& c : cases) {
        std::string plain;
        EXPECT_FALSE(Decompress(c.bytes, plain)) << c.name;
    }
}

TEST(Zip, InflationStopsAtTheLimit) {
    const std::string bomb = Compressed(std::string(1 << 20, '\0'));
    ASSERT_LT(bomb.size(), 5000u);
    // From here on only EXPECT is used, as a failed ASSERT would return before the limit is
    // restored.
    const int64_t saved = InflateLimit();
    std::string plain;
    SetInflateLimit(1 << 20);
    EXPECT_TRUE(Decompress(bomb, plain));
    // The limit itself is allowed: 1048576 bytes pass at 1048576 and fail at 1048575.
    SetInflateLimit((1 << 20) - 1);
    EXPECT_FALSE(Decompress(bomb, plain));
    EXPECT_LE(plain.size(), size_t(1 << 20));
    SetInflateLimit(saved);
}
