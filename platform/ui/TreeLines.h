#pragma once

#include "platform/ui/TreeNodes.h"

#include <QPainter>
#include <QRect>

// Dotted connector lines: grey with a white pixel at every even x (or y) from the first
// coordinate to the second.
void DrawDottedHLine(QPainter& canvas, int x1, int y, int x2);
void DrawDottedVLine(QPainter& canvas, int x, int y1, int y2);

namespace plat {
// The 9 x 9 plus or minus box centred on (x, y).
void DrawExpandBox(QPainter& canvas, int x, int y, bool collapsed);
} // namespace plat

// The connector lines and the expand box of one row of a custom-drawn tree. Works on any
// node with tree traits that tell its expanded state.
template <class Node>
void DrawTreeLines(QPainter& canvas, const QRect& row, Node* node, int indent) {
    using T = plat::TreeTraits<Node>;
    const int top = row.top();
    const int bottom = row.top() + row.height();
    int x = row.left() + indent / 2;
    const int y = top + row.height() / 2;
    canvas.save();
    DrawDottedHLine(canvas, x, y, row.left() + indent);
    if (PrevNodeInTreeOrder(node)) {
        DrawDottedVLine(canvas, x, top - 1, y);
    }
    Node* nextVisible = NextVisibleNode(node);
    const bool nextOnLevel = nextVisible && plat::NodeLevel(nextVisible) == plat::NodeLevel(node);
    if (nextOnLevel || T::NextSibling(node)) {
        DrawDottedVLine(canvas, x, y, bottom + 1);
    }
    if (T::FirstChild(node)) {
        plat::DrawExpandBox(canvas, x, y, !T::IsExpanded(node));
    }
    for (Node* a = T::Parent(node); a && T::Parent(a); a = T::Parent(a)) {
        x -= indent;
        if (T::NextSibling(a)) {
            DrawDottedVLine(canvas, x, top, bottom);
        }
    }
    canvas.restore();
}
