#pragma once

#include <QObject>
#include <QStringList>
#include <QTextBlock>
#include <QTextBoundaryFinder>

#include <deque>

class QTextDocument;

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

// Marks the words the checker does not know with a red wavy underline. The marks are
// layout formats: they never enter the document or its undo history. Blocks are checked in
// slices between events, the ones asked for first (the visible part), and again when the
// user changes them.
class TLiveSpelling : public QObject {
    Q_OBJECT
public:
    TLiveSpelling(QTextDocument* doc, TSpellChecker& checker, QObject* parent = nullptr);

    // Checks everything again, starting at the block given (the first visible one).
    void Restart(const QTextBlock& first = {});
    // The marked words of the document, in order; only what has been checked so far.
    QStringList MarkedWords() const;
    bool Busy() const { return !queue_.empty(); }
    // Checks what is left at once.
    void Finish();

private:
    void Changed(int position, int removed, int added);
    void Slice();
    void Check(const QTextBlock& block);
    void Schedule();

    QTextDocument* doc_;
    TSpellChecker& checker_;
    std::deque<int> queue_; // block numbers
    bool marking_ = false;
    bool scheduled_ = false;
};

} // namespace plat
