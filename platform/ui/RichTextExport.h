#pragma once

#include <QString>

#include <map>

class QTextDocument;
class QTextDocumentWriter;

namespace plat {

// The document's text for a text file: what a reader sees, without the characters that
// only hold a picture's or an object's place.
QString ExportPlainText(const QTextDocument& doc);

// The picture files an export wrote beside its page, by the picture's name in the document.
struct TPageFiles {
    QString Page;
    std::map<QString, QString> Files;
};

// Writes the document as HTML at path, each picture it holds as a PNG file beside it
// ("<name>_<n>.png", n the first numbers no file of that name has) that the page names.
// Pictures from the web, pictures that were never read and pictures the page already has
// beside it keep their names. With written, what an earlier export of the same page wrote is
// reused where it still holds the picture, and removed where the page no longer names it;
// written then holds what this page names. False with the reason in error.
bool ExportHtml(
    const QTextDocument& doc, const QString& path, QString* error, TPageFiles* written = nullptr);

// Why the writer failed: its device's reason, or "Cannot export." when it has no device.
QString WriterFailureText(const QTextDocumentWriter& writer);

} // namespace plat
