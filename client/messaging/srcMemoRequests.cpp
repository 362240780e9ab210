#include "client/messaging/srcMemoRequests.h"

#include "client/messaging/srcMemoText.h"
#include "client/session/srcSessionExchange.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/srcClientSock.h"

#include <QObject>
#include <QPointer>

TMemoLink::TMemoLink(TSockThread* thread)
    : thread_(thread)
    , connection_(*thread->GetSockClient())
    , request_(*thread->GetRequestPacket())
    , reply_(*thread->GetReplyPacket()) { }

TMemoLink::TMemoLink(TSockClient& session, TCmdPacket& packet)
    : thread_(nullptr)
    , connection_(session)
    , request_(packet)
    , reply_(packet) { }

bool TMemoLink::Exchange(const TRequestTexts& texts) const {
    return thread_ != nullptr
        ? WorkerExchange(thread_, texts)
        : SessionExchange(connection_, request_, texts) == TRequestEnd::Answered;
}

TRequestTexts MemoRequestTexts(const std::string& sendError, const std::string& notLogin,
    const std::string& receiveError, const std::string& failure) {
    TRequestTexts texts;
    texts.SendLine = sendError;
    texts.FailText = failure;
    texts.StatusFailure = OwnStatusLines(notLogin, receiveError, failure);
    return texts;
}

TRequestTexts MemoListTexts(bool callerShowsBox) {
    const std::string line = "Fail Get My Memo List";
    TRequestTexts texts;
    texts.QuietSend = true;
    texts.StatusFailure = OwnStatusLines(line, line, callerShowsBox ? "" : "Login Error");
    return texts;
}

TMemoTextReply FetchMemoText(const TMemoLink& link, int32_t memoNo) {
    TMemoTextReply reply;
    if (!link.Connection().IsConnected()) {
        return reply;
    }
    link.Request().Init(9, 3);
    link.Request().GetParams().WriteIntegerByName(memoNo, "NO");
    if (!link.Exchange(MemoRequestTexts("Sending Error - Load Memo Text Error",
            "Load Memo Text Error - Not Login", "Receive Error - Load Memo Text Error",
            "Fail loading memo text"))) {
        return reply;
    }
    TStreamData& params = link.Reply().GetParams();
    reply.Date = params.ReadDateTimeByName("DATE", 0);
    plat::MemoryStream text;
    params.ReadStreamByName(text, "TEXT");
    reply.Text = MemoLinesToText(text.Bytes());
    reply.Ok = true;
    return reply;
}

bool SendMemoSave(const TMemoLink& link, TMemoSaveRequest& save) {
    const bool add = save.IsNew;
    link.Request().Init(9, add ? 1 : 4);
    TStreamData& params = link.Request().GetParams();
    save.Memo->WriteToStream(params);
    plat::MemoryStream content(MemoTextToLines(save.Text));
    params.WriteStreamByName(content, "CONTENT");
    if (!link.Exchange(
            MemoRequestTexts(add ? "Error - Sending New Memo" : "Error - Sending Modify Memo",
                add ? "Add New Memo Error - Not Login" : "Modify Memo Error - Not Login",
                add ? "Error - Receive New Memo Number" : "Error - Receive New Memo Date",
                add ? "Fail adding new memo" : "Fail modifying memo"))) {
        return false;
    }
    TStreamData& reply = link.Reply().GetParams();
    if (add) {
        save.Memo->MemoNo = reply.ReadIntegerByName("NO", 0);
        save.Memo->Order = reply.ReadIntegerByName("ORDNO", 0);
    }
    save.Memo->Date = reply.ReadDateTimeByName("DATE", 0);
    const TSockClient& connection = link.Connection();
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
