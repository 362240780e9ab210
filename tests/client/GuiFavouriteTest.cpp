/*
 * Feeds change check replies to a TFavouriteProc that works on real Qt tree widgets and a fake
 * window, then checks what the user would see or what the window was asked to do. A typical test
 * fills a Push, lets the fixture's Answer encode it and hand it to the reply handler, and reads
 * the outcome from the trees, the icons or the fake's recorded alerts and calls. The proc
 * remembers the time of the last answer, so the order of Answer calls within a test decides which
 * changes count as new. The proc is built on first use, which lets a test set up the config and
 * the window beforehand.
 */
#include "client/favourites/srcFavouriteProc.h"
#include "client/session/srcClientConfig.h"
#include "foundation/CmdPacket.h"
#include "platform/ui/TaskIcons.h"
#include "tests/client/ChangeCheckFixtures.h"
#include "tests/client/FakeFavouriteWindow.h"

#include <gtest/gtest.h>

#include <QTextDocument>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

using namespace changecheck;

namespace {

class Favourites : public ::testing::Test {
protected:
    // The sizes are fixed because some tests work with pixels: the hint test probes x 295 and y
    // 395, both just inside the tree's 300 by 400.
    Favourites() {
        tree.resize(300, 400);
        history.resize(300, 200);
        myTasks.resize(300, 200);
    }

    // Builds the proc on the first call and returns that same one afterwards. Resetting proc_
    // makes the next call build a fresh one over the same widgets, window and config, which the
    // alert test does for each of its cases.
    TFavouriteProc& Proc() {
        if (!proc_) {
            proc_ = std::make_unique<TFavouriteProc>(
                TFavouriteControls { &tree, &history, &myTasks, &taskIcons }, window, config);
        }
        return *proc_;
    }

    // Plays the server's part without a connection: the encoded push becomes the packet's
    // parameter stream and the handler is called directly, so its effects are there when this
    // returns.
    void Answer(const Push& push) {
        TCmdPacket packet(3, 11);
        packet.GetParams().Stream().SetBytes(PushBytes(push));
        Proc().HandleChangeCheckReply(packet);
    }

    // "text/image" of the tree in order, children indented by two spaces per level.
    std::vector<std::string> Outline() const {
        std::vector<std::string> lines;
        // The lambda calls itself, so it needs a named type; with auto it could not be used inside
        // its own initializer.
        const std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* parent,
                                                                    int depth) {
            for (int i = 0; i < parent->childCount(); ++i) {
                QTreeWidgetItem* item = parent->child(i);
                lines.push_back(std::string(size_t(depth) * 2, ' ') + item->text(0).toStdString());
                walk(item, depth + 1);
            }
        };
        // The invisible root is the parent of the top-level items, so these get depth 0 and no
        // indent, and a change under a link under a group gets six spaces.
        walk(tree.invisibleRootItem(), 0);
        return lines;
    }

    // Lists the icon index of the change nodes from top to bottom, so that one comparison covers
    // both their order and their seen or new marks.
    std::vector<int> ChangeImages() const {
        std::vector<int> images;
        // The iterator takes only a non-const widget; nothing is modified through it.
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) {
            // The cast is unchecked and holds because the nodes of this tree are TFavouriteItem
            // objects. The history tree would not do here, as one test puts a plain item into it.
            if (static_cast<TFavouriteItem*>(*it)->Level() == flChange) {
                images.push_back(ImageOf(*it));
            }
        }
        return images;
    }

    // Works back from an item's icon to its index by comparing the 16 by 16 pixels with the images
    // of the main list in turn. The first match wins, and -1 means that no image looks like it.
    int ImageOf(QTreeWidgetItem* item) const {
        const QImage shown = item->icon(0).pixmap(16, 16).toImage();
        for (int i = 0; i < Proc_().MainImages().Count(); ++i) {
            if (Proc_().MainImages().Pixmap(i).toImage() == shown) {
                return i;
            }
        }
        return -1;
    }
    // The const helpers cannot call Proc(), which may have to create the object. This one does not
    // check for null, so Proc() or Answer must have run before ImageOf or ChangeImages is used.
    const TFavouriteProc& Proc_() const { return *proc_; }

    QTreeWidget tree;
    QTreeWidget history;
    QTreeWidget myTasks;
    plat::ImageList taskIcons = plat::MakeTaskIconList();
    // Records alerts, calls, sent text and message boxes for the tests to read. Its views and its
    // flags, such as opensProjects, are set by the tests to decide what the proc meets.
    FakeFavouriteWindow window;
    TClientConfig config;
    // Declared last and so destroyed first, while the widgets, icons, window and config it was
    // built with still exist.
    std::unique_ptr<TFavouriteProc> proc_;
};

// A link of kind 1, a container, in project 1 and group 4. Tests that use it therefore send a
// group numbered 4; a link whose group is not in the set ends up at the top level, as "Orphan"
// does. Its own number is 30 + taskNo, so container 3 gets link 33.
Link Watched(int32_t taskNo, const std::string& name, std::vector<Change> changes) {
    Link link { 30 + taskNo, 4, 1, taskNo, 1, name, true, false };
    link.changes = std::move(changes);
    return link;
}

// A change in project 1. The path text is built from the number, "0|3|" for container 3, and the
// time is written as digits from year to second, so that one ending in 090000 appears in the tree
// as 09:00.
Change ChangeAt(int32_t taskNo, const std::string& name, const std::string& time) {
    return { 1, taskNo, name, "0|" + std::to_string(taskNo) + "|", time };
}

} // namespace

TEST_F(Favourites, TheAnswerBuildsTheTreeInItsOrder) {
    Push push;
    push.pub = SetBytes({ { 1, "Shared" } }, { { 11, 1, 1, 0, 2, "Scans" } });
    // Groups, links and changes are all sent out of order. Numbers within names sort by value, so
    // "Group 9" comes before "Group 10", and changes sort by time with the oldest first. "Orphan"
    // names group 99, which is not sent, and so lands after the own root.
    push.my = SetBytes({ { 5, "Zeta" }, { 4, "Group 10" }, { 6, "Group 9" } },
        { Watched(3, "Sketch",
              { ChangeAt(3, "Sketch", "20261214100000"), ChangeAt(3, "Sketch", "20261214090000") }),
            { 40, 4, 1, 8, 1, "Link 10" }, { 41, 4, 1, 9, 1, "Link 9" },
            { 42, 99, 1, 10, 1, "Orphan" } });
    Answer(push);
    EXPECT_EQ(Outline(),
        (std::vector<std::string> { "Public Project Favourites", "  Shared", "    Scans",
            "My Project Favourites", "  Group 9", "  Group 10", "    Link 9", "    Link 10",
            "    Sketch", "      [Mon 09:00] Sketch", "      [Mon 10:00] Sketch", "  Zeta", "Orphan" }));
    // Top-level item 1 is the own root, since the public root comes first here. Its child 1 is
    // "Group 10", opened because a link in it has changes.
    EXPECT_TRUE(tree.topLevelItem(1)->child(1)->isExpanded());
    // The five links all lie in project 1, yet the number is listed once.
    EXPECT_EQ(Proc().GetLinkedProjectNumbers(), "1");
}

// A default Push has no groups at all, and the public root is then left out. That is why the tests
// without public groups reach the own root as topLevelItem(0) and not as 1.
TEST_F(Favourites, AnEmptyPublicSetLeavesOnlyTheOwnRoot) {
    Answer({});
    EXPECT_EQ(Outline(), std::vector<std::string> { "My Project Favourites" });
}

TEST_F(Favourites, ChangesAfterTheLastAnswerAreNew) {
    Push first;
    first.now = "20261214100000";
    Answer(first);
    Push second;
    // The first answer's time is the limit for these three. Only a strictly later change is new:
    // 09:00:00 and 10:00:00 are seen against a limit of 10:00:00, while 10:00:01 is new.
    second.my = SetBytes({ { 4, "Mine" } },
        { Watched(3, "Sketch",
            { ChangeAt(3, "Before", "20261214090000"), ChangeAt(3, "Equal", "20261214100000"),
                ChangeAt(4, "Later", "20261214100001") }) });
    Answer(second);
    EXPECT_EQ(ChangeImages(), (std::vector<int> { fiSeenChange, fiSeenChange, fiNewChange }));
    // The second push leaves its time at the default, the value expected here, so the limit has
    // moved on from the first answer's.
    EXPECT_EQ(Proc().LastNow(), *plat::ParseDateText("20261215100000"));
}

TEST_F(Favourites, AlertsTellOfNewChanges) {
    // Here asked goes into the reply's RES flag, as for a check the user started, and alertOption
    // into the config. The alerts are "title|text" in the order shown, with an empty title where
    // nothing stands before the bar.
    struct Case {
        const char* what;
        bool asked;
        bool alertOption;
        std::vector<Change> changes;
        std::vector<Container> containers;
        std::vector<std::string> alerts;
    };
    // 35 characters, of which the alert shows the first 25 followed by "...".
    const std::string longName = "A container with a rather long name";
    const Change c1 = ChangeAt(3, longName, "20261214090000");
    const Change c2 = ChangeAt(3, "Other", "20261214091000");
    // The fifth value marks a container as read, so this one never counts towards a "Coordinate"
    // alert. The two below leave it at its default and do count.
    const Container read { 1, 3, "Read", 1, true };
    const Container fresh { 1, 4, "Fresh", 2 };
    const Container fresh2 { 1, 5, "Fresh too", 3 };
    // Two rules cross here. Turning the option off silences timed checks but not asked ones, and
    // "no new changes" is told only to a user who asked. One find is given by name, several by
    // their number, and the alert for changes comes before the one for containers.
    const Case cases[] = {
        { "one change", false, true, { c1 }, {},
            { "Favourites|\"A container with a rather...\"\nhas new Changes" } },
        { "several", false, true, { c1, c2 }, {},
            { "Favourites|There are 2 new Changes\r\nunder Favourite Containers" } },
        { "asked, nothing new", true, false, {}, { read }, { "|There are no new changes" } },
        { "timed, nothing new", false, true, {}, { read }, {} },
        { "option off", false, false, { c1 }, { fresh }, {} },
        { "option off but asked", true, false, { c1, c2 }, { fresh, fresh2 },
            { "Favourites|There are 2 new Changes\r\nunder Favourite Containers",
                "Coordinate|My 2 Containers\r\nhave new Changes" } },
        { "one container", false, true, {}, { read, fresh },
            { "Coordinate|\"Fresh\"\nhas new Changes" } },
    };
    for (const Case& c : cases) {
        // Without a fresh proc the time of the previous case's answer would turn the same changes
        // into seen ones, and "several", which uses c1 again, would raise nothing.
        proc_.reset();
        window.alerts.clear();
        config.FavouriteAlert = c.alertOption;
        Push push;
        push.res = c.asked;
        // The link is called "Sketch" in each case, so the long name in the first alert can only
        // come from the change.
        push.my = SetBytes({ { 4, "Mine" } }, { Watched(3, "Sketch", c.changes) });
        push.myTasks = c.containers;
        Answer(push);
        std::vector<std::string> shown;
        for (const ShownAlert& a : window.alerts) {
            shown.push_back((a.title + "|" + a.text).toStdString());
        }
        EXPECT_EQ(shown, c.alerts) << c.what;
    }
}

TEST_F(Favourites, ClickingAnAlertOpensWhatChanged) {
    window.views.push_back(std::make_unique<FakeDetailView>(2));
    window.views[0]->prjNo = 1;
    window.views[0]->tasks = { 3, 4 };
    // Loaded at 09:30, between the change of 09:00 and the container's time of 10:00. The first
    // click therefore finds the view up to date, and the second has to reload it before going to
    // the container.
    window.views[0]->tasksLoaded = *plat::ParseDateText("20261214093000");
    Push push;
    push.my = SetBytes(
        { { 4, "Mine" } }, { Watched(3, "Sketch", { ChangeAt(3, "Sketch", "20261214090000") }) });
    push.myTasks = { { 1, 4, "Fresh", 1, false, "20261214100000" } };
    Answer(push);
    // An assertion that stops the test, because the lines below index both alerts: 0 is for the
    // change, 1 for the container.
    ASSERT_EQ(window.alerts.size(), 2u);
    // The answer itself has already made the new change current, before any click.
    EXPECT_EQ(tree.currentItem()->text(0), "[Mon 09:00] Sketch");
    // A later answer rebuilt the tree: the click finds the change again.
    Answer(push);
    // This alert dates from the first answer, whose nodes are gone by now, so its handler must
    // look the change up again and not hold on to an item.
    window.alerts[0].click(nullptr);
    EXPECT_EQ(tree.currentItem()->text(0), "[Mon 09:00] Sketch");
    EXPECT_EQ(window.views[0]->calls, (std::vector<std::string> { "goto 3", "logs tab" }))
        << "loaded after the change: no reload";

    window.views[0]->calls.clear();
    window.alerts[1].click(nullptr);
    EXPECT_EQ(
        window.views[0]->calls, (std::vector<std::string> { "reload", "goto 4", "logs tab" }));
    // Opening from the alert also marks the row as read: state 0 is unread, 1 is read.
    EXPECT_EQ(static_cast<TMyContainerItem*>(myTasks.topLevelItem(0))->State(), 1);
}

TEST_F(Favourites, OpenContainerFindsOrOpensTheProjectWindow) {
    window.views.push_back(std::make_unique<FakeDetailView>(1)); // a search window
    window.views.push_back(std::make_unique<FakeDetailView>(2));
    window.views[1]->prjNo = 2;
    // Neither view fits: one is a search window and the other shows project 2. So a project window
    // is opened, which the fake adds as a third view.
    EXPECT_TRUE(Proc().OpenContainer(1, 5, false, false, 0));
    EXPECT_EQ(window.calls, std::vector<std::string> { "open 1 5" });
    window.calls.clear();
    // The same request now finds the view from the call before and only brings it forward.
    EXPECT_TRUE(Proc().OpenContainer(1, 5, false, false, 0));
    EXPECT_EQ(window.calls, std::vector<std::string> { "show 1" });
    EXPECT_FALSE(Proc().OpenContainer(1, 6, false, false, 0)) << "not in the project";
    // View 2 is the one opened above. The jump to container 6 was tried there, and its failure is
    // what the call returns.
    EXPECT_EQ(window.views[2]->calls.back(), "goto 6");
    window.calls.clear();
    window.opensProjects = false;
    // With true as third argument the existing view of project 1 is passed over and a new one is
    // asked for. The fake refuses to open it, so the result is false.
    EXPECT_FALSE(Proc().OpenContainer(1, 5, true, false, 0));
    EXPECT_EQ(window.calls, std::vector<std::string> { "open 1 5" });
}

TEST_F(Favourites, OpeningANodeFollowsItsKind) {
    Push push;
    push.my = SetBytes({ { 4, "Mine" } },
        { { 40, 4, 1, 0, 2, "Scans" }, { 41, 4, 1, 0, 0, "Nothing" },
            Watched(3, "Sketch", { ChangeAt(3, "Sketch", "20261214090000") }) });
    Answer(push);
    QTreeWidgetItem* group = tree.topLevelItem(0)->child(0);
    ASSERT_EQ(group->childCount(), 3);
    // Clears the record first, so that each result holds just the calls of that one click. The
    // link is given by its place under the group, which is the sorted order and not the order
    // sent.
    const auto open = [&](int link, bool newWindow) {
        window.calls.clear();
        Proc().OpenNode(static_cast<TFavouriteItem*>(group->child(link)), newWindow);
        return window.calls;
    };
    // In name order: "Nothing" (kind 0), "Scans" (a directory), "Sketch" (a container).
    EXPECT_EQ(open(0, false), std::vector<std::string> { "address " })
        << "kind 0: the empty address";
    EXPECT_EQ(
        open(1, true), std::vector<std::string> { "address wqr:\\1.P1\\Apollo\\Scans\\ new" });
    EXPECT_EQ(open(2, false), std::vector<std::string> { "open 1 3" });
    window.calls.clear();
    // A change opens the container it belongs to, here 3. Project 1 already has a view from the
    // call before, so a second "open" shows that true was honoured.
    Proc().OpenNode(static_cast<TFavouriteItem*>(group->child(2)->child(0)), true);
    EXPECT_EQ(window.calls, std::vector<std::string> { "open 1 3" }) << "a new window is asked";
}

TEST_F(Favourites, MyContainersShowTheFirstInOrder) {
    config.MyTaskCnt = 5;
    Push push;
    // The fourth value is the place in the list, and 0 means none: such containers follow the
    // numbered ones, ordered by name. With room for five, "six" and both unnumbered ones drop out.
    push.myTasks = { { 1, 1, "none b", 0 }, { 1, 2, "five", 5 }, { 1, 3, "one", 1, true },
        { 1, 4, "none a", 0 }, { 1, 5, "three", 3 }, { 1, 6, "two", 2 }, { 1, 7, "four", 4 },
        { 1, 8, "six", 6 } };
    Answer(push);
    std::vector<std::string> rows;
    for (int i = 0; i < myTasks.topLevelItemCount(); ++i) {
        auto* row = static_cast<TMyContainerItem*>(myTasks.topLevelItem(i));
        rows.push_back(row->Task().Name + (row->State() == 0 ? " bold" : ""));
    }
    EXPECT_EQ(rows,
        (std::vector<std::string> { "one", "two bold", "three bold", "four bold", "five bold" }));

    // A new count from the options applies at once, without a new check; a row kept keeps
    // the read state it has now.
    static_cast<TMyContainerItem*>(myTasks.topLevelItem(1))->SetState(1);
    // The steps build on each other. Growing from 2 to 7 brings rows back while "two" keeps its
    // read state, and 100 simply shows all eight. The count of 0 removes every row, so at 3 "two"
    // returns unread, as the answer had it.
    struct Case {
        int32_t count;
        std::vector<std::string> names;
    } cases[] = {
        { 2, { "one", "two" } },
        { 7, { "one", "two", "three bold", "four bold", "five bold", "six bold", "none a bold" } },
        { 100, { "one", "two", "three bold", "four bold", "five bold", "six bold", "none a bold",
                   "none b bold" } },
        { 0, {} },
        { 3, { "one", "two bold", "three bold" } },
    };
    for (const Case& c : cases) {
        config.MyTaskCnt = c.count;
        Proc().ApplyMyTasksCount();
        rows.clear();
        for (int i = 0; i < myTasks.topLevelItemCount(); ++i) {
            auto* row = static_cast<TMyContainerItem*>(myTasks.topLevelItem(i));
            rows.push_back(row->Task().Name + (row->State() == 0 ? " bold" : ""));
        }
        EXPECT_EQ(rows, c.names) << c.count;
    }
}

TEST_F(Favourites, ReadLogsMoveTheChangesToTheHistory) {
    // An entry from before, to show that the moved changes are put above it.
    history.addTopLevelItem(new QTreeWidgetItem(QStringList { "older" }));
    Push push;
    // All three changes hang under the link to container 3, but the middle one belongs to
    // container 4. Reading the logs of 3 goes by the change's own container, so "Sub" stays in the
    // tree.
    push.my = SetBytes({ { 4, "Mine" } },
        { Watched(3, "Sketch",
            { ChangeAt(3, "Sketch", "20261214090000"), ChangeAt(4, "Sub", "20261214091000"),
                ChangeAt(3, "Sketch", "20261214092000") }) });
    push.myTasks = { { 1, 3, "Sketch", 1 } };
    Answer(push);
    Proc().MarkContainerChangesRead(1, 3);
    EXPECT_EQ(Outline(),
        (std::vector<std::string> {
            "My Project Favourites", "  Mine", "    Sketch", "      [Mon 09:10] Sub" }));
    ASSERT_EQ(history.topLevelItemCount(), 3);
    // Newest first, the reverse of the order in the tree.
    EXPECT_EQ(history.topLevelItem(0)->text(1), "Mon 09:20");
    EXPECT_EQ(history.topLevelItem(1)->text(1), "Mon 09:00");
    EXPECT_EQ(history.topLevelItem(2)->text(0), "older");
    EXPECT_EQ(ImageOf(history.topLevelItem(0)), fiHistory);
    // The same call also marks the row of container 3 in the other list as read.
    EXPECT_EQ(static_cast<TMyContainerItem*>(myTasks.topLevelItem(0))->State(), 1);
    // The info tip is the hint, as plain text.
    EXPECT_EQ(history.topLevelItem(0)->toolTip(0),
        Qt::convertFromPlainText("Name : Sketch\r\nHierarchy : Apollo\\Sketch\\\r\nChanged : "
                                 "14/Dec/26 09:20:00\r\n\r\n(Double Click to Open)",
            Qt::WhiteSpacePre));

    // The rows on both sides of one that stays are selected, so removing the first must not shift
    // which row goes next.
    history.topLevelItem(0)->setSelected(true);
    history.topLevelItem(2)->setSelected(true);
    Proc().DeleteSelectedChangeHistory();
    ASSERT_EQ(history.topLevelItemCount(), 1);
    EXPECT_EQ(history.topLevelItem(0)->text(1), "Mon 09:00");
    history.setCurrentItem(history.topLevelItem(0));
    // From here on opening fails, and the failure is reported in one message box.
    window.opensProjects = false;
    Proc().OpenSelectedChangeHistory(false);
    EXPECT_EQ(window.boxes, QStringList { "Error: Not found 48" });
    // The load the user cancelled is no failure to report.
    window.openCancelled = true;
    Proc().OpenSelectedChangeHistory(false);
    // Still the single box from before: the second attempt added none.
    EXPECT_EQ(window.boxes, QStringList { "Error: Not found 48" });
}

TEST_F(Favourites, MarkupInServerNamesStaysText) {
    // Tree text is drawn as it stands, but a Qt tool tip that looks like markup is shown as rich
    // text. So the node must keep the name unchanged, and the tip must hold it escaped.
    const std::string name = "<b>bold</b> & <i>co</i>";
    Push push;
    push.my = SetBytes(
        { { 4, "<h1>Group</h1>" } }, { Watched(3, name, { ChangeAt(3, name, "20261214090000") }) });
    Answer(push);
    Proc().MarkContainerChangesRead(1, 3);
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0), "<h1>Group</h1>");
    const QString tip = history.topLevelItem(0)->toolTip(0);
    EXPECT_TRUE(tip.contains("&lt;b&gt;bold&lt;/b&gt;")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("<b>")) << tip.toStdString();
}

TEST_F(Favourites, TheCounterSendsAfterTheInterval) {
    // The count has to pass the interval, not just reach it: 600 ticks send nothing and the 601st
    // sends.
    config.FavouriteAlertTime = 600;
    for (int tick = 1; tick <= 600; ++tick) {
        Proc().CheckChanges(false);
    }
    EXPECT_TRUE(window.sent.empty());
    Proc().CheckChanges(false);
    ASSERT_EQ(window.sent.size(), 1u);
    // RES is false because the timer and not the user caused this request.
    EXPECT_EQ(window.sent[0], Bool(false, "RES") + Bool(true, "ADMIN") + LStr("21,30", "GRPNO"));
    for (int tick = 1; tick <= 300; ++tick) {
        Proc().CheckChanges(false);
    }
    // Only 300 ticks have gone by, yet a check the user asks for is sent at once.
    Proc().CheckChanges(true);
    ASSERT_EQ(window.sent.size(), 2u);
    EXPECT_EQ(window.sent[1].substr(0, 6), Bool(true, "RES"));
    EXPECT_EQ(Proc().CheckCounter(), 0) << "asking restarts the count";
}

TEST_F(Favourites, ADamagedAnswerIsReplacedWholeByTheNext) {
    Push damaged;
    // Announces 0x7fffffff groups but holds one, number 4 named "Half". Reading has to end with
    // the data and not with the count, and the group that was complete is still shown.
    damaged.my = Int(0x7fffffff, "GRP_CNT") + Int(4) + Str("Half");
    Answer(damaged);
    EXPECT_EQ(Outline(), (std::vector<std::string> { "My Project Favourites", "  Half" }));
    Push good;
    good.my = SetBytes({ { 5, "Whole" } }, {});
    Answer(good);
    EXPECT_EQ(Outline(), (std::vector<std::string> { "My Project Favourites", "  Whole" }));
}

TEST_F(Favourites, MenusFollowTheNodeAndTheList) {
    Push push;
    push.my = SetBytes(
        { { 4, "Mine" } }, { Watched(3, "Sketch", { ChangeAt(3, "Sketch", "20261214090000") }) });
    Answer(push);
    // The path runs from the own root through the group "Mine" and the link "Sketch" to its
    // change. The cases below climb back up it by parent().
    TFavouriteItem* change
        = static_cast<TFavouriteItem*>(tree.topLevelItem(0)->child(0)->child(0)->child(0));
    struct Case {
        TFavouriteItem* node;
        bool open;
        bool deleteChanges;
        bool group;
        bool link;
    };
    // From no node at all, through root, group and link, to the change. Opening works for links
    // and changes alone, and renaming or deleting a group only on the group itself.
    for (const Case& c :
        { Case { nullptr, false, false, false, false },
            Case { static_cast<TFavouriteItem*>(tree.topLevelItem(0)), false, false, false, false },
            Case { static_cast<TFavouriteItem*>(change->parent()->parent()), false, false, true,
                false },
            Case { static_cast<TFavouriteItem*>(change->parent()), true, false, false, true },
            Case { change, true, true, false, false } }) {
        Proc().UpdateFavouriteMenu(c.node);
        EXPECT_FALSE(Proc().piGotoTask->isVisible());
        EXPECT_EQ(Proc().piOpen->isEnabled(), c.open);
        EXPECT_EQ(Proc().piOpenNewTab->isEnabled(), c.open);
        EXPECT_TRUE(Proc().piNewGroup->isEnabled()) << "the tree has nodes";
        EXPECT_EQ(Proc().piRenameGroup->isEnabled(), c.group);
        EXPECT_EQ(Proc().piDeleteGroup->isEnabled(), c.group);
        EXPECT_EQ(Proc().piModifyLink->isEnabled(), c.link);
        EXPECT_EQ(Proc().piDeleteLink->isEnabled(), c.link);
        EXPECT_EQ(Proc().piDeleteChanges->isEnabled(), c.deleteChanges);
        EXPECT_TRUE(Proc().piCheckChanges->isVisible());
    }
    // Both lists share these actions, so switching to the container list has to show piGotoTask
    // and hide the tree's entries. With false the action is visible but disabled.
    Proc().UpdateMyContainersMenu(false);
    EXPECT_TRUE(Proc().piGotoTask->isVisible());
    EXPECT_FALSE(Proc().piGotoTask->isEnabled());
    EXPECT_FALSE(Proc().piOpen->isVisible());
    EXPECT_TRUE(Proc().piCheckChanges->isVisible());

    tree.setCurrentItem(change);
    change->setSelected(true);
    Proc().DeleteSelectedChanges();
    // The link itself remains; just the change under it is gone.
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->child(0)->childCount(), 0);
}

TEST_F(Favourites, RootsAndMyContainersAreDrawnByHand) {
    Push push;
    // Both have the same name and are read, so any difference between the painted rows comes from
    // the values only the second one has.
    push.myTasks
        = { { 1, 3, "Same", 1, true }, { 1, 4, "Same", 2, true, "20261214090000", "DOC", 5 } };
    Answer(push);
    tree.show();
    myTasks.show();
    const auto paint = [](QWidget& view) {
        // Filled with black first, so that pixels the view leaves unpainted have a known colour.
        QImage image(view.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        view.render(&image);
        return image;
    };
    const QImage treeImage = paint(tree);
    // The image covers the whole widget with its frame and header, while item rectangles count
    // from the viewport's corner. Without this offset the samples would be taken from the wrong
    // rows.
    const QPoint offset = tree.viewport()->pos();
    const QRect root = tree.visualItemRect(tree.topLevelItem(0)).translated(offset);
    // Sampled 2 pixels before the right edge, well clear of the caption, where only the root's
    // background shows.
    EXPECT_EQ(treeImage.pixelColor(offset.x() + tree.viewport()->width() - 2, root.center().y()),
        QColor(248, 126, 54));

    const QImage rows = paint(myTasks);
    const QPoint listOffset = myTasks.viewport()->pos();
    const QRect plain = myTasks.visualItemRect(myTasks.topLevelItem(0)).translated(listOffset);
    const QRect marked = myTasks.visualItemRect(myTasks.topLevelItem(1)).translated(listOffset);
    const auto strip = [&](const QRect& row, int from, int to) {
        return rows.copy(QRect(row.left() + from, row.top(), to - from, row.height()));
    };
    // The overlay over the icon, and the class text after it, set the second row apart.
    EXPECT_NE(strip(plain, 2, 18), strip(marked, 2, 18));
    EXPECT_NE(strip(plain, 21, 45), strip(marked, 21, 45));
}

TEST_F(Favourites, SigningOutForgetsEverything) {
    Push push;
    push.my = SetBytes({ { 4, "Mine" } },
        { Watched(3, "Sketch",
            { ChangeAt(3, "Sketch", "20261214090000"), ChangeAt(4, "Sub", "20261214091000") }) });
    push.myTasks = { { 1, 3, "Sketch", 1 } };
    Answer(push);
    // Moves one change to the history, so that all three lists hold something for ClearAll to
    // remove.
    Proc().MarkContainerChangesRead(1, 3);
    Proc().ClearAll();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_EQ(history.topLevelItemCount(), 0);
    EXPECT_EQ(myTasks.topLevelItemCount(), 0);
    EXPECT_EQ(Proc().LastNow(), 0);
    EXPECT_EQ(Proc().GetLinkedProjectNumbers(), "");
    // The next answer's changes are all new again.
    Answer(push);
    // Had the last answer's time survived, both changes would be older than it and come back as
    // seen.
    EXPECT_EQ(ChangeImages(), (std::vector<int> { fiNewChange, fiNewChange }));
}

TEST_F(Favourites, HintsFollowTheTextUnderTheMouseAsPlainText) {
    Push push;
    push.my = SetBytes({ { 4, "<b>Mine</b>" } },
        { Watched(3, "Sketch|1", { ChangeAt(3, "Sketch", "20261214090000") }) });
    Answer(push);
    auto* group = static_cast<TFavouriteItem*>(tree.topLevelItem(0)->child(0));
    auto* link = static_cast<TFavouriteItem*>(group->child(0));
    auto* change = static_cast<TFavouriteItem*>(link->child(0));
    // Makes the expected hint from the source text: a bar becomes a colon and CRLF a plain line
    // feed, so "Sketch|1" reads "Sketch:1".
    const auto shown = [](std::string text) {
        QString hint = QString::fromStdString(text);
        return hint.replace(QLatin1Char('|'), QLatin1Char(':'))
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    // A point in the node's text: past the icon by 8 pixels and halfway down the row.
    const auto onText = [&](QTreeWidgetItem* node) {
        const QRect row = tree.visualItemRect(node);
        return QPoint(row.left() + tree.iconSize().width() + 8, row.center().y());
    };
    struct Case {
        const char* what;
        QPoint at;
        QString hint;
    };
    // The last two points hit no text: x 295 lies to the right of the link's name, and y 395 lies
    // below the last row. Both must clear the hint left by the case before.
    for (const Case& c : {
             Case { "group", onText(group), QStringLiteral("<b>Mine</b>") },
             Case { "link", onText(link), shown(LinkHintText(*link->Link())) },
             Case { "change", onText(change),
                 shown(TFavouriteProc::ChangeHintText(*change->Change()).toStdString()) },
             Case { "beside the text", QPoint(295, onText(link).y()), QString() },
             Case { "no node", QPoint(10, 395), QString() },
         }) {
        SCOPED_TRACE(c.what);
        Proc().FavouriteTreeMouseMove(c.at);
        EXPECT_EQ(Proc().CurrentHint(), c.hint);
        EXPECT_EQ(tree.toolTip().isEmpty(), c.hint.isEmpty());
    }
    Proc().FavouriteTreeMouseMove(onText(link));
    EXPECT_TRUE(Proc().CurrentHint().contains(QStringLiteral("Sketch:1")));
    // CurrentHint keeps the raw text, as the table above shows; only the tool tip made from it is
    // escaped.
    Proc().FavouriteTreeMouseMove(onText(group));
    EXPECT_TRUE(tree.toolTip().contains(QStringLiteral("&lt;b&gt;Mine&lt;/b&gt;")))
        << "markup from other users shows as text";
}
