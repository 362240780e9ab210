#include "platform/ui/LiveSpelling.h"

#include "platform/ui/SpellChecker.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace plat {

namespace {

constexpr qint64 kSliceMs = 8;
constexpr int kTypedChars = 256; // a change this small is checked at once
constexpr qreal kWave = 2; // height and half the period of the wavy line

// The marks ride on their block, so they move with it as text before it changes; with
// them what they were found in, so a block checked already is not checked again.
struct TBlockMarks : QTextBlockUserData {
    QList<TLiveSpelling::TMark> marks;
    int revision = 0;
    quint64 generation = 0;
};

void DrawWave(QPainter& p, qreal from, qreal to, qreal y) {
    QPainterPath path(QPointF(from, y));
    bool up = true;
    for (qreal x = from + kWave; x < to + kWave; x += kWave) {
        path.lineTo(std::min(x, to), up ? y - kWave : y);
        up = !up;
    }
    p.drawPath(path);
}

} // namespace

TLiveSpelling::TLiveSpelling(QTextEdit* editor, TSpellChecker& checker, QObject* parent)
    : QObject(parent)
    , editor_(editor)
    , doc_(editor->document())
    , checker_(checker) {
    connect(doc_, &QTextDocument::contentsChange, this, &TLiveSpelling::Changed);
}

void TLiveSpelling::Restart(const QTextBlock& first) {
    queue_.clear();
    const int count = doc_->blockCount();
    const int from = first.isValid() ? first.blockNumber() : 0;
    for (int i = from; i < count; ++i) {
        queue_.push_back(i);
    }
    for (int i = 0; i < from; ++i) {
        queue_.push_back(i);
    }
    Schedule();
}

void TLiveSpelling::Changed(int position, int removed, int added) {
    QTextBlock block = doc_->findBlock(position);
    const QTextBlock last = doc_->findBlock(position + added);
    if (block == last && removed + added <= kTypedChars) {
        // Typing: the word is marked before the text is shown again.
        Check(block);
        return;
    }
    // The changed blocks go first: they are where the user pasted. Their marks go, as a
    // change made without undo (a text file read in) leaves a block's revision as it was.
    std::deque<int> changed;
    while (block.isValid()) {
        block.setUserData(nullptr);
        changed.push_back(block.blockNumber());
        if (block == last) {
            break;
        }
        block = block.next();
    }
    queue_.insert(queue_.begin(), changed.begin(), changed.end());
    Schedule();
}

void TLiveSpelling::Schedule() {
    if (!scheduled_ && !queue_.empty()) {
        scheduled_ = true;
        QTimer::singleShot(0, this, &TLiveSpelling::Slice);
    }
}

void TLiveSpelling::Slice() {
    scheduled_ = false;
    QElapsedTimer clock;
    clock.start();
    while (!queue_.empty() && clock.elapsed() < kSliceMs) {
        const int number = queue_.front();
        queue_.pop_front();
        Check(doc_->findBlockByNumber(number));
    }
    Schedule();
}

void TLiveSpelling::Finish() {
    while (!queue_.empty()) {
        const int number = queue_.front();
        queue_.pop_front();
        Check(doc_->findBlockByNumber(number));
    }
}

void TLiveSpelling::Check(const QTextBlock& block) {
    if (!block.isValid()) {
        return;
    }
    const auto* checked = dynamic_cast<const TBlockMarks*>(block.userData());
    if (checked && checked->revision == block.revision() && checked->generation == checker_.Generation()) {
        return;
    }
    auto data = std::make_unique<TBlockMarks>();
    data->revision = block.revision();
    data->generation = checker_.Generation();
    ForEachCheckedWord(block, [&](int start, int length, const QString& word) {
        if (!checker_.IsCorrect(word)) {
            data->marks.append({ start, length });
        }
    });
    const bool changed = data->marks != Marks(block);
    QTextBlock(block).setUserData(data.release());
    const int number = block.blockNumber();
    if (changed && number >= firstShown_ && number <= lastShown_) {
        editor_->viewport()->update();
    }
}

QList<TLiveSpelling::TMark> TLiveSpelling::Marks(const QTextBlock& block) {
    const auto* data = dynamic_cast<const TBlockMarks*>(block.userData());
    return data ? data->marks : QList<TMark> {};
}

TLiveSpelling::TMark TLiveSpelling::MarkAt(const QTextDocument* doc, int position) {
    const QTextBlock block = doc->findBlock(position);
    const int offset = position - block.position();
    for (const TMark& m : Marks(block)) {
        if (offset >= m.first && offset <= m.first + m.second) {
            return { block.position() + m.first, m.second };
        }
    }
    return { position, 0 };
}

QStringList TLiveSpelling::MarkedWords() const {
    QStringList words;
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        for (const TMark& m : Marks(b)) {
            words.append(b.text().mid(m.first, m.second));
        }
    }
    return words;
}

QTextBlock TLiveSpelling::FirstShownBlock(const QPointF& scroll) const {
    QAbstractTextDocumentLayout* layout = doc_->documentLayout();
    const auto below = [&](const QTextBlock& b) { return layout->blockBoundingRect(b).translated(-scroll).bottom() > 0; };
    const QTextBlock hit = editor_->cursorForPosition(QPoint(0, 0)).block();
    if (hit.isValid() && below(hit) && !(hit.previous().isValid() && below(hit.previous()))) {
        return hit;
    }
    // The hit test misses while a new text is still being laid out: the first block whose
    // bottom is below the top, found by its place, as blocks lie from the top in their order.
    int from = 0;
    int to = doc_->blockCount() - 1;
    while (from < to) {
        const int middle = from + (to - from) / 2;
        if (below(doc_->findBlockByNumber(middle))) {
            to = middle;
        } else {
            from = middle + 1;
        }
    }
    return doc_->findBlockByNumber(from);
}

void TLiveSpelling::Paint(QPainter& painter) {
    const QPointF scroll(editor_->horizontalScrollBar()->value(), editor_->verticalScrollBar()->value());
    const int bottom = editor_->viewport()->height();
    QAbstractTextDocumentLayout* layout = doc_->documentLayout();
    QTextBlock block = FirstShownBlock(scroll);
    firstShown_ = block.blockNumber();
    lastShown_ = firstShown_ - 1;
    painter.setPen(QPen(Qt::red, 1));
    painter.setRenderHint(QPainter::Antialiasing);
    for (; block.isValid(); block = block.next()) {
        const QTextLayout* text = block.layout();
        const QRectF rect = layout->blockBoundingRect(block).translated(-scroll);
        if (rect.top() > bottom) {
            break;
        }
        lastShown_ = block.blockNumber();
        // The block's rectangle stands where its layout does; a line's own place (an indent,
        // a centred line's start) is in the line already.
        const QPointF origin = rect.topLeft();
        for (const TMark& m : Marks(block)) {
            for (int i = 0; i < text->lineCount(); ++i) {
                const QTextLine line = text->lineAt(i);
                const int from = std::max(m.first, line.textStart());
                const int to = std::min(m.first + m.second, line.textStart() + line.textLength());
                if (from < to) {
                    DrawWave(painter, origin.x() + line.cursorToX(from), origin.x() + line.cursorToX(to),
                        origin.y() + line.y() + line.ascent() + kWave + 1);
                }
            }
        }
    }
}

} // namespace plat
