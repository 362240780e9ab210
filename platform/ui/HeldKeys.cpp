/*
 * Keeps key events of keys held since before a widget showed from reaching it or its children. An
 * application-wide event filter, one per guarded widget, passes key events to a THeldKeyRule,
 * which remembers keys pressed since the last show and release times of the others. A second
 * filter adds this guard to each message box as it shows.
 */
#include "platform/ui/HeldKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>

namespace plat {

bool THeldKeyRule::Ignore(bool press, int key, bool autoRepeat, std::uint64_t timestamp) {
    if (press) {
        if (autoRepeat) {
            return !pressedHere_.contains(key);
        }
        const auto held = heldReleases_.constFind(key);
        // A held key releasing at 500 is noted below and ignored; a press also at 500 is its
        // repeat and is ignored too. A press at 900 differs, so it counts as new and moves the key
        // to pressedHere_.
        if (held != heldReleases_.constEnd() && timestamp != 0 && *held == timestamp) {
            return true;
        }
        heldReleases_.remove(key);
        pressedHere_.insert(key);
        return false;
    }
    if (pressedHere_.contains(key)) {
        // An unmarked repeat's release ends the key here too; its press comes back at once.
        if (!autoRepeat) {
            pressedHere_.remove(key);
        }
        return false;
    }
    heldReleases_.insert(key, timestamp);
    return true;
}

void THeldKeyRule::Reset() {
    // Forgetting these too makes a key still down from an earlier show count as held in the next
    // one.
    pressedHere_.clear();
    heldReleases_.clear();
}

namespace {

const char GuardName[] = "heldKeysIgnored";

class THeldKeysIgnored : public QObject {
public:
    explicit THeldKeysIgnored(QWidget& widget)
        : QObject(&widget)
        , widget_(widget) {
        setObjectName(QLatin1String(GuardName));
        qApp->installEventFilter(this);
    }
    ~THeldKeysIgnored() override { qApp->removeEventFilter(this); }
    THeldKeysIgnored(const THeldKeysIgnored&) = delete;
    THeldKeysIgnored& operator=(const THeldKeysIgnored&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show && watched == &widget_) {
            rule_.Reset();
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
            return false;
        }
        const auto* target = qobject_cast<const QWidget*>(watched);
        // The filter sits on the application and sees events for other windows too; those must
        // pass without touching the rule's state.
        if (target == nullptr || (target != &widget_ && !widget_.isAncestorOf(target))) {
            return false;
        }
        const auto* key = static_cast<const QKeyEvent*>(event);
        return rule_.Ignore(
            type == QEvent::KeyPress, key->key(), key->isAutoRepeat(), key->timestamp());
    }

private:
    QWidget& widget_;
    THeldKeyRule rule_;
};

} // namespace

void IgnoreHeldKeys(QWidget& widget) {
    // The named direct child marks a widget as guarded, so a box that shows repeatedly still gets
    // a single filter.
    if (widget.findChild<QObject*>(QLatin1String(GuardName), Qt::FindDirectChildrenOnly) == nullptr) {
        new THeldKeysIgnored(widget);
    }
}

TMessageBoxesIgnoreHeldKeys::TMessageBoxesIgnoreHeldKeys() {
    qApp->installEventFilter(this);
}

TMessageBoxesIgnoreHeldKeys::~TMessageBoxesIgnoreHeldKeys() {
    qApp->removeEventFilter(this);
}

bool TMessageBoxesIgnoreHeldKeys::eventFilter(QObject* watched, QEvent* event) {
    // Before the box's own Show handling: the first keys may follow at once.
    if (event->type() == QEvent::Show) {
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            IgnoreHeldKeys(*box);
        }
    }
    return false;
}

} // namespace plat
