/*
 * Drives the task-tree window with made-up mouse and key events and checks what it selects, what
 * it passes on to its detail and main windows, and how it lays out panes and columns. Open loads a
 * small project from its byte form, attaches the tree builder, builds both trees and shows the
 * window. Tests then send events and read the outcome from the selection, from the detail double's
 * journal of calls and from the main-window double's records. The main services are registered
 * globally for the life of the fixture; PositionConfig is also global, and the tests that need it
 * create and reset it themselves.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcSavedStrings.h"
#include "client/session/srcWindowPlace.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskIcons.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/TaskStates.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjDataLog.h"
#include "platform/ui/FormScale.h"
#include "platform/ui/TaskIcons.h"
#include "platform/ui/ZQSpliter.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RecordingDetailRoles.h"
#include "tests/peer/ProjectInfoGen.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace {

// The main window as the task-tree window sees it: a strip of detail windows.
class MainServicesDouble : public TCtrlMainServices {
public:
    void RestoreFromTray() override { ++restored; }
    const plat::ImageList& TaskImages() const override { return images; }
    TSavedStrings& SearchKeywords() override { return keywords; }
    // Brings nothing to the front; the pairs are kept in call order for the test of the Alt+digit
    // keys, which compares both the tab index and the widget passed along.
    void ActivateDetailView(int index, const QWidget* current) override {
        activated.push_back({ index, current });
    }
    void GoToAddress(const std::string& address) override { addresses.push_back(address); }
    void GoBack() override { ++backs; }
    void GoForward() override { ++forwards; }
    QMenu* BackMenu() override { return &backMenu; }
    QMenu* ForwardMenu() override { return &forwardMenu; }

    plat::ImageList images = plat::MakeTaskIconList();
    TSavedStrings keywords;
    QMenu backMenu;
    QMenu forwardMenu;
    std::vector<std::pair<int, const QWidget*>> activated;
    std::vector<std::string> addresses;
    int restored = 0;
    int backs = 0;
    int forwards = 0;
};

// A view with a tree builder over a small project, counting the operations it fills in.
class TestCtrl : public TfrmCtrl {
public:
    void Reload() override { ++reloads; }
    void NewSubTask() override { ++newSubTasks; }
    void ApplyFilter() override { ++filters; }
    // Keeps the entry numbers in call order, so a test sees both which commands ran and in what
    // sequence: Del followed by F2 gives 18, 12.
    void RunTaskCommand(int entry) override { commands.push_back(entry); }
    std::vector<int> commands;
    int reloads = 0;
    int newSubTasks = 0;
    int filters = 0;
};

// Gives two levels: Design, Build and Test at the top, Walls and Roof under Build. Within each
// parent the order values fall from first to last, which goes with the displayed sequence Design,
// Build, Walls, Roof, Test that several tests rely on. The optional extra containers make the tree
// long enough to scroll.
peer::ProjectInfo SampleProject(int extra = 0) {
    peer::ProjectInfo info;
    info.project.name = "Apollo";
    info.project.miniTreeRoot = true;
    const auto add = [&](int32_t no, int32_t parent, const char* name, int32_t order) {
        peer::ContainerSpec c;
        c.no = no;
        c.parentNo = parent;
        c.name = name;
        c.order = order;
        info.tasks.push_back(c);
    };
    // Each parent's children come as one run.
    add(1, 0, "Design", 30);
    add(2, 0, "Build", 20);
    add(3, 0, "Test", 10);
    for (int i = 0; i < extra; ++i) {
        // Orders 0, -1, -2 and so on stay below Test's 10, so the fillers continue the falling
        // sequence of the top level. Their numbers start at 100, clear of 1 to 5.
        add(100 + i, 0, "Filler", -i);
    }
    add(4, 2, "Walls", 2);
    add(5, 2, "Roof", 1);
    return info;
}

class GuiCtrlTest : public ::testing::Test {
protected:
    // The members exist before this body runs, so window_ is made while no main services are set
    // yet. A test that needs them at construction makes a window of its own.
    GuiCtrlTest() {
        InitShortCutKeys();
        SetCtrlMainServices(&main_);
    }
    // This body runs before the members are destroyed, so window_ goes away when the services are
    // already unset.
    ~GuiCtrlTest() override { SetCtrlMainServices(nullptr); }

    // placed: where and how large the program opens it the first time, before it is shown.
    void Open(const peer::ProjectInfo& info, bool withDetail = true, bool placed = false) {
        // The project takes the way of a real record: bytes, stream, record, full tree. The
        // builder must own the full tree before the two builds below, which derive the mini tree
        // and the displayed tree from it.
        plat::MemoryStream stream(info.Bytes());
        TStreamData record(stream);
        auto full = std::make_unique<TTaskFullTree>();
        TLoginIdentity admin;
        admin.IsAdmin = true;
        TTaskTreeProc::LoadProject(*full, &svc_, record, admin);
        proc_.TakeFullTree(std::move(full));
        window_.AttachTreeBuilder(&proc_);
        proc_.BuildMiniTree();
        // DeepestLevel is 2 for the sample project once it is open; the least width of the name
        // column follows from it.
        proc_.BuildDisplayedTree(window_.DeepestLevel);
        if (withDetail) {
            // The detail window comes after the builds and is optional, as the window ignores
            // mouse selection and shortcut keys without one. The double gets the way back to the
            // window as well.
            window_.SetDetailWindow(&detail_);
            detail_.ctrlForm = &window_;
        }
        if (placed) {
            // LoadGeometry scales place and size to the form font, while the plain resize below
            // takes pixels as they are.
            window_.LoadGeometry();
        } else {
            window_.resize(380, 700);
        }
        window_.show();
        // Points are computed from the rectangles of rows, so the window has to be on screen and
        // laid out before a test asks for them.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        // Walls and Roof have no rectangle while Build is closed, so everything is opened first.
        tree().expandAll();
        // A drag start adds to a counter here, in place of whatever the callback held before.
        window_.SelectionProc->OnStartDrag = [this] { ++drags_; };
        // Drops the calls made while opening, so that a test finds just its own in the journal.
        detail_.ClearJournal();
    }

    TTaskTreeView& tree() { return *window_.tvCtrlTasks; }
    // Searches the displayed tree at each call, so the index is fresh even after rows changed.
    // Returning false ends the walk at the first match; a number that is not displayed gives an
    // invalid index.
    QModelIndex Row(int32_t no) {
        QModelIndex found;
        proc_.DisplayedTree().Tree().ForEach([&](TTaskViewNode* n) {
            if (n->Record() && n->Record()->No == no) {
                found = proc_.DisplayedTree().IndexOf(n);
                return false;
            }
            return true;
        });
        return found;
    }
    // Points of a row: its text, its icon, and left of it in the indentation.
    QPoint Text(int32_t no) {
        const QRect r = tree().visualRect(Row(no));
        // Lands 29 pixels right of the row's left edge, beyond the icon, which the next helper
        // hits at 8.
        return { r.left() + 16 + 5 + 8, r.center().y() };
    }
    QPoint Icon(int32_t no) {
        const QRect r = tree().visualRect(Row(no));
        return { r.left() + 8, r.center().y() };
    }
    QPoint Indent(int32_t no) {
        const QRect r = tree().visualRect(Row(no));
        // The row's rectangle begins after its indentation, so 4 pixels to the left is the cell of
        // the row's own expand box, if it has children.
        return { r.left() - 4, r.center().y() };
    }

    // Sends the event straight to the viewport and returns after it was handled, so a test can
    // check at once. button is the one that changed, buttons are those held afterwards: a release
    // passes left and none, a drag move none and left.
    void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
        Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* viewport = tree().viewport();
        QMouseEvent e(type, pos, viewport->mapToGlobal(pos), button, buttons, mods);
        QApplication::sendEvent(viewport, &e);
    }
    void Press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
    }
    void Release(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
    }
    void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Press(p, mods);
        Release(p, mods);
    }
    void DragTo(QPoint p) { Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    // Qt reports a double click as press, release, double click, release, so a full click comes
    // first. A row that reacts to single clicks therefore reacts here too.
    void DoubleClick(QPoint p) {
        Click(p);
        Mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
        Release(p);
    }

    // The selection model promises no order, so the numbers are sorted before they are compared.
    // The selected rows must be containers, as their records are read without a check.
    std::vector<int32_t> Selected() {
        std::vector<int32_t> numbers;
        for (const QModelIndex& i : tree().selectionModel()->selectedRows()) {
            numbers.push_back(TTaskTreeModel::NodeOf(i)->Record()->No);
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
    // Gives -1 both when there is no current node and when the current one has no record.
    int32_t Current() {
        const TTaskViewNode* n = tree().CurrentNode();
        return n && n->Record() ? n->Record()->No : -1;
    }
    // Compares whole entries, so "SelectTask 1" does not count a call such as "SelectTask 10".
    int Count(const std::string& call) {
        const auto journal = detail_.Journal();
        return int(std::count(journal.begin(), journal.end(), call));
    }

    // Members are destroyed from the bottom up, so window_ goes before the detail double, the
    // builder, the project and the main-window double it refers to. Keep it below them.
    MainServicesDouble main_;
    TPrjSvc svc_;
    TTaskTreeProc proc_;
    RecordingDetailRoles detail_;
    TestCtrl window_;
    int drags_ = 0;
};

} // namespace

TEST_F(GuiCtrlTest, DragStartsOnlyBeyondTenPixelsAndNeverWithShiftOrCtrl) {
    Open(SampleProject());
    struct Case {
        Qt::KeyboardModifiers mods;
        int distance;
        bool drags;
    };
    const Case cases[] = {
        { Qt::NoModifier, 10, false },
        { Qt::NoModifier, 11, true },
        { Qt::ShiftModifier, 30, false },
        { Qt::ControlModifier, 30, false },
    };
    for (const Case& c : cases) {
        // Each case runs along both axes: a distance of 11 becomes the moves (11, 0) and (0, 11),
        // either of which is enough to start a drag, while 10 is not.
        for (const QPoint step : { QPoint(1, 0), QPoint(0, 1) }) {
            drags_ = 0;
            const QPoint from = Text(1);
            Press(from, c.mods);
            DragTo(from + step * c.distance);
            EXPECT_EQ(drags_, c.drags ? 1 : 0) << c.distance << " mods " << int(c.mods);
            Release(from + step * c.distance, c.mods);
            // Ends the drag state so that the next case starts from an unarmed press.
            window_.SelectionProc->EndDrag();
        }
    }
}

TEST_F(GuiCtrlTest, PlainClickLeavesOneRowAndCtrlClickKeepsTheOthers) {
    Open(SampleProject());
    Click(Text(1));
    Click(Text(3), Qt::ControlModifier);
    Click(Text(4), Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int32_t> { 1, 3, 4 }));
    EXPECT_EQ(Current(), 4);
    Click(Text(3), Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int32_t> { 1, 4 })) << "Ctrl toggles the row off";
    Click(Text(1));
    EXPECT_EQ(Selected(), (std::vector<int32_t> { 1 }));
    EXPECT_EQ(Current(), 1);
    // Design and Build are neighbouring rows, so the Shift range from the current row 1 holds just
    // these two.
    Click(Text(2), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int32_t> { 1, 2 }));
}

TEST_F(GuiCtrlTest, IndentationAndIconPressesSelectNothing) {
    Open(SampleProject());
    Click(Text(1));
    // Walls has no children, so there is no expand box at this point, just empty indentation.
    Press(Indent(4));
    EXPECT_FALSE(window_.SelectionProc->Armed) << "the indentation arms nothing";
    // 40 pixels is well beyond the ten that start a drag, so the count stays 0 because the press
    // armed nothing, not because the move was short.
    DragTo(Indent(4) + QPoint(0, 40));
    EXPECT_EQ(drags_, 0);
    Release(Indent(4));
    EXPECT_EQ(Selected(), (std::vector<int32_t> { 1 }));

    Press(Icon(3));
    EXPECT_TRUE(window_.SelectionProc->Armed) << "the icon may still start a drag";
    Release(Icon(3));
    EXPECT_EQ(Selected(), (std::vector<int32_t> { 1 }));
    EXPECT_EQ(Current(), 1);

    // Walls' indentation, in the cell of the level above its box: nothing.
    const QRect walls = tree().visualRect(Row(4));
    // One level takes 23 pixels, as in the width sum of the header test, so 30 to the left is past
    // Walls' own cell and in the one before it. Build must not close from there.
    Click({ walls.left() - 30, walls.center().y() });
    EXPECT_TRUE(tree().isExpanded(Row(2)));
    // Build's box closes and opens it without selecting it.
    Click(Indent(2));
    EXPECT_FALSE(tree().isExpanded(Row(2)));
    Click(Indent(2));
    ASSERT_TRUE(tree().isExpanded(Row(2)));
    EXPECT_EQ(Selected(), (std::vector<int32_t> { 1 }));
    DoubleClick(Icon(2));
    EXPECT_TRUE(tree().isExpanded(Row(2))) << "a double click on the icon toggles nothing";
    EXPECT_EQ(Selected(), (std::vector<int32_t> { 1 }));
    // On the text the same double click does both: it makes Build current and closes it exactly
    // once.
    DoubleClick(Text(2));
    EXPECT_FALSE(tree().isExpanded(Row(2)));
    EXPECT_EQ(Current(), 2);
}

TEST_F(GuiCtrlTest, SelectionChangedReachesTheDetailWindowOncePerChange) {
    Open(SampleProject());
    Click(Text(1));
    // The second click on the same row changes nothing, so the count below stays at 1.
    Click(Text(1));
    EXPECT_EQ(Count("SelectTask 1"), 1);
    Click(Text(3));
    EXPECT_EQ(Count("SelectTask 3"), 1);
    EXPECT_EQ(
        window_.sbOwner->text().toStdString(), "Owner : unassigned, Coordinator : unassigned");
    detail_.ClearJournal();
    window_.BeginBusy();
    Click(Text(5));
    // A direct call is held back like the click before it, so the busy check covers both ways in.
    window_.SelectionChanged(nullptr);
    window_.EndBusy();
    EXPECT_EQ(Count("SelectTask 5"), 0) << "never while busy";
    // One EndBusy more than BeginBusy: the surplus must not take the counter below 0, or a later
    // BeginBusy would merely bring it back to 0.
    window_.EndBusy();
    EXPECT_FALSE(window_.IsBusy()) << "EndBusy stops at 0";
}

// The chart's and the grid's selections mirrored into the tree run no selection change of
// the tree's own, but a new current container goes to the detail window as after a click, so
// that its caption and tabs name the one the tree shows; the same current one goes nowhere.
TEST_F(GuiCtrlTest, MirroredSelectionsHandOnlyANewCurrentContainerOn) {
    Open(SampleProject());
    TTaskViewNode* three = TTaskTreeModel::NodeOf(Row(3));
    TTaskViewNode* four = TTaskTreeModel::NodeOf(Row(4));
    const auto selectTasks = [this] {
        std::vector<std::string> calls;
        for (const std::string& call : detail_.Journal()) {
            // rfind with position 0 can match at the start alone, so this tests for the prefix.
            if (call.rfind("SelectTask ", 0) == 0) {
                calls.push_back(call);
            }
        }
        return calls;
    };
    // Counts from this point on: calls that were already in the journal are cut off by the next
    // helper, which leaves just those made by the mirrored selections.
    const std::vector<std::string> before = selectTasks();
    const auto since = [&] {
        std::vector<std::string> calls = selectTasks();
        calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before.size()));
        return calls;
    };
    // Two containers are selected but one call goes out, for the last of the list, which becomes
    // the current one.
    window_.SelectTaskNodes({ three, four });
    EXPECT_EQ(Selected(), (std::vector<int32_t> { 3, 4 }));
    EXPECT_EQ(since(), (std::vector<std::string> { "SelectTask 4" }));
    // Container 3 was selected already, so this call takes it out of the selection and still makes
    // it current. That is why 4 stays selected while 3 is handed on.
    window_.SelectTaskNode(three);
    EXPECT_EQ(Selected(), (std::vector<int32_t> { 4 }));
    EXPECT_EQ(since(), (std::vector<std::string> { "SelectTask 4", "SelectTask 3" }));
    window_.SelectTaskNode(three);
    EXPECT_EQ(since().size(), 2u) << "the current container did not change";
    // An empty list also clears the current container, and the detail window is told so with
    // "none".
    window_.SelectTaskNodes({});
    EXPECT_EQ(Current(), -1);
    EXPECT_EQ(
        since(), (std::vector<std::string> { "SelectTask 4", "SelectTask 3", "SelectTask none" }));
}

TEST_F(GuiCtrlTest, ShortCutKeys) {
    Open(SampleProject());
    QWidget detailWindow;
    detail_.window = &detailWindow;
    // With ten tabs each digit has a target: Alt+1 is index 0 and Alt+0 is index 9.
    detail_.projectTabs = 10;
    QTest::keyClick(&tree(), Qt::Key_0, Qt::AltModifier);
    QTest::keyClick(&tree(), Qt::Key_1, Qt::AltModifier);
    using Activated = std::vector<std::pair<int, const QWidget*>>;
    EXPECT_EQ(main_.activated, (Activated { { 9, &detailWindow }, { 0, &detailWindow } }))
        << "Alt+0 is the tenth tab";
    // Alt+5 would be index 4, but three tabs end at index 2, so nothing is added to the two calls
    // from before.
    detail_.projectTabs = 3;
    QTest::keyClick(&tree(), Qt::Key_5, Qt::AltModifier);
    EXPECT_EQ(main_.activated.size(), 2u) << "Alt+5 with three tabs";

    std::vector<int>& commands = window_.commands;
    window_.cmbTaskName->setFocus();
    window_.cmbTaskName->setEditText(QStringLiteral("abc"));
    // The cursor stands before the "a", so that Del has a character to remove and the box shows
    // "bc".
    window_.cmbTaskName->lineEdit()->setCursorPosition(0);
    QTest::keyClick(window_.cmbTaskName->lineEdit(), Qt::Key_Delete);
    EXPECT_TRUE(commands.empty()) << "Del in the name box is no delete";
    EXPECT_EQ(window_.cmbTaskName->currentText().toStdString(), "bc");
    tree().setFocus();
    QTest::keyClick(&tree(), Qt::Key_Delete);
    QTest::keyClick(&tree(), Qt::Key_F2);
    EXPECT_EQ(commands, (std::vector<int> { 18, 12 }));
    QTest::keyClick(&tree(), Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(&tree(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(window_.reloads, 1);
    EXPECT_EQ(window_.newSubTasks, 1);

    window_.SetDetailWindow(nullptr);
    // Emptied so that the check below covers this second round alone; the reload and tab counts
    // are compared with their earlier values instead.
    commands.clear();
    for (const auto& [key, mods] : { std::pair { Qt::Key_R, Qt::ControlModifier },
             std::pair { Qt::Key_Delete, Qt::NoModifier },
             std::pair { Qt::Key_0, Qt::AltModifier } }) {
        QTest::keyClick(&tree(), key, mods);
    }
    EXPECT_EQ(window_.reloads, 1) << "without a detail window every key is ignored";
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(main_.activated.size(), 2u);
}

TEST_F(GuiCtrlTest, WithoutADetailWindowTheMouseSelectsNothing) {
    Open(SampleProject(), false);
    // Opening may leave a row selected, so the selection is compared with what it was rather than
    // with an empty one.
    const std::vector<int32_t> before = Selected();
    Click(Text(3));
    EXPECT_EQ(Selected(), before);
    EXPECT_NE(Current(), 3);
}

TEST_F(GuiCtrlTest, ScrollMovesTheGanttTopRowOnceWithFeedbackOff) {
    // Sixty more containers make the tree taller than the window, so the scroll bar can reach 3
    // and 6.
    Open(SampleProject(60));
    detail_.activeTab = RecordingDetailRoles::tabGantt;
    detail_.ganttRows = 70;
    // Each container's chart row is its number.
    proc_.FullTree().ForEach([](TTaskFullNode* n) {
        // Container 5 gets the value 1005. It points to nothing and must not be followed; the
        // double merely writes it into the journal, where it tells which row was asked for.
        n->Record()->ChartRow = reinterpret_cast<void*>(intptr_t(n->Record()->No + 1000));
        return true;
    });
    detail_.ClearJournal();
    tree().verticalScrollBar()->setValue(3);
    // The expected row is read from the tree itself after scrolling, as the one under the top left
    // corner of the viewport.
    const TTaskViewNode* top = TTaskTreeModel::NodeOf(tree().indexAt(QPoint(1, 1)));
    ASSERT_TRUE(top && top->Record());
    const std::string row = std::to_string(top->Record()->No + 1000);
    // The order matters: the chart's feedback is off before it scrolls and on again afterwards, so
    // its own scrolling cannot move the tree in turn.
    EXPECT_EQ(detail_.Journal(),
        (std::vector<std::string> { "SetGanttScrollFeedback off", "GanttScrollToRow " + row,
            "SetGanttScrollFeedback on" }));
    detail_.ClearJournal();
    window_.FollowTopRow();
    EXPECT_TRUE(detail_.Journal().empty()) << "the chart already shows that row";
    detail_.activeTab = RecordingDetailRoles::tabLogs;
    tree().verticalScrollBar()->setValue(6);
    EXPECT_TRUE(detail_.Journal().empty()) << "only while the Gantt tab is active";
}

TEST_F(GuiCtrlTest, FormulaRowsTakeHeightsByExpansion) {
    Open(SampleProject());
    detail_.activeTab = RecordingDetailRoles::tabFormula;
    detail_.formulaBuilt = true;
    detail_.formulaRowHeight = 18;
    // Rows: Apollo 0, Design 1, Build 2, Walls 3, Roof 4, Test 5.
    tree().collapse(Row(2));
    // The grid keeps its rows when the tree closes a branch: Walls and Roof, rows 3 and 4, go to
    // height 0, and opening Build gives them back the 18 set above.
    EXPECT_EQ(detail_.Journal(),
        (std::vector<std::string> { "FormulaSetRowHeight 3 0", "FormulaSetRowHeight 4 0" }));
    detail_.ClearJournal();
    tree().expand(Row(2));
    EXPECT_EQ(detail_.Journal(),
        (std::vector<std::string> { "FormulaSetRowHeight 3 18", "FormulaSetRowHeight 4 18" }));
    detail_.ClearJournal();
    detail_.formulaUpdates = 0;
    tree().verticalScrollBar()->setValue(0);
    window_.FollowTopRow();
    EXPECT_TRUE(detail_.Journal().empty()) << "the grid's top row is already 0";
}

TEST_F(GuiCtrlTest, ReadQuickSearch) {
    Open(SampleProject());
    TSearchPrjOption option("alice");
    {
        // The box answerer lives in this block alone, because just the empty search is expected to
        // open a message box.
        nettest::BoxAnswerer boxes;
        EXPECT_FALSE(window_.ReadQuickSearch(option));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Please input search keywords");
        EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    }
    // Puts ${me} in as the owner, which counts as input, so the read now succeeds.
    window_.btnMeOwnerClick();
    ASSERT_TRUE(window_.ReadQuickSearch(option));
    EXPECT_EQ(option.TaskOption.People, TStringList { "${me}" });
    EXPECT_TRUE(main_.keywords.Strings.empty()) << "${me} stays out of the history";

    window_.ClearQuickSearch();
    // The input is trimmed and %41 is decoded to A, which gives "Ab". The box and the history keep
    // that spelling, while the search option gets it in lower case, as "ab"; in the same way "Bob"
    // is searched as "bob".
    window_.cmbTaskName->setEditText(QStringLiteral("  %41b "));
    window_.cmbCoordinatorID->setEditText(QStringLiteral("Bob"));
    ASSERT_TRUE(window_.ReadQuickSearch(option));
    EXPECT_TRUE(option.TaskOption.People.empty()) << "the option was reset";
    EXPECT_EQ(option.TaskOption.Keywords, TStringList { "ab" });
    EXPECT_EQ(option.TaskOption.CoordinatorKeywords, TStringList { "bob" });
    EXPECT_EQ(main_.keywords.Strings, (TStringList { "Ab", "Bob" }));
    EXPECT_EQ(window_.cmbTaskName->currentText().toStdString(), "Ab");
    // Nothing was typed into the owner box, yet it lists both words, since the boxes share one
    // history.
    EXPECT_EQ(window_.cmbOwnerID->count(), 2) << "the lists are refilled from the history";
    EXPECT_TRUE(option.TaskOption.IncludeDescendants);
    EXPECT_FALSE(option.TaskOption.UnreadOnly);

    window_.ClearQuickSearch();
    EXPECT_FALSE(window_.HasQuickSearchInput());
    window_.chkUnread->setChecked(true);
    EXPECT_TRUE(window_.HasQuickSearchInput()) << "Unread alone is input while no class is chosen";
    ASSERT_TRUE(window_.ReadQuickSearch(option));
    EXPECT_TRUE(option.TaskOption.UnreadOnly);
}

// Opened the first time at its default size, the window shows every control whole and the
// Owner column at its default width; the left pane gives the right one its room.
TEST_F(GuiCtrlTest, TheDefaultSizeHoldsEveryControlAndTheOwnerColumn) {
    PositionConfig = std::make_unique<TPositionConfig>();
    TStreamData nothingSaved;
    // Reading an empty record sets the defaults, among them the Owner width of 100. This has to
    // happen before Open, which loads the geometry from PositionConfig.
    PositionConfig->ReadFromStream(nothingSaved);
    ASSERT_EQ(PositionConfig->TreeColumnWidth, 100);
    Open(SampleProject(), true, true);
    // The place and sizes in the form font's pixels, in the test font's; the Owner column as
    // given.
    const plat::FormScale scale = plat::FormScaleOf(window_);
    EXPECT_EQ(window_.geometry(), scale.Rect(30, 10, 380, 700));
    // The columns are fitted after the layout has settled, so the width is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.hcTask->sectionSize(1) == 100; }))
        << window_.hcTask->sectionSize(1);
    EXPECT_EQ(window_.hcTask->sectionSize(0) + 100, tree().viewport()->width());
    const int right = scale.Width(RightPaneLeastWidth);
    EXPECT_GE(window_.pnlRightBody->width(), right);
    // The right pane gets its least width first; the left one takes what remains of 380 scaled
    // pixels after the splitter and that width.
    EXPECT_EQ(window_.pnlLeftBody->width(), scale.Width(380) - window_.spBody->width() - right);
    const QWidget* rightPane = window_.pnlRightBody;
    for (const QWidget* control : window_.pnlQuickSearchTop->findChildren<QWidget*>()) {
        // findChildren goes through all levels, so hidden controls turn up as well, and so do the
        // direct children of the icon drop panel; both are skipped.
        if (!control->isVisible() || control->parentWidget() == window_.pnlDropIcons) {
            continue;
        }
        // Children may sit in nested panels, so the position is mapped to the right pane before it
        // is compared.
        const QRect inRight(control->mapTo(rightPane, QPoint(0, 0)), control->size());
        EXPECT_TRUE(rightPane->rect().contains(inRight))
            << control->metaObject()->className() << " " << control->objectName().toStdString()
            << " at " << inRight.x() << "+" << inRight.width();
    }
    window_.pnlFilteredCaption->setText(
        QStringLiteral("Filtered: 0, Displayed: 41, Total: 41 Container(s)"));
    window_.sbRole->setText(QStringLiteral("Administrator"));
    window_.sbOwner->setText(QStringLiteral("Owner : unassigned, Coordinator : unassigned"));
    // Lets the layout react to the longer texts before widths are measured.
    QApplication::processEvents();
    for (const QLabel* panel : { window_.sbRole, window_.sbOwner }) {
        EXPECT_GE(
            panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()))
            << panel->text().toStdString();
    }
    const QLabel& counts = *window_.pnlFilteredCaption;
    // The caption may wrap, so it is the height needed at the present width that has to fit.
    EXPECT_GE(counts.height(), counts.heightForWidth(counts.width()));
    EXPECT_LE(counts.geometry().right(), rightPane->width());
    PositionConfig.reset();
}

// The Owner column keeps its saved width beside names that do not fit, also when the pane is
// fitted anew (the names are cut instead), and that width is what is saved again.
TEST_F(GuiCtrlTest, TheSavedOwnerWidthStaysBesideLongNames) {
    PositionConfig = std::make_unique<TPositionConfig>();
    TStreamData nothingSaved;
    PositionConfig->ReadFromStream(nothingSaved);
    // Different from the default of 100, so a fall back to the default would show.
    PositionConfig->TreeColumnWidth = 120;
    peer::ProjectInfo info = SampleProject();
    info.tasks.front().name = "Design of the roof tiles of the northern wing";
    Open(info, true, true);
    const QHeaderView& header = *window_.hcTask;
    ASSERT_TRUE(QTest::qWaitFor([&] { return header.sectionSize(1) == 120; }))
        << header.sectionSize(1);
    // The first round checks the window as opened, the second after it grew by 15 pixels, which
    // fits the columns anew.
    for (const int widen : { 0, 15 }) {
        SCOPED_TRACE(widen);
        window_.resize(window_.width() + widen, window_.height());
        QApplication::processEvents();
        const int client = tree().viewport()->width();
        // sizeHintForColumn is public in QAbstractItemView but protected in QTreeView, hence the
        // reference to the base class.
        const QAbstractItemView& rows = tree();
        // The test means something only if names and Owner column together are wider than the
        // viewport; otherwise nothing would have to be cut.
        ASSERT_GT(rows.sizeHintForColumn(0) + 120, client) << "the names need more room";
        EXPECT_EQ(header.sectionSize(1), 120);
        EXPECT_EQ(header.sectionSize(0) + header.sectionSize(1), client);
    }
    window_.SaveGeometry();
    EXPECT_EQ(PositionConfig->TreeColumnWidth, 120);
    PositionConfig.reset();
}

TEST_F(GuiCtrlTest, NarrowedItStopsWhereEveryButtonIsWhole) {
    Open(SampleProject(), true, true);
    // Asks for less than the window allows; its minimum size has to stop it earlier.
    window_.resize(150, 700);
    QApplication::processEvents();
    EXPECT_GT(window_.width(), 150);
    // Counts the visible buttons, so the loops cannot pass by finding none.
    int seen = 0;
    for (const QWidget* bar : { window_.pnlMainToolBar, window_.pnlToolbar }) {
        for (const QToolButton* button : bar->findChildren<QToolButton*>()) {
            if (!button->isVisible()) {
                continue;
            }
            ++seen;
            EXPECT_GE(button->width(), button->minimumSizeHint().width())
                << button->text().toStdString();
            const QRect inWindow(button->mapTo(&window_, QPoint(0, 0)), button->size());
            EXPECT_TRUE(window_.rect().contains(inWindow)) << button->text().toStdString();
        }
    }
    EXPECT_GE(seen, 4); // at least the address bar's Home, Back, Forward and Go
}

TEST_F(GuiCtrlTest, HeaderFitsAndGeometryDefaults) {
    PositionConfig = std::make_unique<TPositionConfig>();
    Open(SampleProject());
    window_.LoadGeometry();
    const QRect place = plat::FormScaleOf(window_).Rect(30, 10, 380, 700);
    EXPECT_EQ(FrameRectOf(window_), place) << "the frame's rectangle";
    const int client = tree().viewport()->width();
    // Asks for more than there is: the name column stops where the Owner column still has 33
    // pixels. In a viewport of 300 a request for 350 ends at 267 and 33.
    window_.hcTask->resizeSection(0, client + 50);
    EXPECT_EQ(window_.hcTask->sectionSize(0), client - 33);
    EXPECT_EQ(window_.hcTask->sectionSize(1), 33);
    window_.hcTask->resizeSection(0, 5);
    // Deepest level 2 (Walls, Roof): 23 * 2 + 16 + 5.
    EXPECT_EQ(window_.DeepestLevel, 2);
    EXPECT_EQ(window_.hcTask->sectionSize(0), 67);
    // The Owner column takes the rest, 233 in a viewport of 300, and that is the width
    // SaveGeometry stores below.
    EXPECT_EQ(window_.hcTask->sectionSize(1), client - 67);
    window_.SaveGeometry();
    EXPECT_EQ(PositionConfig->TreeColumnWidth, client - 67);
    EXPECT_EQ(PositionConfig->PrjToolRect,
        (TSavedRect { place.left(), place.top(), place.width(), place.height() }));
    PositionConfig.reset();
}

TEST_F(GuiCtrlTest, UpdateTaskLogInfoMarksTheCurrentContainer) {
    Open(SampleProject());
    Click(Text(3));
    TTaskLogHead head;
    head.LogNo = 77;
    head.Updated = 45000.5;
    // The update names its project, so this has to match the 9 passed first; the last call fails
    // with 8 although container 3 is the current one.
    svc_.PrjNo = 9;
    EXPECT_TRUE(window_.UpdateTaskLogInfo(9, 3, head));
    const TTaskInfo* three = TTaskTreeModel::NodeOf(Row(3))->Record();
    EXPECT_EQ(three->SelectedLogNo, 77);
    EXPECT_EQ(three->LastLogDate, 45000.5);
    EXPECT_FALSE(window_.UpdateTaskLogInfo(9, 1, head)) << "the base finds no other container";
    EXPECT_FALSE(window_.UpdateTaskLogInfo(8, 3, head));
}

TEST_F(GuiCtrlTest, ClearDisplayedTreeEmptiesTheTreeAndTheTabs) {
    Open(SampleProject());
    // Set to something other than 0, so that the reset can be seen.
    window_.FilteredCount = 4;
    window_.ClearDisplayedTree();
    EXPECT_EQ(tree().model()->rowCount(), 0);
    EXPECT_EQ(window_.FilteredCount, 0);
    // With no rows left the level goes back to 1, not 0, so the least width of the name column
    // still counts one level.
    EXPECT_EQ(window_.DeepestLevel, 1);
    EXPECT_EQ(detail_.Journal(),
        (std::vector<std::string> {
            "GanttClearChart", "FormulaReset", "GanttClear", "ClearLogs" }));
}

TEST_F(GuiCtrlTest, HintsShowNamesAsPlainText) {
    peer::ProjectInfo info = SampleProject();
    // The name looks like markup; shown as rich text it would turn bold and lose its tags.
    info.tasks[0].name = "<b>bold</b>";
    Open(info);
    // Moving over the row sets the viewport's tooltip; the help event further down then shows that
    // text, so the move has to come first.
    Mouse(QEvent::MouseMove, Text(1), Qt::NoButton, Qt::NoButton);
    const QString tip = tree().viewport()->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt;"))) << tip.toStdString();
    QHelpEvent help(QEvent::ToolTip, Text(1), tree().viewport()->mapToGlobal(Text(1)));
    QApplication::sendEvent(tree().viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), tip);
    // Over the indentation the text is cleared, so no hint is left from the row before.
    Mouse(QEvent::MouseMove, Indent(4), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(tree().viewport()->toolTip().isEmpty());
}

TEST_F(GuiCtrlTest, MiniTreeCommandsApplyTheFilter) {
    Open(SampleProject());
    TTaskTreeView& mini = *window_.tvMiniTree;
    const QModelIndex root = mini.model()->index(0, 0);
    // Emptied first, so that the root being selected afterwards is the work of the click on the
    // label.
    mini.selectionModel()->clearSelection();
    window_.filters = 0;
    window_.BeginBusy();
    window_.lblMiniTreeClick();
    EXPECT_EQ(window_.filters, 0) << "nothing while busy";
    EXPECT_FALSE(mini.selectionModel()->isSelected(root));
    window_.EndBusy();
    window_.lblMiniTreeClick();
    EXPECT_TRUE(mini.selectionModel()->isSelected(root));
    EXPECT_EQ(window_.filters, 1);

    // Makes the root current without touching the selection. The Ctrl+click below then changes no
    // current node, so the filter has to run from the click itself.
    mini.selectionModel()->setCurrentIndex(root, QItemSelectionModel::NoUpdate);
    window_.filters = 0;
    const QPoint at = mini.visualRect(root).center();
    QTest::mouseClick(mini.viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    // The filter may run after the click was handled, so the event loop gets time to reach it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.filters == 1; }, testsupport::kHangGuardMs))
        << "a Ctrl+click on the current node filters again";
    window_.miClearSelectionClick();
    EXPECT_EQ(window_.filters, 2);
}

TEST_F(GuiCtrlTest, AWindowLeftOfItsDetailWindowDocksWithinNinePixels) {
    PositionConfig = std::make_unique<TPositionConfig>();
    Open(SampleProject());
    QWidget detailWindow;
    detail_.window = &detailWindow;
    detailWindow.setGeometry(500, 40, 600, 500);
    // Frames count: the user sees the edges of the frames.
    const int width = window_.frameGeometry().width();
    // The window is put left of the detail window at x 500, first 10 and then 9 pixels away. The
    // wider gap comes first, because docking changes position and height.
    for (const int gap : { 10, 9 }) {
        window_.move(500 - width - gap, 100);
        // Called directly, as at the end of a move by the user; this is where docking is decided.
        window_.ExitSizeMove();
        const bool docks = gap <= 9;
        EXPECT_EQ(PositionConfig->DetailDocked, docks) << gap;
        const QRect frame = window_.frameGeometry();
        // Docked, the right edge touches x 500, and top and height are taken over from the detail
        // window, 40 and 500. The window keeps its own width.
        const QRect expected = docks ? QRect(500 - width, 40, width, 500)
                                     : QRect(500 - width - gap, 100, width, frame.height());
        EXPECT_EQ(frame, expected) << gap;
    }
    PositionConfig.reset();
}

TEST_F(GuiCtrlTest, KeysOfControlsAddedLaterArePreviewedToo) {
    Open(SampleProject());
    // Made after the window was opened, so a key filter set up once for the controls present at
    // that time would miss it.
    auto* later = new QLineEdit(window_.pnlToolbar);
    later->show();
    later->setFocus();
    QTest::keyClick(later, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(window_.reloads, 1);
}

TEST_F(GuiCtrlTest, IconSelectorNamesTheFirstIconAndCountsTheOthers) {
    Open(SampleProject());
    struct Case {
        std::vector<int> icons;
        std::string label;
    };
    const std::string first(GetTaskStateName(3));
    const Case cases[] = {
        { {}, "-- Any --" },
        { { 3 }, first },
        { { 3, 5, 8 }, first + " and 2 more" },
    };
    // The label names the first icon and counts the rest: 3, 5 and 8 give the name of 3 and "and 2
    // more".
    for (const Case& c : cases) {
        window_.frIconsSelector->SetSelectedIcons(c.icons);
        window_.UpdateIconSelector();
        EXPECT_EQ(window_.lblIconSelector->text().toStdString(), c.label);
        EXPECT_FALSE(window_.pnlDropIcons->isVisible());
    }
    // The state icons are cleared before the page changes, so the label below can come from the
    // supportive page alone.
    window_.frIconsSelector->SetSelectedIcons({});
    window_.frIconsSelector->SetIconPage(TfrTaskIcons::SupportivePage);
    window_.frIconsSelector->SetSelectedIcons({ 2 });
    window_.UpdateIconSelector();
    EXPECT_EQ(window_.lblIconSelector->text().toStdString(), std::string(GetSupportiveIconName(2)))
        << "the supportive page names its own icons";
    window_.btnIconSelectorClick();
    EXPECT_TRUE(window_.pnlDropIcons->isVisible());
    // Clearing does two things: the label returns to its empty text and the drop panel opened
    // above closes again.
    window_.btnClearIconsClick();
    EXPECT_EQ(window_.lblIconSelector->text().toStdString(), "-- Any --");
    EXPECT_FALSE(window_.pnlDropIcons->isVisible());
}

TEST_F(GuiCtrlTest, ColumnsFollowTheRightPane) {
    Open(SampleProject());
    window_.resize(460, 700);
    // The fit follows the resize with a delay, so the test waits until both columns together fill
    // the viewport.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window_.hcTask->sectionSize(0) + window_.hcTask->sectionSize(1)
                == tree().viewport()->width();
        },
        testsupport::kHangGuardMs));
    window_.spBody->Collapse();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window_.hcTask->sectionSize(0) + window_.hcTask->sectionSize(1)
                == tree().viewport()->width();
        },
        testsupport::kHangGuardMs))
        << "the splitter widens the right pane";
    // The whole gain went to the name column; the Owner column is still at its least width.
    EXPECT_EQ(window_.hcTask->sectionSize(1), 33);
}

TEST_F(GuiCtrlTest, AddressBarAndHistoryButtonsGoThroughTheMainWindow) {
    // Made after the main window is known, as the program makes its windows.
    TestCtrl window;
    window.SetDetailWindow(&detail_);
    window.show();
    // The menus belong to the main-window double; the buttons must refer to those very objects,
    // not to copies.
    EXPECT_EQ(window.btnGoBack->menu(), &main_.backMenu);
    EXPECT_EQ(window.btnGoForward->menu(), &main_.forwardMenu);
    window.cbAddress->setEditText(QStringLiteral("wqn:\\1.5"));
    window.btnGo->click();
    // Enter goes once, whether it reaches the line edit itself or, as a person's key
    // does, the box that holds the focus after a click into the text.
    QTest::keyClick(window.cbAddress->lineEdit(), Qt::Key_Return);
    QApplication::setActiveWindow(&window);
    QTest::mouseClick(window.cbAddress->lineEdit(), Qt::LeftButton);
    // The focus has to rest on the combo box rather than on its line edit, or the next key would
    // repeat the case above.
    ASSERT_EQ(QApplication::focusWidget(), window.cbAddress);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    // One address for the button and one for each Enter; a key handled by both the box and its
    // line edit would add a fourth.
    EXPECT_EQ(main_.addresses,
        (std::vector<std::string> { "wqn:\\1.5", "wqn:\\1.5", "wqn:\\1.5" }));
    window.btnGoBack->click();
    window.btnGoForward->click();
    window.btnGoForward->click();
    EXPECT_EQ(main_.backs, 1);
    EXPECT_EQ(main_.forwards, 2);
    window.btnShowMain->click();
    EXPECT_EQ(main_.restored, 1);
}
