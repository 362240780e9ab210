#include "platform/ui/TreeAdapter.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QTreeWidget>
#include <QTreeWidgetItem>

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
