#pragma once

#include <QHash>
#include <QObject>
#include <QSet>

#include <cstdint>

class QEvent;
class QWidget;

namespace plat {

// Which key events belong to a key that was already down when a window showed. The X server
// repeats a held key as a release and a press with one time stamp, and Qt marks only the pairs
// whose press had already arrived when it read the release: most come unmarked, and each
// unmarked press looked like a new one. Time stamps of 0 (events made by a program) match
// nothing.
class THeldKeyRule {
public:
    // The event is one of a key held since before the start (or the last Reset): ignore it.
    bool Ignore(bool press, int key, bool autoRepeat, std::uint64_t timestamp);
    void Reset();

private:
    QSet<int> pressedHere_;
    // Keys held from before, with the time of their last release: a press at that time is
    // the other half of a repeat.
    QHash<int, std::uint64_t> heldReleases_;
};

// Every time the widget shows, the key events of keys held since before then do not reach it
// or its children: a box or page that came up while a key was down took its repeats for
// presses, and an Enter held through a program's start answered the box unread. A key
// pressed while it shows acts as usual, its repeats too. Owned by the widget.
void IgnoreHeldKeys(QWidget& widget);

// While it lives, every message box of the application (QMessageBox) ignores keys held since
// before it showed, as IgnoreHeldKeys.
class TMessageBoxesIgnoreHeldKeys : public QObject {
public:
    TMessageBoxesIgnoreHeldKeys();
    ~TMessageBoxesIgnoreHeldKeys() override;
    TMessageBoxesIgnoreHeldKeys(const TMessageBoxesIgnoreHeldKeys&) = delete;
    TMessageBoxesIgnoreHeldKeys& operator=(const TMessageBoxesIgnoreHeldKeys&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace plat
