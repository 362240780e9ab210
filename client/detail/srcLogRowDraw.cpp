#include "client/detail/srcLogRowDraw.h"

#include "client/detail/srcBoardImages.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "platform/ui/ColorValue.h"
#include "platform/ui/OwnerDraw.h"
#include "platform/ui/TaskIcons.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kReplyIndent = 8;
constexpr int kImageGap = 3;

enum LogColumn { colAttach, colNo, colTitle };

} // namespace

TLogRowLook DecideLogRow(const TTaskLogHead& head) {
    TLogRowLook look;
    look.Bold = !head.Read;
    look.Italic = head.Manifest;
    look.Underline = head.Manifest;
    look.Attachment = head.Files.Count() > 0;
    look.ReplyLevel = std::max(0, head.ReplyLevel());
    look.ReplyMark = look.ReplyLevel > 0;
    look.IconFromBoard = head.Manifest;
    look.Icon = head.Manifest ? kBoardManifest : head.LogIcon();
    look.IconFaded = !head.Manifest && look.ReplyLevel > 0;
    look.FontColor = head.FontColor;
    look.BrushColor = head.BgColor;
    return look;
}

TLogTitleLayout LogTitleLayout(int replyLevel, int boardImageWidth) {
    TLogTitleLayout layout;
    int x = kImageGap + std::max(0, replyLevel) * kReplyIndent;
    if (replyLevel > 0) {
        layout.ReplyX = x;
        x += boardImageWidth + kImageGap;
    }
    layout.IconX = x;
    layout.TextX = x + boardImageWidth + kImageGap;
    return layout;
}

TLogRowDelegate::TLogRowDelegate(HeadSource heads, QObject* parent)
    : QStyledItemDelegate(parent)
    , heads_(std::move(heads))
    , board_(MakeBoardImageList())
    , ownTaskIcons_(plat::MakeTaskIconList()) { }

const plat::ImageList& TLogRowDelegate::TaskIcons() const {
    TCtrlMainServices* services = CtrlMainServices();
    return services ? services->TaskImages() : ownTaskIcons_;
}

QSize TLogRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(board_.Height() + 2, option.fontMetrics.height() + 2));
    return size;
}

void TLogRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TTaskLogHead* head = heads_ ? heads_(index) : nullptr;
    if (!head) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const TLogRowLook look = DecideLogRow(*head);
    const bool selected = option.state & QStyle::State_Selected;
    QPainter& p = *painter;
    p.save();
    const QRect cell = option.rect;
    plat::SetHighlightColors(p, selected, selected, plat::ColorFromValue(look.FontColor),
        plat::ColorFromValue(look.BrushColor));
    p.fillRect(cell, p.brush());
    QFont font = option.font;
    font.setBold(look.Bold);
    font.setItalic(look.Italic);
    font.setUnderline(look.Underline);
    p.setFont(font);
    p.setClipRect(cell);
    const QString text = index.data(Qt::DisplayRole).toString();
    switch (index.column()) {
    case colAttach:
        if (look.Attachment) {
            plat::DrawAlignedImage(p, board_, cell, kBoardAttachment, 2, 2);
        }
        break;
    case colTitle: {
        const TLogTitleLayout layout = LogTitleLayout(look.ReplyLevel, board_.Width());
        auto box = [&](int x) { return QRect(cell.left() + x, cell.top(), board_.Width(), cell.height()); };
        if (layout.ReplyX >= 0) {
            plat::DrawAlignedImage(p, board_, box(layout.ReplyX), kBoardReply, 0, 2);
        }
        const plat::ImageList& icons = look.IconFromBoard ? board_ : TaskIcons();
        if (look.IconFaded) {
            plat::DrawAlignedImageFaded(p, icons, box(layout.IconX), look.Icon, 0, 2);
        } else {
            plat::DrawAlignedImage(p, icons, box(layout.IconX), look.Icon, 0, 2);
        }
        const QRect textBox(QPoint(cell.left() + layout.TextX, cell.top()), cell.bottomRight());
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text);
        break;
    }
    default:
        p.drawText(cell, Qt::AlignCenter, text);
        break;
    }
    p.restore();
}
