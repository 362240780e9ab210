#include "client/tasks/srcCtrl.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

constexpr uint16_t CmdClient = 3;
constexpr uint16_t SubCliGetProjSvc = 21;

} // namespace

void TfrmCtrl::LookupProjectServer(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TSvrInfo server;
    if (RequestProjectServer(thread, server)) {
        thread->SyncMethod([this, &server] { ProjectServer = server; });
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

bool TfrmCtrl::RequestProjectServer(TSockThread* thread, TSvrInfo& server) {
    TSockClient& client = *thread->GetSockClient();
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdClient, SubCliGetProjSvc);
    request.GetParams().WriteBoolByName(false, "PRJ_VIEW");
    // A lookup the user cancelled is not reported as a failure.
    if (client.SendPacket(request) != 1) {
        if (!thread->Terminated()) {
            WriteLog("Error - Send SUB_CLI_GET_PROJ_SVC", 3);
            SyncMessageBox("Fail preparing", CaptionError, MB_ICONSTOP, thread);
        }
        return false;
    }
    TCmdPacket& reply = *thread->GetReplyPacket();
    client.ReceivePacket(reply);
    if (reply.Status != 1) {
        if (!thread->Terminated()) {
            ReportReplyFailure(thread, reply.Status, "GET_PRJ_SERVER ", "Fail preparing");
        }
        return false;
    }
    TStreamData& params = reply.GetParams();
    params.Rewind();
    server.Host = params.ReadStringByName("PRJ_SVR_ADDR");
    server.Port = params.ReadIntegerByName("PRJ_SVR_PORT");
    return true;
}

bool TfrmCtrl::RefreshClassFile(TSockThread* thread) {
    TSockClient& client = *thread->GetSockClient();
    const std::string host = client.GetHost();
    const int port = client.GetPort();
    TSvrInfo main = ClientConfig ? ClientConfig->Server : TSvrInfo {};
    if (TSockClient* connection = MainConnection()) {
        main = { connection->GetHost(), connection->GetPort() };
    }
    const std::string path = ClientConfig ? ClientConfig->GetClassIDFile() : std::string();
    bool done = false;
    client.SetHost(main.Host);
    client.SetPort(main.Port);
    if (!path.empty() && ConnectWorker(thread)) {
        TCmdPacket& packet = *thread->GetRequestPacket();
        TTaskClassIDFile::Download(path, client, packet);
        done = packet.Status == 1;
        thread->Disconnect();
        if (ClassFile.FileChanged(path)) {
            thread->SyncMethod([this] { ReloadClassList(); });
        }
    }
    client.SetHost(host);
    client.SetPort(port);
    return done;
}

void TfrmCtrl::ReloadClassList() {
    if (ClientConfig) {
        ClassFile.LoadFromFile(ClientConfig->GetClassIDFile());
    }
    const QString chosen
        = cbTaskClassID->currentIndex() > 0 ? cbTaskClassID->currentText() : QString();
    const QSignalBlocker quiet(cbTaskClassID);
    ClassFile.FillComboBox(*cbTaskClassID, false, true);
    const int index = chosen.isEmpty() ? 0 : cbTaskClassID->findText(chosen);
    cbTaskClassID->setCurrentIndex(index > 0 ? index : 0);
}
