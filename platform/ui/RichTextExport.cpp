#include "platform/ui/RichTextExport.h"

#include "platform/ui/PagePictures.h"
#include "platform/ui/RichViewFormats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace plat {

namespace {

QImage PictureOf(const QTextDocument& doc, const QString& name) {
    const QVariant picture = doc.resource(QTextDocument::ImageResource, QUrl(name));
    if (picture.canConvert<QImage>()) {
        const QImage image = qvariant_cast<QImage>(picture);
        if (!image.isNull()) {
            return image;
        }
    }
    return qvariant_cast<QPixmap>(picture).toImage();
}

bool Fail(QString* error, const QString& why) {
    if (error) {
        *error = why;
    }
    return false;
}

// Writes the picture beside the page as "<page>_<n>.png" with the first n from next on whose
// name no file has: a file of the user's is never replaced. The name, or empty with the
// reason in error.
QString WritePicture(const QImage& image, const QFileInfo& page, int& next, QString* error) {
    for (;; ++next) {
        const QString name = QStringLiteral("%1_%2.png").arg(page.completeBaseName()).arg(next);
        QFile out(page.dir().filePath(name));
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (out.exists()) {
                continue;
            }
            Fail(error, out.errorString());
            return {};
        }
        if (!QImageWriter(&out, "png").write(image) || !out.flush()) {
            Fail(error, out.errorString());
            out.remove();
            return {};
        }
        ++next;
        return name;
    }
}

// Whether the file holds the picture, as it shows.
bool Holds(const QString& file, const QImage& image) {
    if (file.isEmpty()) {
        return false;
    }
    const QImage there(file);
    return !there.isNull()
        && there.convertToFormat(QImage::Format_ARGB32)
        == image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

QString ExportPlainText(const QTextDocument& doc) {
    // As toPlainText gives it, but a no-break space stays one.
    QString text = doc.toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar(0xFDD0)
            || c == QChar(0xFDD1)) {
            c = u'\n'; // the ends of paragraphs, lines and tables' frames
        }
    }
    return text.remove(QChar::ObjectReplacementCharacter);
}

bool ExportHtml(
    const QTextDocument& doc, const QString& path, QString* error, TPageFiles* written) {
    const QFileInfo page(path);
    const QString folder = page.absolutePath();
    // What an earlier export wrote beside this very page.
    std::map<QString, QString> earlier;
    if (written && QFileInfo(written->Page).absoluteFilePath() == page.absoluteFilePath()) {
        earlier = written->Files;
    }
    std::unique_ptr<QTextDocument> copy(doc.clone());
    struct Renamed {
        int position;
        QTextImageFormat format;
    };
    std::vector<Renamed> renamed;
    std::map<QString, QString> files; // picture name -> the name the page gives it
    std::map<QString, QString> wrote; // picture name -> the file this page has of ours
    int next = 1;
    for (QTextBlock b = copy->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) {
                continue;
            }
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QString scheme = QUrl(format.name()).scheme().toLower();
            if (scheme == u"http" || scheme == u"https" || scheme == u"data") {
                continue;
            }
            auto [file, added] = files.try_emplace(format.name());
            if (added) {
                const QImage image = PictureOf(doc, format.name());
                // A picture never read keeps the reference it came with; so does one the
                // page already has beside it.
                if (image.isNull() || IsUnreadPicture(image)
                    || Holds(PagePictureFile(folder, format.name()), image)) {
                    file->second = format.name();
                } else if (const auto ours = earlier.find(format.name()); ours != earlier.end()
                           && Holds(page.dir().filePath(ours->second), image)) {
                    file->second = ours->second;
                } else {
                    file->second = WritePicture(image, page, next, error);
                    if (file->second.isEmpty()) {
                        return false;
                    }
                }
                if (file->second != format.name()) {
                    wrote[format.name()] = file->second;
                }
            }
            if (file->second == format.name()) {
                continue;
            }
            format.setName(file->second);
            // One character per picture: each gets its own place.
            for (int i = 0; i < fragment.length(); ++i) {
                renamed.push_back({ fragment.position() + i, format });
            }
        }
    }
    for (const Renamed& r : renamed) {
        QTextCursor c(copy.get());
        c.setPosition(r.position);
        c.setPosition(r.position + 1, QTextCursor::KeepAnchor);
        c.setCharFormat(r.format);
    }
    QTextDocumentWriter writer(path, "html");
    if (!writer.write(copy.get())) {
        return Fail(error, WriterFailureText(writer));
    }
    if (written) {
        // Our copies the page names no more go with it.
        for (const auto& old : earlier) {
            if (std::none_of(wrote.begin(), wrote.end(),
                    [&old](const auto& kept) { return kept.second == old.second; })) {
                QFile::remove(page.dir().filePath(old.second));
            }
        }
        *written = { page.absoluteFilePath(), std::move(wrote) };
    }
    return true;
}

QString WriterFailureText(const QTextDocumentWriter& writer) {
    return writer.device() ? writer.device()->errorString() : QStringLiteral("Cannot export.");
}

} // namespace plat
