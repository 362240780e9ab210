#include "launcher/AppMessageBox.h"

#include "platform/core/AnsiCodec.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSet>

namespace {

TAppMessageBoxHook& hook() {
    static TAppMessageBoxHook instance;
    return instance;
}

// While it lives, keys held down since before the box showed do not reach it: the box
// comes up within moments of the start, and an Enter still down then (the command line's,
// or one whose release was lost) repeated into it and closed it unread. A key pressed
// while the box shows acts as usual, its repeats too.
class HeldKeysIgnored : public QObject {
public:
    explicit HeldKeysIgnored(const QWidget& box)
        : box_(box) {
        qApp->installEventFilter(this);
    }
    ~HeldKeysIgnored() override { qApp->removeEventFilter(this); }
    HeldKeysIgnored(const HeldKeysIgnored&) = delete;
    HeldKeysIgnored& operator=(const HeldKeysIgnored&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool press = event->type() == QEvent::KeyPress;
        if (!press && event->type() != QEvent::KeyRelease) {
            return false;
        }
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget == nullptr || widget->window() != &box_) {
            return false;
        }
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->isAutoRepeat()) {
            return !pressedHere_.contains(key->key());
        }
        if (press) {
            pressedHere_.insert(key->key());
            return false;
        }
        // The release of a key pressed before the box showed answers nothing either.
        return !pressedHere_.remove(key->key());
    }

private:
    const QWidget& box_;
    QSet<int> pressedHere_;
};

} // namespace

void SetAppMessageBoxHook(TAppMessageBoxHook handler) {
    hook() = std::move(handler);
}

void AppMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    if (hook()) {
        hook()(text, caption, flags);
        return;
    }
    QMessageBox box;
    box.setWindowTitle(plat::AnsiCodec::ToUnicode(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(plat::AnsiCodec::ToUnicode(text));
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case 0x30:
        box.setIcon(QMessageBox::Warning);
        break;
    case 0x40:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    const HeldKeysIgnored heldKeys(box);
    box.exec();
}
