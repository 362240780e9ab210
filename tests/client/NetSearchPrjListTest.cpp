/*
 * Loads the list of searchable projects from a test peer through a transfer and checks what was
 * asked, what came back and how the selection behaves. Each load runs TSearchPrjList::Load on a
 * transfer of its own, and Asked decodes the 11/1 requests the peer has received since the test
 * began. The same list_ serves all loads of a test, so a later load must replace or empty what an
 * earlier one left.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcSearchPrjList.h"
#include "foundation/srcClientSock.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/SampleProjectList.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class NetSearchPrjListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_));
        peer::InstallSampleProjectList(peer_, 6);
    }
    void TearDown() override {
        SetMainConnection(nullptr);
        ClientConfig.reset();
    }
    uint8_t load(bool admin, const std::string& links) {
        return RunTransferOnServer(
            nullptr, { peer_.Host(), peer_.Port() }, "Preparing...",
            [&](TSockThread* thread) { list_.Load(thread, admin, links); }, {}, {}, nullptr);
    }
    // Gives one field list for each request, the oldest first. A request that cannot be parsed
    // still adds an empty entry, so the number of entries is the number of requests.
    std::vector<std::vector<peer::Field>> Asked() const {
        std::vector<std::vector<peer::Field>> asked;
        for (const peer::Packet& p : nettest::RequestsOf(peer_, 11, 1)) {
            asked.push_back(
                peer::ParseRecord(p.params.value_or("")).value_or(std::vector<peer::Field> {}));
        }
        return asked;
    }

    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir dir_;
    testsupport::TempDir home_;
    // Built from home_, so it must be declared after it; in the reverse order of destruction the
    // variable is restored before the folder goes.
    testsupport::ScopedEnv dataHome_ { "XDG_DATA_HOME", home_.path() };
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
    TSearchPrjList list_;
};

TEST_F(NetSearchPrjListTest, AdministratorsGetEveryProjectOthersTheirLinkedOnes) {
    // The links are not sent for an administrator: ADMIN is the only field, and all six projects
    // come back although just project 1 is linked.
    ASSERT_EQ(load(true, "1"), 0);
    ASSERT_EQ(list_.Count(), 6);
    EXPECT_EQ(list_.GetItem(1)->Name, "Apollo Lander");
    auto asked = Asked();
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(asked[0].size(), 1u);
    EXPECT_EQ(asked[0][0].name, "ADMIN");
    EXPECT_EQ(asked[0][0].AsInt(), 1);

    // For other users ADMIN is 0 and the links go along as PRJ_NOS, so "1,4" brings two projects.
    ASSERT_EQ(load(false, "1,4"), 0);
    ASSERT_EQ(list_.Count(), 2);
    EXPECT_EQ(list_.GetItem(1)->Name, "Saturn");
    asked = Asked();
    ASSERT_EQ(asked.size(), 2u);
    ASSERT_EQ(asked[1].size(), 2u);
    EXPECT_EQ(asked[1][0].AsInt(), 0);
    EXPECT_EQ(asked[1][1].name, "PRJ_NOS");
    EXPECT_EQ(asked[1][1].AsText(), "1,4");

    // Without links a user asks nothing and has nothing to search, an administrator too.
    for (const bool admin : { false, true }) {
        SCOPED_TRACE(admin);
        ASSERT_EQ(load(admin, ""), 0);
        EXPECT_EQ(list_.Count(), 0);
        EXPECT_EQ(Asked().size(), 2u);
    }
}

TEST_F(NetSearchPrjListTest, SelectionHelpersAndFailures) {
    ASSERT_EQ(load(true, "1"), 0);
    EXPECT_EQ(list_.SelectedCount(), 0);
    list_.FindByProjectNo(4)->Selected = true;
    EXPECT_EQ(list_.SelectedCount(), 1);
    list_.SelectAll();
    EXPECT_EQ(list_.SelectedCount(), 6);
    list_.SetAllSelected(false);
    EXPECT_EQ(list_.SelectedCount(), 0);
    EXPECT_EQ(list_.FindByProjectNo(99), nullptr);
    // Six projects have the indexes 0 to 5; an index past the end gives null, as an unknown
    // project number does.
    EXPECT_EQ(list_.GetItem(6), nullptr);

    const struct {
        int8_t status;
        std::string reply;
        std::string box;
    } cases[] = {
        { -34, "", "Login Error" },
        { -2, "", "Get Project Lists Fail" },
        { 1, peer::RecordWriter().Integer(3, "TOTAL").Bytes(), "Get Project Lists Fail" },
    };
    for (const auto& c : cases) {
        peer_.SetReply(11, 1, { peer::Step::Reply(peer::ReplyPacket(11, 1, c.status, c.reply)) });
        // The list still holds the six projects of the load above when the first case runs, so the
        // count of 0 shows that a failure empties it.
        EXPECT_EQ(load(true, "1"), 1);
        EXPECT_EQ(list_.Count(), 0);
        ASSERT_FALSE(boxes_.Boxes().empty());
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
    }
}

} // namespace
