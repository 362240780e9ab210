#pragma once

#include <functional>
#include <string>

// The message-box icon flag every launcher error carries (the system's value).
inline constexpr unsigned MB_ICONERROR = 0x10;

// The application's message box: an OK box with the text, caption and icon of the flags,
// shown as plain text. Texts are the wire's single-byte code page.
void AppMessageBox(const std::string& text, const std::string& caption, unsigned flags);

// Tests see every box here instead of a window; an empty handler restores the window.
using TAppMessageBoxHook
    = std::function<void(const std::string& text, const std::string& caption, unsigned flags)>;
void SetAppMessageBoxHook(TAppMessageBoxHook hook);
