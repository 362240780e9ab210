/*
 * Converts a task's log list state to and from streams of named fields, for the cache file, the
 * server request and its reply, and holds the decisions made on that data: row limits, totals,
 * which row to pick, whether a body file is current and how an author is shown. Log headers travel
 * as unnamed nested records after their count, so readers must take the fields in the order they
 * were written. A damaged cache yields no result, while a reply keeps whatever headers could be
 * read. Picking a row works on the list order of the headers and gives an index into it, with -1
 * for no match.
 */
#include "client/detail/srcPrjTaskLogRules.h"

#include "client/session/MessengerTreeView.h"
#include "client/tasks/srcSearchOption.h"
#include "foundation/StateFile.h"
#include "foundation/Unit_FileDir.h"
#include "platform/core/FileTime.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/TreeAdapter.h"

#include <algorithm>
#include <charconv>

namespace {

// One header sub-record; false when there is none at the position.
bool ReadHeadRecord(TStreamData& record, TTaskLogHead& head) {
    TStreamData sub;
    // A read can report success without consuming anything, so an unmoved position also counts as
    // no record.
    const int64_t before = record.Position();
    if (!record.ReadStream(sub.Stream()) || record.Position() == before) {
        return false;
    }
    // The header is parsed from its own stream, so however much of it ReadFromStream consumes, the
    // outer record already stands at the next header.
    sub.Rewind();
    head.ReadFromStream(sub);
    return true;
}

void WriteHeadRecord(TStreamData& record, const TTaskLogHead& head) {
    TStreamData sub;
    head.WriteToStream(sub);
    record.WriteStream(sub.Stream());
}

// The count is only an upper limit: reading stops at the end of the stream or at the first header
// that can't be read. Callers compare the size with the count if a short list matters to them; a
// zero or negative count gives an empty list.
std::vector<TTaskLogHead> ReadHeads(TStreamData& record, int32_t count) {
    std::vector<TTaskLogHead> heads;
    for (int32_t i = 0; i < count && !record.AtEnd(); ++i) {
        TTaskLogHead head;
        if (!ReadHeadRecord(record, head)) {
            break;
        }
        heads.push_back(std::move(head));
    }
    return heads;
}

} // namespace

int ValidLogRows(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole trimmed text, so "20x" gives the minimum rather than 20.
    if (text.empty() || error == std::errc::invalid_argument || end != text.data() + text.size()) {
        return kMinLogRows;
    }
    // An overflowing number still has all its digits consumed and so passes the check above; its
    // sign then decides which limit applies.
    if (error == std::errc::result_out_of_range) {
        return text.front() == '-' ? kMinLogRows : kMaxLogRows;
    }
    return static_cast<int>(std::clamp<long long>(value, kMinLogRows, kMaxLogRows));
}

// With 40 listed logs and 3 manifest ones, the total is 40 when hasIR is set and 43 otherwise.
int32_t ShownLogTotal(int32_t listTotal, int32_t manifest, bool hasIR) {
    return hasIR ? listTotal : listTotal + manifest;
}

// An empty path or a file that can't be loaded gives the default state, not an error, so callers
// can't tell the two from a log state that was never written.
TLogState ReadLogStateFile(const std::string& path) {
    TLogState state;
    if (path.empty()) {
        return state;
    }
    TStreamData record;
    if (!LoadStateFile(record, path)) {
        return state;
    }
    state.DeletedDate = record.ReadDateTimeByName("DEL_DATE", 0);
    state.ReadNo = record.ReadIntegerByName("READ_NO", 0);
    return state;
}

// The record is built afresh from both fields, so a caller changing just one must read the state
// first and pass the other back.
bool WriteLogStateFile(const std::string& path, const TLogState& state) {
    TStreamData record;
    record.WriteDateTimeByName(state.DeletedDate, "DEL_DATE");
    record.WriteIntegerByName(state.ReadNo, "READ_NO");
    return SaveStateFile(record, path);
}

void WriteLogListCache(TStreamData& record, const TLogListCache& cache) {
    const TLogListKey& key = cache.Key;
    record.WriteBoolByName(key.MR, "MR");
    record.WriteBoolByName(key.MC, "MC");
    record.WriteBoolByName(key.IR, "IR");
    record.WriteBoolByName(key.IA, "IA");
    record.WriteStringByName(key.UserID, "ID");
    record.WriteIntegerByName(key.MainPrjNo, "PARENT");
    record.WriteIntegerByName(key.TaskNo, "TASK_NO");
    record.WriteDateTimeByName(key.LogDate, "LOG_DATE");
    TStreamData pages;
    cache.Pages.WriteToStream(pages);
    record.WriteStreamByName(pages.Stream(), "PAGE");
    record.WriteIntegerByName(static_cast<int32_t>(cache.Heads.size()), "COUNT");
    // The headers have no names and must directly follow COUNT, because that is where the reader
    // stands once it has the count.
    for (const TTaskLogHead& head : cache.Heads) {
        WriteHeadRecord(record, head);
    }
}

// The key is returned as stored and compared with nothing here; matching it against the current
// task and rights is left to the caller.
std::optional<TLogListCache> ReadLogListCache(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    TStreamData record;
    LoadStateFile(record, path);
    TLogListCache cache;
    TLogListKey& key = cache.Key;
    // Every field must be there: a damaged file serves nothing.
    TStreamData pages;
    if (record.Size() == 0 || !record.ReadStreamByName(pages.Stream(), "PAGE")) {
        return std::nullopt;
    }
    // PAGE was read first as a test of the file, but the key fields are written before it, so
    // reading starts again from the top.
    record.Rewind();
    key.MR = record.ReadBoolByName("MR");
    key.MC = record.ReadBoolByName("MC");
    key.IR = record.ReadBoolByName("IR");
    key.IA = record.ReadBoolByName("IA");
    key.UserID = record.ReadStringByName("ID");
    key.MainPrjNo = record.ReadIntegerByName("PARENT", -1);
    key.TaskNo = record.ReadIntegerByName("TASK_NO", -1);
    key.LogDate = record.ReadDateTimeByName("LOG_DATE", -1);
    pages.Rewind();
    cache.Pages.ReadFromStream(pages);
    const int32_t count = record.ReadIntegerByName("COUNT", -1);
    if (count < 0) {
        return std::nullopt;
    }
    cache.Heads = ReadHeads(record, count);
    // One missing header rejects the whole cache: a COUNT of 20 with 19 readable headers gives
    // nothing, so a partial page isn't shown as a full one.
    if (static_cast<int32_t>(cache.Heads.size()) != count) {
        return std::nullopt;
    }
    return cache;
}

void WriteLogListRequest(TStreamData& params, const TLogListRequest& request, const TSearchLogOption& search) {
    params.WriteIntegerByName(request.PrjNo, "PRJNO");
    params.WriteIntegerByName(request.MainPrjNo, "PARENT");
    params.WriteIntegerByName(request.TaskNo, "TASKNO");
    params.WriteBoolByName(request.MR, "MR");
    params.WriteBoolByName(request.IR, "IR");
    params.WriteIntegerByName(request.Page, "PAGE");
    params.WriteWordByName(request.Rows, "ROWS");
    TStreamData criteria;
    search.SaveToStream(criteria);
    params.WriteStreamByName(criteria.Stream(), "SEARCH");
    // The deletion date goes out only with a plain listing; ReadLogListReply likewise looks for
    // deletions only when not searching, so both must be given the same mode.
    if (!request.Searching) {
        params.WriteDateTimeByName(request.DeletedDate, "DEL_DATE");
    }
}

// Counts within the headers of this reply, not over the whole list on the server.
int32_t TLogListReply::ManifestCount() const {
    return static_cast<int32_t>(
        std::count_if(Heads.begin(), Heads.end(), [](const TTaskLogHead& h) { return h.Manifest; }));
}

TLogListReply ReadLogListReply(TStreamData& params, bool searching) {
    TLogListReply reply;
    params.Rewind();
    reply.LogDate = params.ReadDateTimeByName("LOGDATE");
    reply.LogTotal = params.ReadIntegerByName("LOG_TOTAL");
    TStreamData deleted;
    if (!searching && params.ReadStreamByName(deleted.Stream(), "DELETED")) {
        reply.HasDeleted = true;
        reply.DeletedDate = deleted.ReadDateTimeByName("DEL_DATE");
        const int32_t count = deleted.ReadIntegerByName("CNT");
        ReadCountedEntries(
            deleted, count, [&deleted] { return deleted.ReadInteger(); },
            [&reply](int32_t no) { reply.Deleted.push_back(no); });
    }
    reply.ListTotal = params.ReadIntegerByName("LIST_TOTAL");
    const int32_t rows = params.ReadIntegerByName("ROWS");
    reply.Heads = ReadHeads(params, rows);
    return reply;
}

// Tries a single rule and returns an index into rows, not a log number; -1 means no match or an
// unknown rule, so a caller can go on to another.
int FindLogByRule(const std::vector<const TTaskLogHead*>& rows, int rule, const TLogRuleContext& context) {
    const auto firstWithNo = [&rows](int32_t logNo) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->LogNo == logNo) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    switch (rule) {
    case 0:
        return context.ActiveReadingLog < 0 ? -1 : firstWithNo(context.ActiveReadingLog);
    // Finds the first unread row below one of the user's own in the same thread, which relies on
    // replies standing after their parent. For user 7, rows of one RefLogNo with author 7 at level
    // 0, author 3 at level 1 (read) and author 4 at level 1 (unread) give index 2.
    case 1: {
        const TTaskLogHead* mine = nullptr;
        for (size_t i = 0; i < rows.size(); ++i) {
            const TTaskLogHead& row = *rows[i];
            // An own row becomes the new reference and is not itself a result, read or not; after
            // it, only deeper rows count.
            if (row.AuthorNo == context.UserNo) {
                mine = &row;
                continue;
            }
            if (mine == nullptr) {
                continue;
            }
            // Another thread, or a level not deeper than the own row, ends its replies; the search
            // then waits for the next own row.
            if (row.RefLogNo != mine->RefLogNo || row.ReplyLevel() <= mine->ReplyLevel()) {
                mine = nullptr;
            } else if (!row.Read) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    case 2:
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i]->Read) {
                return static_cast<int>(i);
            }
        }
        return -1;
    case 3:
        return context.ReadNo <= 0 ? -1 : firstWithNo(context.ReadNo);
    default:
        return -1;
    }
}

// The file counts as current only if its timestamp equals the log's update time, so a newer file
// is as outdated as an older one. Whoever stores the body must therefore stamp the file with that
// time. Both sides are compared in DOS format, which has two-second steps. A missing or empty
// file, or a date with no DOS form, is not current.
bool BodyFileCurrent(const std::string& path, TDateTime updated) {
    if (GetFileSize64(path) <= 0) {
        return false;
    }
    const int32_t age = GetFileAge(path);
    const auto dos = plat::DateTimeToDosDateTime(updated);
    return age != -1 && dos && static_cast<uint32_t>(age) == *dos;
}

// Caches the author's position in the user tree in the header, hence the non-const parameter.
// Without a tree the cached index stays untouched, and the plain ID is shown with image 6.
TLogAuthor LogAuthor(TTaskLogHead& head, const TMessengerTree* users) {
    if (users == nullptr) {
        return { head.AuthorID, 6 };
    }
    const TMessengerUser* user
        = head.AuthorIndex >= 0 ? users->GetUser(head.AuthorIndex) : nullptr;
    // The tree may hold someone else at a remembered index, so the user's number is checked before
    // the entry is used.
    const bool stale = head.AuthorIndex >= 0 && (!user || user->Number != head.AuthorNo);
    // An index of -2 asks for a first lookup and a stale one for a new lookup; other negative
    // values are left alone, which spares repeated searches for an author who wasn't found.
    if (head.AuthorIndex == -2 || stale) {
        head.AuthorIndex = users->IndexOfUser(head.AuthorNo);
        user = head.AuthorIndex >= 0 ? users->GetUser(head.AuthorIndex) : nullptr;
    }
    if (user == nullptr) {
        return { head.AuthorID, 6 };
    }
    const int image = user->Node ? plat::TreeAdapter::image(*user->Node) : 6;
    return { user->UserID + " (" + user->Name + ")", image };
}
