#include "client/session/srcSessionWindows.h"

#include <QPointer>

#include <utility>
#include <vector>

namespace {

struct TBinding {
    QPointer<QObject> window;
    TSessionHooks hooks;
};

uint64_t sessionNo = 1;
std::vector<TBinding> bindings;
// Bound to no session since a lost connection, until their user's sign-in again.
std::vector<TBinding> kept;
bool lostSession = false;

// Off the list first: a window told may bind again, to the next session.
std::vector<TBinding> takeLive(std::vector<TBinding>& list) {
    std::vector<TBinding> taken = std::move(list);
    list.clear();
    std::erase_if(taken, [](const TBinding& b) { return b.window.isNull(); });
    return taken;
}

struct THeldWork {
    QPointer<QObject> window;
    TUserWork work;
};

std::vector<THeldWork> heldWork;

// The windows still there, taken off the list first: a question's loop may let one go or
// bring a new one.
std::vector<THeldWork> liveWork() {
    std::erase_if(heldWork, [](const THeldWork& held) { return held.window.isNull(); });
    return heldWork;
}

} // namespace

uint64_t CurrentSessionNo() {
    return sessionNo;
}

void BindToSession(QObject* window, std::function<void()> onEnd) {
    BindToSession(window, TSessionHooks { std::move(onEnd), {}, {} });
}

void BindToSession(QObject* window, TSessionHooks hooks) {
    std::erase_if(bindings, [](const TBinding& b) { return b.window.isNull(); });
    bindings.push_back({ window, std::move(hooks) });
}

void EndSessionWindows(bool lost) {
    ++sessionNo;
    lostSession = lostSession || lost;
    for (TBinding& binding : takeLive(bindings)) {
        if (binding.window.isNull()) {
            continue;
        }
        if (lost && binding.hooks.OnResume) {
            if (binding.hooks.OnLost) {
                binding.hooks.OnLost();
            }
            kept.push_back(std::move(binding));
        } else if (binding.hooks.OnEnd) {
            binding.hooks.OnEnd();
        }
    }
}

bool SessionWindowsKept() {
    return lostSession;
}

void ResumeSessionWindows() {
    lostSession = false;
    for (const TBinding& binding : takeLive(kept)) {
        if (!binding.window.isNull()) {
            binding.hooks.OnResume();
        }
    }
}

void EndKeptSessionWindows() {
    lostSession = false;
    for (const TBinding& binding : takeLive(kept)) {
        if (!binding.window.isNull() && binding.hooks.OnEnd) {
            binding.hooks.OnEnd();
        }
    }
}

void HoldUserWork(QObject* window, TUserWork work) {
    liveWork();
    heldWork.push_back({ window, std::move(work) });
}

bool LetUserWorkGo() {
    for (const THeldWork& held : liveWork()) {
        if (!held.window.isNull() && !held.work.LetGo()) {
            return false;
        }
    }
    return true;
}

void DropUserWork() {
    for (const THeldWork& held : liveWork()) {
        if (!held.window.isNull()) {
            held.work.Drop();
        }
    }
}
