/*
 * Turns a QTextDocument into indented plain text and offers helpers that search or check that
 * text. ShownDocument runs a Describer, which writes the page line and then walks the frame tree:
 * frames lead to tables, tables to cells, and cells back to frames, down to paragraphs and their
 * runs. Several settings that come to the same thing are written alike, such as an unset text
 * colour and the palette's own. NewPagesAt parses the wording of the paragraph and run lines, so
 * its patterns and those lines have to change together.
 */
#include "tests/support/RichRoundTrip.h"

#include "document/RVBorders.h"
#include "platform/ui/RichViewFormats.h"

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QCryptographicHash>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextLength>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace roundtrip {

namespace {

QString Color(const QColor& c) {
    return c.isValid() ? c.name(QColor::HexArgb) : QStringLiteral("none");
}

// A brush that is present but has style NoBrush counts the same as no brush at all. For a gradient
// or texture only the brush's plain colour is written.
QString Background(const QTextFormat& f) {
    return f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush
        ? Color(f.background().color())
        : QStringLiteral("none");
}

QString Length(const QTextLength& l) {
    switch (l.type()) {
    case QTextLength::FixedLength:
        return QString::number(l.rawValue()) + QStringLiteral("px");
    case QTextLength::PercentageLength:
        return QString::number(l.rawValue(), 'f', 1) + QStringLiteral("%");
    default:
        return QStringLiteral("auto");
    }
}

// Converting first makes equal pixels hash alike whatever format the image was held in. ARGB32
// takes four bytes a pixel, so rows carry no padding bytes that could disturb the hash. The size
// is not part of the hash, which is why the caller prints it beside it. A null image gives the
// hash of no bytes.
QString ImageHash(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    return QString::fromLatin1(QCryptographicHash::hash(
        QByteArray(reinterpret_cast<const char*>(argb.constBits()), argb.sizeInBytes()),
        QCryptographicHash::Md5)
                                   .toHex()
                                   .left(12));
}

// Keeps a reference to the document, which must outlive it. The lines pile up in lines_ and are
// never cleared, so each object serves for one Describe call.
class Describer {
public:
    explicit Describer(const QTextDocument& doc)
        : doc_(doc) { }

    QString Describe() {
        const QTextFrameFormat root = doc_.rootFrame()->frameFormat();
        lines_ << QStringLiteral("page background %1 margins %2 %3 %4 %5")
                      .arg(Background(root))
                      .arg(root.leftMargin())
                      .arg(root.topMargin())
                      .arg(root.rightMargin())
                      .arg(root.bottomMargin());
        Frame(doc_.rootFrame()->begin(), doc_.rootFrame()->end(), QString());
        return lines_.join(u'\n');
    }

private:
    // Walks one level of the frame tree in document order, with the prefix in growing at each
    // level. A plain child frame adds no line of its own; it shows only as two more spaces before
    // its contents.
    void Frame(QTextFrame::iterator it, QTextFrame::iterator end, const QString& in) {
        for (; it != end; ++it) {
            // A QTextTable is also a QTextFrame, so this test has to come before the one for plain
            // frames, or tables would lose their table and cell lines.
            if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) {
                Table(*table, in);
            } else if (QTextFrame* frame = it.currentFrame()) {
                Frame(frame->begin(), frame->end(), in + QStringLiteral("  "));
            } else {
                Block(it.currentBlock(), in);
            }
        }
    }

    void Table(QTextTable& t, const QString& in) {
        const QTextTableFormat f = t.format();
        QStringList widths;
        for (const QTextLength& l : f.columnWidthConstraints()) {
            widths << Length(l);
        }
        // A table without a border brush is written as dark grey, so it reads the same as one that
        // sets Qt::darkGray outright: both give #ff808080.
        const QBrush brush
            = f.borderBrush().style() == Qt::NoBrush ? QBrush(Qt::darkGray) : f.borderBrush();
        lines_ << in
                + QStringLiteral(
                    "table %1x%2 border %3 %4 style %5 collapse %6 spacing %7 padding %8 width %9 "
                    "columns [%10] background %11")
                      .arg(t.rows())
                      .arg(t.columns())
                      .arg(f.border())
                      .arg(Color(brush.color()))
                      .arg(int(f.borderStyle()))
                      .arg(f.borderCollapse())
                      .arg(f.cellSpacing())
                      .arg(f.cellPadding())
                      .arg(Length(f.width()))
                      .arg(widths.join(u' '))
                      .arg(Background(f));
        for (int r = 0; r < t.rows(); ++r) {
            for (int c = 0; c < t.columns(); ++c) {
                const QTextTableCell cell = t.cellAt(r, c);
                // cellAt gives the same merged cell for every position it covers, while row() and
                // column() name its top left corner. With a cell at 0,0 spanning two columns,
                // position 0,1 returns column 0 and is skipped, so the cell and its contents are
                // written once.
                if (cell.row() != r || cell.column() != c) {
                    continue;
                }
                const QTextTableCellFormat cf = cell.format().toTableCellFormat();
                QString sides;
                // The cell's own edges are written only when the table collapses its borders. The
                // four widths run left, top, right, bottom; the colour and style after them are
                // those of the left edge.
                if (f.borderCollapse()) {
                    sides = QStringLiteral(" sides %1 %2 %3 %4 %5 style %6")
                                .arg(cf.leftBorder())
                                .arg(cf.topBorder())
                                .arg(cf.rightBorder())
                                .arg(cf.bottomBorder())
                                .arg(Color(cf.leftBorderBrush().color()))
                                .arg(int(cf.leftBorderStyle()));
                }
                lines_ << in
                        + QStringLiteral("  cell %1,%2 span %3x%4 background %5 valign %6%7")
                              .arg(r)
                              .arg(c)
                              .arg(cell.rowSpan())
                              .arg(cell.columnSpan())
                              .arg(Background(cf))
                              .arg(cf.verticalAlignment() == QTextCharFormat::AlignNormal
                                      ? int(QTextCharFormat::AlignTop)
                                      : int(cf.verticalAlignment()))
                              .arg(sides);
                Frame(cell.begin(), cell.end(), in + QStringLiteral("    "));
            }
        }
    }

    void Block(const QTextBlock& block, const QString& in) {
        const QTextBlockFormat f = block.blockFormat();
        // The paragraph's indent and its list's indent are added up and turned into a distance, so
        // the same left edge reads alike whether it comes from margin or indent. With a margin of
        // 10, both indents 1 and an indent width of 40, left is 10 + 2 * 40 = 90.
        qreal indent = f.indent();
        QString list;
        if (QTextList* l = block.textList()) {
            indent += l->format().indent();
            list = QStringLiteral(" list %1 item %2")
                       .arg(int(l->format().style()))
                       .arg(l->itemNumber(block));
        }
        // Single height and 100 per cent proportional height look the same, so both are written as
        // 100/1.
        const bool single = f.lineHeightType() == QTextBlockFormat::SingleHeight
            || (f.lineHeightType() == QTextBlockFormat::ProportionalHeight
                && f.lineHeight() == 100);
        lines_ << in
                + QStringLiteral(
                    "paragraph align %1 left %2 right %3 first %4 above %5 below %6 line %7/%8 "
                    "background %9 nowrap %10 break %11%12")
                      .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
                      .arg(f.leftMargin() + indent * doc_.indentWidth())
                      .arg(f.rightMargin())
                      .arg(f.textIndent())
                      .arg(f.topMargin())
                      .arg(f.bottomMargin())
                      .arg(single ? 100 : f.lineHeight())
                      .arg(single ? int(QTextBlockFormat::ProportionalHeight) : f.lineHeightType())
                      .arg(Background(f))
                      .arg(f.nonBreakableLines())
                      .arg(int(f.pageBreakPolicy()))
                      .arg(list)
                + Border(f);
        // A block's length counts its closing separator, so an empty paragraph has length 1. It
        // has no fragments to carry a font, so the block's own character format is written
        // instead.
        if (block.length() <= 1) {
            lines_ << in + QStringLiteral("  empty in ") + Font(block.charFormat());
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat cf = fragment.charFormat();
            if (cf.isImageFormat()) {
                const QTextImageFormat image = cf.toImageFormat();
                // The picture is looked up by name, but the line gives its set size, its pixel
                // size and its hash, not the name. A resource that yields no image shows as 0x0.
                const QImage shown = doc_.resource(QTextDocument::ImageResource, QUrl(image.name()))
                                         .value<QImage>();
                lines_ << in
                        + QStringLiteral("  picture %1x%2 of %3x%4 %5")
                              .arg(image.width())
                              .arg(image.height())
                              .arg(shown.width())
                              .arg(shown.height())
                              .arg(ImageHash(shown));
                continue;
            }
            QString text = fragment.text();
            text.replace(QChar::LineSeparator, QStringLiteral("<br>"));
            // Pictures have already been dealt with above, so a replacement character left here
            // stands for some other inline object.
            text.replace(QChar::ObjectReplacementCharacter, QStringLiteral("<object>"));
            // The font part is joined on after arg() has run, so a per cent sign with a digit in
            // the text is never taken for a place marker.
            lines_ << in + QStringLiteral("  \"%1\" in ").arg(text) + Font(cf);
        }
    }

    // A paragraph's border and padding, which only the editor's own drawing shows.
    static QString Border(const QTextBlockFormat& f) {
        if (!f.hasProperty(plat::rvpParaBorder) && !f.hasProperty(plat::rvpBackOffsets)) {
            return {};
        }
        const TRVBorder b = plat::BlockBorder(f);
        const TRVRect reach = plat::BlockBackOffsets(f);
        const TRVBooleanRect& v = b.VisibleBorders;
        return QStringLiteral(" border %1 width %2/%3 colour %4 sides %5%6%7%8 padding %9 %10 %11 "
                              "%12 reach %13 %14 %15 %16")
            .arg(int(b.Style))
            .arg(b.Width)
            .arg(b.InternalWidth)
            .arg(Color(plat::DocumentColor(b.Color)))
            .arg(v.Left)
            .arg(v.Top)
            .arg(v.Right)
            .arg(v.Bottom)
            .arg(b.BorderOffsets.Left)
            .arg(b.BorderOffsets.Top)
            .arg(b.BorderOffsets.Right)
            .arg(b.BorderOffsets.Bottom)
            .arg(reach.Left)
            .arg(reach.Top)
            .arg(reach.Right)
            .arg(reach.Bottom);
    }

    QString Font(const QTextCharFormat& cf) const {
        // Font properties the run leaves unset are filled from the document's default font, so
        // inherited and explicit values read alike. A font sized in pixels gives -1 for its point
        // size.
        const QFont font = cf.font().resolve(doc_.defaultFont());
        return QStringLiteral(
            "%1 %2pt weight %3 italic %4 underline %5 strike %6 overline %7 caps %8 "
            "colour %9 background %10 valign %11 link %12")
            .arg(font.family())
            .arg(font.pointSizeF())
            .arg(font.weight())
            .arg(font.italic())
            .arg(font.underline())
            .arg(font.strikeOut())
            .arg(font.overline())
            .arg(int(font.capitalization()))
            .arg(Color(cf.hasProperty(QTextFormat::ForegroundBrush)
                    ? cf.foreground().color()
                    : QGuiApplication::palette().color(QPalette::Text)))
            .arg(Background(cf))
            // A cell's format holds the cell's alignment, no character's.
            .arg(cf.isTableCellFormat() ? 0 : int(cf.verticalAlignment()))
            .arg(cf.isAnchor() ? cf.anchorHref() : QStringLiteral("none"));
    }

    const QTextDocument& doc_;
    QStringList lines_;
};

} // namespace

// Returns the first line that contains the text, matching case and keeping its indentation, or an
// empty string if there is none.
QString LineWith(const QString& shown, const QString& text) {
    for (const QString& line : shown.split(u'\n')) {
        if (line.contains(text)) {
            return line;
        }
    }
    return {};
}

// The returned check holds its own copy of the texts, so it can be called after this function has
// ended. It expects one entry for each paragraph that opens a page, in order: that paragraph's
// text alone, not the whole page's. An empty list expects no page breaks.
std::function<void(const QString& shown)> NewPagesAt(std::vector<std::string> texts) {
    return [texts](const QString& shown) {
        // A paragraph's line says its page-break policy; its runs follow it, one a line.
        static const QRegularExpression paragraph(QStringLiteral(" break (\\d+)"));
        // The greedy group runs to the last quote followed by " in ", so quotes inside the text
        // itself stay part of it.
        static const QRegularExpression run(QStringLiteral("^\\s*\"(.*)\" in "));
        std::vector<std::string> pages;
        bool after = false;
        bool open = false;
        for (const QString& line : shown.split(u'\n')) {
            if (line.trimmed().startsWith(QLatin1String("paragraph align"))) {
                const int policy = paragraph.match(line).captured(1).toInt();
                // A paragraph opens a page through its own break before or through a break after
                // on the one preceding it, so after must be read here before it is overwritten
                // below. With policies 0, 16, 0 only the third paragraph opens one.
                open = after || (policy & QTextFormat::PageBreak_AlwaysBefore) != 0;
                if (open) {
                    // The entry is added before any run is seen, so an empty paragraph at the top
                    // of a page counts as an empty string.
                    pages.emplace_back();
                }
                after = (policy & QTextFormat::PageBreak_AlwaysAfter) != 0;
            } else if (const QRegularExpressionMatch m = run.match(line); open && m.hasMatch()) {
                // A paragraph with mixed formatting has several run lines, which are joined back
                // into one text. Runs of paragraphs that open no page are passed over.
                pages.back() += m.captured(1).toStdString();
            }
        }
        EXPECT_EQ(pages, texts) << "the paragraphs at the top of a new page";
    };
}

QString ShownDocument(const QTextDocument& doc) {
    return Describer(doc).Describe();
}

} // namespace roundtrip
