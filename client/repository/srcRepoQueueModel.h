#pragma once

#include "client/repository/srcRepoTransQueueItem.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

// The queue list over the queue's rows: "Server", "Local", "Size", "Status",
// "Transferring". The queue changes the rows and tells the model around each change.
class TRepoQueueModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Rows = std::vector<std::unique_ptr<TRepoTransQueueItem>>;
    explicit TRepoQueueModel(const Rows& rows)
        : rows_(rows) { }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void BeginInsert(int first, int last) { beginInsertRows({}, first, last); }
    void EndInsert() { endInsertRows(); }
    void BeginRemove(int first, int last) { beginRemoveRows({}, first, last); }
    void EndRemove() { endRemoveRows(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void RowChanged(int row);
    void RowsChanged() { emit dataChanged(index(0, 0), index(rowCount() - 1, 4)); }
    // The sort mark of the headers 0-3.
    void SetSortMark(int column, bool ascending);

private:
    const Rows& rows_;
    int sortColumn_ = 4;
    bool ascending_ = true;
};

// DrawRepoQueueItem: the "Transferring" column as a status text or, while the row moves,
// a bar of its transferred bytes.
class TRepoQueueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
};

// Role of the model giving a row's progress (0..100) or -1 when it shows a text.
constexpr int RepoQueuePercentRole = Qt::UserRole + 10;
