/*
 * Asks for a category name and sends it to the project server, either as a new category or as a
 * change to an existing one. One of the two prepare methods has to run before the dialog is used,
 * since they set the server, the project and the flag that selects the request. OK copies the
 * name, runs the matching send step through RunTransferOnServer and closes the dialog with mrOk
 * once that step has reported resDone.
 */
#include "client/tasks/srcCategory.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcPropertyRequest.h"
#include "platform/core/AnsiCodec.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr uint16_t SubPrjNewCategory = 22;
constexpr uint16_t SubPrjModifyCategory = 23;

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
    // Only Cancel gets a fixed modal result; OK has to pass through btnOkClick, which may keep the
    // dialog open.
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
    // This has to come first: PrepareNew resets CategoryNo to 0 and NewFlag to true, and the lines
    // below then replace both.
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
    // The send steps read this copy, not the edit box, so the name sent is exactly the one checked
    // above.
    sentName_ = *name;
    setEnabled(false);
    const uint8_t result = RunTransferOnServer(
        nullptr, Server, NewFlag ? "Add New Category" : "Modify Category",
        [this](TSockThread* thread) {
            NewFlag ? SendAddCategory(thread) : SendModifyCategory(thread);
        },
        {}, {}, nullptr);
    setEnabled(true);
    // With any other result the dialog stays open, enabled again and with the typed name intact,
    // so the user can retry or cancel.
    if (result == TTransThread::resDone) {
        SetModalResult(mrOk);
    }
}

void TfrmCategory::SendAddCategory(TSockThread* thread) {
    // Failure is set up front, so a failed connection or request can simply leave; only a
    // completed request replaces it with resDone.
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TStreamData params;
    params.WriteIntegerByName(PrjNo, "PRJ_NO");
    params.WriteWordByName(Kind, "CKIND");
    params.WriteStringByName(sentName_, "CNAME");
    const TPropertyRequestTexts texts { "Add New Category", "Add New Category Error - Not Login",
        "Error - Receive New Category Number", "Error - Sending New Category Data",
        "Fail adding new Category" };
    int32_t number = 0;
    if (SendPropertyRequest(
            thread, CmdProject, SubPrjNewCategory, params, texts, [&number](TStreamData& reply) {
                number = reply.ReadIntegerByName("CNO");
                return true;
            })) {
        // The number goes to the form through SyncMethod, captured by value, and before resDone is
        // set, so a successful result comes with CategoryNo filled in.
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
    TStreamData params;
    params.WriteIntegerByName(PrjNo, "PRJ_NO");
    // Unlike the request for a new category, this one names an existing category by CNO; its reply
    // is not read for a number, so CategoryNo stays as prepared.
    params.WriteIntegerByName(CategoryNo, "CNO");
    params.WriteWordByName(Kind, "CKIND");
    params.WriteStringByName(sentName_, "CNAME");
    const TPropertyRequestTexts texts { "Modify Category", "Modify Category Error - Not Login",
        "Error - Receive Modifying Category Data", "Error - Sending Modifying Category Data",
        "Update Fail!" };
    if (SendPropertyRequest(thread, CmdProject, SubPrjModifyCategory, params, texts)) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}
