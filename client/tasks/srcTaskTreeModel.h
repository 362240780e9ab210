#pragma once

#include "client/tasks/srcTaskTreeNodes.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <array>
#include <functional>

// The model through which a view shows the mini-tree or the displayed tree. The model owns
// its node tree; every change goes through it, on the GUI thread only (checked), so a view
// never sees a node the model did not announce. Bulk changes run inside the update bracket
// and reach the view as one reset.
class TTaskTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        StateIndexRole = Qt::UserRole + 1,
        NodeRole,
    };
    static constexpr int NoImage = -1;

    // Columns: 1 for the mini-tree, 2 (Name, Owner) for the displayed tree.
    explicit TTaskTreeModel(int columns, QObject* parent = nullptr);
    ~TTaskTreeModel() override;

    // Read-only access; changes go through the calls below.
    const TTaskViewTree& Tree() const { return tree_; }
    TTaskViewNode* FirstRoot() const { return tree_.FirstRoot(); }

    // Nested: the view hears one reset at the outermost end.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return updateDepth_ > 0; }
    // Inside the bracket only: the tree to change freely.
    TTaskViewTree& EditTree();

    TTaskViewNode* AddNode(TTaskViewNode* parent, TTaskInfo* record, int stateIndex, bool first);
    void DeleteNode(TTaskViewNode* node);
    void Clear();
    // Sorts every level by a stable merge sort; views keep their expanded rows and selection.
    void SortAll(const std::function<int(TTaskViewNode*, TTaskViewNode*)>& compare);
    // The node's marks or record changed: its row is repainted.
    void NodeChanged(TTaskViewNode* node);
    void AllNodesChanged();

    QModelIndex IndexOf(const TTaskViewNode* node, int column = 0) const;
    static TTaskViewNode* NodeOf(const QModelIndex& index);

    // Header images: -1 none; otherwise an index into the header image source.
    void SetHeaderImage(int section, int image);
    int HeaderImage(int section) const;
    void SetHeaderImageSource(std::function<QIcon(int)> source);
    // "Name" and "Owner" unless a view names its columns otherwise.
    void SetHeaderCaptions(const QString& first, const QString& second) {
        captions_ = { first, second };
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void requireGuiThread() const;
    TTaskViewNode* nodeAt(const QModelIndex& parent) const;

    TTaskViewTree tree_;
    int columns_;
    int updateDepth_ = 0;
    std::array<int, 2> headerImages_ { NoImage, NoImage };
    std::function<QIcon(int)> headerImageSource_;
    std::array<QString, 2> captions_ { QStringLiteral("Name"), QStringLiteral("Owner") };
};
