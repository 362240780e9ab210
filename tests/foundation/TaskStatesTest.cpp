/*
 * Tests the lookups keyed by a task state number: sort rank, change to active, name and icon name.
 * States 0 to 23 form four levels of six stages, so state / 6 gives the level and state % 6 the
 * stage, while 24 to 27 stand outside that grid.
 */
#include "foundation/TaskStates.h"

#include <gtest/gtest.h>

TEST(TaskStatesTest, RanksOrderLevelFourFirstAndRetiredStatesLast) {
    const struct {
        int state;
        int rank;
    } cases[] = {
        { 18, 10 },
        { 23, 15 },
        { 12, 20 },
        { 17, 25 },
        { 6, 30 },
        { 11, 35 },
        { 0, 40 },
        { 5, 45 },
        { 26, 50 },
        { 27, 51 },
        { 24, 52 },
        { 25, 53 },
        { 28, -7 },
        { -1, -7 },
        { 255, -7 },
    };
    // State 17 is level index 2, stage 5, hence rank 25. The fallback -7 matches no real rank, so
    // unknown states show up clearly.
    for (const auto& c : cases) {
        EXPECT_EQ(GetTaskStateRank(c.state, -7), c.rank) << c.state;
    }
}

TEST(TaskStatesTest, ActiveOnlyWithTheStatusBitAndAStageOtherThanOnHold) {
    const uint32_t statusBit = 1U << 5;
    for (int state = -1; state <= 28; ++state) {
        // The lower bound is needed because -1 % 6 is -1, which would pass the stage test.
        const bool active = state >= 0 && state < 24 && state % 6 != 5;
        EXPECT_EQ(IsStateChangedToActive(statusBit, state), active) << state;
        EXPECT_EQ(IsStateChangedToActive(statusBit | 0x10, state), active) << state;
        EXPECT_FALSE(IsStateChangedToActive(~statusBit, state)) << state;
    }
}

TEST(TaskStatesTest, NamesByNumber) {
    EXPECT_EQ(GetTaskStateName(0), "I - To-Do");
    EXPECT_EQ(GetTaskStateName(17), "III - On Hold");
    EXPECT_EQ(GetTaskStateName(27), "None");
    EXPECT_EQ(GetTaskStateName(28), "");
    EXPECT_EQ(GetSupportiveIconName(17), "3D");
    EXPECT_EQ(GetSupportiveIconName(26), "Stop");
    EXPECT_EQ(GetSupportiveIconName(27), "");
}
