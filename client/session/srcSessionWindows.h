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
// A window that a lost connection leaves as it is, for its user's next sign-in: onLost runs
// at the loss, and the same user's sign-in again runs onResume (the window binds itself to
// the new session there), any other user's runs onEnd.
struct TSessionHooks {
    std::function<void()> OnEnd;
    std::function<void()> OnLost;
    std::function<void()> OnResume;
};
void BindToSession(QObject* window, TSessionHooks hooks);
// GUI thread: the sign-out; lost when the connection was lost rather than ended by the user
// or the server.
void EndSessionWindows(bool lost = false);
// Windows wait for their user's sign-in again since a lost connection.
bool SessionWindowsKept();
// GUI thread: the same user is signed in again, or another user is about to be.
void ResumeSessionWindows();
void EndKeptSessionWindows();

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
