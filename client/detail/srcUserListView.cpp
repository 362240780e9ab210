/*
 * A tree widget used as a flat list, which leaves painting, hints and clicks to its owner through
 * callbacks. Where a callback is not set, Qt's standard behaviour remains. Selection, focus and
 * scrolling stay with Qt, but OnDrawItem replaces the whole painting of a row, its selected look
 * included.
 */
#include "client/detail/srcUserListView.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int MinRowHeight = 20;

// Rows leave room for the 16-pixel images of the name cell whatever the font.
class TRowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the height is raised: a font needing 14 pixels still gets rows of 20, one needing 26
    // keeps 26.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), MinRowHeight));
        return size;
    }
};

} // namespace

TUserListView::TUserListView(QWidget* parent)
    : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // The view measures one row and uses its height for all of them.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setItemDelegate(new TRowHeightDelegate(this));
}

void TUserListView::drawRow(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QTreeWidgetItem* item = itemFromIndex(index);
    if (!OnDrawItem || !item) {
        QTreeWidget::drawRow(painter, option, index);
        return;
    }
    // The painter is shared by all rows, so a pen or clip set by the callback must not carry over
    // to the next one.
    painter->save();
    OnDrawItem(*painter, option.rect, item);
    painter->restore();
}

bool TUserListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && OnInfoTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QTreeWidgetItem* item = itemAt(help->pos());
        const QString hint = item ? OnInfoTip(item) : QString();
        if (hint.isEmpty()) {
            QToolTip::hideText();
        } else {
            // Names are shown as typed, never read as markup.
            QToolTip::showText(
                help->globalPos(), "<qt>" + hint.toHtmlEscaped() + "</qt>", viewport());
        }
        // The event counts as handled even without a hint, so Qt does not show a tooltip of its
        // own.
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

void TUserListView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    // The point is where the button was released, not pressed. A double click releases twice and
    // so calls OnClick twice.
    if (event->button() == Qt::LeftButton && OnClick) {
        OnClick(event->position().toPoint());
    }
}
