#include "client/favourites/srcFavouriteDraw.h"

#include "client/favourites/srcFavouriteProc.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/OwnerDraw.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTreeWidget>

namespace {

constexpr QColor RootBrush(248, 126, 54);

template <class Item> const Item* ItemAt(QAbstractItemView* view, const QModelIndex& index) {
    auto* tree = static_cast<QTreeWidget*>(view);
    return dynamic_cast<const Item*>(tree->itemFromIndex(index));
}

// A band from the view's left edge to its right, as high as the row.
QRect BandOf(const QStyleOptionViewItem& option, const QAbstractItemView* view) {
    return QRect(0, option.rect.top(), view->viewport()->width(), option.rect.height());
}

bool IsSelected(const QStyleOptionViewItem& option) {
    return option.state.testFlag(QStyle::State_Selected);
}

} // namespace

TFavouriteRootDelegate::TFavouriteRootDelegate(
    const plat::ImageList& images, QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , images_(images)
    , view_(view) { }

void TFavouriteRootDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TFavouriteItem* item = ItemAt<TFavouriteItem>(view_, index);
    if (item == nullptr || item->Level() != flRoot) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    QRect band = BandOf(option, view_);
    // Two pixels less high than an image, centred in the row.
    band.setTop(band.top() + (band.height() - (images_.Height() - 2)) / 2);
    band.setHeight(images_.Height() - 2);
    QFont bold = view_->font();
    bold.setBold(true);
    painter->setFont(bold);
    const QColor fontColor = view_->palette().color(QPalette::Text);
    plat::SetHighlightColors(
        *painter, IsSelected(option), IsSelected(option), fontColor, RootBrush);
    painter->fillRect(band, painter->brush());
    const QRect row = option.rect;
    images_.Draw(*painter, 2, row.top() + (row.height() - images_.Height()) / 2, fiRoot);
    const int textLeft = std::max(row.left(), 2 + images_.Width() + 4);
    painter->drawText(QRect(textLeft, row.top(), band.right() - textLeft, row.height()),
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, item->text(0));
    painter->restore();
}

TMyContainerDelegate::TMyContainerDelegate(
    const plat::ImageList& taskIcons, const plat::ImageList& overlays, QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , taskIcons_(taskIcons)
    , overlays_(overlays)
    , view_(view) { }

void TMyContainerDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TMyContainerItem* row = ItemAt<TMyContainerItem>(view_, index);
    if (row == nullptr) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const TTeamTask& task = row->Task();
    painter->save();
    const QRect band = BandOf(option, view_);
    const QPalette& palette = view_->palette();
    if (IsSelected(option)) {
        plat::SetHighlightColors(
            *painter, true, true, palette.color(QPalette::Text), palette.color(QPalette::Base));
    } else {
        painter->setPen(palette.color(QPalette::Text));
        painter->setBrush(palette.color(QPalette::Base));
    }
    painter->fillRect(band, painter->brush());
    const int iconTop = band.top() + (band.height() - taskIcons_.Height()) / 2;
    taskIcons_.Draw(*painter, 2, iconTop, task.Status);
    if (task.LogExpirationDays > 0) {
        overlays_.Draw(*painter, 2, iconTop, 0);
    }
    int x = 2 + taskIcons_.Width() + 3;
    if (!task.ClassID.empty()) {
        QFont classFont(QStringLiteral("Microsoft Sans Serif"), view_->font().pointSize());
        classFont.setBold(true);
        painter->setFont(classFont);
        const QString classText = plat::AnsiCodec::ToUnicode(task.ClassID) + QLatin1Char(' ');
        painter->drawText(QRect(x, band.top(), band.right() - x, band.height()),
            Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, classText);
        x += QFontMetrics(classFont).horizontalAdvance(classText);
    }
    QFont font = view_->font();
    font.setBold(row->State() == 0);
    painter->setFont(font);
    painter->drawText(QRect(x, band.top(), std::max(0, band.right() - x), band.height()),
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        plat::AnsiCodec::ToUnicode(task.GetCaptionWithVersion()));
    painter->restore();
}
