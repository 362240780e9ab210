/*
 * Describes a sample repository in memory, writes the matching folders and files to disk, and
 * answers the (3,21) lookup that tells a client where its project and repository servers are. One
 * table of files feeds both the owners in the description and the bytes on disk, so those two
 * agree. The folders are named separately in each function and have to be kept in step by hand.
 * The lookup's responder holds copies of its ports and project list and runs later, on the peer's
 * own thread.
 */
#include "tests/peer/SampleRepository.h"

#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace peer {

namespace {

// Rights strings: the nine codes CD MD RF AF WF MF CR IP GR at positions 8 to 16.
constexpr char RightsRF[] = "0000000001000000";
// Positions count from 1, so position p is character p - 1: the ones at indexes 9 and 11 here are
// positions 10 and 12, RF and WF.
constexpr char RightsRFWF[] = "0000000001010000";
constexpr char RightsRFAFWFIP[] = "0000000001110010";
constexpr char RightsOwnFolder[] = "0000000101111010"; // CD RF AF WF MF IP

constexpr uint8_t UserEntry = 1;
constexpr uint8_t GroupEntry = 3;

// Low byte first, through an unsigned value so that negative numbers shift predictably: 258 gives
// 02 01 00 00 and -1 four FF bytes.
std::string le32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return { char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24) };
}
// An untagged string list (type 10): count, then short strings.
std::string strings(std::initializer_list<std::string> items) {
    std::string bytes = char(10) + le32(static_cast<int32_t>(items.size()));
    for (const std::string& s : items) {
        // One length byte stands before the text, so an item may have at most 255 bytes.
        bytes += char(s.size()) + s;
    }
    return bytes;
}

std::string scansOnlyPreset() {
    const std::string none = strings({});
    const std::string dir = strings({ "scan" }) + none + none + none
        + RecordWriter().Integer(0).Bool(false).Byte(0).Bool(false).Bool(true).Bytes();
    // The 8 is the length of the text after it and must change with it.
    const std::string file = none + none + none + none + RecordWriter().Byte(0).Bytes()
        + std::string { char(13), char(8) } + "20260101"
        + RecordWriter().Byte(0).Integer(0).Byte(0).Bytes();
    return RecordWriter().Integer(1).Short("Scans only").Bytes() + dir + file;
}

// The path is relative to the repository folder and doubles as the key of the owner map; the size
// is that of the whole file, its first line included.
struct SampleFile {
    const char* path;
    size_t size;
    int32_t ownerNo;
    const char* ownerId;
};

// Each file's folder must be among those SeedSampleRepository creates, since opening a file for
// writing does not make its folder.
constexpr SampleFile Files[] = {
    { "Docs/readme.txt", 120, sample::AliceNo, "alice" },
    { "Docs/Scans/scan-a.txt", 2048, sample::AliceNo, "alice" },
    { "Docs/Scans/Drafts/draft.txt", 300, sample::BobNo, "bob" },
    { "Docs/Designs/Apollo-sketch.txt", 10240, sample::BobNo, "bob" },
    { "Docs/Hidden/secret.txt", 64, sample::AliceNo, "alice" },
    { "Docs/Private/Shared/notes.txt", 500, sample::BobNo, "bob" },
    { "Archive/Old/old.txt", 80, sample::AliceNo, "alice" },
};

} // namespace

// Docs/Hidden and Docs/Private get no folder entry here, only Docs/Private/Shared does; giving
// either one permits would change the cases they stand for.
RepoMeta SampleRepositoryMeta() {
    RepoMeta m;
    m.roots["Docs"] = { false, false };
    m.roots["Archive"] = { false, true };
    // The groups are the role-group tree's: Dev (alice, bob) works in Docs, Sales (carol)
    // reads the roots' own files.
    const auto group = [](const char* rights, int32_t groupNo = sample::DevGroup) {
        return RepoPermit { groupNo, GroupEntry, rights };
    };
    m.dirs["Docs"].permits = { group(RightsRF), group(RightsRF, sample::SalesGroup) };
    m.dirs["Archive"].permits = { group(RightsRF), group(RightsRF, sample::SalesGroup) };
    m.dirs["Docs/Scans"].permits = { group(RightsRFAFWFIP) };
    RepoDirMeta& drafts = m.dirs["Docs/Scans/Drafts"];
    drafts.ownerNo = sample::BobNo;
    drafts.ownerId = "bob";
    drafts.exp = 30;
    RepoDirMeta& designs = m.dirs["Docs/Designs"];
    designs.ownerNo = sample::BobNo;
    designs.ownerId = "bob";
    designs.permits = { { sample::BobNo, UserEntry, RightsOwnFolder } };
    designs.prefixes = { { "Apollo", sample::BobNo, "bob", sample::ApolloPrjNo, 1, false, "", 0 } };
    m.dirs["Docs/Private/Shared"].permits = { group(RightsRFWF) };
    for (const SampleFile& f : Files) {
        m.fileOwners[f.path] = { f.ownerNo, f.ownerId };
    }
    m.publicPresets = scansOnlyPreset();
    // Not in order of time: the fourth entry is older than the first.
    m.history = {
        { "Docs/Scans/scan-a.txt", 1, "alice", "20260105093000" },
        { "Docs/Designs/Apollo-sketch.txt", 1, "bob", "20260106141500" },
        { "Docs/Scans/Drafts", 5, "bob", "20260107080000" },
        { "Docs/Scans", 0, "alice", "20260104090000" },
        { "Docs/readme.txt", 4, "alice", "20260104091500" },
        { "Docs/readme.txt", 5, "bob", "20260108110000" },
    };
    return m;
}

// Errors land in ec instead of being thrown. The first creation's result is not looked at; the
// check after it decides, so an existing empty folder is accepted, while a plain file, an
// unreadable folder or one with a single entry gives false.
bool SeedSampleRepository(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec)) {
        return false;
    }
    // Naming the deepest folders is enough, as their parents are made on the way. Each of them
    // gets a file below, so one that could not be made shows up as a failed write.
    for (const char* dir : { "Docs/Hidden", "Docs/Private/Shared", "Docs/Scans/Drafts",
             "Docs/Designs", "Archive/Old" }) {
        fs::create_directories(fs::path(folder) / dir, ec);
    }
    for (const SampleFile& f : Files) {
        std::ofstream out(fs::path(folder) / f.path, std::ios::binary);
        std::string text = std::string(f.path) + "\n";
        // The filler overshoots and is then cut to size. For Docs/readme.txt the first line has 16
        // bytes and four fillers of 30 bring it to 136, cut to 120.
        while (text.size() < f.size) {
            text += "sample line of the repository ";
        }
        text.resize(f.size);
        out << text;
        if (!out) {
            return false;
        }
    }
    return true;
}

std::string DefaultRepositoryFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A variable that is set but empty counts as missing. With only HOME set to /home/u the result
    // is /home/u/.local/share/quov-peer/repository.
    const std::string base = data && *data ? data
        : home && *home                    ? std::string(home) + "/.local/share"
                                           : std::filesystem::temp_directory_path().string();
    return base + "/quov-peer/repository";
}

void InstallSampleProjectLookup(TestPeer& peer, int repoPort, ProjectLookup listed) {
    const int prjPort = peer.Port();
    // An empty function would throw when called, so the sample list takes its place before the
    // responder copies it.
    if (!listed) {
        listed = FindSampleProject;
    }
    peer.SetResponder(3, 21, [prjPort, repoPort, listed](const Packet& request) {
        // Missing parameters are read as an empty record, and a record that does not parse leaves
        // both fields null, which ends in the "not enabled" answer.
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        const Field* view = fields ? FindNamed(*fields, "PRJ_VIEW") : nullptr;
        if (view && view->AsInt() == 0) {
            // The task-tree window's own lookup: the server of the organisation's projects.
            Packet reply;
            reply.mainCmd = 3;
            reply.subCmd = 21;
            reply.userNo = request.userNo;
            reply.userId = request.userId;
            reply.params = RecordWriter()
                               .Short("127.0.0.1", "PRJ_SVR_ADDR")
                               .Integer(prjPort, "PRJ_SVR_PORT")
                               .Bytes();
            return Script { Step::Reply(reply) };
        }
        const Field* prjNo = fields ? FindNamed(*fields, "PRJNO") : nullptr;
        // Only a field of type 4 is taken as a project number; anything else is treated like a
        // project that is not listed.
        const auto project = prjNo && prjNo->type == 4
            ? listed(static_cast<int32_t>(prjNo->AsInt()))
            : std::nullopt;
        const bool enabled = project && project->enabled;
        RecordWriter w;
        w.Bool(enabled, "ENABLED");
        // The addresses go out for an enabled project only. "PNO" comes from the list, not from
        // the request, so a sub-project is answered with its main project's number.
        if (enabled) {
            w.Integer(project->mainPrjNo, "PNO")
                .Short("127.0.0.1", "PRJ_SVR_ADDR")
                .Integer(prjPort, "PRJ_SVR_PORT")
                .Short("127.0.0.1", "REPO_SVR_ADDR")
                .Integer(repoPort, "REPO_SVR_PORT");
        }
        Packet reply;
        reply.mainCmd = 3;
        reply.subCmd = 21;
        reply.userNo = request.userNo;
        reply.userId = request.userId;
        reply.params = w.Bytes();
        return Script { Step::Reply(reply) };
    });
}

} // namespace peer
