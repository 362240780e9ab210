#include "platform/ui/TaskPaths.h"
#include "platform/ui/TreeWidgetNodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A plain data tree as workers build it; its roots hang below a hidden holder.
// A container record as the full tree keeps it.
struct TaskRecord {
    std::string Name;
    int No = 0;
    void* FullTreeNode = nullptr;
};

struct DataNode {
    std::string text;
    TaskRecord record;
    DataNode* parent = nullptr;
    std::vector<std::unique_ptr<DataNode>> children;
    bool selected = false;
    bool expanded = false;

    int index() const {
        for (std::size_t i = 0; i < parent->children.size(); ++i) {
            if (parent->children[i].get() == this) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    DataNode* child(int i) const {
        return i >= 0 && i < static_cast<int>(children.size()) ? children[i].get() : nullptr;
    }
};

} // namespace

template <> struct plat::TreeTraits<DataNode> {
    static bool IsHolder(DataNode* n) { return n && !n->parent; }
    static DataNode* Parent(DataNode* n) { return IsHolder(n->parent) ? nullptr : n->parent; }
    static DataNode* FirstChild(DataNode* n) { return n->child(0); }
    static DataNode* LastChild(DataNode* n) { return n->child(int(n->children.size()) - 1); }
    static DataNode* NextSibling(DataNode* n) { return n->parent->child(n->index() + 1); }
    static DataNode* PrevSibling(DataNode* n) { return n->parent->child(n->index() - 1); }
    static std::string Text(DataNode* n) { return n->text; }
    static bool IsSelected(DataNode* n) { return n->selected; }
    static void SetSelected(DataNode* n, bool on) { n->selected = on; }
    static bool IsExpanded(DataNode* n) { return n->expanded; }
    static void SetExpanded(DataNode* n, bool on) { n->expanded = on; }
    static DataNode* FirstRoot(DataNode* holder) { return holder->child(0); }
    static TaskRecord* Record(DataNode* n) { return &n->record; }
};

namespace {

// Design > (Docs > (Plans, Notes), Code); Build > DESIGN; Release.
const std::vector<std::pair<std::string, std::string>> Shape
    = { { "Design", "" }, { "Docs", "Design" }, { "Plans", "Docs" }, { "Notes", "Docs" },
          { "Code", "Design" }, { "Build", "" }, { "DESIGN", "Build" }, { "Release", "" } };

struct DataTree {
    using Node = DataNode;
    DataNode holder;
    std::map<std::string, DataNode*> nodes;

    DataTree() {
        for (const auto& [name, parentName] : Shape) {
            DataNode* parent = parentName.empty() ? &holder : nodes.at(parentName);
            parent->children.push_back(std::make_unique<DataNode>());
            DataNode* n = parent->children.back().get();
            n->text = name;
            n->parent = parent;
            n->record = TaskRecord { name, static_cast<int>(nodes.size()) + 1, n };
            nodes[name] = n;
        }
    }
    DataNode* root() { return &holder; }
    DataNode* operator[](const std::string& name) {
        return name.empty() ? nullptr : nodes.at(name);
    }
};

struct WidgetTree {
    using Node = QTreeWidgetItem;
    QTreeWidget view;
    std::map<std::string, QTreeWidgetItem*> nodes;

    WidgetTree() {
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (const auto& [name, parentName] : Shape) {
            auto* item = parentName.empty() ? new QTreeWidgetItem(&view)
                                            : new QTreeWidgetItem(nodes.at(parentName));
            item->setText(0, QString::fromStdString(name));
            nodes[name] = item;
        }
    }
    QTreeWidget* root() { return &view; }
    QTreeWidgetItem* operator[](const std::string& name) {
        return name.empty() ? nullptr : nodes.at(name);
    }
};

template <class Tree> class GuiTreeHelpers : public ::testing::Test {
protected:
    Tree tree;
    using Node = typename Tree::Node;

    static std::string Str(Node* n) {
        if constexpr (std::is_same_v<Node, QTreeWidgetItem>) {
            return n->text(0).toStdString();
        } else {
            return n->text;
        }
    }
    void Select(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            plat::TreeTraits<Node>::SetSelected(tree[name], true);
        }
    }
    static std::vector<std::string> Names(const TSelNodes<Node>& sel) {
        std::vector<std::string> names;
        for (int i = 0; i < sel.Count(); ++i) {
            names.push_back(Str(sel.GetNode(i)));
        }
        return names;
    }
    std::vector<std::string> Selected() {
        TSelNodes<Node> sel;
        sel.LoadSelected(tree.root());
        return Names(sel);
    }
};

using Trees = ::testing::Types<DataTree, WidgetTree>;
TYPED_TEST_SUITE(GuiTreeHelpers, Trees);

TYPED_TEST(GuiTreeHelpers, NextNodeAfterSubtreeClimbsToTheNextShallowerNode) {
    const std::vector<std::pair<std::string, std::string>> cases
        = { { "Design", "Build" }, { "Docs", "Code" }, { "Plans", "Notes" }, { "Notes", "Code" },
              { "Code", "Build" }, { "DESIGN", "Release" }, { "Release", "" } };
    for (const auto& [from, expected] : cases) {
        EXPECT_EQ(this->tree[expected], NextNodeAfterSubtree(this->tree[from])) << from;
    }
}

TYPED_TEST(GuiTreeHelpers, SubtreeMembershipAndTextLookups) {
    auto& t = this->tree;
    EXPECT_TRUE(IsNodeInSubtree(t["Design"], t["Notes"]));
    EXPECT_TRUE(IsNodeInSubtree(t["Build"], t["Build"]));
    EXPECT_FALSE(IsNodeInSubtree(t["Docs"], t["Code"]));
    EXPECT_FALSE(IsNodeInSubtree(t["Notes"], t["Design"]));
    // Letter case is ignored: "Design" meets "DESIGN" under Build, but not under Design.
    EXPECT_TRUE(HasChildWithText(t["Design"], t["Build"]));
    EXPECT_FALSE(HasChildWithText(t["Design"], t["Design"]));
}

TYPED_TEST(GuiTreeHelpers, NodePathGoesInFrontRootFirst) {
    using Node = typename TypeParam::Node;
    std::vector<Node*> path = { this->tree["Release"] };
    GetNodePath(this->tree["Notes"], path);
    std::vector<Node*> expected
        = { this->tree["Design"], this->tree["Docs"], this->tree["Notes"], this->tree["Release"] };
    EXPECT_EQ(path, expected);
}

TYPED_TEST(GuiTreeHelpers, SelectingDescendantsOfAPartlySelectedSubtree) {
    using T = plat::TreeTraits<typename TypeParam::Node>;
    this->Select({ "Docs", "Notes", "DESIGN" });
    EXPECT_EQ(this->tree["Build"], SelectDescendants(this->tree["Design"]));
    EXPECT_EQ(this->Selected(),
        (std::vector<std::string> { "Docs", "Plans", "Notes", "Code", "DESIGN" }));
    EXPECT_FALSE(T::IsSelected(this->tree["Design"]));

    T::SetSelected(this->tree["Design"], true);
    EXPECT_EQ(this->tree["Build"], DeselectDescendants(this->tree["Design"]));
    EXPECT_EQ(this->Selected(), (std::vector<std::string> { "Design", "DESIGN" }));
}

TYPED_TEST(GuiTreeHelpers, SelectedNodesInTreeOrderThenByLevel) {
    this->Select({ "Notes", "Build", "Docs", "DESIGN", "Design" });
    TSelNodes<typename TypeParam::Node> sel;
    sel.LoadSelected(this->tree.root());
    EXPECT_EQ(this->Names(sel),
        (std::vector<std::string> { "Design", "Docs", "Notes", "Build", "DESIGN" }));
    sel.SortByLevel();
    EXPECT_EQ(this->Names(sel),
        (std::vector<std::string> { "Design", "Build", "Docs", "DESIGN", "Notes" }));
    EXPECT_EQ(nullptr, sel.GetNode(5));
}

TYPED_TEST(GuiTreeHelpers, ExpandingSelectedSubtreesLeavesTheRestAlone) {
    using T = plat::TreeTraits<typename TypeParam::Node>;
    this->Select({ "Design" });
    T::SetExpanded(this->tree["Build"], false);
    ExpandSelectedSubtrees(this->tree["Design"], true);
    EXPECT_TRUE(T::IsExpanded(this->tree["Design"]));
    EXPECT_TRUE(T::IsExpanded(this->tree["Docs"]));
    EXPECT_FALSE(T::IsExpanded(this->tree["Build"]));
}

// The top row that puts a node a third down: counted back over shown rows only.
TYPED_TEST(GuiTreeHelpers, ThirdTopNodeCountsOnlyShownRows) {
    using T = plat::TreeTraits<typename TypeParam::Node>;
    auto& t = this->tree;
    T::SetExpanded(t["Design"], true);
    // Docs is collapsed: Plans and Notes do not count.
    EXPECT_EQ(t["Docs"], ThirdTopNode(t["Build"], 6));
    T::SetExpanded(t["Docs"], true);
    EXPECT_EQ(t["Notes"], ThirdTopNode(t["Build"], 6));
    EXPECT_EQ(t["Design"], ThirdTopNode(t["Release"], 30)); // fewer found: the first node
    EXPECT_EQ(nullptr, ThirdTopNode(t["Release"], 2)); // fewer than 3 rows fit
}

TEST(GuiTreeTaskPaths, NamesAndNumbersFromTheRootDown) {
    DataTree tree;
    const TaskRecord& notes = tree["Notes"]->record;
    EXPECT_EQ("Design\\Docs\\Notes", GetTaskNamePath<DataNode>(notes));
    EXPECT_EQ("1|2|4", GetTaskNumberPath<DataNode>(notes));
    EXPECT_EQ("6", GetTaskNumberPath<DataNode>(tree["Build"]->record));
    EXPECT_EQ("", GetTaskNamePath<DataNode>(TaskRecord {}));
}

class GuiTreeWidgetHelpers : public ::testing::Test {
protected:
    WidgetTree tree;
};

TEST_F(GuiTreeWidgetHelpers, FocusKeepsAMultiSelectionThatHoldsTheNode) {
    tree["Docs"]->setSelected(true);
    tree["Code"]->setSelected(true);
    FocusTreeNode(&tree.view, tree["Code"]);
    EXPECT_EQ(tree["Code"], tree.view.currentItem());
    EXPECT_EQ(2, tree.view.selectedItems().size());

    FocusTreeNode(&tree.view, tree["Build"]);
    EXPECT_EQ(tree["Build"], tree.view.currentItem());
    EXPECT_EQ(QList<QTreeWidgetItem*> { tree["Build"] }, tree.view.selectedItems());
}

TEST(GuiTreeWidgetScroll, ScrollNodeToThirdPutsTheNodeAThirdDown) {
    QTreeWidget view;
    view.setHeaderHidden(true);
    for (int i = 0; i < 60; ++i) {
        auto* item = new QTreeWidgetItem(&view, QStringList { QString::number(i) });
        if (i == 28) {
            for (int c = 0; c < 5; ++c) {
                new QTreeWidgetItem(item, QStringList { QStringLiteral("child") });
            }
        }
    }
    view.show();
    const int rowHeight = view.visualItemRect(view.topLevelItem(0)).height();
    ASSERT_GT(rowHeight, 0);
    view.resize(200, 9 * rowHeight + 2 * view.frameWidth());
    QApplication::processEvents();
    ASSERT_EQ(9, view.viewport()->height() / rowHeight);

    const auto topRow = [&] { return view.itemAt(2, 1)->text(0); };
    ScrollNodeToThird(&view, view.topLevelItem(30));
    EXPECT_EQ(QStringLiteral("27"), topRow()); // 28's collapsed children are skipped
    ScrollNodeToThird(&view, view.topLevelItem(1));
    EXPECT_EQ(QStringLiteral("0"), topRow());
}

} // namespace
