#pragma once

#include "tests/peer/PeerFile.h"
#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace peer {

namespace sample {
// The log with a text file, a picture and a document attached, and the DOS date-time of
// every sample attachment.
constexpr int32_t AttachLogNo = 6;
constexpr int32_t SampleFileDate = 0x58842000;
// The Apollo container with the sample logs, and one without any.
constexpr int32_t LogsTaskNo = 3;
constexpr int32_t NoLogsTaskNo = 4;
constexpr int SampleLogCount = 45;
constexpr int SampleManifestCount = 5;
// The log whose body is about 10 MB of text, and the one with a plain-text body.
constexpr int32_t LargeLogNo = 45;
constexpr int32_t PlainLogNo = 44;
// The log whose body is the sample document (styles, a table, a picture, a web link), when the
// source tree's fixture is there.
constexpr int32_t RichLogNo = 15;
// One more log each on a few other containers, after the 45, which the log criteria of the
// searches find: "budget" names those of containers 2 and 5.
struct SampleSearchLog {
    int32_t taskNo;
    int32_t no;
    const char* title;
};
inline constexpr SampleSearchLog SampleSearchLogs[] = {
    { 2, 46, "Budget review notes" },
    { 5, 47, "Launch window budget" },
    { 9, 48, "Crew training schedule" },
    { 12, 49, "Weekly status" },
};
constexpr int32_t LastSampleLogNo = 49;
// The sample logs each user has not read yet.
inline const std::set<int32_t> UnreadForAlice { 9, 14, 21, 30 };
inline const std::set<int32_t> UnreadForBob { 10, 16, 25, 34 };
inline const std::set<int32_t> UnreadForCarol { 12, 19, 28 };
// The container's log date (14 digits) and each log's update date.
inline constexpr const char* LogDate = "20240410120000";
} // namespace sample

// One attachment: its name, size in bytes and DOS date-time, as the client sent them.
struct LogFile {
    LogFile() = default;
    LogFile(std::string n, int32_t s, int32_t d = sample::SampleFileDate)
        : name(std::move(n))
        , size(s)
        , date(d) { }
    std::string name;
    int32_t size = 0;
    int32_t date = sample::SampleFileDate;
};

struct SampleLog {
    int32_t no = 0;
    int32_t refNo = 0;
    int32_t replySeq = 0;
    int32_t replyLevel = 0;
    bool manifest = false;
    uint8_t icon = 1;
    std::string title;
    std::string author;
    int32_t authorNo = 0;
    std::string created; // 14 digits
    std::string updated;
    int32_t views = 0;
    int32_t size = 0;
    std::vector<LogFile> files;
    int32_t fontColor = 0;
    int32_t bgColor = 0xFFFFFF;
};

// The logs of a container, in display order: the manifest logs first, then the threads.
std::vector<SampleLog> SampleLogsOf(int32_t taskNo);
// One header record as (8,6) carries it.
std::string LogHeadRecord(const SampleLog& log, bool read);
// A body record of the plain-text kind.
std::string PlainBodyRecord(const std::string& text);

// Where a request puts logs, next to a log of the same container: 'U' above it, 'D' below it
// and its replies, 'R' as replies to it.
struct LogPosition {
    char type = 'U';
    int32_t targetLogNo = 0;
};

// The log store of Apollo's containers: each container's logs in the order its list shows
// them, bodies, attachments and each user's read marks, as the requests change them; a test
// may give a log another body. It keeps them until it goes; nothing is saved.
class LogStore {
public:
    LogStore();
    void SetBody(int32_t logNo, std::string record);
    std::string Body(int32_t logNo);
    // A log is unread for a sample user until he reads or marks it; what another writes or
    // changes is unread again for the others.
    bool IsRead(int32_t userNo, int32_t logNo);
    void MarkRead(int32_t userNo, int32_t logNo);
    // Takes the log out of its container's list; reported as deleted by (8,6) since then.
    void Delete(int32_t taskNo, int32_t logNo);
    // A user's delete: a thread's first log takes its replies with it, so that no reply is
    // left under another thread. The numbers that went.
    std::vector<int32_t> DeleteLogs(int32_t taskNo, const std::vector<int32_t>& logNos);
    std::vector<int32_t> Deleted(int32_t taskNo);
    std::vector<SampleLog> Logs(int32_t taskNo);
    // A log a client wrote: a new one (number 0) takes the next number (returned) and its
    // place in the container's order (a reply at the end of its thread, a new thread after
    // the last log of its kind); one of a known number replaces it where it stands. A writer
    // given has read it, the other users not.
    int32_t Write(int32_t taskNo, SampleLog log, std::string body, int32_t writer = 0);
    // New logs (number 0) and their bodies, as one group at the position (or where Write puts
    // them); a log of depth 0 starts a thread, the others belong to the thread before them.
    // The new numbers, in order.
    std::vector<int32_t> Insert(int32_t taskNo, std::vector<std::pair<SampleLog, std::string>> logs,
        const std::optional<LogPosition>& at, int32_t writer);
    // Moves the logs, each with the replies below it, to the position in another container or
    // their own; false, moving nothing, when one of them or the target is not there.
    bool Move(int32_t from, int32_t to, const std::vector<int32_t>& logNos,
        const std::optional<LogPosition>& at);
    void SetFile(int32_t logNo, const std::string& name, std::string content);
    void SetFile(int32_t logNo, const std::string& name, std::shared_ptr<const PeerFile> content);
    std::string File(int32_t logNo, const std::string& name);
    std::shared_ptr<const PeerFile> FileRef(int32_t logNo, const std::string& name);
    // The container's logs in this order from now on; logs it leaves out follow in theirs.
    void SetOrder(int32_t taskNo, std::vector<int32_t> logNos);

private:
    std::vector<SampleLog>* listHolding(int32_t logNo, int32_t* taskNo = nullptr);
    int32_t nextNo();
    void writtenBy(int32_t logNo, int32_t writer);

    std::mutex mutex_;
    std::map<int32_t, std::vector<SampleLog>> lists_;
    std::map<int32_t, std::string> bodies_;
    std::set<std::pair<int32_t, int32_t>> unread_; // user, log
    std::map<int32_t, std::vector<int32_t>> deleted_;
    std::map<std::pair<int32_t, std::string>, std::shared_ptr<const PeerFile>> files_;
    int32_t lastNo_ = sample::LastSampleLogNo;
};

// The size a log's header gives: its body record and its attachments.
int32_t LogSizeOf(const std::string& body, const std::vector<LogFile>& files);

// (8,6) pages and searches, (8,7) bodies (marking them read), (8,49) the page of a log
// (-41 for a log that is not there). Another project's containers have no logs: (8,6)
// lists none, the others get status -1.
void InstallSampleLogs(TestPeer& peer, std::shared_ptr<LogStore> store);

} // namespace peer
