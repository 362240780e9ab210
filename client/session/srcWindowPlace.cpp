#include "client/session/srcWindowPlace.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace {

int64_t AreaOf(const QRect& r) {
    return r.isEmpty() ? 0 : int64_t(r.width()) * r.height();
}

// How far a point lies outside a rectangle, squared.
int64_t DistanceSquared(const QRect& r, const QPoint& p) {
    const auto outside = [](int64_t v, int64_t low, int64_t high) {
        return v < low ? low - v : (v > high ? v - high : 0);
    };
    const int64_t dx = outside(p.x(), r.left(), r.right());
    const int64_t dy = outside(p.y(), r.top(), r.bottom());
    return dx * dx + dy * dy;
}

// The area a window opens on: the one holding most of it, else the nearest; none without
// areas.
const QRect* OpeningArea(const QRect& window, const QList<QRect>& areas) {
    const QRect* best = nullptr;
    int64_t bestOverlap = 0;
    for (const QRect& area : areas) {
        if (const int64_t overlap = AreaOf(area.intersected(window)); overlap > bestOverlap) {
            best = &area;
            bestOverlap = overlap;
        }
    }
    if (best) {
        return best;
    }
    const auto nearest
        = std::min_element(areas.begin(), areas.end(), [&](const QRect& a, const QRect& b) {
              return DistanceSquared(a, window.center()) < DistanceSquared(b, window.center());
          });
    return nearest == areas.end() ? nullptr : &*nearest;
}

// How far a window's frame reaches around its client area: nothing known before it has a
// frame.
QMargins FrameMarginsOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return { client.left() - frame.left(), client.top() - frame.top(),
        frame.right() - client.right(), frame.bottom() - client.bottom() };
}

// The title bar's height as the style draws it, for a window not yet framed.
int StyledTitleHeight(const QWidget& window) {
    return std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 1);
}

// Where the rectangle's top-left goes so that it lies wholly on the area, as little away from
// where it was as that allows; one larger than the area keeps its top-left on the area's.
QPoint WhollyOn(const QRect& r, const QRect& area) {
    const int right = area.left() + area.width() - r.width();
    const int bottom = area.top() + area.height() - r.height();
    const int x = right < area.left() ? area.left() : std::clamp(r.left(), area.left(), right);
    const int y = bottom < area.top() ? area.top() : std::clamp(r.top(), area.top(), bottom);
    return { x, y };
}

} // namespace

QRect SavedRectOnScreen(const TSavedRect& saved, const QRect& fallback, const QList<QRect>& areas) {
    const TSavedRect r
        = saved.Or({ fallback.left(), fallback.top(), fallback.width(), fallback.height() });
    const auto size = [](int32_t value, int fallbackValue) {
        return value > 0 ? SaneSavedValue(TSavedKind::Size, value, fallbackValue) : fallbackValue;
    };
    QRect rect(SaneSavedValue(TSavedKind::Coordinate, r.Left, fallback.left()),
        SaneSavedValue(TSavedKind::Coordinate, r.Top, fallback.top()),
        size(r.Width, fallback.width()), size(r.Height, fallback.height()));
    if (const QRect* area = OpeningArea(rect, areas); area && !area->isEmpty()) {
        rect.setSize(rect.size().boundedTo(area->size()));
    }
    return rect;
}

QPoint FrameOnScreen(const QRect& frame, const QList<QRect>& areas) {
    const QRect* area = OpeningArea(frame, areas);
    if (!area || frame.isEmpty()) {
        return frame.topLeft();
    }
    // Screens side by side may hold it together.
    QRegion onScreens;
    for (const QRect& a : areas) {
        onScreens += a;
    }
    if (QRegion(frame).subtracted(onScreens).isEmpty()) {
        return frame.topLeft();
    }
    return WhollyOn(frame, *area);
}

QPoint KeepOnScreen(const QWidget& window, const QRect& rect, bool isFrame) {
    const QMargins margins = FrameMarginsOf(window);
    // Before the window has a frame, an X11 window manager puts its bar above the position
    // given; elsewhere the position is the frame's top left corner, title bar included.
    const bool framed = margins.top() > 0;
    const bool barAbove = !framed && QGuiApplication::platformName() == QLatin1String("xcb");
    const QMargins around
        = framed ? margins : QMargins(0, barAbove ? StyledTitleHeight(window) : 0, 0, 0);
    const QRect frame = isFrame ? rect : rect.marginsAdded(around);
    return rect.topLeft() + (FrameOnScreen(frame, ScreenAreas()) - frame.topLeft());
}

QSize LeastFrameSize(const QWidget& window) {
    const QSize least = window.minimumSize().expandedTo(window.minimumSizeHint());
    return least.grownBy(ExpectedFrameMargins(window));
}

QList<QRect> ScreenAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.append(screen->availableGeometry());
    }
    return areas;
}

TPairPlace PairOnScreen(
    const TPairWindow& left, const TPairWindow& right, bool docked, const QList<QRect>& areas) {
    const auto placed = [&](const QRect& frame) {
        return frame.translated(FrameOnScreen(frame, areas) - frame.topLeft());
    };
    if (!docked) {
        const QRect tree = placed(left.Frame);
        const QRect detail = placed(right.Frame);
        // Where both can be seen whole, or one stands alone, nothing holds them together.
        if ((tree == left.Frame && detail == right.Frame) || left.Frame.isEmpty()
            || right.Frame.isEmpty()) {
            return { tree, detail };
        }
    }
    // The pair moves as one, so that the tree stays beside the detail window instead of
    // over it. Where it is wider than the area, the gap between the two closes first, then
    // the detail window narrows, down to its least width.
    QRect tree = left.Frame;
    QRect detail = right.Frame;
    const QRect* area = OpeningArea(tree.united(detail), areas);
    if (area && detail.left() >= tree.left() && tree.united(detail).width() > area->width()) {
        const int offset = detail.left() - tree.left();
        const int beside = offset > tree.width()
            ? std::clamp(area->width() - detail.width(), tree.width(), offset)
            : offset;
        detail.moveLeft(tree.left() + beside);
        if (beside + detail.width() > area->width()) {
            detail.setWidth(std::max(area->width() - beside, right.Least.width()));
        }
    }
    const QRect both = tree.united(detail);
    const QPoint shift = placed(both).topLeft() - both.topLeft();
    tree.translate(shift);
    detail.translate(shift);
    // Tops too far apart for the area: each comes up or down onto it by itself.
    if (area && both.height() > area->height()) {
        tree.moveTop(WhollyOn(tree, *area).y());
        detail.moveTop(WhollyOn(detail, *area).y());
    }
    return { tree, detail };
}

QRect FrameWhollyOn(const QRect& client, const QMargins& frame, const QRect& area) {
    const QRect framed = client.marginsAdded(frame);
    return client.translated(WhollyOn(framed, area) - framed.topLeft());
}

namespace {

// A window shown for the first time has no frame yet: the window manager frames it as it
// frames the program's other windows, its owner first.
QMargins ExpectedFrame(const QWidget& window, const QWidget* owner) {
    if (const QMargins own = FrameMarginsOf(window); !own.isNull()) {
        return own;
    }
    if (owner && owner->isVisible()) {
        if (const QMargins owners = FrameMarginsOf(*owner); !owners.isNull()) {
            return owners;
        }
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other->isVisible() && other->windowType() == Qt::Window) {
            if (const QMargins others = FrameMarginsOf(*other); !others.isNull()) {
                return others;
            }
        }
    }
    return {};
}

class DialogPlacement : public QObject {
public:
    using QObject::QObject;

protected:
    // The show event comes before the window is mapped, so the dialog opens where it ends.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->windowType() == Qt::Dialog) {
                place(*widget);
            }
        }
        return false;
    }

private:
    static void place(QWidget& dialog) {
        const QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
        const bool ownerShown = owner && owner->isVisible();
        QScreen* screen
            = ownerShown ? QGuiApplication::screenAt(owner->frameGeometry().center()) : nullptr;
        if (!screen) {
            screen = ownerShown ? owner->screen() : dialog.screen();
        }
        if (!screen) {
            return;
        }
        QRect client = dialog.geometry();
        if (!dialog.testAttribute(Qt::WA_Moved)) {
            client.moveCenter(ownerShown ? owner->frameGeometry().center()
                                         : screen->availableGeometry().center());
        }
        // Set as a client rectangle, which the window manager frames around it: a position
        // moved to was the frame's, which would reach past the area by the frame's width.
        dialog.setGeometry(
            FrameWhollyOn(client, ExpectedFrame(dialog, owner), screen->availableGeometry()));
    }
};

} // namespace

QMargins ExpectedFrameMargins(const QWidget& window) {
    return ExpectedFrame(window, nullptr);
}

QRect FrameRectOf(const QWidget& window) {
    return window.geometry().marginsAdded(ExpectedFrameMargins(window));
}

void SetFrameGeometry(QWidget& window, const QRect& frame) {
    window.setGeometry(frame.marginsRemoved(ExpectedFrameMargins(window)));
}

std::unique_ptr<QObject> InstallDialogPlacement() {
    auto placement = std::make_unique<DialogPlacement>();
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(placement.get());
    }
    return placement;
}
