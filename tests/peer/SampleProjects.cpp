#include "tests/peer/SampleProjects.h"

#include "tests/peer/PeerContainerMoves.h"
#include "tests/peer/PeerFormulaSave.h"
#include "tests/peer/PeerGanttSave.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/SampleRights.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace peer {

namespace {

std::string MarchDay(int day) {
    return std::string(day < 10 ? "2024030" : "202403") + std::to_string(day);
}

// Containers of every Gantt type around the sample's March 2024: with and without working
// days and an actual end, and two Period Blocks that overlap.
void AddSampleGanttValues(std::vector<ContainerSpec>& tasks) {
    struct Plan {
        uint8_t kind;
        int from, to;
        bool workDays;
        uint16_t days;
        int actual; // 0: none
        uint16_t actualDays;
    };
    static const Plan plans[] = {
        { 1, 4, 8, 1, 5, 0, 0 },
        { 1, 11, 20, 0, 8, 22, 10 },
        { 2, 15, 15, 1, 1, 0, 0 },
        { 3, 12, 14, 1, 3, 0, 0 },
        { 3, 14, 19, 1, 4, 0, 0 },
        { 0, 1, 1, 1, 1, 0, 0 },
        { 1, 18, 22, 1, 5, 20, 3 },
    };
    for (ContainerSpec& c : tasks) {
        const size_t i = static_cast<size_t>(c.no - 1);
        Plan p { 1, 1 + c.no * 3 % 20, 0, c.no % 2 == 0, 0, 0, 0 };
        if (i < std::size(plans)) {
            p = plans[i];
        } else {
            p.to = p.from + c.no % 7;
            p.days = static_cast<uint16_t>(p.to - p.from + 1);
        }
        c.dateKind = p.kind;
        c.startDate = MarchDay(p.from);
        c.endDate = MarchDay(p.to);
        c.useWorkingDays = p.workDays;
        c.workingDays = p.days;
        c.useActual = p.actual > 0;
        c.actualEndDate = p.actual > 0 ? MarchDay(p.actual) : std::string();
        c.actualDays = p.actualDays;
    }
}

// Field values on the status-icon containers: "Design" (Hours;Rate;Cost, Rate read-only)
// and "Review" (Findings;Notes) in turn, so the Formula tab has a grid to try.
void AddSampleFormulaValues(std::vector<ContainerSpec>& tasks) {
    int n = 0;
    for (ContainerSpec& c : tasks) {
        if (!c.statusIconMode) {
            continue;
        }
        ++n;
        if (n % 2 == 1) {
            c.classId = "Design";
            c.classData = std::to_string(n * 3) + ";" + std::to_string(n % 4 + 1) + ".50;";
        } else {
            c.classId = "Review";
            c.classData = std::to_string(n % 5) + ";" + (n % 4 == 0 ? "checked" : "");
        }
    }
}

// The people of the containers the coordination views list, and their states: the
// project window and those views show the same owner, status and kind.
void AddSampleTeamPeople(std::vector<ContainerSpec>& tasks) {
    struct People {
        int32_t no;
        int32_t ownerNo;
        const char* ownerId;
        bool group;
        uint8_t status;
        bool isVirtual;
    };
    const People people[] = {
        { 3, sample::BobNo, "bob", false, 0, false },
        { 4, sample::BobNo, "bob", false, 2, false },
        { 7, sample::BobNo, "bob", false, 6, false },
        { 8, sample::BobNo, "bob", false, 5, false }, // on hold
        { 9, sample::BobNo, "bob", false, 0, true }, // virtual
        { 10, sample::BobNo, "bob", false, 26, false }, // finished
        { 5, sample::CarolNo, "carol", false, 1, false },
        { 6, sample::CarolNo, "carol", false, 12, false },
        { 11, sample::CarolNo, "carol", false, 27, false },
        { 2, 1, "All Users", true, 18, false },
    };
    for (const People& p : people) {
        for (ContainerSpec& c : tasks) {
            if (c.no == p.no) {
                c.ownerNo = p.ownerNo;
                c.ownerId = p.ownerId;
                c.ownerIsGroup = p.group;
                c.status = p.status;
                c.isVirtual = p.isVirtual;
            }
        }
    }
}

} // namespace

ProjectInfo SampleApolloInfo() {
    ProjectShape shape;
    shape.depth = 5;
    shape.fanOut = 2;
    shape.maxContainers = sample::ApolloLastTaskNo;
    shape.entriesEvery = 3;
    shape.memberNo = sample::BobNo;
    shape.rootFlagEvery = 7;
    shape.iconModes = IconModes::Mixed;
    ProjectInfo info = GenerateProject(shape);
    AddSampleGanttValues(info.tasks);
    AddSampleFormulaValues(info.tasks);
    AddSampleTeamPeople(info.tasks);
    // Each container counts the logs the sample has for it; one with logs has unread ones.
    for (ContainerSpec& c : info.tasks) {
        c.logCount = static_cast<int32_t>(SampleLogsOf(c.no).size());
        c.read = c.logCount == 0;
    }
    info.project.name = "Apollo";
    info.project.startDate = MarchDay(1);
    info.project.endDate = MarchDay(29);
    info.project.useWorkingDays = false;
    info.project.workingDays = 21;
    info.project.ownerNo = sample::AliceNo;
    info.project.ownerId = "alice";
    // Beside bob's: everybody reads from the project down, carol grants from container 1
    // down, and the managers overrule on container 2 alone.
    info.entries.push_back({ 0, 1, 3, "000000000000001000100010" });
    info.entries.push_back({ 1, sample::CarolNo, 1, "000000000001001110100011" });
    info.entries.push_back({ 2, 10, 2, "000000000000001100110000" });
    std::stable_sort(info.entries.begin(), info.entries.end(),
        [](const EntrySpec& a, const EntrySpec& b) { return a.containerNo < b.containerNo; });
    return info;
}

std::string ProjectInfoReply(const std::string& projectInfo, const std::vector<int32_t>& deleted,
    const std::string& delDate, const std::string& now) {
    RecordWriter list;
    list.DateTime(delDate, "DEL_DATE").Integer(static_cast<int32_t>(deleted.size()), "CNT");
    for (int32_t no : deleted) {
        list.Integer(no);
    }
    return RecordWriter()
        .DateTime(now, "NOW")
        .Record(list.Bytes(), "DELETED")
        .Record(projectInfo, "TASKS")
        .Bytes();
}

std::vector<SampleCategory> SampleApolloCategories() {
    return { { 12, 0, "Milestones", { 3, 7, 9 } }, { 40, 1, "My Work", { 5, 6 } } };
}

namespace {

int64_t NamedInt(const Packet& request, std::string_view name) {
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    const Field* f = fields ? FindNamed(*fields, name) : nullptr;
    return f && f->type == 4 ? f->AsInt() : -1;
}

} // namespace

namespace {

// What the requests change beside the containers, which the store keeps; shared by the
// responders, which run on the peer's thread. The state's lock is taken before the store's.
struct ApolloState {
    std::mutex mutex;
    ProjectInfo info = SampleApolloInfo(); // its containers are the store's
    std::vector<SampleCategory> categories = SampleApolloCategories();
    int32_t nextCategory = 100;
    std::shared_ptr<ProjectStore> store;
    ProjectLookup listed;
    std::shared_ptr<LogStore> logs; // none: the sample's counts as they were
    // The other projects' own records and entries, made on their first opening.
    std::map<int32_t, ProjectInfo> others;

    SampleCategory* Find(int64_t number) {
        for (SampleCategory& c : categories) {
            if (c.number == number) {
                return &c;
            }
        }
        return nullptr;
    }
};

// The untagged numbers after "CNT" in a request's parameters.
std::vector<int32_t> ListedNumbers(const Packet& request) {
    std::vector<int32_t> numbers;
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    if (!fields) {
        return numbers;
    }
    bool afterCount = false;
    for (const Field& f : *fields) {
        if (afterCount && f.tagKind == 0 && f.type == 4) {
            numbers.push_back(static_cast<int32_t>(f.AsInt()));
        }
        afterCount = afterCount || f.name == "CNT";
    }
    return numbers;
}

// The entries of a (8,11) request: "CNT" untagged sub-records of the container's own
// entries. Nothing when the count differs or an entry is malformed or another's.
std::optional<std::vector<EntrySpec>> SavedTaskUsers(const Packet& request, int64_t taskNo) {
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    const Field* count = fields ? FindNamed(*fields, "CNT") : nullptr;
    if (!count || count->type != 4) {
        return std::nullopt;
    }
    std::vector<EntrySpec> entries;
    for (const Field& f : *fields) {
        if (f.tagKind != 0 || f.type != 17) {
            continue;
        }
        const auto entry = ParseRecord(f.AsRecord());
        if (!entry || entry->size() != 4 || (*entry)[0].type != 4 || (*entry)[1].type != 4
            || (*entry)[2].type != 2 || (*entry)[3].type != 6 || (*entry)[0].AsInt() != taskNo) {
            return std::nullopt;
        }
        entries.push_back(
            { static_cast<int32_t>((*entry)[0].AsInt()), static_cast<int32_t>((*entry)[1].AsInt()),
                static_cast<uint8_t>((*entry)[2].AsInt()), (*entry)[3].AsText() });
    }
    if (static_cast<int64_t>(entries.size()) != count->AsInt()) {
        return std::nullopt;
    }
    return entries;
}

std::string NamedText(const Packet& request, std::string_view name) {
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    const Field* f = fields ? FindNamed(*fields, name) : nullptr;
    return f ? f->AsText() : std::string();
}

// The untagged fields after the named count, in order.
std::vector<Field> ListedFields(const Packet& request, std::string_view countName) {
    std::vector<Field> listed;
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    if (!fields) {
        return listed;
    }
    bool afterCount = false;
    for (const Field& f : *fields) {
        if (afterCount && f.tagKind == 0) {
            listed.push_back(f);
        }
        afterCount = afterCount || f.name == countName;
    }
    return listed;
}

// The container of that number ("Apollo" itself is 0); none when the project has none.
ContainerSpec* FindTask(std::vector<ContainerSpec>& tasks, int32_t no) {
    for (ContainerSpec& t : tasks) {
        if (t.no == no) {
            return &t;
        }
    }
    return nullptr;
}

// A project server sends each parent's children in one run.
void GroupByParent(std::vector<ContainerSpec>& tasks) {
    std::stable_sort(tasks.begin(), tasks.end(),
        [](const ContainerSpec& a, const ContainerSpec& b) { return a.parentNo < b.parentNo; });
}

bool Exists(std::vector<ContainerSpec>& tasks, int32_t no) {
    return no == 0 || FindTask(tasks, no);
}

// Whether node lies at or below top.
bool Within(std::vector<ContainerSpec>& tasks, int32_t node, int32_t top) {
    for (int guard = 0; node != 0 && guard < 100000; ++guard) {
        if (node == top) {
            return true;
        }
        const ContainerSpec* t = FindTask(tasks, node);
        node = t ? t->parentNo : 0;
    }
    return top == 0;
}

Script StatusReply(const Packet& request, int8_t value, std::string params = {}) {
    return Script { Step::Reply(ReplyTo(request, value, std::move(params))) };
}

// Whether the rule lets the request's user do it to a container of "Apollo", whose owner he
// may be; without rights to check, and in the other projects, anything goes. Called outside
// the store's lock: the rights read the store.
bool Allowed(const RightsOf& rights, const ProjectStore& store, const Packet& request,
    int32_t prjNo, int32_t taskNo, const std::function<bool(const std::string&, bool)>& rule) {
    if (!rights || prjNo != sample::ApolloPrjNo) {
        return true;
    }
    const auto c = store.Get(prjNo, taskNo);
    const bool own = c && !c->ownerIsGroup && c->ownerNo == request.userNo;
    return rule(rights(request.userNo, taskNo), own);
}

// Deletes (a container with sub-containers is refused with -42), renames and read marks
// change the projects the store keeps; clearing changes gets no answer, as from the server;
// moving to the top of the coordination list is taken.
void InstallSampleContainerCommands(
    TestPeer& peer, const std::shared_ptr<ProjectStore>& store, const RightsOf& rights) {
    peer.SetResponder(8, 15, [store, rights](const Packet& request) {
        const auto prjNo = static_cast<int32_t>(NamedInt(request, "PRJNO"));
        const int64_t no = NamedInt(request, "TASKNO");
        if (!store->Holds(prjNo)
            || !Allowed(
                rights, *store, request, prjNo, static_cast<int32_t>(no), MayDeleteContainer)) {
            return StatusReply(request, -1);
        }
        int8_t result = -41;
        store->Change(prjNo, [&](std::vector<ContainerSpec>& tasks) {
            if (std::any_of(
                    tasks.begin(), tasks.end(), [no](const auto& t) { return t.parentNo == no; })) {
                result = -42;
                return;
            }
            const auto gone = std::remove_if(
                tasks.begin(), tasks.end(), [no](const auto& t) { return t.no == no; });
            result = gone != tasks.end() ? 1 : -41;
            tasks.erase(gone, tasks.end());
        });
        return StatusReply(request, result);
    });
    peer.SetResponder(8, 32, [store, rights](const Packet& request) {
        const auto prjNo = static_cast<int32_t>(NamedInt(request, "PRJ_NO"));
        const auto no = static_cast<int32_t>(NamedInt(request, "TASK_NO"));
        if (!store->Holds(prjNo)
            || !Allowed(rights, *store, request, prjNo, no, MayChangeContainer)) {
            return StatusReply(request, -1);
        }
        const std::string name = NamedText(request, "NEWNAME");
        const bool renamed = store->Update(prjNo, no, [&name](ContainerSpec& t) {
            t.name = name;
            t.lastLogDate = "20240316090000";
        });
        return renamed
            ? StatusReply(request, 1, RecordWriter().DateTime("20240316090000", "NOW").Bytes())
            : StatusReply(request, -41);
    });
    peer.SetResponder(8, 29, [store](const Packet& request) {
        const bool read = NamedInt(request, "READ") != 0;
        const std::vector<Field> listed = ListedFields(request, "CNT");
        // Each container as its project number, its number and its change time.
        for (std::size_t i = 0; i + 2 < listed.size(); i += 3) {
            store->Update(static_cast<int32_t>(listed[i].AsInt()),
                static_cast<int32_t>(listed[i + 1].AsInt()),
                [read](ContainerSpec& t) { t.read = read; });
        }
        return StatusReply(request, 1);
    });
    peer.SetResponder(8, 44, [](const Packet& request) { return StatusReply(request, 1); });
}

// Containers of one project, with everything below them, re-parented into another project
// of the same main project, where their numbers are free. A parent the target lacks is -41.
int8_t MoveToProject(ProjectStore& store, const MoveContainersRequest& move) {
    std::vector<ContainerSpec> target = store.Containers(move.targetPrjNo);
    if (!Exists(target, move.parentNo)) {
        return -41;
    }
    int8_t result = 1;
    std::vector<ContainerSpec> moved;
    store.Change(move.srcPrjNo, [&](std::vector<ContainerSpec>& tasks) {
        for (const MovedContainer& m : move.containers) {
            if (!FindTask(tasks, m.no) || FindTask(target, m.no)) {
                result = -1;
                return;
            }
        }
        std::set<int32_t> going;
        for (const ContainerSpec& t : tasks) {
            if (std::any_of(move.containers.begin(), move.containers.end(),
                    [&](const MovedContainer& m) { return Within(tasks, t.no, m.no); })) {
                going.insert(t.no);
            }
        }
        const auto goes = [&going](const ContainerSpec& t) { return going.count(t.no) != 0; };
        std::copy_if(tasks.begin(), tasks.end(), std::back_inserter(moved), goes);
        std::erase_if(tasks, goes);
    });
    if (result != 1) {
        return result;
    }
    store.Change(move.targetPrjNo, [&](std::vector<ContainerSpec>& tasks) {
        for (ContainerSpec& t : moved) {
            const bool top = std::any_of(move.containers.begin(), move.containers.end(),
                [&t](const MovedContainer& m) { return m.no == t.no; });
            if (top) {
                t.parentNo = move.parentNo;
                t.order = move.order;
                if (move.newOwner) {
                    t.ownerNo = move.ownerNo;
                    t.ownerId = move.ownerId;
                    t.ownerIsGroup = move.ownerIsGroup;
                }
            }
            tasks.push_back(t);
        }
        GroupByParent(tasks);
    });
    return 1;
}

// (8,4) adds a container, (8,16) re-parents containers, also into another project, and
// (8,31) changes them, in a project the store keeps; a parent it lacks is -41. A new
// container is numbered over every project of its main project that the list names, as
// containers keep their numbers when they move between them.
void InstallContainerMoves(TestPeer& peer, const std::shared_ptr<ProjectStore>& store,
    const ProjectLookup& listed, const RightsOf& rights) {
    peer.SetResponder(8, 4, [store, listed, rights](const Packet& request) {
        const auto add = DecodeAddContainer(request);
        if (!add || !store->Holds(add->prjNo)
            || !Allowed(rights, *store, request, add->prjNo, add->container.parentNo,
                [](const std::string& r, bool) { return MayCreateContainer(r); })) {
            return StatusReply(request, -1);
        }
        // Looked up before the store's lock is taken: the list has a lock of its own.
        std::set<int32_t> sameMain { add->prjNo };
        for (const int32_t prjNo : store->Held()) {
            const auto project = listed(prjNo);
            if (project && project->mainPrjNo == add->mainPrjNo) {
                sameMain.insert(prjNo);
            }
        }
        std::optional<ContainerSpec> made;
        store->Change(add->prjNo, [&](std::vector<ContainerSpec>& tasks) {
            if (!Exists(tasks, add->container.parentNo)) {
                return;
            }
            ContainerSpec c = add->container;
            c.no = store->HighestNo([&](int32_t prjNo) { return sameMain.count(prjNo) != 0; }) + 1;
            int32_t topOrder = 0;
            for (const ContainerSpec& t : tasks) {
                if (t.parentNo == c.parentNo) {
                    topOrder = std::max(topOrder, t.order);
                }
            }
            c.order = add->position == 2 ? topOrder + 1 : c.order + (add->position == 0 ? 1 : 0);
            // A new container has no logs and nothing unread.
            c.lastLogDate = "20240315102030";
            c.logCount = 0;
            c.read = true;
            tasks.push_back(c);
            GroupByParent(tasks);
            made = c;
        });
        return made ? StatusReply(request, 1, AddContainerReply(made->no, made->order))
                    : StatusReply(request, -41);
    });
    peer.SetResponder(8, 16, [store, rights](const Packet& request) {
        const auto move = DecodeMoveContainers(request);
        if (!move || !store->Holds(move->srcPrjNo) || !store->Holds(move->targetPrjNo)) {
            return StatusReply(request, -1);
        }
        // A move takes each container out of its parent and puts it into the new one.
        bool allowed = Allowed(rights, *store, request, move->targetPrjNo, move->parentNo,
            [](const std::string& r, bool) { return MayCreateContainer(r); });
        for (const MovedContainer& m : move->containers) {
            allowed = allowed
                && Allowed(rights, *store, request, move->srcPrjNo, m.no, MayDeleteContainer);
        }
        if (!allowed) {
            return StatusReply(request, -1);
        }
        if (move->targetPrjNo != move->srcPrjNo) {
            return StatusReply(request, MoveToProject(*store, *move));
        }
        int8_t result = 1;
        store->Change(move->srcPrjNo, [&](std::vector<ContainerSpec>& tasks) {
            if (!Exists(tasks, move->parentNo)) {
                result = -41;
                return;
            }
            for (const MovedContainer& m : move->containers) {
                if (!FindTask(tasks, m.no) || Within(tasks, move->parentNo, m.no)) {
                    result = -1;
                    return;
                }
            }
            for (const MovedContainer& m : move->containers) {
                ContainerSpec& t = *FindTask(tasks, m.no);
                t.parentNo = move->parentNo;
                t.order = move->order;
                if (move->newOwner) {
                    t.ownerNo = move->ownerNo;
                    t.ownerId = move->ownerId;
                    t.ownerIsGroup = move->ownerIsGroup;
                }
            }
            GroupByParent(tasks);
        });
        return StatusReply(request, result);
    });
    peer.SetResponder(8, 31, [store, rights](const Packet& request) {
        const auto modify = DecodeModifyContainers(request);
        if (!modify) {
            return StatusReply(request, -1);
        }
        // One target the user may not change refuses them all.
        for (const ModifyTarget& t : modify->targets) {
            if (!Allowed(rights, *store, request, t.prjNo, t.no, MayChangeContainer)) {
                return StatusReply(request, -1);
            }
        }
        const ContainerSpec& r = modify->record;
        const auto has = [&](int bit) { return (modify->bits & (1u << bit)) != 0; };
        for (const ModifyTarget& t : modify->targets) {
            store->Update(t.prjNo, t.no, [&](ContainerSpec& c) {
                if (has(0)) {
                    c.name = r.name;
                }
                if (has(1)) {
                    c.ownerNo = r.ownerNo;
                    c.ownerId = r.ownerId;
                    c.ownerIsGroup = r.ownerIsGroup;
                }
                if (has(2)) {
                    c.coordinatorNo = r.coordinatorNo;
                    c.coordinatorId = r.coordinatorId;
                }
                if (has(4)) {
                    c.supportiveIcon = r.supportiveIcon;
                }
                if (has(5)) {
                    c.status = r.status;
                }
                if (has(6)) {
                    c.classId = r.classId;
                    if (t.fieldGroup) {
                        c.classData.clear();
                    }
                }
                if (has(7)) {
                    c.statusIconMode = r.statusIconMode;
                }
                if (has(8)) {
                    c.fontColor = r.fontColor;
                }
                if (has(9)) {
                    c.bgColor = r.bgColor;
                }
                if (has(15)) {
                    c.logExpirationDays = r.logExpirationDays;
                }
                if (has(16)) {
                    c.isVirtual = r.isVirtual;
                }
            });
        }
        return StatusReply(request, 1, RecordWriter().DateTime(NowDigits(), "NOW").Bytes());
    });
}

// A listed project other than "Apollo", made on its first opening: the sample's large one,
// or a small tree of two levels. A sub-project numbers its containers after its main
// project's, as a server numbers them over the whole main project.
ProjectInfo OtherProjectInfo(int32_t prjNo, bool subProject) {
    const bool large = prjNo == sample::LargePrjNo;
    ProjectShape shape;
    shape.firstNo = subProject ? sample::SubProjectFirstNo : 1;
    shape.depth = large ? 5 : 2;
    shape.fanOut = large ? 10 : 3;
    shape.maxContainers = large ? 100000 : shape.maxContainers;
    shape.entriesEvery = large ? 0 : 1;
    ProjectInfo info = GenerateProject(shape);
    // Their logs are not kept: nothing is counted or unread.
    for (ContainerSpec& c : info.tasks) {
        c.logCount = 0;
        c.read = true;
    }
    return info;
}

} // namespace

std::function<std::vector<ContainerSpec>()> InstallSampleProjectInfo(TestPeer& peer,
    std::shared_ptr<ProjectStore> store, ProjectLookup listed, std::shared_ptr<LogStore> logs,
    RightsOf rights) {
    auto state = std::make_shared<ApolloState>();
    state->store = store;
    state->logs = std::move(logs);
    state->listed = listed ? std::move(listed) : ProjectLookup(FindSampleProject);
    store->Change(sample::ApolloPrjNo,
        [&state](std::vector<ContainerSpec>& tasks) { tasks = std::move(state->info.tasks); });
    // The entries too, for the rights the log requests are checked against.
    store->SetEntries(sample::ApolloPrjNo, state->info.entries);
    state->info.tasks.clear();
    const auto apollo = [](const Packet& request, std::string_view key) {
        return NamedInt(request, key) == sample::ApolloPrjNo;
    };
    const auto reply = [](const Packet& request, bool ok, std::string params = {}) {
        return Script { Step::Reply(ReplyTo(request, ok ? 1 : -1, std::move(params))) };
    };
    // An enabled project the list names opens; its containers are made on the first opening.
    peer.SetResponder(8, 2, [state](const Packet& request) {
        const auto prjNo = static_cast<int32_t>(NamedInt(request, "PRJNO"));
        const auto project = state->listed(prjNo);
        if (!project || !project->enabled) {
            return Script { Step::Reply(ReplyTo(request, -35, std::string())) };
        }
        std::lock_guard lock(state->mutex);
        ProjectInfo info;
        if (prjNo == sample::ApolloPrjNo) {
            info.project = state->info.project;
            info.entries = state->info.entries;
        } else {
            ProjectInfo& other = state->others[prjNo];
            if (!state->store->Holds(prjNo)) {
                other = OtherProjectInfo(prjNo, project->mainPrjNo != prjNo);
                state->store->Change(prjNo, [&other](std::vector<ContainerSpec>& tasks) {
                    tasks = std::move(other.tasks);
                });
                other.tasks.clear();
            }
            info.project = other.project;
            info.entries = other.entries;
        }
        info.project.name = project->name;
        info.tasks = prjNo == sample::ApolloPrjNo ? ApolloNow(*state->store, state->logs)
                                                  : state->store->Containers(prjNo);
        return Script { Step::Reply(
            ReplyTo(request, 1, ProjectInfoReply(info.Bytes(), {}, "20240315102030"))) };
    });
    peer.SetResponder(8, 25, [state, apollo, reply](const Packet& request) {
        if (!apollo(request, "PrjNO")) {
            // The other open projects have no categories.
            const auto known = state->listed(static_cast<int32_t>(NamedInt(request, "PrjNO")));
            return reply(
                request, known && known->enabled, RecordWriter().Integer(0, "CNT").Bytes());
        }
        std::lock_guard lock(state->mutex);
        RecordWriter list;
        list.Integer(static_cast<int32_t>(state->categories.size()), "CNT");
        for (const SampleCategory& c : state->categories) {
            list.Record(RecordWriter().Integer(c.number).Word(c.kind).Short(c.name).Bytes());
        }
        return reply(request, true, list.Bytes());
    });
    peer.SetResponder(8, 21, [state, apollo, reply](const Packet& request) {
        std::lock_guard lock(state->mutex);
        const SampleCategory* c = state->Find(NamedInt(request, "CateNO"));
        if (!apollo(request, "PrjNO") || !c) {
            return reply(request, false);
        }
        RecordWriter members;
        members.Integer(static_cast<int32_t>(c->members.size()), "CNT");
        for (int32_t no : c->members) {
            members.Integer(no);
        }
        return reply(request, true, members.Bytes());
    });
    for (uint16_t sub : { uint16_t(26), uint16_t(28) }) {
        peer.SetResponder(8, sub, [state, apollo, reply, sub](const Packet& request) {
            std::lock_guard lock(state->mutex);
            SampleCategory* c = state->Find(NamedInt(request, "CateNO"));
            if (!apollo(request, "PrjNO") || !c) {
                return reply(request, false);
            }
            for (int32_t no : ListedNumbers(request)) {
                auto& m = c->members;
                if (sub == 26 && std::find(m.begin(), m.end(), no) == m.end()) {
                    m.push_back(no);
                } else if (sub == 28) {
                    m.erase(std::remove(m.begin(), m.end(), no), m.end());
                }
            }
            return reply(request, true);
        });
    }
    peer.SetResponder(8, 22, [state, apollo, reply](const Packet& request) {
        if (!apollo(request, "PRJ_NO")) {
            return reply(request, false);
        }
        std::lock_guard lock(state->mutex);
        const int32_t number = state->nextCategory++;
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        const Field* kind = fields ? FindNamed(*fields, "CKIND") : nullptr;
        state->categories.push_back({ number, static_cast<uint16_t>(kind ? kind->AsInt() : 1),
            NamedText(request, "CNAME"), {} });
        return reply(request, true, RecordWriter().Integer(number, "CNO").Bytes());
    });
    peer.SetResponder(8, 23, [state, apollo, reply](const Packet& request) {
        std::lock_guard lock(state->mutex);
        SampleCategory* c = state->Find(NamedInt(request, "CNO"));
        if (!apollo(request, "PRJ_NO") || !c) {
            return reply(request, false);
        }
        c->name = NamedText(request, "CNAME");
        return reply(request, true);
    });
    peer.SetResponder(8, 24, [state, apollo, reply](const Packet& request) {
        std::lock_guard lock(state->mutex);
        const int64_t number = NamedInt(request, "CNO");
        auto& list = state->categories;
        const auto gone = std::remove_if(list.begin(), list.end(),
            [number](const SampleCategory& c) { return c.number == number; });
        const bool found = gone != list.end();
        list.erase(gone, list.end());
        return reply(request, apollo(request, "PRJ_NO") && found);
    });
    peer.SetResponder(8, 45, [store, reply](const Packet& request) {
        const auto prjNo = static_cast<int32_t>(NamedInt(request, "PRJNO"));
        if (!store->Holds(prjNo)) {
            return reply(request, false);
        }
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        const Field* value = fields ? FindNamed(*fields, "VALUE") : nullptr;
        const bool root = value && value->AsInt() != 0;
        for (int32_t no : ListedNumbers(request)) {
            store->Update(prjNo, no, [root](ContainerSpec& t) { t.miniTreeRoot = root; });
        }
        return reply(request, true);
    });
    peer.SetResponder(8, 46, [store, reply](const Packet& request) {
        const auto prjNo = static_cast<int32_t>(NamedInt(request, "PRJNO"));
        if (!store->Holds(prjNo)) {
            return reply(request, false);
        }
        store->Change(prjNo, [](std::vector<ContainerSpec>& tasks) {
            for (ContainerSpec& t : tasks) {
                t.miniTreeRoot = false;
            }
        });
        return reply(request, true);
    });
    // The Gantt save goes to the main server, which here also serves the project.
    peer.SetResponder(8, 18, [store, reply](const Packet& request) {
        const auto targets = DecodeGanttSave(request);
        if (!targets) {
            return reply(request, false);
        }
        for (const GanttSaveTarget& target : *targets) {
            store->Update(target.prjNo, target.no,
                [&target](ContainerSpec& t) { ApplyGanttSave(target, t); });
        }
        return reply(request, true);
    });
    // The formula grid save: -33 unless it was made against the class file handed out.
    peer.SetResponder(8, 48, [store](const Packet& request) {
        const auto save = DecodeFormulaSave(request);
        if (!save) {
            return Script { Step::Reply(ReplyTo(request, -1, {})) };
        }
        if (save->version != sample::UsersAge) {
            return Script { Step::Reply(ReplyTo(request, -33, {})) };
        }
        for (const FormulaSaveRow& row : save->rows) {
            store->Update(
                row.prjNo, row.no, [&row](ContainerSpec& c) { c.classData = row.values; });
        }
        return Script { Step::Reply(ReplyTo(request, 1, {})) };
    });
    peer.SetResponder(8, 12, [apollo, reply](const Packet& request) {
        return reply(request, apollo(request, "PRJNO"));
    });
    // Every project the store serves keeps its containers' entries, "Apollo" in its record,
    // the others in theirs.
    peer.SetResponder(8, 11, [state, reply](const Packet& request) {
        const auto prjNo = static_cast<int32_t>(NamedInt(request, "PrjNO"));
        const int64_t taskNo = NamedInt(request, "TaskNO");
        const auto entries = SavedTaskUsers(request, taskNo);
        std::lock_guard lock(state->mutex);
        const bool known = state->store->Holds(prjNo)
            && (taskNo == 0 || state->store->Get(prjNo, static_cast<int32_t>(taskNo)).has_value());
        if (!known || !entries) {
            return reply(request, false);
        }
        // The container's entries are replaced where its old ones stood.
        auto& list
            = prjNo == sample::ApolloPrjNo ? state->info.entries : state->others[prjNo].entries;
        list.erase(std::remove_if(list.begin(), list.end(),
                       [taskNo](const EntrySpec& e) { return e.containerNo == taskNo; }),
            list.end());
        const auto at = std::find_if(list.begin(), list.end(),
            [taskNo](const EntrySpec& e) { return e.containerNo > taskNo; });
        list.insert(at, entries->begin(), entries->end());
        state->store->SetEntries(prjNo, list);
        return reply(request, true);
    });
    InstallContainerMoves(peer, store, state->listed, rights);
    InstallSampleContainerCommands(peer, store, rights);
    return [store, logs = state->logs] { return ApolloNow(*store, logs); };
}

std::vector<ContainerSpec> ApolloNow(
    const ProjectStore& store, const std::shared_ptr<LogStore>& logs) {
    std::vector<ContainerSpec> tasks = store.Containers(sample::ApolloPrjNo);
    // The counts follow the logs as they were written, moved and deleted since.
    if (logs) {
        for (ContainerSpec& c : tasks) {
            c.logCount = static_cast<int32_t>(logs->Logs(c.no).size());
            c.read = c.read || c.logCount == 0;
        }
    }
    return tasks;
}

} // namespace peer
