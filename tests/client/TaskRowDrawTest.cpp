/*
 * Checks how a container row looks, first as a decision and then as pixels. DecideTaskRow turns a
 * record and the state of row and window into a plain TTaskRowLook, so its rules can be tested in
 * a table without a widget. The later tests load a generated project through TTaskTreeProc into
 * two real tree views, paint them into an image or click on them, and compare pixels, selection
 * and expansion with the marks on the nodes. The views show what the models hold, so the trees
 * must be built before anything is painted.
 */
#include "client/tasks/srcTaskRowDelegate.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/Unit_Strm.h"
#include "platform/ui/CategoryIcons.h"
#include "platform/ui/TaskIcons.h"
#include "tests/client/RecordingDetailRoles.h"
#include "tests/peer/ProjectInfoGen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <thread>

namespace {

constexpr const char* ReadRight = "000000000000000000100000"; // IR

// One row of the decision table. setUp runs after the defaults of the test loop are in place and
// changes only what the case is about; check then sees the finished look.
struct TaskRowCase {
    const char* name;
    std::function<void(TTaskInfo&, TTaskRowInput&)> setUp;
    std::function<void(const TTaskRowLook&)> check;
};

} // namespace

TEST(TaskRowLook, DecisionTable) {
    const std::vector<TaskRowCase> cases = {
        { "PlainRowTakesTheRecordColours", [](TTaskInfo&, TTaskRowInput&) {},
            [](const TTaskRowLook& l) {
                EXPECT_TRUE(l.Draw);
                EXPECT_EQ(l.FontColor, 0x0000FF);
                EXPECT_EQ(l.BrushColor, 0xE0FFFF);
                EXPECT_EQ(l.BandColor, 0xE0FFFF);
                EXPECT_FALSE(l.Bold);
                EXPECT_FALSE(l.Underline);
                // The caption joins the record's name and its log count, "Build" and 4.
                EXPECT_EQ(l.Caption, "Build (4)");
                EXPECT_EQ(l.TextOffset, 3);
                EXPECT_TRUE(l.TreeLines);
            } },
        { "NoDetailWindowDrawsNothing",
            [](TTaskInfo&, TTaskRowInput& in) { in.Window.HasDetail = false; },
            [](const TTaskRowLook& l) { EXPECT_FALSE(l.Draw); } },
        { "NoRecordDrawsNothing", [](TTaskInfo&, TTaskRowInput& in) { in.Task = nullptr; },
            [](const TTaskRowLook& l) { EXPECT_FALSE(l.Draw); } },
        { "CountedIsUnderlined", [](TTaskInfo&, TTaskRowInput& in) { in.Window.Counted = true; },
            [](const TTaskRowLook& l) { EXPECT_TRUE(l.Underline); } },
        { "UnreadWithLogsTabAndReadRightIsBold",
            [](TTaskInfo& t, TTaskRowInput& in) {
                // Bold needs three things at once: the read right, a container not yet read and
                // the logs tab in front. The three cases that follow each take one of them away
                // and expect a plain font.
                t.Rights = ReadRight;
                in.Window.LogsTabActive = true;
            },
            [](const TTaskRowLook& l) { EXPECT_TRUE(l.Bold); } },
        { "ReadContainerIsNotBold",
            [](TTaskInfo& t, TTaskRowInput& in) {
                t.Rights = ReadRight;
                t.Read = true;
                in.Window.LogsTabActive = true;
            },
            [](const TTaskRowLook& l) { EXPECT_FALSE(l.Bold); } },
        { "OtherTabIsNotBold", [](TTaskInfo& t, TTaskRowInput&) { t.Rights = ReadRight; },
            [](const TTaskRowLook& l) { EXPECT_FALSE(l.Bold); } },
        { "NoReadRightIsNotBold",
            [](TTaskInfo&, TTaskRowInput& in) { in.Window.LogsTabActive = true; },
            [](const TTaskRowLook& l) { EXPECT_FALSE(l.Bold); } },
        { "CurrentRow", [](TTaskInfo&, TTaskRowInput& in) { in.Current = in.Selected = true; },
            [](const TTaskRowLook& l) {
                // A current row is selected as well here, and the brush for the current row wins.
                // Only the cell changes its colour: the band keeps that of the record.
                EXPECT_EQ(l.BrushColor, CurrentBrush);
                EXPECT_EQ(l.FontColor, 0xFFFFFF);
                EXPECT_EQ(l.BandColor, 0xE0FFFF);
            } },
        { "SelectedRow", [](TTaskInfo&, TTaskRowInput& in) { in.Selected = true; },
            [](const TTaskRowLook& l) { EXPECT_EQ(l.BrushColor, SelectedBrush); } },
        { "DropTargetWinsOverCurrent",
            [](TTaskInfo&, TTaskRowInput& in) { in.DropTarget = in.Current = true; },
            [](const TTaskRowLook& l) {
                EXPECT_EQ(l.BrushColor, DropTargetBrush);
                EXPECT_EQ(l.FontColor, DropTargetFont);
            } },
        { "StatusIconModeShowsStateAndClassId",
            [](TTaskInfo& t, TTaskRowInput&) {
                t.Status = 9;
                t.ClassID = "QA";
            },
            [](const TTaskRowLook& l) {
                // In this mode the state number is the image index itself. The class ID takes up
                // room before the caption, which moves the text offset from 3 to 4.
                EXPECT_EQ(l.Image, 9);
                EXPECT_EQ(l.ClassID, "QA");
                EXPECT_EQ(l.TextOffset, 4);
            } },
        { "SupportiveModeShowsIconWithoutClassId",
            [](TTaskInfo& t, TTaskRowInput&) {
                t.StatusIconMode = false;
                t.SupportiveIcon = 5;
                t.ClassID = "QA";
            },
            [](const TTaskRowLook& l) {
                // Supportive icons lie 28 places further on in the image list, so icon 5 becomes
                // image 33. The class ID is left out in this mode and the offset stays at 3,
                // although the record has one.
                EXPECT_EQ(l.Image, 33);
                EXPECT_EQ(l.ClassID, "");
                EXPECT_EQ(l.TextOffset, 3);
            } },
        { "VirtualIsFadedExpiringHasOverlay",
            [](TTaskInfo& t, TTaskRowInput&) {
                t.Virtual = true;
                t.LogExpirationDays = 1;
            },
            [](const TTaskRowLook& l) {
                EXPECT_TRUE(l.Faded);
                EXPECT_TRUE(l.Overlay);
            } },
        { "OwnerShownWhenAssigned",
            [](TTaskInfo& t, TTaskRowInput&) {
                t.OwnerNo = 8;
                t.OwnerID = "bob";
            },
            [](const TTaskRowLook& l) { EXPECT_EQ(l.Owner, "bob"); } },
        { "UnassignedShowsNoOwner", [](TTaskInfo& t, TTaskRowInput&) { t.OwnerNo = 0; },
            [](const TTaskRowLook& l) { EXPECT_EQ(l.Owner, ""); } },
        { "TopLevelHasNoLines", [](TTaskInfo&, TTaskRowInput& in) { in.TopLevel = true; },
            [](const TTaskRowLook& l) { EXPECT_FALSE(l.TreeLines); } },
        { "MiniRootIsUnderlinedAndShowsTheName",
            [](TTaskInfo& t, TTaskRowInput& in) {
                // The mini tree draws without a detail window and follows rules of its own. State
                // index 3, the one a mini tree node gets when its container is flagged as a root,
                // gives the underline. Log count, image and class ID are left out, so the offset
                // shrinks to 2.
                in.Mini = true;
                in.StateIndex = 3;
                in.Window.HasDetail = false;
                in.Window.Counted = true;
                t.Status = 9;
                t.ClassID = "QA";
            },
            [](const TTaskRowLook& l) {
                EXPECT_TRUE(l.Draw);
                EXPECT_TRUE(l.Underline);
                EXPECT_EQ(l.Caption, "Build");
                EXPECT_EQ(l.Image, -1);
                EXPECT_EQ(l.ClassID, "");
                EXPECT_EQ(l.TextOffset, 2);
            } },
        { "MiniPathIsPlain",
            [](TTaskInfo&, TTaskRowInput& in) {
                // The state index keeps its default here, as for a node that is only on the way to
                // a flagged one. Being counted does not underline it, unlike in the displayed
                // tree.
                in.Mini = true;
                in.Window.Counted = true;
            },
            [](const TTaskRowLook& l) { EXPECT_FALSE(l.Underline); } },
    };
    for (const TaskRowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Record and input are made anew for each case, so nothing a setUp changes can reach the
        // next one. The input only points to the record, which therefore has to live until the
        // look is decided.
        TTaskInfo task;
        task.Name = "Build";
        task.LogCount = 4;
        task.FontColor = 0x0000FF;
        task.BgColor = 0xE0FFFF;
        task.StatusIconMode = true;
        TTaskRowInput in;
        in.Task = &task;
        in.TopLevel = false;
        c.setUp(task, in);
        c.check(DecideTaskRow(in));
    }
}

TEST(TaskRowLook, WindowStateFromTheDetailWindow) {
    // Without a detail window there is no state to report, even though the second argument says
    // that rows are counted.
    EXPECT_FALSE(RowWindowState(nullptr, true).HasDetail);
    RecordingDetailRoles detail;
    for (int tab : { 0, 1, 2, 5 }) {
        detail.activeTab = tab;
        // The second argument comes back as Counted, while the logs tab is read from the window
        // itself, where tab 0 is the one that counts.
        const TTaskRowWindowState state = RowWindowState(&detail, tab == 2);
        EXPECT_TRUE(state.HasDetail);
        EXPECT_EQ(state.LogsTabActive, tab == 0) << tab;
        EXPECT_EQ(state.Counted, tab == 2);
    }
    EXPECT_TRUE(detail.Journal().empty()) << "drawing asks, it never acts";
}

namespace {

// A project shown in both views at 380 x 700.
struct ShownProject {
    // Members are destroyed in reverse order, so the two views go first, then the image lists
    // their delegates draw from, then the models and last the service the records point to. A view
    // declared above proc would outlive its model.
    TPrjSvc svc;
    TTaskTreeProc proc;
    plat::ImageList icons = plat::MakeTaskIconList();
    plat::ImageList overlays = plat::MakeOverlayIconList();
    plat::ImageList header = plat::MakeCategoryIconList();
    TTaskTreeView mini;
    TTaskTreeView displayed;

    explicit ShownProject(const peer::ProjectInfo& info) {
        plat::MemoryStream stream(info.Bytes());
        TStreamData record(stream);
        auto tree = std::make_unique<TTaskFullTree>();
        TLoginIdentity admin;
        // An administrator sees each container whatever the rights say, so the generated projects
        // need no permission entries.
        admin.IsAdmin = true;
        TTaskTreeProc::LoadProject(*tree, &svc, record, admin);
        proc.TakeFullTree(std::move(tree));
        mini.SetTaskModel(&proc.MiniTree());
        mini.SetRowDelegate(new TTaskRowDelegate(true, icons, overlays, &mini));
        displayed.SetTaskModel(&proc.DisplayedTree());
        displayed.SetRowDelegate(new TTaskRowDelegate(false, icons, overlays, &displayed));
        // The lambda keeps the address of this object to reach the header images, so a
        // ShownProject has to stay where it was made.
        proc.DisplayedTree().SetHeaderImageSource([this](int i) { return header.Icon(i); });
        displayed.header()->resizeSection(0, 300);
        for (QWidget* w : { static_cast<QWidget*>(&mini), static_cast<QWidget*>(&displayed) }) {
            w->resize(380, 700);
        }
        // The mini tree comes first because the displayed tree is copied from the nodes picked in
        // it. Built the other way round, the displayed tree would find nothing picked and stay
        // empty.
        proc.BuildMiniTree();
        int32_t deepest = 0;
        proc.BuildDisplayedTree(deepest);
    }
    // Paints the whole widget, frame and header included, so the image is measured from the
    // widget's corner and not from the viewport's. The black ground makes a spot that nobody
    // painted stand out from the colours under test.
    QImage Paint(QWidget& view) {
        QImage image(view.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        view.render(&image);
        return image;
    }
};

peer::ProjectInfo Small() {
    peer::ProjectInfo info;
    info.project.name = "P";
    // Needed for a project root that is kept in the mini tree and picked there, from which the
    // displayed tree is then copied.
    info.project.miniTreeRoot = true;
    info.project.bgColor = 0x00FF00; // green
    peer::ContainerSpec c;
    c.no = 1;
    c.name = "Child";
    // Record colours hold red in the lowest byte, so 0xFF0000 is expected as QColor(0, 0, 255) in
    // the painted image.
    c.bgColor = 0xFF0000; // blue
    c.ownerNo = 0;
    info.tasks = { c };
    return info;
}

QColor PixelIn(const QImage& image, const QRect& rect, int dx, int dy) {
    return image.pixelColor(rect.left() + dx, rect.top() + dy);
}

} // namespace

TEST(GuiTaskRowDraw, DisplayedRowsPaintBandTextAndOwner) {
    ShownProject s(Small());
    s.displayed.expandAll();
    TTaskViewNode* top = s.proc.DisplayedTree().FirstRoot();
    TTaskViewNode* child = top->FirstChild();
    ASSERT_NE(child, nullptr);
    const QImage image = s.Paint(s.displayed);
    // visualRect counts from the viewport and the image from the widget, so each rectangle is
    // moved by the viewport's position, which lies below the header.
    const QPoint offset = s.displayed.viewport()->pos();
    QRect childRow
        = s.displayed.visualRect(s.proc.DisplayedTree().IndexOf(child)).translated(offset);
    // The band left of the child's cell takes the record's colour.
    EXPECT_EQ(image.pixelColor(offset.x() + 1, childRow.top() + 1), QColor(0, 0, 255));
    // The Owner column of an unassigned container is the row's colour only.
    QRect owner
        = s.displayed.visualRect(s.proc.DisplayedTree().IndexOf(child, 1)).translated(offset);
    EXPECT_EQ(PixelIn(image, owner, owner.width() / 2, owner.height() / 2), QColor(0, 0, 255));

    // Makes the child the current row for the second picture. The owner cell is measured at the
    // same spot, where blue has to give way to the brush of the current row.
    s.displayed.setCurrentIndex(s.proc.DisplayedTree().IndexOf(child));
    const QImage current = s.Paint(s.displayed);
    EXPECT_EQ(PixelIn(current, owner, owner.width() / 2, owner.height() / 2), QColor(10, 36, 106));
    EXPECT_EQ(current.pixelColor(offset.x() + 1, childRow.top() + 1), QColor(0, 0, 255))
        << "the band keeps the record's colour on the current row";
}

TEST(GuiTaskRowDraw, HeaderShowsTheSortMarkWhileSorted) {
    ShownProject s(Small());
    TTaskTreeModel& model = s.proc.DisplayedTree();
    EXPECT_TRUE(model.headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
    // The first sort by a column puts the mark into its header and the second takes it away again,
    // going back to the order of the containers. The other column never shows a mark here.
    s.proc.SortByColumn(0);
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
    EXPECT_TRUE(model.headerData(1, Qt::Horizontal, Qt::DecorationRole).isNull());
    s.proc.SortByColumn(0);
    EXPECT_TRUE(model.headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
}

TEST(GuiTaskTreeView, MarksAndViewAgreeBothWays) {
    peer::ProjectShape shape;
    shape.depth = 2;
    shape.fanOut = 3;
    ShownProject s(peer::GenerateProject(shape));
    TTaskTreeModel& model = s.proc.DisplayedTree();
    TTaskViewNode* top = model.FirstRoot();
    EXPECT_TRUE(s.displayed.isExpanded(model.IndexOf(top))) << "the rebuilt tree shows the marks";
    TTaskViewNode* second = top->Child(1);
    EXPECT_FALSE(s.displayed.isExpanded(model.IndexOf(second)));
    // From here on the change starts in the view and has to arrive at the node, the other way from
    // the check on the top node above.
    s.displayed.expand(model.IndexOf(second));
    EXPECT_TRUE(second->Expanded);
    s.displayed.selectionModel()->select(
        model.IndexOf(second), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(second->Selected);
    EXPECT_FALSE(top->Selected);
    EXPECT_EQ(s.displayed.FirstSelectedNode(), second);
    // A sort keeps what is expanded and selected.
    s.proc.SortByColumn(0);
    // The index is asked for again because a sort can move the node to another row. The node
    // itself stays the same object, so the pointer taken before the sort is still good.
    EXPECT_TRUE(s.displayed.isExpanded(model.IndexOf(second)));
    EXPECT_TRUE(s.displayed.selectionModel()->isSelected(model.IndexOf(second)));
    s.Paint(s.mini);
}

TEST(TaskTreeModelDeathTest, ChangeOffTheGuiThreadIsRefused) {
    // In this style the child process runs the test program anew instead of going on from a fork,
    // which matters because the statement under test starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TTaskTreeModel model(2);
    EXPECT_DEATH(
        {
            std::thread worker([&] { model.AddNode(nullptr, nullptr, -1, false); });
            worker.join();
        },
        "off the GUI thread");
}

TEST(GuiTaskTreeView, MiniTreeBuildScrollsThePickedNodeToAThird) {
    peer::ProjectInfo info;
    info.project.miniTreeRoot = true;
    for (int32_t i = 1; i <= 200; ++i) {
        peer::ContainerSpec c;
        c.no = i;
        c.name = "c" + std::to_string(i);
        c.miniTreeRoot = true;
        info.tasks.push_back(c);
    }
    ShownProject s(info);
    // The view has to be known to the builder before the build, as the build itself scrolls to the
    // picked node.
    s.proc.SetMiniTreeView(&s.mini);
    s.mini.show();
    s.proc.BuildMiniTree(std::vector<int32_t> { 150 });
    // Container 150 is the project's child at index 149, since the containers arrive in number
    // order. The constructor has built the mini tree once already, so the node is looked up with
    // the current generation, which belongs to the second build.
    const QRect row = s.mini.visualRect(s.proc.MiniTree().IndexOf(
        MiniNodeOf(*FullNodeOf(*s.proc.FullTree().FirstRoot()->Record())->Child(149)->Record(),
            s.proc.MiniTreeGeneration)));
    const int height = s.mini.viewport()->height();
    // Two row heights of play on either side allow for rounding and for scrolling by whole rows.
    EXPECT_GT(row.top(), height / 3 - 2 * row.height());
    EXPECT_LT(row.top(), height / 3 + 2 * row.height());
}

TEST(GuiTaskTreeView, ClicksSetTheSelectionMarks) {
    peer::ProjectShape shape;
    shape.depth = 1;
    shape.fanOut = 4;
    peer::ProjectInfo info = peer::GenerateProject(shape);
    // They stand as they come: 1 on top.
    for (peer::ContainerSpec& c : info.tasks) {
        // The higher order stands first, so 99 for container 1 down to 96 for container 4 gives
        // the sequence 1, 2, 3, 4. Child(i) is thus container i + 1 in the clicks below.
        c.order = 100 - c.no;
    }
    ShownProject s(info);
    s.displayed.show();
    TTaskTreeModel& model = s.proc.DisplayedTree();
    TTaskViewNode* top = model.FirstRoot();
    auto click = [&](TTaskViewNode* node, Qt::KeyboardModifiers modifiers) {
        // The click goes to the middle of column 1, beside the column that holds the tree itself.
        const QRect rect = s.displayed.visualRect(model.IndexOf(node, 1));
        QTest::mouseClick(s.displayed.viewport(), Qt::LeftButton, modifiers, rect.center());
    };
    // Reads the marks from the nodes and not from the view's selection model, so the test shows
    // that a click gets through to the nodes. Each number is followed by a blank, hence "1 3 ".
    auto marked = [&] {
        std::string out;
        model.Tree().ForEach([&](TTaskViewNode* n) {
            out += n->Selected ? std::to_string(n->Record()->No) + " " : "";
            return true;
        });
        return out;
    };
    click(top->Child(0), Qt::NoModifier);
    EXPECT_EQ(marked(), "1 ");
    EXPECT_EQ(s.displayed.CurrentNode(), top->Child(0));
    click(top->Child(2), Qt::ControlModifier);
    EXPECT_EQ(marked(), "1 3 ");
    // A click with Ctrl turns one row round and leaves the others, so 1 goes and 3 stays. It also
    // makes row 1 the start of the range that the Shift click draws down to 4, which brings 1 back
    // in.
    click(top->Child(0), Qt::ControlModifier);
    EXPECT_EQ(marked(), "3 ");
    click(top->Child(3), Qt::ShiftModifier); // from the last click on
    EXPECT_EQ(marked(), "1 2 3 4 ");
    click(top->Child(1), Qt::NoModifier);
    EXPECT_EQ(marked(), "2 ");
}
