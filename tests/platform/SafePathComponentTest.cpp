#include "platform/core/SafePathComponent.h"

#include <gtest/gtest.h>

#include <vector>

using plat::DecodePathComponent;
using plat::IsPathInside;
using plat::IsSafePathComponent;
using plat::JoinPathComponent;
using plat::SafePathComponent;

TEST(SafePathComponent, EncodesWhatCouldLeaveTheFolderAndDecodesBack) {
    const struct {
        std::string name;
        std::string encoded;
    } cases[] = {
        { "server.example.com", "server.example.com" }, { "10.0.0.1", "10.0.0.1" }, { ".", "%2E" },
        { "..", "%2E%2E" }, { "...", "..." }, { "../../x", "..%2F..%2Fx" },
        { "a/../b", "a%2F..%2Fb" }, { "a\\b", "a%5Cb" }, { std::string("x\0y", 3), "x%00y" },
        { "tab\there\n", "tab%09here%0A" }, { "del\x7F", "del%7F" }, { "100%", "100%25" },
        { "Jos\xC3\xA9", "Jos\xC3\xA9" }, // UTF-8 stays readable
        { "Jos\xE9", "Jos%E9" }, // a stray byte does not
        { "\xED\xA0\x80", "%ED%A0%80" }, // nor an encoded surrogate
        { "\xC0\xAF", "%C0%AF" }, // nor an overlong '/'
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto encoded = SafePathComponent(c.name);
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(*encoded, c.encoded);
        EXPECT_TRUE(IsSafePathComponent(*encoded));
        EXPECT_EQ(DecodePathComponent(*encoded), c.name);
    }
}

TEST(SafePathComponent, RefusesEmptyAndOverlongNames) {
    EXPECT_FALSE(SafePathComponent(""));
    EXPECT_TRUE(SafePathComponent(std::string(255, 'a')));
    EXPECT_FALSE(SafePathComponent(std::string(256, 'a')));
    // 100 bytes that each grow to three.
    EXPECT_FALSE(SafePathComponent(std::string(100, '/')));
}

TEST(SafePathComponent, CheckRefusesUnsafeComponents) {
    const std::vector<std::string> bad
        = { "", ".", "..", "a/b", "a\\b", "a\nb", std::string(256, 'a'), std::string("a\0b", 3) };
    for (const std::string& name : bad) {
        EXPECT_FALSE(IsSafePathComponent(name)) << name;
    }
    EXPECT_TRUE(IsSafePathComponent("..."));
}

TEST(SafePathComponent, PathInsideItsBase) {
    const struct {
        const char* base;
        const char* path;
        bool inside;
    } cases[] = {
        { "/d/data/", "/d/data/x/y", true },
        { "/d/data", "/d/data", true },
        { "/d/data/", "/d/data/x/../y", true },
        { "/d/data/", "/d/data/../other", false },
        { "/d/data/", "/d/database", false },
        { "/d/data/", "/d//data//x", true },
        { "/d/data/", "/d/data/x/../../data/y", true },
        { "/d/data/", "relative/path", false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPathInside(c.base, c.path), c.inside) << c.base << " " << c.path;
    }
}

TEST(SafePathComponent, JoinStaysInside) {
    EXPECT_EQ(JoinPathComponent("/d/data/", "../../x"), "/d/data/..%2F..%2Fx");
    EXPECT_EQ(JoinPathComponent("/d/data", ".."), "/d/data/%2E%2E");
    EXPECT_FALSE(JoinPathComponent("/d/data", ""));
}
