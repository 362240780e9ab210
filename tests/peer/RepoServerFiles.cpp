// The repository service's file requests: delete, move, rename and change the owner of files,
// add container prefixes, and keep the public filter presets.
#include "tests/peer/PeerFieldReader.h"
#include "tests/peer/RepoServer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace peer {

namespace {

// Carries both session fields over from the request after ReplyTo has built the packet. There are
// no params: a file request is answered by its status alone, 1 for done and a negative number for
// a refusal.
Packet fileReply(const Packet& request, int8_t status) {
    Packet p = ReplyTo(request, status, std::nullopt);
    p.sessionA = request.sessionA;
    p.sessionB = request.sessionB;
    return p;
}

// Takes both strings by value because it lowers them in place. Bytes go through unsigned char
// since tolower is undefined for negative values, which a plain char can hold.
bool sameText(std::string a, std::string b) {
    const auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    };
    lower(a);
    lower(b);
    return a == b;
}

// A plain name: the service keeps files of one folder only.
bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\\') == std::string::npos;
}

struct Names {
    std::vector<std::string> files;
    std::vector<std::pair<int32_t, std::string>> prefixes;
};

// Each list is a named count followed by that many unnamed entries, so the reads must keep this
// order. A null prefixCount means the request carries no prefix list, and out.prefixes stays
// empty.
Names readNames(FieldReader& r, const char* fileCount, const char* prefixCount) {
    Names out;
    for (int32_t i = 0, n = r.count(fileCount); i < n; ++i) {
        out.files.push_back(r.shortText());
    }
    if (prefixCount) {
        for (int32_t i = 0, n = r.count(prefixCount); i < n; ++i) {
            // Read into a local first: as two arguments of one call, the number and the text could
            // be read in either order.
            const int32_t no = r.integer();
            out.prefixes.emplace_back(no, r.shortText());
        }
    }
    return out;
}

} // namespace

// Folds an unknown root and an empty dirPath into one nullopt, so that callers need a single test
// before they build a path under folder_.
std::optional<std::string> RepoServer::fileDir(int32_t rootNo, int32_t dirNo) const {
    const Root* root = findRoot(rootNo);
    if (!root) {
        return std::nullopt;
    }
    const std::string path = dirPath(*root, dirNo);
    return path.empty() ? std::nullopt : std::optional(path);
}

// Each case decodes its request into locals first and resolves the directory next, where it has
// one, so a refusal at either step leaves disk and meta_ untouched. A subCmd not handled here
// gives nullopt, which tells the caller that no reply was made.
std::optional<Packet> RepoServer::fileCommand(const Packet& request) {
    // The bool inside DecodeRequest is only a token of success. The values themselves leave
    // through the locals that each reader captures by reference.
    const auto decode = [&](auto read) {
        return DecodeRequest<bool>(request, 7, request.subCmd, read).has_value();
    };
    switch (request.subCmd) {
    case 7: { // delete files and prefixes
        int32_t rootNo = 0, dirNo = 0;
        Names names;
        if (!decode([&](FieldReader& r) {
                r.integer("MAINPRJNO");
                rootNo = r.integer("ROOTNO");
                dirNo = r.integer("DIRNO");
                // The client's path is read and dropped. The folder comes from ROOTNO and DIRNO
                // through fileDir, here and in the other cases.
                r.shortText("PATH");
                names = readNames(r, "FILE_CNT", "PREFIX_CNT");
                return true;
            })) {
            return fileReply(request, -41);
        }
        const auto path = fileDir(rootNo, dirNo);
        if (!path) {
            return fileReply(request, -41);
        }
        // Names that are not plain are passed over without a word, and the reply is still 1.
        for (const std::string& name : names.files) {
            if (plainName(name)) {
                std::error_code ec;
                // With an error_code the call returns false instead of throwing, also for a file
                // that was not there, so only a real removal is recorded.
                if (fs::remove(folder_ + "/" + *path + "/" + name, ec)) {
                    record(request, *path + "/" + name, 6);
                }
                meta_.fileOwners.erase(*path + "/" + name);
            }
        }
        auto& prefixes = meta_.dirs[*path].prefixes;
        for (const auto& prefix : names.prefixes) {
            const int32_t no = prefix.first;
            // Matching goes by container number alone, and erase_if drops every entry with that
            // number. The text from the request serves only the record.
            if (std::erase_if(prefixes, [no](const RepoPrefixMeta& p) { return p.containerNo == no; })) {
                record(request, *path + "/" + prefix.second, 10);
            }
        }
        return fileReply(request, 1);
    }
    case 8: { // move files and prefixes to another directory
        int32_t curRoot = 0, curDir = 0, tarRoot = 0, tarDir = 0;
        Names names;
        if (!decode([&](FieldReader& r) {
                r.integer("MAINPRJNO");
                curRoot = r.integer("CUR_ROOTNO");
                curDir = r.integer("CUR_DIRNO");
                r.shortText("CUR_PATH");
                tarRoot = r.integer("TAR_ROOTNO");
                tarDir = r.integer("TAR_DIRNO");
                r.shortText("TAR_PATH");
                names = readNames(r, "FILE_CNT", "PREFIX_CNT");
                return true;
            })) {
            return fileReply(request, -41);
        }
        const auto from = fileDir(curRoot, curDir);
        const auto to = fileDir(tarRoot, tarDir);
        // Both ends must resolve before the first file moves, or the request is refused whole.
        if (!from || !to) {
            return fileReply(request, -41);
        }
        for (const std::string& name : names.files) {
            std::error_code ec;
            if (!plainName(name)) {
                continue;
            }
            // A file that cannot be moved keeps its place and its owner entry, and the loop goes
            // on with the next name.
            fs::rename(folder_ + "/" + *from + "/" + name, folder_ + "/" + *to + "/" + name, ec);
            if (!ec) {
                // A move is recorded as two events: 6 on the old path, as for a deletion, and 4 on
                // the new one.
                record(request, *from + "/" + name, 6);
                record(request, *to + "/" + name, 4);
                auto owner = meta_.fileOwners.find(*from + "/" + name);
                if (owner != meta_.fileOwners.end()) {
                    meta_.fileOwners[*to + "/" + name] = owner->second;
                    meta_.fileOwners.erase(*from + "/" + name);
                }
            }
        }
        auto& source = meta_.dirs[*from].prefixes;
        for (const auto& [no, text] : names.prefixes) {
            for (auto it = source.begin(); it != source.end(); ++it) {
                if (it->containerNo == no) {
                    record(request, *from + "/" + it->text, 10);
                    record(request, *to + "/" + it->text, 9);
                    meta_.dirs[*to].prefixes.push_back(*it);
                    source.erase(it);
                    // Erasing has invalidated the iterator, so the loop must end here. It also
                    // means that one listed number moves one prefix, the first that matches.
                    break;
                }
            }
        }
        return fileReply(request, 1);
    }
    case 14: { // rename a file
        int32_t rootNo = 0, dirNo = 0;
        bool chgOwner = false;
        std::string oldName, newName;
        if (!decode([&](FieldReader& r) {
                r.integer("PRJNO");
                rootNo = r.integer("ROOTNO");
                dirNo = r.integer("DIRNO");
                chgOwner = r.boolean("CHGOWNER");
                r.shortText("PATH");
                oldName = r.shortText("OLD_NAME");
                newName = r.shortText("NEW_NAME");
                return true;
            })) {
            return fileReply(request, -1);
        }
        const auto path = fileDir(rootNo, dirNo);
        // A missing directory or file is told apart from a bad new name: -41 here, -1 below.
        if (!path || !plainName(oldName)
            || !fs::is_regular_file(folder_ + "/" + *path + "/" + oldName)) {
            return fileReply(request, -41);
        }
        if (!plainName(newName)) {
            return fileReply(request, -1);
        }
        for (const auto& entry : fs::directory_iterator(folder_ + "/" + *path)) {
            const std::string name = entry.path().filename().string();
            // Names that differ only in case count as the same. With "B.txt" in the folder,
            // renaming "a.txt" to "b.txt" gives -42. The file's own old name is left out of the
            // comparison, so "a.txt" can still become "A.txt".
            if (name != oldName && sameText(name, newName)) {
                return fileReply(request, -42);
            }
        }
        std::error_code ec;
        fs::rename(
            folder_ + "/" + *path + "/" + oldName, folder_ + "/" + *path + "/" + newName, ec);
        if (ec) {
            return fileReply(request, -1);
        }
        // Extracting takes the entry away from the old path in the same step. A file without an
        // entry falls back to user 7, "alice", so after a rename the new path has an owner entry
        // either way.
        auto owner = meta_.fileOwners.extract(*path + "/" + oldName);
        std::pair<int32_t, std::string> who
            = owner ? owner.mapped() : std::pair<int32_t, std::string> { 7, "alice" };
        // With CHGOWNER set, the user who renames the file becomes its owner; otherwise the owner
        // found above goes along to the new name.
        if (chgOwner) {
            who.first = request.userNo;
            who.second = OwnerIdOf(request.userNo);
        }
        meta_.fileOwners[*path + "/" + newName] = who;
        record(request, *path + "/" + oldName + " -> " + newName, 7);
        return fileReply(request, 1);
    }
    case 21: { // change the owner of files
        int32_t rootNo = 0, dirNo = 0, userNo = 0;
        std::string userId;
        Names names;
        if (!decode([&](FieldReader& r) {
                r.integer("PRJNO");
                rootNo = r.integer("ROOTNO");
                dirNo = r.integer("DIRNO");
                r.shortText("PATH");
                userNo = r.integer("NEW_USER_NO");
                userId = r.shortText("NEW_USER_ID");
                names = readNames(r, "CNT", nullptr);
                return true;
            })) {
            return fileReply(request, -1);
        }
        const auto path = fileDir(rootNo, dirNo);
        if (!path) {
            return fileReply(request, -41);
        }
        for (const std::string& name : names.files) {
            // Ownership lives in meta_ alone, so the file on disk is not touched. Number and id
            // are stored as the request gives them, not looked up through OwnerIdOf.
            meta_.fileOwners[*path + "/" + name] = { userNo, userId };
            record(request, *path + "/" + name, 8);
        }
        return fileReply(request, 1);
    }
    case 23: { // add container prefixes
        int32_t rootNo = 0, dirNo = 0, prjNo = 0;
        std::vector<std::pair<int32_t, std::string>> containers;
        if (!decode([&](FieldReader& r) {
                r.integer("MAINPRJNO");
                rootNo = r.integer("ROOTNO");
                dirNo = r.integer("DIRNO");
                prjNo = r.integer("PRJNO");
                r.shortText("PATH");
                for (int32_t i = 0, n = r.count("CNT"); i < n; ++i) {
                    const int32_t no = r.integer();
                    containers.emplace_back(no, r.shortText());
                }
                return true;
            })) {
            return fileReply(request, -1);
        }
        const auto path = fileDir(rootNo, dirNo);
        if (!path) {
            return fileReply(request, -41);
        }
        for (const auto& [no, name] : containers) {
            // The values are matched to the members by position, so a change to the order in
            // RepoPrefixMeta must be followed here. The requesting user becomes the prefix's
            // owner.
            meta_.dirs[*path].prefixes.push_back(
                { name, request.userNo, OwnerIdOf(request.userNo), prjNo, no, false, "", 0 });
            record(request, *path + "/" + name, 9);
        }
        return fileReply(request, 1);
    }
    case 12: { // the public filter presets
        std::string presets;
        if (!decode([&](FieldReader& r) {
                r.integer("PRJNO");
                // The record is stored as it came, without a look inside, and replaces the former
                // presets whole.
                presets = r.record("PRESET");
                return true;
            })) {
            return fileReply(request, -1);
        }
        meta_.publicPresets = presets;
        return fileReply(request, 1);
    }
    default:
        return std::nullopt;
    }
}

// Finds a name for a user number from what the metadata already holds: file owners first, then
// directory owners, the first match winning. A number found in neither gets a made-up id, so 42
// becomes "user42" and the result is never empty for an unknown user.
std::string RepoServer::OwnerIdOf(int32_t userNo) const {
    for (const auto& [path, owner] : meta_.fileOwners) {
        if (owner.first == userNo) {
            return owner.second;
        }
    }
    for (const auto& [path, dir] : meta_.dirs) {
        if (dir.ownerNo == userNo) {
            return dir.ownerId;
        }
    }
    return "user" + std::to_string(userNo);
}

} // namespace peer
