#pragma once

#include <QByteArray>
#include <QString>
#include <QTextCharFormat>

class QTextDocument;

namespace plat {

// A page holds a horizontal line as its own rule, the document as an object in a paragraph of
// its own: a page written from the document has its lines as rules, and a page read has its
// rules as lines of the object format given.
void RulesOfLines(QTextDocument& doc);
void LinesOfRules(QTextDocument& doc, const QTextCharFormat& line);

// A page's text as Qt's reader is to read it: without the white space after the page's end,
// which that reader adds to the last paragraph and a browser shows nowhere.
QString PageSource(const QByteArray& bytes);

} // namespace plat
