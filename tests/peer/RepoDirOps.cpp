// The directory requests of the repository service: delete (7,3), move (7,9), rename
// (7,13), owner (7,20) and expiration (7,25), on the served folder and its metadata.
#include "tests/peer/PeerFieldReader.h"
#include "tests/peer/RepoServer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace peer {

namespace {

// The reply has to carry both session values of the request, which are copied here after ReplyTo
// has made it.
Packet dirReply(const Packet& request, int8_t status, std::optional<std::string> params = std::nullopt) {
    Packet p = ReplyTo(request, status, std::move(params));
    p.sessionA = request.sessionA;
    p.sessionB = request.sessionB;
    return p;
}

// IDX is the zero-based place of the item that could not be resolved, or -1 when the request as a
// whole is at fault.
Packet notFound(const Packet& request, int32_t idx) {
    return dirReply(request, -41, RecordWriter().Integer(idx, "IDX").Bytes());
}

// A missing field and one of another type both give -1, which is why callers test for a negative
// value.
int32_t intOf(const std::vector<Field>& fields, const char* name) {
    const Field* f = FindNamed(fields, name);
    return f && f->type == tInteger ? static_cast<int32_t>(f->AsInt()) : -1;
}

// An empty string counts as present; only a missing field or one that is not a string gives
// nothing.
std::optional<std::string> textOf(const std::vector<Field>& fields, const char* name) {
    const Field* f = FindNamed(fields, name);
    if (!f || (f->type != tShort && f->type != tLong)) {
        return std::nullopt;
    }
    return f->AsText();
}

// The last number of "101\102\"; 0 for an empty path (the root).
std::optional<int32_t> lastNumber(std::string path) {
    // "101\102\" loses its last separator, and the part after the remaining one gives 102.
    while (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    if (path.empty()) {
        return 0;
    }
    const size_t cut = path.rfind('\\');
    const std::string last = path.substr(cut == std::string::npos ? 0 : cut + 1);
    if (last.empty() || !std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    return std::stoi(last);
}

bool plainDirName(const std::string& name) {
    // The length 3 puts the zero byte among the forbidden characters; without it the string would
    // end before that byte.
    return !name.empty() && name != "." && name != ".." && name.size() <= 255
        && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool isBelow(const std::string& path, const std::string& base) {
    // The added "/" keeps "docs2" from counting as below "docs". The base itself does count.
    return path == base || path.rfind(base + "/", 0) == 0;
}

} // namespace

// Paths here are relative to the served folder and begin with the root's name. A change on disk is
// followed by the same change in root->dirs and meta_.dirs, since listings are made from those.
// Nothing is returned for a subcommand not handled here, so the caller can tell it from a refusal.
std::optional<Packet> RepoServer::directoryOps(const Packet& request, const std::vector<Field>& fields) {
    switch (request.subCmd) {
    case 3: {
        Root* root = findRoot(intOf(fields, "ROOTNO"));
        const auto path = textOf(fields, "PATH_NO");
        const auto no = path ? lastNumber(*path) : std::nullopt;
        // Number 0 stands for the root itself, which this request may not delete.
        const std::string where = root && no && *no != 0 ? dirPath(*root, *no) : std::string();
        if (where.empty() || !textOf(fields, "ROOTNAME") || intOf(fields, "MAINPRJNO") < 0) {
            return dirReply(request, -41);
        }
        std::error_code ec;
        fs::remove_all(fs::path(folder_) / where, ec);
        // Everything below goes too, so that no listing names a directory or keeps metadata of a
        // subtree that was removed.
        std::erase_if(root->dirs, [&](const Dir& d) { return isBelow(d.path, where); });
        std::erase_if(meta_.dirs, [&](const auto& e) { return isBelow(e.first, where); });
        record(request, where, 1);
        return dirReply(request, 1);
    }
    case 9: {
        Root* root = findRoot(intOf(fields, "ROOTNO"));
        const auto target = textOf(fields, "TAR_PATH");
        const auto targetNo = target ? lastNumber(*target) : std::nullopt;
        const std::string targetPath = root && targetNo ? dirPath(*root, *targetNo) : std::string();
        // The paths to move are the untagged fields after CNT; the end of the record closes the
        // list.
        const auto count = std::find_if(fields.begin(), fields.end(),
            [](const Field& f) { return f.tagKind == 1 && f.name == "CNT"; });
        if (targetPath.empty() || count == fields.end() || intOf(fields, "PRJPNO") < 0) {
            return notFound(request, -1);
        }
        // Every path is checked before anything moves.
        std::vector<Dir*> moved;
        int32_t idx = 0;
        for (auto at = count + 1; at != fields.end(); ++at, ++idx) {
            const auto no = at->tagKind == 0 && at->type == tShort ? lastNumber(at->AsText()) : std::nullopt;
            Dir* dir = nullptr;
            // The pointers kept in moved stay good because the moves below change fields of
            // root->dirs but neither add nor erase elements.
            for (Dir& d : root->dirs) {
                dir = no && d.no == *no ? &d : dir;
            }
            // A directory cannot go into itself or into its own subtree.
            if (!dir || isBelow(targetPath, dir->path)) {
                return notFound(request, idx);
            }
            moved.push_back(dir);
        }
        for (Dir* dir : moved) {
            // A copy, because renameBelow rewrites dir->path while it still compares with from. It
            // is read only now since an earlier move in the same request may have changed it:
            // after "r/a" went to "x/a", its child "r/a/b" is already "x/a/b".
            const std::string from = dir->path;
            const std::string to = targetPath + "/" + dir->name;
            std::error_code ec;
            // Asked beforehand because a rename can silently replace an empty directory; a taken
            // name has its own status.
            if (fs::exists(fs::path(folder_) / to, ec)) {
                return dirReply(request, -42);
            }
            fs::rename(fs::path(folder_) / from, fs::path(folder_) / to, ec);
            if (ec) {
                return dirReply(request, -43);
            }
            dir->parent = *targetNo;
            renameBelow(*root, from, to);
            // Gone from one directory, added to the other.
            record(request, from, 1);
            record(request, to, 0);
        }
        return dirReply(request, 1);
    }
    case 13: {
        Root* root = findRoot(intOf(fields, "ROOTNO"));
        const auto oldName = textOf(fields, "OLD_NAME");
        const auto newName = textOf(fields, "NEW_NAME");
        const int32_t no = intOf(fields, "DIRNO");
        const std::string from = root && no > 0 ? dirPath(*root, no) : std::string();
        // The old name must match the present one apart from case, so a client with an outdated
        // tree is refused.
        if (from.empty() || !oldName || !newName || !textOf(fields, "PARENT_PATH")
            || lowered(fs::path(from).filename().string()) != lowered(*oldName)) {
            return dirReply(request, -41);
        }
        if (!plainDirName(*newName)) {
            return dirReply(request, -43);
        }
        const std::string to = fs::path(from).parent_path().string() + "/" + *newName;
        std::error_code ec;
        fs::rename(fs::path(folder_) / from, fs::path(folder_) / to, ec);
        if (ec) {
            return dirReply(request, -43);
        }
        // renameBelow changes paths only, so the name has to be set separately.
        for (Dir& d : root->dirs) {
            if (d.no == no) {
                d.name = *newName;
            }
        }
        renameBelow(*root, from, to);
        record(request, from + " -> " + *newName, 2);
        return dirReply(request, 1);
    }
    case 20:
    case 25: {
        // Both requests list their directories after CNT as pairs of a root number and a path, and
        // differ only in the value they set.
        const auto count = std::find_if(fields.begin(), fields.end(),
            [](const Field& f) { return f.tagKind == 1 && f.name == "CNT"; });
        const bool owner = request.subCmd == 20;
        const auto ownerId = textOf(fields, "NEW_USER_ID");
        if (count == fields.end() || (owner && !ownerId) || (!owner && !FindNamed(fields, "EXPIRE"))) {
            return notFound(request, -1);
        }
        std::vector<std::string> paths;
        int32_t idx = 0;
        // Each round takes two fields while idx counts pairs. The end is tested again between
        // them, so a root number without a path is reported as not found.
        for (auto at = count + 1; at != fields.end(); ++idx) {
            const Root* root = at->type == tInteger ? findRoot(static_cast<int32_t>(at->AsInt())) : nullptr;
            ++at;
            const auto no = at != fields.end() && at->type == tShort ? lastNumber(at->AsText()) : std::nullopt;
            const std::string path = root && no ? dirPath(*root, *no) : std::string();
            if (path.empty()) {
                return notFound(request, idx);
            }
            paths.push_back(path);
            ++at;
        }
        // Reached only when each pair was resolved, so a refused request leaves the metadata as it
        // was.
        for (const std::string& path : paths) {
            // A directory without metadata gets a default record here, which is then filled in.
            RepoDirMeta& m = meta_.dirs[path];
            if (owner) {
                m.ownerNo = intOf(fields, "NEW_USER_NO");
                m.ownerId = *ownerId;
            } else {
                m.exp = intOf(fields, "EXPIRE");
            }
            record(request, path, owner ? 3 : 11);
        }
        return dirReply(request, 1);
    }
    default:
        return std::nullopt;
    }
}

void RepoServer::renameBelow(Root& root, const std::string& from, const std::string& to) {
    for (Dir& d : root.dirs) {
        if (isBelow(d.path, from)) {
            // From "r/a" to "x/a", the path "r/a/b" keeps its tail "/b" and becomes "x/a/b".
            d.path = to + d.path.substr(from.size());
        }
    }
    // The keys of a map cannot be changed in place, so the entries move into a new one.
    std::map<std::string, RepoDirMeta> dirs;
    for (auto& [path, m] : meta_.dirs) {
        dirs[isBelow(path, from) ? to + path.substr(from.size()) : path] = std::move(m);
    }
    meta_.dirs = std::move(dirs);
}

RepoDirMeta RepoServer::DirMeta(const std::string& path) const {
    // Takes the lock and returns a copy, for callers outside the server's threads; dirMeta returns
    // a reference and expects the lock to be held.
    std::lock_guard state(stateMutex_);
    return dirMeta(path);
}

} // namespace peer
