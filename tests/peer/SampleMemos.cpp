/*
 * Answers the memo requests (9,1) to (9,7) of a test peer from a store that holds a separate memo
 * list for each user. A handler parses the request's record, calls one store method for the
 * requesting user and replies with status 1, or 0 when the record or memo can't be used. The store
 * methods take the same mutex and hand out copies, so no caller holds a reference into a list
 * after the lock is gone. A higher order number means a higher place in the list, and adding and
 * moving memos rely on that. The look of a memo travels as raw field bytes, from the request into
 * the store and back out in the list.
 */
#include "tests/peer/SampleMemos.h"

#include "tests/peer/SampleOrganisation.h"

#include <algorithm>
#include <cstdio>

namespace peer {

namespace {

// Fields 5 to 17: colours, alpha, on top, then the alarm.
std::string Look(int32_t back, bool armed, uint8_t kind, const std::string& start,
    const std::string& weekdays) {
    // These 13 fields must keep the number and order of those MemoOfRequest copies, since
    // MemoRecord writes either kind of look straight after the first four fields.
    return RecordWriter()
        .Integer(0)
        .Integer(back)
        .Byte(255)
        .Bool(false)
        .Bool(armed)
        .Byte(kind)
        .DateTime(start)
        .Byte(1)
        .Short(weekdays)
        .Byte(1)
        .Byte(1)
        .Byte(0)
        .Short("FFFFFFFFFFFF")
        .Bytes();
}

// Puts the type byte back in front of the value, so that a field can be stored and sent again
// without being interpreted.
std::string FieldBytes(const Field& field) {
    return std::string(1, static_cast<char>(field.type)) + field.value;
}

// The header and "CONTENT" of an add or modify request.
std::optional<MemoStore::Memo> MemoOfRequest(const Packet& request) {
    // Fields are read by position, so a record of fewer than 17 is refused before any index is
    // used. The third field, the date, is not taken: Add and Modify set it from their own clock
    // argument.
    const auto fields = ParseRecord(request.params.value_or(""));
    if (!fields || fields->size() < 17) {
        return std::nullopt;
    }
    MemoStore::Memo memo;
    memo.no = static_cast<int32_t>((*fields)[0].AsInt());
    memo.title = (*fields)[1].AsText();
    memo.order = static_cast<int32_t>((*fields)[3].AsInt());
    for (size_t i = 4; i < 17; ++i) {
        memo.look += FieldBytes((*fields)[i]);
    }
    // Without a CONTENT field of type 17 the text stays empty, and Add or Modify then stores it
    // empty.
    if (const Field* content = FindNamed(*fields, "CONTENT"); content && content->type == 17) {
        memo.text = content->AsRecord();
    }
    return memo;
}

// A missing field reads as 0, the same as a field that holds 0.
int32_t IntNamed(const std::vector<Field>& fields, const char* name) {
    const Field* field = FindNamed(fields, name);
    return field ? static_cast<int32_t>(field->AsInt()) : 0;
}

Script Answer(const Packet& request, int8_t status, std::string params) {
    return { Step::Reply(ReplyTo(request, status, std::move(params))) };
}

} // namespace

// Gives 14 digits in local time. tm_year counts from 1900 and tm_mon from 0, so 124 and 2 become
// 2024 and 03, as in 20240315102030.
std::string DigitsOf(std::time_t when) {
    std::tm parts {};
    localtime_r(&when, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", parts.tm_year + 1900,
        parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string MemoRecord(const MemoStore::Memo& memo) {
    return RecordWriter()
        .Integer(memo.no)
        .Short(memo.title)
        .DateTime(memo.date)
        .Integer(memo.order)
        .Raw(memo.look)
        .Bytes();
}

// Sorts a copy, highest order first, and leaves the stored sequence alone. Memos of equal order
// keep the sequence in which they were stored.
std::vector<MemoStore::Memo> MemoStore::List(int32_t userNo) const {
    std::lock_guard lock(mutex_);
    const auto it = memos_.find(userNo);
    std::vector<Memo> list = it == memos_.end() ? std::vector<Memo>() : it->second;
    std::stable_sort(list.begin(), list.end(),
        [](const Memo& a, const Memo& b) { return a.order > b.order; });
    return list;
}

void MemoStore::Put(int32_t userNo, Memo memo) {
    std::lock_guard lock(mutex_);
    // Keeps the counter above each number put in by hand, so that Add can't give it out again. The
    // counter is shared by all users.
    next_ = std::max(next_, memo.no + 1);
    memos_[userNo].push_back(std::move(memo));
}

MemoStore::Memo MemoStore::Add(int32_t userNo, Memo memo, const std::string& now) {
    std::lock_guard lock(mutex_);
    auto& list = memos_[userNo];
    int32_t top = 0;
    for (const Memo& m : list) {
        top = std::max(top, m.order);
    }
    memo.no = next_++;
    // One above the user's highest order, so the new memo is listed first; in an empty list it
    // gets 1. The order sent by the client is overwritten.
    memo.order = top + 1;
    memo.date = now;
    list.push_back(memo);
    return memo;
}

// Replaces title, look, text and date but keeps number and order, so an edited memo stays in its
// place. Returns the new date, or nothing when the user has no such memo.
std::optional<std::string> MemoStore::Modify(int32_t userNo, Memo memo, const std::string& now) {
    std::lock_guard lock(mutex_);
    for (Memo& m : memos_[userNo]) {
        if (m.no == memo.no) {
            m.title = memo.title;
            m.look = memo.look;
            m.text = memo.text;
            m.date = now;
            return now;
        }
    }
    return std::nullopt;
}

std::optional<MemoStore::Memo> MemoStore::Find(int32_t userNo, int32_t no) const {
    std::lock_guard lock(mutex_);
    const auto it = memos_.find(userNo);
    if (it != memos_.end()) {
        for (const Memo& m : it->second) {
            if (m.no == no) {
                return m;
            }
        }
    }
    return std::nullopt;
}

void MemoStore::Delete(int32_t userNo, const std::vector<int32_t>& numbers) {
    std::lock_guard lock(mutex_);
    auto& list = memos_[userNo];
    // Numbers the user doesn't have are ignored.
    std::erase_if(list, [&](const Memo& m) {
        return std::find(numbers.begin(), numbers.end(), m.no) != numbers.end();
    });
}

bool MemoStore::Move(int32_t userNo, int32_t sourceNo, int32_t targetNo, bool up) {
    std::lock_guard lock(mutex_);
    auto& list = memos_[userNo];
    const auto source = std::find_if(list.begin(), list.end(), [&](const Memo& m) { return m.no == sourceNo; });
    const auto target = std::find_if(list.begin(), list.end(), [&](const Memo& m) { return m.no == targetNo; });
    if (source == list.end() || target == list.end() || source == target) {
        return false;
    }
    // Both orders are saved first because the loop may change the target's. With A=3, B=2, C=1,
    // moving C up to A gives s=1 and t=3: A becomes 2, B becomes 1 and C takes 3, so the list
    // reads C, A, B.
    const int32_t s = source->order;
    const int32_t t = target->order;
    // Everything strictly between the two shifts one step towards the source's old place.
    for (Memo& m : list) {
        if (m.no == sourceNo) {
            continue;
        }
        const int32_t o = m.order;
        if (s < t && (up ? (o > s && o <= t) : (o > s && o < t))) {
            --m.order;
        } else if (t < s && (up ? (o > t && o < s) : (o >= t && o < s))) {
            ++m.order;
        }
    }
    // Moving down from below the target ends at t - 1, as the target keeps its order; moving up
    // from above it ends at t + 1 for the same reason. In the other two cases the target has
    // shifted and the source takes its old order.
    source->order = s < t ? (up ? t : t - 1) : (up ? t + 1 : t);
    return true;
}

std::shared_ptr<MemoStore> SampleMemoStore(const std::string& alarmDigits) {
    auto store = std::make_shared<MemoStore>();
    const std::string week = "TTTTTFF";
    // The alarm is cut to the whole minute: 20240410120037 becomes 20240410120000.
    store->Put(sample::AliceNo,
        { 3, "Stand-up", "20240315102030", 3,
            Look(0xD4FFFB, true, 0, alarmDigits.substr(0, 12) + "00", "FFFFFFF"),
            "Stand-up in the small room\r\nBring the sprint board\r\n" });
    store->Put(sample::AliceNo,
        { 1, "Call bob", "20240315102030", 2, Look(0x80FFFF, true, 0, "20240315102000", "FFFFFFF"),
            "Call bob about the Apollo schedule\r\n" });
    store->Put(sample::AliceNo,
        { 2, "Plan week", "20240315102030", 1, Look(0xE9FFDB, true, 1, "20240315102000", week),
            "Plan the week\r\nReview the open containers\r\n" });
    store->Put(sample::BobNo,
        { 4, "Ask alice", "20240315102030", 1, Look(0xD9D9FF, false, 0, "20240315102000", "FFFFFFF"),
            "Ask alice about the budget\r\n" });
    store->Put(sample::CarolNo,
        { 5, "Quotes", "20240315102030", 1, Look(0xFFDDDF, false, 0, "20240315102000", "FFFFFFF"),
            "Send the quotes\r\n" });
    return store;
}

void InstallSampleMemos(TestPeer& peer, std::shared_ptr<MemoStore> store) {
    peer.SetResponder(9, 2, [store](const Packet& request) {
        const auto list = store->List(request.userNo);
        RecordWriter w;
        w.Integer(static_cast<int32_t>(list.size()), "CNT");
        // The records carry no text; a client gets that for one memo with (9,3).
        for (const auto& memo : list) {
            w.Record(MemoRecord(memo));
        }
        return Answer(request, 1, w.Bytes());
    });
    peer.SetResponder(9, 1, [store](const Packet& request) {
        const auto memo = MemoOfRequest(request);
        if (!memo) {
            return Answer(request, 0, {});
        }
        const auto added = store->Add(request.userNo, *memo, NowDigits());
        // The reply returns the number, order and date the store chose, which the client couldn't
        // know.
        return Answer(request, 1,
            RecordWriter()
                .Integer(added.no, "NO")
                .Integer(added.order, "ORDNO")
                .DateTime(added.date, "DATE")
                .Bytes());
    });
    peer.SetResponder(9, 4, [store](const Packet& request) {
        const auto memo = MemoOfRequest(request);
        const auto date = memo ? store->Modify(request.userNo, *memo, NowDigits()) : std::nullopt;
        if (!date) {
            return Answer(request, 0, {});
        }
        return Answer(request, 1, RecordWriter().DateTime(*date, "DATE").Bytes());
    });
    peer.SetResponder(9, 3, [store](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(""));
        const auto memo = fields ? store->Find(request.userNo, IntNamed(*fields, "NO")) : std::nullopt;
        if (!memo) {
            return Answer(request, 0, {});
        }
        return Answer(request, 1,
            RecordWriter().DateTime(memo->date, "DATE").Record(memo->text, "TEXT").Bytes());
    });
    peer.SetResponder(9, 5, [store](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(""));
        if (!fields || fields->empty()) {
            return Answer(request, 0, {});
        }
        std::vector<int32_t> numbers;
        const int32_t count = IntNamed(*fields, "CNT");
        // The numbers are taken by position from the second field on, at most CNT of them: CNT 2
        // followed by 3, 1 and 5 deletes memos 3 and 1.
        for (size_t i = 1; i < fields->size() && numbers.size() < static_cast<size_t>(count); ++i) {
            numbers.push_back(static_cast<int32_t>((*fields)[i].AsInt()));
        }
        store->Delete(request.userNo, numbers);
        return Answer(request, 1, {});
    });
    // Both directions share one handler body; up is captured by value, so each handler keeps its
    // own direction.
    for (const bool up : { true, false }) {
        peer.SetResponder(9, up ? 6 : 7, [store, up](const Packet& request) {
            const auto fields = ParseRecord(request.params.value_or(""));
            const bool moved = fields
                && store->Move(request.userNo, IntNamed(*fields, "SRC_NO"),
                    IntNamed(*fields, "TAR_NO"), up);
            return Answer(request, moved ? 1 : 0, {});
        });
    }
}

} // namespace peer
