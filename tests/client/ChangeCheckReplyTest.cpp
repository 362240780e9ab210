#include "client/favourites/srcChangeCheckReply.h"
#include "tests/client/ChangeCheckFixtures.h"
#include "tests/peer/SampleOrganisation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace changecheck;

namespace {

using peer::sample::BobNo;
constexpr int32_t DevGroup = 21;

TChangeCheckReply ReadReply(const std::string& params, const TLoginIdentity& login) {
    plat::MemoryStream stream(params);
    TStreamData record(stream);
    TChangeCheckReply reply;
    ReadChangeCheckReply(record, login, reply);
    return reply;
}

std::vector<std::string> ChangeNames(const TFavouriteSetData& set) {
    std::vector<std::string> names;
    for (const TFavouriteLinkEntry& entry : set.Links) {
        for (const auto& change : entry.Changes) {
            names.push_back(change->TaskName);
        }
    }
    return names;
}

// Bob may read the branch of container 3 (a user entry that inherits) and container 6
// through his group; container 5 has an entry for somebody else only.
std::string BobsPermits() {
    return PermitBytes(1,
        { { 3, BobNo, 1, ReadRights }, { 5, 9, 1, ReadRights }, { 6, DevGroup, 3, ReadRights } });
}

Link WatchedLink() {
    Link link { 31, 4, 1, 2, 1, "Design", true, true };
    link.changes = {
        { 1, 3, "Sketch", "0|2|3|", "20261214090000" },
        { 1, 4, "Sketch draft", "0|2|3|4|", "20261214091000" },
        { 1, 5, "Budget", "0|2|5|", "20261214092000" },
        { 1, 6, "Team", "0|2|6|", "20261214093000" },
    };
    return link;
}

} // namespace

TEST(ChangeCheckReply, ReadsTheAnswerFieldsAndBothSets) {
    Push push;
    push.res = true;
    push.pub = SetBytes({ { 1, "Shared" } }, { { 11, 1, 1, 2, 2, "Scans" } });
    push.my = SetBytes({ { 4, "Mine" } }, { WatchedLink(), { 32, 4, 1, 7, 1, "Plain" } });
    const TChangeCheckReply reply = ReadReply(PushBytes(push), { 7, true, {} });
    EXPECT_TRUE(reply.Res);
    EXPECT_EQ(reply.Now, *plat::ParseDateText("20261215100000"));
    ASSERT_TRUE(reply.Public.HasRoot);
    ASSERT_EQ(reply.Public.Links.size(), 1u);
    EXPECT_TRUE(reply.Public.Links[0].Link->Public);
    EXPECT_TRUE(reply.Public.Groups[0]->Public);
    ASSERT_EQ(reply.Own.Links.size(), 2u);
    EXPECT_FALSE(reply.Own.Links[0].Link->Public);
    // The sub-record of changes after the watched link is not read as the next link.
    EXPECT_EQ(reply.Own.Links[1].Link->Name, "Plain");
    EXPECT_TRUE(reply.Faults.empty());
}

TEST(ChangeCheckReply, AnEmptyPublicSetHasNoRootAnEmptyOwnSetHasOne) {
    const TChangeCheckReply reply = ReadReply(PushBytes({}), { 7, true, {} });
    EXPECT_FALSE(reply.Public.HasRoot);
    EXPECT_TRUE(reply.Own.HasRoot);
}

TEST(ChangeCheckReply, KeepsTheChangesTheUserMayRead) {
    struct Case {
        const char* who;
        TLoginIdentity login;
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        { "administrator", { 7, true, {} }, { "Sketch", "Sketch draft", "Budget", "Team" } },
        { "bob in his group", { BobNo, false, { DevGroup } }, { "Sketch", "Sketch draft", "Team" } },
        { "bob outside it", { BobNo, false, {} }, { "Sketch", "Sketch draft" } },
        { "somebody else", { 42, false, {} }, {} },
    };
    Push push;
    push.permit = BobsPermits();
    push.my = SetBytes({ { 4, "Mine" } }, { WatchedLink() });
    for (const Case& c : cases) {
        EXPECT_EQ(ChangeNames(ReadReply(PushBytes(push), c.login).Own), c.seen) << c.who;
    }
}

TEST(ChangeCheckReply, ForgedCountsStopAtTheEndOfTheirRecord) {
    const int64_t forged = 0x7fffffff;
    struct Case {
        const char* count;
        std::string params;
    };
    Link forgedChanges = WatchedLink();
    forgedChanges.changeCount = forged;
    const std::string short1 = Int(1) + Str("One");
    const Case cases[] = {
        { "GRP_CNT", Sub(Int(forged, "GRP_CNT") + short1 + Int(0, "FAV_CNT"), "MY") },
        { "FAV_CNT",
            Sub(Int(0, "GRP_CNT") + Int(forged, "FAV_CNT") + LinkBytes(WatchedLink()), "MY") },
        { "CHG_CNT", Sub(SetBytes({}, { forgedChanges }), "MY") },
        { "PRJ_CNT", Sub(Int(forged, "PRJ_CNT"), "PERMIT") },
        { "USER_CNT",
            Sub(Int(1, "PRJ_CNT") + Sub(Int(1, "PRJNO") + Int(forged, "USER_CNT")), "PERMIT") },
        { "MY_TASKS", Sub(Int(forged, "CNT") + ContainerBytes({ 1, 3, "Sketch" }), "MY_TASKS") },
        { "MY_ORDER", Sub(Int(forged, "CNT") + Int(1) + Int(3) + Int(1), "MY_ORDER") },
    };
    for (const Case& c : cases) {
        const TChangeCheckReply reply = ReadReply(c.params, { BobNo, false, {} });
        ASSERT_EQ(reply.Faults.size(), 1u) << c.count;
        EXPECT_NE(reply.Faults[0].find(" of 2147483647"), std::string::npos) << reply.Faults[0];
    }
    const TChangeCheckReply kept = ReadReply(cases[2].params, { 7, true, {} });
    EXPECT_EQ(ChangeNames(kept.Own).size(), 4u);
}

TEST(ChangeCheckReply, MyContainersTakeTheirOrderAndSort) {
    Push push;
    push.myTasks = { { 1, 3, "c10", 0 }, { 1, 4, "c2", 0 }, { 1, 5, "later", 2 },
        { 1, 6, "first", 1 }, { 1, 7, "also later", 2 } };
    TChangeCheckReply reply = ReadReply(PushBytes(push), { 7, true, {} });
    SortMyContainers(reply.MyTasks);
    std::vector<std::string> names;
    for (const auto& task : reply.MyTasks) {
        names.push_back(task->Name);
    }
    EXPECT_EQ(names, (std::vector<std::string> { "first", "also later", "later", "c2", "c10" }));
    EXPECT_EQ(reply.MyTasks[0]->PrjNo, 1);
    EXPECT_EQ(reply.MyTasks[0]->Order, 1);
}
