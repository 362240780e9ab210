/*
 * Keeps a made-up change history for each container and answers the requests that list it and
 * delete from it. HistoryBook fills a container's list from SampleHistory when one of its methods
 * first touches that container; after that the kept list alone is read, added to and trimmed. The
 * responders parse the request, go to the shared book and encode the answer, and the book's mutex
 * covers each of its public calls.
 */
#include "tests/peer/SampleHistory.h"

#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"

#include <algorithm>
#include <cstdio>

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
        // Fourteen digits and the terminator fill the buffer exactly. For i = 11 the parts are day
        // 12, hour 9 + 3, minute 55 and second 11: 20240312125511.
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

std::vector<HistoryEntry>& HistoryBook::keptLocked(int32_t taskNo) {
    auto it = kept_.find(taskNo);
    // An emptied list is still found here, so deleted sample entries do not come back. The caller
    // holds mutex_ for as long as it uses the reference.
    if (it == kept_.end()) {
        it = kept_.emplace(taskNo, SampleHistory(taskNo)).first;
    }
    return it->second;
}

std::vector<HistoryEntry> HistoryBook::Of(int32_t taskNo) {
    std::lock_guard lock(mutex_);
    return keptLocked(taskNo);
}

void HistoryBook::Note(int32_t taskNo, int32_t userNo, const std::string& description) {
    // A number that is neither bob's nor carol's is noted as alice's.
    std::string user = "alice";
    for (const char* id : { "bob", "carol" }) {
        if (SampleUserNo(id) == userNo) {
            user = id;
        }
    }
    std::lock_guard lock(mutex_);
    // Sample entries are numbered from 100 and noted ones from 1000, in one count for all
    // containers, so Delete can tell them apart by number.
    keptLocked(taskNo).push_back({ nextNo_++, NowDigits(), user, description });
}

void HistoryBook::Delete(int32_t taskNo, bool all, const std::vector<int64_t>& numbers) {
    std::lock_guard lock(mutex_);
    std::vector<HistoryEntry>& entries = keptLocked(taskNo);
    std::erase_if(entries, [&](const HistoryEntry& e) {
        // With all set the numbers are ignored; a number that matches no entry does nothing.
        return all || std::find(numbers.begin(), numbers.end(), e.no) != numbers.end();
    });
}

void InstallSampleHistory(TestPeer& peer, std::shared_ptr<HistoryBook> book) {
    peer.SetResponder(8, 53, [book](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        if (!fields || NamedValue(*fields, "PRJNO") != sample::ApolloPrjNo) {
            return Script { Step::Reply(ReplyTo(request, -1, std::string())) };
        }
        const auto taskNo = static_cast<int32_t>(NamedValue(*fields, "TASKNO"));
        return Script { Step::Reply(ReplyTo(request, 1, HistoryReply(book->Of(taskNo)))) };
    });
    peer.SetResponder(8, 54, [book](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        if (!fields || NamedValue(*fields, "PRJNO") != sample::ApolloPrjNo) {
            return Script { Step::Reply(ReplyTo(request, -1, std::string())) };
        }
        // The numbers follow "CNT" untagged.
        std::vector<int64_t> numbers;
        const auto cnt = std::find_if(
            fields->begin(), fields->end(), [](const Field& f) { return f.name == "CNT"; });
        // Reading starts at the field after CNT, whose own value is not used. Without a CNT the
        // list stays empty and only ALL can delete.
        for (auto it = cnt == fields->end() ? cnt : cnt + 1; it != fields->end(); ++it) {
            numbers.push_back(it->AsInt());
        }
        book->Delete(static_cast<int32_t>(NamedValue(*fields, "TASKNO")),
            NamedValue(*fields, "ALL") == 1, numbers);
        return Script { Step::Reply(ReplyTo(request, 1, std::string())) };
    });
}

} // namespace peer
