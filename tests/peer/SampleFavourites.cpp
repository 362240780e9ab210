#include "tests/peer/SampleFavourites.h"

#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace peer {

namespace {

constexpr std::time_t Hour = 3600;

bool NamedBool(const Packet& request, std::string_view name) {
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    const Field* f = fields ? FindNamed(*fields, name) : nullptr;
    return f != nullptr && f->type == 5 && f->AsInt() != 0;
}

// The containers of the sample project by number, with their paths.
class Apollo {
public:
    Apollo()
        : info_(SampleApolloInfo()) {
        for (const ContainerSpec& c : info_.tasks) {
            byNo_[c.no] = &c;
        }
    }
    const ProjectInfo& Info() const { return info_; }
    const ContainerSpec* Find(int32_t no) const {
        const auto it = byNo_.find(no);
        return it != byNo_.end() ? it->second : nullptr;
    }
    // "0|1|3|" and "Apollo\Container 1\Container 3\".
    std::string NumberPath(int32_t no) const { return path(no, true); }
    std::string NamePath(int32_t no) const { return path(no, false); }
    bool IsBelow(int32_t no, int32_t ancestor) const {
        for (const ContainerSpec* c = Find(no); c != nullptr; c = Find(c->parentNo)) {
            if (c->no == ancestor) {
                return true;
            }
        }
        return false;
    }

private:
    std::string path(int32_t no, bool numbers) const {
        std::string text;
        for (const ContainerSpec* c = Find(no); c != nullptr; c = Find(c->parentNo)) {
            text = (numbers ? std::to_string(c->no) + "|" : c->name + "\\") + text;
        }
        return (numbers ? "0|" : info_.project.name + "\\") + text;
    }

    ProjectInfo info_;
    std::map<int32_t, const ContainerSpec*> byNo_;
};

struct LinkSpec {
    int32_t linkNo;
    int32_t groupNo;
    int32_t taskNo; // 0: the document folder
    bool notice;
    bool noticeSub;
};

std::string LinkRecord(const Apollo& apollo, const LinkSpec& l) {
    RecordWriter w;
    w.Integer(l.linkNo)
        .Integer(l.groupNo)
        .Integer(sample::ApolloMainPrjNo)
        .Integer(sample::ApolloPrjNo);
    if (l.taskNo == 0) {
        return w.Integer(0)
            .Byte(2)
            .Long("Scans")
            .Long("Scans\\")
            .Long("")
            .Bool(false)
            .Bool(false)
            .Integer(0)
            .Bytes();
    }
    const ContainerSpec& c = *apollo.Find(l.taskNo);
    return w.Integer(c.no)
        .Byte(1)
        .Long(c.name)
        .Long(apollo.NamePath(c.no))
        .Long(apollo.NumberPath(c.no))
        .Bool(l.notice)
        .Bool(l.noticeSub)
        .Integer(0)
        .Bytes();
}

// The watched container and, when asked, up to seven of its sub-containers changed now and
// then over the last days before the peer started, and one of them between the user's previous
// check and this one.
std::string ChangesRecord(const Apollo& apollo, const LinkSpec& l, std::time_t start,
    std::time_t now, std::time_t since) {
    std::vector<const ContainerSpec*> changed;
    for (const ContainerSpec& c : apollo.Info().tasks) {
        if (changed.size() < 8
            && (c.no == l.taskNo || (l.noticeSub && apollo.IsBelow(c.no, l.taskNo)))) {
            changed.push_back(&c);
        }
    }
    RecordWriter entries;
    int32_t count = 0;
    const auto add = [&](const ContainerSpec& c, std::time_t when) {
        entries.Integer(sample::ApolloPrjNo)
            .Integer(c.no)
            .Short(c.name)
            .Long(apollo.NamePath(c.no))
            .Long(apollo.NumberPath(c.no))
            .DateTime(DigitsAt(when))
            .Integer(c.ownerNo)
            .Bool(c.ownerIsGroup);
        ++count;
    };
    for (size_t i = 0; i < changed.size(); ++i) {
        add(*changed[i], start - static_cast<std::time_t>(2 + 19 * i) * Hour);
    }
    if (!changed.empty() && since < now) {
        add(*changed[static_cast<size_t>(since) % changed.size()], since + (now - since) / 2);
    }
    return RecordWriter().Integer(count, "CHG_CNT").Raw(entries.Bytes()).Bytes();
}

std::string SetRecord(const Apollo& apollo, int32_t groupNo, const std::string& groupName,
    const std::vector<LinkSpec>& links, std::time_t start, std::time_t now, std::time_t since) {
    RecordWriter w;
    w.Integer(1, "GRP_CNT").Integer(groupNo).Short(groupName);
    w.Integer(static_cast<int32_t>(links.size()), "FAV_CNT");
    for (const LinkSpec& l : links) {
        w.Record(LinkRecord(apollo, l));
        if (l.taskNo != 0 && l.notice) {
            w.Record(ChangesRecord(apollo, l, start, now, since));
        }
    }
    return w.Bytes();
}

// The project's entries, and one more that keeps bob out of the branch of container 4 (every
// user may read the whole project through "All Users"), so that he sees fewer changes.
std::string PermitRecord(const Apollo& apollo) {
    std::vector<EntrySpec> entries = apollo.Info().entries;
    entries.push_back({ 4, sample::BobNo, 1, "000000000000000000000010" });
    std::stable_sort(entries.begin(), entries.end(),
        [](const EntrySpec& a, const EntrySpec& b) { return a.containerNo < b.containerNo; });
    RecordWriter project;
    project.Integer(sample::ApolloPrjNo, "PRJNO")
        .Integer(static_cast<int32_t>(entries.size()), "USER_CNT");
    for (const EntrySpec& e : entries) {
        project.Integer(e.containerNo).Integer(e.memberNo).Byte(e.entryType).Short(e.rights);
    }
    return RecordWriter().Integer(1, "PRJ_CNT").Record(project.Bytes()).Bytes();
}

// Eight containers for alice, three for bob, none for carol; some with an order, two read.
void MyContainers(const Apollo& apollo, int32_t userNo, RecordWriter& params, std::time_t start) {
    const int count = userNo == sample::AliceNo ? 8 : userNo == sample::BobNo ? 3 : 0;
    RecordWriter tasks;
    RecordWriter order;
    tasks.Integer(count, "CNT");
    order.Integer(count, "CNT");
    for (int i = 0; i < count; ++i) {
        ContainerSpec c = *apollo.Find(2 + 3 * i);
        c.read = i % 3 == 1;
        c.lastLogDate = DigitsAt(start - static_cast<std::time_t>(i + 1) * 5 * Hour);
        c.logExpirationDays = i == 2 ? 30 : 0;
        c.classId = i % 4 == 0 ? "DOC" : "";
        tasks.Raw(ContainerBaseRecord(c))
            .Integer(sample::ApolloPrjNo)
            .Long(apollo.NumberPath(c.parentNo));
        order.Integer(sample::ApolloPrjNo).Integer(c.no).Integer(i % 3 == 2 ? 0 : count - i);
    }
    params.Record(tasks.Bytes(), "MY_TASKS").Record(order.Bytes(), "MY_ORDER");
}

} // namespace

std::string SampleChangeCheckAnswer(
    const Packet& request, std::time_t start, std::time_t now, std::time_t since) {
    static const Apollo apollo;
    const int32_t user = request.userNo;
    RecordWriter params;
    params.Bool(NamedBool(request, "RES"), "RES").DateTime(DigitsAt(now), "NOW");
    if (!NamedBool(request, "ADMIN")) {
        params.Record(PermitRecord(apollo), "PERMIT");
    }
    params.Record(
        SetRecord(apollo, 1, "Apollo",
            { { 11, 1, 1, true, true }, { 12, 1, 2, false, false }, { 13, 1, 0, false, false } },
            start, now, since),
        "PUB");
    params.Record(
        SetRecord(apollo, 100 + user, "My picks",
            { { 20 + user, 100 + user, 3, true, false }, { 40 + user, 100 + user, 6, true, true } },
            start, now, since),
        "MY");
    MyContainers(apollo, user, params, start);
    return params.Bytes();
}

void InstallSampleFavourites(TestPeer& peer) {
    struct Store {
        std::mutex mutex;
        std::map<int32_t, std::time_t> lastCheck;
    };
    auto store = std::make_shared<Store>();
    const std::time_t start = std::time(nullptr);
    peer.SetResponder(3, 11, [store, start](const Packet& request) {
        const std::time_t now = std::time(nullptr);
        std::time_t since;
        {
            std::lock_guard lock(store->mutex);
            auto [it, first] = store->lastCheck.try_emplace(request.userNo, start - 24 * Hour);
            since = it->second;
            it->second = now;
        }
        Packet push = ReplyTo(request, 1, SampleChangeCheckAnswer(request, start, now, since));
        return Script { Step::Reply(push) };
    });
}

} // namespace peer
