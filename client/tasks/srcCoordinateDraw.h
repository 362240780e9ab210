#pragma once

#include "client/tasks/srcTaskRowDelegate.h"

#include <functional>

// The rows of the coordination view's two trees: teams and members on their own colours,
// containers with their state image, class id, caption and project.
class TCoordinateRowDelegate : public TTaskRowDelegate {
    Q_OBJECT
public:
    TCoordinateRowDelegate(bool mini, const plat::ImageList& taskIcons,
        const plat::ImageList& overlays, const plat::ImageList& userIcons,
        QAbstractItemView* view);

    // Whether the Logs tab is active; bold unread rows need it.
    std::function<bool()> LogsTabActive;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    void PaintBand(QPainter& painter, const QRect& band, const QModelIndex& index,
        int indent) const override;

private:
    void paintMini(QPainter& p, const QStyleOptionViewItem& option, int column,
        const TTaskViewNode& node, bool current) const;
    void paintTask(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index,
        const TTaskViewNode& node, bool current) const;

    const plat::ImageList& taskIcons_;
    const plat::ImageList& overlays_;
    const plat::ImageList& userIcons_;
    QAbstractItemView* view_;
};

// Row colours of teams and members (record colour values).
constexpr int32_t TeamRowColor = 0x72A6FF;
constexpr int32_t MemberRowColor = 0xC8DDFF;
