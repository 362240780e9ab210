// The transfer queue's requests for one row: (7,2) make a server directory, (7,5) upload,
// (7,6) download.
#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepoTransQueue.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/srcClientSock.h"
#include "platform/core/FileTime.h"
#include "platform/core/TransferFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// A local path in a log line: the pane speaks the code page.
std::string LogPath(const std::string& localPath) {
    return LocalNameToRepo(localPath).value_or(PrintableRepoName(localPath));
}

// The file's last-write time and whole size, from one status read.
struct TDiskState {
    bool Exists = false;
    TFileTime Time {};
    int64_t Size = -1;
};

TDiskState ReadDiskState(const std::string& path) {
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {};
    }
    return { true, plat::FileTimeFromTimespec(st.st_mtim).value_or(TFileTime {}), st.st_size };
}

// What a new file gets from the process's mask; read without changing it, since other
// threads create files meanwhile.
mode_t NewFileMode() {
    static const mode_t mode = [] {
        mode_t mask = 022;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Umask:", 0) == 0) {
                mask = static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
            }
        }
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// Sends the thread's request and reads the reply into its reply packet, rewound: the reply's
// status, or the failed send's code (sent stays false then).
int Exchange(TSockThread* thread, bool& sent) {
    TSockClient* client = thread->GetSockClient();
    const int result = client->SendPacket(*thread->GetRequestPacket());
    if (result != 1) {
        return result;
    }
    sent = true;
    TCmdPacket& reply = *thread->GetReplyPacket();
    reply.GetParams().Clear();
    client->ReceivePacket(reply);
    reply.GetParams().Rewind();
    return reply.Status;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

TRepoDirInfo* TRepoTransQueue::MakeServerDirectory(TSockThread* thread, TRepoRootInfo& root,
    const std::string& parentNames, const std::string& parentNumbers, const std::string& name,
    TRepoDirInfo* parent) {
    TSockClient* client = thread->GetSockClient();
    if (client == nullptr || !client->IsConnected()) {
        return nullptr;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(7, 2);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(ui_.GetMainPrjNo(), "PRJNO");
    params.WriteIntegerByName(root.No, "ROOTNO");
    params.WriteStringByName(parentNumbers, "PATH");
    params.WriteStringByName(name, "NAME");
    const std::string where = "[" + root.Name + "] ";
    if (client->SendPacket(request) != 1) {
        ui_.AddLogLine("Cannot add", TRepoLogColour::Red, thread);
        return nullptr;
    }
    TCmdPacket& reply = *thread->GetReplyPacket();
    reply.GetParams().Clear();
    client->ReceivePacket(reply);
    switch (reply.Status) {
    case 1: {
        TStreamData& r = reply.GetParams();
        r.Rewind();
        auto dir = std::make_unique<TRepoDirInfo>();
        dir->Name = name;
        dir->No = r.ReadIntegerByName("NO");
        dir->OwnerNo = r.ReadIntegerByName("UNO");
        dir->OwnerID = r.ReadStringByName("UID");
        dir->Permissions = parent ? parent->Permissions : std::string(NoRepoPermissions);
        dir->RootInfo = &root;
        ui_.AddLogLine("Create New Directory : " + where + parentNames + name + "\\",
            TRepoLogColour::Green, thread);
        return dir.release();
    }
    case -34:
        ui_.AddLogLine("Login Error", TRepoLogColour::Red, thread);
        break;
    case -41:
        ui_.AddLogLine(
            "Directory does not exist (" + parentNames + ")", TRepoLogColour::Red, thread);
        break;
    case -42:
        ui_.AddLogLine("Cannot create directory, it does already exist (" + name
                + ") - please check permissions or reload",
            TRepoLogColour::Red, thread);
        break;
    default:
        ui_.AddLogLine("Cannot add", TRepoLogColour::Red, thread);
        break;
    }
    if (reply.Status < 0 && reply.Status != -34 && reply.Status != -41 && reply.Status != -42) {
        // A broken exchange: the next request must not read its rest.
        thread->Disconnect();
    }
    return nullptr;
}

int TRepoTransQueue::UploadFile(TSockThread* thread, TRepoTransQueueItem& row) {
    row.SetStatus(rtsPreparing);
    const std::string where = "[" + row.RootName + "] " + row.DisplayPath();
    std::string text = "Can not upload file: " + where;
    int result = -1;
    bool sent = false;
    const TDiskState before = ReadDiskState(row.LocalPath);
    if (!before.Exists) {
        text = "File does not exist (" + LogPath(row.LocalPath) + ")";
    } else if (before.Size >= FrameFileLimit) {
        text = "File too big to upload (" + LogPath(row.LocalPath) + ")";
    } else {
        TCmdPacket& request = *thread->GetRequestPacket();
        request.Init(7, 5);
        TStreamData& params = request.GetParams();
        params.WriteIntegerByName(ui_.GetMainPrjNo(), "MAINPRJNO");
        params.WriteIntegerByName(row.RootNo, "ROOTNO");
        params.WriteIntegerByName(row.DirNo, "DIRNO");
        params.WriteBoolByName(row.ChangeOwner, "CHGOWNER");
        params.WriteStringByName(row.RelPath, "PATH");
        // What the disk holds now, not what it held when the row was queued.
        row.FileTime = before.Time;
        const int32_t oldSize = row.Size.exchange(static_cast<int32_t>(before.Size));
        AddTotalBytes(before.Size - oldSize);
        params.WriteStringByName(row.FileName, "NAME");
        params.WriteUInt32ByName(before.Time.low, "UTCL");
        params.WriteUInt32ByName(before.Time.high, "UTCH");
        params.WriteIntegerByName(static_cast<int32_t>(before.Size), "SIZE");
        result = Exchange(thread, sent);
        if (result == 1) {
            row.SetStatus(rtsTransferring);
            bool changed = false;
            // The server must never keep a file that is not the one announced.
            const auto stillSame = [&] {
                const TDiskState now = ReadDiskState(row.LocalPath);
                changed = !now.Exists || now.Size != before.Size || !(now.Time == before.Time);
                return !changed;
            };
            result = thread->GetSockClient()->SendFile(
                row.LocalPath, false, {}, false, nullptr, stillSame);
            if (result == 1) {
                text = (row.Overwrite ? "Upload (Overwrite) : " : "Upload : ") + where;
            } else if (changed) {
                text = "File was changed while it was uploaded (" + LogPath(row.LocalPath) + ")";
            }
        } else if (result == -41) {
            text = "Directory does not exist (" + row.RootName + ":" + row.RelPath + ")";
        }
    }
    return endTransfer(thread, row, result, sent, text, TRepoLogColour::Purple);
}

int TRepoTransQueue::DownloadFile(TSockThread* thread, TRepoTransQueueItem& row) {
    row.SetStatus(rtsPreparing);
    std::string text = "Can not download file : [" + row.RootName + "] " + row.DisplayPath();
    int result = -1;
    bool sent = false;
    int cause = 0;
    const std::string folder = FolderOf(row.LocalPath);
    if (folder.empty() || !FolderExists(folder)) {
        text = "Directory does not exist (" + LogPath(row.LocalPath) + ")";
    } else {
        TCmdPacket& request = *thread->GetRequestPacket();
        request.Init(7, 6);
        TStreamData& params = request.GetParams();
        params.WriteIntegerByName(ui_.GetMainPrjNo(), "PRJNO");
        params.WriteIntegerByName(row.RootNo, "ROOTNO");
        params.WriteIntegerByName(row.DirNo, "DIRNO");
        params.WriteStringByName(row.RelPath, "PATH");
        params.WriteStringByName(row.FileName, "File");
        result = Exchange(thread, sent);
        if (!sent) {
            result = -1;
        } else if (result == 1) {
            TStreamData& r = thread->GetReplyPacket()->GetParams();
            row.FileTime.low = r.ReadUInt32ByName("UTCL");
            row.FileTime.high = r.ReadUInt32ByName("UTCH");
            result = receiveDownload(thread, row, folder, text, cause);
        } else if (result == -41) {
            text = "File does not exist (" + row.RootName + ":" + row.DisplayPath() + ")";
        }
    }
    return endTransfer(thread, row, result, sent, text, TRepoLogColour::Teal, cause);
}

int TRepoTransQueue::endTransfer(TSockThread* thread, TRepoTransQueueItem& row, int result,
    bool sent, const std::string& text, TRepoLogColour done, int cause) {
    if (result == 1) {
        ui_.AddLogLine(text, done, thread);
        return 1;
    }
    if (sent) {
        // A failure after the request went: the connection may be out of step.
        thread->Disconnect();
    }
    row.Cause = cause;
    // A cancelled or locked row has its own line.
    if (row.SetStatus(rtsError)) {
        ui_.AddLogLine(
            cause != 0 ? text + " (" + SystemErrorText(cause) + ")" : text, TRepoLogColour::Red, thread);
    }
    return result;
}

int TRepoTransQueue::receiveDownload(TSockThread* thread, TRepoTransQueueItem& row,
    const std::string& folder, std::string& text, int& cause) {
    auto temp = plat::BeginTransferIn(folder, ".~");
    if (!temp) {
        cause = errno;
        return -1;
    }
    const int fd = temp->Fd();
    // The temporary file is private; the file it becomes is not. A replaced file keeps its
    // own mode.
    struct stat old { };
    const bool replaces = ::stat(row.LocalPath.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    ::fchmod(fd, replaces ? (old.st_mode & 07777) : NewFileMode());
    // A frame shorter than the listing is half a file, never the file: the work events take
    // the frame's size for the row, so the listing's is kept here. A longer one is a file
    // that grew since it was listed.
    const int64_t listed = static_cast<uint32_t>(row.Size.load());
    row.SetStatus(rtsTransferring);
    int result = thread->GetSockClient()->ReceiveFile(
        fd, FrameFileLimit - 1, {}, nullptr, replaces, &cause);
    if (result != trFileError) {
        cause = 0; // a write that failed before the connection did is not the reason
    }
    struct stat st { };
    // Whole, or not at all: every byte read and on disk. A file that takes the place of one
    // the user has is flushed first, so a crash cannot leave it empty where the old one was;
    // a new file loses nothing but a copy the server still holds.
    const off_t written = ::lseek(fd, 0, SEEK_CUR);
    if (result == 1 && written < listed) {
        text += " (" + std::to_string(written) + " of " + std::to_string(listed)
            + " bytes received)";
        result = -1;
    }
    // The server's time goes on before the flush, which then keeps it with the bytes.
    if (const auto time = plat::FileTimeToTimespec(row.FileTime); time && result == 1) {
        const timespec times[2] = { { 0, UTIME_OMIT }, *time };
        ::futimens(fd, times);
    }
    if (result == 1 && replaces && ::fsync(fd) != 0) {
        cause = errno;
        result = -1;
    }
    if (result == 1 && (::fstat(fd, &st) != 0 || st.st_size != written)) {
        result = -1;
    }
    if (result != 1) {
        return result;
    }
    struct stat any { };
    const bool exists = ::lstat(row.LocalPath.c_str(), &any) == 0;
    if (exists && !S_ISREG(any.st_mode)) {
        return -1; // never replace a folder or a link
    }
    // The old file goes to the trash only once the new one is whole; when the trash
    // refuses it, it stays and the row fails.
    if (exists && BackRepoFile && !(MoveToTrash && MoveToTrash(row.LocalPath))) {
        return -1;
    }
    // The old file stays open until the rename is done, so that freeing its blocks (slow
    // with online discard) happens at the close, outside the folder's lock, not inside the
    // rename while every other download into the folder waits. An open takes no lock of the
    // folder, where a second name to unlink later would take it twice more.
    const int held = exists && !BackRepoFile
        ? ::open(row.LocalPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
        : -1;
    const bool placed = temp->Place(row.LocalPath);
    const int placeError = errno;
    if (held >= 0) {
        ::close(held);
    }
    if (!placed) {
        cause = placeError;
        return -1;
    }
    // Some file systems tell of a full disk only here; a new file then goes again, while a
    // replaced one was flushed before it took the old one's place.
    if (!temp->Close()) {
        cause = errno;
        if (!replaces) {
            ::unlink(row.LocalPath.c_str());
        }
        return -1;
    }
    text = (exists ? "Download (Overwrite) : " : "Download : ") + std::string("[") + row.RootName
        + "] " + LogPath(row.LocalPath);
    return 1;
}
