#pragma once

#include <QStyledItemDelegate>

namespace plat {
class ImageList;
}

// Draws the two roots of the favourites tree as a band across the tree; other nodes as the
// tree does.
class TFavouriteRootDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TFavouriteRootDelegate(const plat::ImageList& images, QAbstractItemView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;

private:
    const plat::ImageList& images_;
    QAbstractItemView* view_;
};

// Draws the rows of My Containers: status icon with the expiry overlay, class text, caption.
class TMyContainerDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TMyContainerDelegate(
        const plat::ImageList& taskIcons, const plat::ImageList& overlays, QAbstractItemView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;

private:
    const plat::ImageList& taskIcons_;
    const plat::ImageList& overlays_;
    QAbstractItemView* view_;
};
