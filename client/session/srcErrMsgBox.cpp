#include "client/session/srcErrMsgBox.h"

#include "platform/core/AnsiCodec.h"
#include "platform/ui/WindowState.h"

#include <QApplication>
#include <QPushButton>
#include <QWindow>

namespace {

TMemoWindowsOnTop* memoWindowsOnTop = nullptr;

using B = QMessageBox;

std::vector<std::pair<QMessageBox::StandardButton, int>> Buttons(unsigned group) {
    switch (group) {
    case MB_OKCANCEL:
        return { { B::Ok, IDOK }, { B::Cancel, IDCANCEL } };
    case MB_ABORTRETRYIGNORE:
        return { { B::Abort, IDABORT }, { B::Retry, IDRETRY }, { B::Ignore, IDIGNORE } };
    case MB_YESNOCANCEL:
        return { { B::Yes, IDYES }, { B::No, IDNO }, { B::Cancel, IDCANCEL } };
    case MB_YESNO:
        return { { B::Yes, IDYES }, { B::No, IDNO } };
    case MB_RETRYCANCEL:
        return { { B::Retry, IDRETRY }, { B::Cancel, IDCANCEL } };
    default:
        return { { B::Ok, IDOK } };
    }
}

QMessageBox::Icon Icon(unsigned icon) {
    switch (icon) {
    case MB_ICONHAND:
        return B::Critical;
    case MB_ICONQUESTION:
        return B::Question;
    case MB_ICONEXCLAMATION:
        return B::Warning;
    case MB_ICONASTERISK:
        return B::Information;
    default:
        return B::NoIcon;
    }
}

// Keeps the memo windows stepped down for the life of a box.
class MemoWindowsSuspended {
public:
    MemoWindowsSuspended()
        : memos_(memoWindowsOnTop) {
        if (memos_) {
            memos_->SuspendMemoWindowsOnTop(true);
        }
    }
    ~MemoWindowsSuspended() {
        if (memos_ && memos_ == memoWindowsOnTop) {
            memos_->SuspendMemoWindowsOnTop(false);
        }
    }
    MemoWindowsSuspended(const MemoWindowsSuspended&) = delete;
    MemoWindowsSuspended& operator=(const MemoWindowsSuspended&) = delete;

private:
    TMemoWindowsOnTop* memos_;
};

// The shown windows that float above the others: whether there is one, and the dialog
// among them a box goes over (the progress window of the request that raises it).
struct FloatingWindows {
    bool Any = false;
    QWidget* Dialog = nullptr;
};

FloatingWindows floatingWindows() {
    FloatingWindows found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (!w->isVisible() || w->isMinimized() || !w->windowHandle() || type == Qt::ToolTip
            || type == Qt::Popup || !(w->windowHandle()->flags() & Qt::WindowStaysOnTopHint)) {
            continue;
        }
        found.Any = true;
        if (type == Qt::Dialog && (!found.Dialog || w->isActiveWindow())) {
            found.Dialog = w;
        }
    }
    return found;
}

} // namespace

void SetMemoWindowsOnTop(TMemoWindowsOnTop* memoWindows) {
    memoWindowsOnTop = memoWindows;
}

TMessageBoxLayout MessageBoxLayout(unsigned flags) {
    TMessageBoxLayout layout;
    layout.Icon = Icon(flags & 0xF0);
    layout.Buttons = Buttons(flags & 0x0F);
    const int count = static_cast<int>(layout.Buttons.size());
    const int defaultButton = static_cast<int>((flags & 0xF00) >> 8);
    layout.DefaultButton = defaultButton < count ? defaultButton : 0;
    // Escape answers Cancel where there is one, and OK on a box with OK alone.
    for (int i = 0; i < count; ++i) {
        if (layout.Buttons[i].second == IDCANCEL) {
            layout.EscapeButton = i;
        }
    }
    if (count == 1) {
        layout.EscapeButton = 0;
    }
    return layout;
}

int ShowMessageBox(const QString& text, const QString& caption, unsigned flags) {
    MemoWindowsSuspended suspended;
    const TMessageBoxLayout layout = MessageBoxLayout(flags);

    // No parent, so that a window disabled later cannot take the box with it; the active
    // window only keeps it in front.
    QMessageBox box;
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(layout.Icon);
    box.setWindowModality(Qt::ApplicationModal);
    std::vector<QPushButton*> buttons;
    for (const auto& [button, result] : layout.Buttons) {
        buttons.push_back(box.addButton(button));
    }
    box.setDefaultButton(buttons[layout.DefaultButton]);
    if (layout.EscapeButton >= 0) {
        box.setEscapeButton(buttons[layout.EscapeButton]);
    }
    // A box under a floating window would be answered unseen: it floats too, and goes over
    // a floating dialog, which the window manager then keeps it above.
    const FloatingWindows floating = floatingWindows();
    if (floating.Any) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    if (QWidget* over = floating.Dialog ? floating.Dialog : QApplication::activeWindow()) {
        plat::SetTransientFor(box, *over);
    }
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] == clicked) {
            return layout.Buttons[i].second;
        }
    }
    return layout.EscapeButton >= 0 ? layout.Buttons[layout.EscapeButton].second : IDCANCEL;
}

void ErrorBox(const QString& text) {
    ShowMessageBox(text, QString::fromLatin1(CaptionError), MB_ICONSTOP);
}

void ErrorBox(std::string_view ansiBytes) {
    ErrorBox(plat::FromAnsi(ansiBytes));
}

void ErrorBox(const char* text) {
    ErrorBox(std::string_view(text));
}
