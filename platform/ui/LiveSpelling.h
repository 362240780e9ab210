#pragma once

#include <QObject>
#include <QStringList>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextFragment>

#include <algorithm>
#include <deque>
#include <utility>

class QPainter;
class QPointF;
class QTextDocument;
class QTextEdit;

namespace plat {

class TSpellChecker;

// Words of a block's text: runs of letters and apostrophes between word boundaries.
template <class Visit> void ForEachWord(const QString& text, Visit visit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    int start = 0;
    while (finder.toNextBoundary() >= 0) {
        const int end = static_cast<int>(finder.position());
        if (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem) {
            const QString word = text.mid(start, end - start);
            bool letters = false;
            for (QChar c : word) {
                letters = letters || c.isLetter();
            }
            if (letters) {
                visit(start, end - start, word);
            }
        }
        start = end;
    }
}

// The words of a block that spelling looks at: those outside a hypertext link, whose text
// is an address or a name rather than prose.
template <class Visit> void ForEachCheckedWord(const QTextBlock& block, Visit visit) {
    QList<std::pair<int, int>> links; // start and end, in the block
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid() && fragment.charFormat().isAnchor()) {
            const int start = fragment.position() - block.position();
            links.append({ start, start + fragment.length() });
        }
    }
    ForEachWord(block.text(), [&](int start, int length, const QString& word) {
        const bool inLink = std::any_of(links.cbegin(), links.cend(),
            [&](const auto& link) { return start < link.second && start + length > link.first; });
        if (!inLink) {
            visit(start, length, word);
        }
    });
}

// Marks the words the checker does not know with a red wavy underline. The marks are kept
// beside the blocks and painted over the editor: they never enter the document, its undo
// history or its layout, so marking never lays text out again. Blocks are checked in
// slices between events, the ones asked for first (the visible part), and again when the
// user changes them.
class TLiveSpelling : public QObject {
    Q_OBJECT
public:
    TLiveSpelling(QTextEdit* editor, TSpellChecker& checker, QObject* parent = nullptr);

    // Checks everything again, starting at the block given (the first visible one).
    void Restart(const QTextBlock& first = {});
    // The marked words of the document, in order; only what has been checked so far.
    QStringList MarkedWords() const;
    // The marks of a block: start and length in the block's text.
    using TMark = std::pair<int, int>;
    static QList<TMark> Marks(const QTextBlock& block);
    // The marked word at a document position: its start and length there; length 0 if none.
    static TMark MarkAt(const QTextDocument* doc, int position);
    bool Busy() const { return !queue_.empty(); }
    // Checks what is left at once.
    void Finish();
    // Draws the marks of the blocks shown, over what the editor painted.
    void Paint(QPainter& painter);

private:
    void Changed(int position, int removed, int added);
    void Slice();
    void Check(const QTextBlock& block);
    void Schedule();
    QTextBlock FirstShownBlock(const QPointF& scroll) const;

    QTextEdit* editor_;
    QTextDocument* doc_;
    TSpellChecker& checker_;
    std::deque<int> queue_; // block numbers
    bool scheduled_ = false;
    // The blocks painted last; a block checked among them is painted again.
    int firstShown_ = 0;
    int lastShown_ = -1;
};

} // namespace plat
