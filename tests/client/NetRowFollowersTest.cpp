// The formula grid and the Gantt chart stand beside the task tree: a person reads each of
// their rows across to the tree row beside it. Here the tree goes through the states a person
// puts it in, and each visible row of the tab is compared with the visible tree row at the
// same place; a value typed beside a named container must reach the server as that
// container's.

#include "client/detail/srcDetailTreeRows.h"
#include "client/detail/srcFormulaProc.h"
#include "client/detail/srcPrjDetail.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcShortCutKeys.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/srcClientSock.h"
#include "platform/ui/GanttChart.h"
#include "platform/ui/StringGrid.h"
#include "tests/client/DetailHostDouble.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// What a person reads on a row: the container's number, 0 for a row without one.
using Rows = std::vector<int32_t>;

int32_t NumberOf(const TTaskBase* task) {
    return task ? task->No : 0;
}

class NetRowFollowersTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitShortCutKeys();
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->Server = { peer_.Host(), peer_.Port() };
        PositionConfig = std::make_unique<TPositionConfig>();
        // The class file with the field groups comes with the project.
        peer::InstallSampleOrganisation(peer_, {}, false);
        peer::InstallSampleProjectLookup(peer_, 10999);
        apollo_ = peer::InstallSampleProjectInfo(peer_);
        peer::InstallSampleLogs(peer_, std::make_shared<peer::LogStore>());
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_));

        TDetailEnvironment environment;
        environment.Host = &host_;
        auto control = std::make_unique<TfrmTaskControl>();
        control->SetLoginIdentity({ peer::sample::AliceNo, true, {} });
        window_ = std::make_unique<TfrmPrjDetail>(environment, std::move(control));
        host_.views.push_back(window_.get());
        ASSERT_TRUE(window_->OpenProject(peer::sample::ApolloPrjNo, -1, false, -1));
        ctrl_ = dynamic_cast<TfrmTaskControl*>(window_->GetCtrlForm());
        ASSERT_NE(ctrl_, nullptr);
        ctrl_->resize(400, 1400);
        ctrl_->show();
        window_->resize(900, 1400);
        window_->show();
        grid_ = window_->findChild<plat::StringGrid*>(QStringLiteral("gdData"));
        chart_ = window_->findChild<plat::GanttChart*>();
        ASSERT_NE(grid_, nullptr);
        ASSERT_NE(chart_, nullptr);
    }
    void TearDown() override {
        window_.reset();
        SetMainConnection(nullptr);
        PositionConfig.reset();
        ClientConfig.reset();
    }

    // The tree's rows as they stand on the screen, collapsed ones left out.
    Rows TreeRows() const {
        Rows rows;
        const TTaskTreeView& view = *ctrl_->tvCtrlTasks;
        const TTaskTreeModel* model = view.TaskModel();
        for (QModelIndex i = model->index(0, 0); i.isValid(); i = view.indexBelow(i)) {
            const TTaskViewNode* node = TTaskTreeModel::NodeOf(i);
            rows.push_back(NumberOf(node ? node->Record() : nullptr));
        }
        return rows;
    }
    // The grid's rows as they stand on the screen: a row of no height is not seen. A row
    // without value cells shows no container, which the tree row beside it cannot contradict.
    Rows GridRows() const {
        Rows rows;
        for (int row = 0; row < grid_->RowCount(); ++row) {
            if (grid_->RowHeight(row) == 0) {
                continue;
            }
            const TDataCell* cell = nullptr;
            for (int col = 0; col < grid_->ColCount() && !cell; ++col) {
                cell = static_cast<const TDataCell*>(grid_->Object(col, row));
            }
            rows.push_back(NumberOf(cell ? cell->Container : nullptr));
        }
        return rows;
    }
    Rows ChartRows() const {
        Rows rows;
        for (int i = 0; i < chart_->VisibleRowCount(); ++i) {
            const plat::GanttRow* row = chart_->VisibleRow(i);
            rows.push_back(row->Items.empty()
                    ? 0
                    : NumberOf(static_cast<const TTaskBase*>(row->Items.front()->Data)));
        }
        return rows;
    }
    // The container of the tree's top row, and the pre-order index of that row.
    const TTaskViewNode* TreeTop() const {
        const TTaskTreeView& view = *ctrl_->tvCtrlTasks;
        return TTaskTreeModel::NodeOf(view.indexAt(QPoint(1, 1)));
    }
    int TreeTopIndex() const {
        const std::vector<void*> nodes = TreeRowNodes(ctrl_);
        const auto at = std::find(nodes.begin(), nodes.end(), TreeTop());
        return at == nodes.end() ? -1 : static_cast<int>(at - nodes.begin());
    }
    int32_t ChartTop() const {
        const plat::GanttRow* row = chart_->TopRow();
        return row && !row->Items.empty()
            ? NumberOf(static_cast<const TTaskBase*>(row->Items.front()->Data))
            : 0;
    }
    // The tree scrolled as the wheel scrolls it, by its bar.
    void ScrollTree(int rows) {
        QScrollBar& bar = *ctrl_->tvCtrlTasks->verticalScrollBar();
        bar.setValue(bar.value() + rows);
    }
    void ShowTab(int tab) {
        window_->tsDetail->setCurrentIndex(tab);
        QApplication::processEvents();
    }

    // Where a grid row shows a container, the tree row beside it is that container's.
    static void ExpectBeside(const Rows& tree, const Rows& tab, const std::string& what) {
        ASSERT_EQ(tab.size(), tree.size()) << what;
        for (size_t i = 0; i < tree.size(); ++i) {
            if (tab[i] != 0) {
                EXPECT_EQ(tab[i], tree[i]) << what << ", row " << i;
            }
        }
    }

    QTreeWidgetItem* Category(const QString& name) const {
        QTreeWidgetItem* group = ctrl_->PublicNode();
        for (int i = 0; i < group->childCount(); ++i) {
            if (group->child(i)->text(0).startsWith(name)) {
                return group->child(i);
            }
        }
        return nullptr;
    }
    void PickMiniTree(int32_t no) {
        TTaskTreeView& mini = *ctrl_->tvMiniTree;
        mini.TaskModel()->Tree().ForEach([&](TTaskViewNode* n) {
            if (n->Record() && n->Record()->No == no) {
                const QModelIndex index = mini.TaskModel()->IndexOf(n);
                mini.scrollTo(index);
                QTest::mouseClick(
                    mini.viewport(), Qt::LeftButton, {}, mini.visualRect(index).center());
                return false;
            }
            return true;
        });
    }
    void ShowCategory(QTreeWidgetItem* node) {
        ASSERT_NE(node, nullptr);
        ctrl_->tvCategory->setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
    }
    void FilterOwner(const QString& owner) {
        ctrl_->cmbOwnerID->setEditText(owner);
        QTest::keyClick(ctrl_->cmbOwnerID->lineEdit(), Qt::Key_Return);
    }

    // The states a person put the tree in, one after the other.
    struct State {
        const char* name;
        std::function<void()> enter;
    };
    std::vector<State> States() {
        return {
            { "mini-tree pick of Container 1", [this] { PickMiniTree(1); } },
            { "then Show All", [this] { ShowCategory(ctrl_->ShowAllNode()); } },
            { "after Reload", [this] { QTest::mouseClick(ctrl_->btnReload, Qt::LeftButton); } },
            { "category Milestones",
                [this] { ShowCategory(Category(QStringLiteral("Milestones"))); } },
            { "owner filter bob", [this] { FilterOwner(QStringLiteral("bob")); } },
        };
    }

    nettest::Watchdog watchdog_ { 120 };
    testsupport::TempDir dir_;
    testsupport::TempDir home_;
    testsupport::ScopedEnv dataHome_ { "XDG_DATA_HOME", home_.path() };
    peer::TestPeer peer_;
    std::function<std::vector<peer::ContainerSpec>()> apollo_;
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
    DetailHostDouble host_;
    std::unique_ptr<TfrmPrjDetail> window_;
    TfrmTaskControl* ctrl_ = nullptr;
    plat::StringGrid* grid_ = nullptr;
    plat::GanttChart* chart_ = nullptr;
};

TEST_F(NetRowFollowersTest, TheValueGridsRowsStandBesideTheTreesRowsInEveryState) {
    window_->tsDetail->setCurrentIndex(TfrmDetail::tabFormula);
    for (const State& state : States()) {
        state.enter();
        QApplication::processEvents();
        ExpectBeside(TreeRows(), GridRows(), state.name);
    }

    // Beside the first Design container that the filter found, the value 28 under Hours.
    int shown = 0;
    int32_t named = 0;
    const TTaskTreeView& view = *ctrl_->tvCtrlTasks;
    for (QModelIndex i = view.TaskModel()->index(0, 0); i.isValid() && !named;
         i = view.indexBelow(i), ++shown) {
        TTaskViewNode* node = TTaskTreeModel::NodeOf(i);
        if (node->Record()->ClassID == "Design" && ctrl_->IsCounted(node)) {
            named = node->Record()->No;
        }
    }
    ASSERT_NE(named, 0);
    --shown;
    int row = -1;
    for (int r = 0, seen = 0; r < grid_->RowCount() && row < 0; ++r) {
        if (grid_->RowHeight(r) > 0 && seen++ == shown) {
            row = r;
        }
    }
    ASSERT_GE(row, 0);
    // The group's first field, Hours, is the first column with a value in the row.
    int col = 0;
    while (col < grid_->ColCount() && !grid_->Object(col, row)) {
        ++col;
    }
    ASSERT_LT(col, grid_->ColCount()) << "no value beside container " << named;
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, grid_->CellRect(col, row).center());
    // Each key goes where the focus is: the first opens the cell's editor.
    for (const char key : std::string("28")) {
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::mouseClick(
        window_->findChild<QToolButton*>(QStringLiteral("btnSaveFormulaGrid")), Qt::LeftButton);

    for (const peer::ContainerSpec& c : apollo_()) {
        if (c.no == named) {
            EXPECT_EQ(c.classData.substr(0, c.classData.find(';')), "28") << c.name;
        } else {
            EXPECT_NE(c.classData.substr(0, c.classData.find(';')), "28") << c.name;
        }
    }
}

TEST_F(NetRowFollowersTest, TheChartsRowsStandBesideTheTreesRowsInEveryState) {
    window_->tsDetail->setCurrentIndex(TfrmDetail::tabGantt);
    for (const State& state : States()) {
        state.enter();
        QApplication::processEvents();
        ExpectBeside(TreeRows(), ChartRows(), state.name);
    }
}

// The tree scrolled while another tab was shown, or stood on its last page, which the taller
// chart could not reach: the tab stood 2 to 6 rows out, and a value typed beside a name went
// to the container rows above or below it.
TEST_F(NetRowFollowersTest, ATabShownAgainStartsAtTheTreesTopRow) {
    // Shorter than the tree, so that it scrolls.
    ctrl_->resize(400, 300);
    window_->resize(900, 300);
    QApplication::processEvents();
    const struct {
        const char* name;
        std::function<void()> steps;
        int tab;
    } cases[] = {
        { "Gantt, the tree scrolled, Formula",
            [this] {
                ShowTab(TfrmDetail::tabFormula);
                ShowTab(TfrmDetail::tabGantt);
                ScrollTree(6);
                ShowTab(TfrmDetail::tabFormula);
            },
            TfrmDetail::tabFormula },
        { "Gantt, Reload, the tree scrolled, Formula",
            [this] {
                ShowTab(TfrmDetail::tabFormula);
                ShowTab(TfrmDetail::tabGantt);
                QTest::mouseClick(ctrl_->btnReload, Qt::LeftButton);
                ScrollTree(5);
                ShowTab(TfrmDetail::tabFormula);
            },
            TfrmDetail::tabFormula },
        { "Gantt, a container low in the tree, an owner filter and its Clear",
            [this] {
                ShowTab(TfrmDetail::tabGantt);
                FilterOwner(QStringLiteral("bob"));
                // The last container found is the current one, which the whole tree keeps in
                // view after the Clear: the tree stands on its last page.
                TTaskTreeView& tree = *ctrl_->tvCtrlTasks;
                QModelIndex last = tree.TaskModel()->index(0, 0);
                for (QModelIndex i = last; i.isValid(); i = tree.indexBelow(i)) {
                    last = i;
                }
                tree.scrollTo(last);
                QTest::mouseClick(
                    tree.viewport(), Qt::LeftButton, {}, tree.visualRect(last).center());
                QTest::mouseClick(ctrl_->btnClearFilter, Qt::LeftButton);
                QApplication::processEvents();
            },
            TfrmDetail::tabGantt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctrl_->tvCtrlTasks->verticalScrollBar()->setValue(0);
        c.steps();
        ASSERT_NE(TreeTop(), nullptr);
        ASSERT_GT(TreeTopIndex(), 0) << "the tree did not scroll";
        if (c.tab == TfrmDetail::tabFormula) {
            EXPECT_EQ(grid_->TopRow(), TreeTopIndex());
        } else {
            EXPECT_EQ(ChartTop(), NumberOf(TreeTop()->Record()));
        }
    }
}

} // namespace
