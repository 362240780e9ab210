#include "client/messaging/srcBuddyRequest.h"

#include "client/messaging/srcBuddy.h"
#include "client/messaging/srcBuddyRecords.h"
#include "client/messaging/srcContactHost.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcRequestTexts.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int RefColumn = 2;
// The row's user, kept as values: the user tree may be emptied while the dialog is open.
constexpr int UserNoRole = Qt::UserRole;
constexpr int UserIdRole = Qt::UserRole + 1;

const char* const FailApprove = "Fail Approve Contact Request";

} // namespace

TfrmBuddyRequest::TfrmBuddyRequest(TBuddyProc& buddies, TContactHost& host)
    : TMyModalParentForm(host.DialogParent(), Qt::Dialog)
    , buddies_(buddies)
    , host_(host) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Communication Contact Request"));
    lblRequest = new QLabel(QStringLiteral("You have below Communication Contact Request"), this);
    lblQuestion = new QLabel(QStringLiteral("Would you like to add ?"), this);
    lvRequests = new QTreeWidget(this);
    lvRequests->setObjectName(QStringLiteral("lvRequests"));
    lvRequests->setColumnCount(3);
    lvRequests->setHeaderLabels({ QStringLiteral("ID"), QStringLiteral("Name"), QString() });
    lvRequests->setColumnWidth(0, 140);
    lvRequests->setColumnWidth(1, 200);
    lvRequests->hideColumn(RefColumn);
    lvRequests->setRootIsDecorated(false);
    lvRequests->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRequests->setSelectionBehavior(QAbstractItemView::SelectRows);
    btnAdd = new QPushButton(QStringLiteral("Add"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblRequest);
    layout->addWidget(lvRequests);
    layout->addWidget(lblQuestion);
    layout->addLayout(buttons);
    resize(397, 272);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    connect(btnAdd, &QPushButton::clicked, this, &TfrmBuddyRequest::btnAddClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmBuddyRequest::btnCancelClick);
    FormCreate();
}

void TfrmBuddyRequest::closeEvent(QCloseEvent* event) {
    FormClose();
    TMyModalParentForm::closeEvent(event);
}

void TfrmBuddyRequest::FormClose() {
    host_.RemoveBuddyRequest(this);
}

void TfrmBuddyRequest::FormCreate() {
    host_.AddBuddyRequest(this);
}

void TfrmBuddyRequest::LoadRequests(TCmdPacket& packet) {
    for (const TContactRequestEntry& entry : ReadContactRequests(packet.GetParams())) {
        const TMessengerUser* user = buddies_.Users().FindUser(entry.UserNo);
        if (!user) {
            continue;
        }
        auto* row = new QTreeWidgetItem(lvRequests);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Checked);
        row->setText(0, plat::AnsiCodec::ToUnicode(user->UserID));
        row->setText(1, plat::AnsiCodec::ToUnicode(user->Name));
        row->setText(RefColumn, QString::number(entry.RefNo));
        row->setData(0, UserNoRole, user->Number);
        row->setData(0, UserIdRole, QByteArray::fromStdString(user->UserID));
    }
}

int TfrmBuddyRequest::RowCount() const {
    return lvRequests->topLevelItemCount();
}

void TfrmBuddyRequest::btnAddClick() {
    TSockClient* main = MainConnection();
    if (main == nullptr) {
        close();
        return;
    }
    // The rows as values, taken before the job: the worker never reads the list.
    auto rows = std::make_shared<std::vector<TContactAnswer>>();
    for (int i = 0; i < RowCount(); ++i) {
        const QTreeWidgetItem* row = lvRequests->topLevelItem(i);
        rows->push_back({ row->checkState(0) == Qt::Checked, row->text(RefColumn).toInt(),
            row->data(0, UserNoRole).toInt(),
            row->data(0, UserIdRole).toByteArray().toStdString() });
    }
    const QPointer<TfrmBuddyRequest> self(this);
    TBuddyProc* buddies = &buddies_;
    const TMessengerUser* me = buddies_.LoginUser();
    const int32_t userNo = me ? me->Number : 0;
    RunTransferOnMain(
        nullptr, *main, "Add User",
        [rows, buddies, userNo](
            TSockThread* thread) { ApproveJob(thread, *rows, buddies, userNo); },
        [self](TSockThread*) {
            if (self) {
                self->DisableForm();
            }
        },
        [self](TSockThread*) {
            if (self) {
                self->EnableForm();
            }
        },
        nullptr);
    if (self && !self->HasModalChild()) {
        self->close();
    }
}

void TfrmBuddyRequest::btnCancelClick() {
    close();
}

void TfrmBuddyRequest::ApproveJob(TSockThread* thread, const std::vector<TContactAnswer>& rows,
    TBuddyProc* buddies, int32_t userNo) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    thread->GetRequestPacket()->Init(3, 19);
    WriteContactAnswers(thread->GetRequestPacket()->GetParams(), rows);
    if (!ContactExchange(thread,
            { "SUB_CLI_APPROVE_BUDDY_REQ", {}, "Approve Contact Request", FailApprove,
                "Approve Buddy Request" })) {
        return;
    }
    auto contacts = ReadApprovedContacts(thread->GetReplyPacket()->GetParams());
    // The controller lives as long as the main window; a sign-out since the answer emptied
    // the tree these contacts belonged to.
    thread->SyncMethod([buddies, userNo, &contacts] {
        const TMessengerUser* me = buddies->LoginUser();
        if (me && me->Number == userNo) {
            buddies->ApplyApprovedContacts(std::move(contacts));
        }
    });
    TTransThread::SetResult(thread, TTransThread::resDone);
}

void TfrmBuddyRequest::DisableForm() {
    setEnabled(false);
}

void TfrmBuddyRequest::EnableForm() {
    setEnabled(true);
}
