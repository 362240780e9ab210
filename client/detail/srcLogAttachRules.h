#pragma once

#include "foundation/srcPrjDataLog.h"
#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What one submission of a log's attachments may add up to, the body included.
constexpr int64_t kAttachSizeLimit = 1073741824;

// The local file name of an attachment; none for a name that could leave its folder or
// name no single file ("", ".", "..", "a/b", control characters).
std::optional<std::string> AttachmentLocalName(std::string_view wireName);

// A local copy counts as current when it has the attachment's size and DOS date-time.
bool IsCurrentCopy(const std::string& path, int64_t size, int32_t dosDate);

// The box text when the total is over the limit, else nothing.
std::optional<std::string> AttachSizeError(int64_t total);

// Which of the list's names a drop of files would replace (letter case ignored), by row.
std::vector<int> DuplicateRows(const std::vector<std::string>& rowNames, const std::vector<std::string>& dropNames);

// One file of a submission as the server gets it.
struct TNewAttachFile {
    std::string Name; // wire text
    std::string Path; // the local file
    int64_t Size = 0;
    int32_t Date = 0;
};

struct TAttachTarget {
    int32_t PrjNo = 0;
    int32_t MainPrjNo = 0;
    int32_t TaskNo = 0;
    int32_t LogNo = 0;
};

// (8,34): the new files as a file list, then the names to delete.
void WriteAttachChangeParams(TStreamData& params, const TAttachTarget& target,
    const std::vector<TNewAttachFile>& files, const std::vector<std::string>& deleted);
// (8,35) and (8,8).
void WriteAttachListParams(TStreamData& params, const TAttachTarget& target);
void WriteGetLogFileParams(TStreamData& params, const TAttachTarget& target, std::string_view name);

// What a download run works on, as its input record carries it.
struct TAttachRun {
    bool Confirm = false;
    std::string Path; // the target folder, ending with '/'
    TAttachTarget Target;
    int32_t Selected = 0;
    std::vector<std::string> Names; // wire text
};
void WriteAttachRun(TStreamData& record, const TAttachRun& run);
TAttachRun ReadAttachRun(TStreamData& record);
