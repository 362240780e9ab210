#include "tests/peer/SampleCoordination.h"

#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"

#include <algorithm>
#include <charconv>
#include <functional>

namespace peer {

namespace {

constexpr uint16_t CmdCoordinate = 10;
constexpr uint16_t SubGetTasks = 1;
constexpr uint16_t SubReorder = 2;
constexpr uint16_t SubGetPermission = 3;

std::optional<std::vector<int32_t>> Numbers(const std::string& text) {
    std::vector<int32_t> numbers;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        end = end == std::string::npos ? text.size() : end;
        int32_t value = 0;
        const auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + end, value);
        if (ec != std::errc() || ptr != text.data() + end) {
            return std::nullopt;
        }
        numbers.push_back(value);
        at = end + 1;
    }
    return numbers;
}

Packet Reply(uint16_t sub, int8_t status, std::string params) {
    Packet reply;
    reply.mainCmd = CmdCoordinate;
    reply.subCmd = sub;
    reply.status = status;
    reply.params = std::move(params);
    return reply;
}

bool Holds(const std::vector<int32_t>& list, int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// "0|1|3|" for a container under 3 under 1.
std::string PathOf(const std::vector<ContainerSpec>& tasks, int32_t no) {
    std::vector<int32_t> up;
    for (int32_t parent = no; parent != 0;) {
        const auto found = std::find_if(tasks.begin(), tasks.end(),
            [parent](const ContainerSpec& c) { return c.no == parent; });
        if (found == tasks.end() || up.size() > tasks.size()) {
            break;
        }
        parent = found->parentNo;
        up.push_back(parent);
    }
    std::string path;
    for (auto it = up.rbegin(); it != up.rend(); ++it) {
        path += std::to_string(*it) + "|";
    }
    return path;
}

} // namespace

std::optional<TeamTasksRequest> DecodeTeamTasks(const Packet& request) {
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    if (!fields) {
        return std::nullopt;
    }
    const Field* users = FindNamed(*fields, "USERS");
    const Field* groups = FindNamed(*fields, "GROUPS");
    if (!users || users->type != 8 || !groups || groups->type != 8) {
        return std::nullopt;
    }
    auto u = Numbers(users->AsText());
    auto g = Numbers(groups->AsText());
    if (!u || !g) {
        return std::nullopt;
    }
    return TeamTasksRequest { std::move(*u), std::move(*g) };
}

std::optional<PermissionRequest> DecodePermission(const Packet& request) {
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    if (!fields) {
        return std::nullopt;
    }
    const Field* permit = FindNamed(*fields, "PERMIT");
    const Field* prjNos = FindNamed(*fields, "PRJNOS");
    if (!permit || permit->type != 5 || !prjNos || prjNos->type != 6) {
        return std::nullopt;
    }
    auto projects = Numbers(prjNos->AsText());
    if (!projects) {
        return std::nullopt;
    }
    return PermissionRequest { permit->AsInt() != 0, std::move(*projects) };
}

std::optional<ReorderRequest> DecodeReorder(const Packet& request) {
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    if (!fields || fields->size() < 2) {
        return std::nullopt;
    }
    const Field& user = (*fields)[0];
    const Field& count = (*fields)[1];
    if (user.name != "USER_NO" || user.type != 4 || count.name != "CNT" || count.type != 4
        || count.AsInt() < 0 || fields->size() != 2 + 4 * size_t(count.AsInt())) {
        return std::nullopt;
    }
    ReorderRequest result;
    result.userNo = int32_t(user.AsInt());
    for (size_t at = 2; at < fields->size(); at += 4) {
        const Field* f = &(*fields)[at];
        if (f[0].type != 5 || f[1].type != 4 || f[2].type != 4 || f[3].type != 4
            || f[0].tagKind || f[1].tagKind || f[2].tagKind || f[3].tagKind) {
            return std::nullopt;
        }
        result.entries.push_back({ f[0].AsInt() != 0, int32_t(f[1].AsInt()), int32_t(f[2].AsInt()),
            int32_t(f[3].AsInt()) });
    }
    return result;
}

Packet TeamTasksReply(int8_t status, const std::vector<TeamTaskSpec>& tasks,
    const std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>>& orders) {
    if (status != 1) {
        return Reply(SubGetTasks, status, {});
    }
    RecordWriter list;
    list.Integer(int32_t(tasks.size()), "CNT");
    for (const TeamTaskSpec& t : tasks) {
        list.Raw(ContainerBaseRecord(t.task));
        list.Integer(t.prjNo).Long(t.path);
    }
    RecordWriter order;
    order.Integer(int32_t(orders.size()), "CNT");
    for (const auto& [user, prj, task, value] : orders) {
        order.Integer(user).Integer(prj).Integer(task).Integer(value);
    }
    return Reply(SubGetTasks, 1,
        RecordWriter().Record(list.Bytes(), "TASKS").Record(order.Bytes(), "ORDERS").Bytes());
}

Packet PermissionReply(int8_t status, const std::vector<PermitProject>& projects,
    const std::optional<std::vector<PermitEntry>>& entries) {
    if (status != 1) {
        return Reply(SubGetPermission, status, {});
    }
    RecordWriter w;
    w.Integer(int32_t(projects.size()), "PRJCNT");
    for (const PermitProject& p : projects) {
        w.Integer(p.prjNo).Integer(p.mainPrjNo).Short(p.name).Short(p.host).Integer(p.port);
    }
    if (entries) {
        w.Integer(int32_t(entries->size()), "PERMITCNT");
        for (const PermitEntry& e : *entries) {
            w.Integer(e.prjNo)
                .Integer(e.entry.containerNo)
                .Integer(e.entry.memberNo)
                .Integer(e.entry.entryType)
                .Short(e.entry.rights);
        }
    }
    return Reply(SubGetPermission, 1, w.Bytes());
}

void CoordinationStore::Apply(const ReorderRequest& request) {
    std::lock_guard guard(lock_);
    for (const ReorderEntry& e : request.entries) {
        orders_[{ request.userNo, e.prjNo, e.taskNo }] = e.order;
    }
}

std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> CoordinationStore::OrdersOf(
    const std::vector<int32_t>& users) const {
    std::lock_guard guard(lock_);
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> list;
    for (const auto& [key, order] : orders_) {
        const auto& [user, prj, task] = key;
        if (Holds(users, user)) {
            list.emplace_back(user, prj, task, order);
        }
    }
    return list;
}

std::vector<TeamTaskSpec> SampleTeamTasks() {
    const ProjectInfo apollo = SampleApolloInfo();
    const auto pathOf = [&apollo](int32_t no) { return PathOf(apollo.tasks, no); };
    // bob's, carol's and the group's containers, with the people the project gives them.
    const int32_t picks[] = { 3, 4, 7, 8, 9, 10, 5, 6, 11, 2 };
    std::vector<TeamTaskSpec> tasks;
    for (const int32_t no : picks) {
        const auto found = std::find_if(apollo.tasks.begin(), apollo.tasks.end(),
            [no](const ContainerSpec& c) { return c.no == no; });
        if (found != apollo.tasks.end()) {
            tasks.push_back({ *found, sample::ApolloPrjNo, pathOf(no) });
        }
    }
    ContainerSpec lander;
    lander.no = 1;
    lander.name = "Lander checklist";
    lander.ownerNo = sample::CarolNo;
    lander.ownerId = "carol";
    tasks.push_back({ lander, sample::LanderPrjNo, "0|" });
    return tasks;
}

void InstallSampleCoordination(TestPeer& peer, std::shared_ptr<CoordinationStore> store,
    std::function<std::vector<ContainerSpec>()> liveApollo) {
    const std::vector<TeamTaskSpec> sampled = SampleTeamTasks();
    peer.SetResponder(CmdCoordinate, SubGetTasks, [sampled, store, liveApollo](const Packet& request) -> Script {
        const auto asked = DecodeTeamTasks(request);
        if (!asked) {
            return { Step::Reply(TeamTasksReply(-1, {}, {})) };
        }
        std::vector<TeamTaskSpec> all = sampled;
        if (liveApollo) {
            const std::vector<ContainerSpec> live = liveApollo();
            const auto in = [](const std::vector<ContainerSpec>& list, int32_t no) {
                const auto it = std::find_if(
                    list.begin(), list.end(), [no](const ContainerSpec& c) { return c.no == no; });
                return it == list.end() ? nullptr : &*it;
            };
            // What was renamed, read, given or deleted since shows as it is now.
            std::erase_if(all, [&](const TeamTaskSpec& t) {
                return t.prjNo == sample::ApolloPrjNo && !in(live, t.task.no);
            });
            for (TeamTaskSpec& t : all) {
                if (const ContainerSpec* c
                    = t.prjNo == sample::ApolloPrjNo ? in(live, t.task.no) : nullptr) {
                    t.task = *c;
                }
            }
            // Containers made since the start belong to their owners' lists too.
            for (const ContainerSpec& c : live) {
                if (c.no > sample::ApolloLastTaskNo) {
                    all.push_back({ c, sample::ApolloPrjNo, PathOf(live, c.no) });
                }
            }
        }
        std::vector<TeamTaskSpec> tasks;
        for (const TeamTaskSpec& t : all) {
            if (Holds(t.task.ownerIsGroup ? asked->groups : asked->users, t.task.ownerNo)) {
                tasks.push_back(t);
            }
        }
        return { Step::Reply(TeamTasksReply(1, tasks, store->OrdersOf(asked->users))) };
    });
    peer.SetResponder(CmdCoordinate, SubReorder, [store](const Packet& request) -> Script {
        const auto asked = DecodeReorder(request);
        if (asked) {
            store->Apply(*asked);
        }
        return { Step::Reply(Reply(SubReorder, asked ? 1 : -1, {})) };
    });
    const std::string host = peer.Host();
    const int32_t port = peer.Port();
    peer.SetResponder(CmdCoordinate, SubGetPermission, [host, port](const Packet& request) -> Script {
        const auto asked = DecodePermission(request);
        if (!asked) {
            return { Step::Reply(PermissionReply(-1, {}, {})) };
        }
        const std::vector<PermitProject> known {
            { sample::ApolloPrjNo, sample::ApolloMainPrjNo, "Apollo", host, port },
            { sample::LanderPrjNo, sample::ApolloMainPrjNo, "Apollo Lander", host, port },
        };
        std::vector<PermitProject> projects;
        std::copy_if(known.begin(), known.end(), std::back_inserter(projects),
            [&](const PermitProject& p) { return Holds(asked->projects, p.prjNo); });
        std::optional<std::vector<PermitEntry>> entries;
        if (asked->permit) {
            entries.emplace();
            if (Holds(asked->projects, sample::ApolloPrjNo)) {
                for (const EntrySpec& e : SampleApolloInfo().entries) {
                    entries->push_back({ sample::ApolloPrjNo, e });
                }
                // One of every type beside them: another user's, another group's, the
                // modifiers.
                entries->push_back({ sample::ApolloPrjNo, { 3, sample::CarolNo, 1, "111111111111111111111111" } });
                entries->push_back({ sample::ApolloPrjNo, { 3, 10, 3, "111111111111111111111111" } });
                for (uint8_t type : { 4, 5, 6 }) {
                    entries->push_back({ sample::ApolloPrjNo, { 4, 0, type, "000000000000001100110000" } });
                }
                // A container's entries stand together.
                std::stable_sort(entries->begin(), entries->end(),
                    [](const PermitEntry& a, const PermitEntry& b) {
                        return a.entry.containerNo < b.entry.containerNo;
                    });
            }
        }
        return { Step::Reply(PermissionReply(1, projects, entries)) };
    });
}

} // namespace peer
