#include "platform/ui/PageReading.h"

#include "document/RVItem.h"
#include "platform/ui/RichViewFormats.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLength>

#include <vector>

namespace plat {

namespace {

bool IsLine(const QTextCharFormat& f) {
    return f.objectType() == kRichViewObjectType && f.intProperty(rvpObjectKind) == snBreak;
}

} // namespace

void RulesOfLines(QTextDocument& doc) {
    std::vector<QTextBlock> lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // A line stands alone in its paragraph.
        if (b.text() == QString(QChar::ObjectReplacementCharacter)
            && IsLine(b.begin().fragment().charFormat())) {
            lines.push_back(b);
        }
    }
    for (const QTextBlock& b : lines) {
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        QTextBlockFormat f = c.blockFormat();
        f.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
            QTextLength(QTextLength::PercentageLength, 100));
        c.setBlockFormat(f);
    }
}

void LinesOfRules(QTextDocument& doc, const QTextCharFormat& line) {
    std::vector<QTextBlock> rules;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            rules.push_back(b);
        }
    }
    for (const QTextBlock& b : rules) {
        QTextCursor c(b);
        // The rule's margins are the page's spacing around it, which the line draws itself.
        QTextBlockFormat f = c.blockFormat();
        f.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        f.clearProperty(QTextFormat::BlockTopMargin);
        f.clearProperty(QTextFormat::BlockBottomMargin);
        c.setBlockFormat(f);
        c.movePosition(QTextCursor::EndOfBlock);
        if (b.length() > 1) {
            c.insertBlock(); // the line takes a paragraph of its own
        }
        c.insertText(QString(QChar::ObjectReplacementCharacter), line);
    }
}

QString PageSource(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace()) {
        --end;
    }
    text.truncate(end);
    return text;
}

} // namespace plat
