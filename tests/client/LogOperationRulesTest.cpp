/*
 * Checks the rules for operations on a task's logs without any window: who may delete, what the
 * popup menu offers, which logs a priority change, read mark or drop really touches, and where the
 * rename box goes. LogAtLevel builds the log heads, and the rules return pointers to them, which
 * LogNumbers turns into numbers for comparing. The request test compares the bytes of each request
 * with a hand-built record.
 */
#include "client/detail/srcLogOperationRules.h"

#include "platform/core/DateTime.h"
#include "tests/client/LogNumbers.h"
#include "tests/peer/PeerCodec.h"

#include <gtest/gtest.h>

namespace {

// A top-level log refers to its own number and has level 0; a reply passes the number of its
// thread as ref.
TTaskLogHead LogAtLevel(
    int32_t no, int32_t ref, int32_t level, bool manifest = false, int32_t author = 1) {
    TTaskLogHead h;
    h.LogNo = no;
    h.RefLogNo = ref;
    h.ReplyLevel() = level;
    h.ReplySeq = level;
    h.Manifest = manifest;
    h.AuthorNo = author;
    return h;
}

} // namespace

TEST(LogOperationRules, DeleteKeepsOnlyWhatTheRightsAllow) {
    // User 7, who asks below, wrote this one as well. ID still does not let him delete it: a
    // manifest log needs MC, whoever wrote it.
    const TTaskLogHead manifest = LogAtLevel(1, 1, 0, true, 7);
    const TTaskLogHead own = LogAtLevel(2, 2, 0, false, 7);
    const TTaskLogHead other = LogAtLevel(3, 3, 0, false, 8);
    struct Case {
        const char* name;
        bool mc, id, im;
        bool manifest, own, other;
    };
    // ID covers his own interaction logs, while IM covers them and those of others.
    const Case cases[] = {
        { "no rights", false, false, false, false, false, false },
        { "MC", true, false, false, true, false, false },
        { "ID", false, true, false, false, true, false },
        { "IM", false, false, true, false, true, true },
        { "ID and IM", false, true, true, false, true, true },
        { "all", true, true, true, true, true, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MayDeleteLog(manifest, c.mc, c.id, c.im, 7), c.manifest) << c.name;
        EXPECT_EQ(MayDeleteLog(own, c.mc, c.id, c.im, 7), c.own) << c.name;
        EXPECT_EQ(MayDeleteLog(other, c.mc, c.id, c.im, 7), c.other) << c.name;
    }
}

TEST(LogOperationRules, PopupFollowsSelectionButtonsAndClipboard) {
    const TTaskLogHead manifest = LogAtLevel(1, 1, 0, true);
    const TTaskLogHead top = LogAtLevel(2, 2, 0);
    const TTaskLogHead reply = LogAtLevel(3, 2, 1);
    // Nothing is selected here, so actions that need a log stay off even though modifying is
    // enabled.
    TLogPopupInput none;
    none.NewEnabled = true;
    none.ModifyEnabled = true;
    none.RefreshEnabled = true;
    TLogPopupState s = LogPopupState(none);
    EXPECT_TRUE(s.AddNew);
    EXPECT_FALSE(s.Modify || s.Rename || s.Cut || s.Copy || s.MarkRead || s.ChangePriority || s.PasteEnabled);
    EXPECT_TRUE(s.PasteOnTopVisible);
    EXPECT_FALSE(s.PasteDirectionVisible);
    EXPECT_TRUE(s.ReloadPreview);

    struct Case {
        const char* name;
        std::vector<const TTaskLogHead*> selected;
        bool containers;
        // Paste on top shows when the clipboard holds containers, and the direction choice goes
        // away for containers on a manifest log. upDown is false as soon as a reply is selected,
        // replyItem is false for a manifest log alone, and priority needs at least one top-level
        // interaction log among the selected.
        bool onTop, direction, upDown, replyItem, priority;
    };
    const Case cases[] = {
        { "top-level log", { &top }, false, false, true, true, true, true },
        { "reply", { &reply }, false, false, true, false, true, false },
        { "manifest log", { &manifest }, false, false, true, true, false, false },
        { "containers on a manifest log", { &manifest }, true, true, false, true, false, false },
        { "containers on an interaction log", { &top }, true, false, true, true, true, true },
        { "replies and manifest logs", { &reply, &manifest }, false, false, true, false, true, false },
        { "one top-level log among them", { &reply, &manifest, &top }, false, false, true, false, true, true },
    };
    for (const Case& c : cases) {
        TLogPopupInput in;
        in.Selected = c.selected;
        in.ModifyEnabled = true;
        in.DeleteEnabled = true;
        in.ClipEmpty = false;
        in.ClipHoldsContainers = c.containers;
        s = LogPopupState(in);
        EXPECT_TRUE(s.Modify && s.Rename && s.Delete && s.Cut && s.Copy && s.MarkRead && s.PasteEnabled) << c.name;
        EXPECT_FALSE(s.Reply) << c.name;
        EXPECT_EQ(s.PasteOnTopVisible, c.onTop) << c.name;
        EXPECT_EQ(s.PasteDirectionVisible, c.direction) << c.name;
        EXPECT_EQ(s.PasteUpDown, c.upDown) << c.name;
        EXPECT_EQ(s.PasteReplyVisible, c.replyItem) << c.name;
        EXPECT_EQ(s.ChangePriority, c.priority) << c.name;
    }
}

TEST(LogOperationRules, PriorityAndReadMarksNameOnlyLogsThatChange) {
    TTaskLogHead manifest = LogAtLevel(1, 1, 0, true);
    TTaskLogHead top = LogAtLevel(6, 6, 0);
    TTaskLogHead same = LogAtLevel(9, 9, 0);
    TTaskLogHead reply = LogAtLevel(7, 6, 1);
    top.LogIcon() = 2;
    // Already at priority 4, the value asked for below, so it must be left out.
    same.LogIcon() = 4;
    const std::vector<const TTaskLogHead*> selected { &manifest, &reply, &top, &same };
    // Of the four selected, 1 is a manifest log, 7 a reply and 9 has the priority already; 6 goes
    // from 2 to 4.
    EXPECT_EQ(LogNumbers(PriorityTargets(selected, 4)), std::vector<int32_t> { 6 });
    EXPECT_TRUE(PriorityTargets({ &manifest, &reply }, 4).empty());

    manifest.Read = reply.Read = same.Read = true;
    // The same selection, where 6 is the single log not yet read.
    EXPECT_EQ(LogNumbers(UnreadLogs(selected)), std::vector<int32_t> { 6 });
    top.Read = true;
    EXPECT_TRUE(UnreadLogs(selected).empty());
}

TEST(LogOperationRules, RenameTitleIsDecodedAndTrimmed) {
    // Decoding comes before trimming: "%20%20x%20" turns into x with spaces around it, and then
    // into "x". The other order would keep those spaces.
    const std::pair<const char*, const char*> cases[] = {
        { "   ", "" },
        { "", "" },
        { "%41bc", "Abc" },
        { "  New title \t", "New title" },
        { "%20%20x%20", "x" },
    };
    for (const auto& [typed, sent] : cases) {
        EXPECT_EQ(RenameTitle(typed), sent) << typed;
    }
}

TEST(LogOperationRules, RequestsMatchTheirLayouts) {
    // The reference 10 differs from the number 11, so swapping the two in the priority request
    // would change the bytes.
    TTaskLogHead a = LogAtLevel(11, 10, 0);
    TTaskLogHead b = LogAtLevel(14, 14, 0);
    a.Updated = *plat::ParseDateText("20240410120000");
    b.Updated = *plat::ParseDateText("20240402093000");
    struct Case {
        const char* name;
        TStreamData params;
        peer::RecordWriter expected;
    };
    Case rename { "rename" };
    WriteRenameLogParams(rename.params, 2, 3, 11, "Abc");
    rename.expected.Integer(2, "PRJNO").Integer(3, "TASKNO").Integer(11, "LOGNO").Short("Abc", "TITLE");
    Case remove { "delete" };
    WriteDeleteLogParams(remove.params, 2, 1, 3, { 11, 14 });
    // The count is a Word here but an Integer in the priority and read requests; the difference is
    // part of the layouts.
    remove.expected.Integer(2, "PRJNO").Integer(1, "PARENT").Integer(3, "TASKNO").Word(2, "CNT").Integer(11).Integer(14);
    Case priority { "priority" };
    WritePriorityParams(priority.params, 2, 3, 5, { &a, &b });
    priority.expected.Integer(2, "PRJNO").Integer(3, "TASKNO").Word(5, "PRIORITY").Integer(2, "CNT");
    // Each log goes out as a pair of its number and its reference: 11 with 10, then 14 with 14.
    priority.expected.Integer(11).Integer(10).Integer(14).Integer(14);
    Case read { "read marks" };
    WriteMarkReadParams(read.params, 2, 3, { &a, &b });
    read.expected.Integer(2, "PRJNO").Integer(3, "TASKNO").Integer(2, "CNT");
    // Each number is followed by the log's update time, so a mark belongs to the state of the log
    // that was read.
    read.expected.Integer(11).DateTime("20240410120000").Integer(14).DateTime("20240402093000");
    Case reorder { "reorder" };
    WriteReorderParams(reorder.params, 2, 3, 4);
    reorder.expected.Integer(2, "PRJNO").Integer(3, "TASKNO").Word(4, "ORDTYPE");
    for (Case* c : { &rename, &remove, &priority, &read, &reorder }) {
        EXPECT_EQ(c->params.Stream().Bytes(), c->expected.Bytes()) << c->name;
    }
}

TEST(LogOperationRules, DropMovesThreadsWithTheirReplies) {
    // Rows: a thread of 6 with two replies, a thread of 9, the target 12.
    const TTaskLogHead t6 = LogAtLevel(6, 6, 0), r7 = LogAtLevel(7, 6, 1), r8 = LogAtLevel(8, 6, 2),
                       t9 = LogAtLevel(9, 9, 0), t12 = LogAtLevel(12, 12, 0);
    const std::vector<const TTaskLogHead*> rows { &t6, &r7, &r8, &t9, &t12 };
    const auto yes = [](const TTaskLogHead&) { return true; };
    // The flags run parallel to the rows. 6, 7 and 8 are selected, but the replies go along with
    // their thread, so 6 alone is named.
    EXPECT_EQ(LogNumbers(LogsToReorder(rows, { true, true, true, false, false }, &t12, yes)),
        std::vector<int32_t> { 6 });
    // 7 is covered by 6, and 12 is the target of the drop and cannot move onto itself, which
    // leaves 6 and 9.
    EXPECT_EQ(LogNumbers(LogsToReorder(rows, { true, true, false, true, true }, &t12, yes)),
        (std::vector<int32_t> { 6, 9 }));
    // A reply alone moves by itself.
    EXPECT_EQ(LogNumbers(LogsToReorder(rows, { false, true, true, false, false }, &t12, yes)),
        (std::vector<int32_t> { 7 }));
    // One refusal and nothing moves.
    int asked = 0;
    // Counts the questions, to show that each thread head is asked about once and the unselected
    // target is not.
    const auto refuseNine = [&asked](const TTaskLogHead& h) {
        ++asked;
        return h.LogNo != 9;
    };
    // 6 is allowed and 9 refused, and still 6 does not move: the drop is all or nothing.
    EXPECT_TRUE(LogsToReorder(rows, { true, false, false, true, false }, &t12, refuseNine).empty());
    EXPECT_EQ(asked, 2);
}

TEST(LogOperationRules, RenameBoxSitsOverTheTitleIndentedByDepth) {
    EXPECT_EQ(RenameBoxPlace(0, 24, 48, 320, 16, 0).Left, 24 + 48 + 22);
    // What the indent takes from the left comes off the width: the box runs from 94 to 94 + 298 =
    // 392, the same right edge as 72 + 320.
    EXPECT_EQ(RenameBoxPlace(0, 24, 48, 320, 16, 0).Width, 320 - 22);
    // The first argument shifts the box as a whole, here 10 to the left, and depth 2 indents it by
    // 57 in place of 22, giving 119.
    EXPECT_EQ(RenameBoxPlace(-10, 24, 48, 320, 16, 2).Left, -10 + 72 + 16 + 32 + 9);
}
