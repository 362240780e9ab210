#include "tests/peer/SampleHistory.h"

#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleRepository.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace peer {

std::vector<HistoryEntry> SampleHistory(int32_t taskNo) {
    std::vector<HistoryEntry> entries;
    // A container made since the start has no past.
    if (taskNo == sample::EmptyHistoryTaskNo || taskNo < 0 || taskNo > sample::ApolloLastTaskNo) {
        return entries;
    }
    const char* users[] = { "alice", "bob", "carol" };
    for (int i = 0; i < sample::HistoryEntries; ++i) {
        char date[15];
        std::snprintf(date, sizeof date, "202403%02d%02d%02d%02d", 1 + i, 9 + i % 8, 5 * i % 60, i);
        HistoryEntry e;
        e.no = 100 + i;
        e.date = date;
        e.user = users[i % 3];
        e.description = "Container #" + std::to_string(taskNo) + " change " + std::to_string(i + 1);
        if (i % 3 == 0) {
            e.description += "\r\nState: In progress\r\nOwner: " + e.user;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string HistoryReply(const std::vector<HistoryEntry>& entries) {
    RecordWriter w;
    w.Integer(static_cast<int32_t>(entries.size()), "CNT");
    for (const HistoryEntry& e : entries) {
        w.Integer(e.no).DateTime(e.date).Short(e.user).Long(e.description);
    }
    return w.Bytes();
}

void InstallSampleHistory(TestPeer& peer) {
    struct State {
        std::mutex mutex;
        std::map<int32_t, std::vector<HistoryEntry>> kept;
        std::vector<HistoryEntry>& Of(int32_t taskNo) {
            auto it = kept.find(taskNo);
            if (it == kept.end()) {
                it = kept.emplace(taskNo, SampleHistory(taskNo)).first;
            }
            return it->second;
        }
    };
    auto state = std::make_shared<State>();
    peer.SetResponder(8, 53, [state](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        if (!fields || NamedValue(*fields, "PRJNO") != sample::ApolloPrjNo) {
            return Script { Step::Reply(ReplyTo(request, -1, std::string())) };
        }
        std::lock_guard lock(state->mutex);
        const auto taskNo = static_cast<int32_t>(NamedValue(*fields, "TASKNO"));
        return Script { Step::Reply(ReplyTo(request, 1, HistoryReply(state->Of(taskNo)))) };
    });
    peer.SetResponder(8, 54, [state](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        if (!fields || NamedValue(*fields, "PRJNO") != sample::ApolloPrjNo) {
            return Script { Step::Reply(ReplyTo(request, -1, std::string())) };
        }
        std::lock_guard lock(state->mutex);
        std::vector<HistoryEntry>& entries
            = state->Of(static_cast<int32_t>(NamedValue(*fields, "TASKNO")));
        if (NamedValue(*fields, "ALL") == 1) {
            entries.clear();
        } else {
            // The numbers follow "CNT" untagged.
            const auto cnt = std::find_if(fields->begin(), fields->end(),
                [](const Field& f) { return f.name == "CNT"; });
            for (auto it = cnt == fields->end() ? cnt : cnt + 1; it != fields->end(); ++it) {
                const int64_t no = it->AsInt();
                std::erase_if(entries, [no](const HistoryEntry& e) { return e.no == no; });
            }
        }
        return Script { Step::Reply(ReplyTo(request, 1, std::string())) };
    });
}

} // namespace peer
