/*
 * Paints the rows of both trees in two stages. InputFor collects what the node, the view and the
 * window say about a row, and DecideTaskRow turns that into colours, texts and flags without
 * needing a painter. The drawing methods then only carry out that look. PaintBand and paint each
 * decide afresh, so band and cells match as long as the state does not change between the two
 * calls.
 */
#include "client/tasks/srcTaskRowDelegate.h"

#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/ColorValue.h"
#include "platform/ui/ImageIndex.h"
#include "platform/ui/OwnerDraw.h"
#include "platform/ui/TreeLines.h"

#include <QAbstractItemView>
#include <QPainter>

#include <algorithm>

// A null detail window clears HasDetail, which keeps displayed rows undrawn; mini-tree rows do not
// look at it.
TTaskRowWindowState RowWindowState(const TDetailWindowRoles* detail, bool counted) {
    TTaskRowWindowState state;
    state.HasDetail = detail != nullptr;
    state.LogsTabActive = detail && detail->LogsShown();
    state.Counted = counted;
    return state;
}

TTaskRowLook DecideTaskRow(const TTaskRowInput& in) {
    TTaskRowLook look;
    const TTaskInfo* task = in.Task;
    look.Draw = task && (in.Mini || in.Window.HasDetail);
    if (!look.Draw) {
        return look;
    }
    look.TreeLines = !in.TopLevel;
    // The band keeps the record's background in every state, so a highlight starts only at the
    // text.
    look.BandColor = task->BgColor;
    // The first state that holds wins: a row that is drop target, current and selected at once
    // gets the drop colours. Only a row in none of these states shows its record's own colours.
    if (in.DropTarget) {
        look.BrushColor = DropTargetBrush;
        look.FontColor = DropTargetFont;
    } else if (in.Current) {
        look.BrushColor = CurrentBrush;
        look.FontColor = 0xFFFFFF;
    } else if (in.Selected) {
        look.BrushColor = SelectedBrush;
        look.FontColor = 0xFFFFFF;
    } else {
        look.BrushColor = task->BgColor;
        look.FontColor = task->FontColor;
    }
    // A mini row is finished here: image, class id and owner keep their empty defaults, and the
    // caption is the bare name without a version.
    if (in.Mini) {
        look.Underline = in.StateIndex == tnsMarked;
        look.Caption = task->Name;
        look.TextOffset = 2;
        return look;
    }
    look.Underline = in.Window.Counted;
    // Bold takes all three: the Logs tab in front, CanReadLogs true and the record's Read not set.
    look.Bold = in.Window.LogsTabActive && task->CanReadLogs() && !task->Read;
    look.Image = TaskImageIndex(*task);
    look.Faded = task->Virtual;
    look.Overlay = task->LogExpirationDays > 0;
    // The class id needs both the icon mode and a non-empty id; otherwise TextOffset stays at its
    // default of 3.
    if (task->StatusIconMode && !task->ClassID.empty()) {
        look.ClassID = task->ClassID;
        look.TextOffset = 4;
    }
    look.Caption = task->GetCaptionWithVersion();
    // Without a positive OwnerNo the owner stays empty, and paintOwner fills the cell without
    // text.
    if (task->OwnerNo > 0) {
        look.Owner = task->OwnerID;
    }
    return look;
}

namespace {

// A font sized in pixels reports a point size of -1, so 8 points are used then. Only the size is
// taken from the base font; an underline does not carry over to the class id.
QFont ClassIdFont(const QFont& base) {
    QFont font(QStringLiteral("Microsoft Sans Serif"), base.pointSize() > 0 ? base.pointSize() : 8);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    return font;
}

// The text's top stands half the free height down (truncated); drawing takes the baseline.
int TextBaseline(const QRect& row, const QFontMetrics& metrics) {
    // For a row at top 40 with height 20 and a font of height 15 and ascent 12, this gives 40 + 2
    // + 12 = 54. A font taller than the row makes the middle term negative, and the text starts
    // above the row.
    return row.top() + (row.height() - metrics.height()) / 2 + metrics.ascent();
}

} // namespace

// The image lists are held by reference and must outlive the delegate. The view is also its
// QObject parent and so deletes it.
TTaskRowDelegate::TTaskRowDelegate(bool mini, const plat::ImageList& taskIcons,
    const plat::ImageList& overlays, QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , mini_(mini)
    , taskIcons_(taskIcons)
    , overlays_(overlays)
    , view_(view) { }

// An index without a node yields the default input, whose null Task makes DecideTaskRow answer
// that nothing is drawn.
TTaskRowInput TTaskRowDelegate::InputFor(const QModelIndex& index) const {
    TTaskRowInput in;
    const TTaskViewNode* node = TTaskTreeModel::NodeOf(index);
    if (!node) {
        return in;
    }
    in.Task = node->Record();
    in.Mini = mini_;
    in.TopLevel = node->Parent() == nullptr;
    in.StateIndex = node->StateIndex;
    // Nodes are compared, not indexes, so both cells of a row count as current whichever column
    // holds the current index.
    in.Current = view_ && view_->currentIndex().isValid()
        && TTaskTreeModel::NodeOf(view_->currentIndex()) == node;
    in.Selected = node->Selected;
    in.DropTarget = dropTarget_ == node;
    // Without a source the defaults stand: the row is drawn, but neither bold nor underlined.
    if (windowState_) {
        in.Window = windowState_(node);
    }
    return in;
}

QSize TTaskRowDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The taller of icon and font sets the height: icons of 16 with a font of 19 give 19.
    size.setHeight(std::max(taskIcons_.Height(), option.fontMetrics.height()));
    return size;
}

void TTaskRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TTaskRowLook look = DecideTaskRow(InputFor(index));
    if (!look.Draw) {
        return;
    }
    // The drawing methods change pen, font and clip; restoring them keeps one cell's settings out
    // of the next.
    painter->save();
    if (mini_) {
        DrawMiniNode(*painter, option, look);
    } else {
        DrawTaskNode(*painter, option, index, look);
    }
    painter->restore();
}

void TTaskRowDelegate::DrawTaskNode(QPainter& painter, const QStyleOptionViewItem& option,
    const QModelIndex& index, const TTaskRowLook& look) const {
    if (index.column() == 0) {
        paintName(painter, option, look);
    } else {
        paintOwner(painter, option, look);
    }
}

void TTaskRowDelegate::PaintBand(
    QPainter& painter, const QRect& band, const QModelIndex& index, int indent) const {
    const TTaskRowLook look = DecideTaskRow(InputFor(index));
    if (!look.Draw || band.width() <= 0) {
        return;
    }
    painter.fillRect(band, plat::ColorFromValue(look.BandColor));
    if (look.TreeLines) {
        auto* node = TTaskTreeModel::NodeOf(index);
        // The lines go into the last indent step of the band. With a band from 0 to 47 and an
        // indent of 16, the rectangle starts at 47 + 1 - 16 = 32 and ends at 47.
        DrawTreeLines(painter, QRect(band.right() + 1 - indent, band.top(), indent, band.height()),
            node, indent);
    }
}

void TTaskRowDelegate::paintName(
    QPainter& p, const QStyleOptionViewItem& option, const TTaskRowLook& look) const {
    const QRect cell = option.rect;
    const int iconWidth = taskIcons_.Width();
    const QRect iconBox(cell.left(), cell.top(), iconWidth, cell.height());
    p.fillRect(iconBox, plat::ColorFromValue(look.BandColor));
    p.setBrush(plat::ColorFromValue(look.BandColor));
    if (look.Faded) {
        plat::DrawAlignedImageFaded(p, taskIcons_, iconBox, look.Image, 0, 2);
    } else {
        plat::DrawAlignedImage(p, taskIcons_, iconBox, look.Image, 0, 2);
    }
    if (look.Overlay) {
        plat::DrawAlignedImage(p, overlays_, iconBox, 0, 0, 2);
    }

    const QColor brush = plat::ColorFromValue(look.BrushColor);
    const int textLeft = cell.left() + iconWidth;
    // The text may reach up to 3 pixels before the cell's last column, leaving room for the dotted
    // separator.
    const int clipRight = cell.right() - 3;
    p.fillRect(QRect(QPoint(textLeft, cell.top()), cell.bottomRight()), brush);

    QFont font = option.font;
    font.setBold(look.Bold);
    font.setUnderline(look.Underline);
    p.setPen(plat::ColorFromValue(look.FontColor));
    p.setClipRect(QRect(QPoint(textLeft, cell.top()), QPoint(clipRight, cell.bottom())));
    // With a class id 30 pixels wide, the id starts at textLeft + 3 and the caption at textLeft +
    // 4 + 30, where its leading blank separates the two.
    int x = textLeft + look.TextOffset;
    if (!look.ClassID.empty()) {
        const QFont classFont = ClassIdFont(font);
        const QString classId = plat::AnsiCodec::ToUnicode(look.ClassID);
        p.setFont(classFont);
        p.drawText(textLeft + 3, TextBaseline(cell, QFontMetrics(classFont)), classId);
        x += QFontMetrics(classFont).horizontalAdvance(classId);
    }
    // A name wider than the column ends in an ellipsis.
    const QFontMetrics metrics(font);
    const QString caption = (look.ClassID.empty() ? QString() : QStringLiteral(" "))
        + plat::AnsiCodec::ToUnicode(look.Caption);
    p.setFont(font);
    // In a column narrower than the icon or the class id the remaining width turns negative, hence
    // the floor of 0.
    p.drawText(x, TextBaseline(cell, metrics),
        metrics.elidedText(caption, Qt::ElideRight, std::max(clipRight - x, 0)));
    p.setClipping(false);
    // Clipping has to be off to reach the right edge. The strip is filled before the separator is
    // drawn, since the fill would cover the line.
    p.fillRect(QRect(QPoint(clipRight, cell.top()), cell.bottomRight()), brush);
    DrawDottedVLine(p, cell.right(), cell.top(), cell.bottom() + 1);
}

void TTaskRowDelegate::paintOwner(
    QPainter& p, const QStyleOptionViewItem& option, const TTaskRowLook& look) const {
    const QRect cell = option.rect;
    p.fillRect(cell, plat::ColorFromValue(look.BrushColor));
    if (look.Owner.empty()) {
        return;
    }
    p.setFont(option.font);
    p.setPen(plat::ColorFromValue(look.FontColor));
    // A long owner is cut off at the cell's edge, with no ellipsis as in the Name column.
    p.setClipRect(cell);
    p.drawText(cell.left() + 5, TextBaseline(cell, option.fontMetrics),
        plat::AnsiCodec::ToUnicode(look.Owner));
}

void TTaskRowDelegate::DrawMiniNode(
    QPainter& p, const QStyleOptionViewItem& option, const TTaskRowLook& look) const {
    const QRect cell = option.rect;
    p.fillRect(cell, plat::ColorFromValue(look.BandColor));
    QFont font = option.font;
    font.setUnderline(look.Underline);
    const QFontMetrics metrics(font);
    const QString name = plat::AnsiCodec::ToUnicode(look.Caption);
    // The 4 extra pixels leave 2 on each side of the name, matching its TextOffset of 2.
    // Intersecting with the cell keeps the highlight of a long name inside the row.
    const QRect text(cell.left(), cell.top(), metrics.horizontalAdvance(name) + 4, cell.height());
    p.fillRect(text & cell, plat::ColorFromValue(look.BrushColor));
    p.setFont(font);
    p.setPen(plat::ColorFromValue(look.FontColor));
    p.drawText(cell.left() + look.TextOffset, TextBaseline(cell, metrics), name);
}
