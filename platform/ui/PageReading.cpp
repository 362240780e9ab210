/*
 * Carries horizontal lines and paragraph borders through Qt's HTML writer and reader. For writing,
 * PageOfDocument numbers each bordered block in its user state, the writer puts the state into the
 * style, and WithBorders swaps it for CSS. For reading, PageSource parses the CSS and adds such a
 * state to the style, the reader sets it on the block, and DocumentOfPage turns it into a border
 * format. A number is kBorderMark plus an index into the borders list, so each step needs the list
 * its partner filled.
 */
#include "platform/ui/PageReading.h"

#include "document/RVItem.h"
#include "document/RVParaInfo.h"
#include "platform/ui/RichViewFormats.h"

#include <QColor>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLength>

#include <array>
#include <utility>

namespace plat {

namespace {

// Block states that mark a bordered paragraph, from this one on: Qt's writer and reader
// carry a block's state in its style.
constexpr int kBorderMark = 0x52420000;
// Marks run from kBorderMark to kBorderMark + 0xFFFF; a border past that count gets no mark.
constexpr int kMaxMarks = 0x10000;

// A border style as a page's style names it, in the model's order.
constexpr std::array<const char*, 6> kCssStyles
    = { "none", "solid", "double", "groove", "inset", "outset" };
// The order the side arrays below follow: an index here picks the same side in shown and side.
constexpr std::array<const char*, 4> kSides = { "left", "top", "right", "bottom" };

bool IsLine(const QTextCharFormat& f) {
    return f.objectType() == kRichViewObjectType && f.intProperty(rvpObjectKind) == snBreak;
}

// Gives one declaration per visible side, all with the same width, style and colour, then the
// padding in CSS order: top, right, bottom, left. A 2 wide solid border on the left alone starts
// with border-left:2px solid. The style must be an index into kCssStyles.
QString BorderStyle(const TRVBorder& b) {
    const QString side = QStringLiteral("%1px %2 %3")
                             .arg(b.Width)
                             .arg(QString::fromLatin1(kCssStyles[b.Style]))
                             .arg(DocumentColor(b.Color).name());
    const std::array<bool, 4> shown
        = { b.VisibleBorders.Left, b.VisibleBorders.Top, b.VisibleBorders.Right, b.VisibleBorders.Bottom };
    QString css;
    for (size_t i = 0; i < kSides.size(); ++i) {
        if (shown[i]) {
            css += QStringLiteral("border-%1:%2; ").arg(QString::fromLatin1(kSides[i]), side);
        }
    }
    const TRVRect& p = b.BorderOffsets;
    return css
        + QStringLiteral("padding:%1px %2px %3px %4px;").arg(p.Top).arg(p.Right).arg(p.Bottom).arg(p.Left);
}

int Pixels(const QString& value) {
    QString v = value.trimmed();
    if (v.endsWith(QStringLiteral("px"))) {
        v.chop(2);
    }
    bool ok = false;
    const double n = v.toDouble(&ok);
    return ok ? static_cast<int>(std::clamp(n, 0.0, 1000.0)) : 0;
}

// The border a paragraph's style gives, with its style none when it gives none.
TRVBorder BorderOfStyle(const QString& style) {
    TRVBorder b;
    // No side shows until a declaration of its own turns it on.
    b.VisibleBorders.Left = b.VisibleBorders.Top = b.VisibleBorders.Right = b.VisibleBorders.Bottom
        = false;
    bool any = false;
    for (const QString& declaration : style.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0) {
            continue;
        }
        const QString name = declaration.left(colon).trimmed().toLower();
        const QStringList values
            = declaration.mid(colon + 1).simplified().split(u' ', Qt::SkipEmptyParts);
        if (name == u"padding" && !values.isEmpty()) {
            // Top, right, bottom and left, the missing ones as the opposite side's.
            const int top = Pixels(values[0]);
            // With 4px 8px the top and bottom are 4, the right and left 8.
            const int right = values.size() > 1 ? Pixels(values[1]) : top;
            const int bottom = values.size() > 2 ? Pixels(values[2]) : top;
            const int left = values.size() > 3 ? Pixels(values[3]) : right;
            b.BorderOffsets.Top = top;
            b.BorderOffsets.Right = right;
            b.BorderOffsets.Bottom = bottom;
            b.BorderOffsets.Left = left;
            continue;
        }
        for (size_t i = 0; i < kSides.size(); ++i) {
            if (name != QStringLiteral("border-") + QString::fromLatin1(kSides[i])) {
                continue;
            }
            // The words may come in any order. The border holds one width, style and colour for
            // all sides, so where sides differ the last one read stands.
            int styleNo = -1;
            for (const QString& v : values) {
                const QString word = v.toLower();
                const auto* known = std::find_if(kCssStyles.begin(), kCssStyles.end(),
                    [&word](const char* css) { return word == QLatin1String(css); });
                if (known != kCssStyles.end()) {
                    styleNo = static_cast<int>(known - kCssStyles.begin());
                } else if (const QColor c(v); v.startsWith(u'#') && c.isValid()) {
                    b.Color = DocumentColorValue(c);
                } else if (Pixels(v) > 0) {
                    b.Width = Pixels(v);
                }
            }
            if (styleNo <= 0) {
                continue; // a side without a style or of none shows nothing
            }
            b.Style = static_cast<TRVBorderStyle>(styleNo);
            any = true;
            bool* side[] = { &b.VisibleBorders.Left, &b.VisibleBorders.Top,
                &b.VisibleBorders.Right, &b.VisibleBorders.Bottom };
            *side[i] = true;
        }
    }
    // Padding alone makes no border, so the offsets read are dropped with it.
    if (!any) {
        return TRVBorder();
    }
    b.InternalWidth = b.Width;
    return b;
}

} // namespace

TPageBorders PageOfDocument(QTextDocument& doc) {
    TPageBorders borders;
    // Lines are gathered first and edited after the walk, so the loop does not run over text being
    // changed.
    std::vector<QTextBlock> lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // A line stands alone in its paragraph.
        if (b.text() == QString(QChar::ObjectReplacementCharacter)
            && IsLine(b.begin().fragment().charFormat())) {
            lines.push_back(b);
        }
        // Clears states the copy came with, so that a mark in the page is one set here.
        b.setUserState(-1);
        const TRVBorder border = BlockBorder(b.blockFormat());
        if (border.Style != rvbNone && borders.Styles.size() < kMaxMarks) {
            b.setUserState(kBorderMark + static_cast<int>(borders.Styles.size()));
            borders.Styles.push_back(BorderStyle(border));
        }
    }
    for (const QTextBlock& b : lines) {
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        QTextBlockFormat f = c.blockFormat();
        // The empty block with this property is what Qt's writer puts out as a rule.
        f.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
            QTextLength(QTextLength::PercentageLength, 100));
        c.setBlockFormat(f);
    }
    return borders;
}

QString WithBorders(QString html, const TPageBorders& borders) {
    // Text is escaped in the markup: the marks are only the writer's own.
    for (size_t i = 0; i < borders.Styles.size(); ++i) {
        // The closing semicolon makes the number match whole.
        html.replace(QStringLiteral(" -qt-user-state:%1;").arg(kBorderMark + static_cast<int>(i)),
            u' ' + borders.Styles[i]);
    }
    return html;
}

QString PageSource(const QByteArray& bytes, TReadBorders* borders) {
    QString text = QString::fromUtf8(bytes);
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace()) {
        --end;
    }
    text.truncate(end);
    if (!borders) {
        return text;
    }
    // The word boundary keeps pre from matching as p; the capture is the text between the style's
    // quotes.
    static const QRegularExpression paragraph(
        QStringLiteral(R"re(<p\b[^>]*\bstyle="([^"]*)")re"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype at = 0;
    for (auto it = paragraph.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const TRVBorder border = BorderOfStyle(m.captured(1));
        if (border.Style == rvbNone || borders->Borders.size() >= kMaxMarks) {
            // The copy position stays put, so the paragraph is copied as it was with the next
            // piece.
            continue;
        }
        out += QStringView(text).mid(at, m.capturedEnd(1) - at);
        // The mark goes inside the quotes, and its leading semicolon ends a last declaration left
        // open: border-top:1px solid, as the first border, becomes border-top:1px solid;
        // -qt-user-state:1380057088;
        out += QStringLiteral("; -qt-user-state:%1;")
                   .arg(kBorderMark + static_cast<int>(borders->Borders.size()));
        at = m.capturedEnd(1);
        borders->Borders.push_back(border);
    }
    out += QStringView(text).mid(at);
    return out;
}

void DocumentOfPage(QTextDocument& doc, const QTextCharFormat& line, const TReadBorders& borders) {
    std::vector<QTextBlock> rules;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        bool changed = false;
        // A block explicitly set right to left keeps the flag, since there plain AlignRight would
        // put the text on the left.
        if (f.layoutDirection() != Qt::RightToLeft && (f.alignment() & Qt::AlignAbsolute)) {
            f.setAlignment(f.alignment() & ~Qt::AlignAbsolute);
            changed = true;
        }
        // An index outside the list is not one of PageSource's marks, and the state is left as it
        // is.
        const int mark = b.userState() - kBorderMark;
        if (b.userState() != -1 && mark >= 0 && static_cast<size_t>(mark) < borders.Borders.size()) {
            TParaInfo look;
            look.Border = borders.Borders[static_cast<size_t>(mark)];
            look.Background.BorderOffsets = look.Border.BorderOffsets;
            look.Background.Color = DocumentColorValue(
                f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color() : QColor());
            SetBlockBorder(f, look);
            b.setUserState(-1);
            changed = true;
        }
        if (changed) {
            QTextCursor(b).setBlockFormat(f);
        }
        // Qt's reader gives a paragraph's background to its text as well: the text's own
        // is only what differs from it, as it was written.
        if (f.hasProperty(QTextFormat::BackgroundBrush)) {
            // Gathered before any change, since setting a format may merge fragments and upset the
            // iterator.
            std::vector<std::pair<int, int>> same;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat cf = it.fragment().charFormat();
                if (cf.hasProperty(QTextFormat::BackgroundBrush) && cf.background() == f.background()) {
                    same.emplace_back(it.fragment().position(), it.fragment().length());
                }
            }
            for (const auto& [position, length] : same) {
                QTextCursor c(&doc);
                c.setPosition(position);
                c.setPosition(position + length, QTextCursor::KeepAnchor);
                // Reads the whole format because setCharFormat replaces it; merging could not take
                // a property away.
                QTextCharFormat cf = c.charFormat();
                cf.clearBackground();
                c.setCharFormat(cf);
            }
        }
        if (f.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            rules.push_back(b);
        }
    }
    for (const QTextBlock& b : rules) {
        QTextCursor c(b);
        // The rule's margins are the page's spacing around it, which the line draws itself.
        QTextBlockFormat f = c.blockFormat();
        // Cleared before insertBlock, which gives the new block the current one's format and would
        // make it a rule too.
        f.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        f.clearProperty(QTextFormat::BlockTopMargin);
        f.clearProperty(QTextFormat::BlockBottomMargin);
        c.setBlockFormat(f);
        c.movePosition(QTextCursor::EndOfBlock);
        // length() counts the block's separator, so 1 means empty.
        if (b.length() > 1) {
            c.insertBlock(); // the line takes a paragraph of its own
        }
        c.insertText(QString(QChar::ObjectReplacementCharacter), line);
    }
}

} // namespace plat
