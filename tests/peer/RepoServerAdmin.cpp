// The repository service's administration requests: roots, locks, permission entries, the
// change check and the history.
#include "tests/peer/PeerFieldReader.h"
#include "tests/peer/RepoServer.h"
#include "tests/peer/SampleMemos.h"
#include "tests/peer/SampleOrganisation.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace peer {

namespace {

// Answers requests by working on roots_ and meta_ in memory; the disk serves only for folder
// times. A request enters through administer, which picks a handler by subcommand; the handler
// reads its fields by name and type, refuses a malformed request with status -41 before it changes
// anything, and otherwise replies with status 1. findRoot and dirPath turn the numbers in a
// request into a path such as "Root/a", which is both the key into meta_ and the place below
// folder_. The request handlers take no lock themselves, while the public methods that touch
// roots_ or meta_ take stateMutex_.
constexpr int HistoryPageRows = 100;

// Carries the request's two session values over into the reply, on top of what ReplyTo fills in.
Packet reply(const Packet& request, int8_t status, std::optional<std::string> params = std::nullopt) {
    Packet p = ReplyTo(request, status, std::move(params));
    p.sessionA = request.sessionA;
    p.sessionB = request.sessionB;
    return p;
}

// A field of the right name but another type counts as absent, so callers may read the value
// without checking the type again.
const Field* named(const std::vector<Field>& fields, const char* name, uint8_t type) {
    const Field* f = FindNamed(fields, name);
    return f && f->type == type ? f : nullptr;
}

// The default of -1 matches no root and no directory, so a missing number ends in the same refusal
// as an unknown one.
int32_t integer(const std::vector<Field>& fields, const char* name, int32_t def = -1) {
    const Field* f = named(fields, name, tInteger);
    return f ? static_cast<int32_t>(f->AsInt()) : def;
}

// A missing field reads as false; where absence must be refused, the caller checks with named
// first.
bool boolean(const std::vector<Field>& fields, const char* name) {
    const Field* f = named(fields, name, tBool);
    return f && f->AsInt() != 0;
}

// One unreadable item empties the whole list: "1,,2" gives nothing, while "1,2" gives 1 and 2. An
// empty text gives an empty list too.
std::vector<int32_t> numbers(const std::string& text) {
    std::vector<int32_t> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        try {
            out.push_back(std::stoi(item));
        } catch (...) {
            return {};
        }
    }
    return out;
}

std::string lower(std::string text) {
    // The parameter is unsigned char because tolower is undefined for negative values, which bytes
    // above 127 would be as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The root record of a create or modify request: "NAME", "ROOT", "FIXED".
struct RootRecord {
    std::string name;
    std::string home;
    bool fixed = false;
};
// The values sit in a record nested in the "DAT" field. "ROOT" must be there but may be empty;
// "NAME" must not be empty, and a missing "FIXED" means false.
std::optional<RootRecord> rootRecord(const std::vector<Field>& fields) {
    const Field* dat = named(fields, "DAT", tRecord);
    const auto inner = dat ? ParseRecord(dat->AsRecord()) : std::nullopt;
    const Field* name = inner ? named(*inner, "NAME", tShort) : nullptr;
    const Field* home = inner ? named(*inner, "ROOT", tShort) : nullptr;
    if (!name || !home || name->AsText().empty()) {
        return std::nullopt;
    }
    return RootRecord { name->AsText(), home->AsText(), boolean(*inner, "FIXED") };
}

} // namespace

// The pointer goes into roots_, so it holds only until a root is added or removed.
RepoServer::Root* RepoServer::findRoot(int32_t no) {
    for (Root& r : roots_) {
        if (r.no == no) {
            return &r;
        }
    }
    return nullptr;
}

// Number 0 stands for the root's own directory. The path starts with the root's name, not its
// display name, and an empty result means that this root has no such directory.
std::string RepoServer::dirPath(const Root& root, int32_t dirNo) const {
    if (dirNo == 0) {
        return root.name;
    }
    for (const Dir& d : root.dirs) {
        if (d.no == dirNo) {
            return d.path;
        }
    }
    return {};
}

std::optional<Packet> RepoServer::administer(
    const Packet& request, const std::vector<Field>& fields, std::optional<LockChange>& lock) {
    switch (request.subCmd) {
    case 10:
        return saveUsers(request, fields);
    case 16: {
        const auto record = rootRecord(fields);
        if (!record) {
            return reply(request, -41);
        }
        // One above the highest number in use, or 1 when there are no roots: with roots 1, 2 and 5
        // the new one is 6. The number of a deleted last root is given out again.
        int32_t no = 1;
        for (const Root& r : roots_) {
            no = std::max(no, r.no + 1);
        }
        Root root { no, record->name, {} };
        root.home = record->home;
        root.fixed = record->fixed;
        roots_.push_back(std::move(root));
        return reply(request, 1, RecordWriter().Integer(no, "NO").Bytes());
    }
    case 17: {
        Root* root = findRoot(integer(fields, "ROOTNO"));
        const auto record = rootRecord(fields);
        if (!root || !record) {
            return reply(request, -41);
        }
        // Only the display name changes. root->name must stay, since paths on disk and the keys of
        // meta_ are built from it.
        root->display = record->name;
        root->home = record->home;
        root->fixed = record->fixed;
        return reply(request, 1);
    }
    case 18: {
        const int32_t no = integer(fields, "ROOTNO");
        // remove_if returns the end when no root has the number, which tells an unknown root from
        // a deleted one. Only the entry in roots_ goes; the folder and the metadata stay.
        const auto gone = std::remove_if(roots_.begin(), roots_.end(), [no](const Root& r) { return r.no == no; });
        if (gone == roots_.end()) {
            return reply(request, -41);
        }
        roots_.erase(gone, roots_.end());
        return reply(request, 1);
    }
    case 22:
        return checkChanges(request, fields);
    case 24: {
        Root* root = findRoot(integer(fields, "ROOTNO"));
        // Without this check a request lacking "LOCKED" would read as false and unlock the root.
        if (!root || !named(fields, "LOCKED", tBool)) {
            return reply(request, -41);
        }
        root->locked = boolean(fields, "LOCKED");
        // Handed back to the caller instead of being announced here, because the listener is to be
        // told without a lock held.
        lock = LockChange { integer(fields, "MAINPRJNO", 0), root->no, root->locked };
        return reply(request, 1);
    }
    case 26:
        return history(request, fields);
    default:
        switch (request.subCmd) {
        case 3:
        case 9:
        case 13:
        case 20:
        case 25:
            return directoryOps(request, fields);
        default:
            return fileCommand(request);
        }
    }
}

std::optional<Packet> RepoServer::saveUsers(const Packet& request, const std::vector<Field>& fields) {
    const Root* root = findRoot(integer(fields, "ROOTNO"));
    const std::string path = root ? dirPath(*root, integer(fields, "DirNO")) : std::string();
    // The entries follow "CNT" by position and have no names, so the iterator to the count is kept
    // as the starting point for reading them.
    const auto count = std::find_if(fields.begin(), fields.end(),
        [](const Field& f) { return f.tagKind == 1 && f.name == "CNT" && f.type == tInteger; });
    if (path.empty() || count == fields.end() || integer(fields, "PrjNO", -1) < 0) {
        return reply(request, -41);
    }
    std::vector<RepoPermit> permits;
    const int64_t said = count->AsInt();
    auto at = count + 1;
    // With a count of 3 and two records, the third step finds the end and refuses the request.
    for (int64_t i = 0; i < said; ++i, ++at) {
        const auto entry = at != fields.end() && at->tagKind == 0 && at->type == tRecord
            ? ParseRecord(at->AsRecord())
            : std::nullopt;
        if (!entry) {
            return reply(request, -41);
        }
        FieldReader r(*entry);
        // The first number of an entry is read only to move past it; it is not kept.
        r.integer();
        RepoPermit p;
        p.memberNo = r.integer();
        p.type = r.byte();
        p.rights = r.shortText();
        // An entry must be used up exactly and its rights must be 16 characters long.
        if (!r.ok() || !r.atEnd() || p.rights.size() != 16) {
            return reply(request, -41);
        }
        permits.push_back(std::move(p));
    }
    // More fields than the count announced are refused as well.
    if (at != fields.end()) {
        return reply(request, -41);
    }
    // Replaces the whole list, and only once every entry has parsed, so a bad request leaves the
    // old one intact. A count of 0 clears it. A directory without metadata gets an entry with the
    // default owner here.
    meta_.dirs[path].permits = std::move(permits);
    return reply(request, 1);
}

std::optional<Packet> RepoServer::checkChanges(const Packet& request, const std::vector<Field>& fields) {
    const Field* rootsField = named(fields, "ROOTS", tLong);
    const Field* dirsField = named(fields, "DIRS", tLong);
    // "LAST" must be present, but its value is not compared: each directory found is reported with
    // its time, and the client can judge what changed.
    if (!rootsField || !dirsField || !FindNamed(fields, "LAST")) {
        return reply(request, -41);
    }
    const std::vector<int32_t> rootNos = numbers(rootsField->AsText());
    const std::vector<int32_t> dirNos = numbers(dirsField->AsText());
    RecordWriter groups;
    int32_t count = 0;
    // A root's own directory is 0 in every root: each 0 belongs to the next root listed.
    size_t nextRoot = 0;
    // With roots "1,2" and directories "0,101,0", where 101 lies in root 1, the first 0 takes root
    // 1, 101 leaves the position at root 2, and the last 0 takes root 2.
    for (const int32_t dirNo : dirNos) {
        const Root* owner = nullptr;
        if (dirNo == 0) {
            owner = nextRoot < rootNos.size() ? findRoot(rootNos[nextRoot++]) : nullptr;
        } else {
            for (const Root& r : roots_) {
                if (!dirPath(r, dirNo).empty()) {
                    owner = &r;
                }
            }
            // A root without its own directory listed still takes its place.
            if (owner && nextRoot < rootNos.size() && rootNos[nextRoot] == owner->no) {
                ++nextRoot;
            }
        }
        if (!owner) {
            continue;
        }
        struct stat st { };
        // A directory whose folder is gone from disk is left out and not counted.
        if (::stat((fs::path(folder_) / dirPath(*owner, dirNo)).c_str(), &st) != 0) {
            continue;
        }
        groups.Integer(owner->no).Integer(dirNo).DateTime(DigitsOf(st.st_mtim.tv_sec));
        ++count;
    }
    // The count goes before the groups but is known only after the loop, hence the separate
    // writer.
    return reply(request, 1, RecordWriter().Integer(count, "CNT").Bytes() + groups.Bytes());
}

void RepoServer::record(const Packet& request, const std::string& path, uint16_t action) {
    // The header's ID is scrambled: the user goes by his number.
    std::string user = OwnerIdOf(request.userNo);
    // The sample users' names take precedence over what OwnerIdOf gives for the number.
    for (const char* id : { "alice", "bob", "carol" }) {
        if (SampleUserNo(id) == request.userNo) {
            user = id;
        }
    }
    meta_.history.push_back({ path, action, user, NowDigits() });
}

std::optional<Packet> RepoServer::history(const Packet& request, const std::vector<Field>& fields) {
    const Root* root = findRoot(integer(fields, "ROOTNO"));
    const std::string path = root ? dirPath(*root, integer(fields, "DIRNO")) : std::string();
    const int32_t page = integer(fields, "PAGE");
    if (path.empty() || page < 1 || !named(fields, "RANGE", tBool) || !named(fields, "SEARCHKEY", tBool)) {
        return reply(request, -41);
    }
    const bool range = boolean(fields, "RANGE");
    const Field* start = FindNamed(fields, "START");
    const Field* end = FindNamed(fields, "END");
    // Dates only with the range, a key only with the search: anything else is a malformed
    // request.
    if (range != (start != nullptr) || range != (end != nullptr)) {
        return reply(request, -41);
    }
    const bool search = boolean(fields, "SEARCHKEY");
    const Field* keyType = named(fields, "KEYTYPE", tWord);
    const Field* keyword = named(fields, "KEYWORD", tLong);
    if (search != (keyType != nullptr) || search != (keyword != nullptr)) {
        return reply(request, -41);
    }
    std::vector<const RepoHistoryMeta*> hits;
    for (const RepoHistoryMeta& h : meta_.history) {
        const size_t slash = h.path.rfind('/');
        // Only direct children match: for "Root/a" the entry "Root/a/file" counts, "Root/a/b/file"
        // does not. A path without a slash has no parent and is skipped.
        if (slash == std::string::npos || h.path.substr(0, slash) != path) {
            continue;
        }
        // Year, month and day come first, so comparing eight-digit texts gives date order. With
        // the time cut off, the end day counts in full.
        const std::string day = h.date.substr(0, 8);
        if (range && (day < start->value || day > end->value)) {
            continue;
        }
        if (search) {
            const std::string target = h.path.substr(slash + 1);
            const bool byUser = keyType->AsInt() == 1;
            // Key type 1 wants the whole user ID, any other type a part of the target's name; case
            // is ignored in both.
            if (byUser ? lower(h.userId) != lower(keyword->AsText())
                       : lower(target).find(lower(keyword->AsText())) == std::string::npos) {
                continue;
            }
        }
        hits.push_back(&h);
    }
    RecordWriter rows;
    int32_t shown = 0;
    // For 250 hits, page 3 starts at index 200 and shows 50 rows, and page 4 shows none. The cast
    // comes before the multiplication so that a large page number does not overflow an int.
    for (size_t i = static_cast<size_t>(page - 1) * HistoryPageRows;
         i < hits.size() && shown < HistoryPageRows; ++i, ++shown) {
        const RepoHistoryMeta& h = *hits[i];
        rows.Word(h.action).Long(h.path.substr(h.path.rfind('/') + 1)).Long(h.userId).DateTime(h.date);
    }
    // "TOTAL" counts the hits on all pages, "ROWS" only those sent in this reply.
    return reply(request, 1,
        RecordWriter().Integer(static_cast<int32_t>(hits.size()), "TOTAL").Integer(shown, "ROWS").Bytes()
            + rows.Bytes());
}

void RepoServer::SetOnLock(std::function<void(int32_t, int32_t, bool)> onLock) {
    std::lock_guard state(stateMutex_);
    onLock_ = std::move(onLock);
}

bool RepoServer::SetLocked(const std::string& rootName, bool locked, int32_t mainPrjNo) {
    std::function<void(int32_t, int32_t, bool)> onLock;
    int32_t rootNo = -1;
    {
        std::lock_guard state(stateMutex_);
        for (Root& r : roots_) {
            // Once a modify has set a display name, the root answers to that name only. Case is
            // ignored.
            if (lower(r.display.empty() ? r.name : r.display) == lower(rootName)) {
                r.locked = locked;
                rootNo = r.no;
            }
        }
        // The listener is copied under the lock and called after its release; stateMutex_ is not
        // recursive, so a listener calling back into a method that takes it would otherwise
        // deadlock.
        onLock = onLock_;
    }
    if (rootNo < 0) {
        return false;
    }
    if (onLock) {
        onLock(mainPrjNo, rootNo, locked);
    }
    return true;
}

std::vector<RepoPermit> RepoServer::Permits(const std::string& path) const {
    std::lock_guard state(stateMutex_);
    const auto it = meta_.dirs.find(path);
    // Returns a copy, which stays valid while later requests change the entries; an unknown path
    // gives an empty list.
    return it == meta_.dirs.end() ? std::vector<RepoPermit> {} : it->second.permits;
}

std::vector<std::string> RepoServer::RootNames() const {
    std::lock_guard state(stateMutex_);
    std::vector<std::string> names;
    for (const Root& r : roots_) {
        names.push_back(r.display.empty() ? r.name : r.display);
    }
    return names;
}

bool RepoServer::TouchDirectory(const std::string& path, long long unixSeconds) const {
    // Sets both the access and the modification time, in whole seconds; checkChanges reads the
    // latter.
    const struct timeval times[2] = { { unixSeconds, 0 }, { unixSeconds, 0 } };
    return ::utimes((fs::path(folder_) / path).c_str(), times) == 0;
}

} // namespace peer
