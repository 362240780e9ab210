#pragma once

#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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
// Logs alice has not read.
inline const std::set<int32_t> UnreadForAlice { 9, 14, 21, 30 };
// The container's log date (14 digits) and each log's update date.
inline constexpr const char* LogDate = "20240410120000";
} // namespace sample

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
    std::vector<std::pair<std::string, int32_t>> files;
    int32_t fontColor = 0;
    int32_t bgColor = 0xFFFFFF;
};

// The logs of a container, in display order: the manifest logs first, then the threads.
std::vector<SampleLog> SampleLogsOf(int32_t taskNo);
// One header record as (8,6) carries it.
std::string LogHeadRecord(const SampleLog& log, bool read);
// A body record of the plain-text kind.
std::string PlainBodyRecord(const std::string& text);

// The log store of Apollo's containers. Bodies, read marks and deletions are kept as the
// requests change them; a test may give a log another body.
class LogStore {
public:
    LogStore();
    void SetBody(int32_t logNo, std::string record);
    std::string Body(int32_t logNo);
    bool IsRead(int32_t userNo, int32_t logNo);
    void MarkRead(int32_t userNo, int32_t logNo);
    // Deleted since the date: the logs the test removed, reported by (8,6) without a search.
    void Delete(int32_t taskNo, int32_t logNo);
    std::vector<int32_t> Deleted(int32_t taskNo);
    std::vector<SampleLog> Logs(int32_t taskNo);
    // Logs the clients wrote: a new one takes the next number (returned), a changed one
    // replaces the log of its number; the attachments' contents by log and name.
    int32_t Write(int32_t taskNo, SampleLog log, std::string body);
    void SetFile(int32_t logNo, const std::string& name, std::string content);
    std::string File(int32_t logNo, const std::string& name);
    // The container's logs in this order from now on; logs it leaves out follow in theirs.
    void SetOrder(int32_t taskNo, std::vector<int32_t> logNos);

private:
    std::mutex mutex_;
    std::map<int32_t, std::string> bodies_;
    std::set<std::pair<int32_t, int32_t>> read_;
    std::map<int32_t, std::vector<int32_t>> deleted_;
    std::map<int32_t, std::pair<int32_t, SampleLog>> written_; // by number: container, log
    std::map<std::pair<int32_t, std::string>, std::string> files_;
    std::map<int32_t, std::vector<int32_t>> order_;
};

// (8,6) pages and searches, (8,7) bodies (marking them read), (8,49) the page of a log
// (-41 for a log that is not there). Another project's containers have no logs: (8,6)
// lists none, the others get status -1.
void InstallSampleLogs(TestPeer& peer, std::shared_ptr<LogStore> store);

} // namespace peer
