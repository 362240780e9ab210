#include "launcher/AppMessageBox.h"

#include "launcher/KeepInFront.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/HeldKeys.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

TAppMessageBoxHook& hook() {
    static TAppMessageBoxHook instance;
    return instance;
}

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
    // The box comes up within moments of the start, and an Enter still down then (the
    // command line's, or one whose release was lost) repeated into it and closed it unread.
    plat::IgnoreHeldKeys(box);
    // A box that opened under a window the person clicked while the launcher started waited
    // there unseen, and with it the client's start.
    auto* inFront = new TKeepInFront(box);
    QTimer::singleShot(0, inFront, [inFront] { inFront->Start(); });
    box.exec();
}
