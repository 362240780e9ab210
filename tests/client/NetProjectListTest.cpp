#include "client/shell/srcClientConfig.h"
#include "client/shell/srcSyncProcs.h"
#include "client/tasks/srcPrjList.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataPages.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/PeerFieldReader.h"
#include "tests/peer/SampleProjectList.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class NetProjectListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->Server = { peer_.Host(), peer_.Port() };
        ClientConfig->IsAdmin = true;
        ClientConfig->PrjRow = 20;
        ClientConfig->PrjPage = 20;
        main_ = std::make_unique<TSockClient>(peer_.Host(), peer_.Port());
        ASSERT_TRUE(main_->Connect());
        ASSERT_TRUE(peer_.WaitConnections(1));
        SetMainConnection(main_.get());
        seRows_.setMinimum(5);
        seRows_.setMaximum(1000);
        controls_
            = { &page_, &list_, &seRows_, &cbPages_, &prev2_, &prev_, &next_, &next2_, &reload_ };
        prj_ = std::make_unique<TPrjList>(controls_, *main_);
    }
    void TearDown() override {
        prj_.reset();
        SetMainConnection(nullptr);
        ClientConfig.reset();
    }

    std::vector<int32_t> PagesAsked() const {
        std::vector<int32_t> pages;
        for (int c = 1; c < peer_.Connections(); ++c) {
            for (const peer::Received& r : peer_.Journal(c)) {
                if (r.packet && r.packet->mainCmd == 8 && r.packet->subCmd == 1) {
                    const auto fields = peer::ParseRecord(r.packet->params.value_or(""));
                    const peer::Field* page = fields ? peer::FindNamed(*fields, "PAGE") : nullptr;
                    pages.push_back(page ? static_cast<int32_t>(page->AsInt()) : -1);
                }
            }
        }
        return pages;
    }
    // Runs the event loop until the page is enabled again after a load.
    bool WaitLoaded() {
        QElapsedTimer timer;
        timer.start();
        QApplication::processEvents();
        while (!page_.isEnabled() || timer.elapsed() < 20) {
            if (timer.elapsed() > 5000) {
                return false;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir dir_;
    testsupport::TempDir home_;
    testsupport::ScopedEnv dataHome_ { "XDG_DATA_HOME", home_.path() };
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
    QWidget page_;
    QTreeWidget list_;
    QSpinBox seRows_;
    QComboBox cbPages_;
    QToolButton prev2_, prev_, next_, next2_, reload_;
    TProjectsPageControls controls_;
    std::unique_ptr<TPrjList> prj_;
};

TEST_F(NetProjectListTest, PagesThroughTheListAndSendsOnlyForAnotherPage) {
    peer::InstallSampleProjectList(peer_, 45);
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_TRUE(prj_->Loaded);
    ASSERT_EQ(prj_->RowCount(), 20);
    EXPECT_EQ(list_.topLevelItem(1)->text(0), "Apollo Lander");
    EXPECT_EQ(list_.topLevelItem(2)->text(1), "Disabled");
    EXPECT_EQ(prj_->Pages->PageCount, 3);
    EXPECT_EQ(cbPages_.count(), 3);
    EXPECT_FALSE(prev_.isEnabled());
    EXPECT_TRUE(next_.isEnabled());

    // "+5" on page 1 asks the last page.
    prj_->btnNext2Click();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(prj_->Pages->CurrentPage, 3);
    EXPECT_EQ(prj_->RowCount(), 5);
    // The page shown asks nothing; reloading always asks.
    prj_->cbPagesChange(cbPages_.currentIndex());
    QApplication::processEvents();
    EXPECT_EQ(PagesAsked(), (std::vector<int32_t> { 1, 3 }));
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(PagesAsked(), (std::vector<int32_t> { 1, 3, 3 }));

    // Letters in the rows box: its minimum, and page 1 since the rows changed.
    seRows_.findChild<QLineEdit*>()->setText("ab");
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(seRows_.value(), 5);
    EXPECT_EQ(PagesAsked().back(), 1);
    EXPECT_EQ(prj_->RowCount(), 5);
    EXPECT_EQ(ClientConfig->PrjRow, 5);
}

TEST_F(NetProjectListTest, DeletedProjectsLeaveNoCacheAndTheDateIsKept) {
    peer::InstallSampleProjectList(peer_, 3, { { 12, 12 }, { 15, 12 } });
    const std::string main12 = ClientConfig->GetProjectFolder(12, 12);
    const std::string child = ClientConfig->GetCacheFolder(15, 12, 'T', -1, 0);
    const std::string opened = ClientConfig->GetOpenedTasksFile(15, 12);
    const std::string main13 = ClientConfig->GetProjectFolder(13, 13);
    for (const std::string& folder : { child, main13 }) {
        fs::create_directories(folder);
        std::ofstream(folder + "keep.dat") << "x";
    }
    std::ofstream(opened) << "x";
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_FALSE(fs::exists(main12));
    EXPECT_FALSE(fs::exists(opened));
    EXPECT_TRUE(fs::exists(main13 + "keep.dat"));
    EXPECT_GT(ReadProjectsDeletedDate(*ClientConfig), 45000);
}

TEST_F(NetProjectListTest, FailedLoadsLeaveAnEmptyListAndSayWhy) {
    struct Case {
        const char* name;
        peer::Step reply;
        std::string box;
    };
    const Case cases[] = {
        { "not signed in", peer::Step::Reply(peer::ReplyPacket(8, 1, -34, "")), "Login Error" },
        { "refused", peer::Step::Reply(peer::ReplyPacket(8, 1, -3, "")), "Get Project Lists Fail" },
        { "more rows than records",
            peer::Step::Reply(peer::ReplyPacket(
                8, 1, 1, peer::RecordWriter().Integer(9, "TOTAL").Integer(4, "ROWS").Bytes())),
            "Get Project Lists Fail" },
        { "cut mid-frame",
            peer::Step::Reply(
                peer::ReplyPacket(8, 1, 1,
                    peer::ProjectListReply(3, peer::SampleProjectList(3), "20240315102030", {})),
                peer::Fault::CloseInBody),
            "Get Project Lists Fail" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer_.SetReply(8, 1, { c.reply });
        prj_->ApplyRows();
        ASSERT_TRUE(WaitLoaded());
        EXPECT_EQ(prj_->RowCount(), 0);
        EXPECT_EQ(list_.topLevelItemCount(), 0);
        ASSERT_FALSE(boxes_.Boxes().empty());
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
    }
    // Users who are not administrators send nothing.
    ClientConfig->IsAdmin = false;
    const std::size_t asked = PagesAsked().size();
    prj_->ApplyRows();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(PagesAsked().size(), asked);
}

} // namespace
