#include "client/repository/srcRepoProperty.h"

#include "client/repository/srcRepoRequest.h"
#include "client/repository/srcRepoTree.h"
#include "client/repository/srcRepoUI.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_EncDec.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/UserFolders.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItem>

namespace {

constexpr char TreeFail[] = "Get Repository Tree Fail";
constexpr char PickerPrompt[] = "Please specify local repository home directory.";

void writeRootRecord(TStreamData& params, const TRepoRootInfo& root) {
    TStreamData record;
    root.WriteToStream(record);
    params.WriteStreamByName(record.Stream(), "DAT");
}

void renameItem(TRepoDirInfo* dir, const std::string& name) {
    if (!dir) {
        return;
    }
    dir->Name = name;
    if (auto* item = static_cast<QStandardItem*>(dir->ViewNode)) {
        item->setText(plat::AnsiCodec::ToUnicode(name));
    }
}

} // namespace

// The pickers of the client share the folder browsed last (a client setting); before
// any, or once it is gone, they offer the home folder.
QString RepoLastBrowsedFolder() {
    return QString::fromStdString(
        plat::FolderToOffer(ClientConfig ? ClientConfig->LastFolder : std::string()));
}

void SetRepoLastBrowsedFolder(const QString& folder) {
    if (ClientConfig) {
        ClientConfig->LastFolder = folder.toStdString();
    }
}

TRepoRootInfo RootRecordFromForm(const TRepoRootInfo* current, const std::string& nameText,
    const std::string& path, bool fixed, int32_t userNo, const std::string& userId) {
    TRepoRootInfo root;
    if (current) {
        root.Assign(*current);
    } else {
        root.No = 0;
        root.Locked = false;
    }
    root.Name = PercentDecode(nameText);
    root.Root = AddTrailingBackslash(path);
    root.Fixed = fixed;
    root.OwnerNo = userNo;
    root.OwnerID = userId;
    root.LocalHome = root.Root;
    return root;
}

TfrmRepoProperty::TfrmRepoProperty(TMyModalParentForm* parentForm)
    : TMyModalForm(parentForm) {
    setWindowTitle(QStringLiteral("Repository Properties"));
    setWindowFlag(Qt::Dialog);
    auto* grid = new QGridLayout(this);
    edtRootPath = new QLineEdit(this);
    btnChange = new QPushButton(QStringLiteral("Change..."), this);
    cbFixed = new QCheckBox(QStringLiteral("Fixed Home Directory (User cannot change)"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    edtName = new QLineEdit(this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    grid->addWidget(new QLabel(QStringLiteral("Name :"), this), 0, 0);
    grid->addWidget(edtName, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Home Directory :"), this), 1, 0);
    grid->addWidget(edtRootPath, 1, 1);
    grid->addWidget(btnChange, 1, 2);
    grid->addWidget(cbFixed, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 3);
    resize(460, sizeHint().height());
    btnOK->setDefault(true);
    SetButtonModalResult(btnCancel, mrCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnChange, &QPushButton::clicked, this, [this] { btnChangeClick(); });
}

void TfrmRepoProperty::prepare(const TSvrInfo& server, int32_t mainPrjNo, TRepoUIProc* ui) {
    if (const QScreen* shown = screen()) {
        move(shown->availableGeometry().center() - rect().center());
    }
    server_ = server;
    mainPrjNo_ = mainPrjNo;
    ui_ = ui;
    for (QWidget* w : { static_cast<QWidget*>(edtName), static_cast<QWidget*>(edtRootPath),
             static_cast<QWidget*>(btnChange), static_cast<QWidget*>(cbFixed) }) {
        w->setEnabled(true);
    }
}

void TfrmRepoProperty::PrepareNew(const TSvrInfo& server, int32_t mainPrjNo, TRepoUIProc* ui) {
    prepare(server, mainPrjNo, ui);
    isNew_ = true;
    node_ = nullptr;
    edtName->clear();
    edtRootPath->clear();
    cbFixed->setChecked(false);
}

void TfrmRepoProperty::PrepareModify(
    const TSvrInfo& server, int32_t mainPrjNo, TRepoUIProc* ui, TRepoDirNode* rootNode) {
    prepare(server, mainPrjNo, ui);
    isNew_ = false;
    node_ = rootNode;
    const TRepoRootInfo* root = rootNode ? rootNode->Record()->RootInfo : nullptr;
    edtName->setText(root ? plat::AnsiCodec::ToUnicode(root->Name) : QString());
    edtRootPath->setText(root ? plat::AnsiCodec::ToUnicode(root->Root) : QString());
    cbFixed->setChecked(root && root->Fixed);
}

void TfrmRepoProperty::btnOKClick() {
    const auto error = [](const char* text, QLineEdit* focus) {
        ShowMessageBox(QString::fromLatin1(text), QString::fromLatin1(CaptionError), MB_ICONSTOP);
        focus->setFocus();
    };
    if (edtName->text().isEmpty()) {
        return error("Please Insert Name", edtName);
    }
    if (edtRootPath->text().isEmpty()) {
        return error("Please select directory", edtRootPath);
    }
    if (!QFileInfo(edtRootPath->text()).isDir()) {
        return error("Directory does not exist\nPlease select directory", edtRootPath);
    }
    const auto name = plat::AnsiCodec::FromUnicode(edtName->text());
    const auto path = plat::AnsiCodec::FromUnicode(edtRootPath->text());
    // A name the code page cannot hold would reach the server changed.
    if (!name) {
        return error("Please Insert Name", edtName);
    }
    if (!path) {
        return error("Please select directory", edtRootPath);
    }
    const TRepoRootInfo* current = node_ ? node_->Record()->RootInfo : nullptr;
    if (!ui_ || (!isNew_ && !current)) {
        return;
    }
    sent_ = RootRecordFromForm(current, *name, *path, cbFixed->isChecked(),
        ui_->Login().Identity.UserNo, ui_->Login().UserID);
    edtName->setText(plat::AnsiCodec::ToUnicode(sent_.Name));
    setEnabled(false);
    const uint8_t result = RunTransferOnServer(nullptr, server_, "Update Repository Properties",
        [this](TSockThread* t) { isNew_ ? CreateWorker(t) : ModifyWorker(t); }, {}, {}, nullptr);
    setEnabled(true);
    if (result != TTransThread::resDone) {
        return;
    }
    isNew_ ? applyCreated() : applyModified();
    SetModalResult(mrOk);
}

void TfrmRepoProperty::btnChangeClick() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QString::fromLatin1(PickerPrompt), RepoLastBrowsedFolder());
    if (folder.isEmpty()) {
        return;
    }
    SetRepoLastBrowsedFolder(folder);
    edtRootPath->setText(folder);
}

void TfrmRepoProperty::CreateWorker(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    writeRootRecord(NewRepoRequest(thread, 16, mainPrjNo_), sent_);
    const std::string operation = "Create New Repository Root - Prj#" + std::to_string(mainPrjNo_);
    if (WorkerExchange(thread, { "SUB_REPO_NEW_REPO_ROOT", {}, operation, TreeFail })) {
        newNo_ = thread->GetReplyPacket()->GetParams().ReadIntegerByName("NO");
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

void TfrmRepoProperty::ModifyWorker(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TStreamData& params = NewRepoRequest(thread, 17, mainPrjNo_);
    params.WriteIntegerByName(sent_.No, "ROOTNO");
    writeRootRecord(params, sent_);
    const std::string operation = "Modify Repository Root - Prj#" + std::to_string(mainPrjNo_);
    if (WorkerExchange(thread,
            { .Command = "SUB_REPO_MODIFY_REPO_ROOT",
                .Operation = operation,
                .FailText = TreeFail,
                .StatusFailure = RepoNotFound("Directory does not exist (" + sent_.Name + ")") })) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

void TfrmRepoProperty::applyCreated() {
    auto root = std::make_unique<TRepoRootInfo>();
    root->Assign(sent_);
    root->No = newNo_;
    TRepoRootInfo* added = ui_->AddRoot(std::move(root));
    ui_->SaveRootState(*added);
    WriteLog("Create New Repository Root(" + added->Name + ") - Prj#" + std::to_string(mainPrjNo_), 0);
}

void TfrmRepoProperty::applyModified() {
    TRepoDirInfo* dir = node_->Record();
    TRepoRootInfo* root = dir->RootInfo;
    const bool active = root->Active;
    root->Assign(sent_);
    root->Active = active;
    ui_->SaveRootState(*root);
    renameItem(dir, root->Name);
    renameItem(dir->GetTwinDir(), root->Name);
    WriteLog("Modify Repository Root(" + root->Name + ") - Prj#" + std::to_string(mainPrjNo_), 0);
}
