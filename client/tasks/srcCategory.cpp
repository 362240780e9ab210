#include "client/tasks/srcCategory.h"

#include "client/shell/srcErrMsgBox.h"
#include "client/shell/srcSyncProcs.h"
#include "client/shell/srcTransProgress.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr uint16_t CmdProject = 8;
constexpr uint16_t SubPrjNewCategory = 22;
constexpr uint16_t SubPrjModifyCategory = 23;

// The failures of one category request: log lines and boxes of a failed send, of -34 and of
// any other status.
struct CategoryFailures {
    const char* sendLog;
    const char* loginLog;
    const char* statusLog;
    const char* box;
};

bool Exchange(TSockThread* thread, const CategoryFailures& f) {
    TSockClient& client = *thread->GetSockClient();
    TCmdPacket& reply = *thread->GetReplyPacket();
    const auto fail = [thread](const char* log, const char* box) {
        if (!thread->Terminated()) {
            WriteLog(log, 3);
            SyncMessageBox(box, CaptionError, MB_ICONSTOP, thread);
        }
        return false;
    };
    if (client.SendPacket(*thread->GetRequestPacket()) != 1) {
        return fail(f.sendLog, f.box);
    }
    client.ReceivePacket(reply);
    if (reply.Status == -34) {
        return fail(f.loginLog, "Login Error");
    }
    if (reply.Status != 1) {
        return fail(f.statusLog, f.box);
    }
    return true;
}

} // namespace

TfrmCategory::TfrmCategory(TMyModalParentForm* parentForm)
    : TMyModalForm(parentForm) {
    setWindowTitle(QStringLiteral("Category"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Name :"), this));
    edtName = new QLineEdit(this);
    row->addWidget(edtName, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    btnOk->setDefault(true);
    SetButtonModalResult(btnCancel, mrCancel);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(edtName, &QLineEdit::returnPressed, this, [this] { btnOkClick(); });
}

void TfrmCategory::PrepareNew(const TSvrInfo& server, int32_t prjNo, uint8_t kind) {
    Server = server;
    PrjNo = prjNo;
    Kind = kind;
    CategoryNo = 0;
    NewFlag = true;
}

void TfrmCategory::PrepareModify(const TSvrInfo& server, int32_t prjNo, const std::string& name,
    uint8_t kind, int32_t categoryNo) {
    PrepareNew(server, prjNo, kind);
    CategoryNo = categoryNo;
    NewFlag = false;
    edtName->setText(plat::AnsiCodec::ToUnicode(name));
}

std::optional<std::string> TfrmCategory::Name() const {
    return plat::AnsiCodec::FromUnicode(edtName->text());
}

void TfrmCategory::btnOkClick() {
    const std::optional<std::string> name = Name();
    // A name the code page cannot hold is refused like an empty one, never sent altered.
    if (!name || name->empty()) {
        ShowMessageBox(
            QStringLiteral("Please Insert Name"), QString::fromLatin1(CaptionError), MB_ICONSTOP);
        edtName->setFocus();
        return;
    }
    sentName_ = *name;
    setEnabled(false);
    const uint8_t result = RunTransferOnServer(
        nullptr, Server, NewFlag ? "Add New Category" : "Modify Category",
        [this](TSockThread* thread) {
            NewFlag ? SendAddCategory(thread) : SendModifyCategory(thread);
        },
        {}, {}, nullptr);
    setEnabled(true);
    if (result == TTransThread::resDone) {
        SetModalResult(mrOk);
    }
}

void TfrmCategory::SendAddCategory(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjNewCategory);
    request.GetParams().WriteIntegerByName(PrjNo, "PRJ_NO");
    request.GetParams().WriteWordByName(Kind, "CKIND");
    request.GetParams().WriteStringByName(sentName_, "CNAME");
    if (Exchange(thread,
            { "Error - Sending New Category Data", "Add New Category Error - Not Login",
                "Error - Receive New Category Number", "Fail adding new Category" })) {
        TStreamData& params = thread->GetReplyPacket()->GetParams();
        params.Rewind();
        const int32_t number = params.ReadIntegerByName("CNO");
        thread->SyncMethod([this, number] { CategoryNo = number; });
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

void TfrmCategory::SendModifyCategory(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjModifyCategory);
    request.GetParams().WriteIntegerByName(PrjNo, "PRJ_NO");
    request.GetParams().WriteIntegerByName(CategoryNo, "CNO");
    request.GetParams().WriteWordByName(Kind, "CKIND");
    request.GetParams().WriteStringByName(sentName_, "CNAME");
    if (Exchange(thread,
            { "Error - Sending Modifying Category Data", "Modify Category Error - Not Login",
                "Error - Receive Modifying Category Data", "Update Fail!" })) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}
