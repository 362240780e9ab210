#include "client/repository/srcRepoTransQueue.h"

#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepoRequest.h"
#include "client/repository/srcRepoSubRecords.h"
#include "client/shell/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"

#include <algorithm>

namespace {

std::string RootName(const TRepoDirInfo& dir) {
    return dir.RootInfo ? dir.RootInfo->Name : std::string();
}

} // namespace

bool TRepoTransQueue::LoadServerFiles(
    TSockThread* thread, TRepoDirInfo& dir, const std::string& namesPath) {
    TSockClient* client = thread->GetSockClient();
    if (!client || !client->IsConnected()) {
        return false;
    }
    if (!HasAnyRepoPermission(dir.Permissions)) {
        dir.SetStale(false);
        return true;
    }
    const int32_t prjNo = ui_.GetMainPrjNo();
    TStreamData& params = NewRepoRequest(thread, 4, prjNo);
    params.WriteIntegerByName(dir.RootInfo ? dir.RootInfo->No : 0, "ROOTNO");
    params.WriteIntegerByName(dir.No, "DIRNO");
    params.WriteStringByName(namesPath, "PATH");
    if (!RepoExchange(thread,
            { "SUB_REPO_GET_REPO_FILES", "Receive Repository Files Prj#" + std::to_string(prjNo),
                "Receive Repository Files : " + namesPath, "Get Repository Files Fail" })) {
        return false;
    }
    ReadServerFiles(dir, thread->GetReplyPacket()->GetParams());
    ui_.AddLogLine("Load Directory File List : [" + RootName(dir) + "] " + namesPath,
        TRepoLogColour::Black, thread);
    return true;
}

void TRepoTransQueue::ReadServerFiles(TRepoDirInfo& dir, TStreamData& reply) {
    TRepoFileList& list = dir.GetFileList();
    list.Clear();
    reply.Rewind();
    dir.LoadTime = reply.ReadDateTimeByName("DATE");
    ReadRepoSubRecords<TRepoFilePrefix>(reply, reply.ReadIntegerByName("PREFIX_CNT"),
        [&](std::unique_ptr<TRepoFilePrefix> p) { list.AddPrefix(std::move(p)); });
    list.SortPrefixes(ui_.Login().Identity.UserNo);
    ReadRepoSubRecords<TRepoFileInfo>(
        reply, reply.ReadIntegerByName("FILE_CNT"), [&](std::unique_ptr<TRepoFileInfo> f) {
            if (!IsAcceptedRepoName(f->Name)) {
                // Kept to show the server's list; it never meets a local file.
                const std::string line = "Refused name from server : [" + RootName(dir) + "] "
                    + PrintableRepoName(f->Name);
                WriteLog(line, 3);
                ui_.AddLogLine(line, TRepoLogColour::Red);
            }
            list.AddFile(std::move(f));
        });
    dir.Stale = false;
}

std::future<std::vector<TFolderFile>> TRepoTransQueue::StartLocalListing(
    const TRepoDirInfo& dir, const std::string& namesPath) {
    const auto folder = RepoLocalFolder(dir.RootInfo ? dir.RootInfo->LocalHome : std::string(), namesPath);
    if (!folder) {
        return {};
    }
    return std::async(std::launch::async, [folder = *folder] { return ListFolderFiles(folder); });
}

bool TRepoTransQueue::ReadLocalFiles(TRepoDirInfo& dir, const std::string& namesPath,
    std::future<std::vector<TFolderFile>> listing) {
    TRepoFileList& list = dir.GetFileList();
    list.ClearFiles();
    list.ClearPrefixes();
    const std::string home = dir.RootInfo ? dir.RootInfo->LocalHome : std::string();
    const auto folder = RepoLocalFolder(home, namesPath);
    if (!folder || !FolderExists(*folder)) {
        return false;
    }
    dir.CopyPrefixesFromTwin();
    // The listing thread never waits on this one, so taking its result cannot hang.
    const std::vector<TFolderFile> entries
        = listing.valid() ? listing.get() : ListFolderFiles(*folder);
    for (const TFolderFile& entry : entries) {
        const auto name = FileSystemNameToRepo(entry.Name);
        // Leftovers of an interrupted download stay out: an upload would send them.
        if (!name || IsRepoStateFileName(*name) || IsRepoTempFileName(*name)) {
            continue;
        }
        auto file = std::make_unique<TRepoFileInfo>();
        file->Name = *name;
        if (entry.HasTime) {
            file->FileTimeLow = entry.WriteTime.low;
            file->FileTimeHigh = entry.WriteTime.high;
        }
        file->Size = static_cast<int32_t>(static_cast<uint32_t>(std::max<int64_t>(entry.Size, 0)));
        list.AddFile(std::move(file));
    }
    return true;
}
