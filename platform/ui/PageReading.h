#pragma once

#include "document/RVBorders.h"

#include <QByteArray>
#include <QString>
#include <QTextCharFormat>

#include <vector>

class QTextDocument;

namespace plat {

// What a page holds otherwise than the document, written and read so that a page comes back
// as it was written: a horizontal line is the page's own rule, the document's an object in a
// paragraph of its own; a paragraph's border is the page's style, which Qt's writer and
// reader leave out.

// The borders of a page being written, each its paragraph's style text in the order of the
// marks that stand in their place in the written page (WithBorders puts them in).
struct TPageBorders {
    std::vector<QString> Styles;
};

// The copy of a document about to be written as a page: its lines become rules, its borders
// marks whose styles come back.
TPageBorders PageOfDocument(QTextDocument& copy);
QString WithBorders(QString html, const TPageBorders& borders);

// A page's text as Qt's reader is to read it: without the white space after the page's end,
// which that reader adds to the last paragraph and a browser shows nowhere; the borders of
// its paragraphs each marked and kept in borders.
struct TReadBorders {
    std::vector<TRVBorder> Borders;
};
QString PageSource(const QByteArray& bytes, TReadBorders* borders = nullptr);

// The document read from a page: its rules become lines of the object format given, its
// marked paragraphs take their borders, and an alignment to the right of a page is the
// document's right alignment.
void DocumentOfPage(QTextDocument& doc, const QTextCharFormat& line, const TReadBorders& borders);

} // namespace plat
