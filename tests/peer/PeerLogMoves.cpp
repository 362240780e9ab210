#include "tests/peer/PeerLogMoves.h"

#include "tests/peer/PeerFieldReader.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"

#include <algorithm>
#include <set>

namespace peer {

namespace {

// The target fields (8,17), (8,55) and (8,56) share, up to the position.
LogTarget readTarget(FieldReader& r) {
    LogTarget t;
    t.host = r.shortText("SVRADDR");
    t.port = r.integer("SVRPORT");
    t.prjNo = r.integer("TAR_PRJNO");
    t.mainPrjNo = r.integer("TAR_PARENT");
    t.taskNo = r.integer("TAR_TASKNO");
    return t;
}

void readPosition(FieldReader& r, LogTarget& t, bool withManifest) {
    t.reorder = r.boolean("REORDER");
    if (t.reorder) {
        t.reorderType = r.character("REORDER_TYPE");
        if (withManifest) {
            t.targetManifest = r.boolean("TAR_LOG_MANIFEST");
        }
        t.targetLogNo = r.integer("TAR_LOGNO");
    }
}

void readSource(FieldReader& r, LogTarget& t) {
    t.srcPrjNo = r.integer("SRC_PRJNO");
    t.srcMainPrjNo = r.integer("SRC_PARENT");
}

// One sub-record holding a log header and nothing else.
CopiedHead readHead(FieldReader& r) {
    CopiedHead h;
    const std::string bytes = r.record();
    const auto fields = r.ok() ? ParseRecord(bytes) : std::nullopt;
    if (!fields) {
        r.fail();
        return h;
    }
    FieldReader in(*fields);
    h.logNo = in.integer();
    h.title = in.shortText();
    h.priority = in.byte();
    h.authorId = in.shortText();
    h.authorNo = in.integer();
    in.integer(); // size
    in.date(); // created
    in.date(); // updated
    in.integer(); // views
    h.refNo = in.integer();
    h.replySeq = in.integer();
    h.replyDepth = in.integer();
    in.boolean(); // read
    h.manifest = in.boolean();
    h.fontColor = in.integer();
    h.bgColor = in.integer();
    const std::string files = in.record();
    const auto fileFields = in.ok() ? ParseRecord(files) : std::nullopt;
    // A copy carries no attachments of its own.
    if (!in.ok() || !in.atEnd() || !fileFields
        || (!fileFields->empty()
            && (fileFields->size() != 1 || fileFields->front().AsInt() != 0))) {
        r.fail();
    }
    return h;
}

PastedContainer readPasted(FieldReader& r) {
    PastedContainer c;
    const std::string bytes = r.record();
    const auto fields = r.ok() ? ParseRecord(bytes) : std::nullopt;
    if (!fields) {
        r.fail();
        return c;
    }
    FieldReader in(*fields);
    c.no = in.integer();
    c.name = in.shortText();
    c.fontColor = in.integer();
    c.bgColor = in.integer();
    c.priority = in.byte();
    if (!in.ok() || !in.atEnd()) {
        r.fail();
    }
    return c;
}

Script status(const Packet& request, int8_t value) {
    return Script { Step::Reply(ReplyTo(request, value, std::string())) };
}

// A log the store numbers, written now.
SampleLog NewLog(const std::string& title, uint8_t priority, const std::string& author,
    int32_t authorNo, bool manifest, int32_t seq, int32_t depth) {
    SampleLog log;
    log.title = title;
    log.icon = priority;
    log.author = author;
    log.authorNo = authorNo;
    log.manifest = manifest;
    log.replySeq = seq;
    log.replyLevel = depth;
    log.created = log.updated = NowDigits();
    log.size = static_cast<int32_t>(title.size());
    return log;
}

bool isApollo(const LogTarget& t) {
    return t.prjNo == sample::ApolloPrjNo && t.srcPrjNo == sample::ApolloPrjNo;
}

} // namespace

std::optional<MoveLogsRequest> DecodeMoveLogs(const Packet& request) {
    return DecodeRequest<MoveLogsRequest>(request, 8, 17, [](FieldReader& r) {
        MoveLogsRequest q;
        q.target = readTarget(r);
        readPosition(r, q.target, true);
        readSource(r, q.target);
        q.srcTaskNo = r.integer("SRC_TASKNO");
        const int32_t n = r.count("SRC_LOG_CNT");
        for (int32_t i = 0; i < n && r.ok(); ++i) {
            const int32_t ref = r.integer();
            q.logs.emplace_back(ref, r.boolean());
        }
        return q;
    });
}

std::optional<ReorderLogRequest> DecodeReorderLog(const Packet& request) {
    return DecodeRequest<ReorderLogRequest>(request, 8, 13, [](FieldReader& r) {
        ReorderLogRequest q;
        q.type = r.character("Type");
        q.prjNo = r.integer("PRJNO");
        q.taskNo = r.integer("TASKNO");
        q.manifest = r.boolean("MANIFEST");
        q.logNo = r.integer("LOGNO1");
        q.targetLogNo = r.integer("LOGNO2");
        return q;
    });
}

std::optional<CopyLogsRequest> DecodeCopyLogs(const Packet& request) {
    return DecodeRequest<CopyLogsRequest>(request, 8, 55, [](FieldReader& r) {
        CopyLogsRequest q;
        q.target = readTarget(r);
        q.attach = r.boolean("ATTACH");
        readPosition(r, q.target, false);
        readSource(r, q.target);
        q.srcTaskNo = r.integer("SRC_TASKNO");
        const int32_t n = r.count("SRC_LOG_CNT");
        for (int32_t i = 0; i < n && r.ok(); ++i) {
            const int32_t no = r.integer();
            q.logs.emplace_back(no, readHead(r));
        }
        return q;
    });
}

std::optional<PasteContainersRequest> DecodePasteContainersAsLogs(const Packet& request) {
    return DecodeRequest<PasteContainersRequest>(request, 8, 56, [](FieldReader& r) {
        PasteContainersRequest q;
        q.del = r.boolean("DEL");
        q.target = readTarget(r);
        readPosition(r, q.target, false);
        readSource(r, q.target);
        const int32_t n = r.count("SRC_TASK_CNT");
        for (int32_t i = 0; i < n && r.ok(); ++i) {
            q.containers.push_back(readPasted(r));
        }
        return q;
    });
}

LogCountBook::LogCountBook(std::shared_ptr<LogStore> store)
    : store_(std::move(store)) { }

int32_t LogCountBook::countLocked(int32_t taskNo) {
    const auto it = counts_.find(taskNo);
    if (it != counts_.end()) {
        return it->second;
    }
    const auto sampleCount = static_cast<int32_t>(SampleLogsOf(taskNo).size());
    counts_[taskNo] = sampleCount;
    return sampleCount;
}

int32_t LogCountBook::Count(int32_t taskNo) {
    std::lock_guard lock(mutex_);
    // With a store the count is what the container's list holds, logs written since too.
    return store_ ? static_cast<int32_t>(store_->Logs(taskNo).size()) : countLocked(taskNo);
}

bool LogCountBook::Holds(int32_t taskNo, int32_t logNo) {
    // Under the book's lock: a move deletes a log from one container before it writes it
    // to the other.
    std::lock_guard lock(mutex_);
    if (!store_) {
        return true;
    }
    const std::vector<SampleLog> logs = store_->Logs(taskNo);
    return std::any_of(
        logs.begin(), logs.end(), [logNo](const SampleLog& l) { return l.no == logNo; });
}

std::optional<int32_t> LogCountBook::Move(
    int32_t from, int32_t to, const std::vector<int32_t>& refNos) {
    std::lock_guard lock(mutex_);
    const std::set<int32_t> threads(refNos.begin(), refNos.end());
    if (store_) {
        const std::vector<SampleLog> logs = store_->Logs(from);
        // A thread the container does not hold (a list read before it went) moves nothing.
        for (const int32_t ref : threads) {
            if (std::none_of(logs.begin(), logs.end(),
                    [ref](const SampleLog& l) { return l.refNo == ref; })) {
                return std::nullopt;
            }
        }
        int32_t moved = 0;
        for (const SampleLog& log : logs) {
            if (threads.count(log.refNo)) {
                ++moved;
                store_->Delete(from, log.no);
                store_->Write(to, log, store_->Body(log.no));
            }
        }
        return moved;
    }
    int32_t moved = 0;
    const std::vector<SampleLog> logs = SampleLogsOf(from);
    for (const SampleLog& log : logs) {
        moved += threads.count(log.refNo) ? 1 : 0;
    }
    // A container without sample logs moves one log per thread named.
    if (logs.empty()) {
        moved = static_cast<int32_t>(threads.size());
    }
    moved = std::min(moved, countLocked(from));
    counts_[from] = countLocked(from) - moved;
    counts_[to] = countLocked(to) + moved;
    return moved;
}

void LogCountBook::Add(int32_t taskNo, const std::vector<SampleLog>& logs) {
    std::lock_guard lock(mutex_);
    if (!store_) {
        counts_[taskNo] = countLocked(taskNo) + static_cast<int32_t>(logs.size());
        return;
    }
    for (const SampleLog& log : logs) {
        store_->Write(taskNo, log, PlainBodyRecord(log.title));
    }
}

void InstallLogMoves(
    TestPeer& peer, std::shared_ptr<LogCountBook> book, std::shared_ptr<HistoryBook> history) {
    peer.SetResponder(8, 17, [book, history](const Packet& request) {
        const auto move = DecodeMoveLogs(request);
        if (!move || !isApollo(move->target)) {
            return status(request, -1);
        }
        std::vector<int32_t> refs;
        for (const auto& [ref, manifest] : move->logs) {
            refs.push_back(ref);
        }
        const std::optional<int32_t> moved = book->Move(move->srcTaskNo, move->target.taskNo, refs);
        if (!moved) {
            return status(request, -41);
        }
        if (history && *moved > 0) {
            const std::string count = std::to_string(*moved) + " log(s)";
            history->Note(move->srcTaskNo, request.userNo,
                count + " moved to Container #" + std::to_string(move->target.taskNo));
            history->Note(move->target.taskNo, request.userNo,
                count + " moved from Container #" + std::to_string(move->srcTaskNo));
        }
        const std::string now = NowDigits();
        RecordWriter w;
        w.Integer(book->Count(move->srcTaskNo), "SRC_COUNT").DateTime(now, "SRC_DATE");
        w.Integer(book->Count(move->target.taskNo), "TAR_COUNT").DateTime(now, "TAR_DATE");
        return Script { Step::Reply(ReplyTo(request, 1, w.Bytes())) };
    });
    peer.SetResponder(8, 13, [book](const Packet& request) {
        const auto reorder = DecodeReorderLog(request);
        const bool good = reorder && reorder->prjNo == sample::ApolloPrjNo
            && (reorder->type == 'U' || reorder->type == 'D' || reorder->type == 'R');
        if (!good) {
            return status(request, -1);
        }
        // Both logs must be the container's: a list read before one went names it still.
        const bool there = book->Holds(reorder->taskNo, reorder->logNo)
            && book->Holds(reorder->taskNo, reorder->targetLogNo);
        return status(request, there ? 1 : -41);
    });
    peer.SetResponder(8, 55, [book](const Packet& request) {
        const auto copy = DecodeCopyLogs(request);
        if (!copy || !isApollo(copy->target)) {
            return status(request, -1);
        }
        std::vector<SampleLog> made;
        for (const auto& [sourceNo, head] : copy->logs) {
            made.push_back(NewLog(head.title, head.priority, head.authorId, head.authorNo,
                head.manifest, head.replySeq, head.replyDepth));
        }
        book->Add(copy->target.taskNo, made);
        RecordWriter w;
        w.Integer(book->Count(copy->target.taskNo), "TAR_COUNT").DateTime(NowDigits(), "TAR_DATE");
        return Script { Step::Reply(ReplyTo(request, 1, w.Bytes())) };
    });
    peer.SetResponder(8, 56, [book](const Packet& request) {
        const auto paste = DecodePasteContainersAsLogs(request);
        if (!paste || !isApollo(paste->target)) {
            return status(request, -1);
        }
        std::vector<SampleLog> made;
        for (const PastedContainer& c : paste->containers) {
            made.push_back(NewLog(c.name, c.priority, "alice", sample::AliceNo, false, 0, 0));
        }
        book->Add(paste->target.taskNo, made);
        RecordWriter w;
        w.Integer(book->Count(paste->target.taskNo), "TAR_COUNT").DateTime(NowDigits(), "TAR_DATE");
        return Script { Step::Reply(ReplyTo(request, 1, w.Bytes())) };
    });
}

} // namespace peer
