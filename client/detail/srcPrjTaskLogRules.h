#pragma once

#include "foundation/srcPrjDataLog.h"
#include "foundation/srcPrjDataPages.h"
#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TMessengerTree;
class TSearchLogOption;

// The rows-per-page box: not a number gives the minimum, the rest is clamped.
constexpr int kMinLogRows = 2;
constexpr int kMaxLogRows = 9999;
int ValidLogRows(std::string_view text);

// The list's total: without IR the server leaves the page's manifest logs out of it.
int32_t ShownLogTotal(int32_t listTotal, int32_t manifest, bool hasIR);

// A container's log state file; the defaults are those of a missing file.
struct TLogState {
    TDateTime DeletedDate = 0;
    int32_t ReadNo = -1;
};
TLogState ReadLogStateFile(const std::string& path);
bool WriteLogStateFile(const std::string& path, const TLogState& state);

// What the list cache was written for; it serves only the same user, container, log date
// and rights.
struct TLogListKey {
    bool MR = false;
    bool MC = false;
    bool IR = false;
    bool IA = false;
    std::string UserID;
    int32_t MainPrjNo = 0;
    int32_t TaskNo = 0;
    TDateTime LogDate = 0;
    bool operator==(const TLogListKey&) const = default;
};
struct TLogListCache {
    TLogListKey Key;
    TPages Pages { 20, 20 };
    std::vector<TTaskLogHead> Heads;
};
void WriteLogListCache(TStreamData& record, const TLogListCache& cache);
// None for a file that is missing or cannot be read.
std::optional<TLogListCache> ReadLogListCache(const std::string& path);

// (8,6): what the worker sends, taken on the GUI thread.
struct TLogListRequest {
    int32_t PrjNo = 0;
    int32_t MainPrjNo = 0;
    int32_t TaskNo = 0;
    bool MR = false;
    bool IR = false;
    int32_t Page = 1;
    uint16_t Rows = 20;
    // Without a search the deletions since this date come back.
    bool Searching = false;
    TDateTime DeletedDate = 0;
};
void WriteLogListRequest(TStreamData& params, const TLogListRequest& request, const TSearchLogOption& search);

struct TLogListReply {
    TDateTime LogDate = 0;
    int32_t LogTotal = 0;
    bool HasDeleted = false;
    TDateTime DeletedDate = 0;
    std::vector<int32_t> Deleted;
    int32_t ListTotal = 0;
    std::vector<TTaskLogHead> Heads;
    int32_t ManifestCount() const;
};
// "DELETED" is read only for a list without a search.
TLogListReply ReadLogListReply(TStreamData& params, bool searching);

// The inputs of the automatic selection's rules.
struct TLogRuleContext {
    int32_t ActiveReadingLog = -1;
    int32_t ReadNo = -1;
    int32_t UserNo = 0;
};
// The row a rule finds, -1 for none; rules other than 0 to 3 find nothing.
int FindLogByRule(const std::vector<const TTaskLogHead*>& rows, int rule, const TLogRuleContext& context);

// The cached body matches the log when its file time and the log's update time fall on the
// same DOS date-time.
bool BodyFileCurrent(const std::string& path, TDateTime updated);

// The preview's author line and picture: the ID with the name from the people tree, or the ID
// alone with picture 6 when the author is not in it. The head remembers where the author
// stood; a remembered place that now holds someone else (the tree was reloaded) is looked up
// again. Without a tree nothing is remembered.
struct TLogAuthor {
    std::string Caption;
    int Image = 6;
};
TLogAuthor LogAuthor(TTaskLogHead& head, const TMessengerTree* users);
