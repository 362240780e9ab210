/*
 * Checks the rules and the wire format for copying, cutting, moving and adding containers. Rights
 * strings decide whether a container may go on the clipboard, and a refusal becomes a message.
 * Move and add requests are written to a stream and compared byte for byte with a body built by
 * hand, so the order, type and name of the fields all count. The add request is also decoded by a
 * separate reader, and its reply is read back into a record.
 */
#include "client/tasks/srcAddContainer.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskDragProc.h"
#include "foundation/TaskRights.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjDataTask.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/PropertyFixtures.h"
#include "tests/peer/PeerContainerMoves.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace recbytes;
using testsupport::Hex;

namespace {

// Starts from no rights at all, so a case holds exactly the rights it lists.
std::string WithRights(std::initializer_list<int> rights) {
    std::string s(NoRights);
    for (int r : rights) {
        s = SetRight(s, r, true);
    }
    return s;
}

// Copying is refused as soon as the download right is missing, even with both read rights. Taking
// trID or trTD from the cut set blocks cutting but leaves copying allowed. An empty rights string
// grants neither.
TEST(TaskClipRights, CopyNeedsReadAndDownloadAndCutAlsoTheManageAndDeleteRights) {
    const std::string copy = WithRights({ trMR, trIR, trAD });
    const std::string cut = WithRights({ trMR, trIR, trAD, trTM, trTD, trMC, trID, trIM });
    const struct {
        std::string rights;
        bool copyOk;
        bool cutOk;
    } cases[] = {
        { copy, true, false },
        { cut, true, true },
        { WithRights({ trMR, trIR }), false, false },
        { SetRight(cut, trID, false), true, false },
        { SetRight(cut, trTD, false), true, false },
        { std::string(AllRights), true, true },
        { "", false, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasClipRights(c.rights, TTaskClipBoard::ckContainersCopied), c.copyOk)
            << c.rights;
        EXPECT_EQ(HasClipRights(c.rights, TTaskClipBoard::ckContainersCut), c.cutOk) << c.rights;
    }
}

// The last argument counts all refused containers, including the named one: 3 gives "and 2 more".
// A count of 0 gives no text. The first argument chooses between the read wording (1) and the read
// or delete wording (0).
TEST(TaskClipRights, RefusalNamesTheFirstAndCountsTheOthers) {
    EXPECT_EQ(ClipRefusalText(0, "Docs", 0), "");
    EXPECT_EQ(
        ClipRefusalText(1, "Docs", 1), "You don't have read permission for \"Docs\" container");
    EXPECT_EQ(ClipRefusalText(1, "Docs", 3),
        "You don't have read permission for \"Docs\" and 2 more containers");
    EXPECT_EQ(ClipRefusalText(0, "Docs", 1),
        "You don't have read or delete permission for \"Docs\" container");
    EXPECT_EQ(ClipRefusalText(0, "Docs", 2),
        "You don't have read or delete permission for \"Docs\" and 1 more containers");
}

// Apollo (0) > Design (1) > Docs (2), Apollo > Build (3).
struct MoveFixture : ::testing::Test {
    proptest::Project project;
    TTaskFullNode* node(const std::string& name) { return FullNodeOf(project[name]); }

    TMoveRequest move() {
        TMoveRequest m;
        m.SrcPrjNo = 12;
        m.TargetPrjNo = 14;
        m.NewParent = node("Design");
        m.ParentNo = 1;
        m.Order = 8;
        // The order matters: the writer sends the list from its end, so Build comes before Docs in
        // the expected body.
        m.List = { node("Docs"), node("Build") };
        return m;
    }
    // The part of the body that is the same with and without an owner donor. It repeats the values
    // set in move(), so the two must be changed together. The entries carry the present paths of
    // the containers, the head carries the path of the new parent.
    static std::string Tail() {
        return Str("0|1|", "Tar_ADDR_NOs") + Str("Apollo\\Design\\", "Tar_ADDRESS")
            + Int(1, "Tar_Parent") + Int(8, "Tar_Order")
            + Int(2, "CNT")
            // The last listed first.
            + Int(3) + Str("Build") + Long("Apollo\\Build\\") + Long("0|3|") + Int(2) + Str("Docs")
            + Long("Apollo\\Design\\Docs\\") + Long("0|1|2|");
    }
};

TEST_F(MoveFixture, MoveBodyWithoutAnOwnerDonor) {
    TStreamData params;
    ASSERT_TRUE(WriteMoveRequest(params, move()));
    EXPECT_EQ(Hex(params.Stream().Bytes()),
        Hex(Int(12, "SRC_PRJ") + Int(14, "TARGET_PRJ") + Bool(false, "NEW_OWNER") + Tail()));
}

// The search goes from the given node up through its parents and stops at the first one with
// CopyOwnerToChild: Docs, then Design, then Apollo. The three owner fields are written after
// NEW_OWNER when it is true.
TEST_F(MoveFixture, MoveBodyNamesTheNearestContainerThatCopiesItsOwner) {
    project["Apollo"].CopyOwnerToChild = true;
    project["Apollo"].OwnerNo = 5;
    project["Apollo"].OwnerID = "devs";
    project["Apollo"].OwnerIsGroup = true;
    EXPECT_EQ(TfrmCtrl::FindCopyOwnerTask(node("Docs")), &project["Apollo"]);
    EXPECT_EQ(TfrmCtrl::FindCopyOwnerTask(nullptr), nullptr);
    // The new parent itself counts first.
    project["Design"].CopyOwnerToChild = true;
    EXPECT_EQ(TfrmCtrl::FindCopyOwnerTask(node("Design")), &project["Design"]);
    // Cleared again so that the search from Design below passes it and reaches Apollo, whose owner
    // the body expects.
    project["Design"].CopyOwnerToChild = false;

    TMoveRequest m = move();
    m.OwnerDonor = TfrmCtrl::FindCopyOwnerTask(m.NewParent);
    TStreamData params;
    ASSERT_TRUE(WriteMoveRequest(params, m));
    EXPECT_EQ(Hex(params.Stream().Bytes()),
        Hex(Int(12, "SRC_PRJ") + Int(14, "TARGET_PRJ") + Bool(true, "NEW_OWNER") + Int(5, "OWNERNO")
            + Str("devs", "OWNERID") + Bool(true, "GRPOWNER") + Tail()));
}

TEST_F(MoveFixture, PathsBeyondAShortStringAreRefused) {
    // "Apollo\" + name + "\" just fits at 255 bytes; one more byte does not.
    const struct {
        // The fixed part is 7 bytes for "Apollo\" and 1 for the closing backslash, so a name of
        // 247 bytes gives 255 and one of 248 gives 256.
        std::size_t nameLength;
        bool fits;
    } cases[] = { { 255 - 8, true }, { 255 - 7, false } };
    for (const auto& c : cases) {
        project["Design"].Name = std::string(c.nameLength, 'd');
        TStreamData params;
        EXPECT_EQ(WriteMoveRequest(params, move()), c.fits) << c.nameLength;
    }
    TMoveRequest none = move();
    // Without a new parent there is no target path to write, so the request is refused.
    none.NewParent = nullptr;
    TStreamData params;
    EXPECT_FALSE(WriteMoveRequest(params, none));
}

TEST(AddContainerRequest, BodyCarriesThePlaceAndTheRecordInOrder) {
    TTaskInfoData record;
    record.Name = "Sketch";
    record.OwnerNo = 7;
    record.OwnerID = "alice";
    record.Order = 41;
    record.ParentNo = 3;
    record.Status = 5;
    record.StatusIconMode = true;
    record.SupportiveIcon = 9;
    record.ClassID = "Doc";
    // The address pair is written for the project view alone; in the other pass the body must end
    // after PRJ_VIEW.
    for (const bool prjView : { true, false }) {
        TAddContainerPlace place { 1, 14, 12, prjView, "Apollo\\Build\\", "0|3|" };
        TStreamData params;
        WriteAddContainerRequest(params, record, place);
        TStreamData info;
        record.WriteToStream(info);
        std::string expected = Word(1, "TASKPOS") + Int(14, "PRJNO") + Int(12, "PARENT")
            + Sub(info.Stream().Bytes(), "INFO") + Bool(prjView, "PRJ_VIEW");
        if (prjView) {
            expected += Long("Apollo\\Build\\", "ADDR") + Long("0|3|", "ADDR_NO");
        }
        EXPECT_EQ(Hex(params.Stream().Bytes()), Hex(expected));

        // The record as another reader sees it.
        peer::Packet packet;
        // The writer fills in the parameters but not the command, so the numbers are set by hand
        // for the decoder.
        packet.mainCmd = 8;
        packet.subCmd = 4;
        packet.params = params.Stream().Bytes();
        const auto decoded = peer::DecodeAddContainer(packet);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->container.name, "Sketch");
        EXPECT_EQ(decoded->container.ownerId, "alice");
        EXPECT_EQ(decoded->container.order, 41);
        // This is the parent from the record, 3, and not the 12 that the place sends as PARENT.
        EXPECT_EQ(decoded->container.parentNo, 3);
        EXPECT_EQ(decoded->container.status, 5);
        EXPECT_EQ(decoded->container.supportiveIcon, 9);
        EXPECT_EQ(decoded->container.classId, "Doc");
    }
}

// A good reply gives the record its number, replaces the order 3 by 9, marks it as read and sets a
// log date.
TEST(AddContainerRequest, ReplyNeedsTheNewNumber) {
    TTaskInfoData record;
    record.Order = 3;
    TStreamData reply;
    reply.Stream().Write(peer::AddContainerReply(55, 9));
    ASSERT_TRUE(ReadAddContainerReply(reply, record));
    EXPECT_EQ(record.No, 55);
    EXPECT_EQ(record.Order, 9);
    EXPECT_TRUE(record.Read);
    EXPECT_GT(record.LastLogDate, 0);

    TTaskInfoData untouched;
    TStreamData empty;
    EXPECT_FALSE(ReadAddContainerReply(empty, untouched));
    TStreamData zero;
    // The number 0 makes the reply a failure even though an order follows. The order 4 must not
    // reach the record, so the number has to be checked before anything is stored.
    zero.Stream().Write(Int(0, "NO") + Int(4, "ORDER"));
    EXPECT_FALSE(ReadAddContainerReply(zero, untouched));
    EXPECT_EQ(untouched.Order, 0);
    EXPECT_FALSE(untouched.Read);
}

} // namespace
