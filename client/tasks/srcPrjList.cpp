#include "client/tasks/srcPrjList.h"

#include "client/shell/srcClientConfig.h"
#include "foundation/Unit_FileDir.h"

void WriteProjectListRequest(TStreamData& params, TDateTime delDate, int32_t page, uint16_t rows) {
    params.WriteDateTimeByName(delDate, "DEL_DATE");
    params.WriteIntegerByName(page, "PAGE");
    params.WriteWordByName(rows, "ROWS");
}

bool ReadProjectListReply(TStreamData& reply, TProjectListReply& out) {
    reply.Rewind();
    out = TProjectListReply();
    out.Total = reply.ReadIntegerByName("TOTAL");
    const int32_t rows = reply.ReadIntegerByName("ROWS");
    if (rows < 0) {
        return false;
    }
    // The rows follow "ROWS" untagged; each is a record of its own.
    ReadCountedEntries(
        reply, rows,
        [&reply] {
            auto item = std::make_unique<TPrjListItem>();
            TStreamData record;
            if (reply.ReadStream(record.Stream())) {
                item->ReadFromStream(record);
            }
            return item;
        },
        [&out](std::unique_ptr<TPrjListItem> item) { out.Items.push_back(std::move(item)); });
    if (static_cast<int32_t>(out.Items.size()) != rows) {
        return false;
    }
    TStreamData deleted;
    if (!reply.ReadStreamByName(deleted.Stream(), "DELETED")) {
        return true;
    }
    out.DelDate = deleted.ReadDateTimeByName("DEL_DATE");
    const int32_t count = deleted.ReadIntegerByName("CNT");
    if (count < 0) {
        return false;
    }
    ReadCountedEntries(
        deleted, count,
        [&deleted] {
            const int32_t prjNo = deleted.ReadInteger();
            const int32_t mainPrjNo = deleted.ReadInteger();
            return std::pair(prjNo, mainPrjNo);
        },
        [&out](std::pair<int32_t, int32_t> pair) { out.Deleted.push_back(pair); });
    return static_cast<int32_t>(out.Deleted.size()) == count;
}

int FindProjectMoveTarget(const std::vector<const TPrjData*>& rows, int index, bool up) {
    const int count = static_cast<int>(rows.size());
    if (index < 0 || index >= count) {
        return -1;
    }
    const TPrjData& source = *rows[static_cast<std::size_t>(index)];
    const int step = up ? -1 : 1;
    if (source.IsSubProject()) {
        const int beside = index + step;
        if (beside < 0 || beside >= count) {
            return -1;
        }
        const TPrjData& row = *rows[static_cast<std::size_t>(beside)];
        return row.IsSubProject() && row.MainPrjNo == source.MainPrjNo ? beside : -1;
    }
    for (int i = index + step; i >= 0 && i < count; i += step) {
        if (!rows[static_cast<std::size_t>(i)]->IsSubProject()) {
            return i;
        }
    }
    return -1;
}

bool IsSameProjectLevel(const TPrjData& source, const TPrjData& target) {
    if (!source.IsSubProject()) {
        return !target.IsSubProject();
    }
    return target.IsSubProject() && target.MainPrjNo == source.MainPrjNo;
}

bool WriteMoveProjectRequest(TStreamData& params, const TPrjData& source, const TPrjData& target) {
    if (source.PrjOrder == target.PrjOrder && source.SubPrjOrder == target.SubPrjOrder) {
        return false;
    }
    const bool child = source.IsSubProject();
    params.WriteBoolByName(child, "CHILD");
    params.WriteIntegerByName(source.PrjNo, "SRC_NO");
    params.WriteIntegerByName(source.MainPrjNo, "SRC_PNO");
    params.WriteIntegerByName(child ? source.SubPrjOrder : source.PrjOrder, "SRC_ORD");
    params.WriteIntegerByName(child ? target.SubPrjOrder : target.PrjOrder, "TAR_ORD");
    return true;
}

TDeletedProjectPaths DeletedProjectPaths(
    const TClientConfig& config, int32_t prjNo, int32_t mainPrjNo) {
    TDeletedProjectPaths paths;
    if (prjNo == mainPrjNo) {
        const std::string folder = config.GetProjectFolder(prjNo, mainPrjNo);
        if (!folder.empty()) {
            paths.Folders.push_back(folder);
        }
        return paths;
    }
    const std::string file = config.GetOpenedTasksFile(prjNo, mainPrjNo);
    if (!file.empty()) {
        paths.Files.push_back(file);
    }
    const std::string folder = config.GetCacheFolder(prjNo, mainPrjNo, 'T', -1, 0);
    if (!folder.empty()) {
        paths.Folders.push_back(folder);
    }
    return paths;
}

std::string DeletedDateFile(const TClientConfig& config) {
    const std::string folder = config.GetPrjFolder();
    return folder.empty() ? std::string() : folder + "DeletedDate.dat";
}

TDateTime ReadProjectsDeletedDate(const TClientConfig& config) {
    const std::string path = DeletedDateFile(config);
    if (path.empty()) {
        return 0;
    }
    TStreamData record;
    record.LoadFromFile(path);
    return record.ReadDateTime();
}

bool WriteProjectsDeletedDate(const TClientConfig& config, TDateTime date) {
    const std::string path = DeletedDateFile(config);
    if (path.empty() || !ForceFolders(config.GetPrjFolder())) {
        return false;
    }
    TStreamData record;
    record.WriteDateTime(date);
    return record.SaveToFile(path);
}
