/*
 * Answers the requests that look up, add and change logs in a shared LogStore. A write is first
 * checked from its record alone: header, body, project and, when rights are given, what the user
 * may do. Only then does the script reply with status 1, take as many files as the header lists,
 * and store the log, its body and its files in the step that follows them. The log travels into
 * that step by value, so nothing is written to the store before the files are in.
 */
#include "tests/peer/SampleLogEdits.h"

#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/SampleRights.h"

#include <algorithm>
#include <optional>

namespace peer {

namespace {

int64_t Named(const std::vector<Field>& fields, std::string_view name, int64_t def = -1) {
    const Field* f = FindNamed(fields, name);
    return f ? f->AsInt() : def;
}

std::optional<SampleLog> Find(LogStore& store, int32_t taskNo, int32_t logNo) {
    // Logs hands out a copy of the list, so moving the log out of it leaves the store untouched.
    for (SampleLog& log : store.Logs(taskNo)) {
        if (log.no == logNo) {
            return std::move(log);
        }
    }
    return std::nullopt;
}

// The header as the client wrote it: 16 fields, then the attachments (count, then name,
// size and date of each).
std::optional<SampleLog> ReadHead(const std::vector<Field>& fields) {
    const Field* head = FindNamed(fields, "HEAD");
    const auto f = head ? ParseRecord(head->AsRecord()) : std::nullopt;
    // Sixteen header fields and the attachment record, in the order LogHeadRecord writes them,
    // make 17.
    if (!f || f->size() < 17) {
        return std::nullopt;
    }
    const std::vector<Field>& h = *f;
    SampleLog log;
    log.no = static_cast<int32_t>(h[0].AsInt());
    log.title = h[1].AsText();
    log.icon = static_cast<uint8_t>(h[2].AsInt());
    log.author = h[3].AsText();
    log.authorNo = static_cast<int32_t>(h[4].AsInt());
    log.size = static_cast<int32_t>(h[5].AsInt());
    // Fields 6 to 8 (creation date, update date, views) and 12 (the read flag) are skipped; what
    // the client sends for them has no effect.
    log.refNo = static_cast<int32_t>(h[9].AsInt());
    log.replySeq = static_cast<int32_t>(h[10].AsInt());
    log.replyLevel = static_cast<int32_t>(h[11].AsInt());
    log.manifest = h[13].AsInt() != 0;
    log.fontColor = static_cast<int32_t>(h[14].AsInt());
    log.bgColor = static_cast<int32_t>(h[15].AsInt());
    const auto files = ParseRecord(h[16].AsRecord());
    if (!files || files->empty()) {
        return std::nullopt;
    }
    const auto count = static_cast<size_t>(std::max<int64_t>(0, (*files)[0].AsInt()));
    // Must hold before the indexing below: two attachments need 1 + 3 * 2 = 7 fields, with the
    // second one's at 4, 5 and 6. A negative count was already taken as none.
    if (files->size() < 1 + 3 * count) {
        return std::nullopt;
    }
    for (size_t i = 0; i < count; ++i) {
        log.files.emplace_back((*files)[1 + 3 * i].AsText(),
            static_cast<int32_t>((*files)[2 + 3 * i].AsInt()),
            static_cast<int32_t>((*files)[3 + 3 * i].AsInt()));
    }
    return log;
}

std::vector<std::string> DeletedNames(const std::vector<Field>& fields) {
    std::vector<std::string> names;
    const Field* del = FindNamed(fields, "DEL_FILES");
    const auto f = del ? ParseRecord(del->AsRecord()) : std::nullopt;
    if (!f || f->empty()) {
        return names;
    }
    // Field 0 is the count and is passed over; the names are whatever follows it.
    for (size_t i = 1; i < f->size(); ++i) {
        names.push_back((*f)[i].AsText());
    }
    return names;
}

Packet Refused(const Packet& request, int8_t status) {
    return ReplyTo(request, status, std::string());
}

// The second reply: the log's number (a new log only) and its update time.
Script Stored(const Packet& request, int32_t logNo, const std::string& updated, bool withNumber) {
    RecordWriter w;
    if (withNumber) {
        w.Integer(logNo, "NO");
    }
    w.DateTime(updated, "LASTUP");
    return { Step::Reply(ReplyTo(request, 1, w.Bytes())) };
}

} // namespace

void InstallSampleLogEdits(TestPeer& peer, std::shared_ptr<LogStore> store, RightsOf rights) {
    peer.SetResponder(8, 43, [store](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        if (!fields || Named(*fields, "PRJNO") != sample::ApolloPrjNo) {
            return Script { Step::Reply(Refused(request, -1)) };
        }
        const auto taskNo = static_cast<int32_t>(Named(*fields, "TASKNO"));
        const std::optional<SampleLog> log
            = Find(*store, taskNo, static_cast<int32_t>(Named(*fields, "LOGNO")));
        if (!log) {
            return Script { Step::Reply(Refused(request, -41)) };
        }
        int32_t replies = 0;
        for (const SampleLog& l : store->Logs(taskNo)) {
            // Counts the logs of the same thread that lie deeper and come later. In a thread with
            // places and levels 0, 1 and 2 the first log gets 2, the second 1 and the last 0.
            replies += l.refNo == log->refNo && l.replyLevel > log->replyLevel
                    && l.replySeq > log->replySeq
                ? 1
                : 0;
        }
        RecordWriter w;
        w.Integer(replies, "SUBLOGCNT");
        return Script { Step::Reply(ReplyTo(request, 1, w.Bytes() + LogHeadRecord(*log, true))) };
    });
    peer.SetResponder(8, 5, [store, rights](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        std::optional<SampleLog> log = fields ? ReadHead(*fields) : std::nullopt;
        const Field* body = fields ? FindNamed(*fields, "BODY") : nullptr;
        if (!log || !body || Named(*fields, "PRJNO") != sample::ApolloPrjNo) {
            return Script { Step::Reply(Refused(request, -1)) };
        }
        const auto taskNo = static_cast<int32_t>(Named(*fields, "TASK_NO"));
        // Refused at the first reply, before any file comes.
        if (rights && !MayWriteLog(rights(request.userNo, taskNo), log->manifest)) {
            return Script { Step::Reply(Refused(request, -1)) };
        }
        const size_t count = log->files.size();
        // The second step runs after this function has returned, so it owns copies of the log and
        // the body; body points into fields, which is gone by then.
        return Script { Step::Reply(ReplyTo(request, 1, std::string())),
            Step::AfterFiles(count,
                [store, request, taskNo, log = *log, record = body->AsRecord()](
                    const auto& files) mutable {
                    // Number 0 makes Write give the log a new number, whatever the header said.
                    log.no = 0;
                    log.created = log.updated = NowDigits();
                    // Each attachment as it came; the log is their sizes and its body's.
                    for (size_t i = 0; i < files.size() && i < log.files.size(); ++i) {
                        log.files[i].size = static_cast<int32_t>(files[i]->Size());
                    }
                    log.size = LogSizeOf(record, log.files);
                    // Write takes the log by move, so what is needed after it is copied first. The
                    // files have to wait for the number Write returns, as they are stored under
                    // it.
                    const std::vector<LogFile> names = log.files;
                    const std::string updated = log.updated;
                    const int32_t no = store->Write(taskNo, std::move(log), record, request.userNo);
                    for (size_t i = 0; i < files.size() && i < names.size(); ++i) {
                        store->SetFile(no, names[i].name, files[i]);
                    }
                    return Stored(request, no, updated, true);
                }) };
    });
    peer.SetResponder(8, 10, [store, rights](const Packet& request) {
        const auto fields = ParseRecord(request.params.value_or(std::string()));
        std::optional<SampleLog> head = fields ? ReadHead(*fields) : std::nullopt;
        const Field* body = fields ? FindNamed(*fields, "BODY") : nullptr;
        if (!head || !body || Named(*fields, "PRJNO") != sample::ApolloPrjNo) {
            return Script { Step::Reply(Refused(request, -1)) };
        }
        const auto taskNo = static_cast<int32_t>(Named(*fields, "TASK_NO"));
        // The stored log is the base of the change. One that sits in another container counts as
        // missing here.
        std::optional<SampleLog> log = Find(*store, taskNo, head->no);
        if (!log) {
            return Script { Step::Reply(Refused(request, -41)) };
        }
        // Ownership is judged by the stored log, not by the author the client sent.
        const bool own = log->authorNo == request.userNo;
        // The log must be open to change both as it stands and as it would become, so switching
        // the manifest flag needs the right for both kinds.
        if (rights
            && !(MayChangeLog(rights(request.userNo, taskNo), log->manifest, own)
                && MayChangeLog(rights(request.userNo, taskNo), head->manifest, own))) {
            return Script { Step::Reply(Refused(request, -1)) };
        }
        // Only these five values come from the header; number, author, thread and creation date
        // stay as stored.
        log->title = head->title;
        log->icon = head->icon;
        log->manifest = head->manifest;
        log->fontColor = head->fontColor;
        log->bgColor = head->bgColor;
        // Deleting comes before adding, so a file that is deleted and sent again in one request
        // ends up listed.
        for (const std::string& name : DeletedNames(*fields)) {
            std::erase_if(log->files, [&name](const LogFile& f) { return f.name == name; });
        }
        for (const LogFile& added : head->files) {
            // An added file takes the place of one with the same name, since the store finds
            // contents by log number and name.
            std::erase_if(log->files, [&added](const LogFile& f) { return f.name == added.name; });
            log->files.push_back(added);
        }
        return Script { Step::Reply(ReplyTo(request, 1, std::string())),
            Step::AfterFiles(head->files.size(),
                [store, request, taskNo, log = *log, added = head->files,
                    record = body->AsRecord()](const auto& files) mutable {
                    log.updated = NowDigits();
                    for (size_t i = 0; i < files.size() && i < added.size(); ++i) {
                        // Sizes are matched by name, because kept attachments stand before the
                        // added ones and the positions differ.
                        for (LogFile& f : log.files) {
                            f.size = f.name == added[i].name
                                ? static_cast<int32_t>(files[i]->Size())
                                : f.size;
                        }
                    }
                    log.size = LogSizeOf(record, log.files);
                    const std::string updated = log.updated;
                    // The log still has its number, so Write replaces it instead of numbering a
                    // new one.
                    const int32_t no = store->Write(taskNo, std::move(log), record, request.userNo);
                    for (size_t i = 0; i < files.size() && i < added.size(); ++i) {
                        store->SetFile(no, added[i].name, files[i]);
                    }
                    return Stored(request, no, updated, false);
                }) };
    });
}

} // namespace peer
