/*
 * Works out a memo's title for saving, what a point near the window's edge means and where the
 * window goes. The functions keep no state and touch no widget. An edge found by MemoEdgeAt can be
 * passed to MemoSizingEdges with the same x.
 */
#include "client/messaging/srcMemoLayout.h"

#include "foundation/Unit_Utils.h"

#include <cmath>

namespace {

constexpr int EdgeBand = 8;
constexpr int MaxTitleLength = 50;

int RoundHalfEven(double value) {
    return static_cast<int>(std::nearbyint(value)); // the default rounding mode is to even
}

} // namespace

std::string MemoSaveTitle(const std::string& title, const std::string& text) {
    if (!title.empty() && title != MemoTitlePlaceholder) {
        return title;
    }
    // Without a line break find gives npos, and substr then takes the whole text.
    std::string first = text.substr(0, text.find('\n'));
    if (!first.empty() && first.back() == '\r') {
        first.pop_back();
    }
    return ShortenText(first, MaxTitleLength);
}

TMemoEdge MemoEdgeAt(int x, int y, int width, int height) {
    const bool left = x < EdgeBand;
    const bool right = x >= width - EdgeBand;
    const bool top = y < EdgeBand;
    const bool bottom = y >= height - EdgeBand;
    // Corners come first, since they lie in two bands: in a 245 x 222 window (3, 2) is a corner,
    // while (3, 100) is the left side.
    if ((left && top) || (right && bottom)) {
        return TMemoEdge::SizeNWSE;
    }
    if ((right && top) || (left && bottom)) {
        return TMemoEdge::SizeNESW;
    }
    if (left || right) {
        return TMemoEdge::SizeHor;
    }
    if (top) {
        return TMemoEdge::Move;
    }
    if (bottom) {
        return TMemoEdge::SizeVer;
    }
    return TMemoEdge::None;
}

Qt::Edges MemoSizingEdges(TMemoEdge edge, int x) {
    // Opposite corners share a cursor, so x tells them apart: SizeNWSE at x = 3 means top left, at
    // x = 240 bottom right.
    const bool leftHalf = x < EdgeBand;
    switch (edge) {
    case TMemoEdge::SizeHor:
        return leftHalf ? Qt::LeftEdge : Qt::RightEdge;
    case TMemoEdge::SizeNWSE:
        return leftHalf ? Qt::TopEdge | Qt::LeftEdge : Qt::BottomEdge | Qt::RightEdge;
    case TMemoEdge::SizeVer:
        return Qt::BottomEdge;
    case TMemoEdge::SizeNESW:
        return leftHalf ? Qt::BottomEdge | Qt::LeftEdge : Qt::TopEdge | Qt::RightEdge;
    case TMemoEdge::None:
    case TMemoEdge::Move:
        break;
    }
    return {};
}

QPoint MemoWindowPlace(const QRect& desktop, int left, int top, int width, int titleHeight) {
    // Each axis is judged alone: on a 1920 wide desktop at 0, left 5000 and top 200 become 10 and
    // 200.
    const bool across = left < desktop.left() + desktop.width() && desktop.left() < left + width;
    const bool down = top < desktop.top() + desktop.height() && desktop.top() < top + titleHeight;
    return { across ? left : 10, down ? top : 10 };
}

QPoint NewMemoPlace(const QRect& workArea) {
    // A width of 1920 gives 837.5, so 838; a width of 1918 gives 836.5, so 836.
    return { workArea.left() + RoundHalfEven(workArea.width() / 2.0 - 122.5),
        workArea.top() + RoundHalfEven(workArea.height() / 2.0 - 111) };
}
