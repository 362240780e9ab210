#include "platform/core/MemoryStream.h"

#include <gtest/gtest.h>

TEST(MemoryStream, WritesOverwriteAndExtendReadsStopAtTheEnd) {
    plat::MemoryStream s;
    s.Write(std::string("abcd"));
    s.Seek(2);
    s.Write(std::string("XYZ"));
    EXPECT_EQ(s.Bytes(), "abXYZ");
    EXPECT_EQ(s.Position(), 5);
    s.Seek(3);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, sizeof buf), 2u);
    EXPECT_EQ(std::string(buf, 2), "YZ");
    s.Seek(-4);
    EXPECT_EQ(s.Position(), 0);
    s.Seek(99);
    EXPECT_EQ(s.Position(), 5);
    s.SetSize(1);
    EXPECT_EQ(s.Position(), 1);
}
