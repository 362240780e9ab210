/*
 * Checks the free functions behind the main window's pages, each with plain values and no window.
 * An address is split into a kind and parts, and those parts are then read as a task target or as
 * a repository's project. The other tests cover the width of the contact pane and the place,
 * caption and succession of the detail windows.
 */
#include "client/mainwindow/srcMainPages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Parts = std::vector<std::string>;

// The scheme is matched in any letter case and gives kind 1 or 2. Text without a scheme is kind 0
// and stays whole as one part. Decoding happens before the split, so %5C in a repository address
// separates parts: "12.P15%5Cx" gives "12.P15" and "x".
TEST(MainPagesTest, AddressesSplitByScheme) {
    struct Case {
        const char* address;
        int kind;
        Parts parts;
    };
    const Case cases[] = {
        { "wqn:\\1.P2", 1, { "1.P2" } },
        { "WQN:\\1.5\\7", 1, { "1.5", "7" } },
        // Empty parts are dropped.
        { "wqn:\\\\1.5\\\\7\\", 1, { "1.5", "7" } },
        // Task addresses are not percent-decoded; repository addresses are.
        { "wqn:\\1.5%5C7", 1, { "1.5%5C7" } },
        { "wqr:\\12.P15\\a%20b\\c", 2, { "12.P15", "a b", "c" } },
        { "wqr:\\12.P15%5Cx", 2, { "12.P15", "x" } },
        { "wqn:\\", 1, {} },
        { "", 0, {} },
        { "1.P2", 0, { "1.P2" } },
    };
    for (const Case& c : cases) {
        const TNavigateAddress read = SplitNavigateAddress(c.address);
        EXPECT_EQ(read.Kind, c.kind) << c.address;
        EXPECT_EQ(read.Parts, c.parts) << c.address;
    }
}

// The result is the larger of current and names, capped at half the body: 100 and 300 in a body of
// 386 give 193.
TEST(MainPagesTest, TheContactPaneWidensForItsNamesUpToHalfTheBody) {
    const struct {
        int current, names, body, width;
    } cases[] = {
        { 100, 170, 386, 170 }, // widened for the names
        { 100, 300, 386, 193 }, // never past half the body
        { 250, 120, 800, 250 }, // a wider pane stays as the user left it
        { 100, 80, 386, 100 },
        { 250, 120, 300, 150 }, // a narrowed window takes it back to half
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContactPaneWidth(c.current, c.names, c.body), c.width)
            << c.current << " " << c.names << " " << c.body;
    }
}

// A P after the dot makes the number a project, with task 0; without it the number is a task and
// the project is -1. A log of -1 means none was named. A second part that is not a number rejects
// the whole address.
TEST(MainPagesTest, TaskTargets) {
    struct Case {
        Parts parts;
        std::optional<TTaskTarget> target;
    };
    const Case cases[] = {
        { { "1.P2" }, TTaskTarget { 1, 2, 0, -1 } },
        { { "1.5", "7" }, TTaskTarget { 1, -1, 5, 7 } },
        // Only an address of exactly two parts carries a log.
        { { "1.5", "7", "9" }, TTaskTarget { 1, -1, 5, -1 } },
        { { "1.5", "x" }, std::nullopt },
        { { "1.5", "" }, std::nullopt },
        { { "x.5" }, std::nullopt },
        { { "1.Px" }, std::nullopt },
        { { "15" }, std::nullopt },
        { {}, std::nullopt },
    };
    for (const Case& c : cases) {
        const std::optional<TTaskTarget> read = ReadTaskTarget(c.parts);
        // Fatal, so that c.target surely holds a value when it is read below.
        ASSERT_EQ(read.has_value(), c.target.has_value()) << testing::PrintToString(c.parts);
        if (read) {
            EXPECT_EQ(read->MainPrjNo, c.target->MainPrjNo);
            EXPECT_EQ(read->PrjNo, c.target->PrjNo);
            EXPECT_EQ(read->TaskNo, c.target->TaskNo);
            EXPECT_EQ(read->LogNo, c.target->LogNo);
        }
    }
}

// Only the P form names a project, and it needs the number and dot in front; further parts are
// ignored.
TEST(MainPagesTest, RepositoryAddressesNameTheirProject) {
    EXPECT_EQ(ReadRepositoryProject({ "12.P15", "x" }), 15);
    EXPECT_EQ(ReadRepositoryProject({ "12.5" }), std::nullopt);
    EXPECT_EQ(ReadRepositoryProject({ "P15" }), std::nullopt);
    EXPECT_EQ(ReadRepositoryProject({}), std::nullopt);
}

// Kinds stand in ascending order and a new window goes behind those of its own kind: adding 1 to
// 0, 1, 1, 2 gives index 3.
TEST(MainPagesTest, OpenedWindowsKeepCoordinationSearchThenProjects) {
    struct Case {
        std::vector<int> kinds;
        int kind;
        int index;
    };
    const Case cases[] = {
        { {}, 2, 0 },
        { {}, 1, 0 },
        { { 2, 2 }, 1, 0 },
        { { 2, 2 }, 0, 0 },
        { { 0, 2 }, 1, 1 },
        { { 0, 1, 1, 2 }, 1, 3 },
        { { 0, 1, 2 }, 2, 3 },
        { { 1, 2, 2 }, 0, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetailViewInsertIndex(c.kinds, c.kind), c.index)
            << testing::PrintToString(c.kinds) << " + " << c.kind;
    }
}

// The number shown is the index plus one, and only kind 2 shows its name. DetailViewAfterClose
// takes the closed index and the count still open, and gives -1 when none is left.
TEST(MainPagesTest, TabCaptionsAndTheWindowShownAfterAClose) {
    EXPECT_EQ(DetailTabCaption(2, QStringLiteral("Apollo"), 2), QStringLiteral(" Apollo (3) "));
    EXPECT_EQ(DetailTabCaption(0, QStringLiteral("Coordinate"), 0), QStringLiteral(" (1) "));
    EXPECT_EQ(DetailTabCaption(1, QStringLiteral("Search"), 9), QStringLiteral(" (10) "));

    EXPECT_EQ(DetailViewAfterClose(1, 3), 1); // the one that moved in
    EXPECT_EQ(DetailViewAfterClose(3, 3), 2); // the last closed: the one before
    EXPECT_EQ(DetailViewAfterClose(0, 0), -1);
}

} // namespace
