#pragma once

#include <QColor>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

class QTextDocument;

namespace plat {

// The whole link around a position: the neighbouring fragments of its paragraph that
// lead to the same target, selected; a null cursor when the position is not in a link.
QTextCursor LinkSpan(QTextDocument* doc, int position);

// The hovered link drawn in the hover colour: a layout-only highlight, so it never enters
// the document or its undo history.
// What is typed at the caret: a link's text only strictly inside the link (the same target
// on both sides), so that a link ends where it was made and text typed at either end is
// plain. The format given, without the link and the look it gave.
QTextCharFormat TypedCharFormat(const QTextCursor& caret, QTextCharFormat format);
// The format without a link and the underline and colour a link shows in.
QTextCharFormat WithoutLink(QTextCharFormat format);
QTextEdit::ExtraSelection HoverSelection(const QTextCursor& span, const QColor& color);

} // namespace plat
