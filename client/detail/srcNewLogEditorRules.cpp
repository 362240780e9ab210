/*
 * Works out what the log editor allows and what a submission sends, in free functions that share
 * no state. Two of them turn rights and reply data into enabled controls. For a submission,
 * CollectSubmitFiles turns the attachment rows into uploads and a total, FillSubmitHead puts these
 * into the header, and a request writer packs the header with body and text. LogSizeRefusal tests
 * a total against the limit, and ApplySubmitReply must come after the server's answer, since it
 * takes the new number and time from it.
 */
#include "client/detail/srcNewLogEditorRules.h"

#include "foundation/Unit_Strm.h"
#include "foundation/Unit_Utils.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/FileTime.h"
#include "platform/core/MemoryStream.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

// Without the ia right the log starts as a manifest, whatever mc says: ia false gives
// ManifestChecked true even when mc is false.
TLogEditorEnabling NewLogEnabling(bool ia, bool mc, bool au, int32_t replyLevel) {
    TLogEditorEnabling e;
    e.IconControls = replyLevel == 0;
    e.Interaction = ia;
    e.Manifest = mc;
    e.ManifestChecked = !ia;
    e.Attachments = au;
    return e;
}

TLogEditorEnabling ModifyLogEnabling(bool im, bool mc, bool au, int32_t replyCount, int32_t replyLevel) {
    TLogEditorEnabling e;
    e.IconControls = replyLevel == 0;
    e.Interaction = im;
    e.Manifest = mc && replyCount == 0;
    e.Attachments = au;
    return e;
}

QString LogEditorCaption(const QString& container, const QString& title) {
    return container + QStringLiteral(" - ") + (title.isEmpty() ? QStringLiteral("Untitled") : title);
}

QString AttachRowCaption(const QString& name, int64_t size) {
    return name + QStringLiteral(" (") + QString::fromStdString(FormatByteSize(size)) + QStringLiteral(")");
}

// Only the file name of a path is compared, not its folder. With rows a.txt and b.txt, the paths
// x/B.TXT and y/b.txt both hit row 1, and the result is just {1}.
std::vector<int> DuplicateAttachRows(const std::vector<TAttachRow>& rows, const QStringList& paths) {
    std::vector<int> found;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
                found.push_back(static_cast<int>(i));
            }
        }
    }
    // Sorting puts equal indexes side by side, which unique needs. The caller gets each row once,
    // in ascending order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Stops at the first file that cannot be sent, so Uploads and Total are then incomplete. Test
// Unreadable before using either.
TSubmitFiles CollectSubmitFiles(const std::vector<TAttachRow>& rows) {
    TSubmitFiles files;
    for (const TAttachRow& row : rows) {
        if (row.Kind == TAttachRow::Stored) {
            // A negative stored size counts as 0, so it cannot lower the total and hide other
            // files from the limit.
            files.Total += std::max<int64_t>(0, row.Size);
            continue;
        }
        const QFileInfo info(row.Path);
        // The header holds names as single-byte text, so a name that does not convert is refused
        // here like an unreadable file.
        const std::optional<std::string> name = plat::AnsiCodec::FromUnicode(info.fileName());
        if (!info.isFile() || !info.isReadable() || !name) {
            files.Unreadable = row.Path;
            return files;
        }
        TUploadFile file;
        file.Name = *name;
        file.Path = info.absoluteFilePath().toStdString();
        file.Size = info.size();
        // A time the DOS format cannot express, such as one before 1980, is sent as 0.
        file.Date = static_cast<int32_t>(
            plat::UnixToDosDateTime(info.lastModified().toSecsSinceEpoch()).value_or(0));
        files.Total += file.Size;
        files.Uploads.push_back(std::move(file));
    }
    return files;
}

std::optional<std::string> LogSizeRefusal(int64_t total) {
    // The limit itself is allowed: 1073741824 bytes pass, one more is refused.
    if (total <= kMaxLogSize) {
        return std::nullopt;
    }
    return "Size(" + FormatByteSize(total) + ") have to be less " + FormatByteSize(kMaxLogSize);
}

// A change keeps the author already in the header. The file list is rebuilt from the uploads
// alone; stored files are not listed again, but their sizes are still part of TotalSize through
// files.Total.
void FillSubmitHead(TTaskLogHead& head, TLogEditMode mode, const TSubmitHead& values,
    const TSubmitFiles& files, int64_t bodySize) {
    head.Title = values.Title;
    if (mode != TLogEditMode::Modify) {
        head.AuthorID = values.AuthorID;
        head.AuthorNo = values.AuthorNo;
    }
    head.LogIcon() = values.Icon;
    head.Manifest = values.Manifest;
    head.FontColor = values.FontColor;
    head.BgColor = values.BgColor;
    head.Files.Clear();
    for (const TUploadFile& file : files.Uploads) {
        head.Files.Add(file.Name, static_cast<int32_t>(std::min<int64_t>(file.Size, std::numeric_limits<int32_t>::max())),
            file.Date);
    }
    // Over the limit the header is never sent; the clamp only keeps the field defined.
    const int64_t total = files.Total + bodySize;
    head.TotalSize = static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}

namespace {

// The header is written to a stream of its own and then embedded as one named field, which keeps
// its fields apart from those of the request.
void WriteHead(TStreamData& params, const TTaskLogHead& head) {
    plat::MemoryStream bytes;
    TStreamData record(bytes);
    head.WriteToStream(record);
    params.WriteStreamByName(bytes, "HEAD");
}

} // namespace

void WriteAddLogRequest(TStreamData& params, const TLogRequestIds& ids, const TTaskLogHead& head,
    plat::MemoryStream& body, plat::MemoryStream& text) {
    params.WriteIntegerByName(ids.PrjNo, "PRJNO");
    params.WriteIntegerByName(ids.MainPrjNo, "PARENT");
    params.WriteIntegerByName(ids.TaskNo, "TASK_NO");
    WriteHead(params, head);
    params.WriteStreamByName(body, "BODY");
    params.WriteStreamByName(text, "TEXT");
}

void WriteModifyLogRequest(TStreamData& params, const TLogRequestIds& ids, bool changeType,
    const TTaskLogHead& head, const std::vector<std::string>& removed, plat::MemoryStream& body,
    plat::MemoryStream& text) {
    params.WriteIntegerByName(ids.PrjNo, "PRJNO");
    params.WriteIntegerByName(ids.MainPrjNo, "PARENT");
    params.WriteIntegerByName(ids.TaskNo, "TASK_NO");
    params.WriteBoolByName(changeType, "CHG_TYPE");
    WriteHead(params, head);
    plat::MemoryStream deleted;
    TStreamData names(deleted);
    // The names follow without field names, so the count tells the reader how many to take. With
    // nothing removed the record is still sent, with a count of 0.
    names.WriteIntegerByName(static_cast<int32_t>(removed.size()), "CNT");
    for (const std::string& name : removed) {
        names.WriteString(name);
    }
    params.WriteStreamByName(deleted, "DEL_FILES");
    params.WriteStreamByName(body, "BODY");
    params.WriteStreamByName(text, "TEXT");
}

// A change only moves the update time. For an added log, number 57 with reference 0 becomes its
// own reference 57, while a reply with reference 40 keeps 40.
void ApplySubmitReply(TTaskLogHead& head, TLogEditMode mode, int32_t logNo, TDateTime lastUp) {
    head.Updated = lastUp;
    if (mode == TLogEditMode::Modify) {
        return;
    }
    head.LogNo = logNo;
    if (head.RefLogNo == 0) {
        head.RefLogNo = logNo;
    }
    head.Created = lastUp;
}

// A send failure is decided first and ignores status. Codes that do not apply to the operation,
// such as -35 for a change, leave the switch and get the general receive error.
TSubmitFailure SubmitFailureOf(bool modify, bool sendFailed, int status, const TLogRequestIds& ids,
    int32_t logNo) {
    const std::string failed = modify ? "Fail Modifing Container Log" : "Fail adding new Container Log";
    if (sendFailed) {
        return { modify ? "Error - Sending Modify Task Log Data" : "Error - Sending New Task Log Data", failed };
    }
    switch (status) {
    case -34:
        return { modify ? "Modify Task Log Error - Not Login" : "Add New Task Log Error - Not Login", "Login Error" };
    case -35:
        if (!modify) {
            return { "Disabled Project #" + std::to_string(ids.PrjNo),
                "The Project is not enabled\nPlease contact the system administrator" };
        }
        break;
    case -41:
        if (modify) {
            return { "The Log is already deleted- LogNo #" + std::to_string(logNo), "The Log is already deleted" };
        }
        return { "The Container is already deleted- TaskNo #" + std::to_string(ids.TaskNo),
            "The Container is already deleted" };
    default:
        break;
    }
    return { modify ? "Error - Receive Modify Task Log Result" : "Error - Receive New Task Log Number", failed };
}

std::string LogSearchText(const QString& plain) {
    QString text = plain;
    // Objects stand in the text as the replacement character; they carry no words.
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    // CR LF is reduced to LF before LF is expanded; otherwise an existing CR LF would end up as CR
    // CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (auto whole = plat::AnsiCodec::FromUnicode(text)) {
        return *whole;
    }
    // One character that does not convert makes the whole conversion fail, so the text is
    // converted again piece by piece and only the failing pieces turn into '?'.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        const auto one = plat::AnsiCodec::FromUnicode(QString(c));
        bytes += one && !one->empty() ? *one : std::string("?");
    }
    return bytes;
}
