#include "platform/ui/ZQSpliter.h"

#include "platform/ui/ImageList.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The tracking line of a drag: a checkered bar over the parent, ignored by the mouse.
class TrackLine : public QWidget {
public:
    explicit TrackLine(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
    }
};

} // namespace

TZqSplitter::TZqSplitter(QWidget* parent)
    : QWidget(parent)
    , color_(palette().color(QPalette::Window)) {
    resize(3, 100);
    setCursor(Qt::SplitHCursor);
    SetAlign(plat::alLeft);
}

TZqSplitter::~TZqSplitter() {
    delete line_;
}

void TZqSplitter::SetAlign(plat::TAlign align) {
    align_ = align;
    const Qt::CursorShape shape = cursor().shape();
    if (shape == Qt::SplitHCursor || shape == Qt::SplitVCursor) {
        setCursor(vertical() ? Qt::SplitVCursor : Qt::SplitHCursor);
    }
    plat::SetAlign(this, align);
    update();
}

void TZqSplitter::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TZqSplitter::SetActiveControl(QWidget* control) {
    if (activeControl_ != control) {
        activeControl_ = control;
        update();
    }
}

void TZqSplitter::SetArrowImages(const plat::ImageList* images) {
    arrowImages_ = images;
    update();
}

void TZqSplitter::SetImageIndexUp(int index) {
    imageIndexUp_ = index;
    if (vertical()) {
        update();
    }
}

void TZqSplitter::SetImageIndexDown(int index) {
    imageIndexDown_ = index;
    if (vertical()) {
        update();
    }
}

void TZqSplitter::SetImageIndexLeft(int index) {
    imageIndexLeft_ = index;
    if (align_ == plat::alLeft || align_ == plat::alRight) {
        update();
    }
}

void TZqSplitter::SetImageIndexRight(int index) {
    imageIndexRight_ = index;
    if (align_ == plat::alLeft || align_ == plat::alRight) {
        update();
    }
}

void TZqSplitter::SetMinSize(int size) {
    minSize_ = std::max(size, 1);
}

bool TZqSplitter::resizesPane() const {
    return activeControl_ && align_ >= plat::alTop && align_ <= plat::alRight;
}

int TZqSplitter::paneSize() const {
    return vertical() ? activeControl_->height() : activeControl_->width();
}

void TZqSplitter::setPaneSize(int size) {
    if (vertical()) {
        activeControl_->resize(activeControl_->width(), size);
    } else {
        activeControl_->resize(size, activeControl_->height());
    }
    if (QWidget* parent = activeControl_->parentWidget()) {
        plat::Realign(parent);
    }
}

void TZqSplitter::Collapse() {
    if (resizesPane() && minSize_ < paneSize()) {
        restoreSize_ = paneSize();
        setPaneSize(minSize_);
        collapsed_ = true;
    }
    UpdateHint();
    update();
}

void TZqSplitter::Expand() {
    if (resizesPane() && paneSize() <= minSize_) {
        setPaneSize(restoreSize_);
        collapsed_ = false;
    }
    UpdateHint();
    update();
}

void TZqSplitter::UpdateHint() {
    if (collapsed_) {
        setCursor(Qt::ArrowCursor);
        setToolTip(QStringLiteral("Click to expand"));
    } else {
        setToolTip(QStringLiteral("Drag or click to resize"));
        setCursor(vertical() ? Qt::SplitVCursor : Qt::SplitHCursor);
    }
}

int TZqSplitter::ArrowImageIndex() const {
    if (!activeControl_ || !arrowImages_) {
        return -1;
    }
    int index = 0;
    switch (align_) {
    case plat::alTop:
        index = collapsed_ ? imageIndexDown_ : imageIndexUp_;
        break;
    case plat::alBottom:
        index = collapsed_ ? imageIndexUp_ : imageIndexDown_;
        break;
    case plat::alLeft:
        index = collapsed_ ? imageIndexRight_ : imageIndexLeft_;
        break;
    case plat::alRight:
        index = collapsed_ ? imageIndexLeft_ : imageIndexRight_;
        break;
    default:
        break;
    }
    return arrowImages_->IsValidIndex(index) ? index : -1;
}

void TZqSplitter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_);
    const int index = ArrowImageIndex();
    if (index >= 0) {
        arrowImages_->Draw(p, qRound((width() - arrowImages_->Width()) / 2.0),
            qRound((height() - arrowImages_->Height()) / 2.0), index);
    }
}

// Room for the pane: the parent's extent less MinSize and less every docked control on
// the same axis, this bar included, plus the pane itself. Top and bottom controls count
// whether they show or not, left and right ones only when they show.
int TZqSplitter::largestSize() const {
    QWidget* parent = parentWidget();
    if (!parent) {
        return paneSize();
    }
    int others = 0;
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow()) {
            continue;
        }
        const plat::TAlign a = plat::GetAlign(w);
        if (vertical() && (a == plat::alTop || a == plat::alBottom)) {
            others += w->height();
        } else if (!vertical() && (a == plat::alLeft || a == plat::alRight) && !w->isHidden()) {
            others += w->width();
        }
    }
    const QRect client = parent->contentsRect();
    return (vertical() ? client.height() : client.width()) - minSize_ - others + paneSize();
}

int TZqSplitter::clampSize(int size) const {
    if (size > maxSize_) {
        return maxSize_;
    }
    return size < minSize_ ? minSize_ : size;
}

void TZqSplitter::mousePressEvent(QMouseEvent* event) {
    downPos_ = event->position().toPoint();
    offset_ = 0;
    clicked_ = false;
    dragging_ = event->button() == Qt::LeftButton && resizesPane() && !collapsed_;
    if (dragging_) {
        maxSize_ = largestSize();
    }
}

void TZqSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    eraseLine();
    const QPoint pos = event->position().toPoint();
    offset_ = vertical() ? pos.y() - downPos_.y() : pos.x() - downPos_.x();
    drawLine();
}

void TZqSplitter::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && rect().contains(pos) && offset_ == 0
        && activeControl_) {
        clicked_ = true;
        if (collapsed_) {
            Expand();
        } else {
            Collapse();
        }
    }
    if (!activeControl_) {
        return;
    }
    eraseLine();
    // Only a left-button drag that began on an open pane resizes it.
    if (dragging_ && !clicked_ && !collapsed_) {
        resizeToDropPoint(pos);
    }
    dragging_ = false;
    repaint();
}

void TZqSplitter::drawLine() {
    QWidget* parent = parentWidget();
    if (!parent) {
        return;
    }
    if (!line_) {
        line_ = new TrackLine(parent);
    }
    const QPoint shift = vertical() ? QPoint(0, offset_) : QPoint(offset_, 0);
    line_->setGeometry(geometry().translated(shift));
    line_->raise();
    line_->show();
}

void TZqSplitter::eraseLine() {
    if (line_) {
        line_->hide();
    }
}

void TZqSplitter::resizeToDropPoint(QPoint pos) {
    const int delta = vertical() ? pos.y() - downPos_.y() : pos.x() - downPos_.x();
    const bool grows = align_ == plat::alTop || align_ == plat::alLeft;
    const int size = clampSize(paneSize() + (grows ? delta : -delta));
    if (size != paneSize()) {
        setPaneSize(size);
    }
}
