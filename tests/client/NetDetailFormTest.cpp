#include "client/detail/srcDetailTreeRows.h"
#include "client/detail/srcFormulaGrid.h"
#include "client/detail/srcFormulaProc.h"
#include "client/detail/srcPrjDetail.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcShortCutKeys.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskFilterProc.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/srcClientSock.h"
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

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class NetDetailFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitShortCutKeys();
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->Server = { peer_.Host(), peer_.Port() };
        PositionConfig = std::make_unique<TPositionConfig>();
        peer::InstallSampleOrganisation(peer_, {}, true);
        peer::InstallSampleProjectLookup(peer_, 10999);
        peer::InstallSampleProjectInfo(peer_);
        // The Logs tab loads the selected container's logs as the project opens.
        peer::InstallSampleLogs(peer_, std::make_shared<peer::LogStore>());
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_));

        TDetailEnvironment environment;
        environment.Host = &host_;
        auto control = std::make_unique<TfrmTaskControl>();
        control->SetLoginIdentity({ peer::sample::AliceNo, true, {} });
        window_ = std::make_unique<TfrmPrjDetail>(environment, std::move(control));
        host_.views.push_back(window_.get());
    }
    void TearDown() override {
        window_.reset();
        SetMainConnection(nullptr);
        PositionConfig.reset();
        ClientConfig.reset();
    }

    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir dir_;
    testsupport::TempDir home_;
    testsupport::ScopedEnv dataHome_ { "XDG_DATA_HOME", home_.path() };
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
    DetailHostDouble host_;
    std::unique_ptr<TfrmPrjDetail> window_;
};

TEST_F(NetDetailFormTest, TheOpenedProjectShowsItsAddressAndTheUsersRights) {
    ASSERT_TRUE(window_->OpenProject(peer::sample::ApolloPrjNo, -1, false, -1));
    const std::string root = "wqn:\\1.P" + std::to_string(peer::sample::ApolloPrjNo);
    EXPECT_EQ(window_->cbAddress->currentText().toStdString(), root);
    ASSERT_FALSE(host_.journal.empty());
    EXPECT_EQ(host_.journal.back().rfind("visit " + root + " Apollo 4", 0), 0u)
        << host_.journal.back();
    EXPECT_FALSE(window_->Busy());

    window_->tsDetail->setCurrentIndex(TfrmDetail::tabPermissions);
    QTreeWidget* list = window_->lvMyPermission;
    // The administrator holds every right on the project.
    for (const int row : { 0, 1, 2, 4, 5, 7, 12, 14, 15 }) {
        EXPECT_EQ(list->topLevelItem(row)->text(2), QStringLiteral("True")) << row;
    }
}

TEST_F(NetDetailFormTest, CloseIsRefusedWhileASilentLoadKeepsTheWindowBusy) {
    peer_.SetResponder(8, 2, [](const peer::Packet&) { return peer::Script {}; });
    bool closed = true;
    bool busyWhileWaiting = false;
    bool panelsOffWhileWaiting = false;
    bool busyRightAfterCancel = false;
    QTimer poll;
    poll.setInterval(5);
    // Connections: the session, the lookup, the categories, the class file, the load.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (peer_.Connections() <= 4 || peer_.Journal(4).empty()) {
            return;
        }
        poll.stop();
        busyWhileWaiting = window_->Busy();
        panelsOffWhileWaiting = !window_->pnlDetailMain->isEnabled();
        closed = window_->close();
        window_->CancelRuns();
        // The finish step runs on this thread, so only after this handler.
        busyRightAfterCancel = window_->Busy();
    });
    poll.start();
    window_->show();
    EXPECT_FALSE(window_->OpenProject(peer::sample::ApolloPrjNo, -1, false, -1));

    EXPECT_TRUE(busyWhileWaiting);
    EXPECT_TRUE(panelsOffWhileWaiting);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(busyRightAfterCancel);
    EXPECT_FALSE(window_->Busy());
    EXPECT_TRUE(window_->pnlDetailMain->isEnabled());
    EXPECT_EQ(host_.journal, std::vector<std::string> {});
    EXPECT_TRUE(window_->close());
    EXPECT_EQ(host_.journal, (std::vector<std::string> { "close 0" }));
}

} // namespace

namespace {

// The value rows of the Formula tab by tree node: a row with at least one value cell.
std::vector<TTaskViewNode*> ValueRowNodes(TfrmDetail& window) {
    std::vector<TTaskViewNode*> found;
    const auto* data = window.findChild<plat::StringGrid*>(QStringLiteral("gdData"));
    const std::vector<void*> nodes = TreeRowNodes(window.GetCtrlForm());
    for (int row = 0; data && row < data->RowCount() && row < static_cast<int>(nodes.size());
         ++row) {
        for (int col = 0; col < data->ColCount(); ++col) {
            if (data->Object(col, row)) {
                found.push_back(static_cast<TTaskViewNode*>(nodes[static_cast<size_t>(row)]));
                break;
            }
        }
    }
    return found;
}

} // namespace

// A filtered project window lists the containers found and the ancestors that lead to
// them; only those found take part in the Formula tab.
TEST_F(NetDetailFormTest, TheFormulaTabOfAFilteredProjectShowsOnlyTheContainersFound) {
    // The class file with the field groups comes with the project.
    peer::InstallSampleOrganisation(peer_, {}, false);
    ASSERT_TRUE(window_->OpenProject(peer::sample::ApolloPrjNo, -1, false, -1));
    auto* ctrl = dynamic_cast<TfrmTaskControl*>(window_->GetCtrlForm());
    ASSERT_NE(ctrl, nullptr);
    window_->tsDetail->setCurrentIndex(TfrmDetail::tabFormula);
    const size_t whole = ValueRowNodes(*window_).size();
    ASSERT_GT(whole, 3u);

    // Keywords stand in lower case, as the filter keeps them.
    ctrl->FilterProc->SearchOption->TaskOption.Keywords = { "container 25" };
    ctrl->FilterProc->SearchOption->Evaluate();
    ctrl->FilterProc->Apply();
    window_->FormulaProc->Rebuild();
    const std::vector<TTaskViewNode*> shown = ValueRowNodes(*window_);
    // An ancestor with values of its own leads to the match but takes no part.
    bool ancestorWithValues = false;
    for (void* n : TreeRowNodes(ctrl)) {
        auto* node = static_cast<TTaskViewNode*>(n);
        ancestorWithValues = ancestorWithValues
            || (!ctrl->IsCounted(node) && node->Record() && !node->Record()->ClassData.empty());
    }
    EXPECT_TRUE(ancestorWithValues);
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), whole);
    for (TTaskViewNode* node : shown) {
        EXPECT_TRUE(ctrl->IsCounted(node)) << node->Record()->Name;
    }
}

// Ctrl+V and Ctrl+C in the value grid, as the menu's Paste and Copy: a block of two lines
// fills two rows, line i into the row top + i.
TEST_F(NetDetailFormTest, TheValueGridPastesAndCopiesWithTheKeys) {
    peer::InstallSampleOrganisation(peer_, {}, false);
    ASSERT_TRUE(window_->OpenProject(peer::sample::ApolloPrjNo, -1, false, -1));
    window_->tsDetail->setCurrentIndex(TfrmDetail::tabFormula);
    auto* data = window_->findChild<plat::StringGrid*>(QStringLiteral("gdData"));
    ASSERT_NE(data, nullptr);
    // Two rows one above the other with a value in the first column.
    int top = -1;
    for (int row = 0; row + 1 < data->RowCount() && top < 0; ++row) {
        if (data->Object(0, row) && data->Object(0, row + 1)) {
            top = row;
        }
    }
    ASSERT_GE(top, 0);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    data->setFocus();
    data->SetSelection(QRect(0, top, 1, 1));
    QApplication::clipboard()->setText(QStringLiteral("41\r\n8\r\n"));
    QTest::keyClick(data, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(data->Cell(0, top), QStringLiteral("41"));
    EXPECT_EQ(data->Cell(0, top + 1), QStringLiteral("8"));
    EXPECT_EQ(data->Selection(), QRect(0, top, 1, 2));

    QApplication::clipboard()->clear();
    QTest::keyClick(data, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("41\r\n8\r\n"));
}

// The value line above the grid shows the current cell's value, also once the person's paste,
// menu Delete, menu Cut or typed value has changed it, without another cell being clicked.
TEST_F(NetDetailFormTest, TheValueLineShowsWhatAnEditWroteIntoTheCurrentCell) {
    peer::InstallSampleOrganisation(peer_, {}, false);
    ASSERT_TRUE(window_->OpenProject(peer::sample::ApolloPrjNo, -1, false, -1));
    window_->tsDetail->setCurrentIndex(TfrmDetail::tabFormula);
    auto* data = window_->findChild<plat::StringGrid*>(QStringLiteral("gdData"));
    auto* value = window_->findChild<QLineEdit*>(QStringLiteral("etFormulaValue"));
    ASSERT_NE(data, nullptr);
    ASSERT_NE(value, nullptr);
    const auto menuItem = [this](const QString& caption) -> QAction* {
        for (QMenu* menu : window_->findChildren<QMenu*>()) {
            const QList<QAction*> actions = menu->actions();
            const bool grid = std::any_of(actions.begin(), actions.end(),
                [](QAction* a) { return a->text() == QStringLiteral("Edit Cell"); });
            for (QAction* action : actions) {
                if (grid && action->text() == caption) {
                    return action;
                }
            }
        }
        return nullptr;
    };
    // The last row with a value, so that Enter after a typed value leaves the cell current.
    int row = -1;
    for (int r = 0; r < data->RowCount(); ++r) {
        row = data->Object(0, r) && !data->Cell(0, r).isEmpty() ? r : row;
    }
    ASSERT_GE(row, 0);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));

    const struct {
        const char* name;
        std::function<void(const QString& before)> edit;
    } cases[] = {
        { "paste",
            [&](const QString& before) {
                QApplication::clipboard()->setText(
                    before == QStringLiteral("41") ? QStringLiteral("42") : QStringLiteral("41"));
                QTest::keyClick(data, Qt::Key_V, Qt::ControlModifier);
            } },
        { "menu Delete", [&](const QString&) { menuItem(QStringLiteral("Delete"))->trigger(); } },
        { "menu Cut", [&](const QString&) { menuItem(QStringLiteral("Cut"))->trigger(); } },
        { "typed value",
            [&](const QString& before) {
                // Each key where the person's keys go: the first opens the cell's editor.
                for (const QChar key :
                    before == QStringLiteral("57") ? QStringLiteral("58") : QStringLiteral("57")) {
                    QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
                }
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The question of a Delete took the activation; the person's next click gives it back.
        QApplication::setActiveWindow(window_.get());
        data->setFocus();
        data->SetTopRow(row);
        QTest::mouseClick(data->viewport(), Qt::LeftButton, {}, data->CellRect(0, row).center());
        ASSERT_EQ(data->Row(), row);
        if (data->Cell(0, row).isEmpty()) { // a value to change, after a Delete or Cut
            QApplication::clipboard()->setText(QStringLiteral("37"));
            QTest::keyClick(data, Qt::Key_V, Qt::ControlModifier);
        }
        const QString before = data->Cell(0, row);
        ASSERT_EQ(value->text(), before);
        c.edit(before);
        EXPECT_NE(data->Cell(0, row), before);
        EXPECT_EQ(value->text(), data->Cell(data->Col(), data->Row()));
    }
}

// A click on another container in the tree selects its row in the grid: the value line shows
// the value of the cell the grid now stands on, not the one clicked before.
TEST_F(NetDetailFormTest, TheValueLineFollowsARowTheTreeSelects) {
    peer::InstallSampleOrganisation(peer_, {}, false);
    ASSERT_TRUE(window_->OpenProject(peer::sample::ApolloPrjNo, -1, false, -1));
    window_->tsDetail->setCurrentIndex(TfrmDetail::tabFormula);
    auto* data = window_->findChild<plat::StringGrid*>(QStringLiteral("gdData"));
    auto* value = window_->findChild<QLineEdit*>(QStringLiteral("etFormulaValue"));
    ASSERT_NE(data, nullptr);
    ASSERT_NE(value, nullptr);
    // Two rows whose first column holds different values.
    int first = -1;
    int second = -1;
    for (int r = 0; r < data->RowCount() && second < 0; ++r) {
        if (!data->Object(0, r) || data->Cell(0, r).isEmpty() || data->RowHeight(r) == 0) {
            continue;
        }
        if (first < 0) {
            first = r;
        } else if (data->Cell(0, r) != data->Cell(0, first)) {
            second = r;
        }
    }
    ASSERT_GE(second, 0);
    TfrmCtrl* ctrl = window_->GetCtrlForm();
    ctrl->show();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    data->SetTopRow(first);
    QTest::mouseClick(data->viewport(), Qt::LeftButton, {}, data->CellRect(0, first).center());
    ASSERT_EQ(value->text().toStdString(), data->Cell(0, first).toStdString());

    TTaskTreeView& tree = *ctrl->tvCtrlTasks;
    const QModelIndex index = tree.TaskModel()->IndexOf(
        static_cast<TTaskViewNode*>(TreeRowNodes(ctrl)[static_cast<size_t>(second)]));
    tree.scrollTo(index);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(index).center());
    ASSERT_EQ(data->Row(), second);
    EXPECT_EQ(value->text().toStdString(), data->Cell(data->Col(), second).toStdString());
}

// A click on a value cell makes its container the tree's current one: the window's caption
// names it as after a click on it in the tree, so that History and Logs read as the caption.
TEST_F(NetDetailFormTest, TheCaptionFollowsTheContainerAGridClickSelects) {
    peer::InstallSampleOrganisation(peer_, {}, false);
    ASSERT_TRUE(window_->OpenProject(peer::sample::ApolloPrjNo, -1, false, -1));
    window_->tsDetail->setCurrentIndex(TfrmDetail::tabFormula);
    auto* data = window_->findChild<plat::StringGrid*>(QStringLiteral("gdData"));
    ASSERT_NE(data, nullptr);
    std::vector<int> rows;
    for (int r = 0; r < data->RowCount() && rows.size() < 2; ++r) {
        if (data->Object(0, r) && data->RowHeight(r) > 0) {
            rows.push_back(r);
        }
    }
    ASSERT_EQ(rows.size(), 2u);
    TfrmCtrl* ctrl = window_->GetCtrlForm();
    ctrl->show();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    TTaskTreeView& tree = *ctrl->tvCtrlTasks;
    const auto clickInTree = [&](int row) {
        const QModelIndex index = tree.TaskModel()->IndexOf(
            static_cast<TTaskViewNode*>(TreeRowNodes(ctrl)[static_cast<size_t>(row)]));
        tree.scrollTo(index);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(index).center());
        return window_->windowTitle().toStdString();
    };
    const std::string second = clickInTree(rows[1]);
    const std::string first = clickInTree(rows[0]);
    ASSERT_NE(first, second);

    data->SetTopRow(rows[0]);
    QTest::mouseClick(data->viewport(), Qt::LeftButton, {}, data->CellRect(0, rows[1]).center());
    ASSERT_EQ(
        ctrl->GetSelectedTask(), static_cast<TDataCell*>(data->Object(0, rows[1]))->Container);
    EXPECT_EQ(window_->windowTitle().toStdString(), second);
}

namespace {

// The grid's rows beside the tree's, for the tests of what the grid leaves current.
struct TGridRows {
    explicit TGridRows(TfrmPrjDetail& window)
        : Window(window)
        , Ctrl(*window.GetCtrlForm())
        , Data(*window.findChild<plat::StringGrid*>(QStringLiteral("gdData")))
        , Value(*window.findChild<QLineEdit*>(QStringLiteral("etFormulaValue"))) { }

    bool HasCell(int row) const {
        for (int col = 0; col < Data.ColCount(); ++col) {
            if (Data.Object(col, row)) {
                return true;
            }
        }
        return false;
    }
    TTaskViewNode* Node(int row) const {
        return static_cast<TTaskViewNode*>(TreeRowNodes(&Ctrl)[static_cast<size_t>(row)]);
    }
    void ClickInTree(int row) const {
        TTaskTreeView& tree = *Ctrl.tvCtrlTasks;
        const QModelIndex index = tree.TaskModel()->IndexOf(Node(row));
        tree.scrollTo(index);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(index).center());
    }
    void ClickInGrid(int col, int row) const {
        Data.SetTopRow(row);
        QTest::mouseClick(Data.viewport(), Qt::LeftButton, {}, Data.CellRect(col, row).center());
    }
    // What names the current container: the caption and both address boxes.
    std::vector<std::string> Names() const {
        return { Window.windowTitle().toStdString(), Window.cbAddress->currentText().toStdString(),
            Ctrl.cbAddress->currentText().toStdString() };
    }

    TfrmPrjDetail& Window;
    TfrmCtrl& Ctrl;
    plat::StringGrid& Data;
    QLineEdit& Value;
};

} // namespace

// Enter after a typed value moves down one row; where that row has no cell in the column, the
// tree lost its selection and the caption dropped the container while both address boxes
// still named the one typed into.
TEST_F(NetDetailFormTest, EnterOntoARowWithoutACellLeavesOneContainerNamedEverywhere) {
    peer::InstallSampleOrganisation(peer_, {}, false);
    ASSERT_TRUE(window_->OpenProject(peer::sample::ApolloPrjNo, -1, false, -1));
    window_->tsDetail->setCurrentIndex(TfrmDetail::tabFormula);
    const TGridRows g(*window_);
    // A value cell whose row below shows no cell in its column.
    int col = -1;
    int row = -1;
    for (int r = 0; r + 3 < g.Data.RowCount() && row < 0; ++r) {
        for (int c = 0; c < g.Data.ColCount() && row < 0; ++c) {
            if (g.Data.Object(c, r) && !g.Data.Object(c, r + 1) && g.Data.RowHeight(r + 1) > 0) {
                col = c;
                row = r;
            }
        }
    }
    ASSERT_GE(row, 0);
    g.Ctrl.show();
    window_->show();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    g.ClickInGrid(col, row);
    QTest::keyClick(QApplication::focusWidget(), '7');
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(g.Data.Row(), row + 1);

    const TTaskBase* current = g.Ctrl.GetSelectedTask();
    ASSERT_NE(current, nullptr) << "no current container";
    EXPECT_EQ(current, g.Node(row + 1)->Record());
    const std::vector<std::string> named = g.Names();
    // The same as a click on that container in the tree shows.
    g.ClickInTree(row + 1);
    EXPECT_EQ(named, g.Names());
}

// A tree pick of a container without value cells left the grid's highlight on the row picked
// before and the value line on its value.
TEST_F(NetDetailFormTest, ATreePickOfARowWithoutValuesMovesTheHighlightAndEmptiesTheValueLine) {
    peer::InstallSampleOrganisation(peer_, {}, false);
    ASSERT_TRUE(window_->OpenProject(peer::sample::ApolloPrjNo, -1, false, -1));
    window_->tsDetail->setCurrentIndex(TfrmDetail::tabFormula);
    const TGridRows g(*window_);
    int valued = -1;
    int bare = -1;
    for (int r = 0; r < g.Data.RowCount(); ++r) {
        if (g.Data.RowHeight(r) == 0) {
            continue;
        }
        if (valued < 0 && g.Data.Object(0, r) && !g.Data.Cell(0, r).isEmpty()) {
            valued = r;
        }
        if (bare < 0 && !g.HasCell(r)) {
            bare = r;
        }
    }
    ASSERT_GE(valued, 0);
    ASSERT_GE(bare, 0);
    g.Ctrl.show();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    g.ClickInGrid(0, valued);
    ASSERT_FALSE(g.Value.text().isEmpty());

    g.ClickInTree(bare);
    ASSERT_EQ(g.Ctrl.GetSelectedTask(), g.Node(bare)->Record());
    EXPECT_EQ(g.Data.Selection().top(), bare);
    EXPECT_EQ(g.Data.Selection().bottom(), bare);
    EXPECT_EQ(g.Value.text().toStdString(), "");
}

// "Copy with Container name" starts every line with its row's container, a row without value
// cells too.
TEST_F(NetDetailFormTest, CopyWithContainerNameNamesEveryRow) {
    peer::InstallSampleOrganisation(peer_, {}, false);
    ASSERT_TRUE(window_->OpenProject(peer::sample::ApolloPrjNo, -1, false, -1));
    window_->tsDetail->setCurrentIndex(TfrmDetail::tabFormula);
    const TGridRows g(*window_);
    window_->FormulaProc->HideCellEditor();
    auto& grid = dynamic_cast<TFormulaProcess&>(*window_->FormulaProc);
    grid.SelectAll();
    grid.CopySelected(true);
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    const int top = grid.Selection().Top;
    ASSERT_GE(top, 0);
    int bareRows = 0;
    for (int row = top; row <= grid.Selection().Bottom; ++row) {
        const QString line = lines.value(row - top);
        const std::string name = line.left(line.indexOf(QLatin1Char('\t'))).toStdString();
        EXPECT_EQ(name, g.Node(row)->Record()->GetDisplayText()) << "row " << row;
        bareRows += g.HasCell(row) ? 0 : 1;
    }
    EXPECT_GT(bareRows, 0) << "no row without value cells among those copied";
}

// A value typed into the grid and not saved was dropped by the tree's Reload without a word.
// Whatever would rebuild or clear the grid asks first: Cancel keeps the value and the tree as
// they were, No drops the value, Yes saves it.
TEST_F(NetDetailFormTest, AnUnsavedGridValueIsAskedForBeforeAnythingDropsIt) {
    peer::InstallSampleOrganisation(peer_, {}, false);
    const auto apollo = peer::InstallSampleProjectInfo(peer_);
    ASSERT_TRUE(window_->OpenProject(peer::sample::ApolloPrjNo, -1, false, -1));
    window_->tsDetail->setCurrentIndex(TfrmDetail::tabFormula);
    const TGridRows g(*window_);
    auto& ctrl = dynamic_cast<TfrmTaskControl&>(g.Ctrl);
    auto* save = window_->findChild<QToolButton*>(QStringLiteral("btnSaveFormulaGrid"));
    ASSERT_NE(save, nullptr);
    int row = -1;
    for (int r = 0; r < g.Data.RowCount() && row < 0; ++r) {
        const auto* cell = static_cast<const TDataCell*>(g.Data.Object(0, r));
        row = cell && cell->FieldColumn->Kind() != ffkCalculation && g.Data.RowHeight(r) > 0 ? r
                                                                                             : -1;
    }
    ASSERT_GE(row, 0);
    const int32_t no = static_cast<TDataCell*>(g.Data.Object(0, row))->Container->No;
    const QString stored = g.Data.Cell(0, row);
    g.Ctrl.show();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    const auto typeValue = [&](const char* value) {
        QApplication::setActiveWindow(window_.get());
        g.ClickInGrid(0, row);
        for (const char key : std::string(value)) {
            QTest::keyClick(QApplication::focusWidget(), key);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(g.Data.Cell(0, row).toStdString(), value);
    };
    const auto asked = [&] {
        return std::count_if(boxes_.Boxes().begin(), boxes_.Boxes().end(),
            [](const nettest::BoxAnswerer::Box& b) { return b.caption == "Save Formula Grid"; });
    };
    const auto milestones = [&ctrl] {
        QTreeWidgetItem* group = ctrl.PublicNode();
        for (int i = 0; i < group->childCount(); ++i) {
            if (group->child(i)->text(0).startsWith(QStringLiteral("Milestones"))) {
                ctrl.tvCategory->setCurrentItem(
                    group->child(i), 0, QItemSelectionModel::ClearAndSelect);
            }
        }
    };
    const struct {
        const char* name;
        std::function<void()> drop;
    } kept[] = {
        { "Reload", [&] { QTest::mouseClick(ctrl.btnReload, Qt::LeftButton); } },
        { "owner filter",
            [&] {
                ctrl.cmbOwnerID->setEditText(QStringLiteral("bob"));
                QTest::keyClick(ctrl.cmbOwnerID->lineEdit(), Qt::Key_Return);
            } },
        { "category", milestones },
        { "closing the window", [&] { window_->close(); } },
    };
    typeValue("431");
    boxes_.AnswerWith(QMessageBox::Cancel);
    for (const auto& c : kept) {
        SCOPED_TRACE(c.name);
        const auto before = asked();
        c.drop();
        EXPECT_EQ(asked(), before + 1);
        EXPECT_EQ(g.Data.Cell(0, row).toStdString(), "431");
        EXPECT_TRUE(save->isEnabled());
        EXPECT_TRUE(window_->isVisible());
        EXPECT_EQ(ctrl.tvCategory->currentItem(), ctrl.ShowAllNode());
        EXPECT_FALSE(ctrl.FilterProc->SearchOption->IsActive());
    }

    // No drops it: the reloaded grid shows the stored value.
    boxes_.AnswerWith(QMessageBox::No);
    QTest::mouseClick(ctrl.btnReload, Qt::LeftButton);
    EXPECT_EQ(g.Data.Cell(0, row), stored);
    EXPECT_FALSE(save->isEnabled());

    // Yes saves it before the Reload, which then shows it as the server's.
    typeValue("432");
    boxes_.AnswerWith(QMessageBox::Yes);
    QTest::mouseClick(ctrl.btnReload, Qt::LeftButton);
    EXPECT_EQ(g.Data.Cell(0, row).toStdString(), "432");
    EXPECT_FALSE(save->isEnabled());
    for (const peer::ContainerSpec& c : apollo()) {
        if (c.no == no) {
            EXPECT_EQ(c.classData.substr(0, c.classData.find(';')), "432");
        }
    }
    boxes_.AnswerWith(0);
}
