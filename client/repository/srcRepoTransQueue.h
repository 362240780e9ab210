#pragma once

#include "client/repository/srcRepoUI.h"
#include "foundation/Unit_FileDir.h"

#include <future>
#include <string>
#include <vector>

class TSockThread;
class TStreamData;

// The transfer queue of the Repository tab. Here: the file listings of both sides, which
// the queue's directory jobs and the tab's selection share.
class TRepoTransQueue {
public:
    explicit TRepoTransQueue(TRepoUIProc& ui)
        : ui_(ui) { }

    // (7,4) on the thread's connection into the directory's file list. A directory without
    // any of CD..CR is not asked for: its files are dropped.
    bool LoadServerFiles(TSockThread* thread, TRepoDirInfo& dir, const std::string& namesPath);
    // Prefixes (own and longer first) and files of a (7,4) reply; no longer stale.
    void ReadServerFiles(TRepoDirInfo& dir, TStreamData& reply);
    // The plain files of the directory's local folder, after linked copies of its server
    // twin's prefixes. State files and our temporary files are left out. A listing started
    // beforehand is taken instead of reading the folder again.
    bool ReadLocalFiles(TRepoDirInfo& dir, const std::string& namesPath,
        std::future<std::vector<TFolderFile>> listing = {});
    // Reads the folder's entries on a thread of its own, for a ReadLocalFiles to come.
    static std::future<std::vector<TFolderFile>> StartLocalListing(
        const TRepoDirInfo& dir, const std::string& namesPath);

private:
    TRepoUIProc& ui_;
};
