#pragma once

#include <QString>

class QTextDocument;

namespace plat {

// Gives a page read from a file the pictures it names as files beside it, as an exported
// page's are: a relative name whose every component passes the path check, naming a file
// that lies inside the page's folder once its links are resolved, of at most maxBytes.
// Names of another scheme, absolute paths and steps out of the folder are never read.
void LoadPagePictures(
    QTextDocument& doc, const QString& folder, qint64 maxBytes = 16 * 1024 * 1024);

// The file beside a page in folder that a picture's name gives by those rules, or empty when
// the name leads anywhere else.
QString PagePictureFile(const QString& folder, const QString& name);

} // namespace plat
