/*
 * Tests task rights held as a string of "0" and "1" characters, first through the plain functions
 * and then through the task objects that use them. Expected strings come from Granted, which takes
 * 1-based positions, while the tested functions take a right's index, so the two numberings must
 * not be mixed: trTC is position 12. The last test hands such a string to a task and asks what one
 * user may do with it.
 */
#include "foundation/TaskRights.h"
#include "foundation/srcPrjDataTask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A string with "1" at the given 1-based positions.
std::string Granted(std::initializer_list<int> positions) {
    std::string rights(NoRights);
    for (int p : positions) {
        // Position 12 lands at offset 11. Positions must stay between 1 and the length of
        // NoRights, since operator[] does no bounds check.
        rights[static_cast<size_t>(p - 1)] = '1';
    }
    return rights;
}

} // namespace

TEST(TaskRightsTest, HasRightReadsThePositionOfTheIndex) {
    const std::string rights = Granted({ 12, 20, 24 });
    for (int index = 0; index < TaskRightCount; ++index) {
        // Ties the index constants to the string layout: positions 12, 20 and 24 answer to these
        // three indexes and no other.
        EXPECT_EQ(HasRight(rights, index), index == trTC || index == trIM || index == trGR)
            << index;
        EXPECT_FALSE(HasRight("", index)) << index;
    }
    EXPECT_FALSE(HasRight(AllRights, -1));
    EXPECT_FALSE(HasRight(AllRights, TaskRightCount));
    // A position beyond the end of the string counts as not granted, so 20 characters are too few
    // for trAD.
    EXPECT_FALSE(HasRight("11111111111111111111", trAD));
    EXPECT_TRUE(HasRight("1111111111111111111111", trAD));
}

TEST(TaskRightsTest, SetRightCarriesItsImplications) {
    const struct {
        std::string rights;
        int index;
        bool on;
        std::string result;
    } cases[] = {
        { std::string(NoRights), trIM, true, Granted({ 19, 20 }) },
        { Granted({ 19, 20 }), trIR, false, std::string(NoRights) },
        { std::string(NoRights), trMC, true, Granted({ 15, 16 }) },
        { Granted({ 15, 16 }), trMR, false, std::string(NoRights) },
        { std::string(NoRights), trID, true, Granted({ 17, 18 }) },
        { Granted({ 17, 18 }), trIA, false, std::string(NoRights) },
        { Granted({ 15, 16 }), trMC, false, Granted({ 15 }) },
        { std::string(AllRights), trIP, false, "111111111111111111111101" },
        // Reserved positions ride along unchanged.
        { "101000000000000000000000", trGR, true, "101000000000000000000001" },
        // Too short: padded with "0" rather than emptied.
        { "", trTC, true, Granted({ 12 }) },
        { "1", trMC, true, "100000000000001100000000" },
        { std::string(NoRights), 13, true, std::string(NoRights) },
    };
    // Turning trIM on also sets position 19, and turning trIR off also clears 20. Turning trMC off
    // leaves 15 set, so the link is not symmetric.
    for (const auto& c : cases) {
        EXPECT_EQ(SetRight(c.rights, c.index, c.on), c.result) << c.rights << " " << c.index;
    }
}

TEST(TaskRightsTest, CombinedChecks) {
    EXPECT_EQ(AndRights(NewEntryRights, AllRights), NewEntryRights);
    EXPECT_EQ(AndRights("1101", "0111"), "0101");
    // The result keeps the first string's length, and positions missing from the second count as
    // "0".
    EXPECT_EQ(AndRights("1111", "11"), "1100");
    EXPECT_EQ(AndRights("", AllRights), "");

    EXPECT_FALSE(HasAnyRight(Granted({ 23, 24 })));
    EXPECT_TRUE(HasAnyRight(Granted({ 22 })));
    EXPECT_TRUE(HasLogReadRight(Granted({ 17 })));
    EXPECT_FALSE(HasLogReadRight(Granted({ 16, 18, 20 })));
    EXPECT_FALSE(HasCreateInheritRight(Granted({ 12 })));
    EXPECT_TRUE(HasCreateInheritRight(Granted({ 12, 23 })));

    EXPECT_TRUE(CanReadLog(true, true, false, false));
    EXPECT_FALSE(CanReadLog(true, false, true, true));
    EXPECT_TRUE(CanReadLog(false, false, false, true));
    EXPECT_FALSE(CanReadLog(false, true, false, false));

    EXPECT_TRUE(IsUserEntryType(1));
    EXPECT_FALSE(IsUserEntryType(5));
    EXPECT_TRUE(IsGroupEntryType(2) && IsGroupEntryType(3));
    EXPECT_FALSE(IsGroupEntryType(1) || IsGroupEntryType(6));
    EXPECT_TRUE(IsModifierEntryType(4) && IsModifierEntryType(6));
    EXPECT_FALSE(IsModifierEntryType(3) || IsModifierEntryType(7));
}

TEST(TaskRightsTest, ContainerChecksUseTheEffectiveRights) {
    const struct {
        std::string rights;
        int32_t number;
        int32_t ownerNo;
        const char* ownerId;
        bool modify;
        bool remove;
    } cases[] = {
        { Granted({ 13 }), 5, 1, "other", true, true },
        { Granted({ 12, 14 }), 5, 7, "jdoe", true, true },
        { Granted({ 12, 14 }), 5, 7, "JDOE", false, false },
        { Granted({ 12, 14 }), 5, 8, "jdoe", false, false },
        { Granted({ 13 }), 0, 7, "jdoe", true, false },
        { Granted({ 14 }), 5, 7, "jdoe", false, true },
    };
    // Position 13 works on another user's task. Position 14 needs both owner number and ID to
    // match, and "JDOE" fails because the ID is case-sensitive. Number 0 blocks deletion but not
    // modification.
    for (const auto& c : cases) {
        TTaskInfo task;
        task.SetRights(c.rights);
        task.No = c.number;
        task.OwnerNo = c.ownerNo;
        task.OwnerID = c.ownerId;
        EXPECT_EQ(task.CanModify(7, "jdoe"), c.modify) << c.rights << c.ownerId;
        EXPECT_EQ(task.CanDelete(7, "jdoe"), c.remove) << c.rights << c.ownerId;
    }
    TTaskBase base;
    EXPECT_FALSE(base.CanReadLogs());
    TTaskInfo task;
    task.SetRights(Granted({ 12, 23 }));
    EXPECT_TRUE(task.CanCreateChild());
}
