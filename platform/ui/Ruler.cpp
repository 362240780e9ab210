#include "platform/ui/Ruler.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFrame>

namespace plat {

TRuler::TRuler(QTextEdit* editor, QWidget* parent)
    : QWidget(parent)
    , editor_(editor) {
    connect(editor_, &QTextEdit::cursorPositionChanged, this, &TRuler::Follow);
    Follow();
}

void TRuler::Follow() {
    const QTextBlockFormat f = editor_->textCursor().blockFormat();
    left_ = f.leftMargin();
    right_ = f.rightMargin();
    first_ = f.textIndent();
    margin_ = editor_->document()->rootFrame()->frameFormat().leftMargin()
        + editor_->document()->documentMargin();
    tabs_.clear();
    for (const QTextOption::Tab& t : f.tabPositions()) {
        tabs_.append(t.position);
    }
    update();
}

void TRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const qreal width = editor_->viewport()->width() - 2 * margin_;
    const QRectF page(margin_, 4, std::max<qreal>(width, 10), height() - 8);
    p.fillRect(page, palette().base());
    p.setPen(palette().color(QPalette::Mid));
    for (qreal x = 0; x < page.width(); x += 12) {
        const bool major = static_cast<int>(x) % 96 == 0;
        p.drawLine(QPointF(page.left() + x, page.bottom()),
            QPointF(page.left() + x, page.bottom() - (major ? 6 : 3)));
    }
    p.setPen(palette().color(QPalette::Text));
    const auto marker = [&](qreal x, bool top) {
        const qreal y = top ? page.top() : page.bottom();
        const qreal d = top ? 4 : -4;
        const QPointF tri[] = { { x - 4, y }, { x + 4, y }, { x, y + d } };
        p.drawPolygon(tri, 3);
    };
    marker(page.left() + left_ + first_, true);
    marker(page.left() + left_, false);
    marker(page.right() - right_, false);
    for (qreal t : tabs_) {
        p.drawLine(QPointF(page.left() + t, page.bottom() - 5), QPointF(page.left() + t, page.bottom()));
    }
}

} // namespace plat
