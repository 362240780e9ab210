/*
 * Moves, copies, cuts and pastes containers of the task tree by drags, menus and Ctrl keys,
 * against a test peer that keeps the requests it receives. A typical test selects containers in a
 * project window, drives that window's drag object or sends Qt events, then checks the requests,
 * the message boxes and the tree after its reload. A drop works in two steps: DropContainers takes
 * the source, target and position, and a menu action or a call such as MoveInto then sends the
 * move. The fixture opens one window, and tests that cross windows build a second one on the same
 * session. The windows share one global clipboard, so what one copies another can paste.
 */
#include "client/QuovMain.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskDragProc.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/TaskRights.h"
#include "foundation/srcClientSock.h"
#include "platform/ui/ViewDrag.h"
#include "tests/client/ApolloWindow.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RecordingDetailRoles.h"
#include "tests/peer/PeerContainerMoves.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTaskDragRepoPort = 10998;
// The refusals compared here begin with this text; a line break and the container or the lacking
// right may follow, and dropping a container onto itself gives the bare sentence.
const std::string CannotMove = "Cannot move Container.";

// A detail window that keeps the entries each save would send.
class EntryRecordingDetail : public RecordingDetailRoles {
public:
    // One call of SaveTaskUsers. The two lists run in step: rights[i] and owners[i] come from the
    // same entry.
    struct Save {
        int32_t taskNo;
        std::vector<std::string> rights;
        std::vector<int32_t> owners;
    };
    bool SaveTaskUsers(int32_t prjNo, int32_t taskNo, const TPrjUsersList& entries,
        TStreamData& scratch, TSockThread* thread) override {
        // The entries are copied out before the base class runs, so a save is kept whatever the
        // base returns, and the test can read it after the caller's list has gone.
        Save save { taskNo, {}, {} };
        for (int i = 0; i < entries.Count(); ++i) {
            save.rights.push_back(entries.GetUser(i)->Rights);
            save.owners.push_back(entries.GetUser(i)->OwnerNo);
        }
        saves.push_back(save);
        return RecordingDetailRoles::SaveTaskUsers(prjNo, taskNo, entries, scratch, thread);
    }
    std::vector<Save> saves; // written by the worker, read after the run
};

// One project window of "Apollo" with its own detail window.
struct DragWindow : ApolloWindow<EntryRecordingDetail> {
    // The detail window holds a pointer to this widget, which is good only while this object
    // lives.
    QWidget host;

    DragWindow() { detail.window = &host; }
    // The numbers in the displayed tree's order.
    std::vector<int32_t> inTreeOrder(const std::vector<int32_t>& numbers) {
        // Returns the given numbers as the displayed tree lists them, whatever order they came in.
        // Numbers the tree does not show are left out, so the result can be shorter than the
        // input, and a caller that reads [1] relies on both being displayed. The visitor returns
        // true to keep the walk going to the end.
        std::vector<int32_t> ordered;
        form.TreeProc->DisplayedTree().Tree().ForEach([&](TTaskViewNode* n) {
            if (n->Record()
                && std::find(numbers.begin(), numbers.end(), n->Record()->No) != numbers.end()) {
                ordered.push_back(n->Record()->No);
            }
            return true;
        });
        return ordered;
    }
    TTaskDragProc& drag() { return *form.CtrlProc->DragProc; }
    // Reads the full tree, not the filtered display, and gives -1 for a container without a
    // parent. The container itself must exist, since the node is used unchecked; tests assert that
    // first where it is in question.
    int32_t parentOf(int32_t no) {
        TTaskFullNode* p = node(no)->Parent();
        return p ? p->Record()->No : -1;
    }
};

// Presses on a container and moves the pointer away in small steps with the button held,
// as a hand does; the view begins its drag. No platform here runs a drag: it ends at once,
// where the desktop would deliver the drop inside it. So drop gets the mime data of the
// drag the view made just before the drag ends, while what it carries still lives; the
// release comes by hand. What the view's drag carried.
struct TMouseDrag {
    bool started = false;
    bool ours = false; // it carries what the program's views take
    bool copyCursor = false;
};
// The start point is in viewport coordinates. The drop callback runs inside the view's end-of-drag
// handler and must not keep the mime data, which belongs to the drag. If no drag begins in the
// time allowed, the callback is not called and started stays false.
TMouseDrag DragWithMouse(
    TTaskTreeView* view, QPoint from, const std::function<void(const QMimeData*)>& drop) {
    TMouseDrag drag;
    plat::ViewDrag* events = plat::ViewDrag::Of(view);
    // The view's own handler is kept and called after the drop, so whatever it does at the end of
    // a drag still happens.
    const plat::EndDragEvent ends = events->OnEndDrag;
    events->OnEndDrag = [&](QObject* sender, QObject* target, QPoint pos) {
        // A QDrag is a child of the widget it was made for, which is how it can be found from
        // here. The last child is the newest; an earlier drag of the same view may still be
        // waiting for its deletion.
        const QList<QDrag*> made
            = view->findChildren<QDrag*>(QString(), Qt::FindDirectChildrenOnly);
        if (!made.isEmpty()) {
            const QDrag* begun = made.last();
            drag.started = true;
            drag.ours = plat::ViewDrag::IsInternalDrag(begun->mimeData());
            drag.copyCursor = !begun->dragCursor(Qt::CopyAction).isNull();
            drop(begun->mimeData());
        }
        if (ends) {
            ends(sender, target, pos);
        }
    };
    QWidget* viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // The moves go 3, 6, 9, 12, 15 and 18 pixels down from the press. With Qt's default start
    // distance of 10 pixels the fourth is the first far enough to begin a drag; the later ones
    // leave a margin.
    for (int step = 1; step <= 6; ++step) {
        // The test library's moves do not say that the button is held.
        const QPoint at = from + QPoint(0, 3 * step);
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    // The view begins its drag from the loop; the caller asserts that it did.
    (void)QTest::qWaitFor([&drag] { return drag.started; }, testsupport::kHangGuardMs);
    // The handler installed above refers to locals of this function, so it has to be taken out
    // before they go.
    events->OnEndDrag = ends;
    // The release falls where the last move ended, 3 * 6 = 18 pixels down. Without it the next
    // press would come while the view still takes the button as held.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(0, 18));
    return drag;
}

// A drop delivered to a viewport as the desktop delivers it: enter, move and drop. The
// action taken, none when refused.
Qt::DropAction DeliverDrop(const QMimeData* mime, QWidget* viewport, QPoint pos) {
    // Both actions are on offer, so the one returned is the target's choice: the tests expect a
    // move from the trees and a copy from the categories.
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(pos, actions, mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(pos, actions, mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    // The answer to the move decides whether a drop follows. A target that refuses the move gets
    // no drop event, as on a desktop, where the pointer would show that dropping is not possible.
    if (!move.isAccepted() || move.dropAction() == Qt::IgnoreAction) {
        return Qt::IgnoreAction;
    }
    QDropEvent drop(QPointF(pos), actions, mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    // The drop is asked again, since the target can still refuse it or settle on another action
    // than it gave for the move.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

class NetTaskDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use the
        // session and the window without checking them again.
        ASSERT_TRUE(session_.Connected());
        ASSERT_TRUE(a_.open());
    }

    // Gives the requests of one kind since the peer started, not since the last call. Tests that
    // act more than once therefore take a count before the step and compare with it.
    std::vector<peer::Packet> RequestsOf(uint16_t cmd, uint16_t sub) const {
        return nettest::RequestsOf(peer_, cmd, sub);
    }
    // The decoded add requests in the order they were sent. One that cannot be decoded fails the
    // test and is left out, so the positions of those after it shift.
    std::vector<peer::AddContainerRequest> Adds() const {
        std::vector<peer::AddContainerRequest> adds;
        for (const peer::Packet& p : RequestsOf(8, 4)) {
            auto add = peer::DecodeAddContainer(p);
            EXPECT_TRUE(add);
            if (add) {
                adds.push_back(*add);
            }
        }
        return adds;
    }
    // Empty when no box has been shown, so a comparison with an expected text fails in the
    // ordinary way instead of reading the end of an empty list.
    std::string LastBox() const {
        return boxes_.Boxes().empty() ? std::string() : boxes_.Boxes().back().text;
    }
    // The last text alone cannot tell a new box from an older one with the same words; comparing
    // the count before and after can.
    std::size_t BoxCount() const { return boxes_.Boxes().size(); }

    // The order of the members matters. The session is built from the peer and the directory, the
    // environment setting from home_, and the window comes last, so it is destroyed first, while
    // the session, the peer and the box answerer are still there.
    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir dir_;
    testsupport::TempDir home_;
    testsupport::ScopedEnv dataHome_ { "XDG_DATA_HOME", home_.path() };
    peer::TestPeer peer_;
    ApolloSession session_ { peer_, dir_.path(), kTaskDragRepoPort };
    nettest::BoxAnswerer boxes_;
    DragWindow a_;
};

// Apollo: 0 > 1, 2; 1 > 3, 4; 2 > 5, 6; 3 > 7, 8; 4 > 9, 10; 5 > 11, 12; ...

TEST_F(NetTaskDragTest, DropsAndMovesRefuseWhatTheChecksForbid) {
    // Enough rights for the target to pass the create test. In the case that uses it the refusal
    // must then come from the missing delete right on the dragged container 5.
    const std::string canCreate = SetRight(SetRight(NoRights, trTC, true), trIP, true);
    // Apollo's two top containers as the tree shows them.
    const TTaskViewNode* upperNode = a_.shown(0)->FirstChild();
    ASSERT_TRUE(upperNode && upperNode->NextSibling());
    // Which container is on top is read from the display instead of being written down. With the
    // sample data upper is 2 and lower is 1, since the higher order is shown first.
    const int32_t upper = upperNode->Record()->No;
    const int32_t lower = upperNode->NextSibling()->Record()->No;
    const auto named = [](int32_t no) { return "\r\n(Container " + std::to_string(no) + ")"; };
    struct Case {
        const char* name;
        std::vector<int32_t> selected;
        int32_t dropOn;
        int menu; // 0 Up, 1 Down, 2 Sub; -1 the drop itself refuses
        // Rights set for the case by container number; an empty string stands for NoRights. The
        // loop gives these containers AllRights again afterwards, so one case does not colour the
        // next.
        std::vector<std::pair<int32_t, std::string>> rights;
        std::string box;
    };
    // Container 11 lies under 5, and 5 under 2, so "sub" of 2 onto 11 would hang 2 below itself.
    // "Up" onto the container right below, or "down" onto the one right above, names the place the
    // container already has.
    const std::vector<Case> cases {
        { "onto itself", { 5 }, 5, -1, {}, CannotMove },
        { "sub onto a descendant", { 2 }, 11, 2, {}, CannotMove + "\r\n(Container 2)" },
        { "up onto the one below", { upper }, lower, 0, {}, CannotMove + named(upper) },
        { "down onto the one above", { lower }, upper, 1, {}, CannotMove + named(lower) },
        // The create right is tested before the delete right.
        { "no create right", { 5 }, 3, 2, { { 3, "" }, { 5, "" } },
            CannotMove + "\r\nYou don't have a Create Permission(Container 3)" },
        { "no delete right", { 5 }, 3, 2, { { 3, canCreate }, { 5, "" } },
            CannotMove + "\r\nYou don't have a Delete Permission(Container 5)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [no, rights] : c.rights) {
            a_.task(no).SetRights(rights.empty() ? std::string(NoRights) : rights);
        }
        a_.select(c.selected);
        const std::size_t before = BoxCount();
        TTaskDragProc& drag = a_.drag();
        drag.DropContainers(a_.form.tvCtrlTasks, a_.form.tvCtrlTasks, a_.pos(c.dropOn));
        if (c.menu >= 0) {
            // The drop only opens the menu. The checks belong to the chosen item, so no box may
            // appear until an item is triggered.
            EXPECT_EQ(BoxCount(), before);
            EXPECT_TRUE(drag.popTaskMove->isVisible());
            // Triggering an action from code does not close its menu, so the menu is hidden by
            // hand, or it would still be open for the next case.
            drag.popTaskMove->hide();
            QAction* items[] = { drag.miMoveUp, drag.miMoveDown, drag.miMoveSub };
            items[c.menu]->trigger();
        }
        EXPECT_EQ(BoxCount(), before + 1);
        EXPECT_EQ(LastBox(), c.box);
        for (const auto& [no, rights] : c.rights) {
            a_.task(no).SetRights(AllRights);
        }
    }
    // A refusal has to come before the request; one move packet would mean that a check ran too
    // late or not at all.
    EXPECT_TRUE(RequestsOf(8, 16).empty());
}

// A refusal names the container as its other views do: the server's bytes in the code page.
TEST_F(NetTaskDragTest, RefusalsShowTheNameFromTheCodePage) {
    // The record holds the single byte 0xE9, which is an e with an acute accent in the Western
    // code pages. The box has to show that letter and not the raw byte.
    a_.task(3).Name = "Caf\xE9";
    // With no rights on the target the create test fails first, so the box names container 3 and
    // not the dragged 5.
    a_.task(3).SetRights(NoRights);
    a_.select({ 5 });
    TTaskDragProc& drag = a_.drag();
    drag.DropContainers(a_.form.tvCtrlTasks, a_.form.tvCtrlTasks, a_.pos(3));
    drag.popTaskMove->hide();
    drag.miMoveSub->trigger();
    EXPECT_EQ(LastBox(), CannotMove + "\r\nYou don't have a Create Permission(Caf\u00e9)");
}

// The project's root has no siblings, so there is no place above or below it and only "Sub" stays
// on. The second half calls the tree's own drag handlers, because the sort check is expected
// there.
TEST_F(NetTaskDragTest, UpAndDownAreOffOnTheRootAndDropsNeedTheOrderSort) {
    a_.select({ 5 });
    a_.drag().DropContainers(a_.form.tvCtrlTasks, a_.form.tvCtrlTasks, a_.pos(0));
    EXPECT_FALSE(a_.drag().miMoveUp->isEnabled());
    EXPECT_FALSE(a_.drag().miMoveDown->isEnabled());
    EXPECT_TRUE(a_.drag().miMoveSub->isEnabled());
    a_.drag().popTaskMove->hide();

    // The drop handler of the displayed tree, as a drag of the view ends on it.
    plat::ViewDrag* drop = plat::ViewDrag::Of(a_.form.tvCtrlTasks);
    // It starts as false, so a true afterwards can only come from the handler.
    bool accept = false;
    drop->OnDragOver(a_.form.tvCtrlTasks, a_.form.tvCtrlTasks, a_.pos(3), plat::dsDragMove, accept);
    EXPECT_TRUE(accept);
    // Up and Down place a container by its Order next to a neighbour, which means nothing while
    // the rows are sorted by something else. The drop must then end in the box, with no menu.
    a_.form.TreeProc->SortColumn = 0;
    drop->OnDragDrop(a_.form.tvCtrlTasks, a_.form.tvCtrlTasks, a_.pos(3));
    EXPECT_EQ(
        LastBox(), "If \"Owner\" or \"Name\" ordering is active,\r\nmanagement is not possible");
    EXPECT_FALSE(a_.drag().popTaskMove->isVisible());
    // The same drop at the same place now opens the menu, which shows that the sorting alone
    // caused the refusal.
    a_.form.TreeProc->SortColumn = 2;
    drop->OnDragDrop(a_.form.tvCtrlTasks, a_.form.tvCtrlTasks, a_.pos(3));
    EXPECT_TRUE(a_.drag().popTaskMove->isVisible());
    a_.drag().popTaskMove->hide();
}

TEST_F(NetTaskDragTest, AMouseDragOfAContainerEndsWhereItIsDropped) {
    peer_.SetReply(8, 26, { peer::Step::Reply(peer::ReplyPacket(8, 26, 1, "")) });
    // The program's own start-up registers its drag cursors.
    const TQuovStartup startup;
    DragWindow b;
    ASSERT_TRUE(b.open());
    TTaskTreeView* tree = a_.form.tvCtrlTasks;
    // Finds the row by the start of its text at any depth and gives its centre. A null point means
    // there is no such row, and the ASSERT in the loop stops the test there instead of dropping on
    // the corner of the list.
    const auto categoryRow = [this] {
        QTreeWidget* categories = a_.form.tvCategory;
        const QList<QTreeWidgetItem*> found = categories->findItems(
            QStringLiteral("Milestones"), Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.isEmpty() ? QPoint() : categories->visualItemRect(found.first()).center();
    };
    struct Case {
        const char* what;
        QWidget* viewport;
        QPoint at;
        Qt::DropAction action;
        QMenu* menu; // shown after the drop, or none
        uint16_t sent; // (8, sent) asked of the peer, or 0
    };
    // Drops on a tree that shows Order open a menu and send nothing yet. Drops on a category or on
    // the mini-tree act at once, so these are judged by one more request of their kind.
    const Case cases[] = {
        { "onto another container", tree->viewport(), a_.pos(4), Qt::MoveAction,
            a_.drag().popTaskMove, 0 },
        { "onto a container of another window", b.form.tvCtrlTasks->viewport(), b.pos(4),
            Qt::MoveAction, b.drag().popTaskMove, 0 },
        { "onto a category", a_.form.tvCategory->viewport(), categoryRow(), Qt::CopyAction, nullptr,
            26 },
        { "onto the mini-tree", a_.form.tvMiniTree->viewport(), QPoint(20, 5), Qt::MoveAction,
            nullptr, 45 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.at.isNull());
        a_.select({ 5 });
        // Counted per case, because the peer's list goes on growing through the loop.
        const std::size_t before = c.sent ? RequestsOf(8, c.sent).size() : 0;
        // If the callback never runs or the target refuses, this stays at IgnoreAction and the
        // comparison below fails.
        Qt::DropAction action = Qt::IgnoreAction;
        // The press lands on the name: the container is selected and the drag begins,
        // carrying the program's drag cursors.
        const TMouseDrag dragged = DragWithMouse(tree, a_.pos(5) + QPoint(20, 0),
            [&](const QMimeData* mime) { action = DeliverDrop(mime, c.viewport, c.at); });
        ASSERT_TRUE(dragged.started);
        EXPECT_TRUE(dragged.ours);
        EXPECT_TRUE(dragged.copyCursor);
        EXPECT_EQ(a_.form.GetSelectedTaskNo(), 5);
        EXPECT_EQ(action, c.action);
        if (c.menu) {
            EXPECT_TRUE(c.menu->isVisible());
            c.menu->hide();
        }
        if (c.sent) {
            EXPECT_EQ(RequestsOf(8, c.sent).size(), before + 1);
        }
    }
}

TEST_F(NetTaskDragTest, MoveIntoSendsThePathsAndReloadsWithTheContainerInPlace) {
    // The target 3 lies under 1. With the flag set there, a container moved into 3 has to change
    // its owner, which the newOwner field of the request reports.
    a_.task(1).CopyOwnerToChild = true;
    // Selected as 6, 5 on purpose: the order in the request has to come from the tree, not from
    // the selection.
    a_.select({ 6, 5 });
    a_.drag().DropContainers(a_.form.tvCtrlTasks, a_.form.tvCtrlTasks, a_.pos(3));
    // Read before the move, since the reload that follows builds the tree anew and the moved
    // containers then come first under 3.
    const int32_t firstChildOrder = a_.node(3)->FirstChild()->Record()->Order;
    const std::vector<int32_t> order = a_.inTreeOrder({ 5, 6 });
    ASSERT_TRUE(a_.drag().MoveInto());
    const auto sent = RequestsOf(8, 16);
    ASSERT_EQ(sent.size(), 1u);
    const auto move = peer::DecodeMoveContainers(sent[0]);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->srcPrjNo, 1);
    EXPECT_EQ(move->targetPrjNo, 1);
    // The owner of container 1, the nearest that copies it.
    EXPECT_TRUE(move->newOwner);
    EXPECT_EQ(move->targetNumbers, "0|1|3|");
    EXPECT_EQ(move->targetAddress, "Apollo\\Container 1\\Container 3\\");
    EXPECT_EQ(move->parentNo, 3);
    // The higher order is shown first, so one more than the present first child puts the moved
    // containers at the top. If that child had order 7, the request would carry 8.
    EXPECT_EQ(move->order, firstChildOrder + 1);
    // In tree order, they go last first.
    ASSERT_EQ(move->containers.size(), 2u);
    const int32_t last = order[1];
    EXPECT_EQ(move->containers[0].no, last);
    EXPECT_EQ(move->containers[0].namePath,
        "Apollo\\Container 2\\Container " + std::to_string(last) + "\\");
    EXPECT_EQ(move->containers[0].numberPath, "0|2|" + std::to_string(last) + "|");
    EXPECT_EQ(move->containers[1].no, order[0]);
    // The reload shows the containers under their new parent.
    EXPECT_EQ(RequestsOf(8, 2).size(), 2u);
    EXPECT_EQ(a_.parentOf(5), 3);
    EXPECT_EQ(a_.parentOf(6), 3);
}

// The server sends Apollo's top containers lowest order first. "Sub" onto Apollo put the
// moved container below the first one shown, not first; and (in the table above) "Up"
// onto the container shown right below the moved one, its own place, moved it.
TEST_F(NetTaskDragTest, SubPutsTheContainerFirstAmongThoseShown) {
    const peer::ProjectInfo sent = peer::SampleApolloInfo();
    // The number must be one of the sample's containers; the search result is used without a
    // check.
    const auto orderOf = [&sent](int32_t no) {
        const auto it = std::find_if(sent.tasks.begin(), sent.tasks.end(),
            [no](const peer::ContainerSpec& t) { return t.no == no; });
        return it->order;
    };
    ASSERT_LT(orderOf(1), orderOf(2)) << "the fixture's top containers come lowest first";
    const auto shownChildren = [this](int32_t parent) {
        std::vector<int32_t> numbers;
        for (TTaskViewNode* n = a_.shown(parent)->FirstChild(); n; n = n->NextSibling()) {
            numbers.push_back(n->Record()->No);
        }
        return numbers;
    };
    // Container 1 has the lower order and comes first from the server, yet 2 is displayed above
    // it. "First" therefore has to mean the highest order.
    ASSERT_EQ(shownChildren(0), (std::vector<int32_t> { 2, 1 }));
    a_.select({ 5 });
    a_.drag().DropContainers(a_.form.tvCtrlTasks, a_.form.tvCtrlTasks, a_.pos(0));
    ASSERT_TRUE(a_.drag().popTaskMove->isVisible());
    a_.drag().popTaskMove->hide();
    a_.drag().miMoveSub->trigger();
    EXPECT_EQ(BoxCount(), 0u);
    ASSERT_EQ(RequestsOf(8, 16).size(), 1u);
    const auto move = peer::DecodeMoveContainers(RequestsOf(8, 16)[0]);
    ASSERT_TRUE(move);
    // One above container 2, which is displayed on top, gives the order 5, 2, 1. One above
    // container 1, the first the server sends, would not be sure to put 5 ahead of 2.
    EXPECT_EQ(move->order, orderOf(2) + 1);
    EXPECT_EQ(shownChildren(0), (std::vector<int32_t> { 5, 2, 1 }));
}

TEST_F(NetTaskDragTest, FailedMovesShowTheirBoxesAndReloadNothing) {
    struct Case {
        int8_t status;
        std::string box;
        peer::Fault fault = peer::Fault::None;
    };
    // Each status leads to its own text. The last case answers with status 1 but breaks the
    // connection inside the body, so a good status alone must not count as a completed move.
    const Case cases[] = {
        { -41,
            "Fail \"Move Container\"\r\nParent Container does not exist!\r\n\r\nPlease Reload "
            "Container Tree" },
        { -34, "Login Error" },
        { -7, "Fail \"Move Container\"" },
        { 1, "Fail \"Move Container\"", peer::Fault::CloseInBody },
    };
    for (const Case& c : cases) {
        peer_.SetReply(
            8, 16, { peer::Step::Reply(peer::ReplyPacket(8, 16, c.status, "ok"), c.fault) });
        // The move did not happen, so the tree on screen still holds and the number of loads must
        // stay as it is here.
        const std::size_t loads = RequestsOf(8, 2).size();
        a_.select({ 5 });
        a_.drag().DropContainers(a_.form.tvCtrlTasks, a_.form.tvCtrlTasks, a_.pos(4));
        a_.drag().popTaskMove->hide();
        EXPECT_FALSE(a_.drag().MoveInto());
        EXPECT_EQ(LastBox(), c.box);
        EXPECT_EQ(RequestsOf(8, 2).size(), loads);
        // The detail window has to be released on the failing paths too, or it would stay blocked
        // after the box is closed.
        EXPECT_FALSE(a_.detail.busy);
    }
}

TEST_F(NetTaskDragTest, TooLongTargetPathIsRefusedBeforeAnythingIsSent) {
    // The target path becomes "Apollo\Container 1\" with 19 characters, the 250 of the name and a
    // closing backslash: 270 in all.
    a_.task(3).Name = std::string(250, 'x');
    a_.select({ 5 });
    a_.drag().DropContainers(a_.form.tvCtrlTasks, a_.form.tvCtrlTasks, a_.pos(3));
    a_.drag().popTaskMove->hide();
    EXPECT_FALSE(a_.drag().MoveInto());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the refusal.
    EXPECT_EQ(LastBox().rfind(CannotMove, 0), 0u);
    EXPECT_TRUE(RequestsOf(8, 16).empty());
}

TEST_F(NetTaskDragTest, MoveBetweenWindowsReloadsBothAndFreesTheSource) {
    DragWindow b;
    ASSERT_TRUE(b.open());
    // Taken after the second window has opened, so its own load is not counted among the reloads.
    const std::size_t loads = RequestsOf(8, 2).size();
    // Drops what opening the window wrote, so that the first two entries below belong to the move.
    b.detail.ClearJournal();
    b.select({ 12 });
    // The first view is the target and the second the source: container 12 goes from b onto 4 in
    // a_. The position is therefore one of a_.
    a_.drag().DropContainers(a_.form.tvCtrlTasks, b.form.tvCtrlTasks, a_.pos(4));
    a_.drag().popTaskMove->hide();
    ASSERT_TRUE(a_.drag().MoveAbove());
    EXPECT_EQ(RequestsOf(8, 2).size(), loads + 2);
    // Container 4 lies under 1, so a place above 4 is a place under 1. Both windows show the same
    // project and must agree after their reloads.
    EXPECT_EQ(a_.parentOf(12), 1);
    EXPECT_EQ(b.parentOf(12), 1);
    const auto journal = b.detail.Journal();
    ASSERT_GE(journal.size(), 2u);
    // Pending chart changes of the source window are saved before its panels are switched off for
    // the move.
    EXPECT_EQ(journal[0], "GanttSavePending");
    EXPECT_EQ(journal[1], "DisablePanels");
    EXPECT_FALSE(b.detail.busy);

    // A failed move still reloads the source.
    peer_.SetReply(8, 16, { peer::Step::Reply(peer::ReplyPacket(8, 16, -7, "")) });
    b.select({ 11 });
    a_.drag().DropContainers(a_.form.tvCtrlTasks, b.form.tvCtrlTasks, a_.pos(4));
    a_.drag().popTaskMove->hide();
    EXPECT_FALSE(a_.drag().MoveInto());
    // Two loads from the first move and one from this one: the target has nothing new to show and
    // is not loaded again.
    EXPECT_EQ(RequestsOf(8, 2).size(), loads + 3);
    EXPECT_FALSE(b.detail.busy);
}

// Containers of one main project keep distinct numbers wherever they move: after Apollo's
// highest moved into its sub-project, a copy pasted in Apollo takes a number of its own.
TEST_F(NetTaskDragTest, AContainerMovedIntoTheSubProjectKeepsItsNumberItsOwn) {
    DragWindow lander;
    ASSERT_TRUE(lander.open(2000, peer::sample::LanderPrjNo));
    // Stays at -1 until a container with a number above 0 turns up. The visitor returns true while
    // it is negative, which ends the walk at the first hit.
    int32_t target = -1;
    lander.form.TreeProc->DisplayedTree().Tree().ForEach([&target](TTaskViewNode* n) {
        // The first container below the project's own root.
        target = n->Record() && n->Record()->No > 0 ? n->Record()->No : -1;
        return target < 0;
    });
    ASSERT_GT(target, 0);
    // The highest number is the telling one. Once it has left Apollo, the highest left there plus
    // one is that same number again, which the sub-project's window now holds.
    constexpr int32_t highest = peer::sample::ApolloLastTaskNo;
    a_.select({ highest });
    lander.drag().DropContainers(lander.form.tvCtrlTasks, a_.form.tvCtrlTasks, lander.pos(target));
    lander.drag().popTaskMove->hide();
    ASSERT_TRUE(lander.drag().MoveInto()) << LastBox();
    ASSERT_TRUE(lander.node(highest));
    ASSERT_FALSE(a_.node(highest));

    a_.select({ highest - 1 });
    a_.drag().CopyToClipboard(TTaskClipBoard::ckContainersCopied);
    a_.select({ 3 });
    a_.drag().PasteCopy(TTaskDragProc::ppSub);
    ASSERT_EQ(Adds().size(), 1u) << LastBox();
    // Counts each number over the full trees of both windows. The roots are left out, as numbers
    // above 0 alone are counted.
    std::map<int32_t, int> seen;
    for (DragWindow* w : { &a_, &lander }) {
        w->form.TreeProc->FullTree().ForEach([&seen](TTaskFullNode* n) {
            if (n->Record() && n->Record()->No > 0) {
                ++seen[n->Record()->No];
            }
            return true;
        });
    }
    for (const auto& [no, times] : seen) {
        EXPECT_EQ(times, 1) << "container " << no;
    }
}

TEST_F(NetTaskDragTest, MoveUpAndDownStayAmongSiblingsOfOneParent) {
    peer_.SetReply(8, 16, { peer::Step::Reply(peer::ReplyPacket(8, 16, 1, "")) });
    TTaskViewNode* first = a_.shown(1)->FirstChild();
    TTaskViewNode* second = first->NextSibling();
    const int32_t upper = first->Record()->No;
    const int32_t lower = second->Record()->No;
    // Read before the first move, because the nodes may not outlive a reload.
    const int32_t upperOrder = first->Record()->Order;
    a_.select({ lower });
    a_.drag().MoveUp();
    a_.select({ upper });
    a_.drag().MoveDown();
    const auto sent = RequestsOf(8, 16);
    ASSERT_EQ(sent.size(), 2u);
    const auto up = peer::DecodeMoveContainers(sent[0]);
    const auto down = peer::DecodeMoveContainers(sent[1]);
    ASSERT_TRUE(up && down);
    EXPECT_EQ(up->parentNo, 1);
    // "Up" takes the order of the sibling above plus one, which puts the container just over it
    // while the parent stays 1.
    EXPECT_EQ(up->order, upperOrder + 1);
    ASSERT_EQ(up->containers.size(), 1u);
    EXPECT_EQ(up->containers[0].no, lower);
    EXPECT_EQ(down->containers[0].no, upper);

    // Picked subtrees of different parents side by side: neither moves.
    a_.form.TreeProc->BuildMiniTree(std::vector<int32_t> { 7, 14 });
    a_.form.FilterProc->Apply();
    ASSERT_TRUE(a_.shown(7) && a_.shown(14));
    ASSERT_EQ(a_.shown(7)->Parent(), nullptr);
    ASSERT_EQ(a_.shown(14)->Parent(), nullptr);
    for (int32_t no : { 7, 14 }) {
        a_.select({ no });
        a_.drag().MoveUp();
        a_.drag().MoveDown();
    }
    // Still the two requests from the first half, so the four calls in the loop sent nothing.
    EXPECT_EQ(RequestsOf(8, 16).size(), 2u);
}

TEST_F(NetTaskDragTest, CutAndCopyKeepWhatTheRightsAllow) {
    // Cutting needs the delete right. Containers 3 and 6 lose it and 5 keeps it, so of the three
    // selected just 5 reaches the clipboard.
    const std::string noDelete = SetRight(std::string(AllRights), trID, false);
    a_.task(3).SetRights(noDelete);
    a_.task(6).SetRights(noDelete);
    a_.select({ 3, 5, 6 });
    a_.drag().CopyToClipboard(TTaskClipBoard::ckContainersCut);
    // The first refused in tree order is named.
    const int32_t firstRefused = a_.inTreeOrder({ 3, 6 })[0];
    EXPECT_EQ(boxes_.Boxes().back().caption, "Warning");
    EXPECT_EQ(LastBox(),
        "You don't have read or delete permission for \"Container " + std::to_string(firstRefused)
            + "\" and 1 more containers");
    EXPECT_EQ(TaskClipBoard->Root()->ChildCount(), 1);
    EXPECT_EQ(TaskClipBoard->First()->Reference, a_.node(5));
    EXPECT_FALSE(TaskClipBoard->IsLocked());

    // A parent and its child copied: one item with one child; 5 stands apart.
    const std::size_t before = BoxCount();
    a_.select({ 1, 5, 3 });
    a_.drag().CopyToClipboard(TTaskClipBoard::ckContainersCopied);
    EXPECT_EQ(BoxCount(), before);
    ASSERT_EQ(TaskClipBoard->Root()->ChildCount(), 2);
    TTaskClipItem* one = TaskClipBoard->First();
    TTaskClipItem* five = one->NextItem();
    // The top items follow the tree, where 5 may come before 1, so the two are told apart by the
    // node they refer to.
    if (one->Reference != a_.node(1)) {
        std::swap(one, five);
    }
    EXPECT_EQ(one->Reference, a_.node(1));
    ASSERT_EQ(one->ChildCount(), 1);
    EXPECT_EQ(one->FirstItem()->Reference, a_.node(3));
    EXPECT_EQ(five->Reference, a_.node(5));
    EXPECT_FALSE(five->HasChildren());

    // A locked clipboard is not refilled.
    TaskClipBoard->Lock();
    a_.select({ 7 });
    a_.drag().CopyToClipboard(TTaskClipBoard::ckContainersCopied);
    EXPECT_EQ(LastBox(), "The Clipboard is locked by the other process, please try later");
    EXPECT_EQ(TaskClipBoard->Root()->ChildCount(), 2);
    // The clipboard is global, so a lock left on would outlast this test.
    TaskClipBoard->Unlock();
}

TEST_F(NetTaskDragTest, CopiesOfUsersWhoMayNotChangeOwnersAreTheirOwn) {
    ClientConfig->CanChangeOwners = false;
    // Gives container 5 a foreign group as owner, so that alice in the add requests can only come
    // from the paste and not from the record.
    a_.task(5).OwnerNo = 9;
    a_.task(5).OwnerID = "devs";
    a_.task(5).OwnerIsGroup = true;
    // Without GR the entries stay behind.
    a_.task(3).SetRights(SetRight(std::string(AllRights), trGR, false));
    // Makes sure that container 3 has entries to lose; without any, an empty save would prove
    // nothing.
    ASSERT_GT(a_.task(3).Permissions.Count(), 0);
    a_.select({ 3, 5 });
    a_.drag().CopyToClipboard(TTaskClipBoard::ckContainersCopied);
    a_.select({ 4 });
    a_.drag().PasteCopy(TTaskDragProc::ppSub);
    const auto adds = Adds();
    ASSERT_EQ(adds.size(), 2u);
    for (const auto& add : adds) {
        EXPECT_EQ(add.container.ownerNo, peer::sample::AliceNo);
        EXPECT_EQ(add.container.ownerId, "alice");
        EXPECT_FALSE(add.container.ownerIsGroup);
    }
    ASSERT_EQ(a_.detail.saves.size(), 2u);
    // A save is sent for each copy, even one without entries. Which of the two belongs to
    // container 3 depends on the tree order, so either may be the empty one.
    EXPECT_TRUE(a_.detail.saves[0].rights.empty() || a_.detail.saves[1].rights.empty());
}

TEST_F(NetTaskDragTest, PastedCopiesTakeTheOrderChainOfTheirPosition) {
    a_.select({ 3, 5 });
    a_.drag().CopyToClipboard(TTaskClipBoard::ckContainersCopied);
    const std::vector<int32_t> clipOrder = a_.inTreeOrder({ 3, 5 });
    const int32_t targetOrder = a_.task(10).Order;
    struct Case {
        uint8_t position;
        std::vector<uint16_t> positions;
        int32_t parentNo;
        bool chained; // the second takes the first's order from the reply
    };
    // Items are sent last first. For "down" the last item goes below the target (1) and the next
    // one above the item just made (0), so both end below the target in their old order. For "sub"
    // both go into the target itself with order 0, and nothing is chained.
    const Case cases[] = {
        { TTaskDragProc::ppUp, { 0, 0 }, 4, true },
        { TTaskDragProc::ppDown, { 1, 0 }, 4, true },
        { TTaskDragProc::ppSub, { 2, 2 }, 10, false },
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.position));
        // The reply gives an order 100 above the one asked for. If the target has order 7, the
        // first request carries 7 and the second must carry 107; one that used the target's order
        // again would show 7.
        peer_.SetResponder(8, 4, [](const peer::Packet& request) {
            const auto add = peer::DecodeAddContainer(request);
            const int32_t order = add ? add->container.order + 100 : 0;
            return peer::Script { peer::Step::Reply(
                peer::ReplyTo(request, 1, peer::AddContainerReply(500 + order % 50, order))) };
        });
        a_.select({ 10 });
        const int32_t before = a_.task(10).Order;
        // The scripted replies add nothing to the peer's project, so the reload after each paste
        // leaves the target's order as it was.
        ASSERT_EQ(before, targetOrder);
        a_.drag().PasteCopy(c.position);
        const auto adds = Adds();
        ASSERT_EQ(adds.size(), seen + 2);
        // Named by the place on the clipboard: last is the clipboard's last item, though its
        // request is sent first.
        const auto& last = adds[seen];
        const auto& first = adds[seen + 1];
        seen += 2;
        // The last item goes first.
        EXPECT_EQ(last.container.name, "Container " + std::to_string(clipOrder[1]));
        EXPECT_EQ(first.container.name, "Container " + std::to_string(clipOrder[0]));
        EXPECT_EQ(last.position, c.positions[0]);
        EXPECT_EQ(first.position, c.positions[1]);
        EXPECT_EQ(last.container.parentNo, c.parentNo);
        EXPECT_EQ(first.container.parentNo, c.parentNo);
        if (c.chained) {
            EXPECT_EQ(last.container.order, targetOrder);
            EXPECT_EQ(first.container.order, targetOrder + 100);
            EXPECT_EQ(last.address, "Apollo\\Container 1\\Container 4\\");
            EXPECT_EQ(last.numberPath, "0|1|4|");
        } else {
            EXPECT_EQ(last.container.order, 0);
            EXPECT_EQ(first.container.order, 0);
            // As a sub-container the copy gets a path that ends in the target 10; beside the
            // target it ended in the parent 4.
            EXPECT_EQ(last.numberPath, "0|1|4|10|");
        }
        EXPECT_TRUE(last.prjView);
        EXPECT_EQ(last.prjNo, 1);
        EXPECT_EQ(last.mainPrjNo, 1);
        // Copies can be pasted again.
        EXPECT_FALSE(TaskClipBoard->IsEmpty());
    }
}

TEST_F(NetTaskDragTest, ChildCopiesLandUnderTheNewParentWithCappedEntries) {
    // Container 3 carries bob's entry (IR and IP); 7 lies below it.
    a_.select({ 3, 7 });
    a_.drag().CopyToClipboard(TTaskClipBoard::ckContainersCopied);
    // The new parent lacks IR, so of bob's two rights just IP may be left on the copy.
    const std::string parentRights = SetRight(std::string(AllRights), trIR, false);
    a_.task(4).SetRights(parentRights);
    a_.select({ 4 });
    a_.drag().PasteCopy(TTaskDragProc::ppSub);
    const auto adds = Adds();
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0].container.name, "Container 3");
    EXPECT_EQ(adds[0].container.parentNo, 4);
    EXPECT_EQ(adds[1].container.name, "Container 7");
    // A reference to the live list, so the size checked further down includes later saves, whereas
    // adds is a copy made at this point.
    const auto& saves = a_.detail.saves;
    ASSERT_EQ(saves.size(), 2u);
    // The number the peer gave to the copy of 3. The copy of 7 can be sent only once it is known,
    // since its parent number and path contain it.
    const int32_t newParent = saves[0].taskNo;
    EXPECT_EQ(adds[1].container.parentNo, newParent);
    EXPECT_EQ(adds[1].address, "Apollo\\Container 1\\Container 4\\Container 3\\");
    EXPECT_EQ(adds[1].numberPath, "0|1|4|" + std::to_string(newParent) + "|");
    ASSERT_EQ(saves[0].rights.size(), 1u);
    EXPECT_EQ(saves[0].rights[0], AndRights("000000000000000000100010", parentRights));
    // The entry has to belong to the new container, not to container 3 from which it was copied.
    EXPECT_EQ(saves[0].owners[0], newParent);
    // The reload shows the copies where they went.
    ASSERT_NE(a_.node(newParent), nullptr);
    EXPECT_EQ(a_.parentOf(newParent), 4);
    EXPECT_EQ(a_.parentOf(saves[1].taskNo), newParent);

    // A parent without GR gets no entries; one without the create right nothing at all.
    const std::size_t adding = Adds().size();
    a_.task(9).SetRights(SetRight(std::string(AllRights), trGR, false));
    a_.select({ 9 });
    a_.drag().PasteCopy(TTaskDragProc::ppSub);
    // The copies are still made without GR on the parent; the unchanged count of saves shows that
    // their entries were not sent.
    EXPECT_EQ(Adds().size(), adding + 2);
    EXPECT_EQ(saves.size(), 2u);
    a_.task(9).SetRights(SetRight(std::string(AllRights), trTC, false));
    a_.select({ 9 });
    a_.drag().PasteCopy(TTaskDragProc::ppSub);
    EXPECT_EQ(LastBox(), "You don't have a Create Permission(Container 9)");
    EXPECT_EQ(Adds().size(), adding + 2);
}

TEST_F(NetTaskDragTest, FailureMidPasteKeepsWhatWasMadeAndReloads) {
    a_.select({ 3, 5, 6 });
    a_.drag().CopyToClipboard(TTaskClipBoard::ckContainersCopied);
    // The steps answer the requests in turn: the first add succeeds with number 90, the second is
    // refused with -35.
    peer_.SetReply(8, 4,
        { peer::Step::Reply(peer::ReplyPacket(8, 4, 1, peer::AddContainerReply(90, 5))),
            peer::Step::Reply(peer::ReplyPacket(8, 4, -35, "")) });
    const std::size_t loads = RequestsOf(8, 2).size();
    a_.select({ 10 });
    a_.drag().PasteCopy(TTaskDragProc::ppUp);
    // Three items were on the clipboard, but the paste stops at the refusal and the third is not
    // sent.
    EXPECT_EQ(RequestsOf(8, 4).size(), 2u);
    EXPECT_EQ(LastBox(), "The Project is not enabled\nPlease contact the system administrator");
    // One container was made before the failure, so the tree has to be loaded again to show it.
    EXPECT_EQ(RequestsOf(8, 2).size(), loads + 1);
    EXPECT_EQ(TaskClipBoard->Root()->ChildCount(), 3);
}

TEST_F(NetTaskDragTest, AddContainerFailuresShowTheirBoxes) {
    struct Case {
        std::vector<peer::Step> reply;
        std::string box;
    };
    const std::vector<Case> cases {
        { { peer::Step::Reply(peer::ReplyPacket(8, 4, -41, "")) },
            "Fail adding new Container\r\nParent Container does not exist!\r\n\r\nPlease "
            "Reload Container Tree" },
        { { peer::Step::Reply(peer::ReplyPacket(8, 4, -34, "")) }, "Login Error" },
        { { peer::Step::Reply(peer::ReplyPacket(8, 4, -3, "")) }, "Fail adding new Container" },
        // Status 1 without the new number.
        { { peer::Step::Reply(peer::ReplyPacket(8, 4, 1, "")) }, "Fail adding new Container" },
        { { peer::Step::Reply(peer::ReplyPacket(8, 4, 1, peer::AddContainerReply(3, 1)),
              peer::Fault::CloseInBody) },
            "Fail adding new Container" },
    };
    // One copy serves the whole table, since a paste that fails leaves the clipboard filled.
    a_.select({ 5 });
    a_.drag().CopyToClipboard(TTaskClipBoard::ckContainersCopied);
    for (const Case& c : cases) {
        peer_.SetReply(8, 4, c.reply);
        a_.select({ 10 });
        const std::size_t before = BoxCount();
        a_.drag().PasteCopy(TTaskDragProc::ppSub);
        EXPECT_EQ(BoxCount(), before + 1);
        EXPECT_EQ(LastBox(), c.box);
        // Entries are saved under the number of the new container. Without a usable number there
        // is nothing to save them to.
        EXPECT_TRUE(a_.detail.saves.empty());
    }
}

TEST_F(NetTaskDragTest, PastedCutsMoveWithinTheirMainProjectOnly) {
    a_.select({ 5, 6 });
    a_.drag().CopyToClipboard(TTaskClipBoard::ckContainersCut);
    // As if cut in a window of another main project.
    TaskClipBoard->Project.MainPrjNo = 4;
    a_.select({ 3 });
    a_.drag().PasteCut(TTaskDragProc::ppSub);
    EXPECT_EQ(LastBox(), "Can not move Containers between differnt projects.");
    EXPECT_TRUE(RequestsOf(8, 16).empty());
    // Copies may go there.
    TaskClipBoard->Kind = TTaskClipBoard::ckContainersCopied;
    a_.drag().PasteCopy(TTaskDragProc::ppSub);
    // The contents are unchanged and only the kind differs, so the project check applies to cuts
    // and not to copies.
    EXPECT_EQ(RequestsOf(8, 4).size(), 2u);

    // Cut again in this project: the paste moves them and empties the clipboard.
    a_.select({ 5, 6 });
    a_.drag().CopyToClipboard(TTaskClipBoard::ckContainersCut);
    const int32_t last = a_.inTreeOrder({ 5, 6 })[1];
    a_.select({ 3 });
    a_.drag().PasteCut(TTaskDragProc::ppSub);
    const auto moves = RequestsOf(8, 16);
    ASSERT_EQ(moves.size(), 1u);
    const auto move = peer::DecodeMoveContainers(moves[0]);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->parentNo, 3);
    ASSERT_EQ(move->containers.size(), 2u);
    EXPECT_EQ(move->containers[0].no, last);
    // A cut can be pasted once, because its containers have moved; copies stay on the clipboard
    // for another paste.
    EXPECT_TRUE(TaskClipBoard->IsEmpty());
    EXPECT_EQ(a_.parentOf(5), 3);
}

TEST_F(NetTaskDragTest, ClipboardOutlivesItsSourceSafely) {
    // Cut, the source reloads: nothing is left to paste.
    a_.select({ 5 });
    a_.drag().CopyToClipboard(TTaskClipBoard::ckContainersCut);
    // A cut refers to nodes of the source tree. The reload replaces those nodes, so the paste
    // below must find nothing and send nothing.
    ASSERT_EQ(a_.form.ReloadTasks(nullptr, -1), 0);
    a_.select({ 3 });
    a_.drag().PasteCut(TTaskDragProc::ppSub);
    EXPECT_TRUE(RequestsOf(8, 16).empty());

    // Copy, the source window goes: the copies paste from their records.
    {
        DragWindow b;
        ASSERT_TRUE(b.open());
        b.select({ 6 });
        b.drag().CopyToClipboard(TTaskClipBoard::ckContainersCopied);
    }
    ASSERT_FALSE(TaskClipBoard->IsEmpty());
    // The window went at the end of the block and its nodes with it. The item has dropped its
    // reference and pastes from the record it kept, which is why the name still reaches the
    // request.
    EXPECT_EQ(TaskClipBoard->First()->Reference, nullptr);
    a_.select({ 3 });
    a_.drag().PasteCopy(TTaskDragProc::ppSub);
    const auto adds = Adds();
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].container.name, "Container 6");
    EXPECT_EQ(adds[0].container.parentNo, 3);
}

} // namespace

namespace {

// Sends the key press straight to the widget, so the window needs neither focus nor to be in
// front.
void PressCtrl(QWidget* target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QApplication::sendEvent(target, &press);
}

} // namespace

TEST_F(NetTaskDragTest, CtrlKeysCopyCutAndPasteAsSubContainers) {
    a_.select({ 5 });
    PressCtrl(a_.form.tvCtrlTasks, Qt::Key_C);
    ASSERT_FALSE(TaskClipBoard->IsEmpty());
    EXPECT_EQ(TaskClipBoard->Kind, TTaskClipBoard::ckContainersCopied);
    a_.select({ 10 });
    PressCtrl(a_.form.tvCtrlTasks, Qt::Key_V);
    const auto adds = Adds();
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].position, TTaskDragProc::ppSub);
    EXPECT_EQ(adds[0].container.parentNo, 10) << "Ctrl+V goes below the current container";

    // The cut replaces the copy of 5 that was still on the clipboard, both in kind and in content.
    a_.select({ 7 });
    PressCtrl(a_.form.tvCtrlTasks, Qt::Key_X);
    EXPECT_EQ(TaskClipBoard->Kind, TTaskClipBoard::ckContainersCut);
    EXPECT_EQ(TaskClipBoard->First()->Reference, a_.node(7));
}

TEST_F(NetTaskDragTest, ContainerMenuOffersWhatTheClipboardHolds) {
    TfrmTaskControl& f = a_.form;
    struct Case {
        const char* name;
        int kind; // -1: empty
        bool paste;
        bool positions;
        bool fromLog;
    } cases[] = {
        { "empty", -1, false, false, false },
        { "cut containers", TTaskClipBoard::ckContainersCut, true, true, false },
        { "copied containers", TTaskClipBoard::ckContainersCopied, true, true, false },
        { "cut logs", TTaskClipBoard::ckLogsCut, true, false, true },
        { "copied logs", TTaskClipBoard::ckLogsCopied, true, false, true },
    };
    a_.select({ 5 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before the kind is set, so that nothing from the previous case stays behind.
        TaskClipBoard->Clear();
        if (c.kind >= 0) {
            TaskClipBoard->Kind = static_cast<uint8_t>(c.kind);
            // One item without a node or record is enough to make the clipboard count as filled;
            // the menu looks at the kind and at whether there is anything.
            TaskClipBoard->Root()->AddChild(std::make_unique<TTaskClipItem>(nullptr, nullptr));
        }
        // Sets up the items for the container without opening the menu, so their state can be read
        // directly.
        f.PrepareTaskPopup(a_.shown(5));
        EXPECT_TRUE(f.piTaskPaste->menuAction()->isVisible());
        EXPECT_EQ(f.piTaskPaste->menuAction()->isEnabled(), c.paste);
        for (QAction* a : { f.piTaskPasteUp, f.piTaskPasteDown, f.piTaskPasteSub }) {
            EXPECT_EQ(a->isEnabled(), c.positions) << a->text().toStdString();
        }
        EXPECT_EQ(f.piPasteCreateTask->isEnabled(), c.fromLog);
        EXPECT_TRUE(f.piTaskCut->isVisible());
        EXPECT_TRUE(f.piMoveUp->isVisible());
    }
    // The log kinds paste nothing as containers.
    const std::size_t before = RequestsOf(8, 4).size();
    // A disabled action ignores trigger(), so it is enabled by hand to reach the handler. The
    // clipboard still holds the copied logs of the last case, and the handler itself must turn
    // them down.
    f.piTaskPasteSub->setEnabled(true);
    f.piTaskPasteSub->trigger();
    EXPECT_EQ(RequestsOf(8, 4).size(), before);

    a_.select({ 5, 6 });
    f.PrepareTaskPopup(a_.shown(5));
    // Up and Down move a single container among its siblings, so they are hidden when two are
    // selected.
    EXPECT_FALSE(f.piMoveUp->isVisible());
    EXPECT_FALSE(f.piMoveDown->isVisible());
}

// bob reads Apollo but may not create, delete or manage in it: the container menu offers
// none of the commands that would refuse him, where alice gets them all.
TEST_F(NetTaskDragTest, ContainerMenuEnablesEachCommandByTheRightsItNeeds) {
    DragWindow b;
    // The identity has to be set before the window opens and loads the project. a_ keeps the
    // fixture's login, alice.
    b.form.SetLoginIdentity({ peer::sample::BobNo, false, {} });
    ASSERT_TRUE(b.open());
    TaskClipBoard->Kind = TTaskClipBoard::ckContainersCopied;
    TaskClipBoard->Root()->AddChild(std::make_unique<TTaskClipItem>(nullptr, nullptr));
    for (DragWindow* w : { &a_, &b }) {
        const bool alice = w == &a_;
        SCOPED_TRACE(alice ? "alice" : "bob");
        TfrmTaskControl& f = w->form;
        // Moving and placing depend on the order sort. With another one the items could be off for
        // alice too, and the comparison would say nothing about rights.
        ASSERT_TRUE(f.FilterProc->IsOrderSort());
        w->select({ 3 });
        f.PrepareTaskPopup(w->shown(3));
        for (QAction* a : { f.piTaskCut, f.piTaskCopy, f.piReorderSubTasks->menuAction(),
                 f.piTaskPasteUp, f.piTaskPasteDown, f.piTaskPasteSub, f.piClearChanges }) {
            EXPECT_EQ(a->isEnabled(), alice) << a->text().toStdString();
        }
        // One of its two siblings' places is free to move to.
        EXPECT_EQ(f.piMoveUp->isEnabled() || f.piMoveDown->isEnabled(), alice);
        // Offered or not, the items are there.
        EXPECT_TRUE(f.piTaskCut->isVisible());
        // The paste submenu opens for bob as well, since the clipboard is filled; the three places
        // inside it are what his rights switch off.
        EXPECT_TRUE(f.piTaskPaste->menuAction()->isEnabled());
    }
}

TEST_F(NetTaskDragTest, CopyNameGivesALineEachWithALinkOnlyWhenAsked) {
    a_.select({ 1, 3 });
    // The plain text is the same both times, with the child indented by two spaces below its
    // parent and no line break at the end. The choice shows in the HTML alone, where container 3
    // of project 1 has a link or has none.
    for (const bool link : { false, true }) {
        SCOPED_TRACE(link);
        (link ? a_.form.piCopyNameWithLink : a_.form.piCopyName)->trigger();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->text(), "Container 1\n  Container 3");
        EXPECT_EQ(data->html().contains("href=\"wqn:\\1.3\""), link);
    }
}
