#include "client/detail/srcDetailForm.h"
#include "client/detail/srcDetailTreeRows.h"
#include "client/detail/srcPermissionList.h"
#include "client/detail/srcPrjDetail.h"
#include "client/repository/srcRepoTabFactory.h"
#include "client/repository/srcRepository.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcShortCutKeys.h"
#include "client/session/srcTaskClassID.h"
#include "client/tasks/srcCalcPermission.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcPermissionFrame.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjData.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/ui/FormScale.h"
#include "tests/support/DesktopWindow.h"
#include "tests/client/DetailHostDouble.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RoleGroupFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSpinBox>
#include <QHeaderView>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// A task-tree window of one main project whose selected container the test sets.
class ProjectCtrl : public TfrmCtrl {
public:
    explicit ProjectCtrl(int32_t mainPrjNo)
        : mainPrjNo_(mainPrjNo) {
        setWindowTitle(QStringLiteral("Apollo"));
    }
    int32_t GetPNo() override { return mainPrjNo_; }
    int32_t GetPrjNo() override { return mainPrjNo_; }
    TTaskBase* GetSelectedTask() override { return selected; }
    std::vector<TTaskBase*> CopiesOf(int32_t, int32_t taskNo) override {
        return selected && selected->No == taskNo ? std::vector<TTaskBase*> { selected }
                                                  : std::vector<TTaskBase*> {};
    }

    TTaskBase* selected = nullptr;

private:
    int32_t mainPrjNo_;
};

// A tab controller's double that writes what it is asked into the test's journal.
class JournalDouble {
public:
    explicit JournalDouble(std::vector<std::string>& journal)
        : journal_(journal) { }

protected:
    void note(const std::string& what) { journal_.push_back(what); }

private:
    std::vector<std::string>& journal_;
};

// The Gantt tab's controller as far as the window drives it.
class GanttDouble : public TGanttTab, JournalDouble {
public:
    using JournalDouble::JournalDouble;
    void Activate() override { note("Activate"); }
    void Rebuild() override { note("Rebuild"); }
    void Clear() override { note("Clear"); }
    void ClearChart() override { note("ClearChart"); }
    void SavePending() override { note("SavePending"); }
    void AutoSaveTick() override { note("AutoSaveTick"); }
    void ToggleEditMode() override { note("ToggleEditMode"); }
    void ToggleSnapMode() override { note("ToggleSnapMode"); }
    void ClearRangeKept() override { note("ClearRangeKept"); }
    void LineUp(bool onStart) override { note(onStart ? "LineUp start" : "LineUp end"); }
    void ApplyOptions(bool) override { note("ApplyOptions"); }
    bool ChartHasFocus() const override { return chartFocused; }
    void RepaintChart() override { note("RepaintChart"); }
    double ChartStart() const override { return start; }
    double ChartStop() const override { return stop; }
    void SetChartRange(double from, double to) override {
        start = from;
        stop = to;
        note("SetChartRange");
    }
    int RowCount() const override { return rows; }
    // A container's chart row is its number.
    int RowOf(const TTaskBase& task) const override { return task.No < rows ? task.No : -1; }
    int TopRow() const override { return topRow; }
    void ScrollToRow(int row) override {
        topRow = row;
        note("ScrollToRow " + std::to_string(row));
    }
    void ExpandRow(const TTaskBase& task, bool expand) override {
        note((expand ? "ExpandRow " : "CollapseRow ") + std::to_string(task.No));
    }
    void SetScrollFeedback(bool on) override { note(on ? "Feedback on" : "Feedback off"); }

    bool chartFocused = false;
    int rows = 0;
    int topRow = 0;
    double start = 0;
    double stop = 0;
};

// The formula tab's grid as far as the tree's rows drive it.
class FormulaDouble : public TFormulaTab, JournalDouble {
public:
    using JournalDouble::JournalDouble;
    void Activate() override { note("Activate"); }
    void Rebuild() override { note("Rebuild"); }
    void Reset() override { note("Reset"); }
    void FollowRows() override { note("FollowRows"); }
    bool LetGoPending() override { return true; }
    void SetShowSelected(bool) override { }
    void HideCellEditor() override { note("HideCellEditor"); }
    bool IsBuilt() const override { return built; }
    bool IsUpdating() const override { return updates > 0; }
    void BeginUpdate() override { ++updates; }
    void EndUpdate() override { --updates; }
    int TopRow() const override { return topRow; }
    void SetTopRow(int row) override {
        topRow = row;
        note("SetTopRow " + std::to_string(row) + (updates > 0 ? " updating" : ""));
    }
    int RowHeight(int) const override { return 18; }
    void SetRowHeight(int row, int height) override {
        note("SetRowHeight " + std::to_string(row) + " " + std::to_string(height));
    }
    int DefaultRowHeight() const override { return 18; }

    bool built = true;
    int updates = 0;
    int topRow = 0;
};

// The Logs tab's controller: its list is what drags come from.
class LogsDouble : public TLogsTab {
public:
    void ActivateLogsTab(TfrmProgress*) override { }
    void ClearLogs() override { }
    uint8_t ReloadPage(TfrmProgress*) override { return 0; }
    std::vector<TTaskLogHead*> SelectedLogs() const override { return {}; }
    TShownLog ShownLog() const override { return shown; }
    void SetLogTargetPending(bool) override { }
    bool GotoLog(int32_t) override { return false; }
    void FindInPreview(const std::string&, int) override { }
    QWidget* LogList() const override { return list.get(); }
    void LoadGeometry(const TLogsTabGeometry&) override { }
    TLogsTabGeometry SaveGeometry() const override { return {}; }

    std::unique_ptr<QWidget> list = std::make_unique<QWidget>();
    TShownLog shown;
};

class GuiDetailFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitShortCutKeys();
        PositionConfig = std::make_unique<TPositionConfig>();
    }
    void TearDown() override {
        windows_.clear();
        PositionConfig.reset();
    }

    TfrmDetail* AddWindow(int32_t mainPrjNo, uint8_t kind = TDetailWindowRoles::dkProject) {
        TDetailEnvironment environment;
        environment.Host = &host_;
        auto ctrl = std::make_unique<ProjectCtrl>(mainPrjNo);
        windows_.push_back(std::make_unique<TfrmDetail>(environment, kind, std::move(ctrl)));
        host_.views.push_back(windows_.back().get());
        return windows_.back().get();
    }
    static ProjectCtrl* Ctrl(TfrmDetail* window) {
        return static_cast<ProjectCtrl*>(window->GetCtrlForm());
    }
    QStringList Captions() const {
        QStringList captions;
        for (size_t i = 0; i < windows_.size(); ++i) {
            captions << QStringLiteral("P%1").arg(i);
        }
        return captions;
    }

    DetailHostDouble host_;
    std::vector<std::unique_ptr<TfrmDetail>> windows_;
};

// A window manager that reports a move as it goes lets the quiet time after the last report
// run out while the person rests with the title still held: the window snapped to the tree
// there and left the pointer, and the rest of the drag was lost. Only a move that has ended,
// its button let go, docks.
TEST_F(GuiDetailFormTest, APauseWhileTheTitleIsStillHeldIsNoEndOfTheMove) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        GTEST_SKIP() << "holds the button as the offscreen platform knows it; X11 asks the server";
    }
    TfrmDetail* window = AddWindow(10);
    PositionConfig->DetailDocked = false;
    TfrmCtrl* ctrl = window->GetCtrlForm();
    window->show();
    ctrl->show();
    ctrl->move(30, 10);
    ctrl->resize(380, 700);
    const QRect tree = ctrl->frameGeometry();
    window->resize(600, 500);
    const QPoint held(5, window->height() - 5);
    // Pressed on the window, and dragged on to 4 pixels from the tree.
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, held);
    ASSERT_TRUE(QGuiApplication::mouseButtons().testFlag(Qt::LeftButton));
    window->move(tree.right() + 1 + 4, 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().top() == 50; }));
    const QRect resting = window->frameGeometry();
    window->WMExitSizeMove(); // the quiet time runs out
    EXPECT_FALSE(window->IsDocked());
    EXPECT_EQ(window->frameGeometry(), resting) << "the window left the pointer";
    // On, away from the tree, and let go there.
    window->move(tree.right() + 1 + 60, 120);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().top() == 120; }));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, held);
    window->WMExitSizeMove();
    EXPECT_FALSE(window->IsDocked());
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(tree.right() + 1 + 60, 120));
}

TEST_F(GuiDetailFormTest, WithoutSavedGeometryTheWindowOpensUndockedAtItsDefaultPlace) {
    TfrmDetail* window = AddWindow(10);
    PositionConfig->DetailDocked = true;
    window->LoadGeometry();
    const plat::FormScale scale = plat::FormScaleOf(*window);
    const QRect area = window->screen()->availableGeometry();
    // No larger than the screen, which the offscreen one is at the desktop font's width.
    const QSize size = scale.Size(720, 720).boundedTo(area.size());
    EXPECT_EQ(window->size(), size);
    // The figures' place in this font, as far left as its whole title bar needs.
    EXPECT_EQ(window->frameGeometry().topLeft(),
        QPoint(std::min(scale.Width(270), area.left() + area.width() - size.width()),
            scale.Height(10)));
    EXPECT_FALSE(window->IsDocked());
    // The tabs' tools never make the window wider than that (300 of the form font's pixels).
    window->show();
    const int narrow = plat::FormScaleOf(*window).Width(300);
    window->resize(narrow, 300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->width() == narrow; })) << window->width();
}

TEST_F(GuiDetailFormTest, DocksWithinNinePixelsOfTheTaskTreeAndThenTakesItAlong) {
    // Frames count: the user sees the edges of the frames.
    for (const int gap : { 9, 10, -9 }) {
        TfrmDetail* window = AddWindow(10);
        PositionConfig->DetailDocked = false;
        TfrmCtrl* ctrl = window->GetCtrlForm();
        window->show();
        ctrl->show();
        ctrl->move(30, 10);
        ctrl->resize(380, 700);
        const QRect tree = ctrl->frameGeometry();
        window->move(tree.right() + 1 + gap, 50);
        window->resize(600, 500);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().top() == 50; }));
        const QRect before = window->frameGeometry();
        window->WMExitSizeMove();
        const bool docks = gap != 10;
        EXPECT_EQ(window->IsDocked(), docks) << gap;
        if (!docks) {
            EXPECT_EQ(window->frameGeometry(), before);
            continue;
        }
        EXPECT_EQ(window->frameGeometry(),
            QRect(tree.right() + 1, tree.top(), before.width(), tree.height()))
            << gap;

        window->move(700, 40);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ctrl->frameGeometry().top() == 40; }));
        EXPECT_EQ(ctrl->frameGeometry(),
            QRect(700 - tree.width(), 40, tree.width(), window->frameGeometry().height()));
        window->resize(window->width(), 450);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return ctrl->frameGeometry().height() == window->frameGeometry().height(); }));
        EXPECT_EQ(ctrl->frameGeometry().topLeft(), QPoint(700 - tree.width(), 40));
    }
}

// The desktop may hand the activation to a window after it was hidden for another (a
// progress window closed just before): the hidden window's tree stays hidden, so that no
// tree stands beside another window's detail.
TEST_F(GuiDetailFormTest, AHiddenWindowActivatedLateKeepsItsTreeHidden) {
    TfrmDetail* shown = AddWindow(10);
    TfrmDetail* hidden = AddWindow(20);
    hidden->ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hidden->GetCtrlForm()));
    shown->ShowWindow();
    hidden->HideWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
    // Where the desktop's late report ends; the offscreen platform activates shown windows
    // only.
    QApplication::setActiveWindow(hidden);
    ASSERT_TRUE(hidden->isActiveWindow());
    EXPECT_FALSE(hidden->GetCtrlForm()->windowHandle()->isVisible());
    EXPECT_TRUE(shown->GetCtrlForm()->windowHandle()->isVisible());
}

// A search or coordination window's tab reads only its number: the mouse names the window.
TEST_F(GuiDetailFormTest, TheStripNamesTheWindowsWhoseTabsCarryOnlyANumber) {
    TfrmDetail* coordinate = AddWindow(10, TDetailWindowRoles::dkCoordination);
    AddWindow(10, TDetailWindowRoles::dkSearch);
    AddWindow(20);
    coordinate->SetOpenedTabs(Captions(), 0);
    const QStringList tips { coordinate->tsProjects->tabToolTip(0),
        coordinate->tsProjects->tabToolTip(1), coordinate->tsProjects->tabToolTip(2) };
    EXPECT_EQ(tips, (QStringList { "Coordinate", "Search", "" }));
}

TEST_F(GuiDetailFormTest, AltDigitsShowTheWindowsOfTheStripThatExist) {
    TfrmDetail* first = AddWindow(10);
    AddWindow(20);
    EXPECT_TRUE(first->FormKeyDown(Qt::Key_3, Qt::AltModifier));
    EXPECT_TRUE(host_.journal.empty());
    EXPECT_TRUE(first->FormKeyDown(Qt::Key_2, Qt::AltModifier));
    EXPECT_EQ(host_.journal, (std::vector<std::string> { "show 1" }));
    // Its own tab only focuses it.
    host_.journal.clear();
    EXPECT_TRUE(first->FormKeyDown(Qt::Key_1, Qt::AltModifier));
    EXPECT_TRUE(host_.journal.empty());
}

TEST_F(GuiDetailFormTest, CloseIsRefusedWhileBusyAndWhileTheTaskTreeHasADialog) {
    nettest::BoxAnswerer boxes;
    TfrmDetail* window = AddWindow(10);
    window->show();
    window->DisablePanels();
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->pnlDetailMain->isEnabled());
    EXPECT_FALSE(window->GetCtrlForm()->pnlBody->isEnabled());
    window->EnablePanels();
    EXPECT_TRUE(window->pnlDetailMain->isEnabled());
    EXPECT_TRUE(host_.journal.empty());

    auto* dialog = new TMyModalForm(window->GetCtrlForm());
    window->GetCtrlForm()->ModalChild = dialog;
    EXPECT_FALSE(window->close());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Cannot Close Window\nClose children windows first");
    EXPECT_EQ(boxes.Boxes()[0].caption, window->windowTitle().toStdString());
    EXPECT_TRUE(host_.journal.empty());

    window->GetCtrlForm()->ModalChild = nullptr;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(host_.journal, (std::vector<std::string> { "close 0" }));
}

TEST_F(GuiDetailFormTest, StripCloseLeavesAWindowWithADialogOpen) {
    nettest::BoxAnswerer boxes;
    TfrmDetail* first = AddWindow(10);
    TfrmDetail* second = AddWindow(20);
    for (TfrmDetail* window : { first, second }) {
        window->SetOpenedTabs(Captions(), window == first ? 0 : 1);
        window->show();
    }
    QApplication::processEvents();
    second->GetCtrlForm()->ModalChild = new TMyModalForm(second->GetCtrlForm());

    first->tsProjectsMouseUp(Qt::RightButton, first->tsProjects->tabRect(1).center());
    EXPECT_TRUE(first->piCloseProject->isEnabled());
    first->popProjectTab->hide();
    first->piCloseProjectClick();
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(boxes.Boxes().size(), 1u);

    // "Close All" goes from the last window to the first and closes what it may.
    first->piCloseAllProjectClick();
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(host_.journal, (std::vector<std::string> { "close 0" }));

    // A click beside the tabs offers no Close.
    second->tsProjectsMouseUp(Qt::RightButton, QPoint(second->tsProjects->width() - 2, 2));
    EXPECT_FALSE(second->piCloseProject->isEnabled());
    second->popProjectTab->hide();
    second->GetCtrlForm()->ModalChild = nullptr;
}

TEST_F(GuiDetailFormTest, LeavingTheGanttTabSavesItsChangesBeforeTheNextTabActivates) {
    std::vector<std::string> journal;
    TfrmDetail* window = AddWindow(10);
    window->GanttProc = std::make_unique<GanttDouble>(journal);
    window->tsDetail->setCurrentIndex(TfrmDetail::tabGantt);
    EXPECT_EQ(journal, (std::vector<std::string> { "Activate", "RepaintChart" }));
    journal.clear();
    window->tsDetail->setCurrentIndex(TfrmDetail::tabFormula);
    EXPECT_EQ(journal, (std::vector<std::string> { "SavePending", "RepaintChart" }));
    EXPECT_TRUE(window->IsActiveTab(TfrmDetail::tabFormula));
    // Off the Gantt tab nothing is pending.
    journal.clear();
    window->tsDetail->setCurrentIndex(TfrmDetail::tabHistory);
    EXPECT_EQ(journal, (std::vector<std::string> { "RepaintChart" }));
}

// The Gantt chart and the formula grid follow the task tree's rows while their tab is shown:
// the chart by the container's own row, the grid by the tree's row.
TEST_F(GuiDetailFormTest, TheChartAndTheGridFollowTheTreesRowsOnTheirTab) {
    std::vector<std::string> journal;
    TfrmDetail* window = AddWindow(10);
    auto gantt = std::make_unique<GanttDouble>(journal);
    GanttDouble* chart = gantt.get();
    window->GanttProc = std::move(gantt);
    auto formula = std::make_unique<FormulaDouble>(journal);
    FormulaDouble* grid = formula.get();
    window->FormulaProc = std::move(formula);
    const std::vector<TTreeRowFollower*> followers = window->RowFollowers();
    ASSERT_EQ(followers.size(), 2u);
    TTreeRowFollower& chartRows = *followers[0];
    TTreeRowFollower& gridRows = *followers[1];
    TTaskInfo task(nullptr);
    task.No = 3;

    window->tsDetail->setCurrentIndex(TfrmDetail::tabGantt);
    EXPECT_FALSE(chartRows.Following()) << "a chart without rows";
    chart->rows = 10;
    EXPECT_TRUE(chartRows.Following());
    EXPECT_FALSE(gridRows.Following());
    journal.clear();
    chartRows.FollowTopRow(&task, 7);
    chartRows.FollowTopRow(&task, 7);
    chartRows.FollowTopRow(nullptr, 8);
    chartRows.FollowExpand(&task, false, 7, { false });
    EXPECT_EQ(journal,
        (std::vector<std::string> {
            "Feedback off", "ScrollToRow 3", "Feedback on", "CollapseRow 3" }));

    window->tsDetail->setCurrentIndex(TfrmDetail::tabFormula);
    EXPECT_FALSE(chartRows.Following());
    EXPECT_TRUE(gridRows.Following());
    journal.clear();
    gridRows.FollowTopRow(&task, 7);
    gridRows.FollowTopRow(&task, 7);
    gridRows.FollowExpand(&task, false, 2, { false, true, false });
    grid->updates = 1;
    gridRows.FollowTopRow(&task, 1);
    EXPECT_EQ(journal,
        (std::vector<std::string> { "HideCellEditor", "SetTopRow 7 updating", "SetRowHeight 3 0",
            "SetRowHeight 4 18", "SetRowHeight 5 0" }));
    grid->updates = 0;
    grid->built = false;
    EXPECT_FALSE(gridRows.Following()) << "a grid not built";
}

TEST_F(GuiDetailFormTest, GanttKeysAndGoButtonsReachTheChart) {
    std::vector<std::string> journal;
    TfrmDetail* window = AddWindow(10);
    auto gantt = std::make_unique<GanttDouble>(journal);
    GanttDouble* chart = gantt.get();
    window->GanttProc = std::move(gantt);

    // F2 and F3 belong to the chart only on its tab and while the chart lacks the focus.
    EXPECT_FALSE(window->FormKeyDown(Qt::Key_F2, Qt::NoModifier));
    window->tsDetail->setCurrentIndex(TfrmDetail::tabGantt);
    journal.clear();
    EXPECT_TRUE(window->FormKeyDown(Qt::Key_F2, Qt::NoModifier));
    EXPECT_TRUE(window->FormKeyDown(Qt::Key_F3, Qt::NoModifier));
    chart->chartFocused = true;
    EXPECT_FALSE(window->FormKeyDown(Qt::Key_F2, Qt::NoModifier));
    EXPECT_EQ(journal, (std::vector<std::string> { "ToggleEditMode", "ToggleSnapMode" }));

    // Until the chart or a click names a day, the go-to date is today.
    EXPECT_EQ(window->dtpGantPoint->date(), QDate::currentDate());
    window->dtpGantPoint->setDateTime(QDateTime(QDate(2023, 3, 15), QTime(18, 0)));
    window->spePeriod->setValue(2);
    window->cmbPeriod->setCurrentIndex(3);
    window->btnGoGantDate2Click();
    const double day = QDate(1899, 12, 30).daysTo(QDate(2023, 3, 15));
    EXPECT_EQ(chart->start, day);
    EXPECT_EQ(chart->stop, day + 731);
    window->GanttZoomInOutClick(true);
    EXPECT_DOUBLE_EQ(chart->stop - chart->start, 365.5);
}

TEST_F(GuiDetailFormTest, ContainersDraggedOverAnotherMainProjectsTabAreRefused) {
    TfrmDetail* source = AddWindow(10);
    AddWindow(10);
    TfrmDetail* other = AddWindow(20);
    auto logs = std::make_unique<LogsDouble>();
    QWidget* logList = logs->LogList();
    source->LogsProc = std::move(logs);
    source->SetOpenedTabs(Captions(), 0);
    source->show();
    QApplication::processEvents();
    const QPoint sameProject = source->tsProjects->tabRect(1).center();
    const QPoint otherProject = source->tsProjects->tabRect(2).center();
    QObject* tree = source->GetCtrlForm()->tvCtrlTasks;
    Ctrl(source)->setGeometry(30, 10, 380, 700);

    EXPECT_TRUE(source->tsProjectsDragOver(tree, sameProject));
    TfrmCtrl* target = windows_[1]->GetCtrlForm();
    EXPECT_EQ(source->DropTarget(), windows_[1].get());
    EXPECT_TRUE(target->isVisible());
    EXPECT_EQ(
        target->geometry().topLeft(), source->GetCtrlForm()->geometry().topLeft() + QPoint(20, 20));

    // Over its own tab nothing shows; back over the other one, it shows again.
    const QPoint ownTab = source->tsProjects->tabRect(0).center();
    EXPECT_TRUE(source->tsProjectsDragOver(tree, ownTab));
    EXPECT_FALSE(target->isVisible());
    EXPECT_TRUE(source->tsProjectsDragOver(tree, sameProject));
    EXPECT_TRUE(target->isVisible());

    EXPECT_FALSE(source->tsProjectsDragOver(tree, otherProject));
    EXPECT_EQ(source->DropTarget(), nullptr);
    EXPECT_FALSE(target->isVisible());
    EXPECT_FALSE(other->GetCtrlForm()->isVisible());

    // Logs go to any project; other controls nowhere.
    EXPECT_TRUE(source->tsProjectsDragOver(logList, otherProject));
    EXPECT_TRUE(other->GetCtrlForm()->isVisible());
    QWidget stranger;
    EXPECT_FALSE(source->tsProjectsDragOver(&stranger, sameProject));
    source->HideDropTargetCtrl();
    EXPECT_FALSE(other->GetCtrlForm()->isVisible());
}

TEST_F(GuiDetailFormTest, PermissionsTabShowsTheSelectedContainersRights) {
    TfrmDetail* window = AddWindow(10);
    QTreeWidget* list = window->lvMyPermission;
    const auto values = [list] {
        std::string shown;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QString value = list->topLevelItem(i)->text(2);
            shown += value.isEmpty() ? '-' : value == QLatin1String("True") ? 'T' : 'F';
        }
        return shown;
    };
    EXPECT_EQ(values(), "----------------");
    window->tsDetail->setCurrentIndex(TfrmDetail::tabPermissions);
    EXPECT_EQ(values(), "FFF-FF-FFFFFF-FF");

    TTaskInfo task;
    std::string rights(RightsLength, '0');
    for (const int code : { trTC, trMR, trID, trGR }) {
        rights[static_cast<size_t>(GetRightIndex(code) - 1)] = '1';
    }
    task.SetRights(rights);
    Ctrl(window)->selected = &task;
    window->UpdatePermissionList();
    EXPECT_EQ(values(), "TFF-TF-FTFFFF-FT");
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(list->topLevelItem(5)->text(1), QStringLiteral("Write/Modify Manifest Articles"));
    EXPECT_FALSE(list->topLevelItem(0)->flags().testFlag(Qt::ItemIsUserCheckable));

    // At the window's default width every description is whole, and the value column
    // keeps no more room than its texts need.
    window->resize(720, 720);
    window->show();
    QCoreApplication::processEvents();
    const auto widest = [list](int column) {
        int width = 0;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            width = std::max(
                width, list->fontMetrics().horizontalAdvance(list->topLevelItem(i)->text(column)));
        }
        return width;
    };
    QHeaderView* header = list->header();
    EXPECT_GE(header->sectionSize(1), widest(1));
    EXPECT_LE(header->sectionSize(2), std::max(widest(2), header->sectionSizeHint(2)) + 24);
}

TEST_F(GuiDetailFormTest, SelectingAContainerShowsItsAddressAndOwners) {
    TfrmDetail* window = AddWindow(10);
    auto logs = std::make_unique<LogsDouble>();
    logs->shown = { 77, 10, 11, 5 };
    window->LogsProc = std::move(logs);
    TPrjSvc service;
    service.PrjNo = 11;
    service.MainPrjNo = 10;
    TTaskInfo task(&service);
    task.No = 5;
    task.Name = "Design";
    task.OwnerID = "alice";
    task.CoordinatorID = "bob";
    Ctrl(window)->selected = &task;

    window->SelectTask(&task, nullptr);
    EXPECT_EQ(window->windowTitle(),
        QStringLiteral("Apollo - Design - Owner : alice, Coordinator : bob"));
    EXPECT_EQ(window->cbAddress->currentText(), QStringLiteral("wqn:\\10.5\\77"));
    EXPECT_EQ(window->GetCtrlForm()->cbAddress->currentText(), QStringLiteral("wqn:\\10.5\\77"));
    EXPECT_EQ(host_.journal, (std::vector<std::string> { "visit wqn:\\10.5\\77 Design\\77 4" }));
    EXPECT_TRUE(window->btnGoBack->isEnabled());
    EXPECT_FALSE(window->btnGoForward->isEnabled());

    // Off the Logs tab the log is not part of the address. The History tab would load from
    // a server this test has not got.
    host_.journal.clear();
    window->HistoryProc.reset();
    window->tsDetail->setCurrentIndex(TfrmDetail::tabHistory);
    window->SelectTask(&task, nullptr);
    EXPECT_EQ(host_.journal, (std::vector<std::string> { "visit wqn:\\10.5 Design 4" }));
}

// A rename or a property change made in one window: its caption follows at once, and every
// other window that shows the container takes the new values; a window without it is left.
TEST_F(GuiDetailFormTest, AChangedContainerShowsItsNewStateInEveryWindow) {
    TfrmDetail* changedIn = AddWindow(10);
    TfrmDetail* other = AddWindow(10);
    TfrmDetail* without = AddWindow(20);
    TTaskInfo here;
    TTaskInfo there;
    TTaskInfo unrelated;
    for (TTaskInfo* task : { &here, &there }) {
        task->No = 5;
        task->Name = "Design";
        task->OwnerID = "alice";
    }
    unrelated.No = 6;
    unrelated.Name = "Build";
    Ctrl(changedIn)->selected = &here;
    Ctrl(other)->selected = &there;
    Ctrl(without)->selected = &unrelated;
    for (TfrmDetail* window : { changedIn, other, without }) {
        window->SelectTask(Ctrl(window)->selected, nullptr);
    }
    here.Name = "Walls";
    here.OwnerID = "bob";
    here.Status = 7;
    changedIn->ContainersChanged({ &here });
    const QString shown = QStringLiteral("Apollo - Walls - Owner : bob, Coordinator : unassigned");
    EXPECT_EQ(changedIn->windowTitle(), shown);
    EXPECT_EQ(other->windowTitle(), shown);
    EXPECT_EQ(there.Name, "Walls");
    EXPECT_EQ(there.Status, 7);
    EXPECT_EQ(without->windowTitle(),
        QStringLiteral("Apollo - Build - Owner : unassigned, Coordinator : unassigned"));
    EXPECT_EQ(unrelated.Name, "Build");
}

// Logs moved in one window: the other windows' copies of the container take its count, last
// log date and read flag, and keep everything else they hold.
TEST_F(GuiDetailFormTest, MovedLogsGiveOnlyTheirCountsToTheOtherWindows) {
    TfrmDetail* movedIn = AddWindow(10);
    TfrmDetail* other = AddWindow(20);
    TTaskInfo here;
    TTaskInfo there;
    for (TTaskInfo* task : { &here, &there }) {
        task->No = 5;
        task->LogCount = 2;
        task->Read = true;
    }
    here.Name = "Design";
    there.Name = "Walls, renamed there since";
    Ctrl(movedIn)->selected = &here;
    Ctrl(other)->selected = &there;
    here.LogCount = 5;
    here.LastLogDate = 45000.5;
    here.Read = false;
    movedIn->LogCountsChanged({ &here });
    EXPECT_EQ(there.LogCount, 5);
    EXPECT_EQ(there.LastLogDate, 45000.5);
    EXPECT_FALSE(there.Read);
    EXPECT_EQ(there.Name, "Walls, renamed there since");
}

TEST(PermissionEntryListTest, ShowsOnlyEntriesTheTreesKnowAndGuardsOwnRights) {
    constexpr int32_t alice = 7;
    constexpr int32_t managers = 10;
    QTreeWidget userView;
    TMessengerTree users(userView);
    auto user = std::make_unique<TMessengerUser>();
    user->Number = alice;
    user->UserID = "alice";
    auto staff = std::make_unique<TMessengerGroup>();
    staff->Name = "Staff";
    users.AddUser(users.AddGroup(nullptr, std::move(staff)), std::move(user));
    TRoleGroupTree groups(nullptr);
    groups.AddGroup(nullptr, MakeRoleGroup(0, 0, 0, "Roles"));
    groups.AddGroup(nullptr, MakeRoleGroup(managers, managers, 0, "Managers", { alice }));

    struct Case {
        uint8_t type;
        int32_t member;
        bool shown;
    };
    const Case cases[] = {
        { etUser, alice, true },
        { etUser, 99, false },
        { etGroup, managers, true },
        { etOverrule, managers, true },
        { etGroup, 55, false },
        { etOwnerModifier, 0, false },
        { etUserModifier, 0, false },
        { etGroupModifier, 0, false },
    };
    QTreeWidget list;
    for (const Case& c : cases) {
        TPrjUser entry;
        entry.EntryType = c.type;
        entry.MemberNo = c.member;
        // A link that names nobody is looked up again.
        entry.Link = static_cast<TMessengerUser*>(nullptr);
        TPrjUserItem* row = AddUserItem(&list, entry, true, &users, &groups);
        EXPECT_EQ(row != nullptr, c.shown) << int(c.type) << " " << c.member;
        if (row) {
            EXPECT_EQ(row->checkState(0), Qt::Checked);
            EXPECT_FALSE(std::holds_alternative<std::monostate>(row->Entry().Link));
        }
    }
    ASSERT_EQ(list.topLevelItemCount(), 3);

    // alice is no administrator: her own entry and her group's stay as they are.
    nettest::BoxAnswerer boxes;
    const TLoginIdentity login { alice, false, { managers } };
    const std::string rights = std::string(NoRights);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(SetUserItemPermission(list.topLevelItem(i), rights, login));
        EXPECT_EQ(EntryOfItem(list.topLevelItem(i))->Rights, std::string(NewEntryRights));
    }
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Sorry, you Can not change your permissions");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    EXPECT_TRUE(SetUserItemPermission(list.topLevelItem(2), rights, { 8, false, {} }));
    EXPECT_EQ(EntryOfItem(list.topLevelItem(2))->Rights, rights);
    FreeListViewItems(&list);
}

} // namespace

namespace {

// The Repository tab's controller as far as the project window drives it.
class RepositoryDouble : public TRepositoryTab {
public:
    explicit RepositoryDouble(std::vector<std::string>& journal)
        : journal_(journal) { }
    QWidget* Page() override { return page; }
    void RepositoryTabShown() override { note("shown"); }
    void DirChangeCheckTick() override { note("tick"); }
    bool IsTransferRunning() const override { return running; }
    void SetSmartTransferImages(bool ctrlHeld) override { note(ctrlHeld ? "smart" : "plain"); }
    bool GotoAddress(const std::vector<std::string>&) override { return true; }
    void ApplyLockChange(int32_t, int32_t, bool) override { }
    void Shutdown() override { note("shutdown"); }
    void LoadGeometry(const TRepoTabGeometry& geometry) override {
        note("load " + std::to_string(geometry.ServerTreeHeight));
    }
    TRepoTabGeometry SaveGeometry() const override { return { 310, { 1, 2, 3, 4, 5 } }; }

    QWidget* page = new QWidget; // the window's once it took it
    bool running = false;

private:
    void note(const std::string& what) const { journal_.push_back(what); }
    std::vector<std::string>& journal_;
};

class GuiPrjDetailTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitShortCutKeys();
        PositionConfig = std::make_unique<TPositionConfig>();
        TStreamData nothingSaved;
        PositionConfig->ReadFromStream(nothingSaved);
        TDetailEnvironment environment;
        environment.Host = &host_;
        window_ = std::make_unique<TfrmPrjDetail>(environment, std::make_unique<TfrmTaskControl>());
        host_.views.push_back(window_.get());
    }
    void TearDown() override {
        window_.reset();
        PositionConfig.reset();
    }

    // Before the window, which reports into it to its end.
    std::vector<std::string> journal;
    DetailHostDouble host_;
    std::unique_ptr<TfrmPrjDetail> window_;
};

TEST_F(GuiPrjDetailTest, TheRepositoryTabComesWithItsControllerAndKeepsItsSizes) {
    EXPECT_EQ(window_->tsDetail->count(), 5);
    auto repository = std::make_unique<RepositoryDouble>(journal);
    QWidget* page = repository->Page();
    window_->SetRepositoryTab(std::move(repository));
    ASSERT_EQ(window_->tsDetail->count(), 6);
    EXPECT_EQ(window_->tsDetail->tabText(5), QStringLiteral("Repository"));

    window_->LoadGeometry();
    window_->SaveGeometry();
    EXPECT_EQ(PositionConfig->RepoSvrHeight, 310);
    EXPECT_EQ(PositionConfig->QueueColumnWidths, (std::array<int32_t, 5> { 1, 2, 3, 4, 5 }));

    // Ctrl switches the transfer buttons only on the Repository tab; leaving the window
    // switches them back.
    window_->FormKeyDown(Qt::Key_Control, Qt::ControlModifier);
    window_->tsDetail->setCurrentIndex(5);
    EXPECT_TRUE(page->isVisibleTo(window_.get()));
    window_->SecondTick();
    window_->FormKeyDown(Qt::Key_Control, Qt::ControlModifier);
    window_->FormKeyUp(Qt::NoModifier);
    window_->FormDeactivate();
    EXPECT_EQ(journal,
        (std::vector<std::string> { "load 247", "shown", "tick", "smart", "plain", "plain" }));
}

TEST_F(GuiPrjDetailTest, TheRepositoryTabOpensTheOptionsOnTheRepositoryPageOverItsWindow) {
    std::vector<std::pair<QWidget*, int>> shown;
    TDetailEnvironment environment;
    environment.ShowOptions = [&shown](QWidget* owner, int page) {
        shown.push_back({ owner, page });
    };
    std::unique_ptr<TRepositoryTab> tab = CreateRepositoryTab(*window_, environment);
    auto* process = dynamic_cast<TRepoProcess*>(tab.get());
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(process->SelectedContainers);
    EXPECT_TRUE(process->SelectedContainers().empty()); // an empty task tree
    nettest::BoxAnswerer yes;
    process->DiffFiles(); // no diff program set: the offer to set one is taken
    EXPECT_EQ(shown, (std::vector<std::pair<QWidget*, int>> { { window_.get(), 4 } }));
}

// A container prefix whose class names extensions takes only those: the classes come from
// the window's task-tree window, as they stand when the rule is asked.
TEST_F(GuiPrjDetailTest, TheRepositoryTabJudgesUploadsByTheTaskTreeWindowsClasses) {
    std::unique_ptr<TRepositoryTab> tab = CreateRepositoryTab(*window_, TDetailEnvironment {});
    auto* process = dynamic_cast<TRepoProcess*>(tab.get());
    ASSERT_NE(process, nullptr);
    TRepoFilePrefix prefix;
    prefix.Name = "Apollo";
    prefix.StateFlag = true;
    prefix.ClassName = "Drawing";
    EXPECT_TRUE(process->RepoUI->PrefixAllowsExtension(prefix, "Apollo-plan.txt"))
        << "no class of that name yet";
    auto drawing = std::make_unique<TTaskClassID>();
    drawing->Name = "Drawing";
    drawing->Extensions = ".dwg;.pdf";
    window_->GetCtrlForm()->ClassFile.Classes.Add(std::move(drawing));
    struct Case {
        const char* name;
        bool allowed;
    };
    const Case cases[] = {
        { "Apollo-plan.txt", false }, { "Apollo-plan.DWG", true }, { "Apollo-plan.pdf", true } };
    for (const Case& c : cases) {
        EXPECT_EQ(process->RepoUI->PrefixAllowsExtension(prefix, c.name), c.allowed) << c.name;
    }
}

// The pair was moved against the screen's left edge and its docked task-tree window pushed
// off it: restored, both title bars are on the screen again.
TEST_F(GuiPrjDetailTest, APositionOffTheScreenIsRestoredWithTheTitleBarsOnIt) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        TSavedRect detail;
        TSavedRect tool;
        QPoint detailAt;
        int toolLeft;
    };
    const Case cases[] = {
        { "a docked pair at the left edge", { screen.left(), 10, 500, 400 },
            { screen.left() - 341, 10, 341, 400 }, { screen.left() + 341, 10 }, screen.left() },
        // Together, the tree beside the detail window, not over it.
        { "apart, both off the screen", { screen.right() + 600, 10, 500, 400 },
            { screen.left() - 1000, 40, 341, 400 },
            { screen.left() + std::max(341, screen.width() - 500), 10 }, screen.left() },
        { "on the screen", { screen.left() + 60, 30, 500, 400 }, { screen.left() + 5, 60, 50, 400 },
            { screen.left() + 60, 30 }, screen.left() + 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionConfig->DetailRect = c.detail;
        PositionConfig->PrjToolRect = c.tool;
        PositionConfig->DetailDocked = c.tool.Left + c.tool.Width == c.detail.Left;
        window_->LoadGeometry();
        EXPECT_EQ(window_->pos(), c.detailAt);
        EXPECT_EQ(window_->GetCtrlForm()->geometry().left(), c.toolLeft);
    }
}

// Two projects' windows overlap, the second's in front: a click on the first one's detail
// window, or on its tab in the strip, brought that window forward and left the other
// project's tree over the first one's, where the next click acted on the other project. The
// tree and its detail window rise together, either way round.
TEST_F(GuiPrjDetailTest, AProjectWindowsTreeAndDetailWindowRiseTogether) {
    if (!desktoptest::UnderWindowManager()) {
        GTEST_SKIP() << "needs an X11 display under a window manager";
    }
    TDetailEnvironment environment;
    environment.Host = &host_;
    TfrmPrjDetail other(environment, std::make_unique<TfrmTaskControl>());
    host_.views.push_back(&other);
    struct Listed {
        DetailHostDouble& host;
        ~Listed() { host.views.pop_back(); }
    } listed { host_ };
    TfrmCtrl* tree = window_->GetCtrlForm();
    TfrmCtrl* otherTree = other.GetCtrlForm();
    const auto place = [](TfrmDetail& detail, int left, int top) {
        detail.GetCtrlForm()->setGeometry(left, top, 380, 500);
        detail.setGeometry(left + 400, top, 500, 500);
        detail.ShowWindow();
    };
    place(*window_, 20, 40);
    place(other, 60, 80);
    for (QWidget* w : std::initializer_list<QWidget*> { window_.get(), tree, &other, otherTree }) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    const auto inFront = [&](const QWidget& front, const QWidget& behind) {
        return QTest::qWaitFor([&] { return desktoptest::IsAboveOnDesktop(front, behind); },
            testsupport::kHangGuardMs);
    };
    ASSERT_TRUE(inFront(*otherTree, *tree));
    struct Case {
        const char* name;
        std::function<void()> bringForward;
        QWidget* clicked;
        QWidget* partner;
    };
    const Case cases[] = {
        { "a click on the detail window", [&] { window_->activateWindow(); }, window_.get(), tree },
        { "a click on its tab", [&] { window_->ShowWindow(); }, window_.get(), tree },
        { "a click on the tree", [&] { tree->activateWindow(); }, tree, window_.get() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        other.ShowWindow();
        ASSERT_TRUE(inFront(*otherTree, *tree));
        ASSERT_TRUE(inFront(other, *window_));
        c.bringForward();
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktoptest::IsActiveOnDesktop(*c.clicked); }));
        EXPECT_TRUE(inFront(*c.partner, *otherTree)) << "behind the other project's tree";
        EXPECT_TRUE(inFront(*c.partner, other)) << "behind the other project's detail window";
    }
}

// A torn saved rectangle of either window of the pair (a value no screen holds, a size above
// the screen's) opens both windows no larger than the work area, their tops on it.
TEST_F(GuiPrjDetailTest, ATornSavedPairOpensOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        TSavedRect detail;
        TSavedRect tool;
    };
    const Case cases[] = {
        { "the detail window's widest int32", { 400, 10, INT32_MAX, 400 }, { 20, 10, 380, 400 } },
        { "the tree's flipped height", { 400, 10, 300, 400 }, { 20, 10, 380, 8389302 } },
        { "the tree's lowest left", { 400, 10, 300, 400 }, { INT32_MIN, 10, 380, 400 } },
        { "both as high as 16 bits", { 400, -2239, 300, 32767 }, { 20, -2239, 380, 32767 } },
        { "zero sizes", { 400, 10, 0, 0 }, { 20, 10, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionConfig->DetailRect = c.detail;
        PositionConfig->PrjToolRect = c.tool;
        PositionConfig->DetailDocked = false;
        window_->LoadGeometry();
        for (const QWidget* w : { static_cast<QWidget*>(window_.get()),
                 static_cast<QWidget*>(window_->GetCtrlForm()) }) {
            const QRect top(w->x(), w->y(), w->width(), 1);
            EXPECT_TRUE(screen.intersected(top).width() >= std::min(w->width(), 100)
                && w->width() <= screen.width() && w->height() <= screen.height())
                << w->metaObject()->className() << " " << w->x() << "," << w->y() << " "
                << w->width() << "x" << w->height();
        }
    }
}

// The tree window saved its client rectangle, the detail window its frame's corner with its
// client size: a docked pair never came back docked, and the detail window came back lower
// by its title bar each time.
TEST_F(GuiPrjDetailTest, ADockedPairComesBackDockedWhereItWas) {
    TfrmCtrl* ctrl = window_->GetCtrlForm();
    window_->show();
    ctrl->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl));
    // A pair the screen holds whole, as narrow as the windows can be.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint corner = area.topLeft() + QPoint(10, 60);
    ctrl->move(corner);
    ctrl->resize(ctrl->minimumSizeHint().width(), 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl->frameGeometry().topLeft() == corner; }));
    window_->move(ctrl->frameGeometry().right() + 4, corner.y() + 30);
    window_->resize(window_->minimumSizeHint().width(), 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->frameGeometry().top() == corner.y() + 30; }));
    ASSERT_LE(window_->frameGeometry().right(), area.right());
    window_->WMExitSizeMove();
    ASSERT_TRUE(window_->IsDocked());
    const QRect tree = ctrl->frameGeometry();
    const QRect detail = window_->frameGeometry();
    window_->SaveGeometry();

    // As the next start reads what this one wrote.
    TStreamData saved;
    PositionConfig->WriteToStream(saved);
    PositionConfig = std::make_unique<TPositionConfig>();
    PositionConfig->ReadFromStream(saved);
    EXPECT_TRUE(PositionConfig->DetailDocked);
    window_->move(400, 300);
    ctrl->move(20, 20);
    window_->LoadGeometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_->frameGeometry() == detail; }))
        << window_->frameGeometry().x() << "," << window_->frameGeometry().y();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctrl->frameGeometry() == tree; }))
        << ctrl->frameGeometry().x() << "," << ctrl->frameGeometry().y();
}

// The pair's windows share one saved tree rectangle, and a tree window may not be able to be
// as narrow as the one that saved it: it docks with its own width instead of overlapping
// the detail window.
TEST_F(GuiPrjDetailTest, ADockedPairDoesNotOverlapWhenTheTreeCannotBeAsNarrowAsSaved) {
    TfrmCtrl* ctrl = window_->GetCtrlForm();
    PositionConfig->PrjToolRect = { 30, 40, 380, 600 };
    PositionConfig->DetailRect = { 410, 40, 640, 600 };
    PositionConfig->DetailDocked = true;
    // Its controls need more than the width saved; the window learns it from its layout,
    // once shown or asked.
    ctrl->pnlToolbar->setMinimumWidth(420);
    window_->LoadGeometry();
    window_->ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return ctrl->frameGeometry().right() + 1 == window_->frameGeometry().left();
    })) << ctrl->frameGeometry().right() << " " << window_->frameGeometry().left();
    EXPECT_GE(ctrl->width(), 420);
    EXPECT_TRUE(window_->IsDocked());
}

TEST_F(GuiPrjDetailTest, CloseIsRefusedWhileRepositoryTransfersRun) {
    nettest::BoxAnswerer boxes;
    auto repository = std::make_unique<RepositoryDouble>(journal);
    RepositoryDouble* queue = repository.get();
    window_->SetRepositoryTab(std::move(repository));
    window_->show();
    queue->running = true;
    EXPECT_FALSE(window_->close());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Cannot Close Window\nStop Repository File Transfer first");
    queue->running = false;
    EXPECT_TRUE(window_->close());
    EXPECT_EQ(host_.journal, (std::vector<std::string> { "close 0" }));
    window_.reset();
    EXPECT_EQ(journal, (std::vector<std::string> { "shutdown" }));
}

} // namespace

TEST_F(GuiDetailFormTest, FormulaTabBuildsAndFollowsTheCtrlKey) {
    TfrmDetail* window = AddWindow(10);
    ASSERT_TRUE(window->FormulaProc);
    auto* global = window->findChild<QTreeWidget*>(QStringLiteral("lvGlobal"));
    ASSERT_TRUE(global);
    ASSERT_TRUE(window->findChild<QWidget*>(QStringLiteral("gdData")));
    EXPECT_FALSE(window->FormulaBuilt());
    window->tsDetail->setCurrentIndex(TfrmDetail::tabFormula);
    EXPECT_TRUE(window->FormulaBuilt());
    // No container with field values: no panel.
    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("pnlFormulaTab"))->isHidden());

    window->FormKeyDown(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(global->headerItem()->text(1), "Selected");
    window->FormKeyUp(Qt::NoModifier);
    EXPECT_EQ(global->headerItem()->text(1), "Total");
    window->FormKeyDown(Qt::Key_Control, Qt::ControlModifier);
    window->FormDeactivate();
    EXPECT_EQ(global->headerItem()->text(1), "Total");
}

// The rows of a tab beside the task tree start level with the tree's rows, whatever the
// tree's header and tool bars take above its first row; the part above the rows never
// shrinks below its least height.
TEST(GuiDetailTreeRows, RowsStartLevelWithTheTreeRows) {
    struct Case {
        int toolBar; // above the tree
        int above; // above the rows, at first
        int least;
        int expected; // the part above the rows after, -1: level with the tree
    };
    for (const Case c :
        { Case { 40, 20, 10, -1 }, Case { 0, 120, 10, -1 }, Case { 0, 120, 100, 100 } }) {
        SCOPED_TRACE(c.toolBar * 1000 + c.above);
        // A window of a part of the given height above a list.
        const auto column = [](QWidget& window, int height, bool header) {
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* part = new QWidget(&window);
            part->setFixedHeight(height);
            auto* list = new QTreeWidget(&window);
            list->setHeaderHidden(!header);
            layout->addWidget(part);
            layout->addWidget(list, 1);
            return std::pair { part, list };
        };
        QWidget treeWindow;
        QTreeWidget* tree = column(treeWindow, c.toolBar, true).second;
        QWidget rowsWindow;
        const auto rowsColumn = column(rowsWindow, c.above, false);
        QWidget* above = rowsColumn.first;
        QTreeWidget* rows = rowsColumn.second;
        treeWindow.setGeometry(0, 100, 300, 400);
        rowsWindow.setGeometry(320, 100, 300, 400);
        treeWindow.show();
        rowsWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&rowsWindow));
        const auto top = [](const QWidget* w) { return w->mapToGlobal(QPoint(0, 0)).y(); };
        ASSERT_NE(top(rows->viewport()), top(tree->viewport()));
        LevelWithTreeRows(*above, *rows->viewport(), *tree->viewport(), c.least);
        if (c.expected < 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return top(rows->viewport()) == top(tree->viewport());
            })) << top(rows->viewport())
                << " " << top(tree->viewport());
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return above->height() == c.expected; }));
        }
    }
}
