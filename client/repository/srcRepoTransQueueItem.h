#pragma once

#include "foundation/Unit_FileDir.h"

#include <atomic>
#include <cstdint>
#include <string>

class TRepoDirInfo;

// What a queue row does.
enum TRepoTransKind : uint8_t {
    rtkMakeServerDir = 0,
    rtkUpload = 1,
    rtkMakeLocalDir = 2,
    rtkDownload = 3,
};

// Where a queue row stands.
enum TRepoTransStatus : uint8_t {
    rtsWaiting = 0,
    rtsPreparing = 1,
    rtsTransferring = 2,
    rtsCancel = 3,
    rtsLocked = 4,
    rtsError = 5,
};

// The data of one queue row. A worker holding the row reads it and changes its status,
// size and progress while the GUI thread paints it, so those are atomic; the rest is set
// before the row is handed out.
class TRepoTransQueueItem {
public:
    // Waiting always takes; any other status leaves a cancelled, locked or failed row as
    // it is, in one step, so a worker's late status never hides the user's cancel.
    // True when the status was set.
    bool SetStatus(uint8_t value);
    uint8_t Status() const { return status_.load(); }
    // A row that a cancel, a lock or a failure has ended.
    static bool IsFinalStatus(uint8_t status) { return status >= rtsCancel; }

    // "\" + root name + "\" + relative path + file name.
    std::string DisplayPath() const;
    bool IsFile() const { return Kind == rtkUpload || Kind == rtkDownload; }

    uint8_t Kind = rtkUpload;
    int32_t RootNo = 0;
    std::string RootName;
    int32_t DirNo = 0; // 0 or less until the server directory exists
    std::string RelPath; // each name followed by "\"
    std::string LocalPath;
    std::string FileName;
    TFileTime FileTime {};
    std::atomic<int32_t> Size { 0 };
    bool Overwrite = false;
    bool ChangeOwner = false;
    std::atomic<int32_t> Transferred { 0 };
    // The system's error number of the last failure, 0 when it gave none; set before the
    // row shows "Error".
    std::atomic<int> Cause { 0 };
    // Found by the prepare step, while the views wait.
    TRepoDirInfo* ServerDir = nullptr;
    TRepoDirInfo* LocalDir = nullptr;
    // Finished: it leaves the list with the other rows finished at the same moment. Set by a
    // worker under the queue's lock, read by the GUI thread under it.
    bool Done = false;
    bool Succeeded = false; // Done by a whole transfer
    // Its directories were found by this run's prepare step: a row queued meanwhile waits
    // for the next run rather than go to a directory it has not got yet.
    bool Prepared = false;

private:
    std::atomic<uint8_t> status_ { rtsWaiting };
};

// The order of two rows by a queue column (0 server path, 1 local path, 2 size, 3 kind
// then overwrite), ascending; a negative result puts a first.
int CompareQueueItems(const TRepoTransQueueItem& a, const TRepoTransQueueItem& b, int column);
// The "Transferring" text of a status; the bar of status 2 and waiting rows have none.
const char* QueueStatusText(uint8_t status);
// The row's "Transferring" text: that of its status, a failure with its cause.
std::string QueueRowStatusText(const TRepoTransQueueItem& row);
// The system's text of an error number, in the code page.
std::string SystemErrorText(int error);
