/*
 * Makes the sample logs and keeps the peer's working copy of them in LogStore, from which the
 * responders list logs, send bodies and find pages. Headers and deleted numbers are kept by
 * container, while bodies, attachments and unread marks go by log number, so a moved log keeps
 * them without copying. Public methods lock the mutex themselves and call one another only while
 * not holding it; nextNo, writtenBy and listHolding rely on a caller that holds it. Readers get
 * copies, so a responder can work on a list while the store changes.
 */
#include "tests/peer/SampleLogs.h"

#include "tests/peer/LogPlaces.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

namespace peer {

namespace {

// The search record: enabled, then the keyword list (count, then short strings).
std::vector<std::string> SearchKeywords(const std::vector<Field>& fields) {
    std::vector<std::string> words;
    const Field* search = FindNamed(fields, "SEARCH");
    const auto inner = search ? ParseRecord(search->AsRecord()) : std::nullopt;
    // No record, a short one or a search that is switched off gives no words, which the list
    // request takes as no filter.
    if (!inner || inner->size() < 2 || (*inner)[0].AsInt() == 0) {
        return words;
    }
    const std::string& list = (*inner)[1].value;
    if (list.size() < 4) {
        return words;
    }
    // The list is read as raw bytes: four for the count, then a length byte before each word. A
    // length of 2 at position 4 means text at 5 and 6 and the next length at 7.
    size_t pos = 4;
    while (pos < list.size()) {
        // Without the cast a length above 127 could turn negative where char is signed and become
        // a huge size.
        const size_t len = static_cast<unsigned char>(list[pos]);
        // A word that runs past the end stops the scan; the words before it are kept.
        if (pos + 1 + len > list.size()) {
            break;
        }
        // Lower case here and for the titles makes the search ignore case.
        words.push_back(Lower(list.substr(pos + 1, len)));
        pos += 1 + len;
    }
    return words;
}

// A 1x1 PNG picture, padded to the size the sample lists.
std::string SamplePicture(size_t size = 0) {
    static const unsigned char png[] = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00,
        0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08,
        0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41,
        0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89,
        0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82 };
    std::string bytes(reinterpret_cast<const char*>(png), sizeof png);
    // The padding goes after the picture's own bytes, so the picture stays whole. A size smaller
    // than the picture, such as the default 0, gives it unpadded.
    bytes.resize(std::max(size, bytes.size()), '\0');
    return bytes;
}

// Both texts serve twice, for the size listed in the header and for the content the store holds,
// so the two agree.
const char* const SampleNotes = "Meeting notes\r\nThe rules stay as they are.\r\n";
const char* const SampleSummary = "{\\rtf1\\ansi Summary of the design notes.\\par}";

std::string Digits(int day, int hour, int minute) {
    // Room for 14 digits and the terminator. Day 2, hour 9, minute 5 gives 20240402090500; the
    // seconds are fixed at 00.
    char text[15];
    std::snprintf(text, sizeof text, "202404%02d%02d%02d00", day, hour, minute);
    return text;
}

} // namespace

std::vector<SampleLog> SampleLogsOf(int32_t taskNo) {
    std::vector<SampleLog> logs;
    for (const sample::SampleSearchLog& found : sample::SampleSearchLogs) {
        if (found.taskNo != taskNo) {
            continue;
        }
        SampleLog log;
        log.no = found.no;
        // A log that refers to itself heads its own thread; DeleteLogs relies on this to tell a
        // thread's first log from a reply.
        log.refNo = found.no;
        log.title = found.title;
        log.author = "alice";
        log.authorNo = SampleUserNo(log.author);
        log.created = Digits(2, 9, found.no % 60);
        log.updated = log.created;
        log.size = 900;
        logs.push_back(std::move(log));
    }
    // Only this one container gets the generated list below, after any search logs it has.
    if (taskNo != sample::LogsTaskNo) {
        return logs;
    }
    const char* authors[] = { "alice", "bob", "carol" };
    for (int32_t no = 1; no <= sample::SampleLogCount; ++no) {
        SampleLog log;
        log.no = no;
        // Manifests take the lowest numbers, so they also come first in the generated list.
        log.manifest = no <= sample::SampleManifestCount;
        const int i = no - 1;
        log.author = authors[i % 3];
        log.authorNo = SampleUserNo(log.author);
        log.icon = static_cast<uint8_t>(log.manifest ? 0 : 1 + i % 6);
        // The remainders keep the parts in range while the values vary. Log 12 has i = 11: day 1 +
        // 2, hour 8 + 1, minute 11, so 20240403091100.
        log.created = Digits(1 + i % 9, 8 + i % 10, i % 60);
        log.updated = log.created;
        log.views = i % 7;
        log.size = 1200 + 37 * i;
        if (log.manifest) {
            log.refNo = no;
            log.title = "Manifest " + std::to_string(no) + ": project rules";
        } else {
            // Threads of three: a log, its reply and the reply's reply.
            const int inThread = (no - sample::SampleManifestCount - 1) % 3;
            // With M manifests, logs M + 1, M + 2 and M + 3 have inThread 0, 1 and 2, and all
            // three refer to M + 1.
            log.refNo = no - inThread;
            log.replySeq = inThread;
            log.replyLevel = inThread;
            log.title = inThread == 0 ? "Design note " + std::to_string(no)
                                      : "Re: Design note " + std::to_string(log.refNo);
        }
        if (no % 8 == 0) {
            // The constructor pads the picture to the 2048 bytes listed here.
            log.files.emplace_back("drawing-" + std::to_string(no) + ".png", 2048);
        }
        if (no == sample::AttachLogNo) {
            log.files.emplace_back(
                "notes.txt", static_cast<int32_t>(std::string(SampleNotes).size()));
            log.files.emplace_back("sketch.png", static_cast<int32_t>(SamplePicture().size()));
            log.files.emplace_back(
                "summary.rtf", static_cast<int32_t>(std::string(SampleSummary).size()));
        }
        // Only the title and the listed size are set here; the long body is built in the
        // constructor.
        if (no == sample::LargeLogNo) {
            log.title = "Large measurement log";
            log.size = 10 * 1024 * 1024;
        }
        logs.push_back(std::move(log));
    }
    return logs;
}

// The read flag is a parameter because it depends on the user who asks, not on the log.
std::string LogHeadRecord(const SampleLog& log, bool read) {
    RecordWriter files;
    files.Integer(static_cast<int32_t>(log.files.size()), "CNT");
    for (const LogFile& f : log.files) {
        files.Short(f.name).Integer(f.size).Integer(f.date);
    }
    RecordWriter w;
    // These fields have no names, so their order is the format. ReadHead picks them out by index,
    // with the number at 0 and the attachment record at 16; a field moved here must move there
    // too.
    w.Integer(log.no).Short(log.title).Byte(log.icon).Short(log.author).Integer(log.authorNo);
    w.Integer(log.size).DateTime(log.created).DateTime(log.updated).Integer(log.views);
    w.Integer(log.refNo)
        .Integer(log.replySeq)
        .Integer(log.replyLevel)
        .Bool(read)
        .Bool(log.manifest);
    w.Integer(log.fontColor).Integer(log.bgColor).Record(files.Bytes());
    return w.Bytes();
}

std::string PlainBodyRecord(const std::string& text) {
    RecordWriter w;
    // Version 101 goes with text sent as it is, unlike the deflated version 1 below.
    w.Integer(101, "VER").Record(text, "DATA");
    return w.Bytes();
}

// A rich-text body: the document's bytes deflated, as version 1.
std::optional<std::string> SampleDocumentBodyRecord() {
    std::ifstream file(QUOV_SAMPLE_DOCUMENT, std::ios::binary);
    // A document that is missing or empty gives no record, and the constructor then leaves the
    // plain body in place.
    if (!file) {
        return std::nullopt;
    }
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string bytes(
        (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        return std::nullopt;
    }
    RecordWriter w;
    w.Integer(1, "VER").Record(Deflate(bytes), "DATA");
    return w.Bytes();
}

int32_t LogSizeOf(const std::string& body, const std::vector<LogFile>& files) {
    // Summed in 64 bits and capped at the end, so large attachments cannot overflow the 32-bit
    // size. The body counts with its whole record, not just its text.
    int64_t size = static_cast<int64_t>(body.size());
    for (const LogFile& f : files) {
        size += f.size;
    }
    return static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}

LogStore::LogStore() {
    // A container may appear here more than once; its list is then simply made again with the same
    // content.
    std::vector<int32_t> containers { sample::LogsTaskNo };
    for (const sample::SampleSearchLog& found : sample::SampleSearchLogs) {
        containers.push_back(found.taskNo);
    }
    for (const int32_t taskNo : containers) {
        lists_[taskNo] = SampleLogsOf(taskNo);
    }
    for (const auto& [taskNo, logs] : lists_) {
        for (const SampleLog& log : logs) {
            std::string text = log.title + "\r\nWritten by " + log.author + ".\r\nThread of log #"
                + std::to_string(log.refNo) + ".\r\n";
            if (log.no == sample::LargeLogNo) {
                const std::string line
                    = "Sample 0123456789 measurement row with some padding text.\r\n";
                // Reserving the full length, with one line to spare, avoids repeated copying while
                // the text grows. Whole lines are added until it reaches 10 MiB, so it may end
                // slightly above that.
                text.reserve(10 * 1024 * 1024 + line.size());
                while (text.size() < 10u * 1024 * 1024) {
                    text += line;
                }
            }
            bodies_[log.no] = PlainBodyRecord(text);
            for (const LogFile& f : log.files) {
                // The two text files are known by name, and any other attachment is the picture
                // padded to its listed size. Each content thus has the size its header gives.
                files_[{ log.no, f.name }]
                    = PeerFile::FromBytes(f.name == "notes.txt" ? std::string(SampleNotes)
                            : f.name == "summary.rtf"           ? std::string(SampleSummary)
                                                      : SamplePicture(static_cast<size_t>(f.size)));
            }
        }
    }
    // Only unread logs are recorded, as pairs of user and log; a pair that is absent means read.
    const std::pair<int32_t, const std::set<int32_t>*> unread[]
        = { { sample::AliceNo, &sample::UnreadForAlice }, { sample::BobNo, &sample::UnreadForBob },
              { sample::CarolNo, &sample::UnreadForCarol } };
    for (const auto& [user, logs] : unread) {
        for (const int32_t no : *logs) {
            unread_.insert({ user, no });
        }
    }
    // Must come after the loop above, which gives every listed log a plain body and would
    // overwrite this one.
    if (auto rich = SampleDocumentBodyRecord()) {
        bodies_[sample::RichLogNo] = std::move(*rich);
    }
}

void LogStore::SetBody(int32_t logNo, std::string record) {
    std::lock_guard lock(mutex_);
    bodies_[logNo] = std::move(record);
}

std::string LogStore::Body(int32_t logNo) {
    std::lock_guard lock(mutex_);
    auto it = bodies_.find(logNo);
    // An unknown log gives an empty string, which the (8,7) responder turns into status -41.
    return it == bodies_.end() ? std::string() : it->second;
}

bool LogStore::IsRead(int32_t userNo, int32_t logNo) {
    std::lock_guard lock(mutex_);
    return unread_.count({ userNo, logNo }) == 0;
}

void LogStore::MarkRead(int32_t userNo, int32_t logNo) {
    std::lock_guard lock(mutex_);
    unread_.erase({ userNo, logNo });
}

void LogStore::writtenBy(int32_t logNo, int32_t writer) {
    // Writer 0 leaves the marks as they are. Otherwise the log becomes read for its writer and
    // unread for the other sample users; a writer who is none of the three leaves it unread for
    // all of them.
    if (writer == 0) {
        return;
    }
    for (const int32_t user : { sample::AliceNo, sample::BobNo, sample::CarolNo }) {
        if (user == writer) {
            unread_.erase({ user, logNo });
        } else {
            unread_.insert({ user, logNo });
        }
    }
}

// Finds the container a log is in now. The pointer leads into lists_, so it is good only while the
// caller holds the mutex. When nothing is found, taskNo is left unset.
std::vector<SampleLog>* LogStore::listHolding(int32_t logNo, int32_t* taskNo) {
    for (auto& [no, list] : lists_) {
        if (std::any_of(
                list.begin(), list.end(), [logNo](const SampleLog& l) { return l.no == logNo; })) {
            if (taskNo) {
                *taskNo = no;
            }
            return &list;
        }
    }
    return nullptr;
}

void LogStore::Delete(int32_t taskNo, int32_t logNo) {
    std::lock_guard lock(mutex_);
    std::erase_if(lists_[taskNo], [logNo](const SampleLog& l) { return l.no == logNo; });
    // The number is noted even if the list did not hold it. The log's body and files stay in the
    // store.
    deleted_[taskNo].push_back(logNo);
}

std::vector<int32_t> LogStore::DeleteLogs(int32_t taskNo, const std::vector<int32_t>& logNos) {
    std::vector<int32_t> gone;
    {
        // The lock ends with this block, because Delete below takes it again for each number.
        std::lock_guard lock(mutex_);
        const std::vector<SampleLog>& list = lists_[taskNo];
        for (size_t i = 0; i < list.size(); ++i) {
            if (std::find(logNos.begin(), logNos.end(), list[i].no) == logNos.end()) {
                continue;
            }
            // The first log of a thread takes its replies along, while a reply goes alone. With a
            // thread of 5, 6 and 7, asking for 5 removes all three and asking for 6 removes only
            // 6.
            const size_t end = list[i].no == list[i].refNo ? EndOfReplies(list, i) : i + 1;
            for (size_t j = i; j < end; ++j) {
                // A reply may be both named and reached through its thread; it is deleted and
                // returned once.
                if (std::find(gone.begin(), gone.end(), list[j].no) == gone.end()) {
                    gone.push_back(list[j].no);
                }
            }
        }
    }
    for (const int32_t no : gone) {
        Delete(taskNo, no);
    }
    return gone;
}

std::vector<int32_t> LogStore::Deleted(int32_t taskNo) {
    std::lock_guard lock(mutex_);
    return deleted_[taskNo];
}

std::vector<SampleLog> LogStore::Logs(int32_t taskNo) {
    std::lock_guard lock(mutex_);
    const auto it = lists_.find(taskNo);
    // Looking up with find keeps a mere query from adding an empty list for an unknown container.
    return it == lists_.end() ? std::vector<SampleLog> {} : it->second;
}

void LogStore::SetOrder(int32_t taskNo, std::vector<int32_t> logNos) {
    std::lock_guard lock(mutex_);
    const auto place = [&logNos](const SampleLog& l) {
        // A log that is not named gets the place after the last one, and the stable sort keeps
        // such logs in their old order. Sorting 1, 2, 3, 4 by { 3, 1 } gives places 1, 2, 0, 2 and
        // so 3, 1, 2, 4.
        return std::find(logNos.begin(), logNos.end(), l.no) - logNos.begin();
    };
    std::stable_sort(lists_[taskNo].begin(), lists_[taskNo].end(),
        [&place](const SampleLog& a, const SampleLog& b) { return place(a) < place(b); });
}

int32_t LogStore::nextNo() {
    // The count only goes up, so the number of a deleted log is not given out again. The caller
    // holds the mutex.
    return ++lastNo_;
}

int32_t LogStore::Write(int32_t taskNo, SampleLog log, std::string body, int32_t writer) {
    // This branch comes before the lock because Insert takes the mutex itself.
    if (log.no == 0) {
        return Insert(taskNo, { { std::move(log), std::move(body) } }, std::nullopt, writer)
            .front();
    }
    std::lock_guard lock(mutex_);
    const int32_t no = log.no;
    bodies_[no] = std::move(body);
    writtenBy(no, writer);
    // A numbered log is replaced where it stands if it is already in this container. If another
    // container holds it, it is taken out there and noted as deleted. If none does, it is placed
    // under the number it came with.
    int32_t holder = 0;
    std::vector<SampleLog>* list = listHolding(no, &holder);
    if (list && holder == taskNo) {
        *std::find_if(list->begin(), list->end(), [no](const SampleLog& l) { return l.no == no; })
            = std::move(log);
        return no;
    }
    if (list) {
        std::erase_if(*list, [no](const SampleLog& l) { return l.no == no; });
        deleted_[holder].push_back(no);
    }
    // A log that comes back to a container it left is that container's again.
    std::erase(deleted_[taskNo], no);
    PlaceLogs(lists_[taskNo], { std::move(log) }, std::nullopt);
    return no;
}

std::vector<int32_t> LogStore::Insert(int32_t taskNo,
    std::vector<std::pair<SampleLog, std::string>> logs, const std::optional<LogPosition>& at,
    int32_t writer) {
    // One lock covers the whole group, so its numbers follow each other without a gap and come
    // back in the order of the logs given.
    std::lock_guard lock(mutex_);
    std::vector<SampleLog> group;
    std::vector<int32_t> numbers;
    for (auto& [log, body] : logs) {
        // Any number the log came with is replaced, but a thread it already refers to is kept,
        // which is how a reply joins its thread.
        log.no = nextNo();
        // A new log without a thread starts its own.
        if (log.refNo == 0) {
            log.refNo = log.no;
        }
        bodies_[log.no] = std::move(body);
        writtenBy(log.no, writer);
        numbers.push_back(log.no);
        group.push_back(std::move(log));
    }
    PlaceLogs(lists_[taskNo], std::move(group), at);
    return numbers;
}

bool LogStore::Move(int32_t from, int32_t to, const std::vector<int32_t>& logNos,
    const std::optional<LogPosition>& at) {
    std::lock_guard lock(mutex_);
    std::vector<SampleLog>& source = lists_[from];
    // Logs leave the source one by one below, so a failure halfway needs this copy to put
    // everything back.
    const std::vector<SampleLog> before = source;
    std::vector<SampleLog> group;
    for (const int32_t no : logNos) {
        const auto it = std::find_if(
            source.begin(), source.end(), [no](const SampleLog& l) { return l.no == no; });
        // One missing log fails the whole move. A log already taken along as a reply is no longer
        // found either, so naming both it and its parent fails too.
        if (it == source.end()) {
            source = before;
            return false;
        }
        const auto index = static_cast<size_t>(it - source.begin());
        const size_t end = EndOfReplies(source, index);
        // The copy has to come before the erase, which invalidates the iterator.
        group.insert(group.end(), it, source.begin() + static_cast<std::ptrdiff_t>(end));
        source.erase(it, source.begin() + static_cast<std::ptrdiff_t>(end));
    }
    std::vector<SampleLog>& target = lists_[to];
    // A target that moved along (or is gone) leaves the logs where they were.
    const bool there = !at || std::any_of(target.begin(), target.end(), [&at](const SampleLog& l) {
        return l.no == at->targetLogNo;
    });
    if (!there) {
        source = before;
        return false;
    }
    for (const SampleLog& log : group) {
        // Within one container nothing is noted as deleted. Between two, the old one reports the
        // log as gone and the new one stops doing so if it had left there earlier.
        if (from != to) {
            deleted_[from].push_back(log.no);
            std::erase(deleted_[to], log.no);
        }
    }
    PlaceLogs(target, std::move(group), at);
    return true;
}

void LogStore::SetFile(int32_t logNo, const std::string& name, std::string content) {
    SetFile(logNo, name, PeerFile::FromBytes(content));
}

void LogStore::SetFile(
    int32_t logNo, const std::string& name, std::shared_ptr<const PeerFile> content) {
    std::lock_guard lock(mutex_);
    files_[{ logNo, name }] = std::move(content);
}

std::string LogStore::File(int32_t logNo, const std::string& name) {
    const auto file = FileRef(logNo, name);
    // The bytes are copied without the lock held; the shared pointer keeps the content alive even
    // if SetFile replaces it meanwhile.
    return file ? file->Bytes() : std::string();
}

std::shared_ptr<const PeerFile> LogStore::FileRef(int32_t logNo, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = files_.find({ logNo, name });
    return it == files_.end() ? nullptr : it->second;
}

void InstallSampleLogs(TestPeer& peer, std::shared_ptr<LogStore> store) {
    // Manifest logs head every page; the interaction logs are paged.
    const auto pageOf = [](const std::vector<SampleLog>& logs, int32_t logNo, int rows) {
        int index = 0;
        for (const SampleLog& l : logs) {
            if (l.manifest) {
                if (l.no == logNo) {
                    return 1;
                }
                continue;
            }
            if (l.no == logNo) {
                // Manifests do not advance the index, so pages count interaction logs only. With
                // 20 rows, index 19 is on page 1 and index 20 on page 1 + 20 / 20 = 2. The lower
                // bound of 1 avoids dividing by zero.
                return 1 + index / std::max(1, rows);
            }
            ++index;
        }
        return -1;
    };
    peer.SetResponder(8, 6, [store](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        if (!fields) {
            return Script { Step::Reply(ReplyTo(request, -1, std::string())) };
        }
        // The other projects' containers have no logs.
        const bool apollo = NamedValue(*fields, "PRJNO") == sample::ApolloPrjNo;
        const auto taskNo = static_cast<int32_t>(NamedValue(*fields, "TASKNO"));
        const std::vector<SampleLog> logs
            = apollo ? store->Logs(taskNo) : std::vector<SampleLog> {};
        const bool mr = NamedValue(*fields, "MR") == 1;
        const bool ir = NamedValue(*fields, "IR") == 1;
        // Values below 1 are raised to 1, so the slice below never starts before the first log.
        const int rows = static_cast<int>(std::max<int64_t>(1, NamedValue(*fields, "ROWS", 20)));
        const int page = static_cast<int>(std::max<int64_t>(1, NamedValue(*fields, "PAGE", 1)));
        const std::vector<std::string> words = SearchKeywords(*fields);
        std::vector<SampleLog> manifest;
        std::vector<SampleLog> others;
        // Each log is taken by copy, so it can be moved on while logs keeps its full count for
        // LOG_TOTAL. One matching word in the title is enough for a hit.
        for (SampleLog l : logs) {
            if (!words.empty()) {
                const std::string title = Lower(l.title);
                const bool hit = std::any_of(words.begin(), words.end(),
                    [&title](const std::string& w) { return title.find(w) != std::string::npos; });
                if (!hit) {
                    continue;
                }
            }
            if (l.manifest) {
                if (mr) {
                    manifest.push_back(std::move(l));
                }
            } else if (ir || l.authorNo == request.userNo) {
                others.push_back(std::move(l));
            }
        }
        RecordWriter w;
        w.DateTime(sample::LogDate, "LOGDATE");
        w.Integer(static_cast<int32_t>(logs.size()), "LOG_TOTAL");
        // Deleted numbers are sent only if the request has this field; its value is not compared,
        // so the whole list goes out.
        if (FindNamed(*fields, "DEL_DATE")) {
            RecordWriter deleted;
            deleted.DateTime(sample::LogDate, "DEL_DATE");
            const std::vector<int32_t> gone
                = apollo ? store->Deleted(taskNo) : std::vector<int32_t> {};
            deleted.Integer(static_cast<int32_t>(gone.size()), "CNT");
            for (int32_t no : gone) {
                deleted.Integer(no);
            }
            w.Record(deleted.Bytes(), "DELETED");
        }
        // Without IR the server counts only the interaction logs the user may see.
        const auto listTotal
            = static_cast<int32_t>(ir ? manifest.size() + others.size() : others.size());
        w.Integer(listTotal, "LIST_TOTAL");
        // These pointers lead into manifest and others, which must not change until the rows are
        // written.
        std::vector<const SampleLog*> shown;
        for (const SampleLog& l : manifest) {
            shown.push_back(&l);
        }
        // Page 2 of 20 rows covers indexes 20 to 39; a page past the end adds nothing. Manifests
        // are extra, so ROWS can exceed the number asked for.
        for (size_t i = static_cast<size_t>((page - 1) * rows);
             i < others.size() && i < static_cast<size_t>(page * rows); ++i) {
            shown.push_back(&others[i]);
        }
        w.Integer(static_cast<int32_t>(shown.size()), "ROWS");
        for (const SampleLog* l : shown) {
            w.Record(LogHeadRecord(*l, store->IsRead(request.userNo, l->no)));
        }
        return Script { Step::Reply(ReplyTo(request, 1, w.Bytes())) };
    });
    peer.SetResponder(8, 7, [store](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        if (!fields || NamedValue(*fields, "PRJNO") != sample::ApolloPrjNo) {
            return Script { Step::Reply(ReplyTo(request, -1, std::string())) };
        }
        const auto logNo = static_cast<int32_t>(NamedValue(*fields, "LOGNO"));
        // The body is found by log number alone; the container in the request matters only for the
        // update time below.
        const std::string body = store->Body(logNo);
        if (body.empty()) {
            return Script { Step::Reply(ReplyTo(request, -41, std::string())) };
        }
        // Fetching the body is what makes a log read for this user, and a failed request leaves
        // the mark alone.
        store->MarkRead(request.userNo, logNo);
        // This date stands if the log is not in the container named.
        std::string updated = sample::LogDate;
        for (const SampleLog& l :
            store->Logs(static_cast<int32_t>(NamedValue(*fields, "TASKNO")))) {
            if (l.no == logNo) {
                updated = l.updated;
            }
        }
        RecordWriter w;
        w.DateTime(updated, "LASTUP").Record(body, "BODY");
        return Script { Step::Reply(ReplyTo(request, 1, w.Bytes())) };
    });
    peer.SetResponder(8, 49, [store, pageOf](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        if (!fields || NamedValue(*fields, "PRJNO") != sample::ApolloPrjNo) {
            return Script { Step::Reply(ReplyTo(request, -1, std::string())) };
        }
        // The default of 20 rows is the list request's too, so both divide the logs into the same
        // pages when ROWS is left out. Search words and authors play no part in the count.
        const int page = pageOf(store->Logs(static_cast<int32_t>(NamedValue(*fields, "TASKNO"))),
            static_cast<int32_t>(NamedValue(*fields, "LOGNO")),
            static_cast<int>(NamedValue(*fields, "ROWS", 20)));
        if (page < 0) {
            return Script { Step::Reply(ReplyTo(request, -41, std::string())) };
        }
        RecordWriter w;
        w.Integer(page, "PAGENO");
        return Script { Step::Reply(ReplyTo(request, 1, w.Bytes())) };
    });
}

} // namespace peer
