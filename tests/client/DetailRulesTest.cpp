#include "client/detail/srcDetailRules.h"
#include "client/detail/srcPermissionList.h"
#include "client/session/srcShortCutKeys.h"
#include "client/tasks/srcCalcPermission.h"
#include "foundation/srcPrjDataTask.h"
#include "foundation/srcPrjDataUser.h"

#include <gtest/gtest.h>

namespace {

TEST(GanttRangeTest, NavigationKeepsOrScalesTheVisibleRange) {
    const TGanttRange tenDays { 100, 110 };
    struct Case {
        const char* what;
        TGanttRange got;
        TGanttRange want;
    };
    const Case cases[] = {
        { "zoom in shows the middle half", ZoomGanttRangeBy(tenDays, true), { 102.5, 107.5 } },
        { "zoom out doubles around the centre", ZoomGanttRangeBy(tenDays, false), { 95, 115 } },
        { "+1 Quarter keeps the length", MoveGanttRange(tenDays, 90), { 190, 200 } },
        { "-1 day", MoveGanttRange(tenDays, -1), { 99, 109 } },
        { "1 week around the centre", ZoomGanttRange(tenDays, 7), { 101.5, 108.5 } },
        // The day of the point, not its time, starts the range; one day more than the period.
        { "2 Year(s)", GanttPeriodRange(45000.75, 2, 3), { 45000, 45731 } },
        { "3 Week(s)", GanttPeriodRange(45000, 3, 0), { 45000, 45022 } },
        { "1 Quater(s)", GanttPeriodRange(45000, 1, 2), { 45000, 45091 } },
        { "no period chosen", GanttPeriodRange(45000, 5, -1), { 45000, 45001 } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what;
    }
}

TEST(DetailCaptionTest, NamesTheContainerExceptAProjectRootOutsideSearches) {
    TTaskBase root;
    root.No = 0;
    root.Name = "Apollo";
    root.OwnerID = "alice";
    root.CoordinatorID = "bob";
    TTaskBase child;
    child.Assign(root);
    child.No = 12;
    child.Name = "Design";
    struct Case {
        uint8_t kind;
        const TTaskBase* task;
        std::string want;
    };
    const Case cases[] = {
        { 2, nullptr, "Tree" },
        { 2, &root, "Tree - Owner : alice, Coordinator : bob" },
        { 2, &child, "Tree - Design - Owner : alice, Coordinator : bob" },
        { 1, &root, "Tree - Apollo - Owner : alice, Coordinator : bob" },
        { 0, &child, "Tree - Design - Owner : alice, Coordinator : bob" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetailCaption("Tree", c.kind, c.task), c.want);
    }
}

TEST(DetailAddressTest, AppendsTheShownLogOnlyOnTheLogsTabForThatContainer) {
    const TShownLog shown { 77, 10, 11, 5 };
    struct Case {
        int32_t taskNo;
        bool logsTab;
        TShownLog log;
        std::string want;
    };
    const Case cases[] = {
        { 5, true, shown, "wqn:\\10.5\\77" },
        { 5, false, shown, "wqn:\\10.5" },
        { 6, true, shown, "wqn:\\10.6" },
        { 5, true, { -1, 10, 11, 5 }, "wqn:\\10.5" },
        { 5, true, { 77, 10, 12, 5 }, "wqn:\\10.5" },
        { 0, true, { 77, 10, 11, 0 }, "wqn:\\10.P11\\77" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetailAddress(10, 11, c.taskNo, c.logsTab, c.log), c.want);
    }
}

TEST(DetailShortCutTest, TakesOnlyItsOwnEntriesOfTheTable) {
    InitShortCutKeys();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int want;
    };
    const Case cases[] = {
        { Qt::Key_F12, Qt::NoModifier, 0 },
        { Qt::Key_1, Qt::AltModifier, 1 },
        { Qt::Key_9, Qt::AltModifier, 9 },
        { Qt::Key_0, Qt::AltModifier, 10 },
        // F2 also stands at 12, 19 and 22 for other windows.
        { Qt::Key_F2, Qt::NoModifier, 25 },
        { Qt::Key_F3, Qt::NoModifier, 26 },
        { Qt::Key_F2, Qt::ControlModifier, -1 },
        { Qt::Key_1, Qt::NoModifier, -1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetailShortCutEntry(ShortCutOfKey(c.key, c.modifiers)), c.want) << c.key;
    }
}

TEST(DetailWindowKeysTest, TabKeysGoRoundTheUsableBodyTabs) {
    // Five tabs; the third (Formula, say) is hidden.
    const auto usable = [](int tab) { return tab != 2; };
    constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int current;
        int want;
    };
    const Case cases[] = {
        { Qt::Key_Tab, Ctrl, 0, 1 },
        { Qt::Key_Tab, Ctrl, 1, 3 }, // over the hidden one
        { Qt::Key_Tab, Ctrl, 4, 0 }, // round
        { Qt::Key_PageDown, Ctrl, 3, 4 },
        { Qt::Key_PageDown, Ctrl | Qt::KeypadModifier, 3, 4 },
        { Qt::Key_Backtab, Ctrl | Qt::ShiftModifier, 0, 4 },
        { Qt::Key_PageUp, Ctrl, 3, 1 },
        { Qt::Key_Tab, Qt::NoModifier, 0, -1 }, // the focus's own key
        { Qt::Key_PageDown, Qt::NoModifier, 0, -1 },
        { Qt::Key_PageDown, Ctrl | Qt::ShiftModifier, 0, -1 },
        { Qt::Key_Right, Ctrl, 0, -1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SwitchedDetailTab(c.key, c.modifiers, c.current, 5, usable), c.want)
            << c.key << " from " << c.current;
    }
    EXPECT_EQ(SwitchedDetailTab(Qt::Key_Tab, Ctrl, 0, 1, usable), -1) << "no other tab";
}

// The grid's rows stand level with the tree's while a person reads across: docked, or the
// two frames' tops level within the docking distance, wherever the windows stand across.
TEST(StandsBesideTreeTest, DockedOrTopsLevelWithinTheDockingDistance) {
    const QRect tree(30, 100, 380, 700);
    const struct {
        const char* what;
        QRect detail;
        bool docked;
        bool beside;
    } cases[] = {
        { "docked", { 410, 300, 720, 500 }, true, true },
        { "tops level, overlapping", { 270, 100, 720, 720 }, false, true },
        { "9 lower", { 500, 109, 720, 720 }, false, true },
        { "9 higher", { 500, 91, 720, 720 }, false, true },
        { "10 lower", { 500, 110, 720, 720 }, false, false },
        { "far below", { 500, 400, 720, 400 }, false, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StandsBesideTree(c.detail, tree, c.docked), c.beside) << c.what;
    }
}

TEST(DetailWindowTextsTest, StripImagesAndCloseLines) {
    EXPECT_EQ(ProjectTabImage(0), 20);
    EXPECT_EQ(ProjectTabImage(1), 19);
    EXPECT_EQ(ProjectTabImage(2), -1);
    EXPECT_EQ(CloseViewLogLine(0, -1), "Close coordinate view.");
    EXPECT_EQ(CloseViewLogLine(1, -1), "Close search view.");
    EXPECT_EQ(CloseViewLogLine(2, 7), "Close project view (PrjNo:7).");
    EXPECT_FALSE(WindowPositionsKnown(QStringLiteral("wayland")));
    EXPECT_FALSE(WindowPositionsKnown(QStringLiteral("wayland-egl")));
    EXPECT_TRUE(WindowPositionsKnown(QStringLiteral("xcb")));
    EXPECT_TRUE(WindowPositionsKnown(QStringLiteral("offscreen")));
}

TEST(MyPermissionRowsTest, ThirteenCodesInOrderWithThreeSeparators) {
    const auto rows = MyPermissionRows();
    std::vector<int> codes;
    std::vector<size_t> separators;
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] < 0 ? separators.push_back(i) : codes.push_back(rows[i]);
    }
    EXPECT_EQ(separators, (std::vector<size_t> { 3, 6, 13 }));
    EXPECT_EQ(codes, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }));
}

TEST(UserPermissionChangeTest, AUserNeverChangesHisOwnRights) {
    constexpr int32_t me = 4;
    constexpr int32_t myGroup = 30;
    const TLoginIdentity user { me, false, { 1, myGroup } };
    const TLoginIdentity admin { me, true, { 1, myGroup } };
    struct Case {
        uint8_t type;
        int32_t member;
        bool userMay;
    };
    const Case cases[] = {
        { etUser, me, false },
        { etUser, 5, true },
        { etGroup, myGroup, false },
        { etOverrule, myGroup, false },
        { etGroup, 1, false }, // everybody's group
        { etGroup, 31, true },
        { etOverrule, 31, true },
        { etOwnerModifier, 0, false },
        { etUserModifier, 0, false },
        { etGroupModifier, 0, false },
    };
    for (const Case& c : cases) {
        TPrjUser entry;
        entry.EntryType = c.type;
        entry.MemberNo = c.member;
        EXPECT_EQ(UserPermissionChangeAllowed(entry, user), c.userMay)
            << int(c.type) << " " << c.member;
        EXPECT_TRUE(UserPermissionChangeAllowed(entry, admin)) << int(c.type);
    }
}

} // namespace
