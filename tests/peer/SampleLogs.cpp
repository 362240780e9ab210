#include "tests/peer/SampleLogs.h"

#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"

#include <algorithm>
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
    if (!inner || inner->size() < 2 || (*inner)[0].AsInt() == 0) {
        return words;
    }
    const std::string& list = (*inner)[1].value;
    if (list.size() < 4) {
        return words;
    }
    size_t pos = 4;
    while (pos < list.size()) {
        const size_t len = static_cast<unsigned char>(list[pos]);
        if (pos + 1 + len > list.size()) {
            break;
        }
        words.push_back(Lower(list.substr(pos + 1, len)));
        pos += 1 + len;
    }
    return words;
}

// A 1x1 PNG picture, padded to the size the sample lists.
std::string SamplePicture(size_t size = 0) {
    static const unsigned char png[] = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
        0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00,
        0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF,
        0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49,
        0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82 };
    std::string bytes(reinterpret_cast<const char*>(png), sizeof png);
    bytes.resize(std::max(size, bytes.size()), '\0');
    return bytes;
}

const char* const SampleNotes = "Meeting notes\r\nThe rules stay as they are.\r\n";
const char* const SampleSummary = "{\\rtf1\\ansi Summary of the design notes.\\par}";

std::string Digits(int day, int hour, int minute) {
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
        log.refNo = found.no;
        log.title = found.title;
        log.author = "alice";
        log.authorNo = SampleUserNo(log.author);
        log.created = Digits(2, 9, found.no % 60);
        log.updated = log.created;
        log.size = 900;
        logs.push_back(std::move(log));
    }
    if (taskNo != sample::LogsTaskNo) {
        return logs;
    }
    const char* authors[] = { "alice", "bob", "carol" };
    for (int32_t no = 1; no <= sample::SampleLogCount; ++no) {
        SampleLog log;
        log.no = no;
        log.manifest = no <= sample::SampleManifestCount;
        const int i = no - 1;
        log.author = authors[i % 3];
        log.authorNo = SampleUserNo(log.author);
        log.icon = static_cast<uint8_t>(log.manifest ? 0 : 1 + i % 6);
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
            log.refNo = no - inThread;
            log.replySeq = inThread;
            log.replyLevel = inThread;
            log.title = inThread == 0 ? "Design note " + std::to_string(no) : "Re: Design note " + std::to_string(log.refNo);
        }
        if (no % 8 == 0) {
            log.files.emplace_back("drawing-" + std::to_string(no) + ".png", 2048);
        }
        if (no == sample::AttachLogNo) {
            log.files.emplace_back("notes.txt", static_cast<int32_t>(std::string(SampleNotes).size()));
            log.files.emplace_back("sketch.png", static_cast<int32_t>(SamplePicture().size()));
            log.files.emplace_back("summary.rtf", static_cast<int32_t>(std::string(SampleSummary).size()));
        }
        if (no == sample::LargeLogNo) {
            log.title = "Large measurement log";
            log.size = 10 * 1024 * 1024;
        }
        logs.push_back(std::move(log));
    }
    return logs;
}

std::string LogHeadRecord(const SampleLog& log, bool read) {
    RecordWriter files;
    files.Integer(static_cast<int32_t>(log.files.size()), "CNT");
    for (const auto& [name, size] : log.files) {
        files.Short(name).Integer(size).Integer(0x58842000);
    }
    RecordWriter w;
    w.Integer(log.no).Short(log.title).Byte(log.icon).Short(log.author).Integer(log.authorNo);
    w.Integer(log.size).DateTime(log.created).DateTime(log.updated).Integer(log.views);
    w.Integer(log.refNo).Integer(log.replySeq).Integer(log.replyLevel).Bool(read).Bool(log.manifest);
    w.Integer(log.fontColor).Integer(log.bgColor).Record(files.Bytes());
    return w.Bytes();
}

std::string PlainBodyRecord(const std::string& text) {
    RecordWriter w;
    w.Integer(101, "VER").Record(text, "DATA");
    return w.Bytes();
}

// A rich-text body: the document's bytes deflated, as version 1.
std::optional<std::string> SampleDocumentBodyRecord() {
    std::ifstream file(QUOV_SAMPLE_DOCUMENT, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        return std::nullopt;
    }
    RecordWriter w;
    w.Integer(1, "VER").Record(Deflate(bytes), "DATA");
    return w.Bytes();
}

LogStore::LogStore() {
    std::vector<SampleLog> sampled = SampleLogsOf(sample::LogsTaskNo);
    for (const sample::SampleSearchLog& found : sample::SampleSearchLogs) {
        const std::vector<SampleLog> more = SampleLogsOf(found.taskNo);
        sampled.insert(sampled.end(), more.begin(), more.end());
    }
    for (const SampleLog& log : sampled) {
        std::string text = log.title + "\r\nWritten by " + log.author + ".\r\nThread of log #"
            + std::to_string(log.refNo) + ".\r\n";
        if (log.no == sample::LargeLogNo) {
            const std::string line = "Sample 0123456789 measurement row with some padding text.\r\n";
            text.reserve(10 * 1024 * 1024 + line.size());
            while (text.size() < 10u * 1024 * 1024) {
                text += line;
            }
        }
        bodies_[log.no] = PlainBodyRecord(text);
        for (const auto& [name, size] : log.files) {
            files_[{ log.no, name }] = name == "notes.txt" ? std::string(SampleNotes)
                : name == "summary.rtf"                    ? std::string(SampleSummary)
                                                           : SamplePicture(static_cast<size_t>(size));
        }
    }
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
    return it == bodies_.end() ? std::string() : it->second;
}

bool LogStore::IsRead(int32_t userNo, int32_t logNo) {
    std::lock_guard lock(mutex_);
    if (read_.count({ userNo, logNo }) != 0) {
        return true;
    }
    return userNo != sample::AliceNo || sample::UnreadForAlice.count(logNo) == 0;
}

void LogStore::MarkRead(int32_t userNo, int32_t logNo) {
    std::lock_guard lock(mutex_);
    read_.insert({ userNo, logNo });
}

void LogStore::Delete(int32_t taskNo, int32_t logNo) {
    std::lock_guard lock(mutex_);
    deleted_[taskNo].push_back(logNo);
}

std::vector<int32_t> LogStore::Deleted(int32_t taskNo) {
    std::lock_guard lock(mutex_);
    return deleted_[taskNo];
}

std::vector<SampleLog> LogStore::Logs(int32_t taskNo) {
    std::vector<SampleLog> logs = SampleLogsOf(taskNo);
    {
        std::lock_guard lock(mutex_);
        for (const auto& [no, written] : written_) {
            if (written.first != taskNo) {
                continue;
            }
            const SampleLog& log = written.second;
            auto same = std::find_if(logs.begin(), logs.end(), [no = no](const SampleLog& l) { return l.no == no; });
            if (same != logs.end()) {
                *same = log;
                continue;
            }
            // A reply follows the last log of its thread; a new thread goes after its kind.
            auto at = logs.end();
            for (auto it = logs.begin(); it != logs.end(); ++it) {
                if (log.replyLevel > 0 ? it->refNo == log.refNo : it->manifest == log.manifest) {
                    at = std::next(it);
                }
            }
            logs.insert(at, log);
        }
    }
    const std::vector<int32_t> gone = Deleted(taskNo);
    std::erase_if(logs, [&gone](const SampleLog& l) { return std::find(gone.begin(), gone.end(), l.no) != gone.end(); });
    std::vector<int32_t> order;
    {
        std::lock_guard lock(mutex_);
        order = order_[taskNo];
    }
    const auto place = [&order](const SampleLog& l) {
        return std::find(order.begin(), order.end(), l.no) - order.begin();
    };
    std::stable_sort(logs.begin(), logs.end(), [&place](const SampleLog& a, const SampleLog& b) { return place(a) < place(b); });
    return logs;
}

void LogStore::SetOrder(int32_t taskNo, std::vector<int32_t> logNos) {
    std::lock_guard lock(mutex_);
    order_[taskNo] = std::move(logNos);
}

int32_t LogStore::Write(int32_t taskNo, SampleLog log, std::string body) {
    std::lock_guard lock(mutex_);
    if (log.no == 0) {
        log.no = std::max(sample::LastSampleLogNo, written_.empty() ? 0 : written_.rbegin()->first) + 1;
        if (log.refNo == 0) {
            log.refNo = log.no;
        }
    }
    bodies_[log.no] = std::move(body);
    const int32_t no = log.no;
    // A log that comes back to a container it left is that container's again.
    std::erase(deleted_[taskNo], no);
    written_[no] = { taskNo, std::move(log) };
    return no;
}

void LogStore::SetFile(int32_t logNo, const std::string& name, std::string content) {
    std::lock_guard lock(mutex_);
    files_[{ logNo, name }] = std::move(content);
}

std::string LogStore::File(int32_t logNo, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = files_.find({ logNo, name });
    return it == files_.end() ? std::string() : it->second;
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
        const std::vector<SampleLog> logs = apollo ? store->Logs(taskNo) : std::vector<SampleLog> {};
        const bool mr = NamedValue(*fields, "MR") == 1;
        const bool ir = NamedValue(*fields, "IR") == 1;
        const int rows = static_cast<int>(std::max<int64_t>(1, NamedValue(*fields, "ROWS", 20)));
        const int page = static_cast<int>(std::max<int64_t>(1, NamedValue(*fields, "PAGE", 1)));
        const std::vector<std::string> words = SearchKeywords(*fields);
        std::vector<SampleLog> manifest;
        std::vector<SampleLog> others;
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
        if (FindNamed(*fields, "DEL_DATE")) {
            RecordWriter deleted;
            deleted.DateTime(sample::LogDate, "DEL_DATE");
            const std::vector<int32_t> gone = apollo ? store->Deleted(taskNo) : std::vector<int32_t> {};
            deleted.Integer(static_cast<int32_t>(gone.size()), "CNT");
            for (int32_t no : gone) {
                deleted.Integer(no);
            }
            w.Record(deleted.Bytes(), "DELETED");
        }
        // Without IR the server counts only the interaction logs the user may see.
        const auto listTotal = static_cast<int32_t>(ir ? manifest.size() + others.size() : others.size());
        w.Integer(listTotal, "LIST_TOTAL");
        std::vector<const SampleLog*> shown;
        for (const SampleLog& l : manifest) {
            shown.push_back(&l);
        }
        for (size_t i = static_cast<size_t>((page - 1) * rows); i < others.size() && i < static_cast<size_t>(page * rows); ++i) {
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
        const std::string body = store->Body(logNo);
        if (body.empty()) {
            return Script { Step::Reply(ReplyTo(request, -41, std::string())) };
        }
        store->MarkRead(request.userNo, logNo);
        std::string updated = sample::LogDate;
        for (const SampleLog& l : store->Logs(static_cast<int32_t>(NamedValue(*fields, "TASKNO")))) {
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
        const int page = pageOf(store->Logs(static_cast<int32_t>(NamedValue(*fields, "TASKNO"))),
            static_cast<int32_t>(NamedValue(*fields, "LOGNO")), static_cast<int>(NamedValue(*fields, "ROWS", 20)));
        if (page < 0) {
            return Script { Step::Reply(ReplyTo(request, -41, std::string())) };
        }
        RecordWriter w;
        w.Integer(page, "PAGENO");
        return Script { Step::Reply(ReplyTo(request, 1, w.Bytes())) };
    });
}

} // namespace peer
