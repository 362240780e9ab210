#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcSearchCtrl.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RecordingDetailParts.h"
#include "tests/peer/PeerSearchResult.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QWidget>

using namespace recbytes;
using testsupport::Hex;

namespace {

constexpr char NoResult[] = "Filtered: 0, Displayed: 0, Total: 0 Container(s)";

class NetSearchViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->Server = { peer_.Host(), peer_.Port() };
        peer::InstallSampleOrganisation(peer_, {}, true);
        peer::InstallSampleSearch(peer_);
        main_ = std::make_unique<TSockClient>(peer_.Host(), peer_.Port());
        ASSERT_TRUE(main_->Connect());
        ASSERT_TRUE(peer_.WaitConnections(1));
        SetMainConnection(main_.get());
        detail_.window = &host_;
        view_.SetDetailWindow(&detail_);
        view_.SetLoginIdentity({ peer::sample::AliceNo, true, {} });
        view_.ProjectServer = { peer_.Host(), peer_.Port() };
        for (const auto& [no, selected] : { std::pair { 1, true }, std::pair { 2, false },
                 std::pair { 3, true } }) {
            auto project = std::make_unique<TSearchPrjData>();
            project->PrjNo = project->MainPrjNo = no;
            project->Name = "P" + std::to_string(no);
            project->Selected = selected;
            project->Enabled = true;
            view_.SearchProjects().Add(std::move(project));
        }
    }
    void TearDown() override {
        SetMainConnection(nullptr);
        ClientConfig.reset();
    }

    std::vector<peer::Packet> SearchRequests() const {
        std::vector<peer::Packet> found;
        for (int c = 1; c < peer_.Connections(); ++c) {
            for (const peer::Received& r : peer_.Journal(c)) {
                if (r.packet && r.packet->mainCmd == 11 && r.packet->subCmd == 2) {
                    found.push_back(*r.packet);
                }
            }
        }
        return found;
    }

    int Matches() {
        int count = 0;
        view_.TreeBuilder().FullTree().ForEach([&](TTaskFullNode* n) {
            count += n->StateIndex == tnsMatch ? 1 : 0;
            return true;
        });
        return count;
    }

    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir dir_;
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
    QWidget host_;
    RecordingDetailParts detail_;
    TfrmSearchCtrl view_;
};

} // namespace

TEST_F(NetSearchViewTest, RequestNamesTheChosenProjectsAndTheLogCriteria) {
    view_.SearchOption().TaskOption.Keywords = { "apollo" };
    view_.SearchOption().LogOption.Keywords = { "budget" };
    view_.RunSearch();

    const auto sent = SearchRequests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].params);
    const std::string none = std::string { char(12), char(14) } + "18991230000000";
    const std::string logOpt = Bool(true) + std::string(1, char(10)) + Le32(1) + char(6)
        + "budget" + std::string(1, char(10)) + Le32(0) + Byte(0) + none + none + Int(0)
        + Byte(2) + Int(0);
    const std::string body = Bool(true, "TASK") + Bool(true, "LOG")
        + Sub(Int(2) + Int(1) + Int(3), "PROJ") + Sub(logOpt, "LOG_OPT");
    EXPECT_EQ(Hex(*sent[0].params), Hex(body));
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(NetSearchViewTest, LogMatchesAloneDecideAndReloadRepeatsTheSearch) {
    view_.SearchOption().LogOption.Keywords = { "budget" };
    view_.RunSearch();
    const auto sent = SearchRequests();
    ASSERT_EQ(sent.size(), 1u);
    const auto asked = peer::DecodeSearchResult(sent[0]);
    ASSERT_TRUE(asked);
    EXPECT_FALSE(asked->task);
    EXPECT_TRUE(asked->log);
    // Containers 2 and 5 of the sample project carry logs with "budget" in their titles.
    EXPECT_EQ(Matches(), 2);
    EXPECT_TRUE(view_.SearchOption().Results().Count() == 0);

    view_.Reload();
    EXPECT_EQ(SearchRequests().size(), 2u);
    EXPECT_EQ(Matches(), 2);
}

TEST_F(NetSearchViewTest, AnOptionWithoutCriteriaKeepsTheLastResult) {
    view_.SearchOption().LogOption.Keywords = { "budget" };
    view_.RunSearch();
    ASSERT_EQ(Matches(), 2);
    view_.SearchOption().Reset();
    view_.RunSearch();
    EXPECT_EQ(SearchRequests().size(), 1u);
    EXPECT_EQ(Matches(), 2);
}

TEST_F(NetSearchViewTest, AProjectOutsideTheListLoadsWithoutAServer) {
    peer_.SetResponder(11, 2, [](const peer::Packet&) -> peer::Script {
        return { peer::Step::Reply(peer::SearchResultReply(
            1, { { 7, 2 } }, { { 7, peer::SampleApolloInfo().Bytes() } })) };
    });
    view_.SearchOption().LogOption.Keywords = { "x" };
    view_.RunSearch();
    EXPECT_EQ(Matches(), 1);
    TTaskFullNode* root = view_.TreeBuilder().FullTree().FirstRoot();
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->Record()->PrjSvc);
    EXPECT_EQ(root->Record()->PrjSvc->PrjNo, 7);
    EXPECT_TRUE(root->Record()->PrjSvc->SvrInfo.Host.empty());
    EXPECT_TRUE(view_.FindTask(7, 2));
}

TEST_F(NetSearchViewTest, FailuresLeaveAnEmptyResultWithTheirBox) {
    struct Case {
        const char* name;
        peer::Step step;
        const char* box;
    };
    const Case cases[] = {
        { "not signed in", peer::Step::Reply(peer::SearchResultReply(-34, {}, {})),
            "Login Error" },
        { "another status", peer::Step::Reply(peer::SearchResultReply(-3, {}, {})),
            "Search Fail!" },
        { "a drop mid-frame",
            peer::Step::Reply(peer::SearchResultReply(1, {}, {}), peer::Fault::CloseInBody),
            "Search Fail!" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good search first, so a failure must really empty the tree.
        peer::InstallSampleSearch(peer_);
        view_.SearchOption().LogOption.Keywords = { "budget" };
        view_.RunSearch();
        ASSERT_EQ(Matches(), 2);
        const size_t before = boxes_.Boxes().size();
        peer_.SetResponder(11, 2,
            [step = c.step](const peer::Packet&) -> peer::Script { return { step }; });
        view_.RunSearch();
        ASSERT_EQ(boxes_.Boxes().size(), before + 1);
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
        EXPECT_EQ(boxes_.Boxes().back().caption, "Error");
        EXPECT_TRUE(view_.TreeBuilder().FullTree().IsEmpty());
        EXPECT_EQ(view_.pnlFilteredCaption->text().toStdString(), NoResult);
    }
}

TEST_F(NetSearchViewTest, QuickSearchTakesEveryProjectOrRefusesWithoutAny) {
    view_.SearchProjects().GetItem(1)->Enabled = false;
    view_.cmbTaskName->setEditText(QStringLiteral("Container 2"));
    view_.QuickSearch();
    const auto sent = SearchRequests();
    ASSERT_EQ(sent.size(), 1u);
    const auto asked = peer::DecodeSearchResult(sent[0]);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->task);
    EXPECT_FALSE(asked->log);
    EXPECT_EQ(asked->projects, (std::vector<int32_t> { 1, 2, 3 }));
    EXPECT_EQ(view_.SearchOption().TaskOption.Keywords, (TStringList { "container 2" }));
    EXPECT_GT(Matches(), 0);

    view_.SearchProjects().Clear();
    view_.QuickSearch();
    ASSERT_FALSE(boxes_.Boxes().empty());
    EXPECT_EQ(boxes_.Boxes().back().text, "Sorry, You don't have a Permission");
    EXPECT_EQ(SearchRequests().size(), 1u);
}
