#include "client/session/srcWindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// A bar of which this much lies on a screen can be taken and dragged back.
constexpr int GrabWidth = 100;

int64_t AreaOf(const QRect& r) {
    return r.isEmpty() ? 0 : int64_t(r.width()) * r.height();
}

// How far a point lies outside a rectangle, squared.
int64_t DistanceSquared(const QRect& r, const QPoint& p) {
    const int64_t dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const int64_t dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return dx * dx + dy * dy;
}

// How far a window's frame reaches above its client area: nothing known before it has a
// frame.
int FrameTop(const QWidget& window) {
    return std::max(window.geometry().top() - window.frameGeometry().top(), 0);
}

} // namespace

QPoint TitleBarOnScreen(const QRect& titleBar, const QList<QRect>& areas) {
    if (areas.isEmpty() || titleBar.isEmpty()) {
        return titleBar.topLeft();
    }
    const int grab = std::min(titleBar.width(), GrabWidth);
    const QRect* best = nullptr;
    int64_t bestOverlap = 0;
    for (const QRect& area : areas) {
        const QRect on = area.intersected(titleBar);
        if (on.height() == titleBar.height() && on.width() >= grab) {
            return titleBar.topLeft();
        }
        if (AreaOf(on) > bestOverlap) {
            best = &area;
            bestOverlap = AreaOf(on);
        }
    }
    if (!best) {
        int64_t nearest = std::numeric_limits<int64_t>::max();
        for (const QRect& area : areas) {
            const int64_t d = DistanceSquared(area, titleBar.center());
            if (d < nearest) {
                best = &area;
                nearest = d;
            }
        }
    }
    // Wholly on the area, as little away from where it was as that allows.
    const QRect& area = *best;
    const int right = area.left() + area.width() - titleBar.width();
    const int bottom = area.top() + area.height() - titleBar.height();
    const int x = right < area.left() ? area.left() : std::clamp(titleBar.left(), area.left(), right);
    const int y = bottom < area.top() ? area.top() : std::clamp(titleBar.top(), area.top(), bottom);
    return { x, y };
}

QPoint KeepTitleBarOnScreen(const QWidget& window, const QRect& rect, bool isFrame) {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.append(screen->availableGeometry());
    }
    const int framed = FrameTop(window);
    const int styled
        = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 1);
    // Before the window has a frame, an X11 window manager puts its bar above the position
    // given; elsewhere the position stands for the frame, as in the original.
    const bool barAbove = framed == 0 && QGuiApplication::platformName() == QLatin1String("xcb");
    const int above = framed > 0 ? (isFrame ? 0 : framed) : (barAbove ? styled : 0);
    const int title = framed > 0 ? framed : styled;
    const QRect bar(rect.left(), rect.top() - above, rect.width(), title);
    return rect.topLeft() + (TitleBarOnScreen(bar, areas) - bar.topLeft());
}
