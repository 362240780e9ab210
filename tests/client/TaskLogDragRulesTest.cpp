/*
 * Checks what happens when logs or containers are dragged or pasted between tasks: who may do it,
 * which logs of a dragged list really go, what headers the copies get, and which bytes are sent
 * and read. The rights tests compare the whole refusal text, and an empty text means the action is
 * allowed. The request tests put the expected record together field by field and compare it as
 * hex, so field names, types and order are all fixed here. A change to the record layout has to be
 * made in these expectations as well.
 */
#include "client/tasks/srcTaskLogDragRules.h"
#include "foundation/TaskRights.h"
#include "foundation/Unit_Strm.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/LogNumbers.h"
#include "tests/client/TestUsers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace recbytes;
using testsupport::Hex;

namespace {

using testusers::Me;
using testusers::Other;

// Exactly the listed rights: no read right comes with a write right here.
std::string TaskRightsOf(std::initializer_list<int> rights) {
    // The rights text has one character per right. GetRightIndex counts from 1, hence the - 1.
    std::string s(NoRights);
    for (int r : rights) {
        s[static_cast<size_t>(GetRightIndex(r) - 1)] = '1';
    }
    return s;
}

std::unique_ptr<TTaskInfo> Task(const std::string& name, const std::string& rights) {
    auto t = std::make_unique<TTaskInfo>();
    t->Name = name;
    t->Rights = rights;
    return t;
}

// The defaults give an interaction log at depth 0, written by Me. A log that starts a thread has
// the same value in no and ref; a reply carries its thread's number in ref. Without a title it is
// called "Log " and its number, which the refusal texts below rely on.
TTaskLogHead LogAtDepth(int32_t no, int32_t ref, int32_t depth = 0, bool manifest = false,
    int32_t author = Me, const std::string& title = {}) {
    TTaskLogHead h;
    h.LogNo = no;
    h.RefLogNo = ref;
    h.ReplyDepth = depth;
    h.Manifest = manifest;
    h.AuthorNo = author;
    h.Title = title.empty() ? "Log " + std::to_string(no) : title;
    return h;
}

// A copy's reply sequence and depth.
struct CopyShape {
    int32_t seq;
    int32_t depth;
    // EXPECT_EQ needs this to compare whole vectors of shapes.
    friend bool operator==(const CopyShape&, const CopyShape&) = default;
};

std::string Char(char c, std::string_view name) {
    // The character follows the header directly, with no length in between.
    return Header(1, name) + c;
}

std::string DateTime(std::string_view digits, std::string_view name = {}) {
    // One length byte stands between the header and the digits, so a full date and time is written
    // as 14 and then its 14 digits.
    return Header(12, name) + char(digits.size()) + std::string(digits);
}

// The source task is judged first: trID or trIM lets the log be taken away. The target then needs
// trIM, or trIA if the user wrote the log. When both sides lack their right, the delete message is
// therefore the one returned. Each message names the task whose right is missing.
TEST(LogMoveRights, RemovingNeedsDeleteAndPlacingNeedsManageOrOwnAdd) {
    const std::string deleteMsg = "Cannot move Container.\r\nYou don't have a Delete Permission"
                                  "\r\nTask : Source\r\nLog : Notes";
    const std::string manageMsg = "Cannot move Container.\r\nYou don't have a Manage Permission"
                                  "\r\nTask : Target\r\nLog : Notes";
    const struct {
        const char* name;
        std::string source;
        std::string target;
        int32_t author;
        std::string refusal;
    } cases[] = {
        { "ID and IM", TaskRightsOf({ trID }), TaskRightsOf({ trIM }), Other, "" },
        { "IM removes too", TaskRightsOf({ trIM }), TaskRightsOf({ trIM }), Other, "" },
        { "own log with IA", TaskRightsOf({ trID }), TaskRightsOf({ trIA }), Me, "" },
        { "another's log with IA only", TaskRightsOf({ trID }), TaskRightsOf({ trIA }), Other,
            manageMsg },
        { "no delete right", TaskRightsOf({ trIA, trIR }), TaskRightsOf({ trIM }), Me, deleteMsg },
        { "both missing: delete first", TaskRightsOf({}), TaskRightsOf({}), Other, deleteMsg },
    };
    for (const auto& c : cases) {
        const TTaskLogHead log = LogAtDepth(1, 1, 0, false, c.author, "Notes");
        EXPECT_EQ(LogMoveRefusal(*Task("Source", c.source), log, *Task("Target", c.target), Me),
            c.refusal)
            << c.name;
    }
}

// trMC and trIM do not stand in for each other: each kind of log needs its own right. The target
// log may be null, but if there is one it has to be of the same kind; a mismatch is refused even
// with all rights.
TEST(LogReorderRights, ManifestNeedsMCInteractionIMAndKindsMustMatch) {
    const TTaskLogHead manifest = LogAtDepth(1, 1, 0, true);
    const TTaskLogHead interaction = LogAtDepth(2, 2);
    const struct {
        const char* name;
        const TTaskLogHead* log;
        const TTaskLogHead* target;
        std::string rights;
        std::string refusal;
    } cases[] = {
        { "manifest with MC", &manifest, &manifest, TaskRightsOf({ trMC }), "" },
        { "manifest without MC", &manifest, &manifest, TaskRightsOf({ trIM }),
            "Sorry, You don't have MC permission" },
        { "interaction with IM", &interaction, &interaction, TaskRightsOf({ trIM }), "" },
        { "interaction without IM", &interaction, nullptr, TaskRightsOf({ trMC }),
            "Sorry, You don't have IM permission" },
        { "kinds differ, all rights", &interaction, &manifest, std::string(AllRights),
            "Cannot move Container Logs." },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogReorderRefusal(c.rights, *c.log, c.target), c.refusal) << c.name;
    }
}

// The right asked for depends on the kind of log: trMR for a manifest log, trIR for an interaction
// log. In the source, authors may copy their own interaction log without trIR, but being the
// author does not help with a manifest log. In the target the same right is looked up, and its
// refusal text speaks of write permission.
TEST(LogCopyRights, ReadInTheSourceAndWriteInTheTarget) {
    const auto readMsg = [](const std::string& title) {
        return "Cannot copy Container Logs.\r\nYou don't have read permission\r\nTask : Source"
               "\r\nLog : "
            + title;
    };
    const std::string writeMsg = "Cannot copy Container Logs.\r\nYou don't have write permission"
                                 "\r\nTask : Target\r\nLog : Log 1";
    const struct {
        const char* name;
        bool manifest;
        int32_t author;
        std::string source;
        std::string target;
        std::string refusal;
    } cases[] = {
        { "manifest, MR both", true, Other, TaskRightsOf({ trMR }), TaskRightsOf({ trMR }), "" },
        { "manifest unreadable", true, Me, TaskRightsOf({ trIR }), TaskRightsOf({ trMR }),
            readMsg("Log 1") },
        { "manifest, target lacks MR", true, Other, TaskRightsOf({ trMR }), TaskRightsOf({ trIR }),
            writeMsg },
        { "own interaction log needs no IR", false, Me, TaskRightsOf({}), TaskRightsOf({ trIR }),
            "" },
        { "another's log needs IR", false, Other, TaskRightsOf({ trMR }), TaskRightsOf({ trIR }),
            readMsg("Log 1") },
        { "interaction, target lacks IR", false, Other, TaskRightsOf({ trIR }),
            TaskRightsOf({ trMR }), writeMsg },
    };
    for (const auto& c : cases) {
        const TTaskLogHead log = LogAtDepth(1, 1, 0, c.manifest, c.author);
        EXPECT_EQ(LogCopyRefusal(*Task("Source", c.source), *Task("Target", c.target), log, Me),
            c.refusal)
            << c.name;
    }
}

// Of neighbouring entries with the same RefLogNo only the last is kept, which is the first one
// shown, and the result stays in list order. Neighbours are all that counts: in 10, 20, 11 the
// logs 10 and 11 share a thread, but 20 stands between them, so all three stay.
TEST(LogMoveList, ALogGoesWithTheThreadWalkedJustBeforeIt) {
    // The list runs from the last shown log to the first.
    TTaskLogHead a = LogAtDepth(10, 10), aReply = LogAtDepth(11, 10, 1),
                 aReply2 = LogAtDepth(12, 10, 2);
    TTaskLogHead b = LogAtDepth(20, 20), c = LogAtDepth(30, 30), cReply = LogAtDepth(31, 30, 1);
    const struct {
        const char* name;
        std::vector<TTaskLogHead*> list;
        std::vector<int32_t> kept;
    } cases[] = {
        { "a log and its reply: only the first shown", { &aReply, &a }, { 10 } },
        { "a whole thread", { &aReply2, &aReply, &a }, { 10 } },
        { "threads apart", { &b, &a }, { 20, 10 } },
        { "a thread split by another", { &a, &b, &aReply }, { 10, 20, 11 } },
        { "two threads", { &cReply, &c, &b, &aReply, &a }, { 30, 20, 10 } },
        { "none", {}, {} },
    };
    for (const auto& k : cases) {
        EXPECT_EQ(LogNumbers(ReduceMovedThreads(k.list)), k.kept) << k.name;
    }
}

// The list is walked from its last entry, and the result is in that walking order: 30, 20, 10
// comes back as 10, 20, 30. A reply met after the head of its thread is left out, since it travels
// with it. Met the other way round, both stay.
TEST(LogReorderList, DropTargetSkippedRepliesTravelAndOneRefusalStopsAll) {
    TTaskLogHead a = LogAtDepth(10, 10), aReply = LogAtDepth(11, 10, 1), b = LogAtDepth(20, 20),
                 c = LogAtDepth(30, 30);
    TTaskLogHead target = LogAtDepth(40, 40);
    // The clipboard's copy of a log is another header with the same number.
    TTaskLogHead bCopy = LogAtDepth(20, 20);
    // Accepts each log, so that the table tests only the choice and the order of the logs.
    const auto all = [](const TTaskLogHead&) { return true; };
    const struct {
        const char* name;
        std::vector<TTaskLogHead*> list;
        TTaskLogHead* dropTarget;
        std::vector<int32_t> kept;
    } cases[] = {
        { "walk order, from the last entry", { &c, &b, &a }, &target, { 10, 20, 30 } },
        { "drop target itself skipped", { &c, &b, &a }, &b, { 10, 30 } },
        { "drop target known by number", { &c, &b, &a }, &bCopy, { 10, 30 } },
        { "a reply travels with its thread", { &c, &aReply, &a }, &target, { 10, 30 } },
        { "a thread's head after its reply stays", { &a, &aReply }, &target, { 11, 10 } },
        { "only the drop target", { &b }, &b, {} },
    };
    // An empty result is still a result: dragging only the drop target gives an empty list, while
    // a refusal gives no list at all.
    for (const auto& k : cases) {
        const auto kept = ReorderedLogs(k.list, k.dropTarget, all);
        ASSERT_TRUE(kept) << k.name;
        EXPECT_EQ(LogNumbers(*kept), k.kept) << k.name;
    }

    // Records which logs were asked about, to show where the walk stops.
    std::vector<int32_t> checked;
    const auto refuseB = [&](const TTaskLogHead& log) {
        checked.push_back(log.LogNo);
        return log.LogNo != 20;
    };
    // Log 10 is accepted first, yet it is not returned either: one refusal drops the whole list.
    // Log 30 comes after 20 in the walk and is not asked about.
    EXPECT_FALSE(ReorderedLogs({ &c, &b, &a }, &target, refuseB));
    EXPECT_EQ(checked, (std::vector<int32_t> { 10, 20 })) << "the walk ends at the refusal";
}

TEST(LogCopyHeads, ThreadShapeIsKeptAndManifestCopiesGetTheirColours) {
    // Reduces each header to the two values under test, so that a failure does not involve the
    // other fields.
    const auto shapes = [](const std::vector<TTaskLogHead>& heads) {
        std::vector<CopyShape> s;
        for (const TTaskLogHead& h : heads) {
            s.push_back({ h.ReplySeq, h.ReplyDepth });
        }
        return s;
    };
    // The third argument is the depth. These sources start at different depths because a copy's
    // depth is worked out anew and is not taken over from the source.
    TTaskLogHead t0 = LogAtDepth(1, 1, 0), t1 = LogAtDepth(2, 1, 1), t2 = LogAtDepth(3, 1, 2),
                 other = LogAtDepth(4, 4, 0);
    TTaskLogHead deep2 = LogAtDepth(5, 5, 2), deep1 = LogAtDepth(6, 5, 1),
                 deep0 = LogAtDepth(7, 5, 0);
    const struct {
        const char* name;
        std::vector<const TTaskLogHead*> sources;
        std::vector<CopyShape> shapes;
    } cases[] = {
        { "depths 0, 1, 2", { &t0, &t1, &t2 }, { { 0, 0 }, { 1, 1 }, { 2, 2 } } },
        { "depths 2, 1", { &deep2, &deep1 }, { { 0, 0 }, { 1, 1 } } },
        { "a depth below 1 becomes 1", { &deep2, &deep1, &deep0 },
            { { 0, 0 }, { 1, 1 }, { 2, 1 } } },
        { "another thread starts again", { &t0, &t1, &other }, { { 0, 0 }, { 1, 1 }, { 0, 0 } } },
        { "equal depths keep the depth", { &t1, &t1 }, { { 0, 0 }, { 1, 1 } } },
    };
    // The first log of a thread becomes sequence 0 at depth 0. Those after it with the same
    // RefLogNo count on from there, and their depth follows the source but does not fall below 1,
    // as only the first copy may stand at depth 0. Sources at depths 2, 1, 0 thus give 0, 1, 1.
    for (const auto& c : cases) {
        EXPECT_EQ(shapes(CopiedLogHeads(c.sources, false, "alice", Me)), c.shapes) << c.name;
    }

    TTaskLogHead source = LogAtDepth(9, 1, 2);
    source.Title = "Plan";
    source.Priority = 6;
    source.FontColor = 255;
    source.BgColor = 0x00FF00;
    source.AuthorID = "bob";
    source.AuthorNo = Other;
    // Gives the source an attachment, so that the empty file list expected below shows that the
    // headers leave attachments out.
    source.Files.Add("a.txt", 3, 0);
    for (const bool manifest : { true, false }) {
        // The same source is passed twice to get two entries of one thread. Title and priority are
        // carried over, the author becomes the one passed in, and the log numbers return to 0.
        // Only manifest copies lose the source's colours.
        const std::vector<TTaskLogHead> heads
            = CopiedLogHeads({ &source, &source }, manifest, "alice", Me);
        ASSERT_EQ(heads.size(), 2u);
        for (const TTaskLogHead& h : heads) {
            EXPECT_EQ(h.Title, "Plan");
            EXPECT_EQ(h.Priority, 6);
            EXPECT_EQ(h.AuthorID, "alice");
            EXPECT_EQ(h.AuthorNo, Me);
            EXPECT_EQ(h.Manifest, manifest);
            EXPECT_EQ(h.FontColor, manifest ? 0 : 255);
            EXPECT_EQ(h.BgColor, manifest ? 16507646 : 0x00FF00);
            EXPECT_EQ(h.RefLogNo, 0);
            EXPECT_EQ(h.LogNo, 0);
            EXPECT_EQ(h.Files.Count(), 0);
        }
        // Manifest copies form no threads: the second entry also starts at 0, 0, where an
        // interaction copy would get 1, 1.
        if (manifest) {
            EXPECT_EQ(shapes(heads), (std::vector<CopyShape> { { 0, 0 }, { 0, 0 } }));
        }
    }
}

TEST(PastedContainerLog, PriorityIsTheStatusOnlyInStatusIconMode) {
    TTaskInfoData c;
    // The same status is used in both modes, so the mode alone decides between 5 and the fixed 24.
    c.Status = 5;
    c.StatusIconMode = false;
    EXPECT_EQ(PastedContainerPriority(c), 24);
    c.StatusIconMode = true;
    EXPECT_EQ(PastedContainerPriority(c), 5);
}

// A reply is taken whole or not at all. One field that is missing, of the wrong type or negative
// makes ReadLogCounts return nothing, so a caller cannot apply half of a reply.
TEST(LogCountsReply, AllFieldsOrNothing) {
    const std::string Day = "20240421093000";
    const std::string Target = Int(9, "TAR_COUNT") + DateTime(Day, "TAR_DATE");
    const struct {
        const char* name;
        std::string bytes;
        bool withSource;
        bool read;
    } cases[] = {
        { "move", Int(4, "SRC_COUNT") + DateTime(Day, "SRC_DATE") + Target, true, true },
        { "copy without source fields", Target, false, true },
        { "move missing its source", Target, true, false },
        { "count of another kind", Str("9", "TAR_COUNT") + DateTime(Day, "TAR_DATE"), false,
            false },
        { "negative count", Int(-3, "TAR_COUNT") + DateTime(Day, "TAR_DATE"), false, false },
        { "date missing", Int(9, "TAR_COUNT"), false, false },
    };
    for (const auto& c : cases) {
        plat::MemoryStream stream(c.bytes);
        TStreamData reply(stream);
        const auto counts = ReadLogCounts(reply, c.withSource);
        EXPECT_EQ(counts.has_value(), c.read) << c.name;
        if (counts) {
            TTaskInfo target;
            TTaskInfo source;
            // Both start as read, to show which of them ApplyTo turns to unread. The source is
            // passed in each case, but without source fields in the reply it has to keep its flag
            // and its count of 0.
            target.Read = source.Read = true;
            counts->ApplyTo(target, &source);
            EXPECT_EQ(target.LogCount, 9) << c.name;
            // Dates count in days, and 21 April 2024 is day 45403, so this fails if the date was
            // left at 0.
            EXPECT_GT(target.LastLogDate, 45000) << c.name;
            EXPECT_FALSE(target.Read) << c.name;
            EXPECT_EQ(source.Read, !c.withSource) << c.name;
            EXPECT_EQ(source.LogCount, c.withSource ? 4 : 0) << c.name;
        }
    }
}

// Request bodies, written out by hand ---------------------------------------------------

TLogTransfer Transfer(const TTaskLogHead* dropTarget, char direction) {
    // The target numbers all differ, so two swapped fields would show up in the bytes. TargetBytes
    // and SourceBytes repeat these values and have to be changed along with them. The drop target
    // is kept as a pointer, so the log must outlive the transfer.
    TLogTransfer t;
    t.TargetHost = "10.0.0.5";
    t.TargetPort = 10105;
    t.TargetPrjNo = 14;
    t.TargetMainPrjNo = 12;
    t.TargetTaskNo = 33;
    t.DropTarget = dropTarget;
    t.Direction = direction;
    t.SrcPrjNo = 1;
    t.SrcMainPrjNo = 1;
    return t;
}

std::string TargetBytes() {
    return Str("10.0.0.5", "SVRADDR") + Int(10105, "SVRPORT") + Int(14, "TAR_PRJNO")
        + Int(12, "TAR_PARENT") + Int(33, "TAR_TASKNO");
}

std::string SourceBytes() {
    return Int(1, "SRC_PRJNO") + Int(1, "SRC_PARENT");
}

TEST(LogRequests, MoveCarriesThePositionOnlyWithADropTargetLog) {
    TTaskLogHead first = LogAtDepth(11, 10), second = LogAtDepth(21, 20, 0, true);
    TTaskLogHead dropTarget = LogAtDepth(50, 50, 0, true);
    // A move names threads, not single logs: the numbers sent are the RefLogNo values 10 and 20,
    // not 11 and 21. Each is followed by its manifest flag, and neither field has a name.
    const std::string logs = Int(10) + Bool(false) + Int(20) + Bool(true);
    const std::string tail = SourceBytes() + Int(3, "SRC_TASKNO") + Int(2, "SRC_LOG_CNT") + logs;

    TStreamData without;
    // The direction 'U' is given but not sent: without a drop target, REORDER is false and the
    // source fields follow at once.
    WriteMoveLogsRequest(without, Transfer(nullptr, 'U'), 3, { &first, &second });
    EXPECT_EQ(Hex(without.Stream().Bytes()), Hex(TargetBytes() + Bool(false, "REORDER") + tail));

    TStreamData with;
    // With a drop target, the direction, its manifest flag and its number are placed between
    // REORDER and the source fields.
    WriteMoveLogsRequest(with, Transfer(&dropTarget, 'R'), 3, { &first, &second });
    EXPECT_EQ(Hex(with.Stream().Bytes()),
        Hex(TargetBytes() + Bool(true, "REORDER") + Char('R', "REORDER_TYPE")
            + Bool(true, "TAR_LOG_MANIFEST") + Int(50, "TAR_LOGNO") + tail));
}

TEST(LogRequests, ReorderNamesBothLogs) {
    const TTaskLogHead dropTarget = LogAtDepth(50, 50, 0, true);
    const TTaskLogHead log = LogAtDepth(7, 7, 0, true);
    TStreamData params;
    // The drop target is passed before the dragged log but written after it: LOGNO1 is the dragged
    // log 7, LOGNO2 the drop target 50.
    WriteReorderLogRequest(params, 'D', 14, 33, dropTarget, log);
    EXPECT_EQ(Hex(params.Stream().Bytes()),
        Hex(Char('D', "Type") + Int(14, "PRJNO") + Int(33, "TASKNO") + Bool(true, "MANIFEST")
            + Int(7, "LOGNO1") + Int(50, "LOGNO2")));
}

TEST(LogRequests, CopyCarriesEachSourceLogWithItsNewHeader) {
    TTaskLogHead source = LogAtDepth(61, 60);
    TTaskLogHead dropTarget = LogAtDepth(50, 50);
    TTaskLogHead head;
    head.Title = "Plan";
    head.Priority = 3;
    head.AuthorID = "alice";
    head.AuthorNo = Me;
    head.ReplySeq = 1;
    head.ReplyDepth = 1;
    head.Manifest = true;
    head.FontColor = 0;
    head.BgColor = 16507646;
    // A date of 0 stands for 30 December 1899, so dates that were not set are written like this.
    const std::string zero = "18991230000000";
    // These fields have no names, so the reader can tell them apart only by their order. The
    // record for the files closes the header even when there are none, with a count of 0.
    const std::string headBytes = Int(0) + Str("Plan") + Byte(3) + Str("alice") + Int(Me) + Int(0)
        + DateTime(zero) + DateTime(zero) + Int(0) + Int(0) + Int(1) + Int(1) + Bool(false)
        + Bool(true) + Int(0) + Int(16507646) + Sub(Int(0, "CNT"));

    TStreamData params;
    // Sources and headers are matched by position: each log number is followed by the header of
    // its copy. Unlike a move, a copy sends the log's own number, 61 and not the thread's 60, and
    // leaves out the drop target's manifest flag.
    WriteCopyLogsRequest(params, Transfer(&dropTarget, 'D'), 3, true, { &source }, { head });
    EXPECT_EQ(Hex(params.Stream().Bytes()),
        Hex(TargetBytes() + Bool(true, "ATTACH") + Bool(true, "REORDER") + Char('D', "REORDER_TYPE")
            + Int(50, "TAR_LOGNO") + SourceBytes() + Int(3, "SRC_TASKNO") + Int(1, "SRC_LOG_CNT")
            + Int(61) + Sub(headBytes)));
}

TEST(LogRequests, PasteContainersSendsTheLastListedFirst) {
    TTaskInfoData plain;
    plain.No = 5;
    plain.Name = "Docs";
    plain.FontColor = 1;
    plain.BgColor = 2;
    plain.Status = 9;
    TTaskInfoData iconic;
    iconic.No = 6;
    iconic.FontColor = 1;
    iconic.BgColor = 2;
    iconic.Status = 9;
    iconic.Name = "Build";
    iconic.StatusIconMode = true;
    TStreamData params;
    // The containers are written from the back of the list, so 6 comes before 5. Both have status
    // 9, but only the one in status icon mode sends it; the other sends 24, the same rule as
    // PastedContainerPriority.
    WritePasteContainersRequest(params, Transfer(nullptr, 'U'), true, { &plain, &iconic });
    EXPECT_EQ(Hex(params.Stream().Bytes()),
        Hex(Bool(true, "DEL") + TargetBytes() + Bool(false, "REORDER") + SourceBytes()
            + Int(2, "SRC_TASK_CNT") + Sub(Int(6) + Str("Build") + Int(1) + Int(2) + Byte(9))
            + Sub(Int(5) + Str("Docs") + Int(1) + Int(2) + Byte(24))));
}

} // namespace
