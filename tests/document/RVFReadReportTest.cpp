#include "document/RVFReadReport.h"

#include "document/RVData.h"
#include "tests/document/RVFTestBytes.h"

#include <gtest/gtest.h>

// A read that ends whole says nothing; one that read what it could not as something else
// says what, once each.
TEST(RVFReadReport, WhatAReadSkippedOrRepaired) {
    const std::string text = "0 1 0 0 0 0\r\nwords\r\n";
    const std::string picture = "-3 3 0 0 0 0 0\r\np\r\nTPNGObject\r\n89504E470D0A1A0A\r\n";
    const char* const version = "The document names a format version this program does not know; "
                                "it was read as version 1.3.";
    const char* const cross = "A picture whose data is damaged is shown as a red cross; saving "
                              "stores the cross in its place.";
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> repairs;
    } cases[] = {
        { "whole", "-8 1 3\r\n" + text, {} },
        { "without a version line (1.0: no item flags)", "0 1 0 0 0\r\nwords\r\n", {} },
        { "version 1.2", "-8 1 2\r\n" + text, {} },
        { "empty", "", {} },
        { "a version line of 2147483647", "-8 2147483647 3\r\n" + text, { version } },
        { "version 1.4", "-8 1 4\r\n" + text, { version } },
        { "version 2.3", "-8 2 3\r\n" + text, { version } },
        { "a damaged picture", "-8 1 3\r\n" + text + picture, { cross } },
        { "both, once each", "-8 7 3\r\n" + picture + text + picture, { version, cross } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        view.Style.TextStyles.Add();
        view.Style.ParaStyles.Add();
        const TRVFReadStatus status = rvftest::ReadView(view, c.bytes);
        ASSERT_TRUE(status.Success) << status.Error;
        EXPECT_EQ(RvfReadRepairs(status), c.repairs);
    }
    // A conversion that loses nothing is no repair; one that may is.
    TRVFReadStatus converted;
    converted.Warnings = rvfwConvToUnicode;
    EXPECT_TRUE(RvfReadRepairs(converted).empty());
    converted.Warnings |= rvfwConvFromUnicode;
    EXPECT_EQ(RvfReadRepairs(converted).size(), 1u);
}
