#pragma once

class QPainter;
class QTextEdit;

namespace plat {

// The borders of the shown paragraphs that have one, around their text at their padding:
// Qt's engine draws no border of a paragraph.
void DrawParagraphBorders(QPainter& painter, const QTextEdit& view);

} // namespace plat
