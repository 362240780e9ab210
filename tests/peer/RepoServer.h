#pragma once

#include "tests/peer/PeerCodec.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace peer {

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
    };
    Kind kind = Kind::None;
    int8_t status = 1;
    std::vector<std::string> names;
};

// One frame a client sent: a packet, or a file body, of which only the length and the
// CRC-32 are kept (it went to disk in pieces).
struct RepoReceived {
    std::optional<Packet> packet;
    int64_t fileLength = -1;
    uint32_t fileCrc = 0;
};

// The repository service of the peer: serves a real folder (each top-level folder a root,
// each folder below a directory, files as files) on 127.0.0.1, every connection on a
// thread of its own. Answers (7,15), (7,11), (7,1) and (7,4); other requests get nothing.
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

    int Connections() const;
    std::vector<RepoReceived> Journal(int connection) const;
    bool WaitJournal(int connection, size_t count, int timeoutMs = 2000) const;
    bool WaitClosed(int connection, int timeoutMs = 2000) const;

private:
    struct Dir {
        int32_t no;
        int32_t parent;
        std::string name;
        std::string path; // "Root/a/b"
    };
    struct Root {
        int32_t no;
        std::string name;
        std::vector<Dir> dirs; // parents first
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
        std::vector<RepoReceived> journal;
        std::thread thread;
    };

    void scan();
    void acceptLoop();
    void serve(Conn& conn);
    // The reply to a request; nothing for silence or a command it does not answer.
    std::optional<Packet> answer(const Packet& request, const RepoFault& fault) const;
    std::string rootList(int32_t extra) const;
    std::string rootEntries(const Root& root, const RepoFault& fault) const;
    std::string tree(const Root& root, const RepoFault& fault) const;
    std::optional<std::string> files(const Root& root, int32_t dirNo, const RepoFault& fault) const;
    std::shared_ptr<const FolderIndex> folderIndex(const std::string& path) const;
    std::shared_ptr<const FolderIndex> indexFolder(const std::string& path, int64_t folderTime) const;
    const Root* findRoot(int32_t no) const;
    const RepoDirMeta& dirMeta(const std::string& path) const;

    std::string folder_;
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
    mutable std::mutex indexMutex_;
    mutable std::map<std::string, std::shared_ptr<const FolderIndex>> index_; // by "Root/a/b"
};

} // namespace peer
