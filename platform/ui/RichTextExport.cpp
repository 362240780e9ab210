#include "platform/ui/RichTextExport.h"

#include "platform/ui/PagePictures.h"
#include "platform/ui/PageReading.h"
#include "platform/ui/RichViewFormats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPalette>
#include <QPixmap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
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

// The sides of a cell: its width and the setter of its style.
constexpr std::pair<qreal (QTextTableCellFormat::*)() const,
    void (QTextTableCellFormat::*)(QTextFrameFormat::BorderStyle)>
    kSides[] = {
        { &QTextTableCellFormat::leftBorder, &QTextTableCellFormat::setLeftBorderStyle },
        { &QTextTableCellFormat::topBorder, &QTextTableCellFormat::setTopBorderStyle },
        { &QTextTableCellFormat::rightBorder, &QTextTableCellFormat::setRightBorderStyle },
        { &QTextTableCellFormat::bottomBorder, &QTextTableCellFormat::setBottomBorderStyle },
    };

// What a reader of the page would read otherwise than it shows is put as it reads it back: a
// table whose cells draw their own sides lends no border of its own to a side of no width,
// and such a side has no style either (a reader draws a styled side in a width of its own);
// a link shows in the text's colour where it has none of its own.
void ShowAsRead(QTextDocument& copy, const QColor& text) {
    std::set<QTextTable*> tables;
    std::vector<std::pair<int, int>> links;
    for (QTextBlock b = copy.begin(); b.isValid(); b = b.next()) {
        if (QTextTable* t = QTextCursor(b).currentTable(); t && t->format().borderCollapse()) {
            tables.insert(t);
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isAnchor() && !f.hasProperty(QTextFormat::ForegroundBrush)) {
                links.emplace_back(it.fragment().position(), it.fragment().length());
            }
        }
    }
    for (QTextTable* t : tables) {
        QTextTableFormat tf = t->format();
        tf.setBorder(0);
        t->setFormat(tf);
        for (int r = 0; r < t->rows(); ++r) {
            for (int c = 0; c < t->columns(); ++c) {
                QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() != r || cell.column() != c) {
                    continue;
                }
                QTextTableCellFormat f = cell.format().toTableCellFormat();
                for (const auto& [width, style] : kSides) {
                    if ((f.*width)() == 0) {
                        (f.*style)(QTextFrameFormat::BorderStyle_None);
                    }
                }
                cell.setFormat(f);
            }
        }
    }
    QTextCharFormat coloured;
    coloured.setForeground(text);
    for (const auto& [position, length] : links) {
        QTextCursor c(&copy);
        c.setPosition(position);
        c.setPosition(position + length, QTextCursor::KeepAnchor);
        c.mergeCharFormat(coloured);
    }
}

// A paragraph that does not wrap is written as one that keeps its white space rather than as
// preformatted text, which a reader shows in a fixed font; and the page does not call itself
// the writer's own, whose reader would then let every paragraph wrap.
QString AsReadBack(QString html, const QTextFrameFormat& root) {
    // Text is escaped in the markup: these are only the writer's own tags.
    html.replace(QStringLiteral(R"(<meta name="qrichtext" content="1" />)"), QString());
    // The page's colour stands on its body, which the reader reads, and on the table that
    // holds its margins, which the reader reads last.
    if (root.hasProperty(QTextFormat::BackgroundBrush) && root.background().style() != Qt::NoBrush) {
        static const QRegularExpression rootTable(QStringLiteral(R"re(<table\b(?=[^>]*-qt-table-type: root;))re"));
        html.replace(rootTable,
            QStringLiteral(R"(<table bgcolor="%1")").arg(root.background().color().name()));
    }
    html.replace(
        QStringLiteral(R"(<pre style=")"), QStringLiteral(R"(<p style="white-space:pre; )"));
    html.replace(QStringLiteral("<pre>"), QStringLiteral(R"(<p style="white-space:pre;">)"));
    return html.replace(QStringLiteral("</pre>"), QStringLiteral("</p>"));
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
    const TPageBorders borders = PageOfDocument(*copy);
    ShowAsRead(*copy, QGuiApplication::palette().color(QPalette::Text));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(WithBorders(AsReadBack(copy->toHtml(), copy->rootFrame()->frameFormat()), borders).toUtf8()) < 0
        || !out.commit()) {
        return Fail(error, out.errorString());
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
