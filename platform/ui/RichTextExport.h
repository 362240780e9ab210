#pragma once

#include <QString>

class QTextDocument;
class QTextDocumentWriter;

namespace plat {

// The document's text for a text file: what a reader sees, without the characters that
// only hold a picture's or an object's place.
QString ExportPlainText(const QTextDocument& doc);

// Writes the document as HTML at path, each picture it holds as a PNG file beside it
// ("<name>_<n>.png", n the first numbers no file of that name has) that the page names;
// pictures from the web keep their addresses. False with the reason in error.
bool ExportHtml(const QTextDocument& doc, const QString& path, QString* error);

// Why the writer failed: its device's reason, or "Cannot export." when it has no device.
QString WriterFailureText(const QTextDocumentWriter& writer);

} // namespace plat
