#include "client/messaging/srcMemoRequests.h"

#include "client/messaging/srcMemoText.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"

#include <QObject>
#include <QPointer>

namespace {

void Report(const std::string& logLine, const std::string& text, TSyncThread* thread) {
    // A run the user cancelled ends quietly: its broken connection is no failure to report.
    if (thread != nullptr && thread->Terminated()) {
        return;
    }
    WriteLog(logLine, LogError);
    SyncMessageBox(text, CaptionError, MB_ICONSTOP, thread);
}

} // namespace

bool SendMemoRequest(TSockClient& client, TCmdPacket& packet, const std::string& sendError,
    const std::string& failure, TSyncThread* thread) {
    if (client.SendPacket(packet) == trOk) {
        return true;
    }
    Report(sendError, failure, thread);
    return false;
}

bool ReceiveMemoReply(TSockClient& client, TCmdPacket& packet, const std::string& notLogin,
    const std::string& receiveError, const std::string& failure, TSyncThread* thread) {
    const bool received = client.ReceivePacket(packet) == trOk;
    if (received && packet.Status == 1) {
        return true;
    }
    if (received && packet.Status == -34) {
        Report(notLogin, "Login Error", thread);
    } else {
        Report(receiveError, failure, thread);
    }
    return false;
}

TMemoTextReply FetchMemoText(
    TSockClient& connection, TCmdPacket& packet, int32_t memoNo, TSyncThread* thread) {
    TMemoTextReply reply;
    if (!connection.IsConnected()) {
        return reply;
    }
    packet.Init(9, 3);
    packet.GetParams().WriteIntegerByName(memoNo, "NO");
    const std::string failure = "Fail loading memo text";
    if (!SendMemoRequest(connection, packet, "Sending Error - Load Memo Text Error", failure, thread)
        || !ReceiveMemoReply(connection, packet, "Load Memo Text Error - Not Login",
            "Receive Error - Load Memo Text Error", failure, thread)) {
        return reply;
    }
    TStreamData& params = packet.GetParams();
    reply.Date = params.ReadDateTimeByName("DATE", 0);
    plat::MemoryStream text;
    params.ReadStreamByName(text, "TEXT");
    reply.Text = MemoLinesToText(text.Bytes());
    reply.Ok = true;
    return reply;
}

bool SendMemoSave(TSockClient& connection, TCmdPacket& packet, TMemoSaveRequest& save,
    TSyncThread* thread) {
    const bool add = save.IsNew;
    const std::string failure = add ? "Fail adding new memo" : "Fail modifying memo";
    packet.Init(9, add ? 1 : 4);
    TStreamData& params = packet.GetParams();
    save.Memo->WriteToStream(params);
    plat::MemoryStream content(MemoTextToLines(save.Text));
    params.WriteStreamByName(content, "CONTENT");
    if (!SendMemoRequest(connection, packet,
            add ? "Error - Sending New Memo" : "Error - Sending Modify Memo", failure, thread)
        || !ReceiveMemoReply(connection, packet,
            add ? "Add New Memo Error - Not Login" : "Modify Memo Error - Not Login",
            add ? "Error - Receive New Memo Number" : "Error - Receive New Memo Date", failure,
            thread)) {
        return false;
    }
    TStreamData& reply = packet.GetParams();
    if (add) {
        save.Memo->MemoNo = reply.ReadIntegerByName("NO", 0);
        save.Memo->Order = reply.ReadIntegerByName("ORDNO", 0);
    }
    save.Memo->Date = reply.ReadDateTimeByName("DATE", 0);
    SaveMemoText(save.Folder, *save.Memo, save.Text, connection.UserID, connection.UserNo);
    return true;
}

bool StartMemoJob(QObject* owner, const std::string& caption,
    std::function<bool(TSockThread* thread)> work, std::function<void()> before,
    std::function<void(bool done)> after) {
    TSockClient* main = MainConnection();
    if (main == nullptr) {
        return false;
    }
    QPointer<QObject> guard(owner);
    StartTransferOnMain(
        *main, caption, nullptr,
        [work = std::move(work)](TSockThread* thread) {
            TTransThread::SetResult(thread, TTransThread::resFailed);
            if (!ConnectWorker(thread)) {
                return;
            }
            if (work(thread)) {
                TTransThread::SetResult(thread, TTransThread::resDone);
            }
            thread->Disconnect();
        },
        [guard, before = std::move(before)](TSockThread*) {
            if (guard && before) {
                before();
            }
        },
        [guard, after = std::move(after)](TSockThread* thread) {
            if (guard && after) {
                after(TTransThread::GetResult(thread) == TTransThread::resDone);
            }
        });
    return true;
}
