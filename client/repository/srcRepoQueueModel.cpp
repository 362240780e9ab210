#include "client/repository/srcRepoQueueModel.h"

#include "client/repository/srcRepoFileList.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/Unit_Utils.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/ImageList.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>

namespace {

constexpr int ColumnCount = 5;

QString Text(const std::string& s) {
    return plat::AnsiCodec::ToUnicode(s);
}

} // namespace

int TRepoQueueModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TRepoQueueModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TRepoQueueModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TRepoTransQueueItem& item = *rows_[static_cast<size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        switch (column) {
        case 0:
            return Text(item.DisplayPath());
        case 1:
            // Local paths are already the file system's own text.
            return QString::fromStdString(item.LocalPath);
        case 2:
            return Text(FormatByteSize(item.Size.load()));
        case 3:
            return item.Overwrite ? QStringLiteral("Overwrite") : QStringLiteral("Add New");
        default:
            return Text(QueueRowStatusText(item));
        }
    }
    if (role == Qt::DecorationRole && (column == 0 || column == 3)) {
        const int image = column == 0 ? 17 + item.Kind : (item.Overwrite ? 22 : 21);
        return RepoImages().Icon(image);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(
            (column == 2 || column == 4 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    if (role == RepoQueuePercentRole && column == 4) {
        return item.Status() == rtsTransferring
            ? TransferPercent(item.Transferred.load(), item.Size.load())
            : -1;
    }
    return {};
}

QVariant TRepoQueueModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        static const char* const names[ColumnCount]
            = { "Server", "Local", "Size", "Status", "Transferring" };
        return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section])
                                                     : QVariant();
    }
    if (role == Qt::DecorationRole && section == sortColumn_ && section < 4) {
        return RepoImages().Icon(ascending_ ? 11 : 12);
    }
    return {};
}

Qt::ItemFlags TRepoQueueModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
            | Qt::ItemIsDropEnabled
                           : Qt::ItemIsDropEnabled;
}

void TRepoQueueModel::RowChanged(int row) {
    if (row >= 0 && row < rowCount()) {
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
}

void TRepoQueueModel::SetSortMark(int column, bool ascending) {
    sortColumn_ = column;
    ascending_ = ascending;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void TRepoQueueDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int percent = index.data(RepoQueuePercentRole).isValid()
        ? index.data(RepoQueuePercentRole).toInt()
        : -1;
    if (percent < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionProgressBar bar;
    bar.rect = option.rect.adjusted(2, 2, -2, -2);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = percent;
    bar.text = QStringLiteral("%1%").arg(percent);
    bar.textVisible = true;
    bar.state = option.state | QStyle::State_Horizontal;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}
