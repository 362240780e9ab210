/*
 * Pins down the text form of application addresses, where "wqn:\" marks a task and "wqr:\" a
 * repository. The tests go from recognising the prefix, through the dotted item behind it, to
 * building whole addresses and taking them apart again. They share no state.
 */
#include "foundation/AppAddress.h"

#include "foundation/Unit_EncDec.h"

#include <gtest/gtest.h>

TEST(AppAddressTest, KindIgnoresCaseButNeedsTheWholePrefix) {
    const struct {
        const char* text;
        int kind;
    } cases[] = {
        { "wqn:\\12.P15", akTask },
        { "WQN:\\1.P2", akTask },
        { "wQr:\\1.P2\\a", akRepo },
        { "wqn:1.P2", akNone },
        { "wqn:", akNone },
        { "", akNone },
        { "http://x", akNone },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetAddressKind(c.text), c.kind) << c.text;
        EXPECT_EQ(IsAppAddress(c.text), c.kind != akNone) << c.text;
    }
    // The backslash belongs to the prefix, so five characters go, while akNone means there is
    // nothing to take off.
    EXPECT_EQ(StripAddressPrefix("WQN:\\12.340", akTask), "12.340");
    EXPECT_EQ(StripAddressPrefix("12.340", akNone), "12.340");
}

// A capital P after the dot selects a project number, bare digits a container number. Fields fill
// up as reading goes on and a failure does not reset them: "12.P" is refused yet leaves MainPrjNo
// 12 and TaskNo 0, so check the result before using the numbers.
TEST(AppAddressTest, ParseItem) {
    const struct {
        const char* item;
        bool ok;
        int main;
        int project;
        int container;
    } cases[] = {
        { "12.P5", true, 12, 5, 0 },
        { "12.340", true, 12, -1, 340 },
        { "12", true, -1, -1, -1 },
        { "12.p5", false, 12, -1, -1 },
        { "x.340", false, -1, -1, -1 },
        { "12.", false, 12, -1, -1 },
        { "12.P", false, 12, -1, 0 },
        { "12.34x", false, 12, -1, -1 },
    };
    for (const auto& c : cases) {
        TTaskAddressItem item;
        EXPECT_EQ(ParseTaskAddressItem(c.item, item), c.ok) << c.item;
        EXPECT_EQ(item.MainPrjNo, c.main) << c.item;
        EXPECT_EQ(item.PrjNo, c.project) << c.item;
        EXPECT_EQ(item.TaskNo, c.container) << c.item;
    }
}

TEST(AppAddressTest, BuildAddresses) {
    EXPECT_EQ(BuildTaskAddress(12, 15, 0), "wqn:\\12.P15");
    // A non-zero container number takes the place of the project: 340 gives "12.340" and the 15 is
    // dropped, while 0 selects "12.P15".
    EXPECT_EQ(BuildTaskAddress(12, 15, 340), "wqn:\\12.340");
    EXPECT_EQ(BuildRepoAddressRoot(12, 15), "wqr:\\12.P15\\");
    EXPECT_EQ(BuildRepoAddress(12, 15, PercentEncode("x\\a b")), "wqr:\\12.P15\\x\\a%20b");
}

TEST(AppAddressTest, OpenTakesAddressesApart) {
    TAppAddress log = ParseAppAddress("wqn:\\12.340\\7");
    EXPECT_EQ(log.Kind, akTask);
    EXPECT_TRUE(log.ItemValid);
    EXPECT_EQ(log.Item.MainPrjNo, 12);
    EXPECT_EQ(log.Item.TaskNo, 340);
    EXPECT_EQ(log.LogNo, 7);
    // PrjNo is -1 here, which does not show in the text because TaskNo is non-zero and decides the
    // form.
    EXPECT_EQ(BuildTaskAddress(log.Item.MainPrjNo, log.Item.PrjNo, log.Item.TaskNo) + "\\"
            + std::to_string(log.LogNo),
        "wqn:\\12.340\\7");

    const struct {
        const char* text;
        bool valid;
        int logNo;
    } taskCases[] = {
        { "12.P15", true, -1 }, // no prefix: read as a container address
        { "wqn:\\\\12.340\\\\7\\", true, 7 }, // empty parts are dropped
        { "wqn:\\12.340\\7\\8", true, -1 }, // more than one log part: none selected
        { "wqn:\\12.340\\x", true, -1 },
        { "wqn:\\12.q", false, -1 },
    };
    for (const auto& c : taskCases) {
        const TAppAddress address = ParseAppAddress(c.text);
        EXPECT_EQ(address.Kind, akTask) << c.text;
        EXPECT_EQ(address.ItemValid, c.valid) << c.text;
        EXPECT_EQ(address.LogNo, c.logNo) << c.text;
    }

    // Folder parts come back percent-decoded, and the backslash that ends a repository root adds
    // no empty folder.
    const TAppAddress folder = ParseAppAddress("wqr:\\12.P15\\x\\a%20b");
    EXPECT_EQ(folder.Kind, akRepo);
    EXPECT_TRUE(folder.ItemValid);
    EXPECT_EQ(folder.Item.PrjNo, 15);
    EXPECT_EQ(folder.Folders, (std::vector<std::string> { "x", "a b" }));
    EXPECT_TRUE(ParseAppAddress("wqr:\\12.P15\\").Folders.empty());
}
