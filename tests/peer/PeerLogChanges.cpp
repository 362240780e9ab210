/*
 * Installs the responders that let a test client change the sample logs and fetch their
 * attachments. Each one parses the request through TargetOf, which also turns away other projects.
 * Those bound by rights then ask Allowed, and the work is done on the shared LogStore before the
 * reply is built. Single logs are changed through ChangeLog, which writes the changed log back
 * with its body. The attachment change runs in two stages: a first reply, then a callback that
 * edits the log once the file contents are there and sends the second reply.
 */
#include "tests/peer/PeerLogChanges.h"

#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/SampleRights.h"

#include <algorithm>
#include <optional>

namespace peer {

namespace {

// The n untagged fields after the named one.
std::vector<const Field*> After(const std::vector<Field>& fields, std::string_view name, size_t n) {
    // Holds pointers into the caller's vector, which must outlive the list.
    std::vector<const Field*> list;
    const auto at = std::find_if(
        fields.begin(), fields.end(), [name](const Field& f) { return f.name == name; });
    // An unknown name gives an empty list, and a record that ends early gives fewer than n
    // entries, so callers go by the list's size and not by the count the client sent.
    for (auto it = at == fields.end() ? at : at + 1; it != fields.end() && list.size() < n; ++it) {
        list.push_back(&*it);
    }
    return list;
}

// A one-step script. The default is an empty parameter string, which is not the same as passing no
// parameters at all.
Script Status(
    const Packet& request, int8_t status, std::optional<std::string> params = std::string()) {
    return Script { Step::Reply(ReplyTo(request, status, std::move(params))) };
}

// CNT, then name, size and date for each file. It serves as the body of the (8,35) reply and as
// the nested FILES record that ends (8,34).
std::string FilesRecord(const SampleLog& log) {
    RecordWriter w;
    w.Integer(static_cast<int32_t>(log.files.size()), "CNT");
    for (const LogFile& f : log.files) {
        w.Short(f.name).Integer(f.size).Integer(f.date);
    }
    return w.Bytes();
}

// The request's project and container, or nothing for a request the store does not serve.
struct Target {
    // Owns the parsed fields; pointers got from FindNamed or After stay good as long as this
    // object does.
    std::vector<Field> fields;
    int32_t taskNo = 0;
};
std::optional<Target> TargetOf(const Packet& request, std::string_view taskKey = "TASKNO") {
    auto fields = ParseRecord(request.params.value_or(std::string()));
    if (!fields || NamedValue(*fields, "PRJNO") != sample::ApolloPrjNo) {
        return std::nullopt;
    }
    // Read before the fields are moved into the result on the next line.
    const auto taskNo = static_cast<int32_t>(NamedValue(*fields, taskKey));
    return Target { std::move(*fields), taskNo };
}

// Runs the change on the log; false when the container has no such log.
bool ChangeLog(
    LogStore& store, int32_t taskNo, int32_t logNo, const std::function<void(SampleLog&)>& change) {
    for (SampleLog& l : store.Logs(taskNo)) {
        if (l.no == logNo) {
            change(l);
            // The body is looked up by logNo and not by l.no, because l is being moved from in the
            // same call. Write is what makes the change stick.
            store.Write(taskNo, std::move(l), store.Body(logNo));
            return true;
        }
    }
    return false;
}

std::optional<SampleLog> FindLog(LogStore& store, int32_t taskNo, int32_t logNo) {
    for (SampleLog& l : store.Logs(taskNo)) {
        if (l.no == logNo) {
            return std::move(l);
        }
    }
    return std::nullopt;
}

// Whether the rule lets the request's user do it to the logs of its container; without rights
// to check, anything goes.
bool Allowed(const RightsOf& rights, const Packet& request, int32_t taskNo,
    const std::function<bool(const std::string&)>& rule) {
    // The rights are asked for the user who sent the request, on the container it names.
    return !rights || rule(rights(request.userNo, taskNo));
}

bool Own(const SampleLog& log, const Packet& request) {
    return log.authorNo == request.userNo;
}

} // namespace

// The responders hold the store by shared pointer, so it lives on with them after the caller lets
// go of it.
void InstallLogChanges(TestPeer& peer, std::shared_ptr<LogStore> store, RightsOf rights) {
    peer.SetResponder(8, 57, [store, rights](const Packet& request) {
        const auto t = TargetOf(request);
        if (!t) {
            return Status(request, -1);
        }
        const auto logNo = static_cast<int32_t>(NamedValue(t->fields, "LOGNO"));
        const auto log = FindLog(*store, t->taskNo, logNo);
        // A log that is not found skips the rights check and ends as -41 below, not as a refusal.
        // Whether the log is the user's own goes into the rule.
        if (log && !Allowed(rights, request, t->taskNo, [&](const std::string& r) {
                return MayChangeLog(r, log->manifest, Own(*log, request));
            })) {
            return Status(request, -1);
        }
        // A request without TITLE gives the log an empty title.
        const Field* title = FindNamed(t->fields, "TITLE");
        const std::string text = title ? title->AsText() : std::string();
        const bool found
            = ChangeLog(*store, t->taskNo, logNo, [&text](SampleLog& l) { l.title = text; });
        return Status(request, found ? 1 : -41);
    });
    peer.SetResponder(8, 9, [store, rights](const Packet& request) {
        const auto t = TargetOf(request);
        if (!t) {
            return Status(request, -1);
        }
        // A negative count becomes 0 here; cast directly to size_t it would ask for a huge number
        // of fields.
        const auto count
            = static_cast<size_t>(std::max<int64_t>(0, NamedValue(t->fields, "CNT", 0)));
        std::vector<int32_t> numbers;
        for (const Field* f : After(t->fields, "CNT", count)) {
            numbers.push_back(static_cast<int32_t>(f->AsInt()));
        }
        // One log the user may not delete refuses the whole request.
        for (const SampleLog& l : store->Logs(t->taskNo)) {
            // The loop runs over the container's logs, so a number it does not hold causes no
            // refusal.
            const bool named = std::find(numbers.begin(), numbers.end(), l.no) != numbers.end();
            if (named && !Allowed(rights, request, t->taskNo, [&](const std::string& r) {
                    return MayDeleteLog(r, l.manifest, Own(l, request));
                })) {
                return Status(request, -1);
            }
        }
        // Reached only when the loop above has passed each named log, so a refused request deletes
        // nothing.
        store->DeleteLogs(t->taskNo, numbers);
        return Status(request, 1);
    });
    peer.SetResponder(8, 52, [store, rights](const Packet& request) {
        const auto t = TargetOf(request);
        if (!t) {
            return Status(request, -1);
        }
        // One right on the container decides for the whole list; the author of a log plays no part
        // here.
        if (!Allowed(rights, request, t->taskNo,
                [](const std::string& r) { return Grants(r, TaskRight::IM); })) {
            return Status(request, -1);
        }
        const auto priority = static_cast<uint8_t>(NamedValue(t->fields, "PRIORITY", 0));
        const auto count
            = static_cast<size_t>(std::max<int64_t>(0, NamedValue(t->fields, "CNT", 0)));
        // Two fields per log, of which the first is the log number: a CNT of 2 takes four fields,
        // with the numbers at 0 and 2. A half pair at the end is dropped by the loop's i + 1 test.
        const std::vector<const Field*> pairs = After(t->fields, "CNT", 2 * count);
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
            // The result is not looked at: a number the container does not hold is passed over and
            // the reply is still 1.
            ChangeLog(*store, t->taskNo, static_cast<int32_t>(pairs[i]->AsInt()),
                [priority](SampleLog& l) { l.icon = priority; });
        }
        return Status(request, 1);
    });
    peer.SetResponder(8, 30, [store](const Packet& request) {
        const auto t = TargetOf(request);
        if (!t) {
            return Status(request, -1);
        }
        const auto count
            = static_cast<size_t>(std::max<int64_t>(0, NamedValue(t->fields, "CNT", 0)));
        // The same pairs as in (8,52). The marks are kept for the requesting user, and no rights
        // are asked.
        const std::vector<const Field*> pairs = After(t->fields, "CNT", 2 * count);
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
            store->MarkRead(request.userNo, static_cast<int32_t>(pairs[i]->AsInt()));
        }
        return Status(request, 1);
    });
    peer.SetResponder(8, 50, [store, rights](const Packet& request) {
        const auto t = TargetOf(request);
        if (!t || !Allowed(rights, request, t->taskNo, [](const std::string& r) {
                return Grants(r, TaskRight::IM);
            })) {
            return Status(request, -1);
        }
        // 3 sorts the threads by the creation time of their first log, newest first; 4 sorts them
        // by that log's icon value, lowest first. Other values are refused before the store is
        // touched.
        const int64_t order = NamedValue(t->fields, "ORDTYPE", 0);
        if (order != 3 && order != 4) {
            return Status(request, -1);
        }
        // Whole threads move: each first log with its replies behind it.
        std::vector<SampleLog> logs = store->Logs(t->taskNo);
        // Finds the first log of a thread by number. When it is gone, the front of the list stands
        // in so that the comparison still has a value. The list cannot be empty then, as the sort
        // compares nothing with fewer than two logs.
        const auto head = [&logs](int32_t refNo) -> const SampleLog& {
            const auto it = std::find_if(
                logs.begin(), logs.end(), [refNo](const SampleLog& l) { return l.no == refNo; });
            return it == logs.end() ? logs.front() : *it;
        };
        // A copy is sorted because head() searches logs while the sort runs; sorting that list
        // itself would shift the entries under the search.
        std::vector<SampleLog> sorted = logs;
        // Logs with the manifest flag come first and keep their order among themselves. Logs of
        // one thread compare as equal, so the stable sort keeps replies in sequence. With order 4,
        // logs 5 (icon 2), 6 (a reply with refNo 5) and 7 (icon 1) become 7, 5, 6: log 6 is
        // weighed by the icon of log 5.
        std::stable_sort(sorted.begin(), sorted.end(), [&](const SampleLog& a, const SampleLog& b) {
            if (a.manifest != b.manifest) {
                return a.manifest;
            }
            if (a.manifest || a.refNo == b.refNo) {
                return false;
            }
            const SampleLog& ha = head(a.refNo);
            const SampleLog& hb = head(b.refNo);
            return order == 3 ? ha.created > hb.created : ha.icon < hb.icon;
        });
        std::vector<int32_t> numbers;
        for (const SampleLog& l : sorted) {
            numbers.push_back(l.no);
        }
        store->SetOrder(t->taskNo, std::move(numbers));
        return Status(request, 1);
    });
    peer.SetResponder(8, 35, [store](const Packet& request) {
        const auto t = TargetOf(request);
        if (!t) {
            return Status(request, -1);
        }
        const auto log
            = FindLog(*store, t->taskNo, static_cast<int32_t>(NamedValue(t->fields, "LOGNO")));
        // A log without attachments is still a good reply, with a CNT of 0; -41 means that the log
        // itself is not there.
        return log ? Status(request, 1, FilesRecord(*log)) : Status(request, -41);
    });
    peer.SetResponder(8, 8, [store, rights](const Packet& request) {
        const auto t = TargetOf(request);
        if (!t || !Allowed(rights, request, t->taskNo, [](const std::string& r) {
                return Grants(r, TaskRight::AD);
            })) {
            return Status(request, -1);
        }
        const auto log
            = FindLog(*store, t->taskNo, static_cast<int32_t>(NamedValue(t->fields, "LOGNO")));
        const Field* name = FindNamed(t->fields, "FILE");
        // The empty iterator only fills the other branch. It must not be compared, and the next
        // statement tests log and name first for that reason.
        const auto listed = log && name ? std::find_if(log->files.begin(), log->files.end(),
                                [name](const LogFile& f) { return f.name == name->AsText(); })
                                        : std::vector<LogFile>::const_iterator {};
        const auto content = log && name && listed != log->files.end()
            ? store->FileRef(log->no, name->AsText())
            : nullptr;
        // One answer for four cases: no such log, no FILE field, a name the log does not list, or
        // a listed file without stored content.
        if (!content) {
            return Status(request, -41);
        }
        RecordWriter w;
        w.Integer(listed->date, "AGE");
        // The reply must come before the file frame. The listed entry lives inside log, so AGE has
        // to be read while log is in scope.
        return Script { Step::Reply(ReplyTo(request, 1, w.Bytes())), Step::File(content) };
    });
    peer.SetResponder(8, 34, [store, rights](const Packet& request) {
        // This request spells its keys TASK_NO and LOG_NO, unlike the others here; the project is
        // still PRJNO.
        const auto t = TargetOf(request, "TASK_NO");
        // Refused at the first reply: no file is sent, nothing is kept.
        if (!t || !Allowed(rights, request, t->taskNo, [](const std::string& r) {
                return Grants(r, TaskRight::AU);
            })) {
            return Status(request, -1);
        }
        const auto logNo = static_cast<int32_t>(NamedValue(t->fields, "LOG_NO"));
        if (!FindLog(*store, t->taskNo, logNo)) {
            return Status(request, -41);
        }
        // The new files as listed (name, size, date), then the names to delete.
        std::vector<LogFile> added;
        const Field* newFiles = FindNamed(t->fields, "NEW_FILES");
        const auto listed = newFiles ? ParseRecord(newFiles->AsRecord()) : std::nullopt;
        // Entry 0 is skipped and the files follow in threes, so 7 fields give two files, at 1 and
        // 4. The i + 2 test drops a triple that is cut short.
        for (size_t i = 1; listed && i + 2 < listed->size(); i += 3) {
            added.emplace_back((*listed)[i].AsText(),
                static_cast<int32_t>((*listed)[i + 1].AsInt()),
                static_cast<int32_t>((*listed)[i + 2].AsInt()));
        }
        std::vector<std::string> deleted;
        const Field* delFiles = FindNamed(t->fields, "DEL_FILES");
        const auto names = delFiles ? ParseRecord(delFiles->AsRecord()) : std::nullopt;
        // Entry 0 is skipped here too; after it each field is one name.
        for (size_t i = 1; names && i < names->size(); ++i) {
            deleted.push_back((*names)[i].AsText());
        }
        const int32_t taskNo = t->taskNo;
        // Built now and captured by value, since the callback runs after this handler has returned
        // and the request reference can no longer be used.
        Packet done = ReplyTo(request, 1, std::string());
        // The first reply goes out at once, while the log stays as it was until the callback runs.
        // The callback takes copies of the lists for the same reason as the reply.
        return Script { Step::Reply(ReplyTo(request, 1, std::string())),
            Step::AfterFiles(added.size(),
                [store, taskNo, logNo, added, deleted, done](const auto& contents) mutable {
                    // Carries the edited log out of the change function, as the second reply needs
                    // its date, size and files.
                    SampleLog changed;
                    ChangeLog(*store, taskNo, logNo, [&](SampleLog& l) {
                        // A file that is sent again loses its old entry too, or it would be listed
                        // twice. With a and b present, deleting a and adding b empties the list
                        // before the new b goes in.
                        std::erase_if(l.files, [&](const LogFile& f) {
                            return std::find(deleted.begin(), deleted.end(), f.name)
                                != deleted.end()
                                || std::any_of(added.begin(), added.end(),
                                    [&f](const LogFile& a) { return a.name == f.name; });
                        });
                        // Each file keeps its date as sent and the size of what came.
                        for (size_t i = 0; i < added.size() && i < contents.size(); ++i) {
                            l.files.emplace_back(added[i].name,
                                static_cast<int32_t>(contents[i]->Size()), added[i].date);
                            store->SetFile(logNo, added[i].name, contents[i]);
                        }
                        // Has to follow the loop, since the size is worked out from the final file
                        // list.
                        l.size = LogSizeOf(store->Body(logNo), l.files);
                        l.updated = NowDigits();
                        changed = l;
                    });
                    RecordWriter w;
                    w.DateTime(changed.updated, "LASTUP").Integer(changed.size, "SIZE");
                    w.Record(FilesRecord(changed), "FILES");
                    done.params = w.Bytes();
                    return Script { Step::Reply(done) };
                }) };
    });
}

} // namespace peer
