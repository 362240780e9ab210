/*
 * Answers the requests that change containers' icons, colours, owners and coordinators and a
 * user's own colours, and keeps the containers they change. A request first goes through its
 * decoder, which reads the fields in the order sent; the responder then applies the result to the
 * store target by target and replies 1, or -1 with nothing changed when the decoder gave nothing.
 * The store's methods here each hold its one mutex for their whole run and return copies, so a
 * function handed to them runs under that lock and must not call the store again. Icon changes in
 * Apollo also write a log, and owner changes there a history note.
 */
#include "tests/peer/PeerPropertyChanges.h"

#include "tests/peer/PeerFieldReader.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"

#include <algorithm>

namespace peer {

namespace {

// Reads a place in sending order, one statement a field. Callers read it only after a true
// full-container flag, because the three texts are not sent otherwise.
ContainerPlace readPlace(FieldReader& r) {
    ContainerPlace p;
    p.name = r.shortText();
    p.parentAddress = r.longText();
    p.parentNumbers = r.longText();
    return p;
}

// The count and the targets of an owner or coordinator change; the coordinator change names
// each changed container's owner too.
void readPersonTargets(FieldReader& r, PersonChangeRequest& q, bool withOwner) {
    const int32_t n = r.count();
    // Stops at the first field that cannot be read, so a count larger than the data does not keep
    // the loop going to its end.
    for (int32_t i = 0; i < n && r.ok(); ++i) {
        PersonChangeTarget t;
        t.changed = r.boolean();
        // An unchanged target is sent as this one flag and nothing more; reading numbers for it
        // would eat into the next target. It is still added, with its defaults, so the list has
        // one entry for each target sent.
        if (t.changed) {
            t.mainPrjNo = r.integer();
            t.prjNo = r.integer();
            t.no = r.integer();
            if (withOwner) {
                t.ownerNo = r.integer();
                t.ownerIsGroup = r.boolean();
            }
            t.fullContainer = r.boolean();
            if (t.fullContainer) {
                t.place = readPlace(r);
            }
        }
        q.targets.push_back(std::move(t));
    }
}

// Parameters go out only with success; on failure they are dropped and the reply carries just -1.
Script answer(const Packet& request, bool done, std::string params = {}) {
    return { Step::Reply(
        ReplyTo(request, done ? 1 : -1, done ? std::move(params) : std::string())) };
}

// Serves as both the title and the body of the log, which is why the log's size can be taken from
// the title.
constexpr char IconChangeTitle[] = "Container icon changed";

// The log a changed icon leaves on its container, by the user who changed it.
SampleLog IconChangeLog(int32_t userNo, const std::string& time) {
    SampleLog log;
    log.title = IconChangeTitle;
    log.author = SampleUserId(userNo);
    log.authorNo = userNo;
    log.created = log.updated = time;
    // The body is the same text as the title, so this is the body's length too: 22 here. Another
    // body text would need its own length.
    log.size = static_cast<int32_t>(log.title.size());
    return log;
}

} // namespace

// The four values are sent whether or not they are to change; i1 to i4 say which ones count, for
// the class, the status, the supportive icon and the virtual flag in that order. The decoder keeps
// them all and leaves the choice to the responder.
std::optional<IconChangeRequest> DecodeIconChange(const Packet& request) {
    return DecodeRequest<IconChangeRequest>(request, 8, 38, [](FieldReader& r) {
        IconChangeRequest q;
        q.classId = r.shortText("CLASSID");
        q.status = r.integer("STATUS");
        q.support = r.integer("SUPPORT");
        q.isVirtual = r.boolean("VIRTUAL");
        q.i1 = r.boolean("I1");
        q.i2 = r.boolean("I2");
        q.i3 = r.boolean("I3");
        q.i4 = r.boolean("I4");
        q.changed = r.boolean("CHANGED");
        const int32_t n = r.count();
        for (int32_t i = 0; i < n && r.ok(); ++i) {
            IconChangeTarget t;
            t.mainPrjNo = r.integer();
            t.prjNo = r.integer();
            t.no = r.integer();
            t.fieldGroup = r.boolean();
            // One flag for the whole request, unlike the owner change, where each target has its
            // own. Without it a target ends after fieldGroup and fullContainer stays empty, which
            // differs from a sent false; hence the dereference below, as testing the optional
            // itself would only ask whether it was sent.
            if (q.changed) {
                t.fullContainer = r.boolean();
                if (*t.fullContainer) {
                    t.ownerNo = r.integer();
                    t.ownerIsGroup = r.boolean();
                    t.place = readPlace(r);
                }
            }
            q.targets.push_back(std::move(t));
        }
        return q;
    });
}

std::optional<ColorChangeRequest> DecodeColorChange(const Packet& request) {
    return DecodeRequest<ColorChangeRequest>(request, 8, 19, [](FieldReader& r) {
        ColorChangeRequest q;
        q.color = r.integer("COLOR");
        q.bgColor = r.integer("BGCOLOR");
        const int32_t n = r.count();
        for (int32_t i = 0; i < n && r.ok(); ++i) {
            // Read into a variable first, because C++ does not fix the order in which the
            // arguments of one call are evaluated. With both reads inside the call, a sent 12 and
            // 345 could end up as 345 and 12.
            const int32_t prjNo = r.integer();
            q.targets.emplace_back(prjNo, r.integer());
        }
        return q;
    });
}

std::optional<std::pair<int32_t, int32_t>> DecodeUserColors(const Packet& request) {
    return DecodeRequest<std::pair<int32_t, int32_t>>(request, 3, 4, [](FieldReader& r) {
        // Read ahead of the call for the same reason as the project number in the colour change:
        // the font must be taken before the background.
        const int32_t font = r.integer("COLOR");
        return std::make_pair(font, r.integer("BGCOLOR"));
    });
}

std::optional<PersonChangeRequest> DecodeOwnerChange(const Packet& request) {
    return DecodeRequest<PersonChangeRequest>(request, 8, 14, [](FieldReader& r) {
        PersonChangeRequest q;
        q.id = r.shortText("OWNERID");
        q.no = r.integer("OWNERNO");
        q.group = r.boolean("GROUPOWNER");
        // No owner is read for each target, since the new owner stands once at the head of the
        // request.
        readPersonTargets(r, q, false);
        return q;
    });
}

std::optional<PersonChangeRequest> DecodeCoordinatorChange(const Packet& request) {
    return DecodeRequest<PersonChangeRequest>(request, 8, 51, [](FieldReader& r) {
        PersonChangeRequest q;
        q.id = r.shortText("COORDINATORID");
        q.no = r.integer("COORDINATORNO");
        // No group flag is read at the head here, but each changed target names its present owner,
        // so the shared reader is told to expect two more fields.
        readPersonTargets(r, q, true);
        return q;
    });
}

namespace {

// The kept container of that number, const or not as the store is.
template <class Projects> auto* FindKept(Projects& projects, int32_t prjNo, int32_t no) {
    // The type follows the store: a pointer to const for a const map, a plain one otherwise.
    // decltype does not evaluate its operand, so an empty map does no harm here.
    decltype(&projects.begin()->second.front()) found = nullptr;
    if (const auto project = projects.find(prjNo); project != projects.end()) {
        for (auto& c : project->second) {
            if (c.no == no) {
                found = &c;
                break;
            }
        }
    }
    // Points into the project's own vector, so it holds only while the caller keeps the mutex and
    // adds nothing to that vector. Null means that the project or the container is not there.
    return found;
}

} // namespace

// An unknown project and one with an empty list give the same result, and asking does not create
// the project.
std::vector<EntrySpec> ProjectStore::Entries(int32_t prjNo) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(prjNo);
    return it == entries_.end() ? std::vector<EntrySpec> {} : it->second;
}

// Replaces the whole list. Entries are kept apart from the containers, so this does not make Holds
// true for the project.
void ProjectStore::SetEntries(int32_t prjNo, std::vector<EntrySpec> entries) {
    std::lock_guard lock(mutex_);
    entries_[prjNo] = std::move(entries);
}

// A container with a known number is replaced where it stands, a new one goes to the end: with 3,
// 5 and 7 kept, putting 5 leaves the order alone and putting 9 makes it last. This also keeps
// numbers unique within a project.
void ProjectStore::Put(int32_t prjNo, const ContainerSpec& container) {
    std::lock_guard lock(mutex_);
    if (ContainerSpec* kept = FindKept(projects_, prjNo, container.no)) {
        *kept = container;
    } else {
        projects_[prjNo].push_back(container);
    }
}

std::optional<ContainerSpec> ProjectStore::Get(int32_t prjNo, int32_t no) const {
    std::lock_guard lock(mutex_);
    const ContainerSpec* kept = FindKept(projects_, prjNo, no);
    return kept ? std::optional<ContainerSpec>(*kept) : std::nullopt;
}

// The way to change one container without a gap between reading and writing. When it is not kept,
// the function is not called and nothing is created; callers use the false to skip what should
// follow a real change.
bool ProjectStore::Update(
    int32_t prjNo, int32_t no, const std::function<void(ContainerSpec&)>& change) {
    std::lock_guard lock(mutex_);
    ContainerSpec* kept = FindKept(projects_, prjNo, no);
    if (!kept) {
        return false;
    }
    change(*kept);
    return true;
}

// True also for a project without containers, such as one that Change has just created.
bool ProjectStore::Holds(int32_t prjNo) const {
    std::lock_guard lock(mutex_);
    return projects_.count(prjNo) != 0;
}

std::vector<int32_t> ProjectStore::Held() const {
    std::lock_guard lock(mutex_);
    std::vector<int32_t> held;
    for (const auto& [prjNo, tasks] : projects_) {
        held.push_back(prjNo);
    }
    return held;
}

std::vector<ContainerSpec> ProjectStore::Containers(int32_t prjNo) const {
    std::lock_guard lock(mutex_);
    const auto project = projects_.find(prjNo);
    return project == projects_.end() ? std::vector<ContainerSpec> {} : project->second;
}

void ProjectStore::Change(
    int32_t prjNo, const std::function<void(std::vector<ContainerSpec>&)>& change) {
    std::lock_guard lock(mutex_);
    // Indexing creates a project that is not there yet, and it stays even if the function adds
    // nothing. The function gets the bare list, so keeping numbers unique is up to it.
    change(projects_[prjNo]);
}

// Looks only at projects the function picks: with 4 and 9 in a picked project and 12 in another,
// the result is 9. Without a container to look at it is 0.
int32_t ProjectStore::HighestNo(const std::function<bool(int32_t prjNo)>& pick) const {
    std::lock_guard lock(mutex_);
    int32_t highest = 0;
    for (const auto& [prjNo, tasks] : projects_) {
        if (pick(prjNo)) {
            for (const ContainerSpec& c : tasks) {
                highest = std::max(highest, c.no);
            }
        }
    }
    return highest;
}

std::optional<std::pair<int32_t, int32_t>> ProjectStore::UserColors(int32_t userNo) const {
    std::lock_guard lock(mutex_);
    const auto it = userColors_.find(userNo);
    return it == userColors_.end() ? std::nullopt
                                   : std::optional<std::pair<int32_t, int32_t>>(it->second);
}

void ProjectStore::SetUserColors(int32_t userNo, int32_t font, int32_t background) {
    std::lock_guard lock(mutex_);
    userColors_[userNo] = { font, background };
}

// The responders hold the shared pointers by copy, so the stores live as long as they do. History
// and logs may be null, which only leaves out the notes and the written logs.
void InstallPropertyChanges(TestPeer& peer, std::shared_ptr<ProjectStore> store,
    std::function<std::string()> now, std::shared_ptr<HistoryBook> history,
    std::shared_ptr<LogStore> logs) {
    peer.SetResponder(8, 38, [store, now, logs](const Packet& request) {
        const auto q = DecodeIconChange(request);
        if (!q) {
            return answer(request, false);
        }
        // Taken once, so that the logs, the containers' last log date and the date in the reply
        // agree for every target.
        const std::string time = now();
        for (const IconChangeTarget& t : q->targets) {
            // Get makes sure that no log is written for a container the store does not keep. The
            // log is written before Update and not inside it, so the store's mutex is not held
            // meanwhile.
            if (logs && t.prjNo == sample::ApolloPrjNo && store->Get(t.prjNo, t.no)) {
                logs->Write(
                    t.no, IconChangeLog(request.userNo, time), PlainBodyRecord(IconChangeTitle));
            }
            store->Update(t.prjNo, t.no, [&](ContainerSpec& c) {
                c.lastLogDate = time;
                // Counted for each kept target in every project, whichever of the four flags are
                // set and whether or not there is a log store.
                ++c.logCount;
                if (q->i1) {
                    c.classId = q->classId;
                    if (t.fieldGroup) {
                        c.classData.clear();
                    }
                }
                // The range is checked before the value is narrowed to a byte, as 256 would
                // otherwise turn into a valid 0. A status outside 0 to 27, or a supportive icon
                // outside 0 to 26, leaves the old one in place, and the reply is still 1.
                if (q->i2 && q->status >= 0 && q->status < 28) {
                    c.status = static_cast<uint8_t>(q->status);
                }
                if (q->i3 && q->support >= 0 && q->support < 27) {
                    c.supportiveIcon = static_cast<uint8_t>(q->support);
                }
                if (q->i4) {
                    c.isVirtual = q->isVirtual;
                }
            });
        }
        return answer(request, true, RecordWriter().DateTime(time, "NOW").Bytes());
    });
    peer.SetResponder(8, 19, [store](const Packet& request) {
        const auto q = DecodeColorChange(request);
        if (q) {
            for (const auto& [prjNo, no] : q->targets) {
                // The result is not looked at: a target the store does not keep is passed over and
                // the reply stays 1.
                store->Update(prjNo, no, [&](ContainerSpec& c) {
                    c.fontColor = q->color;
                    c.bgColor = q->bgColor;
                });
            }
        }
        return answer(request, q.has_value());
    });
    peer.SetResponder(3, 4, [store](const Packet& request) {
        const auto q = DecodeUserColors(request);
        if (q) {
            // The user is the one in the packet's header; the request itself carries only the two
            // colours.
            store->SetUserColors(request.userNo, q->first, q->second);
        }
        return answer(request, q.has_value());
    });
    // Unchanged targets carry no numbers; the client sets them alike, and so does the
    // peer for those it can name.
    peer.SetResponder(8, 14, [store, history](const Packet& request) {
        const auto q = DecodeOwnerChange(request);
        if (q) {
            for (const PersonChangeTarget& t : q->targets) {
                const bool changed = store->Update(t.prjNo, t.no, [&](ContainerSpec& c) {
                    c.ownerNo = q->no;
                    c.ownerId = q->id;
                    c.ownerIsGroup = q->group;
                });
                // Noted only when Update found the container, and after it has returned, so
                // outside the store's mutex. For bob the note reads "Owner changed" with "Owner:
                // bob" on the next line.
                if (changed && history && t.prjNo == sample::ApolloPrjNo) {
                    history->Note(t.no, request.userNo, "Owner changed\r\nOwner: " + q->id);
                }
            }
        }
        return answer(request, q.has_value());
    });
    peer.SetResponder(8, 51, [store](const Packet& request) {
        const auto q = DecodeCoordinatorChange(request);
        if (q) {
            for (const PersonChangeTarget& t : q->targets) {
                // Only the coordinator is set. The owner sent with each target was read to keep
                // the fields in step and is not applied.
                store->Update(t.prjNo, t.no, [&](ContainerSpec& c) {
                    c.coordinatorNo = q->no;
                    c.coordinatorId = q->id;
                });
            }
        }
        return answer(request, q.has_value());
    });
}

} // namespace peer
