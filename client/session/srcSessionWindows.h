#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

// The sign-in that a window which sends on its own (a log editor, say) belongs to. Each
// sign-out ends it: the number moves on and the windows bound to it are told, once; what such
// a window holds is never sent under a later sign-in.
uint64_t CurrentSessionNo();
// GUI thread: onEnd runs at the end of the current session, unless the window has gone.
void BindToSession(QObject* window, std::function<void()> onEnd);
// GUI thread: the sign-out.
void EndSessionWindows();
