#include "platform/ui/CaptionWidth.h"
#include "platform/ui/TreeAdapter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>
#include <set>
#include <string>

using plat::TreeAdapter;

TEST(GuiTreeAdapter, LinksItemsAndObjectsBothWays) {
    QTreeWidget view;
    TreeAdapter tree(view);
    int a = 0;
    int b = 0;
    int c = 0;
    QTreeWidgetItem* top = tree.addItem(nullptr, &a);
    QTreeWidgetItem* child = tree.addItem(top, &b);
    QTreeWidgetItem* first = tree.addItem(nullptr, &c, true);
    EXPECT_EQ(view.topLevelItem(0), first);
    EXPECT_EQ(TreeAdapter::objectAs<int>(child), &b);
    EXPECT_EQ(tree.item(&b), child);
    EXPECT_EQ(TreeAdapter::object(nullptr), nullptr);

    std::set<void*> visited;
    tree.deleteItem(top, [&](void* object) { visited.insert(object); });
    EXPECT_EQ(visited, (std::set<void*> { &a, &b }));
    EXPECT_EQ(tree.item(&b), nullptr);
    EXPECT_EQ(view.topLevelItemCount(), 1);
    tree.clear();
    EXPECT_EQ(tree.item(&c), nullptr);
    EXPECT_EQ(view.topLevelItemCount(), 0);
}

TEST(GuiTreeAdapter, KeepsCaptionBytesAndImages) {
    QTreeWidget view;
    TreeAdapter tree(view);
    QTreeWidgetItem* item = tree.addItem(nullptr, nullptr);
    TreeAdapter::setText(*item, "Caf\xE9 <b>x</b>");
    EXPECT_EQ(TreeAdapter::text(*item), "Caf\xE9 <b>x</b>");
    EXPECT_EQ(item->text(0), QString::fromUtf8("Café <b>x</b>"));
    EXPECT_EQ(TreeAdapter::image(*item), -1);

    int asked = -1;
    tree.setImageSource([&](int index) {
        asked = index;
        QPixmap pixmap(4, 4);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    });
    TreeAdapter::setImages(*item, 5, 6);
    EXPECT_EQ(TreeAdapter::image(*item), 5);
    EXPECT_EQ(TreeAdapter::selectedImage(*item), 6);
    EXPECT_EQ(asked, 5);
    EXPECT_FALSE(item->icon(0).isNull());
}

TEST(GuiTreeAdapter, SortsEveryLevelAndKeepsExpansion) {
    QTreeWidget view;
    TreeAdapter tree(view);
    // Descending by caption length, so the order is the compare's and not the text's.
    tree.setCompare([](const QTreeWidgetItem& x, const QTreeWidgetItem& y) {
        return static_cast<int>(TreeAdapter::text(y).size())
            - static_cast<int>(TreeAdapter::text(x).size());
    });
    const auto add = [&](QTreeWidgetItem* parent, const char* text) {
        QTreeWidgetItem* item = tree.addItem(parent, nullptr);
        TreeAdapter::setText(*item, text);
        return item;
    };
    QTreeWidgetItem* small = add(nullptr, "a");
    QTreeWidgetItem* large = add(nullptr, "ccc");
    add(small, "x");
    add(small, "yyy");
    small->setExpanded(true);
    std::string expanded;
    tree.setOnExpanded([&](QTreeWidgetItem& item) { expanded += TreeAdapter::text(item); });

    tree.sortAll();
    EXPECT_EQ(view.topLevelItem(0), large);
    EXPECT_EQ(TreeAdapter::text(*small->child(0)), "yyy");
    EXPECT_TRUE(small->isExpanded());
    large->setExpanded(true);
    EXPECT_EQ(expanded, "ccc");
}

TEST(GuiTreeAdapter, EndingTheAdapterEmptiesTheView) {
    QTreeWidget view;
    {
        TreeAdapter tree(view);
        tree.addItem(nullptr, nullptr);
        tree.beginUpdate();
        tree.beginUpdate();
        tree.endUpdate();
        EXPECT_FALSE(view.updatesEnabled());
        tree.endUpdate();
        EXPECT_TRUE(view.updatesEnabled());
    }
    EXPECT_EQ(view.topLevelItemCount(), 0);

    auto gone = std::make_unique<QTreeWidget>();
    TreeAdapter orphan(*gone);
    gone.reset();
    orphan.clear();
    orphan.sortAll();
}

namespace {

// What the viewport paints.
class PaintLog : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
    QRegion painted;
};

// Two expanded groups of 40 one-line rows in a shown view ten and a half rows high.
struct ShownTree {
    ShownTree() {
        view.setUniformRowHeights(true);
        view.setHeaderHidden(true);
        for (int g = 0; g < 2; ++g) {
            QTreeWidgetItem* group = add(nullptr, "Group " + std::to_string(g));
            for (int r = 0; r < 40; ++r) {
                add(group, "Row " + std::to_string(g) + "." + std::to_string(r));
            }
            group->setExpanded(true);
        }
        view.show();
        rowHeight = view.visualItemRect(view.topLevelItem(0)).height();
        view.resize(240, rowHeight * 21 / 2 + 2 * view.frameWidth());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.viewport()->installEventFilter(&log);
    }
    QTreeWidgetItem* add(QTreeWidgetItem* parent, const std::string& text) {
        QTreeWidgetItem* item = tree.addItem(parent, nullptr);
        TreeAdapter::setText(*item, text);
        return item;
    }
    // Paints what is pending, then forgets it.
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        log.painted = QRegion();
    }

    QTreeWidget view;
    TreeAdapter tree { view };
    PaintLog log;
    int rowHeight = 0;
};

} // namespace

// A caption changed in sight is painted; one out of sight paints nothing, and reads right
// once it is in sight.
TEST(GuiTreeAdapter, RepaintsAChangedRowOnlyInSight) {
    using Step = std::function<void(ShownTree&)>;
    const Step none = [](ShownTree&) {};
    // Scrolled by pixels, that many rows and a half down.
    const auto scrolledBy = [](int rows) {
        return [rows](ShownTree& shown) {
            shown.view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            shown.view.verticalScrollBar()->setValue(rows * shown.rowHeight + shown.rowHeight / 2);
        };
    };
    const auto collapsed = [](int group) {
        return [group](ShownTree& shown) { shown.view.topLevelItem(group)->setExpanded(false); };
    };
    const auto rowAddedUnder = [](int group) {
        return [group](ShownTree& shown) { shown.add(shown.view.topLevelItem(group), "Added"); };
    };
    struct Case {
        const char* name;
        int group;
        int row; // -1: the group itself
        Step prepare;
        Step rightBefore; // after the view has painted, right before the change
        bool inSight;
    };
    const Case cases[] = {
        { "top row", 0, -1, none, none, true },
        { "row in the middle", 0, 4, none, none, true },
        { "row cut by the bottom edge", 0, 9, none, none, true },
        { "row cut by the top edge", 0, 0, scrolledBy(1), none, true },
        { "row below the viewport", 0, 30, none, none, false },
        { "row above the viewport", 0, 0, scrolledBy(5), none, false },
        { "row under a collapsed group", 0, 3, collapsed(0), none, false },
        { "row in sight after rows were added out of sight", 0, 4, none, rowAddedUnder(1), true },
        { "row in sight after a row was added under a collapsed group", 0, 4, collapsed(1),
            rowAddedUnder(1), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownTree shown;
        QTreeWidget& view = shown.view;
        QTreeWidgetItem* group = view.topLevelItem(c.group);
        QTreeWidgetItem* item = c.row < 0 ? group : group->child(c.row);
        c.prepare(shown);
        shown.settle();
        c.rightBefore(shown);

        TreeAdapter::setText(*item, "Changed");
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (c.inSight) {
            const QRect rect = view.visualItemRect(item) & view.viewport()->rect();
            ASSERT_FALSE(rect.isEmpty());
            EXPECT_TRUE(shown.log.painted.contains(rect));
        } else {
            EXPECT_TRUE(shown.log.painted.isEmpty());
            group->setExpanded(true);
            view.scrollToItem(item);
            QCoreApplication::processEvents();
            EXPECT_EQ(view.indexAt(view.visualItemRect(item).center()).data().toString(),
                QString("Changed"));
        }
    }
}

// A caption that gets wider is told to the model, so that what is sized to the names (a
// pane as wide as its names) widens; one that gets no wider repaints its row alone. The
// width it is held against is the old caption's in the view's font of now.
TEST(GuiTreeAdapter, TellsTheModelOfACaptionThatGetsWider) {
    struct Case {
        const char* name;
        int pointsBefore;
        const char* before;
        int pointsAfter;
        const char* after;
        bool told;
    };
    const Case cases[] = {
        { "narrower", 10, "A wide caption", 10, "Narrow", false },
        { "wider", 10, "Narrow", 10, "A much wider caption", true },
        { "cut short", 10, "Bob - Away", 10, "Bob", false },
        { "added to", 10, "Bob", 10, "Bob - Away", true },
        { "wider than the old caption in the smaller font now", 40, "ab", 8, "xyzuvw", true },
        { "narrower than the old caption in the larger font now", 8, "xyzuvw", 40, "ab", false },
        { "a count that keeps its digits", 10, "Friends (9/40)", 10, "Friends (8/40)", false },
        { "a count that gains a digit", 10, "Friends (9/40)", 10, "Friends (10/40)", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownTree shown;
        QTreeWidget& view = shown.view;
        QTreeWidgetItem* item = view.topLevelItem(0)->child(2);
        QFont font = view.font();
        font.setPointSize(c.pointsBefore);
        view.setFont(font);
        shown.settle();
        TreeAdapter::setText(*item, c.before);
        shown.settle();
        font.setPointSize(c.pointsAfter);
        view.setFont(font);
        shown.settle();

        int told = 0;
        QObject::connect(view.model(), &QAbstractItemModel::dataChanged, &view, [&] { ++told; });
        TreeAdapter::setText(*item, c.after);
        EXPECT_EQ(told > 0, c.told);
        EXPECT_EQ(item->text(0), QString(c.after));
    }
}

// A caption that changes only in digits keeps its width unmeasured, and only then: a group's
// count going up by one is the most frequent change of a contact tree.
TEST(GuiTreeAdapter, OnlyDigitsInTheSamePlacesKeepACaptionsWidth) {
    const struct {
        const char* before;
        const char* after;
        bool same;
    } cases[] = {
        { "Friends (12/40)", "Friends (13/40)", true },
        { "Friends (12/40)", "Friends (21/04)", true },
        { "Friends (9/40)", "Friends (10/40)", false },
        { "Friends (12/40)", "Friends (1/240)", false },
        { "Friends (12/40)", "Friends (12/40)", true },
        { "Bob", "Rob", false },
        { "Group 1", "Group l", false },
        // A digit of another script has a width of its own.
        { "Group 1", "Group \u0661", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        EXPECT_EQ(
            plat::SameButDigits(QString::fromUtf8(c.before), QString::fromUtf8(c.after)), c.same);
    }
    EXPECT_TRUE(plat::DigitsOfOneWidth(QFont(QStringLiteral("DejaVu Sans Mono"), 10)));
}
