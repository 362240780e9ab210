// Repository replies and the presets file from outside: the root list with its presets
// (7,15), the directory tree (7,1) read below a root with its pairing, and a directory
// listing (7,4), the directory-change check (7,22) applied to a tree, and a history page
// (7,26); the first byte picks which, the rest is the record.
#include "client/repository/srcRepoHistory.h"
#include "client/repository/srcRepoRootLock.h"
#include "client/repository/srcRepoTransQueue.h"
#include "client/repository/srcRepository.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    TStreamData record;
    record.Stream().SetBytes(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    TRepoLogin login;
    login.Identity.UserNo = 8;
    login.UserID = "bob";
    // The state folder is made once: no input decides where anything is written.
    static const std::string state = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "fuzz_repo_XXXXXX").string();
        return ::mkdtemp(folder.data()) ? folder : std::filesystem::temp_directory_path().string();
    }();
    TRepoProcess process(login, state, TSvrInfo { "127.0.0.1", 1 }, 1);
    TRepoUIProc& ui = *process.RepoUI;
    switch (data[0] % 6) {
    case 0: {
        TRepoFilters presets;
        presets.LoadFromStream(record);
        TStreamData out;
        presets.SaveToStream(out);
        break;
    }
    case 1:
        process.ReadRootList(record);
        break;
    case 2: {
        auto root = std::make_unique<TRepoRootInfo>();
        root->Name = "Docs";
        root->LocalHome = "/nonexistent/home/";
        ui.AddRoot(std::move(root));
        TRepoDirNode* server = ui.FullTree(false).FirstRoot();
        ui.ReadDirectoryTree(record, server, nullptr);
        ui.PruneServerTree();
        ui.PairSubtree(server, false);
        for (TRepoDirNode* n = server; n; n = NextNodeInTreeOrder(n)) {
            TRepoUIProc::GetNamesPath(n);
            TRepoUIProc::GetLocalFolder(n);
        }
        break;
    }
    case 4: {
        auto root = std::make_unique<TRepoRootInfo>();
        root->No = 1;
        root->Name = "Docs";
        ui.AddRoot(std::move(root));
        TRepoDirNode* server = ui.FullTree(false).FirstRoot();
        auto dir = std::make_unique<TRepoDirInfo>();
        dir->No = 101;
        dir->RootInfo = server->Record()->RootInfo;
        TRepoDirNode* child = ui.AddFullNode(false, server, std::move(dir));
        for (TRepoDirNode* n : { server, child }) {
            n->Record()->GetFileList();
            n->Record()->Stale = false;
        }
        FlagChangedDirectories(ui, ReadDirChanges(record));
        break;
    }
    case 5: {
        std::vector<TRepoHistoryRow> rows;
        ReadHistoryReply(record, rows);
        for (const TRepoHistoryRow& row : rows) {
            RepoHistoryCaption(row.Action);
            RepoHistoryTime(row.Time);
        }
        break;
    }
    default: {
        TRepoDirInfo dir;
        process.Queue->ReadServerFiles(dir, record, "Fuzz\\");
        TRepoDirInfo local;
        TRepoUIProc::PairFileLists(&dir, &local);
        break;
    }
    }
    return 0;
}
