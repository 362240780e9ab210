#pragma once

#include "tests/peer/PeerCodec.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace peer {

// Exact reads and whole writes on a connection's socket; false once it fails or closes.
bool ReadExact(int fd, char* buf, size_t n);
bool WriteAll(int fd, std::string_view bytes);

// What a folder cannot hold of a repository, kept in memory by path: "Root" for a root,
// "Root/a/b" for a directory, "Root/a/file" for a file.
struct RepoPermit {
    int32_t memberNo = 0;
    uint8_t type = 1; // 1 user, 2 overrule, 3 group, 4-6 modifiers
    std::string rights;
};
struct RepoPrefixMeta {
    std::string text;
    int32_t ownerNo = 0;
    std::string ownerId;
    int32_t projectNo = 0;
    int32_t containerNo = 0;
    bool stateFlag = false;
    std::string className;
    uint8_t state = 0;
};
struct RepoDirMeta {
    int32_t ownerNo = 7;
    std::string ownerId = "alice";
    int32_t exp = 0;
    std::vector<RepoPermit> permits;
    std::vector<RepoPrefixMeta> prefixes;
};
struct RepoRootMeta {
    bool fixed = false;
    bool locked = false;
};
struct RepoHistoryMeta {
    std::string path;
    uint16_t action = 0;
    std::string userId;
    std::string date; // YYYYMMDDhhnnss
};
struct RepoMeta {
    std::map<std::string, RepoRootMeta> roots;
    std::map<std::string, RepoDirMeta> dirs; // roots included
    std::map<std::string, std::pair<int32_t, std::string>> fileOwners;
    std::string publicPresets; // the presets stream: int32 count, then the presets
    std::vector<RepoHistoryMeta> history;
};

// How the service spoils its answer to one command.
struct RepoFault {
    enum class Kind {
        None,
        Status, // this status and no parameters
        Silence, // no answer at all
        DropMidFrame, // half the reply frame, then the connection closes
        CountBeyond, // the count says 1000 more entries than follow
        UnknownParent, // (7,1): one more directory whose parent does not exist
        Names, // (7,1) directories, (7,4) files under these names, as they stand
        DropMidFile, // (7,5), (7,6): halfway through the file frame (of the named files
                     // only, when names are given) the connection closes
    };
    Kind kind = Kind::None;
    int8_t status = 1;
    std::vector<std::string> names;
};

// One frame a client sent: a packet, or a file body, of which only the length and the
// CRC-32 are kept (it went to disk in pieces). An upload's length is what arrived of it.
struct RepoReceived {
    std::optional<Packet> packet;
    int64_t fileLength = -1;
    uint32_t fileCrc = 0;
};

// The repository service of the peer: serves a real folder (each top-level folder a root,
// each folder below a directory, files as files) on 127.0.0.1, every connection on a
// thread of its own. Answers (7,15), (7,11), (7,1), (7,4), and the administration requests
// (7,10), (7,16)-(7,18), (7,22), (7,24) and (7,26), the file requests (7,7), (7,8), (7,14),
// (7,21), (7,23), the public presets (7,12) and the directory requests (7,3), (7,9), (7,13),
// (7,20) and (7,25); makes directories (7,2), takes uploads
// (7,5) and sends downloads (7,6); other requests get nothing. An upload goes into a
// temporary file of its folder and takes the file's place only when its frame came whole.
// What a request changes joins the history as the History page names them: under the
// directory that holds the target, by the request's user, at the time it is done.
// Numbers go to roots (from 1) and directories (from 101) in name order when it starts.
// Each folder's files are indexed then, as a server keeps them in its database: a listing
// reads the index, made again for a folder whose own time changed since (a file added,
// removed or renamed). A file rewritten in place keeps its old size and time until then.
class RepoServer {
public:
    RepoServer(std::string folder, RepoMeta meta, int port = 0);
    ~RepoServer();
    RepoServer(const RepoServer&) = delete;
    RepoServer& operator=(const RepoServer&) = delete;

    std::string Host() const { return "127.0.0.1"; }
    int Port() const { return port_; }
    const std::string& Folder() const { return folder_; }

    // Each later request (7, sub) is spoilt this way; Kind::None ends it.
    void SetFault(uint16_t sub, RepoFault fault);
    // The number the service gave a directory ("Root/a/b"), -1 when none.
    int32_t DirNumber(const std::string& path) const;

    // Transfers of (7, sub) stop once this many bytes of their file have moved, until
    // ReleaseGate; a negative count takes the gate away.
    void SetGate(uint16_t sub, int64_t afterBytes);
    void ReleaseGate();
    // Until this many transfers wait at the gate.
    bool WaitGateHeld(int count = 1, int timeoutMs = WaitLimitMs) const;
    // The most uploads and downloads that were moving at the same time.
    int MaxTransfers() const;
    // Every lock change, by a request or by SetLocked, is told here (without a lock held):
    // the main service pushes it as (4,11).
    void SetOnLock(std::function<void(int32_t mainPrjNo, int32_t rootNo, bool locked)> onLock);
    // The peer's input "lock <root>" / "unlock <root>"; false for a root it does not serve.
    bool SetLocked(const std::string& rootName, bool locked, int32_t mainPrjNo);
    // A directory's entries ("Root/a") as the last save left them.
    std::vector<RepoPermit> Permits(const std::string& path) const;
    // A directory's metadata ("Root/a") as the requests left it.
    RepoDirMeta DirMeta(const std::string& path) const;
    // The roots' names in order.
    std::vector<std::string> RootNames() const;
    // The last-write time of a directory's folder becomes this (seconds since 1970): the
    // change check reports it.
    bool TouchDirectory(const std::string& path, long long unixSeconds) const;

    int Connections() const;
    std::vector<RepoReceived> Journal(int connection) const;
    bool WaitJournal(int connection, size_t count, int timeoutMs = WaitLimitMs) const;
    bool WaitClosed(int connection, int timeoutMs = WaitLimitMs) const;

private:
    struct Dir {
        int32_t no;
        int32_t parent;
        std::string name;
        std::string path; // "Root/a/b"
    };
    struct Root {
        int32_t no;
        std::string name; // the folder, also the key of the metadata
        std::vector<Dir> dirs; // parents first
        std::string display; // the name a modify gave it
        std::string home; // "ROOT"; empty: the served folder
        bool fixed = false;
        bool locked = false;
    };
    struct LockChange {
        int32_t mainPrjNo;
        int32_t rootNo;
        bool locked;
    };
    // The encoded file records of one folder, in name order.
    struct FolderIndex {
        int64_t folderTime = -1;
        // The folder's time lay far enough back: a change within the same clock tick would
        // leave it as it was.
        bool settled = false;
        int32_t count = 0;
        std::string records;
    };
    struct Conn {
        int fd = -1;
        bool closed = false;
        // Bytes read from the socket and not yet used: a request's header and body, or a
        // small file's header and bytes, come in one read.
        std::string ahead;
        size_t aheadAt = 0;
        bool Read(char* buf, size_t n);
        std::vector<RepoReceived> journal;
        std::thread thread;
    };

    void scan();
    // (7,2), (7,5) and (7,6): false when the connection is to close.
    bool transfer(Conn& conn, const Packet& request, const RepoFault& fault);
    std::optional<Packet> makeDirectory(const Packet& request, const std::vector<Field>& fields);
    bool upload(Conn& conn, const Packet& request, const std::vector<Field>& fields,
        const RepoFault& fault);
    bool download(Conn& conn, const Packet& request, const std::vector<Field>& fields,
        const RepoFault& fault);
    // The folder of a directory ("Root/a"), none for an unknown one and for one that no
    // longer lies below the served folder (a link put in its place).
    std::optional<std::string> dirPath(int32_t rootNo, int32_t dirNo) const;
    bool liesInFolder(const std::string& relative) const;
    // Waits while the gate holds transfers of sub at this position; false once stopping.
    bool passGate(uint16_t sub, int64_t position);
    void transferBegins();
    void transferEnds();
    void acceptLoop();
    void serve(Conn& conn);
    // The reply to a request; nothing for silence or a command it does not answer.
    std::optional<Packet> answer(
        const Packet& request, const RepoFault& fault, std::optional<LockChange>& lock);
    // The administration requests; nothing for any other.
    std::optional<Packet> administer(const Packet& request, const std::vector<Field>& fields,
        std::optional<LockChange>& lock);
    // Delete, move, rename, owner and expiration of directories; nothing for any other.
    std::optional<Packet> directoryOps(const Packet& request, const std::vector<Field>& fields);
    // Directories and metadata below from now lie below to.
    void renameBelow(Root& root, const std::string& from, const std::string& to);
    std::optional<Packet> saveUsers(const Packet& request, const std::vector<Field>& fields);
    std::optional<Packet> checkChanges(const Packet& request, const std::vector<Field>& fields);
    std::optional<Packet> history(const Packet& request, const std::vector<Field>& fields);
    // A history entry for the target at path ("Root/a/target"), under the state lock.
    void record(const Packet& request, const std::string& path, uint16_t action);
    // (7,7), (7,8), (7,12), (7,14), (7,21) and (7,23); nothing for any other.
    std::optional<Packet> fileCommand(const Packet& request);
    std::optional<std::string> fileDir(int32_t rootNo, int32_t dirNo) const;
    std::string OwnerIdOf(int32_t userNo) const;
    Root* findRoot(int32_t no);
    std::string dirPath(const Root& root, int32_t dirNo) const;
    std::string rootList(int32_t extra) const;
    std::string rootEntries(const Root& root, const RepoFault& fault) const;
    std::string tree(const Root& root, const RepoFault& fault) const;
    std::optional<std::string> files(const Root& root, int32_t dirNo, const RepoFault& fault) const;
    std::shared_ptr<const FolderIndex> folderIndex(const std::string& path) const;
    std::shared_ptr<const FolderIndex> indexFolder(const std::string& path, int64_t folderTime) const;
    const Root* findRoot(int32_t no) const;
    const RepoDirMeta& dirMeta(const std::string& path) const;

    std::string folder_;
    // Its real place, links resolved: what every served path must lie below.
    std::string realFolder_;
    RepoMeta meta_;
    std::vector<Root> roots_;
    int listenFd_ = -1;
    int port_ = 0;
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stop_ = false;
    std::vector<std::unique_ptr<Conn>> conns_;
    std::map<uint16_t, RepoFault> faults_;
    // Roots, their directories and metadata change under requests and transfers: one
    // answer at a time.
    mutable std::mutex stateMutex_;
    int32_t nextDirNo_ = 101;
    struct Gate {
        uint16_t sub = 0;
        int64_t after = -1;
        bool released = false;
        int held = 0;
    } gate_;
    std::atomic<bool> gateSet_ { false };
    // Counted without the lock that every connection's journal takes.
    std::atomic<int> transfers_ { 0 };
    std::atomic<int> maxTransfers_ { 0 };
    std::function<void(int32_t, int32_t, bool)> onLock_;
    mutable std::mutex indexMutex_;
    mutable std::map<std::string, std::shared_ptr<const FolderIndex>> index_; // by "Root/a/b"
};

} // namespace peer
