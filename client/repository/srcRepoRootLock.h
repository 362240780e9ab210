#pragma once

#include "client/repository/srcRepoClientData.h"

#include <cstdint>
#include <string>
#include <vector>

class TRepoDirTree;
class TRepoUIProc;
class TSockThread;
class TStreamData;

// What a lock change does to one project window.
enum class TLockChange {
    Ignore, // another project, a root not in the tree, or the state it already has
    Repaint, // only the root's icon changes
    CloseRoot, // a user who is not an administrator loses the open root
};
TLockChange LockChangeKind(
    bool sameProject, const TRepoRootInfo* root, bool locked, bool administrator);
// "Locked Repository : [name]" or "Unlocked Repository : [name]".
std::string LockChangeLine(const std::string& rootName, bool locked);

// One second of the change check's counter while the Repository tab is active.
struct TDirCheckTickState {
    bool Enabled = true; // "CHK_REPO_DIR"
    int Interval = 300; // "CHK_REPO_DIR_TIME", seconds
    bool WindowVisible = true;
    bool Busy = false;
    bool QueueRunning = false;
    bool CheckRunning = false;
};
struct TDirCheckTick {
    int TickCount = 0;
    bool Launch = false;
};
TDirCheckTick DirChangeCheckStep(int tickCount, const TDirCheckTickState& state);

// A directory the check asks about: taken on the GUI thread before the check starts, so
// the worker never walks a tree that may change under it.
struct TDirCheckEntry {
    int32_t RootNo = 0;
    int32_t DirNo = 0;
    TDateTime LoadTime = 0;
};
struct TDirCheckRequest {
    std::vector<TDirCheckEntry> Entries;
    std::string Roots; // "1,3"
    std::string Dirs; // "0,101,7"
    TDateTime Last = 0; // the earliest load time
    bool Empty() const { return Entries.empty(); }
};
// Every server directory, in tree order, whose file list is loaded and not stale.
TDirCheckRequest CollectCheckDirectories(const TRepoDirTree& serverTree);

struct TDirChange {
    int32_t RootNo = 0;
    int32_t DirNo = 0;
    TDateTime ChangeTime = 0;
};
// The groups of a (7,22) reply; a count beyond what the reply holds ends the run.
std::vector<TDirChange> ReadDirChanges(TStreamData& reply);
// Marks as stale each directory of that root and number loaded before the change; found by
// number in the tree as it is now. The number of directories marked.
int FlagChangedDirectories(TRepoUIProc& ui, const std::vector<TDirChange>& changes);

// Worker: (7,22) for the collected directories. Failures go to the program log only.
bool CheckDirectoryChangesJob(TSockThread* thread, int32_t mainPrjNo,
    const TDirCheckRequest& request, std::vector<TDirChange>& changes);
// Worker: (7,24) with the wanted state; the failure boxes come through the thread.
bool SetRootLockedJob(TSockThread* thread, int32_t mainPrjNo, const TRepoRootInfo& root,
    bool locked);
