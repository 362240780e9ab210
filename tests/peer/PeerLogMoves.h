#pragma once

// The peer's side of the requests that move, reorder and copy logs and paste containers as
// logs: (8,17), (8,13), (8,55) and (8,56). Each is read field by field in the order the
// client must send it.

#include "tests/peer/SampleHistory.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleRights.h"
#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace peer {

// Where logs go, as the three requests that carry it name it.
struct LogTarget {
    std::string host;
    int32_t port = 0;
    int32_t prjNo = 0;
    int32_t mainPrjNo = 0;
    int32_t taskNo = 0;
    bool reorder = false;
    char reorderType = 0; // only with reorder
    bool targetManifest = false; // (8,17) only, with reorder
    int32_t targetLogNo = 0; // only with reorder
    int32_t srcPrjNo = 0;
    int32_t srcMainPrjNo = 0;
};

struct MoveLogsRequest {
    LogTarget target;
    int32_t srcTaskNo = 0;
    std::vector<std::pair<int32_t, bool>> logs; // reference log number, manifest flag
};

struct ReorderLogRequest {
    char type = 0;
    int32_t prjNo = 0;
    int32_t taskNo = 0;
    bool manifest = false;
    int32_t logNo = 0;
    int32_t targetLogNo = 0;
};

// A new header as the copy carries it (the fields the client sets).
struct CopiedHead {
    std::string title;
    uint8_t priority = 0;
    std::string authorId;
    int32_t authorNo = 0;
    bool manifest = false;
    int32_t fontColor = 0;
    int32_t bgColor = 0;
    int32_t refNo = 0;
    int32_t replySeq = 0;
    int32_t replyDepth = 0;
    int32_t logNo = 0;
};

struct CopyLogsRequest {
    LogTarget target;
    bool attach = false;
    int32_t srcTaskNo = 0;
    std::vector<std::pair<int32_t, CopiedHead>> logs; // source log number, new header
};

struct PastedContainer {
    int32_t no = 0;
    std::string name;
    int32_t fontColor = 0;
    int32_t bgColor = 0;
    uint8_t priority = 0;
};

struct PasteContainersRequest {
    bool del = false;
    LogTarget target;
    std::vector<PastedContainer> containers; // as sent
};

// Nothing unless the parameters hold exactly the fields in order with their kinds.
std::optional<MoveLogsRequest> DecodeMoveLogs(const Packet& request);
std::optional<ReorderLogRequest> DecodeReorderLog(const Packet& request);
std::optional<CopyLogsRequest> DecodeCopyLogs(const Packet& request);
std::optional<PasteContainersRequest> DecodePasteContainersAsLogs(const Packet& request);

// A log a request makes: its header, body and the contents of its attachments (in the
// header's order).
struct MadeLog {
    SampleLog log;
    std::string body;
    std::vector<std::shared_ptr<const PeerFile>> contents;
};

// The log counts of Apollo's containers as the four requests change them, from the sample
// logs on. With a log store the logs themselves move there, new ones are written in the
// places the requests name, and the counts are those of the store's lists.
class LogCountBook {
public:
    explicit LogCountBook(std::shared_ptr<LogStore> store = nullptr);
    int32_t Count(int32_t taskNo);
    // Whether the container holds the log; always, without a store.
    bool Holds(int32_t taskNo, int32_t logNo);
    // Moves the threads' logs, to the position when one is given; how many went. With a
    // store, nothing when the container holds no log of one of the threads.
    std::optional<int32_t> Move(int32_t from, int32_t to, const std::vector<int32_t>& refNos,
        const std::optional<LogPosition>& at = std::nullopt);
    // Moves the log and its replies next to another of its container; false when one of the
    // two is not there (always true without a store).
    bool Reorder(int32_t taskNo, int32_t logNo, const LogPosition& at);
    // A log of the store with its body and attachments, to copy; nothing without a store.
    std::optional<MadeLog> Source(int32_t taskNo, int32_t logNo);
    // New logs (numbered by the store), as one group at the position or where new logs go;
    // the writer has read them.
    void Add(int32_t taskNo, std::vector<MadeLog> logs,
        const std::optional<LogPosition>& at = std::nullopt, int32_t writer = 0);

private:
    int32_t countLocked(int32_t taskNo);

    std::mutex mutex_;
    std::shared_ptr<LogStore> store_;
    std::map<int32_t, int32_t> counts_;
};

// Answers the four requests for Apollo's containers with the book's counts and the time of
// the request as dates; another project gets -1, and a move or reorder of a log the
// container does not hold (any more) -41. With rights, a request the user's rights on the
// containers forbid gets -1 and nothing moves or is made.
void InstallLogMoves(TestPeer& peer, std::shared_ptr<LogCountBook> book,
    std::shared_ptr<HistoryBook> history = {}, RightsOf rights = {});

} // namespace peer
