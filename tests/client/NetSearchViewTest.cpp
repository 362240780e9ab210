/*
 * Drives the search view as a user would and checks its request, its result tree, its message
 * boxes and its calls to the detail window. RunSearch and QuickSearch send the criteria and
 * project numbers as command 11/2 on a connection of their own; the reply fills the full tree,
 * from which the displayed tree is shown. For found projects in the list without a server address,
 * the main server is then asked with 3/21. The tests replace the peer's answers to one or both
 * commands to reach the failure paths. The fixture installs global objects, the configuration and
 * the main connection, and removes them after each test.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcSearchCtrl.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/CtrlMainServicesDouble.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RecordingDetailRoles.h"
#include "tests/peer/PeerSearchResult.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <QWidget>

using namespace recbytes;
using testsupport::Hex;

namespace {

constexpr int kSearchViewRepoPort = 10996;
constexpr char NoResult[] = "Filtered: 0, Displayed: 0, Total: 0 Container(s)";

class NetSearchViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->Server = { peer_.Host(), peer_.Port() };
        peer::InstallSampleOrganisation(peer_, {}, true);
        peer::InstallSampleSearch(peer_);
        peer::InstallSampleProjectLookup(peer_, kSearchViewRepoPort);
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_));
        detail_.window = &host_;
        view_.SetDetailWindow(&detail_);
        view_.SetLoginIdentity({ peer::sample::AliceNo, true, {} });
        view_.ProjectServer = { peer_.Host(), peer_.Port() };
        // Projects 1 and 3 are selected and 2 is not, which tells the two searches apart:
        // RunSearch asks for the selected ones, QuickSearch for all three. The entries get no
        // server address, so a found container makes the view look one up.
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
    // The services object belongs to a test body and is already destroyed when this runs, so its
    // global pointer is dropped first, before the view and the other members go.
    void TearDown() override {
        SetCtrlMainServices(nullptr);
        SetMainConnection(nullptr);
        ClientConfig.reset();
    }

    // Starts at connection 1 because 0 is the main connection, while each search opens its own.
    // Journal entries without a decoded packet are passed over.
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

    // Counts in the full tree and not in the displayed one, and only nodes marked as matches, so
    // other nodes in the tree do not add to the number. Returning true keeps the walk going to the
    // end.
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
    RecordingDetailRoles detail_;
    // Declared last and so destroyed first, while the detail window, the host widget and the peer
    // it was given still exist.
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
    // Same layout as an option saved alone: the count 1, the length byte 6 and "budget", an empty
    // second list, then the fields left at their defaults.
    const std::string logOpt = Bool(true) + std::string(1, char(10)) + Le32(1) + char(6)
        + "budget" + std::string(1, char(10)) + Le32(0) + Byte(0) + none + none + Int(0)
        + Byte(2) + Int(0);
    // PROJ starts with the count 2, followed by the selected projects 1 and 3. Both flags are true
    // because both options have a keyword.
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
    // With no container keywords the TASK flag is off, so the matches below come from the logs
    // alone.
    ASSERT_TRUE(asked);
    EXPECT_FALSE(asked->task);
    EXPECT_TRUE(asked->log);
    // Containers 2 and 5 of the sample project carry logs with "budget" in their titles.
    EXPECT_EQ(Matches(), 2);
    // This search puts its matches straight into the tree; the option's own result list, which
    // SearchLogs fills, stays empty.
    EXPECT_TRUE(view_.SearchOption().Results().Count() == 0);

    // Reload sends the stored criteria again and rebuilds the tree: the count stays at 2 and does
    // not grow to 4.
    view_.Reload();
    EXPECT_EQ(SearchRequests().size(), 2u);
    EXPECT_EQ(Matches(), 2);
}

TEST_F(NetSearchViewTest, AnOptionWithoutCriteriaKeepsTheLastResult) {
    view_.SearchOption().LogOption.Keywords = { "budget" };
    view_.RunSearch();
    ASSERT_EQ(Matches(), 2);
    // Reset leaves nothing to search for, so the next RunSearch returns before it sends or clears
    // anything: still one request and two matches.
    view_.SearchOption().Reset();
    view_.RunSearch();
    EXPECT_EQ(SearchRequests().size(), 1u);
    EXPECT_EQ(Matches(), 2);
}

TEST_F(NetSearchViewTest, AProjectOutsideTheListLoadsWithoutAServer) {
    // Project 99 is neither searchable nor known to the main server's look-up.
    peer_.SetResponder(11, 2, [](const peer::Packet&) -> peer::Script {
        // A good reply that names container 2 of project 99 and brings that project's data along,
        // so the tree can be built without the project being in the list.
        return { peer::Step::Reply(peer::SearchResultReply(
            1, { { 99, 2 } }, { { 99, peer::SampleApolloInfo().Bytes() } })) };
    });
    view_.SearchOption().LogOption.Keywords = { "x" };
    view_.RunSearch();
    EXPECT_EQ(Matches(), 1);
    TTaskFullNode* root = view_.TreeBuilder().FullTree().FirstRoot();
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->Record()->PrjSvc);
    EXPECT_EQ(root->Record()->PrjSvc->PrjNo, 99);
    // The project object is made from the reply alone: it has its number but no host, and its
    // containers can still be found by project and container number.
    EXPECT_TRUE(root->Record()->PrjSvc->SvrInfo.Host.empty());
    EXPECT_TRUE(view_.FindTask(99, 2));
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
        // Replaces the sample's answer to 11/2 for the second search only; the install at the top
        // of the loop puts the sample back for the next case. The step is copied into the
        // responder, which the peer keeps.
        peer_.SetResponder(11, 2,
            [step = c.step](const peer::Packet&) -> peer::Script { return { step }; });
        view_.RunSearch();
        // Exactly one more box: a failure is reported once, not by the transfer and the view both.
        ASSERT_EQ(boxes_.Boxes().size(), before + 1);
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
        EXPECT_EQ(boxes_.Boxes().back().caption, "Error");
        EXPECT_TRUE(view_.TreeBuilder().FullTree().IsEmpty());
        EXPECT_EQ(view_.pnlFilteredCaption->text().toStdString(), NoResult);
    }
}

TEST_F(NetSearchViewTest, QuickSearchTakesEveryProjectOrRefusesWithoutAny) {
    // Index 1 is project 2, which is now neither selected nor enabled. The quick search asks for
    // it all the same.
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
    // The typed text becomes the stored keyword in lower case.
    EXPECT_EQ(view_.SearchOption().TaskOption.Keywords, (TStringList { "container 2" }));
    EXPECT_GT(Matches(), 0);

    view_.SearchProjects().Clear();
    view_.QuickSearch();
    ASSERT_FALSE(boxes_.Boxes().empty());
    EXPECT_EQ(boxes_.Boxes().back().text, "Sorry, You don't have a Permission");
    // With an empty list the quick search stops at its box, so the one request sent before remains
    // the only one.
    EXPECT_EQ(SearchRequests().size(), 1u);
}

// Enter in a text box of the quick-search panel searches as the button does.
TEST_F(NetSearchViewTest, EnterInTheNameBoxSearches) {
    view_.cmbTaskName->setEditText(QStringLiteral("Container 2"));
    QTest::keyClick(view_.cmbTaskName->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(SearchRequests().size(), 1u);
    EXPECT_EQ(view_.SearchOption().TaskOption.Keywords, (TStringList { "container 2" }));
}

// The main window's navigation, which keeps the addresses it was sent to.
class AddressParts : public CtrlMainServicesDouble {
public:
    void GoToAddress(const std::string& address) override { addresses.push_back(address); }
    std::vector<std::string> addresses;
};

TEST_F(NetSearchViewTest, FoundContainersTakeTheirProjectsServerAndOpenOnADoubleClick) {
    AddressParts parts;
    SetCtrlMainServices(&parts);
    view_.resize(400, 900);
    // The view has to be shown and tall enough for its rows to be laid out, because the clicks
    // below are aimed by the row's rectangle.
    view_.show();
    view_.SearchOption().LogOption.Keywords = { "budget" };
    view_.RunSearch();
    ASSERT_EQ(Matches(), 2);
    // The list named no server for Apollo: the main server was asked for it, once.
    const auto lookups = nettest::RequestsOf(peer_, 3, 21);
    // Two containers were found, but both belong to one project, and the look-up is made per
    // project.
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(Hex(lookups[0].params.value_or("")),
        Hex(Bool(true, "PRJ_VIEW") + Int(peer::sample::ApolloPrjNo, "PRJNO")));
    TTaskInfo* found = view_.FindTask(peer::sample::ApolloPrjNo, 5);
    ASSERT_TRUE(found && found->PrjSvc);
    EXPECT_EQ(found->PrjSvc->SvrInfo.Host, peer_.Host());
    EXPECT_EQ(found->PrjSvc->SvrInfo.Port, peer_.Port());

    TTaskTreeModel& shown = view_.TreeBuilder().DisplayedTree();
    QModelIndex row;
    shown.Tree().ForEach([&](TTaskViewNode* n) {
        // Rows are compared by record pointer: the displayed tree refers to the same container
        // object that FindTask returns. The walk stops at the first row that fits; otherwise the
        // index stays invalid and the assertion below catches it.
        row = n->Record() == found ? shown.IndexOf(n) : QModelIndex();
        return !row.isValid();
    });
    ASSERT_TRUE(row.isValid());
    const QPoint at = view_.tvCtrlTasks->visualRect(row).center() + QPoint(20, 0);
    QTest::mouseClick(view_.tvCtrlTasks->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(view_.GetSelectedTaskNo(), 5);
    // A single click selects the row and fills the detail window, but does not navigate.
    EXPECT_EQ(detail_.Journal().back(), "SelectTask 5");
    QTest::mouseDClick(view_.tvCtrlTasks->viewport(), Qt::LeftButton, {}, at);
    // The double click hands over the address of project 1, container 5; the doubled backslash is
    // a single one in the text.
    EXPECT_EQ(parts.addresses, (std::vector<std::string> { "wqn:\\1.5" }));
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// Beside found containers whose names do not fit, the Owner column keeps the width it was
// given; the names are cut instead.
TEST_F(NetSearchViewTest, TheOwnerColumnKeepsItsWidthBesideLongNames) {
    view_.SearchOption().TaskOption.Keywords = { "container" };
    view_.resize(380, 700);
    view_.show();
    // Lets the layout settle first, since the next line measures the viewport.
    QApplication::processEvents();
    // Gives the name column all but 100 of the width. With a viewport of 360, say, the columns are
    // 260 and 100.
    view_.hcTask->resizeSection(0, view_.tvCtrlTasks->viewport()->width() - 100);
    ASSERT_EQ(view_.hcTask->sectionSize(1), 100);
    view_.RunSearch();
    ASSERT_GT(Matches(), 2);
    QApplication::processEvents();
    const QAbstractItemView& tree = *view_.tvCtrlTasks;
    const int client = tree.viewport()->width();
    // Makes sure the case is a real one: if the names fitted beside the Owner column, its width
    // would be kept for no reason worth testing.
    ASSERT_GT(tree.sizeHintForColumn(0) + 100, client) << "the names need more room";
    EXPECT_EQ(view_.hcTask->sectionSize(1), 100);
    // The name column fills exactly what the Owner column leaves, so the two together are as wide
    // as the viewport.
    EXPECT_EQ(view_.hcTask->sectionSize(0) + 100, client);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(NetSearchViewTest, AFailedServerLookupIsLoggedAndShown) {
    struct Case {
        const char* name;
        int8_t status;
        const char* box;
        const char* line;
    };
    const Case cases[] = {
        { "not signed in", -34, "Login Error", "Not Login Error : GET_PRJ_SERVER - Prj #1" },
        { "refused", -5, "Fail preparing", "Error : GET_PRJ_SERVER - Prj #1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir lines;
        OpenLog(lines.path(), "");
        // Only the look-up is refused; the search itself still gets the sample's answer. A failed
        // look-up is not remembered, so the second case asks again and gets its own box.
        peer_.SetReply(3, 21, { peer::Step::Reply(peer::ReplyPacket(3, 21, c.status, "")) });
        const std::size_t before = boxes_.Boxes().size();
        view_.SearchOption().LogOption.Keywords = { "budget" };
        view_.RunSearch();
        // The result stays; its containers name no server to send to.
        EXPECT_EQ(Matches(), 2);
        ASSERT_EQ(boxes_.Boxes().size(), before + 1);
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
        EXPECT_EQ(nettest::ErrorLines(lines.path()), (std::vector<std::string> { c.line }));
        TTaskInfo* found = view_.FindTask(peer::sample::ApolloPrjNo, 5);
        ASSERT_TRUE(found && found->PrjSvc);
        EXPECT_EQ(found->PrjSvc->SvrInfo.Port, 0);
        // Takes the log off this case's folder before the folder is removed at the end of the
        // round.
        OpenLog("", "");
    }
}

// A detail window that notes the order of the displayed rows each time it is filled.
class OrderNotingDetail : public RecordingDetailRoles {
public:
    // Must be set before the window is handed to the view, as SelectTask reads through it on each
    // call.
    TTaskTreeModel* shown = nullptr;
    std::vector<std::string> orders;
    void SelectTask(TTaskBase* task, TfrmProgress* progress) override {
        RecordingDetailRoles::SelectTask(task, progress);
        // The order is written down during the call, because the tree may look different once the
        // search has returned.
        orders.push_back(OrderOf(*shown));
    }
    // Joins the names in walking order, each with a semicolon; a node without a record leaves a
    // bare semicolon. It is static so that the test can write the final order in the same form.
    static std::string OrderOf(const TTaskTreeModel& model) {
        std::string order;
        model.Tree().ForEach([&order](TTaskViewNode* n) {
            order += (n->Record() ? n->Record()->Name : std::string()) + ";";
            return true;
        });
        return order;
    }
};

TEST_F(NetSearchViewTest, TheResultIsSortedBeforeTheDetailWindowIsFilled) {
    OrderNotingDetail detail;
    detail.window = &host_;
    detail.shown = &view_.TreeBuilder().DisplayedTree();
    view_.SetDetailWindow(&detail);
    view_.cmbTaskName->setEditText(QStringLiteral("Container"));
    view_.QuickSearch();
    // The local window is destroyed before the view, so the fixture's window is put back first.
    view_.SetDetailWindow(&detail_);
    ASSERT_GT(Matches(), 1);
    // Without a single recorded call the loop below would pass and prove nothing.
    ASSERT_FALSE(detail.orders.empty());
    // The final order is the measure. Had the window been filled before the sort, an order noted
    // then could differ from this one.
    const std::string sorted = OrderNotingDetail::OrderOf(view_.TreeBuilder().DisplayedTree());
    for (const std::string& order : detail.orders) {
        EXPECT_EQ(order, sorted);
    }
}
