/*
 * Finds the images a document names, reads those that are files in or below the page's folder and
 * adds them to the document as resources. PagePictureFile decides which file a name may mean,
 * first by its text and then by the resolved path; LoadPagePictures skips a picture that fails any
 * step and goes on with the next.
 */
#include "platform/ui/PagePictures.h"

#include "platform/core/SafePathComponent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace plat {

namespace {

bool Inside(const QString& base, const QString& path) {
    return !base.isEmpty() && !path.isEmpty()
        && IsPathInside(
            QFile::encodeName(base).toStdString(), QFile::encodeName(path).toStdString());
}

} // namespace

QString PagePictureFile(const QString& folder, const QString& name) {
    const QUrl url(name);
    if (!url.isValid() || !url.isRelative() || url.hasQuery() || url.hasFragment()
        || url.path().startsWith(u'/')) {
        return {};
    }
    // path() decodes percent escapes, so %2E%2E is checked as two dots.
    const QString path = url.path();
    for (const QString& component : path.split(u'/')) {
        if (!IsSafePathComponent(QFile::encodeName(component).toStdString())) {
            return {};
        }
    }
    const QString joined = folder + u'/' + path;
    // A link beside the page must not lead out of its folder either.
    const QString real = QFileInfo(joined).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, and Inside refuses an empty path,
    // so a missing picture ends here too.
    if (!Inside(folder, joined) || !Inside(QFileInfo(folder).canonicalFilePath(), real)) {
        return {};
    }
    return real;
}

void LoadPagePictures(QTextDocument& doc, const QString& folder, qint64 maxBytes) {
    const QString base = QDir(folder).absolutePath();
    bool loaded = false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) {
                continue;
            }
            const QString name = f.toImageFormat().name();
            const QString file = PagePictureFile(base, name);
            QFile in(file);
            if (file.isEmpty() || !QFileInfo(file).isFile() || in.size() > maxBytes
                || !in.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QImage image = QImage::fromData(in.read(maxBytes));
            if (!image.isNull()) {
                // Stored under the name the image format carries, since the layout looks the
                // picture up by it.
                doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
                loaded = true;
            }
        }
    }
    if (loaded) {
        // The pictures take their size in the layout.
        doc.markContentsDirty(0, doc.characterCount());
    }
}

} // namespace plat
