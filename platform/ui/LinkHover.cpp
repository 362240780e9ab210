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
    if (at < 0 || !fragments[at].charFormat().isAnchor()) {
        return {};
    }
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

QTextEdit::ExtraSelection HoverSelection(const QTextCursor& span, const QColor& color) {
    QTextEdit::ExtraSelection s;
    s.cursor = span;
    s.format.setForeground(color);
    return s;
}

} // namespace plat
