#pragma once

#include <QTreeWidget>

#include <functional>

class QPainter;

// A report list whose rows its owner paints whole, with the owner's hint for the row under
// the mouse and the position of each left click.
class TUserListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TUserListView(QWidget* parent = nullptr);

    // The row's rectangle spans every column, in viewport coordinates.
    std::function<void(QPainter& painter, const QRect& rect, QTreeWidgetItem* item)> OnDrawItem;
    std::function<QString(QTreeWidgetItem* item)> OnInfoTip;
    // After the view has updated its selection; the point is in viewport coordinates.
    std::function<void(QPoint pos)> OnClick;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    bool viewportEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
