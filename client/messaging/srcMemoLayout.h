#pragma once

#include <QPoint>
#include <QRect>

#include <string>

// The placeholder a memo window's title box holds while the memo has no title.
inline constexpr char MemoTitlePlaceholder[] = "Press F2 to edit title";

// The title a memo is saved with: its own, or when that is the placeholder or empty, the
// first line of the text, shortened to 50 characters.
std::string MemoSaveTitle(const std::string& title, const std::string& text);

// What the pointer over the memo window's edge band (8 pixels) does.
enum class TMemoEdge { None, Move, SizeHor, SizeVer, SizeNWSE, SizeNESW };

TMemoEdge MemoEdgeAt(int x, int y, int width, int height);

// The sizing edges a press at x starts for a sizing cursor; none for None and Move.
Qt::Edges MemoSizingEdges(TMemoEdge edge, int x);

// Where a stored memo window goes: its left and top when it would show on the desktop
// (horizontally by its width, vertically by its title bar), else 10 each.
QPoint MemoWindowPlace(const QRect& desktop, int left, int top, int width, int titleHeight);

// A new memo's place: the middle of the work area for a 245 x 222 window, each half-way
// value taken to the even whole number.
QPoint NewMemoPlace(const QRect& workArea);
