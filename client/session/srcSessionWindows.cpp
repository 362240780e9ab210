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
