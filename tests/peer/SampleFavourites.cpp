#include "tests/peer/SampleFavourites.h"

#include "tests/peer/PeerFieldReader.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace peer {

namespace {

constexpr std::time_t Hour = 3600;

bool NamedBool(const Packet& request, std::string_view name) {
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    const Field* f = fields ? FindNamed(*fields, name) : nullptr;
    return f != nullptr && f->type == 5 && f->AsInt() != 0;
}

// The containers of the sample project by number, with their paths: as the sample starts,
// or as they are now.
class Apollo {
public:
    Apollo()
        : Apollo(SampleApolloInfo().tasks) { }
    explicit Apollo(std::vector<ContainerSpec> tasks)
        : info_(SampleApolloInfo()) {
        info_.tasks = std::move(tasks);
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

FavouriteLinkSpec SampleLink(const Apollo& apollo, const LinkSpec& l) {
    FavouriteLinkSpec link;
    link.linkNo = l.linkNo;
    link.groupNo = l.groupNo;
    link.mainPrjNo = sample::ApolloMainPrjNo;
    link.prjNo = sample::ApolloPrjNo;
    if (l.taskNo == 0) {
        link.kind = 2;
        link.name = "Scans";
        // The path below the repository's top: Scans lies in the root Docs.
        link.hierarchy = "Docs\\Scans\\";
        return link;
    }
    const ContainerSpec& c = *apollo.Find(l.taskNo);
    link.taskNo = c.no;
    link.kind = 1;
    link.name = c.name;
    link.hierarchy = apollo.NamePath(c.no);
    link.noPath = apollo.NumberPath(c.no);
    link.notice = l.notice;
    link.noticeSub = l.noticeSub;
    return link;
}

std::string LinkRecord(const FavouriteLinkSpec& l) {
    RecordWriter w;
    w.Integer(l.linkNo)
        .Integer(l.groupNo)
        .Integer(l.mainPrjNo)
        .Integer(l.prjNo)
        .Integer(l.taskNo)
        .Byte(l.kind)
        .Long(l.name)
        .Long(l.hierarchy)
        .Long(l.noPath)
        .Bool(l.notice)
        .Bool(l.noticeSub)
        .Integer(static_cast<int32_t>(l.filters.size()));
    for (const std::string& filter : l.filters) {
        w.Long(filter);
    }
    return w.Bytes();
}

// The link record of a (3,8) or (3,10) request, all of it.
std::optional<FavouriteLinkSpec> ReadLinkRequest(const Packet& request) {
    return DecodeRequest<FavouriteLinkSpec>(
        request, request.mainCmd, request.subCmd, [](FieldReader& r) {
            FavouriteLinkSpec l;
            l.linkNo = r.integer();
            l.groupNo = r.integer();
            l.mainPrjNo = r.integer();
            l.prjNo = r.integer();
            l.taskNo = r.integer();
            l.kind = r.byte();
            l.name = r.longText();
            l.hierarchy = r.longText();
            l.noPath = r.longText();
            l.notice = r.boolean();
            l.noticeSub = r.boolean();
            const int32_t n = r.count("");
            for (int32_t i = 0; i < n; ++i) {
                l.filters.push_back(r.longText());
            }
            return l;
        });
}

// The watched container and, when asked, up to seven of its sub-containers changed now and
// then over the last days before the peer started, and one of them between the user's previous
// check and this one.
std::string ChangesRecord(const Apollo& apollo, const FavouriteLinkSpec& l, std::time_t start,
    std::time_t now, std::time_t since) {
    std::vector<const ContainerSpec*> changed;
    for (const ContainerSpec& c : apollo.Info().tasks) {
        if (changed.size() < 8 && l.prjNo == sample::ApolloPrjNo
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

std::string SetRecord(const Apollo& apollo, const std::vector<FavouriteGroupSpec>& groups,
    const std::vector<FavouriteLinkSpec>& links, std::time_t start, std::time_t now,
    std::time_t since) {
    RecordWriter w;
    w.Integer(static_cast<int32_t>(groups.size()), "GRP_CNT");
    for (const FavouriteGroupSpec& g : groups) {
        w.Integer(g.no).Short(g.name);
    }
    w.Integer(static_cast<int32_t>(links.size()), "FAV_CNT");
    for (const FavouriteLinkSpec& l : links) {
        w.Record(LinkRecord(l));
        if (l.kind == 1 && l.notice) {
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

// Eight containers for alice, three for bob, none for carol; some with an order. The first
// is the one with the sample logs, unread; one without logs has nothing unread. Their names
// and counts are those of now; one deleted or moved away since is left out.
void MyContainers(const Apollo& apollo, int32_t userNo, RecordWriter& params, std::time_t start) {
    const int mine = userNo == sample::AliceNo ? 8 : userNo == sample::BobNo ? 3 : 0;
    std::vector<std::pair<int, ContainerSpec>> listed;
    for (int i = 0; i < mine; ++i) {
        if (const ContainerSpec* c = apollo.Find(i == 0 ? sample::LogsTaskNo : 2 + 3 * i)) {
            listed.emplace_back(i, *c);
        }
    }
    const auto count = static_cast<int32_t>(listed.size());
    RecordWriter tasks;
    RecordWriter order;
    tasks.Integer(count, "CNT");
    order.Integer(count, "CNT");
    for (auto& [i, c] : listed) {
        c.read = c.logCount == 0;
        c.lastLogDate = DigitsAt(start - static_cast<std::time_t>(i + 1) * 5 * Hour);
        c.logExpirationDays = i == 2 ? 30 : 0;
        c.classId = i % 4 == 0 ? "DOC" : "";
        tasks.Raw(ContainerBaseRecord(c))
            .Integer(sample::ApolloPrjNo)
            .Long(apollo.NumberPath(c.parentNo));
        order.Integer(sample::ApolloPrjNo).Integer(c.no).Integer(i % 3 == 2 ? 0 : mine - i);
    }
    params.Record(tasks.Bytes(), "MY_TASKS").Record(order.Bytes(), "MY_ORDER");
}

} // namespace

FavouriteStore::Own& FavouriteStore::Of(int32_t userNo) {
    static const Apollo apollo;
    auto [it, made] = own.try_emplace(userNo);
    if (made) {
        const int32_t groupNo = 100 + userNo;
        it->second.groups.push_back({ groupNo, "My picks" });
        it->second.links.push_back(SampleLink(apollo, { 20 + userNo, groupNo, 3, true, false }));
        it->second.links.push_back(SampleLink(apollo, { 40 + userNo, groupNo, 6, true, true }));
    }
    return it->second;
}

std::string SampleChangeCheckAnswer(const Packet& request, const FavouriteStore::Own& own,
    std::time_t start, std::time_t now, std::time_t since, const LiveContainers& liveApollo) {
    static const Apollo apollo;
    const int32_t user = request.userNo;
    RecordWriter params;
    params.Bool(NamedBool(request, "RES"), "RES").DateTime(DigitsAt(now), "NOW");
    if (!NamedBool(request, "ADMIN")) {
        params.Record(PermitRecord(apollo), "PERMIT");
    }
    std::vector<FavouriteLinkSpec> shared;
    for (const LinkSpec& l : { LinkSpec { 11, 1, 1, true, true },
             LinkSpec { 12, 1, 2, false, false }, LinkSpec { 13, 1, 0, false, false } }) {
        shared.push_back(SampleLink(apollo, l));
    }
    params.Record(SetRecord(apollo, { { 1, "Apollo" } }, shared, start, now, since), "PUB");
    params.Record(SetRecord(apollo, own.groups, own.links, start, now, since), "MY");
    MyContainers(liveApollo ? Apollo(liveApollo()) : apollo, user, params, start);
    return params.Bytes();
}

namespace {

// The status and parameters of one editing command against the user's favourites.
using Edit = std::function<int8_t(
    FavouriteStore& store, FavouriteStore::Own& own, const Packet& request, RecordWriter& reply)>;

void InstallEdit(
    TestPeer& peer, const std::shared_ptr<FavouriteStore>& store, uint16_t sub, Edit edit) {
    peer.SetResponder(3, sub, [store, edit](const Packet& request) {
        RecordWriter reply;
        int8_t status;
        {
            std::lock_guard lock(store->mutex);
            status = edit(*store, store->Of(request.userNo), request, reply);
        }
        return Script { Step::Reply(ReplyTo(request, status, reply.Bytes())) };
    });
}

std::vector<Field> ParamsOf(const Packet& request) {
    return ParseRecord(request.params.value_or(std::string())).value_or(std::vector<Field> {});
}

FavouriteGroupSpec* FindGroup(FavouriteStore::Own& own, int32_t no) {
    const auto it = std::find_if(own.groups.begin(), own.groups.end(),
        [no](const FavouriteGroupSpec& g) { return g.no == no; });
    return it != own.groups.end() ? &*it : nullptr;
}

int32_t NamedInt(const std::vector<Field>& fields, std::string_view name) {
    const Field* f = FindNamed(fields, name);
    return f != nullptr && f->type == tInteger ? static_cast<int32_t>(f->AsInt()) : 0;
}

std::string NamedText(const std::vector<Field>& fields, std::string_view name) {
    const Field* f = FindNamed(fields, name);
    return f != nullptr ? f->AsText() : std::string();
}

} // namespace

std::shared_ptr<FavouriteStore> InstallSampleFavourites(
    TestPeer& peer, LiveContainers liveApollo) {
    auto store = std::make_shared<FavouriteStore>();
    const std::time_t start = std::time(nullptr);
    peer.SetResponder(3, 11, [store, start, liveApollo](const Packet& request) {
        const std::time_t now = std::time(nullptr);
        std::string answer;
        {
            std::lock_guard lock(store->mutex);
            auto [it, first] = store->lastCheck.try_emplace(request.userNo, start - 24 * Hour);
            const std::time_t since = it->second;
            it->second = now;
            answer = SampleChangeCheckAnswer(
                request, store->Of(request.userNo), start, now, since, liveApollo);
        }
        return Script { Step::Reply(ReplyTo(request, 1, answer)) };
    });
    InstallEdit(peer, store, 5,
        [](FavouriteStore& s, FavouriteStore::Own& own, const Packet& r,
            RecordWriter& reply) -> int8_t {
            const std::string name = NamedText(ParamsOf(r), "NAME");
            if (name.empty()) {
                return 0;
            }
            own.groups.push_back({ s.nextNo, name });
            reply.Integer(s.nextNo++, "NO");
            return 1;
        });
    InstallEdit(peer, store, 6,
        [](FavouriteStore&, FavouriteStore::Own& own, const Packet& r, RecordWriter&) -> int8_t {
            const auto fields = ParamsOf(r);
            FavouriteGroupSpec* group = FindGroup(own, NamedInt(fields, "NO"));
            if (group == nullptr) {
                return 0;
            }
            group->name = NamedText(fields, "NAME");
            return 1;
        });
    InstallEdit(peer, store, 7,
        [](FavouriteStore&, FavouriteStore::Own& own, const Packet& r, RecordWriter&) -> int8_t {
            const int32_t no = NamedInt(ParamsOf(r), "NO");
            const bool holdsLinks = std::any_of(own.links.begin(), own.links.end(),
                [no](const FavouriteLinkSpec& l) { return l.groupNo == no; });
            if (FindGroup(own, no) == nullptr || holdsLinks) {
                return 0;
            }
            std::erase_if(own.groups, [no](const FavouriteGroupSpec& g) { return g.no == no; });
            return 1;
        });
    InstallEdit(peer, store, 8,
        [](FavouriteStore& s, FavouriteStore::Own& own, const Packet& r,
            RecordWriter& reply) -> int8_t {
            std::optional<FavouriteLinkSpec> link = ReadLinkRequest(r);
            if (!link || link->linkNo != 0 || FindGroup(own, link->groupNo) == nullptr) {
                return 0;
            }
            link->linkNo = s.nextNo++;
            own.links.push_back(*link);
            reply.Integer(link->linkNo, "NO");
            return 1;
        });
    InstallEdit(peer, store, 9,
        [](FavouriteStore&, FavouriteStore::Own& own, const Packet& r, RecordWriter&) -> int8_t {
            std::string list = NamedText(ParamsOf(r), "NO") + ",";
            std::vector<int32_t> numbers;
            for (size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos;
                 at = comma + 1) {
                numbers.push_back(std::atoi(list.substr(at, comma - at).c_str()));
            }
            std::erase_if(own.links, [&](const FavouriteLinkSpec& l) {
                return std::find(numbers.begin(), numbers.end(), l.linkNo) != numbers.end();
            });
            return 1;
        });
    InstallEdit(peer, store, 10,
        [](FavouriteStore&, FavouriteStore::Own& own, const Packet& r, RecordWriter&) -> int8_t {
            const std::optional<FavouriteLinkSpec> link = ReadLinkRequest(r);
            const auto it = link
                ? std::find_if(own.links.begin(), own.links.end(),
                    [&](const FavouriteLinkSpec& l) { return l.linkNo == link->linkNo; })
                : own.links.end();
            if (it == own.links.end()) {
                return 0;
            }
            *it = *link;
            return 1;
        });
    return store;
}

} // namespace peer
