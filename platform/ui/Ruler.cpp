#include "platform/ui/Ruler.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>

#include <algorithm>
#include <cmath>

namespace plat {

namespace {
constexpr qreal kGrip = 5; // how near a marker a press takes it
constexpr qreal kTopBand = 0.5; // the upper half holds the first-line marker
constexpr qreal kOff = 12; // dragged this far below or above, a tab stop goes
} // namespace

TRuler::TRuler(QTextEdit* editor, QWidget* parent)
    : QWidget(parent)
    , editor_(editor) {
    connect(editor_, &QTextEdit::cursorPositionChanged, this, &TRuler::Follow);
    // Undo and redo change the paragraph under a cursor that stays where it is.
    connect(editor_->document(), &QTextDocument::contentsChanged, this, [this] {
        if (dragging_ == Marker::None) {
            Follow();
        }
    });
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

qreal TRuler::pageRight() const {
    // A text wrapped at the page's width shows that width, whatever the window's.
    const qreal wrap = editor_->lineWrapMode() == QTextEdit::FixedPixelWidth
        ? editor_->lineWrapColumnOrWidth()
        : editor_->viewport()->width();
    const qreal width = wrap - 2 * margin_;
    return margin_ + std::max<qreal>(width, 10);
}

TRuler::Marker TRuler::MarkerAt(const QPointF& pos, int* tab) const {
    const bool top = pos.y() < height() * kTopBand;
    if (top) {
        return std::abs(pos.x() - FirstX()) <= kGrip ? Marker::First : Marker::None;
    }
    if (std::abs(pos.x() - LeftX()) <= kGrip) {
        return Marker::Left;
    }
    if (std::abs(pos.x() - RightX()) <= kGrip) {
        return Marker::Right;
    }
    for (int i = 0; i < tabs_.size(); ++i) {
        if (std::abs(pos.x() - TabX(i)) <= kGrip) {
            if (tab) {
                *tab = i;
            }
            return Marker::Tab;
        }
    }
    return Marker::None;
}

QString TRuler::HintAt(const QPointF& pos) const {
    switch (MarkerAt(pos)) {
    case Marker::First: return tr("First Line Indent");
    case Marker::Left: return tr("Left Indent");
    case Marker::Right: return tr("Right Indent");
    case Marker::Tab: return tr("Tab Stop");
    case Marker::None: break;
    }
    return {};
}

bool TRuler::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Looked up at the moment of asking, so the hint follows a language switch.
        auto* help = static_cast<QHelpEvent*>(event);
        const QString hint = HintAt(help->pos());
        if (hint.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), hint, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void TRuler::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPointF pos = event->position();
    dragging_ = MarkerAt(pos, &tab_);
    tabOff_ = false;
    joined_ = false;
    if (dragging_ == Marker::None && pos.y() >= height() * kTopBand && pos.x() > pageLeft()
        && pos.x() < pageRight()) {
        // A new tab stop where the bottom edge was clicked; it can be dragged on at once.
        tabs_.append(pos.x() - pageLeft());
        std::sort(tabs_.begin(), tabs_.end());
        tab_ = static_cast<int>(tabs_.indexOf(pos.x() - pageLeft()));
        dragging_ = Marker::Tab;
        Apply();
    }
}

void TRuler::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ == Marker::None) {
        return;
    }
    const qreal x = std::clamp<qreal>(event->position().x(), pageLeft(), pageRight());
    const qreal width = pageRight() - pageLeft();
    switch (dragging_) {
    case Marker::First:
        first_ = x - pageLeft() - left_;
        break;
    case Marker::Left:
        // The whole paragraph moves; its first line keeps its own indent.
        left_ = std::min(x - pageLeft(), width - right_ - 1);
        break;
    case Marker::Right:
        right_ = std::max<qreal>(0, std::min(pageRight() - x, width - left_ - 1));
        break;
    case Marker::Tab: {
        const qreal y = event->position().y();
        tabOff_ = y > height() + kOff || y < -kOff;
        tabs_[tab_] = x - pageLeft();
        break;
    }
    case Marker::None:
        break;
    }
    Apply();
}

void TRuler::mouseReleaseEvent(QMouseEvent*) {
    if (dragging_ == Marker::Tab && tabOff_ && tab_ >= 0 && tab_ < tabs_.size()) {
        tabs_.removeAt(tab_);
        Apply();
    }
    dragging_ = Marker::None;
    tab_ = -1;
    tabOff_ = false;
}

void TRuler::Apply() {
    QList<QTextOption::Tab> tabs;
    for (qreal t : tabs_) {
        if (!(tabOff_ && tab_ >= 0 && t == tabs_.at(tab_))) {
            tabs.append(QTextOption::Tab(t, QTextOption::LeftTab));
        }
    }
    std::sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
    // Every paragraph of the selection takes what the ruler shows; a whole drag is one undo step.
    QTextCursor c = editor_->textCursor();
    QTextDocument* doc = editor_->document();
    QTextBlock block = doc->findBlock(c.selectionStart());
    const QTextBlock last = doc->findBlock(c.selectionEnd());
    QTextCursor edit(doc);
    if (joined_) {
        edit.joinPreviousEditBlock();
    } else {
        edit.beginEditBlock();
    }
    joined_ = true;
    while (block.isValid()) {
        QTextBlockFormat f = block.blockFormat();
        f.setLeftMargin(left_);
        f.setRightMargin(right_);
        f.setTextIndent(first_);
        f.setTabPositions(tabs);
        edit.setPosition(block.position());
        edit.setBlockFormat(f);
        if (block == last) {
            break;
        }
        block = block.next();
    }
    edit.endEditBlock();
    update();
}

void TRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRectF page(pageLeft(), 4, pageRight() - pageLeft(), height() - 8);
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
    marker(FirstX(), true);
    marker(LeftX(), false);
    marker(RightX(), false);
    for (int i = 0; i < tabs_.size(); ++i) {
        if (tabOff_ && i == tab_) {
            continue;
        }
        const qreal t = TabX(i);
        p.drawLine(QPointF(t, page.bottom() - 5), QPointF(t, page.bottom()));
        p.drawLine(QPointF(t, page.bottom()), QPointF(t + 4, page.bottom()));
    }
}

} // namespace plat
