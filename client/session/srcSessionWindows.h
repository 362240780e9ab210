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

// A window holding what the user wrote and has neither sent nor saved (a log editor's draft),
// which may outlive its sign-in.
struct TUserWork {
    // Asks as the window's own close asks; true when the window has gone or may go, false
    // when the user keeps it.
    std::function<bool()> LetGo;
    // The window goes without a question: at the program's end nobody may be there to answer,
    // and after its user's Logout or before another user's sign-in nobody else may be asked.
    std::function<void()> Drop;
};
// GUI thread: until the window goes.
void HoldUserWork(QObject* window, TUserWork work);
// GUI thread, before an Exit or a Logout by the user: each such window in turn; false at the
// first one the user keeps.
bool LetUserWorkGo();
// GUI thread, at the program's end, after a Logout and before another user's sign-in.
void DropUserWork();
