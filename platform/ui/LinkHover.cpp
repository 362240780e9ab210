/*
 * Finds the extent of a link in a rich text document and works out the character formats around
 * it. LinkSpan yields a cursor over the link, which HoverSelection turns into an extra selection
 * for the editor. TypedCharFormat decides whether text typed at a caret continues the link, and
 * falls back on WithoutLink when it does not.
 */
#include "platform/ui/LinkHover.h"

#include <QTextBlock>
#include <QTextDocument>

namespace plat {

QTextCursor LinkSpan(QTextDocument* doc, int position) {
    const QTextBlock block = doc->findBlock(position);
    if (!block.isValid()) {
        return {};
    }
    // Fragments of the block in order, then the run of same-target ones holding position.
    QList<QTextFragment> fragments;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        fragments.append(it.fragment());
    }
    qsizetype at = -1;
    for (qsizetype i = 0; i < fragments.size(); ++i) {
        const QTextFragment& f = fragments[i];
        if (position >= f.position() && position < f.position() + f.length()) {
            at = i;
            break;
        }
    }
    // A position on the block's closing separator lies in no fragment, so at stays -1 and the
    // result is a null cursor.
    if (at < 0 || !fragments[at].charFormat().isAnchor()) {
        return {};
    }
    // One link splits into several fragments where its formatting changes, say a bold word inside
    // it, so the run grows both ways while the target stays equal.
    const QString target = fragments[at].charFormat().anchorHref();
    const auto same = [&](qsizetype i) {
        return fragments[i].charFormat().isAnchor() && fragments[i].charFormat().anchorHref() == target;
    };
    qsizetype first = at;
    qsizetype last = at;
    while (first > 0 && same(first - 1)) {
        --first;
    }
    while (last + 1 < fragments.size() && same(last + 1)) {
        ++last;
    }
    QTextCursor span(doc);
    span.setPosition(fragments[first].position());
    span.setPosition(fragments[last].position() + fragments[last].length(), QTextCursor::KeepAnchor);
    return span;
}

QTextCharFormat WithoutLink(QTextCharFormat format) {
    format.setAnchor(false);
    format.clearProperty(QTextFormat::AnchorHref);
    format.clearProperty(QTextFormat::AnchorName);
    format.setFontUnderline(false);
    format.clearForeground();
    return format;
}

// With a link on positions 5 to 8, a caret at 7 has the target on both sides and keeps the format;
// at 5 or at 9 one side is empty, so the text comes out plain.
QTextCharFormat TypedCharFormat(const QTextCursor& caret, QTextCharFormat format) {
    if (!format.isAnchor() || caret.hasSelection()) {
        return format;
    }
    const QTextBlock block = caret.block();
    const int at = caret.position();
    const auto targetAt = [&](int position) {
        if (position < block.position() || position >= block.position() + block.length() - 1) {
            return QString(); // outside the paragraph's text
        }
        // A cursor's charFormat describes the character before it, hence the step of one to read
        // the character at position.
        QTextCursor c(block);
        c.setPosition(position + 1);
        const QTextCharFormat f = c.charFormat();
        return f.isAnchor() ? f.anchorHref() : QString();
    };
    const QString before = targetAt(at - 1);
    if (!before.isEmpty() && before == targetAt(at)) {
        return format;
    }
    return WithoutLink(format);
}

QTextEdit::ExtraSelection HoverSelection(const QTextCursor& span, const QColor& color) {
    QTextEdit::ExtraSelection s;
    s.cursor = span;
    s.format.setForeground(color);
    return s;
}

} // namespace plat
