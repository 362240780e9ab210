#include "client/session/srcSessionWindows.h"

#include <QPointer>

#include <utility>
#include <vector>

namespace {

struct TBinding {
    QPointer<QObject> window;
    std::function<void()> onEnd;
};

uint64_t sessionNo = 1;
std::vector<TBinding> bindings;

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
    std::erase_if(bindings, [](const TBinding& b) { return b.window.isNull(); });
    bindings.push_back({ window, std::move(onEnd) });
}

void EndSessionWindows() {
    ++sessionNo;
    // Off the list first: a window told may bind again, to the next session.
    const std::vector<TBinding> ended = std::move(bindings);
    bindings.clear();
    for (const TBinding& binding : ended) {
        if (!binding.window.isNull()) {
            binding.onEnd();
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
