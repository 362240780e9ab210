#pragma once

#include <QList>

class QPainter;
class QTextBlock;
class QTextCursor;
class QTextDocument;
class QTextEdit;

namespace plat {

// The heights in a laid-out document where its page breaks stand: the tops of the paragraphs
// and tables of the top level that start a page, those from top to bottom.
QList<qreal> PageBreakTops(const QTextDocument& doc, qreal top, qreal bottom);

// A dashed line across the view where each page break of its shown part stands.
void DrawPageBreaks(QPainter& painter, const QTextEdit& view);

// The paragraph at the cursor starts no page: the second part of a split paragraph goes on
// where the first one is.
void StartNoPage(QTextCursor& cursor);

} // namespace plat
