#pragma once

class QPainter;
class QTextEdit;

namespace plat {

// The borders of the shown paragraphs that have one, around their text at their padding, and
// their backgrounds as far out as they reach: Qt's engine draws neither.
void DrawParagraphBorders(QPainter& painter, const QTextEdit& view);

} // namespace plat
