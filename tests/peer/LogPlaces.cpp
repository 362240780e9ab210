/*
 * Chooses an index for a group of logs, adapts the group's depths and thread numbers to that
 * place, inserts it and then numbers the replies of the whole list anew. The searches take the
 * last match in the list as the end of a thread or kind, so they rely on the logs of each being
 * adjacent.
 */
#include "tests/peer/LogPlaces.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace peer {

namespace {

// Depths from base on, the first log's depth becoming base; logs of depth 0 start threads.
void Rebase(std::vector<SampleLog>& group, int32_t base, int32_t refNo) {
    // The group must not be empty. With depths 2, 3, 2 and base 0 the shift is -2, giving 0, 1, 0:
    // the third log starts a second thread.
    const int32_t shift = base - group.front().replyLevel;
    for (SampleLog& log : group) {
        log.replyLevel = std::max(0, log.replyLevel + shift);
        if (log.replyLevel == 0) {
            refNo = log.no;
        }
        log.refNo = refNo;
    }
}

void Renumber(std::vector<SampleLog>& list) {
    std::map<int32_t, int32_t> seen;
    for (SampleLog& log : list) {
        // A thread's counter starts at 0 on first use: threads 7, 7, 9 get 0, 1, 0.
        log.replySeq = seen[log.refNo]++;
    }
}

} // namespace

size_t EndOfReplies(const std::vector<SampleLog>& list, size_t index) {
    // For depths 0, 1, 2, 1 in one thread, index 1 gives 3.
    size_t end = index + 1;
    while (end < list.size() && list[end].refNo == list[index].refNo
        && list[end].replyLevel > list[index].replyLevel) {
        ++end;
    }
    return end;
}

void PlaceLogs(std::vector<SampleLog>& list, std::vector<SampleLog> group,
    const std::optional<LogPosition>& at) {
    if (group.empty()) {
        return;
    }
    const bool manifest = group.front().manifest;
    const auto target = at ? std::find_if(list.begin(), list.end(),
                            [&at](const SampleLog& l) { return l.no == at->targetLogNo; })
                           : list.end();
    size_t place = list.size();
    if (target != list.end() && target->manifest == manifest) {
        const auto index = static_cast<size_t>(target - list.begin());
        if (at->type == 'R' && !manifest) {
            Rebase(group, target->replyLevel + 1, target->refNo);
            place = EndOfReplies(list, index);
        } else {
            // At base 0 the first log sets the thread number itself, so the 0 passed for it is
            // never stored.
            Rebase(group, 0, 0);
            place = at->type == 'D' ? EndOfReplies(list, index) : index;
        }
    } else {
        const SampleLog& first = group.front();
        const auto thread = std::find_if(list.rbegin(), list.rend(),
            [&first](const SampleLog& l) { return l.refNo == first.refNo; });
        if (first.replyLevel > 0 && thread != list.rend()) {
            // The distance from a reverse iterator to rend is the index just after its log: a
            // match at index 2 gives 3.
            place = static_cast<size_t>(std::distance(thread, list.rend()));
        } else {
            Rebase(group, 0, 0);
            const auto kind = std::find_if(list.rbegin(), list.rend(),
                [manifest](const SampleLog& l) { return l.manifest == manifest; });
            // Manifest logs head the list.
            place = kind != list.rend() ? static_cast<size_t>(std::distance(kind, list.rend()))
                : manifest              ? 0
                                        : list.size();
        }
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(place), group.begin(), group.end());
    Renumber(list);
}

} // namespace peer
