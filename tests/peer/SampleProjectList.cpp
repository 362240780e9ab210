/*
 * Keeps an ordered project list in memory and answers the list, move, add, search and delete
 * commands from it. InstallSampleProjectList fills a ListState that its responders and the
 * returned lookup share; handlers that touch the list lock its mutex, find rows by number and work
 * on index ranges. The code relies on children standing directly behind their main project, and a
 * move, add or delete ends with renumber, so that the orders follow the rows. The record builders
 * turn entries into the untagged fields of the replies.
 */
#include "tests/peer/SampleProjectList.h"

#include "tests/peer/PeerContainerMoves.h"
#include "tests/peer/PeerFieldReader.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

namespace peer {

namespace {

// A date field (type 13) with its text.
std::string DateField(const std::string& digits) {
    // The braces matter: they make a string of two characters, the type and the length, while
    // parentheses would ask for 13 copies of the second. "20240301" gives the bytes 13 and 8, then
    // the digits.
    return std::string { '\x0D', static_cast<char>(digits.size()) } + digits;
}

} // namespace

// (11,1) sends this record as it is, and the list item below extends it. The address, the two
// zeros and the true are the same for every entry.
std::string ProjectDataRecord(const ProjectListEntry& e) {
    return RecordWriter()
        .Integer(e.prjNo)
        .Integer(e.mainPrjNo)
        .Short("127.0.0.1")
        .Integer(0)
        .Integer(e.prjOrder)
        .Integer(e.subOrder)
        .Short(e.name)
        .Bool(true)
        .Byte(e.status)
        .Byte(0)
        .Bool(e.enabled)
        .Bytes();
}

std::string ProjectListItemRecord(const ProjectListEntry& e) {
    return ProjectDataRecord(e) + DateField("20240301") + DateField("20241231");
}

// total counts the whole list, "ROWS" only the rows given: the third page of 45 projects at 20 a
// page has a "TOTAL" of 45 and 5 rows.
std::string ProjectListReply(int32_t total, const std::vector<ProjectListEntry>& rows,
    const std::string& delDate, const std::vector<std::pair<int32_t, int32_t>>& deleted) {
    RecordWriter body;
    body.Integer(total, "TOTAL").Integer(static_cast<int32_t>(rows.size()), "ROWS");
    for (const ProjectListEntry& e : rows) {
        body.Record(ProjectListItemRecord(e));
    }
    RecordWriter gone;
    gone.DateTime(delDate, "DEL_DATE").Integer(static_cast<int32_t>(deleted.size()), "CNT");
    for (const auto& [prjNo, mainPrjNo] : deleted) {
        gone.Integer(prjNo).Integer(mainPrjNo);
    }
    body.Record(gone.Bytes(), "DELETED");
    return body.Bytes();
}

std::vector<ProjectListEntry> SampleProjectList(int count) {
    std::vector<ProjectListEntry> list {
        { 1, 1, 1, 0, "Apollo", true, 1 },
        { 2, 1, 1, 1, "Apollo Lander", true, 7 },
        { 3, 3, 2, 0, "Gemini", false, 13 },
        { 4, 4, 3, 0, "Saturn", true, 2 },
    };
    // Adds numbers 5 to 45 for a count of 45. The order given here is the project's number;
    // renumber later makes project 5 the fourth main project, as Apollo Lander is a child and does
    // not count.
    for (int32_t no = 5; static_cast<int>(list.size()) < count; ++no) {
        list.push_back({ no, no, no, 0, "Project " + std::to_string(no), true, 0 });
    }
    // The loop leaves at least count rows, so this only ever shortens: a count of 2 keeps Apollo
    // and its child, and a negative one gives an empty list.
    list.resize(static_cast<std::size_t>(std::max(count, 0)));
    return list;
}

std::optional<ProjectListEntry> FindSampleProject(int32_t prjNo) {
    // Built once on first use and not changed afterwards, so reading it needs no lock, and
    // requests to an installed list do not show here.
    static const std::vector<ProjectListEntry> listed = SampleProjectList(sample::ListedProjects);
    for (const ProjectListEntry& e : listed) {
        if (e.prjNo == prjNo) {
            return e;
        }
    }
    return std::nullopt;
}

namespace {

// The member functions take no lock themselves; a caller holds the mutex across the search and the
// change, because an index is good only until the rows move.
struct ListState {
    std::mutex mutex;
    std::vector<ProjectListEntry> list;
    // Counts up and is not taken back, so the number of a deleted project is not given to a later
    // one.
    int32_t next = 0;

    // Where the project's rows start and end: a main project with its children.
    std::pair<std::size_t, std::size_t> block(std::size_t at) const {
        // The range is half open, and at must be a valid index. In the fresh list Apollo at 0
        // gives 0 to 2, with its child; the child at 1 gives 1 to 2, itself alone.
        std::size_t end = at + 1;
        if (list[at].prjNo == list[at].mainPrjNo) {
            while (end < list.size() && list[end].mainPrjNo == list[at].prjNo
                && list[end].prjNo != list[end].mainPrjNo) {
                ++end;
            }
        }
        return { at, end };
    }
    std::optional<std::size_t> find(int32_t prjNo) const {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].prjNo == prjNo) {
                return i;
            }
        }
        return std::nullopt;
    }
    // Orders follow the rows: main projects count up, children count up within their main.
    void renumber() {
        // Apollo becomes 1/0, Apollo Lander 1/1 and Gemini 2/0. A child takes the count of the
        // last main project seen, which is why it has to stand behind its own.
        int32_t main = 0;
        int32_t sub = 0;
        for (ProjectListEntry& e : list) {
            if (e.prjNo == e.mainPrjNo) {
                e.prjOrder = ++main;
                e.subOrder = 0;
                sub = 0;
            } else {
                e.prjOrder = main;
                e.subOrder = ++sub;
            }
        }
    }
};

Script Status(const Packet& request, int8_t status, std::string params = {}) {
    return Script { Step::Reply(ReplyTo(request, status, std::move(params))) };
}

// A record that does not parse or lacks the name gives -1, which matches no project number or
// order in the list, so callers need no separate check.
int64_t Named(const Packet& request, std::string_view name) {
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    const Field* f = fields ? FindNamed(*fields, name) : nullptr;
    return f ? f->AsInt() : -1;
}

} // namespace

ProjectLookup InstallSampleProjectList(
    TestPeer& peer, int count, std::vector<std::pair<int32_t, int32_t>> deleted) {
    auto state = std::make_shared<ListState>();
    state->list = SampleProjectList(count);
    state->renumber();
    // Starts one above the highest number in use, 46 for the 45 listed projects.
    for (const ProjectListEntry& e : state->list) {
        state->next = std::max(state->next, e.prjNo + 1);
    }
    // The deleted pairs are the ones given at install; removing a project through (8,41) does not
    // add to them.
    peer.SetResponder(8, 1, [state, deleted](const Packet& request) {
        const auto page
            = DecodeRequest<std::pair<int32_t, uint16_t>>(request, 8, 1, [](FieldReader& r) {
                  r.date("DEL_DATE");
                  // Read in its own statement because the fields must be taken in wire order, and
                  // C++ does not fix the order in which a call's arguments are evaluated. The date
                  // before it is read only to get past it.
                  const int32_t number = r.integer("PAGE");
                  return std::pair(number, r.word("ROWS"));
              });
        if (!page || page->first < 1 || page->second == 0) {
            return Status(request, -1);
        }
        std::lock_guard lock(state->mutex);
        // Pages count from 1: page 3 at 20 rows starts at index 40. A page past the end is still a
        // good reply, with no rows and the full total.
        const std::size_t first = static_cast<std::size_t>(page->first - 1) * page->second;
        std::vector<ProjectListEntry> rows;
        for (std::size_t i = first; i < state->list.size() && i < first + page->second; ++i) {
            rows.push_back(state->list[i]);
        }
        return Status(request, 1,
            ProjectListReply(
                static_cast<int32_t>(state->list.size()), rows, "20240315102030", deleted));
    });
    // Moves: the source's rows go before (up) or after (down) the target's.
    for (const uint16_t sub : { uint16_t(36), uint16_t(37) }) {
        peer.SetResponder(8, sub, [state, sub](const Packet& request) {
            std::lock_guard lock(state->mutex);
            const auto at = state->find(static_cast<int32_t>(Named(request, "SRC_NO")));
            const int64_t targetOrder = Named(request, "TAR_ORD");
            if (!at) {
                return Status(request, -1);
            }
            const ProjectListEntry source = state->list[*at];
            const bool child = source.prjNo != source.mainPrjNo;
            std::optional<std::size_t> target;
            // The target is given by its order, not its number, and orders repeat between levels.
            // A child is therefore matched by subOrder among the children of its own main project,
            // a main project by prjOrder among the main ones. The source itself is no target.
            for (std::size_t i = 0; i < state->list.size() && !target; ++i) {
                const ProjectListEntry& e = state->list[i];
                const bool sameLevel = child
                    ? e.prjNo != e.mainPrjNo && e.mainPrjNo == source.mainPrjNo
                    : e.prjNo == e.mainPrjNo;
                if (sameLevel && (child ? e.subOrder : e.prjOrder) == targetOrder && i != *at) {
                    target = i;
                }
            }
            if (!target) {
                return Status(request, -1);
            }
            const auto [from, to] = state->block(*at);
            std::vector<ProjectListEntry> moved(
                state->list.begin() + static_cast<std::ptrdiff_t>(from),
                state->list.begin() + static_cast<std::ptrdiff_t>(to));
            // Erasing the source's rows shifts the indexes, so the target is remembered by number
            // and searched again. It is sure to be found, as the erased rows hold only the source
            // and its children.
            const int32_t targetNo = state->list[*target].prjNo;
            state->list.erase(state->list.begin() + static_cast<std::ptrdiff_t>(from),
                state->list.begin() + static_cast<std::ptrdiff_t>(to));
            const auto [tFrom, tTo] = state->block(*state->find(targetNo));
            // Going by the whole block keeps the target's children with it. Moving Apollo below
            // Gemini gives Gemini, Apollo, Apollo Lander, Saturn, and renumber makes Apollo 2 and
            // its child 2/1.
            const std::size_t insertAt = sub == 36 ? tFrom : tTo;
            state->list.insert(state->list.begin() + static_cast<std::ptrdiff_t>(insertAt),
                moved.begin(), moved.end());
            state->renumber();
            return Status(request, 1);
        });
    }
    // New projects: a main project last, a child after its main project's children.
    peer.SetResponder(8, 3, [state](const Packet& request) {
        const auto add = DecodeAddProject(request);
        std::lock_guard lock(state->mutex);
        if (!add) {
            return Status(request, -1);
        }
        // The number is taken before the parent is checked, so an add refused with -41 leaves a
        // gap. The zero orders are filled in by renumber.
        ProjectListEntry e { state->next++, 0, 0, 0, add->record.name, true, add->record.status };
        std::size_t insertAt = state->list.size();
        if (add->parentPrjNo > 0) {
            const auto parent = state->find(add->parentPrjNo);
            if (!parent) {
                return Status(request, -41);
            }
            e.mainPrjNo = add->parentPrjNo;
            insertAt = state->block(*parent).second;
        } else {
            e.mainPrjNo = e.prjNo;
        }
        state->list.insert(state->list.begin() + static_cast<std::ptrdiff_t>(insertAt), e);
        state->renumber();
        return Status(request, 1,
            RecordWriter().Integer(e.prjNo, "NO").DateTime(NowDigits(), "LOGDATE").Bytes());
    });
    // The search windows' list: every project for an administrator, else the ones named.
    peer.SetResponder(11, 1, [state](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        const Field* admin = fields ? FindNamed(*fields, "ADMIN") : nullptr;
        const Field* named = fields ? FindNamed(*fields, "PRJ_NOS") : nullptr;
        // Commas on both sides make each number match whole: ",4," is not found in ",45,14,".
        // Without "PRJ_NOS" the text is two commas, which match no project.
        const std::string numbers = "," + (named ? named->AsText() : std::string()) + ",";
        std::lock_guard lock(state->mutex);
        std::vector<std::string> records;
        for (const ProjectListEntry& e : state->list) {
            if ((admin && admin->AsInt() != 0)
                || numbers.find("," + std::to_string(e.prjNo) + ",") != std::string::npos) {
                records.push_back(ProjectDataRecord(e));
            }
        }
        RecordWriter body;
        body.Integer(static_cast<int32_t>(records.size()), "TOTAL");
        for (const std::string& r : records) {
            body.Record(r);
        }
        return Status(request, 1, body.Bytes());
    });
    // The delete chain runs entirely on this peer: it names itself as every server.
    const int port = peer.Port();
    peer.SetResponder(8, 39, [state, port](const Packet& request) {
        std::lock_guard lock(state->mutex);
        // Only checks that the project exists; the rows stay until (8,41).
        if (!state->find(static_cast<int32_t>(Named(request, "NO")))) {
            return Status(request, -41);
        }
        return Status(request, 1,
            RecordWriter()
                .Short("127.0.0.1", "PRJ_SVR_ADDR")
                .Integer(port, "PRJ_SVR_PORT")
                .Short("127.0.0.1", "REPO_SVR_ADDR")
                .Integer(port, "REPO_SVR_PORT")
                .Bytes());
    });
    peer.SetResponder(7, 19, [](const Packet& request) { return Status(request, 1); });
    peer.SetResponder(8, 40, [](const Packet& request) { return Status(request, 1); });
    peer.SetResponder(8, 41, [state](const Packet& request) {
        std::lock_guard lock(state->mutex);
        const auto at = state->find(static_cast<int32_t>(Named(request, "NO")));
        if (!at) {
            return Status(request, -41);
        }
        // Deleting a main project takes its children too, while a child goes alone. Renumbering
        // then closes the gap in the orders.
        const auto [from, to] = state->block(*at);
        state->list.erase(state->list.begin() + static_cast<std::ptrdiff_t>(from),
            state->list.begin() + static_cast<std::ptrdiff_t>(to));
        state->renumber();
        return Status(request, 1);
    });
    // Holds a share of the state, so it works on after this function returns, and hands out a copy
    // that later requests do not change.
    return [state](int32_t prjNo) -> std::optional<ProjectListEntry> {
        std::lock_guard lock(state->mutex);
        const auto at = state->find(prjNo);
        return at ? std::optional(state->list[*at]) : std::nullopt;
    };
}

} // namespace peer
