#include "launcher/AppMessageBox.h"

#include "platform/core/AnsiCodec.h"

#include <QApplication>
#include <QMessageBox>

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
    box.exec();
}
