#include "platform/ui/GanttChart.h"

#include "platform/core/DateTimeQt.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace plat {

QString TooltipOfPlainText(const QString& text) {
    // A tooltip guesses rich text from the first tag; names from the server never count.
    return QStringLiteral("<qt>")
        + text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))
        + QStringLiteral("</qt>");
}

namespace {

constexpr int ScaleHeight = 34;
constexpr int EdgeGrip = 4; // pixels at a bar's ends that resize instead of move
constexpr double MinDays = 1.0 / 24;

} // namespace

// The date scale above the area: the coarser periods on the upper line, the ticks below.
class GanttChart::Scale : public QWidget {
public:
    explicit Scale(GanttChart& chart)
        : QWidget(&chart)
        , chart_(chart) {
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        chart_.paintScale(p, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (chart_.OnAreaMouseDown) {
            chart_.OnAreaMouseDown(chart_.scaler_.DateOfX(event->pos().x()));
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (chart_.OnAreaMouseMove) {
            chart_.OnAreaMouseMove(chart_.scaler_.DateOfX(event->pos().x()));
        }
    }

private:
    GanttChart& chart_;
};

// The narrow grid left of the area: the tree column and one cell per row.
class GanttChart::Grid : public QWidget {
public:
    explicit Grid(GanttChart& chart)
        : QWidget(&chart)
        , chart_(chart) { }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        chart_.paintGrid(p, event->rect());
    }

private:
    GanttChart& chart_;
};

GanttChart::GanttChart(QWidget* parent)
    : QAbstractScrollArea(parent)
    , scale_(new Scale(*this))
    , grid_(new Grid(*this)) {
    setViewportMargins(TreeColumnWidth + CellColumnWidth, ScaleHeight, 0, 0);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setFocusPolicy(Qt::ClickFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(1);
    double today
        = std::floor(static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
    start_ = today - 15;
    stop_ = today + 15;
}

GanttChart::~GanttChart() = default;

GanttRow* GanttChart::AddRow(GanttRow* parent, void* node) {
    GanttRow& row = rows_.Add();
    row.Parent = parent;
    row.Node = node;
    visibleDirty_ = true;
    if (updateDepth_ == 0) {
        relayout();
    }
    return &row;
}

GanttTimeItem* GanttChart::AddTimeItem(GanttRow* row, void* data, double start, double stop) {
    GanttTimeItem* item = &items_.Add();
    item->Row = row;
    item->Data = data;
    item->Start = start;
    item->Stop = stop;
    row->Items.push_back(item);
    if (!hasData_) {
        dataMin_ = start;
        dataMax_ = stop;
        hasData_ = true;
    } else {
        dataMin_ = std::min(dataMin_, start);
        dataMax_ = std::max(dataMax_, stop);
    }
    if (updateDepth_ == 0) {
        relayout();
    }
    return item;
}

void GanttChart::ClearRows() {
    drag_ = Drag::None;
    dragItem_ = nullptr;
    rows_.clear();
    items_.clear();
    visible_.clear();
    hasData_ = false;
    visibleDirty_ = false;
    if (updateDepth_ == 0) {
        relayout();
    }
}

GanttRow* GanttChart::Row(int index) const {
    return index >= 0 && index < RowCount() ? &rows_[static_cast<size_t>(index)] : nullptr;
}

int GanttChart::VisibleRowCount() const {
    const_cast<GanttChart*>(this)->updateVisibleRows();
    return static_cast<int>(visible_.size());
}

GanttRow* GanttChart::VisibleRow(int visibleIndex) const {
    const int count = VisibleRowCount();
    return visibleIndex >= 0 && visibleIndex < count ? visible_[static_cast<size_t>(visibleIndex)]
                                                     : nullptr;
}

void GanttChart::BeginUpdate() {
    ++updateDepth_;
}

void GanttChart::EndUpdate() {
    if (updateDepth_ > 0 && --updateDepth_ == 0) {
        relayout();
    }
}

void GanttChart::SetRowExpanded(GanttRow* row, bool expanded) {
    if (row && row->Expanded != expanded) {
        row->Expanded = expanded;
        visibleDirty_ = true;
        if (updateDepth_ == 0) {
            relayout();
        }
    }
}

double GanttChart::VisibleStart() const {
    return start_;
}

double GanttChart::VisibleStop() const {
    return stop_;
}

void GanttChart::SetVisibleRange(double start, double stop) {
    if (!std::isfinite(start) || !std::isfinite(stop)) {
        return;
    }
    if (stop - start < MinDays) {
        stop = start + MinDays;
    }
    start_ = start;
    stop_ = stop;
    if (updateDepth_ == 0) {
        relayout();
    }
}

void GanttChart::SetRowHeight(int height) {
    rowHeight_ = std::max(height, 4);
    if (updateDepth_ == 0) {
        relayout();
    }
}

QWidget* GanttChart::ScaleBar() const {
    return scale_;
}

int GanttChart::firstShownRow() const {
    return verticalScrollBar()->value();
}

GanttRow* GanttChart::TopRow() const {
    return VisibleRow(firstShownRow());
}

void GanttChart::SetTopRow(int visibleIndex) {
    verticalScrollBar()->setValue(visibleIndex);
}

void GanttChart::SetTopReachesLastRow(bool reach) {
    topReachesLast_ = reach;
    updateScrollBars();
}

void GanttChart::Refresh() {
    viewport()->update();
    scale_->update();
    grid_->update();
}

int GanttChart::rowTop(int visibleIndex) const {
    return (visibleIndex - firstShownRow()) * rowHeight_;
}

QRect GanttChart::RowRect(const GanttRow& row) const {
    const_cast<GanttChart*>(this)->updateVisibleRows();
    if (row.VisibleIndex < 0) {
        return {};
    }
    return QRect(0, rowTop(row.VisibleIndex), viewport()->width(), rowHeight_);
}

QRect GanttChart::ItemRect(const GanttTimeItem& item) const {
    const QRect row = RowRect(*item.Row);
    if (row.isNull()) {
        return {};
    }
    const int x1 = scaler_.XOfDate(item.Start);
    const int x2 = std::max(scaler_.XOfDate(item.Stop), x1 + 1);
    return QRect(x1, row.top(), x2 - x1, row.height());
}

GanttTimeItem* GanttChart::ItemAt(const QPoint& pos) const {
    if (rowHeight_ <= 0 || pos.y() < 0) {
        return nullptr;
    }
    GanttRow* row = VisibleRow(firstShownRow() + pos.y() / rowHeight_);
    if (!row) {
        return nullptr;
    }
    for (auto it = row->Items.rbegin(); it != row->Items.rend(); ++it) {
        GanttTimeItem& item = **it;
        if (item.Visible && ItemRect(item).adjusted(0, 0, 1, 0).contains(pos)) {
            return &item;
        }
    }
    return nullptr;
}

void GanttChart::SetItemSelected(GanttTimeItem* item, bool selected) {
    if (item && item->Selected != selected) {
        item->Selected = selected;
        viewport()->update(ItemRect(*item).adjusted(-2, 0, 2, 0));
    }
}

void GanttChart::updateVisibleRows() {
    if (!visibleDirty_) {
        return;
    }
    visibleDirty_ = false;
    visible_.clear();
    for (size_t i = 0; i < rows_.size(); ++i) {
        GanttRow& row = rows_[i];
        bool shown = true;
        for (const GanttRow* p = row.Parent; p; p = p->Parent) {
            // A parent's own index is settled first: rows come parent first.
            if (!p->Expanded || p->VisibleIndex < 0) {
                shown = false;
                break;
            }
        }
        row.VisibleIndex = shown ? static_cast<int>(visible_.size()) : -1;
        if (shown) {
            visible_.push_back(&row);
        }
    }
}

void GanttChart::relayout() {
    updateVisibleRows();
    const int width = std::max(viewport()->width(), 1);
    const double ppd = width / (stop_ - start_);
    // The scroll range reaches one visible length past the data and the range both ways.
    const double length = stop_ - start_;
    const double low = (hasData_ ? std::min(dataMin_, start_) : start_) - length;
    const double high = (hasData_ ? std::max(dataMax_, stop_) : stop_) + length;
    const int offset = static_cast<int>(std::round((start_ - low) * ppd));
    scaler_.SetFrame(low, ppd, offset, viewport()->width());
    updateScrollBars();
    settingScroll_ = true;
    horizontalScrollBar()->setRange(
        0, std::max(offset, static_cast<int>(std::round((high - low) * ppd)) - width));
    horizontalScrollBar()->setPageStep(width);
    horizontalScrollBar()->setSingleStep(std::max(1, static_cast<int>(std::round(ppd))));
    horizontalScrollBar()->setValue(offset);
    settingScroll_ = false;
    Refresh();
}

void GanttChart::updateScrollBars() {
    const int page = rowHeight_ > 0 ? std::max(viewport()->height() / rowHeight_, 1) : 1;
    settingScroll_ = true;
    QScrollBar* bar = verticalScrollBar();
    const int old = bar->value();
    const int rows = static_cast<int>(visible_.size());
    bar->setRange(0, std::max(rows - (topReachesLast_ ? 1 : page), 0));
    bar->setPageStep(page);
    settingScroll_ = false;
    if (bar->value() != old && OnGridTopLeftChanged) {
        OnGridTopLeftChanged();
    }
}

void GanttChart::scrollContentsBy(int dx, int dy) {
    if (settingScroll_) {
        return;
    }
    if (dx != 0) {
        const double ppd = scaler_.PixelsPerDay();
        scaler_.SetFrame(
            scaler_.Origin(), ppd, horizontalScrollBar()->value(), viewport()->width());
        const double length = stop_ - start_;
        start_ = scaler_.DateOfX(0);
        stop_ = start_ + length;
        viewport()->scroll(dx, 0);
        scale_->update();
    }
    if (dy != 0) {
        viewport()->scroll(0, dy * rowHeight_);
        grid_->scroll(0, dy * rowHeight_);
        if (OnGridTopLeftChanged) {
            OnGridTopLeftChanged();
        }
    }
}

void GanttChart::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const QRect area = viewport()->geometry();
    scale_->setGeometry(area.left(), area.top() - ScaleHeight, area.width(), ScaleHeight);
    grid_->setGeometry(area.left() - TreeColumnWidth - CellColumnWidth, area.top(),
        TreeColumnWidth + CellColumnWidth, area.height());
    relayout();
}

void GanttChart::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QRect dirty = event->rect();
    p.setClipRect(dirty);
    p.fillRect(dirty, Qt::white);
    const QRect area = viewport()->rect();
    if (OnUserDrawBackground) {
        p.save();
        OnUserDrawBackground(p, area);
        p.restore();
    }
    updateVisibleRows();
    const int first = firstShownRow() + std::max(dirty.top(), 0) / rowHeight_;
    const int last = std::min(
        firstShownRow() + dirty.bottom() / rowHeight_, static_cast<int>(visible_.size()) - 1);
    for (int i = first; i <= last; ++i) {
        GanttRow& row = *visible_[static_cast<size_t>(i)];
        for (GanttTimeItem* itemPtr : row.Items) {
            GanttTimeItem& item = *itemPtr;
            if (!item.Visible) {
                continue;
            }
            const QRect rect = ItemRect(item);
            if (rect.right() + 40 < dirty.left() || rect.left() - 40 > dirty.right()) {
                continue;
            }
            p.save();
            if (OnUserDrawTime) {
                OnUserDrawTime(p, item, rect);
            } else {
                p.fillRect(rect.adjusted(0, 3, 0, -3), QColor(0x6d, 0xa4, 0xd3));
            }
            p.restore();
            if (item.Selected) {
                p.save();
                p.setPen(QPen(Qt::black, 1, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(ItemRect(item).adjusted(-1, 1, 0, -2));
                p.restore();
            }
        }
    }
    // A program that paints the background paints its own today line.
    if (TodayLine && !OnUserDrawBackground) {
        const QDate today = QDate::currentDate();
        const int x = scaler_.XOfDate(QDate(1899, 12, 30).daysTo(today) + 0.5);
        p.setPen(TodayLineColor);
        p.drawLine(x, 0, x, area.height());
    }
}

void GanttChart::paintScale(QPainter& p, const QRect& dirty) {
    p.fillRect(dirty, palette().button());
    p.setPen(palette().color(QPalette::ButtonText));
    const GanttScaler::Unit unit = scaler_.TickUnit();
    const GanttScaler::Unit major = GanttScaler::MajorUnit(unit);
    const int half = ScaleHeight / 2;
    const double stop = scaler_.VisibleStop();
    for (double t = GanttScaler::TickAtOrBefore(major, scaler_.VisibleStart()); t <= stop;
         t = GanttScaler::NextTick(major, t)) {
        const int x = scaler_.XOfDate(t);
        const int next = scaler_.XOfDate(GanttScaler::NextTick(major, t));
        p.drawLine(x, 0, x, half);
        const QRect room(std::max(x, 0) + 3, 0, std::max(next - std::max(x, 0) - 4, 0), half);
        QString caption = GanttScaler::MinorCaption(major, t);
        if (major == GanttScaler::Unit::Month) {
            // A month cut by the chart's edge names itself shorter rather than in part.
            for (const char* format : { "MMMM yyyy", "MMM yyyy", "MMM yy", "MMM" }) {
                caption = QLocale::c().toString(ToQDate(t), QString::fromLatin1(format));
                if (p.fontMetrics().horizontalAdvance(caption) <= room.width()) {
                    break;
                }
            }
        }
        p.drawText(room, Qt::AlignVCenter | Qt::AlignLeft, caption);
    }
    p.drawLine(0, half, width(), half);
    for (double t : scaler_.Ticks()) {
        const int x = scaler_.XOfDate(t);
        const int next = scaler_.XOfDate(GanttScaler::NextTick(unit, t));
        p.drawLine(x, half, x, ScaleHeight);
        p.drawText(
            QRect(x, half, next - x, half), Qt::AlignCenter, GanttScaler::MinorCaption(unit, t));
    }
    p.drawLine(0, ScaleHeight - 1, width(), ScaleHeight - 1);
}

void GanttChart::paintGrid(QPainter& p, const QRect& dirty) {
    p.fillRect(dirty, palette().base());
    updateVisibleRows();
    const int first = firstShownRow() + std::max(dirty.top(), 0) / rowHeight_;
    const int last = std::min(
        firstShownRow() + dirty.bottom() / rowHeight_, static_cast<int>(visible_.size()) - 1);
    const QColor line(0xd2, 0xd2, 0xd2);
    for (int i = first; i <= last; ++i) {
        GanttRow& row = *visible_[static_cast<size_t>(i)];
        const int top = rowTop(i);
        const QRect cell(TreeColumnWidth, top, CellColumnWidth, rowHeight_);
        if (OnUserRenderCell) {
            p.save();
            OnUserRenderCell(p, row, cell);
            p.restore();
        }
        p.setPen(line);
        p.drawLine(
            0, top + rowHeight_ - 1, TreeColumnWidth + CellColumnWidth, top + rowHeight_ - 1);
    }
}

bool GanttChart::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        GanttTimeItem* item = ItemAt(help->pos());
        if (OnHintInfo) {
            OnHintInfo(item);
        }
        if (ShowHint && !HintText.isEmpty()) {
            QToolTip::showText(help->globalPos(), TooltipOfPlainText(HintText), viewport());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void GanttChart::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (OnAreaMouseDown) {
        OnAreaMouseDown(scaler_.DateOfX(pos.x()));
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    GanttTimeItem* item = ItemAt(pos);
    if (!item) {
        return;
    }
    const bool toggle = event->modifiers() & Qt::ControlModifier;
    std::vector<GanttTimeItem*> changed;
    if (toggle) {
        item->Selected = !item->Selected;
        changed.push_back(item);
    } else if (!item->Selected) {
        for (size_t i = 0; i < rows_.size(); ++i) {
            for (GanttTimeItem* other : rows_[i].Items) {
                if (other->Selected && other != item) {
                    other->Selected = false;
                    changed.push_back(other);
                }
            }
        }
        item->Selected = true;
        changed.push_back(item);
    }
    viewport()->update();
    for (GanttTimeItem* c : changed) {
        if (OnSelectionChanged_GantTime) {
            OnSelectionChanged_GantTime(*c);
        }
    }
    const bool editable = OnBeforeCanEditItem_GantTime ? OnBeforeCanEditItem_GantTime(*item)
                                                       : item->Editable && item->Row->Editable;
    if (!editable || toggle) {
        return;
    }
    const QRect rect = ItemRect(*item);
    drag_ = Drag::Move;
    if (rect.width() > 3 * EdgeGrip) {
        if (pos.x() >= rect.right() - EdgeGrip) {
            drag_ = Drag::ResizeStop;
        } else if (pos.x() <= rect.left() + EdgeGrip) {
            drag_ = Drag::ResizeStart;
        }
    }
    dragItem_ = item;
    dragFrom_ = pos;
    dragStart_ = item->Start;
    dragStop_ = item->Stop;
    dragMoved_ = false;
}

void GanttChart::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (OnAreaMouseMove) {
        OnAreaMouseMove(scaler_.DateOfX(pos.x()));
    }
    if (drag_ == Drag::None || !dragItem_) {
        const GanttTimeItem* over = ItemAt(pos);
        const QRect rect = over ? ItemRect(*over) : QRect();
        const bool edge = over && rect.width() > 3 * EdgeGrip
            && (pos.x() >= rect.right() - EdgeGrip || pos.x() <= rect.left() + EdgeGrip);
        viewport()->setCursor(edge ? Qt::SizeHorCursor : Qt::ArrowCursor);
        return;
    }
    // Bars move by whole days, so a move keeps every date's time of day.
    const double days = std::round((pos.x() - dragFrom_.x()) / scaler_.PixelsPerDay());
    dragMoved_ = dragMoved_ || pos.x() != dragFrom_.x();
    switch (drag_) {
    case Drag::Move:
        dragItem_->Start = dragStart_ + days;
        dragItem_->Stop = dragStop_ + days;
        break;
    case Drag::ResizeStop:
        dragItem_->Stop = std::max(dragStop_ + days, dragItem_->Start);
        break;
    case Drag::ResizeStart:
        dragItem_->Start = std::min(dragStart_ + days, dragItem_->Stop);
        break;
    case Drag::None:
        break;
    }
    viewport()->update(RowRect(*dragItem_->Row));
}

void GanttChart::mouseReleaseEvent(QMouseEvent*) {
    GanttTimeItem* item = dragItem_;
    const bool moved = dragMoved_;
    drag_ = Drag::None;
    dragItem_ = nullptr;
    dragMoved_ = false;
    if (item && moved && OnChangeDataEntity_GantTime) {
        OnChangeDataEntity_GantTime(*item);
    }
    viewport()->update();
}

void GanttChart::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    if (event->modifiers() & Qt::ControlModifier) {
        const double centre = (start_ + stop_) / 2;
        const double half = (stop_ - start_) / 2 * (steps > 0 ? 0.8 : 1.25);
        SetVisibleRange(centre - half, centre + half);
        return;
    }
    verticalScrollBar()->setValue(verticalScrollBar()->value() - steps * 3);
}

} // namespace plat
