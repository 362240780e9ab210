#include "platform/ui/LiveSpelling.h"

#include "platform/ui/SpellChecker.h"

#include <QElapsedTimer>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

namespace plat {

namespace {

constexpr int kSpellMark = QTextFormat::UserProperty + 0x5300;
constexpr qint64 kSliceMs = 8;

} // namespace

TLiveSpelling::TLiveSpelling(QTextDocument* doc, TSpellChecker& checker, QObject* parent)
    : QObject(parent)
    , doc_(doc)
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
    if (marking_) {
        return;
    }
    (void)removed;
    QTextBlock block = doc_->findBlock(position);
    const QTextBlock last = doc_->findBlock(position + added);
    // The changed blocks go first: they are where the user types.
    std::deque<int> changed;
    while (block.isValid()) {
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
    if (!block.isValid() || !block.layout()) {
        return;
    }
    QList<QTextLayout::FormatRange> marks;
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    mark.setUnderlineColor(Qt::red);
    mark.setProperty(kSpellMark, true);
    ForEachWord(block.text(), [&](int start, int length, const QString& word) {
        if (!checker_.IsCorrect(word)) {
            marks.append({ start, length, mark });
        }
    });
    if (marks.isEmpty() && block.layout()->formats().isEmpty()) {
        return;
    }
    marking_ = true;
    block.layout()->setFormats(marks);
    doc_->markContentsDirty(block.position(), block.length());
    marking_ = false;
}

QStringList TLiveSpelling::MarkedWords() const {
    QStringList words;
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
            if (r.format.boolProperty(kSpellMark)) {
                words.append(b.text().mid(r.start, r.length));
            }
        }
    }
    return words;
}

} // namespace plat
