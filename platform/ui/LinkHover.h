#pragma once

#include <QColor>
#include <QTextCursor>
#include <QTextEdit>

class QTextDocument;

namespace plat {

// The whole link around a position: the neighbouring fragments of its paragraph that
// lead to the same target, selected; a null cursor when the position is not in a link.
QTextCursor LinkSpan(QTextDocument* doc, int position);

// The hovered link drawn in the hover colour: a layout-only highlight, so it never enters
// the document or its undo history.
QTextEdit::ExtraSelection HoverSelection(const QTextCursor& span, const QColor& color);

} // namespace plat
