/*
 * Paints the rows of the coordination view's trees straight from the node behind each index. paint
 * sends containers to paintTask and team or member rows to paintMini, while PaintBand fills a
 * row's indent strip and draws the tree lines there. Teams and members have fixed colours; a
 * container brings its own background and font colour. A drop target takes the drop colours, which
 * win over selection and current row.
 */
#include "client/tasks/srcCoordinateDraw.h"

#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTeams.h"
#include "foundation/MessengerTree.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/ColorValue.h"
#include "platform/ui/OwnerDraw.h"
#include "platform/ui/TreeLines.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>

#include <algorithm>

namespace {

// From x to the cell's right edge; a text cut there ends in "…".
void drawText(QPainter& p, int x, const QRect& cell, const QString& text) {
    const QFontMetrics metrics(p.font());
    // Baseline of a line centred in the cell: with top 0, cell height 20, font height 14 and
    // ascent 11, y is 3 + 11 = 14.
    const int y = cell.top() + (cell.height() - metrics.height()) / 2 + metrics.ascent();
    // right() is the last pixel inside the rect, hence + 1. A wide class id can push x past the
    // edge, and max then gives width 0 instead of a negative one.
    p.drawText(x, y, metrics.elidedText(text, Qt::ElideRight, std::max(cell.right() + 1 - x, 0)));
}

} // namespace

// The image lists are kept by reference and the view by pointer, so they must outlive the
// delegate.
TCoordinateRowDelegate::TCoordinateRowDelegate(bool mini, const plat::ImageList& taskIcons,
    const plat::ImageList& overlays, const plat::ImageList& userIcons, QAbstractItemView* view)
    : TTaskRowDelegate(mini, taskIcons, overlays, view)
    , taskIcons_(taskIcons)
    , overlays_(overlays)
    , userIcons_(userIcons)
    , view_(view) { }

void TCoordinateRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TTaskViewNode* node = TTaskTreeModel::NodeOf(index);
    if (!node || !node->Item) {
        return;
    }
    const bool current = view_ && TTaskTreeModel::NodeOf(view_->currentIndex()) == node;
    // The painters below change pen, brush and font; without save and restore these would leak
    // into the next cell.
    painter->save();
    if (dynamic_cast<const TTeamTask*>(node->Item)) {
        paintTask(*painter, option, index, *node, current);
    } else {
        paintMini(*painter, option, index.column(), *node, current);
    }
    painter->restore();
}

void TCoordinateRowDelegate::PaintBand(
    QPainter& painter, const QRect& band, const QModelIndex& index, int indent) const {
    TTaskViewNode* node = TTaskTreeModel::NodeOf(index);
    if (!node || !node->Item || band.width() <= 0) {
        return;
    }
    const auto* task = dynamic_cast<const TTeamTask*>(node->Item);
    const int32_t color = task ? task->BgColor
        : dynamic_cast<const TTeam*>(node->Item) ? TeamRowColor
                                                 : MemberRowColor;
    painter.fillRect(band, plat::ColorFromValue(color));
    if (node->Level() > 0) {
        // Lines go into the last indent pixels of the band: with right() 59 and indent 20 they
        // cover x 40 to 59. Root rows have none.
        DrawTreeLines(painter, QRect(band.right() + 1 - indent, band.top(), indent, band.height()),
            node, indent);
    }
}

// Team and member rows, in both trees.
void TCoordinateRowDelegate::paintMini(QPainter& p, const QStyleOptionViewItem& option, int column,
    const TTaskViewNode& node, bool current) const {
    const auto* team = dynamic_cast<const TTeam*>(node.Item);
    const auto* member = dynamic_cast<const TTeamMember*>(node.Item);
    const QColor brush = plat::ColorFromValue(team ? TeamRowColor : MemberRowColor);
    const QRect cell = option.rect;
    p.fillRect(cell, brush);
    // The column count tells the trees apart: more than one column means the displayed tree, which
    // gets images and leaves column 1 of these rows plain.
    const bool displayed = view_ && view_->model() && view_->model()->columnCount() > 1;
    if (displayed && column == 1) {
        return;
    }
    QRect text = cell;
    if (displayed) {
        // The displayed tree shows an image left of the text.
        const int width = userIcons_.Width();
        // Image 3 stays for a member without a user or contact. A negative ImageIndex draws
        // nothing, yet the text keeps its indent.
        int image = 3;
        if (team) {
            image = node.Expanded ? 1 : 0;
        } else if (member && member->User && member->User->Contact) {
            image = member->User->Contact->ImageIndex();
        }
        if (image >= 0) {
            userIcons_.Draw(p, cell.left(), cell.top() + (cell.height() - userIcons_.Height()) / 2, image);
        }
        text.setLeft(cell.left() + width + 2);
    }
    if ((DropTarget() == &node)) {
        p.fillRect(text, plat::ColorFromValue(DropTargetBrush));
        p.setPen(plat::ColorFromValue(DropTargetFont));
    } else if (node.Selected || current) {
        plat::SetHighlightColors(p, current, node.Selected, Qt::black, brush);
        p.fillRect(text, p.brush());
    } else {
        p.setPen(Qt::black);
    }
    QString caption;
    if (team) {
        caption = plat::FromAnsi(team->TeamName);
    } else if (member) {
        caption = displayed ? plat::FromAnsi(member->GetCaption())
                            : plat::FromAnsi(member->GetUserId());
    }
    drawText(p, text.left() + 2, text, caption);
}

void TCoordinateRowDelegate::paintTask(QPainter& p, const QStyleOptionViewItem& option,
    const QModelIndex& index, const TTaskViewNode& node, bool current) const {
    const auto& task = static_cast<const TTeamTask&>(*node.Item);
    const QRect cell = option.rect;
    const QColor font = plat::ColorFromValue(task.FontColor);
    const QColor back = plat::ColorFromValue(task.BgColor);
    const bool drop = (DropTarget() == &node);
    // The project column shows a drop but neither selection nor current row. The name is struck
    // out when the container has no permit tree or the tree has no server.
    if (index.column() == 1) {
        p.fillRect(cell, drop ? plat::ColorFromValue(DropTargetBrush) : back);
        DrawDottedVLine(p, cell.left() - 1, cell.top(), cell.bottom());
        QFont f = p.font();
        f.setStrikeOut(!task.PermitTree || !task.PermitTree->HasServer());
        p.setFont(f);
        p.setPen(drop ? plat::ColorFromValue(DropTargetFont) : font);
        drawText(p, cell.left() + 5, cell,
            task.PermitTree ? plat::FromAnsi(task.PermitTree->PrjName) : QString());
        return;
    }
    QFont f = p.font();
    // LogsTabActive is tested before the call because calling an empty std::function throws. Bold
    // marks unread containers whose logs the user can read.
    f.setBold(LogsTabActive && LogsTabActive() && task.CanReadLogs() && !task.Read);
    p.setFont(f);
    const int iconWidth = taskIcons_.Width();
    const QRect iconBox(cell.left(), cell.top(), iconWidth, cell.height());
    p.fillRect(iconBox, back);
    if (task.Virtual) {
        plat::DrawAlignedImageFaded(p, taskIcons_, iconBox, task.Status, 2, 2);
    } else {
        plat::DrawAlignedImage(p, taskIcons_, iconBox, task.Status, 2, 2);
    }
    // Drawn after the state image so that the overlay lies on top of it.
    if (task.LogExpirationDays > 0) {
        plat::DrawAlignedImage(p, overlays_, iconBox, 0, 2, 2);
    }
    QRect text(cell.left() + iconWidth, cell.top(), cell.width() - iconWidth, cell.height());
    if (drop) {
        p.fillRect(text, plat::ColorFromValue(DropTargetBrush));
        p.setPen(plat::ColorFromValue(DropTargetFont));
    } else {
        plat::SetHighlightColors(p, current, node.Selected, font, back);
        p.fillRect(text, p.brush());
    }
    int x = text.left() + 3;
    if (!task.ClassID.empty()) {
        QFont bold = f;
        bold.setFamily(QStringLiteral("Microsoft Sans Serif"));
        bold.setBold(true);
        p.setFont(bold);
        const QString id = plat::FromAnsi(task.ClassID);
        drawText(p, x, text, id);
        // Measured in the bold font that drew the id, so the caption starts after the id, one
        // space and 4 pixels.
        x += QFontMetrics(bold).horizontalAdvance(id + QLatin1Char(' ')) + 4;
        p.setFont(f);
    }
    drawText(p, x, text, plat::FromAnsi(task.GetCaptionWithVersion()));
}
