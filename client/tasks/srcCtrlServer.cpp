#include "client/tasks/srcCtrl.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcWorkerExchange.h"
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
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdClient, SubCliGetProjSvc);
    request.GetParams().WriteBoolByName(false, "PRJ_VIEW");
    TRequestTexts texts { "SUB_CLI_GET_PROJ_SVC", {}, "GET_PRJ_SERVER ", "Fail preparing" };
    texts.SendLine = "Error - Send SUB_CLI_GET_PROJ_SVC";
    if (!WorkerExchange(thread, texts)) {
        return false;
    }
    TStreamData& params = thread->GetReplyPacket()->GetParams();
    server.Host = params.ReadStringByName("PRJ_SVR_ADDR");
    server.Port = params.ReadIntegerByName("PRJ_SVR_PORT");
    return true;
}

TfrmCtrl::TProjectServers TfrmCtrl::RequestServersOfProject(TSockThread* thread, int32_t prjNo) {
    TProjectServers servers;
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdClient, SubCliGetProjSvc);
    request.GetParams().WriteBoolByName(true, "PRJ_VIEW");
    request.GetParams().WriteIntegerByName(prjNo, "PRJNO");
    TCmdPacket& reply = *thread->GetReplyPacket();
    const std::string detail = " - Prj #" + std::to_string(prjNo);
    if (WorkerExchange(thread,
            { "SUB_CLI_GET_PROJ_SVC", detail, "GET_PRJ_SERVER" + detail, "Fail preparing" })) {
        TStreamData& params = reply.GetParams();
        servers.Enabled = params.ReadBoolByName("ENABLED");
        if (servers.Enabled) {
            servers.MainPrjNo = params.ReadIntegerByName("PNO");
            servers.Project.Host = params.ReadStringByName("PRJ_SVR_ADDR");
            servers.Project.Port = params.ReadIntegerByName("PRJ_SVR_PORT");
            servers.Repository.Host = params.ReadStringByName("REPO_SVR_ADDR");
            servers.Repository.Port = params.ReadIntegerByName("REPO_SVR_PORT");
        }
    }
    return servers;
}

TSvrInfo TfrmCtrl::MainServer() {
    if (TSockClient* connection = MainConnection()) {
        return { connection->GetHost(), connection->GetPort() };
    }
    return ClientConfig ? ClientConfig->Server : TSvrInfo {};
}

std::vector<std::pair<int32_t, TfrmCtrl::TProjectServers>> TfrmCtrl::LookUpProjectServers(
    TSockThread* thread, const std::vector<int32_t>& prjNos) {
    std::vector<std::pair<int32_t, TProjectServers>> found;
    TSockClient& client = *thread->GetSockClient();
    const std::string host = client.GetHost();
    const int port = client.GetPort();
    const TSvrInfo main = MainServer();
    thread->Disconnect();
    client.SetHost(main.Host);
    client.SetPort(main.Port);
    if (ConnectWorker(thread)) {
        for (const int32_t prjNo : prjNos) {
            if (thread->Terminated()) {
                break;
            }
            TProjectServers servers = RequestServersOfProject(thread, prjNo);
            if (servers.Enabled && !servers.Project.Host.empty()) {
                found.emplace_back(prjNo, std::move(servers));
            }
        }
        thread->Disconnect();
    }
    client.SetHost(host);
    client.SetPort(port);
    return found;
}

bool TfrmCtrl::RefreshClassFile(TSockThread* thread) {
    TSockClient& client = *thread->GetSockClient();
    const std::string host = client.GetHost();
    const int port = client.GetPort();
    const TSvrInfo main = MainServer();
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
