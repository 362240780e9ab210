#pragma once

#include "foundation/srcPrjDataLog.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TStreamData;
namespace plat {
class MemoryStream;
}

// What the log editor is writing.
enum class TLogEditMode : uint8_t { New = 0, Reply = 1, Modify = 2 };

// The title panel's controls a preparation enables.
struct TLogEditorEnabling {
    bool IconControls = false;
    bool Interaction = false;
    bool Manifest = false;
    // The kind checked at the start (new and reply only; a change shows the log's own).
    bool ManifestChecked = false;
    bool Attachments = false;

    bool operator==(const TLogEditorEnabling&) const = default;
};

// Replies keep their parent's icon, so only a thread's first log may pick one.
TLogEditorEnabling NewLogEnabling(bool ia, bool mc, bool au, int32_t replyLevel);
// A log with replies stays what it is: it may become a manifest only while it has none.
TLogEditorEnabling ModifyLogEnabling(bool im, bool mc, bool au, int32_t replyCount, int32_t replyLevel);

// "<container> - <title>", "Untitled" for an empty title.
QString LogEditorCaption(const QString& container, const QString& title);

// What a draft holds beside its document, compared with what the window was prepared with:
// a change there is asked about at the close as a change of the document is.
struct TLogDraftFields {
    QString Title;
    bool Manifest = false;
    uint8_t Icon = 0;
    int32_t FontColor = 0;
    int32_t BgColor = 0;
    QStringList Attachments; // each row's path, in list order
    size_t Removed = 0; // stored files removed
    bool operator==(const TLogDraftFields&) const = default;
};

// An attachment row: kind 1 added in this window (Path the local file), kind 2 stored with
// the log (Size its stored size).
struct TAttachRow {
    static constexpr int Added = 1;
    static constexpr int Stored = 2;
    int Kind = Added;
    QString Name;
    QString Path;
    int64_t Size = 0;
};
QString AttachRowCaption(const QString& name, int64_t size);

// The rows whose file name equals that of one of the paths, ignoring letter case; they are
// replaced when the user agrees once.
std::vector<int> DuplicateAttachRows(const std::vector<TAttachRow>& rows, const QStringList& paths);

// The new files of a submission as the header lists and the upload sends them.
struct TUploadFile {
    std::string Name; // in the code page
    std::string Path; // local
    int64_t Size = 0;
    int32_t Date = 0; // DOS date-time
};
struct TSubmitFiles {
    std::vector<TUploadFile> Uploads;
    int64_t Total = 0; // without the body
    // The first local file that could not be read, or a name the code page cannot hold.
    QString Unreadable;
};
// Every new file is read before anything is sent; in a change the stored rows count with
// their stored sizes. Sizes are summed in 64 bits, so no file slips under the limit.
TSubmitFiles CollectSubmitFiles(const std::vector<TAttachRow>& rows);

inline constexpr int64_t kMaxLogSize = int64_t(1) << 30;
// "Size(<total>) have to be less 1.00 GB" when the total is over the limit, else nothing.
std::optional<std::string> LogSizeRefusal(int64_t total);

// The header fields a submission sets; the rest stay as the editor prepared them.
struct TSubmitHead {
    std::string Title;
    uint8_t Icon = 0;
    bool Manifest = false;
    int32_t FontColor = 0;
    int32_t BgColor = 0xFFFFFF;
    std::string AuthorID; // add only
    int32_t AuthorNo = 0; // add only
};
void FillSubmitHead(TTaskLogHead& head, TLogEditMode mode, const TSubmitHead& values,
    const TSubmitFiles& files, int64_t bodySize);

struct TLogRequestIds {
    int32_t PrjNo = 0;
    int32_t MainPrjNo = 0;
    int32_t TaskNo = 0;
};
// (8,5) and (8,10) parameter records, field by field in the server's order.
void WriteAddLogRequest(TStreamData& params, const TLogRequestIds& ids, const TTaskLogHead& head,
    plat::MemoryStream& body, plat::MemoryStream& text);
void WriteModifyLogRequest(TStreamData& params, const TLogRequestIds& ids, bool changeType,
    const TTaskLogHead& head, const std::vector<std::string>& removed, plat::MemoryStream& body,
    plat::MemoryStream& text);

// The second reply's numbers taken into the header; a thread's first log is its own reference.
void ApplySubmitReply(TTaskLogHead& head, TLogEditMode mode, int32_t logNo, TDateTime lastUp);

// The log line and the message of a failed submission; status 0 stands for a send failure.
struct TSubmitFailure {
    std::string LogLine;
    std::string Message;
};
TSubmitFailure SubmitFailureOf(bool modify, bool sendFailed, int status, const TLogRequestIds& ids,
    int32_t logNo);

// The document's text as the server indexes it: single-byte, CR LF between lines, pictures
// and other objects left out; a character the code page lacks becomes '?'.
std::string LogSearchText(const QString& plain);
