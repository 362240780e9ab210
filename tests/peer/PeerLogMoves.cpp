/*
 * Decodes the requests that move, reorder and copy logs or paste containers as logs, and answers
 * them from a LogCountBook. Decoding is strict: nested records get their own FieldReader, whose
 * failure is passed to the outer one, so one bad field drops the whole request. The responders
 * check project and rights first, then change the book, then read the new counts for the reply.
 * The book works on a LogStore when it has one and otherwise keeps bare counts per container; its
 * public methods that touch this state take its mutex.
 */
#include "tests/peer/PeerLogMoves.h"

#include "tests/peer/PeerFieldReader.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/SampleRights.h"

#include <algorithm>
#include <set>

namespace peer {

namespace {

// The target fields (8,17), (8,55) and (8,56) share, up to the position.
LogTarget readTarget(FieldReader& r) {
    // The reads must stay in this order, as the reader takes fields by position and the names only
    // confirm them.
    LogTarget t;
    t.host = r.shortText("SVRADDR");
    t.port = r.integer("SVRPORT");
    t.prjNo = r.integer("TAR_PRJNO");
    t.mainPrjNo = r.integer("TAR_PARENT");
    t.taskNo = r.integer("TAR_TASKNO");
    return t;
}

// The fields after REORDER are in the record only when it is true, so reading them regardless
// would spoil a good request. TAR_LOG_MANIFEST is expected for (8,17) alone; for the others
// targetManifest keeps its default.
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

// Kept apart from readTarget because the position fields lie between the two, and in (8,55) ATTACH
// as well.
void readSource(FieldReader& r, LogTarget& t) {
    t.srcPrjNo = r.integer("SRC_PRJNO");
    t.srcMainPrjNo = r.integer("SRC_PARENT");
}

// One sub-record holding a log header and nothing else.
CopiedHead readHead(FieldReader& r) {
    CopiedHead h;
    const std::string bytes = r.record();
    // A failed read leaves bytes empty, so ok() is asked before parsing. Unreadable bytes must
    // spoil the outer reader by hand, since it saw a well-formed record field.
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
    // Values that are not kept are still read: that checks their kind and brings the cursor to the
    // next field.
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
    // The nested file list may be an empty record or a single field with the value 0. Anything
    // else spoils the request.
    const auto fileFields = in.ok() ? ParseRecord(files) : std::nullopt;
    // A copy carries no attachments of its own.
    if (!in.ok() || !in.atEnd() || !fileFields
        || (!fileFields->empty()
            && (fileFields->size() != 1 || fileFields->front().AsInt() != 0))) {
        r.fail();
    }
    // May be half filled after a failure; DecodeRequest throws the result away then.
    return h;
}

// Works like readHead: a nested reader for the five untagged fields, with its failure handed on to
// the outer reader.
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
SampleLog NewLog(const CopiedHead& head) {
    // The log number is left for the store to give. The size is left too, as it depends on the
    // body and files the caller adds afterwards.
    SampleLog log;
    log.title = head.title;
    log.icon = head.priority;
    log.author = head.authorId;
    log.authorNo = head.authorNo;
    log.manifest = head.manifest;
    log.replySeq = head.replySeq;
    log.replyLevel = head.replyDepth;
    log.fontColor = head.fontColor;
    log.bgColor = head.bgColor;
    log.created = log.updated = NowDigits();
    return log;
}

// No value means that the client asked for no particular place.
std::optional<LogPosition> positionOf(const LogTarget& t) {
    return t.reorder ? std::optional<LogPosition>(LogPosition { t.reorderType, t.targetLogNo })
                     : std::nullopt;
}

// Both ends must lie in the sample project; a move or copy across projects is turned down.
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
        // Stops at the first spoiled field instead of adding empty entries up to the count.
        for (int32_t i = 0; i < n && r.ok(); ++i) {
            // Read in its own statement because the order in which function arguments are
            // evaluated is not fixed, and the number comes before the flag.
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
        // ATTACH sits between the target and the position, so this call cannot move.
        q.attach = r.boolean("ATTACH");
        readPosition(r, q.target, false);
        readSource(r, q.target);
        q.srcTaskNo = r.integer("SRC_TASKNO");
        const int32_t n = r.count("SRC_LOG_CNT");
        for (int32_t i = 0; i < n && r.ok(); ++i) {
            // The number of the source log comes first, then the nested header for its copy;
            // separate statements keep that order.
            const int32_t no = r.integer();
            q.logs.emplace_back(no, readHead(r));
        }
        return q;
    });
}

std::optional<PasteContainersRequest> DecodePasteContainersAsLogs(const Packet& request) {
    return DecodeRequest<PasteContainersRequest>(request, 8, 56, [](FieldReader& r) {
        PasteContainersRequest q;
        // DEL leads the record, ahead of the target fields.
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

// The store may be null. The methods then fall back on plain counts and cannot tell whether a
// given log exists.
LogCountBook::LogCountBook(std::shared_ptr<LogStore> store)
    : store_(std::move(store)) { }

// The caller must hold mutex_. The first question about a container records its number of sample
// logs; from then on the recorded number counts, as changed by Move and Add.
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
    // Without a store there is no list to look in, so any number passes.
    if (!store_) {
        return true;
    }
    const std::vector<SampleLog> logs = store_->Logs(taskNo);
    return std::any_of(
        logs.begin(), logs.end(), [logNo](const SampleLog& l) { return l.no == logNo; });
}

std::optional<int32_t> LogCountBook::Move(int32_t from, int32_t to,
    const std::vector<int32_t>& refNos, const std::optional<LogPosition>& at) {
    std::lock_guard lock(mutex_);
    // A set, so that a thread named twice is moved and counted once.
    const std::set<int32_t> threads(refNos.begin(), refNos.end());
    if (store_) {
        // Counted before the move, because afterwards the logs have left this container. Replies
        // count through their refNo: moving thread 5 out of logs with refNo 5, 5 and 7 gives 2.
        const std::vector<SampleLog> logs = store_->Logs(from);
        int32_t moved = 0;
        for (const SampleLog& log : logs) {
            moved += threads.count(log.refNo) ? 1 : 0;
        }
        // A thread the container does not hold (a list read before it went) moves nothing.
        if (!store_->Move(from, to, { threads.begin(), threads.end() }, at)) {
            return std::nullopt;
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
    // The samples do not change while the counts do, so the sum may exceed what is left. The cap
    // keeps the source from going below zero.
    moved = std::min(moved, countLocked(from));
    // The second line reads its count anew, so a move within one container cancels out: 10 less 3
    // is 7, and 7 plus 3 is 10 again.
    counts_[from] = countLocked(from) - moved;
    counts_[to] = countLocked(to) + moved;
    return moved;
}

bool LogCountBook::Reorder(int32_t taskNo, int32_t logNo, const LogPosition& at) {
    std::lock_guard lock(mutex_);
    // A reorder is a move from the container to itself. With a store, a log cannot be placed
    // relative to itself; without one there is no order to change and the call succeeds.
    return !store_ || (logNo != at.targetLogNo && store_->Move(taskNo, taskNo, { logNo }, at));
}

std::optional<MadeLog> LogCountBook::Source(int32_t taskNo, int32_t logNo) {
    std::lock_guard lock(mutex_);
    if (!store_) {
        return std::nullopt;
    }
    for (const SampleLog& log : store_->Logs(taskNo)) {
        if (log.no == logNo) {
            // Takes header, body and contents under one lock. The contents follow the order of
            // log.files, and Add relies on the two lists matching by index.
            MadeLog made { log, store_->Body(logNo), {} };
            for (const LogFile& f : log.files) {
                made.contents.push_back(store_->FileRef(logNo, f.name));
            }
            return made;
        }
    }
    return std::nullopt;
}

void LogCountBook::Add(int32_t taskNo, std::vector<MadeLog> logs,
    const std::optional<LogPosition>& at, int32_t writer) {
    std::lock_guard lock(mutex_);
    if (!store_) {
        // Without a store only the number grows; position and writer have no effect.
        counts_[taskNo] = countLocked(taskNo) + static_cast<int32_t>(logs.size());
        return;
    }
    std::vector<std::pair<SampleLog, std::string>> written;
    // Copies instead of moving, as the loop after Insert still needs the file names and contents
    // in logs.
    for (const MadeLog& made : logs) {
        written.emplace_back(made.log, made.body);
    }
    const std::vector<int32_t> numbers = store_->Insert(taskNo, std::move(written), at, writer);
    // The i-th number returned is taken as that of the i-th log handed in. Files can be stored
    // only now, because they are kept under the log's number.
    for (size_t i = 0; i < numbers.size(); ++i) {
        const MadeLog& made = logs[i];
        // Bounded by both lists, so a name without content or content without a name is left out.
        for (size_t f = 0; f < made.contents.size() && f < made.log.files.size(); ++f) {
            store_->SetFile(numbers[i], made.log.files[f].name, made.contents[f]);
        }
    }
}

void InstallLogMoves(TestPeer& peer, std::shared_ptr<LogCountBook> book,
    std::shared_ptr<HistoryBook> history, RightsOf rights) {
    // Whether the user may take the log out of one container and put it into the other.
    const auto mayMove
        = [book, rights](const Packet& request, int32_t from, int32_t to, int32_t refNo) {
              // A log that is not found passes here, and so does a book without a store: whether
              // the thread exists is for Move to decide, which leads to -41 instead of -1.
              const std::optional<MadeLog> log = book->Source(from, refNo);
              if (!rights || !log) {
                  return true;
              }
              const std::string source = rights(request.userNo, from);
              const std::string target = rights(request.userNo, to);
              const bool own = log->log.authorNo == request.userNo;
              // Taking out needs ID or IM on the source. Putting in needs IM on the target, or IA
              // when the log is the user's own. With ID on the source and IA on the target a user
              // can therefore move their own log but nobody else's.
              return (Grants(source, TaskRight::ID) || Grants(source, TaskRight::IM))
                  && (Grants(target, TaskRight::IM) || (own && Grants(target, TaskRight::IA)));
          };
    peer.SetResponder(8, 17, [book, history, mayMove](const Packet& request) {
        const auto move = DecodeMoveLogs(request);
        if (!move || !isApollo(move->target)) {
            return status(request, -1);
        }
        // All threads are checked before the first one moves, so a refusal leaves both containers
        // as they were.
        for (const auto& [ref, manifest] : move->logs) {
            if (!mayMove(request, move->srcTaskNo, move->target.taskNo, ref)) {
                return status(request, -1);
            }
        }
        std::vector<int32_t> refs;
        for (const auto& [ref, manifest] : move->logs) {
            refs.push_back(ref);
        }
        const std::optional<int32_t> moved
            = book->Move(move->srcTaskNo, move->target.taskNo, refs, positionOf(move->target));
        if (!moved) {
            return status(request, -41);
        }
        // A move that took no logs along leaves no note. Otherwise both containers get one, each
        // naming the other.
        if (history && *moved > 0) {
            const std::string count = std::to_string(*moved) + " log(s)";
            history->Note(move->srcTaskNo, request.userNo,
                count + " moved to Container #" + std::to_string(move->target.taskNo));
            history->Note(move->target.taskNo, request.userNo,
                count + " moved from Container #" + std::to_string(move->srcTaskNo));
        }
        const std::string now = NowDigits();
        RecordWriter w;
        // Counted after the move, so the client gets the new totals of both containers. One time
        // stamp is used for both dates.
        w.Integer(book->Count(move->srcTaskNo), "SRC_COUNT").DateTime(now, "SRC_DATE");
        w.Integer(book->Count(move->target.taskNo), "TAR_COUNT").DateTime(now, "TAR_DATE");
        return Script { Step::Reply(ReplyTo(request, 1, w.Bytes())) };
    });
    peer.SetResponder(8, 13, [book, rights](const Packet& request) {
        const auto reorder = DecodeReorderLog(request);
        const bool good = reorder && reorder->prjNo == sample::ApolloPrjNo
            && (reorder->type == 'U' || reorder->type == 'D' || reorder->type == 'R');
        // The test of good comes first because reorder may hold nothing, and the rights check
        // reads through it. A log flagged as manifest needs MC, any other IM.
        if (!good
            || (rights
                && !Grants(rights(request.userNo, reorder->taskNo),
                    reorder->manifest ? TaskRight::MC : TaskRight::IM))) {
            return status(request, -1);
        }
        // Both logs must be the container's: a list read before one went names it still.
        const bool there = book->Holds(reorder->taskNo, reorder->logNo)
            && book->Holds(reorder->taskNo, reorder->targetLogNo)
            && book->Reorder(reorder->taskNo, reorder->logNo,
                LogPosition { reorder->type, reorder->targetLogNo });
        // -41 covers a log or a target the container does not hold as well as a reorder that the
        // book turned down.
        return status(request, there ? 1 : -41);
    });
    peer.SetResponder(8, 55, [book, rights](const Packet& request) {
        const auto copy = DecodeCopyLogs(request);
        if (!copy || !isApollo(copy->target)) {
            return status(request, -1);
        }
        // Each log readable where it is, and of a kind the target may hold.
        for (const auto& [sourceNo, head] : copy->logs) {
            // Two rights by two kinds: reading goes by the kind and author of the source log,
            // writing by the kind in the header the client made, MR for a manifest and IR
            // otherwise. A source that is not found is not checked.
            const std::optional<MadeLog> source = book->Source(copy->srcTaskNo, sourceNo);
            if (rights && source
                && !(MayReadLog(rights(request.userNo, copy->srcTaskNo), source->log.manifest,
                         source->log.authorNo == request.userNo)
                    && Grants(rights(request.userNo, copy->target.taskNo),
                        head.manifest ? TaskRight::MR : TaskRight::IR))) {
                return status(request, -1);
            }
        }
        // A copy is its source's body, with its attachments when they may go along, under
        // the header the client made for it.
        std::vector<MadeLog> made;
        for (const auto& [sourceNo, head] : copy->logs) {
            // Starts with a body made from the title, which stays when the source cannot be found,
            // as is the case for a book without a store.
            MadeLog m { NewLog(head), PlainBodyRecord(head.title), {} };
            if (std::optional<MadeLog> source = book->Source(copy->srcTaskNo, sourceNo)) {
                m.body = std::move(source->body);
                // File entries and contents are taken together, or the indexes Add pairs them by
                // would no longer match.
                if (copy->attach) {
                    m.log.files = source->log.files;
                    m.contents = std::move(source->contents);
                }
            }
            // Worked out once body and files are settled, since either may have been replaced
            // above.
            m.log.size = LogSizeOf(m.body, m.log.files);
            made.push_back(std::move(m));
        }
        // The author shown in the copy comes from the client's header, while the requesting user
        // is passed separately as the writer.
        book->Add(copy->target.taskNo, std::move(made), positionOf(copy->target), request.userNo);
        RecordWriter w;
        w.Integer(book->Count(copy->target.taskNo), "TAR_COUNT").DateTime(NowDigits(), "TAR_DATE");
        return Script { Step::Reply(ReplyTo(request, 1, w.Bytes())) };
    });
    peer.SetResponder(8, 56, [book, rights](const Packet& request) {
        const auto paste = DecodePasteContainersAsLogs(request);
        // Only the target container's IR is asked. The decoded request is tested first, as the
        // later conditions read through it.
        if (!paste || !isApollo(paste->target)
            || (rights && !Grants(rights(request.userNo, paste->target.taskNo), TaskRight::IR))) {
            return status(request, -1);
        }
        std::vector<MadeLog> made;
        for (const PastedContainer& c : paste->containers) {
            // Each container turns into one log with its name as title and body text, by the
            // requesting user. The reply fields and the manifest flag keep their defaults.
            CopiedHead head;
            head.title = c.name;
            head.priority = c.priority;
            head.authorNo = request.userNo;
            head.authorId = SampleUserId(request.userNo);
            head.fontColor = c.fontColor;
            head.bgColor = c.bgColor;
            MadeLog m { NewLog(head), PlainBodyRecord(c.name), {} };
            // The body alone makes up the size, as a pasted container brings no files.
            m.log.size = LogSizeOf(m.body, {});
            made.push_back(std::move(m));
        }
        book->Add(paste->target.taskNo, std::move(made), positionOf(paste->target), request.userNo);
        RecordWriter w;
        // Counted after Add, so the total includes the logs just pasted.
        w.Integer(book->Count(paste->target.taskNo), "TAR_COUNT").DateTime(NowDigits(), "TAR_DATE");
        return Script { Step::Reply(ReplyTo(request, 1, w.Bytes())) };
    });
}

} // namespace peer
