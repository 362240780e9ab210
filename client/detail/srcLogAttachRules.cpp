/*
 * Holds the rules for attachment names, sizes and duplicates, and the record layouts that carry
 * attachment requests and download runs. The checks work on plain values and keep no state between
 * calls. The Write functions fill a caller's stream with named fields followed, where needed, by
 * lists, and ReadAttachRun takes back what WriteAttachRun wrote.
 */
#include "client/detail/srcLogAttachRules.h"

#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Utils.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/SafePathComponent.h"

#include <QString>

#include <cstdio>

std::optional<std::string> AttachmentLocalName(std::string_view wireName) {
    // The name is converted from wire text before the check, so the check sees the same text that
    // later becomes part of a path.
    const std::string local = plat::AnsiCodec::ToUnicode(std::string(wireName)).toStdString();
    if (!plat::IsSafePathComponent(local)) {
        return std::nullopt;
    }
    return local;
}

bool IsCurrentCopy(const std::string& path, int64_t size, int32_t dosDate) {
    // Both must match exactly. DownloadFile stamps a finished file with the server's date, which
    // is what makes a fresh copy pass here.
    return GetFileSize64(path) == size && GetFileAge(path) == dosDate;
}

std::optional<std::string> AttachSizeError(int64_t total) {
    // The limit itself is allowed: 1073741824 bytes pass, 1073741825 give the text.
    if (total <= kAttachSizeLimit) {
        return std::nullopt;
    }
    return "Size(" + FormatByteSize(total) + ") have to be less " + FormatByteSize(kAttachSizeLimit);
}

// Returns row numbers in ascending order, each at most once because of the break. Rows "A.txt",
// "b.txt" and "c.txt" with drops "C.TXT" and "a.txt" give 0 and 2.
std::vector<int> DuplicateRows(const std::vector<std::string>& rowNames, const std::vector<std::string>& dropNames) {
    std::vector<int> rows;
    for (size_t i = 0; i < rowNames.size(); ++i) {
        const QString row = plat::AnsiCodec::ToUnicode(rowNames[i]);
        for (const std::string& name : dropNames) {
            if (row.compare(plat::AnsiCodec::ToUnicode(name), Qt::CaseInsensitive) == 0) {
                rows.push_back(static_cast<int>(i));
                break;
            }
        }
    }
    return rows;
}

namespace {
// The caller passes the task and log keys because the change request spells them with an
// underscore and the other requests do not.
void WriteTarget(TStreamData& params, const TAttachTarget& t, const char* taskKey, const char* logKey) {
    params.WriteIntegerByName(t.PrjNo, "PRJNO");
    params.WriteIntegerByName(t.MainPrjNo, "PARENT");
    params.WriteIntegerByName(t.TaskNo, taskKey);
    params.WriteIntegerByName(t.LogNo, logKey);
}
} // namespace

void WriteAttachChangeParams(TStreamData& params, const TAttachTarget& target,
    const std::vector<TNewAttachFile>& files, const std::vector<std::string>& deleted) {
    WriteTarget(params, target, "TASK_NO", "LOG_NO");
    TFiles list;
    for (const TNewAttachFile& f : files) {
        // The server's field is 32 bits; the limit keeps every size below 2 GiB.
        list.Add(f.Name, static_cast<int32_t>(f.Size), f.Date);
    }
    TStreamData added;
    list.WriteToStream(added);
    params.WriteStreamByName(added.Stream(), "NEW_FILES");
    TStreamData gone;
    // The names that follow have no keys, so the count goes ahead of them.
    gone.WriteIntegerByName(static_cast<int32_t>(deleted.size()), "CNT");
    for (const std::string& name : deleted) {
        gone.WriteString(name);
    }
    params.WriteStreamByName(gone.Stream(), "DEL_FILES");
}

void WriteAttachListParams(TStreamData& params, const TAttachTarget& target) {
    WriteTarget(params, target, "TASKNO", "LOGNO");
}

void WriteGetLogFileParams(TStreamData& params, const TAttachTarget& target, std::string_view name) {
    WriteTarget(params, target, "TASKNO", "LOGNO");
    params.WriteStringByName(name, "FILE");
}

void WriteAttachRun(TStreamData& record, const TAttachRun& run) {
    record.WriteBoolByName(run.Confirm, "CONFIRM");
    record.WriteIntegerByName(run.Target.PrjNo, "PRJNO");
    record.WriteIntegerByName(run.Target.MainPrjNo, "PNO");
    record.WriteIntegerByName(run.Target.TaskNo, "TASKNO");
    record.WriteIntegerByName(run.Target.LogNo, "LOGNO");
    record.WriteIntegerByName(run.Selected, "SEL_CNT");
    record.WriteIntegerByName(static_cast<int32_t>(run.Names.size()), "CNT");
    for (const std::string& name : run.Names) {
        record.WriteString(name);
    }
    // Last and long: a folder path may pass 255 bytes, and the record never leaves the program.
    record.WriteLongString(run.Path);
}

// Mirrors WriteAttachRun: the names and the path have no keys and must be read in the order they
// were written.
TAttachRun ReadAttachRun(TStreamData& record) {
    TAttachRun run;
    record.Rewind();
    run.Confirm = record.ReadBoolByName("CONFIRM");
    run.Target.PrjNo = record.ReadIntegerByName("PRJNO");
    run.Target.MainPrjNo = record.ReadIntegerByName("PNO");
    run.Target.TaskNo = record.ReadIntegerByName("TASKNO");
    run.Target.LogNo = record.ReadIntegerByName("LOGNO");
    run.Selected = record.ReadIntegerByName("SEL_CNT");
    const int32_t count = record.ReadIntegerByName("CNT");
    // The end check stops the loop when the count promises more names than the record holds.
    for (int32_t i = 0; i < count && !record.AtEnd(); ++i) {
        run.Names.push_back(record.ReadString());
    }
    run.Path = record.ReadLongString();
    return run;
}
