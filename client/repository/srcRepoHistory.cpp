#include "client/repository/srcRepoHistory.h"

#include "client/repository/srcRepoRequest.h"
#include "client/repository/srcRepoSubRecords.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepoTree.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcPageComboSink.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"

#include "platform/ui/FlowLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<const char*, 12> Captions { "Added Directory", "Deleted Directory",
    "Renamed Directory", "Changed Directory Owner", "Added File", "Overwrote File", "Deleted File",
    "Renamed File", "Changed File Owner", "Added Container Prefix", "Deleted Container Prefix",
    "Changed Expiration" };

constexpr int HistoryPage = 2;

plat::TDateTime dayOf(const QDate& date) {
    return plat::TryEncodeDate(date.year(), date.month(), date.day()).value_or(0);
}

QString totalText(bool search, int32_t total) {
    return QString::fromLatin1(search ? "Search : %1 log(s) found" : "Total : %1 log(s)").arg(total);
}

} // namespace

std::string RepoHistoryCaption(int action) {
    return action >= 0 && action < static_cast<int>(Captions.size()) ? Captions[static_cast<size_t>(action)]
                                                                     : std::string();
}

std::string RepoHistoryTime(plat::TDateTime value) {
    const plat::DateTimeParts p = plat::DecodeDateTime(value);
    const QDateTime when(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
    return QLocale::c().toString(when, QStringLiteral("dd/MMM/yy hh:mm:ss")).toStdString();
}

void WriteHistoryRequest(TStreamData& params, const TRepoHistoryQuery& query) {
    params.WriteIntegerByName(query.Page, "PAGE");
    params.WriteIntegerByName(query.MainPrjNo, "PRJNO");
    params.WriteIntegerByName(query.RootNo, "ROOTNO");
    params.WriteIntegerByName(query.DirNo, "DIRNO");
    params.WriteBoolByName(query.Range, "RANGE");
    if (query.Range) {
        params.WriteDateByName(query.Start, "START");
        params.WriteDateByName(query.End, "END");
    }
    params.WriteBoolByName(query.SearchKey(), "SEARCHKEY");
    if (query.SearchKey()) {
        params.WriteWordByName(query.KeyType, "KEYTYPE");
        params.WriteLongStringByName(query.Keyword, "KEYWORD");
    }
}

int32_t ReadHistoryReply(TStreamData& reply, std::vector<TRepoHistoryRow>& rows) {
    reply.Rewind();
    const int32_t total = reply.ReadIntegerByName("TOTAL");
    const int32_t count = reply.ReadIntegerByName("ROWS");
    for (int32_t i = 0; i < count; ++i) {
        TRepoHistoryRow row;
        if (!ReadUntagged(reply, [&] { row.Action = reply.ReadWord(); })
            || !ReadUntagged(reply, [&] { row.Target = reply.ReadLongString(); })
            || !ReadUntagged(reply, [&] { row.UserID = reply.ReadLongString(); })
            || !ReadUntagged(reply, [&] { row.Time = reply.ReadDateTime(); })) {
            break;
        }
        rows.push_back(std::move(row));
    }
    return total;
}

TRepoHistoryPanel::TRepoHistoryPanel(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The tools go on in further rows where the window is narrow.
    auto* tools = new plat::FlowLayout();
    chkRepoHistoryDates = new QCheckBox(QStringLiteral("Dates :"), this);
    dtpRepoHistoryStart = new QDateEdit(this);
    dtpRepoHistoryEnd = new QDateEdit(this);
    for (QDateEdit* d : { dtpRepoHistoryStart, dtpRepoHistoryEnd }) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setEnabled(false);
    }
    chkRepoHistoryKey = new QCheckBox(QStringLiteral("Keyword :"), this);
    cmbRepoHistoryKey = new QComboBox(this);
    cmbRepoHistoryKey->addItems({ QStringLiteral("Target"), QStringLiteral("User ID") });
    cmbRepoHistoryKey->setCurrentIndex(0);
    etRepoHistoryKey = new QLineEdit(this);
    etRepoHistoryKey->setPlaceholderText(QStringLiteral("Insert keyword to find file, directory or user ID"));
    etRepoHistoryKey->setToolTip(etRepoHistoryKey->placeholderText());
    cmbRepoHistoryKey->setEnabled(false);
    etRepoHistoryKey->setEnabled(false);
    cmbRepoHistoryPages = new QComboBox(this);
    btnRepoHistoryPrev = RepoToolButton(this, "Prev 100 Logs", "");
    btnRepoHistoryNext = RepoToolButton(this, "Next 100 Logs", "");
    btnRepoHistoryReload = RepoToolButton(this, "Refresh", "");
    lblRepoHistoryRows = new QLabel(this);
    lblRepoHistoryRows->setTextFormat(Qt::PlainText);
    for (QWidget* w : std::initializer_list<QWidget*> { chkRepoHistoryDates, dtpRepoHistoryStart,
             dtpRepoHistoryEnd, chkRepoHistoryKey, cmbRepoHistoryKey, etRepoHistoryKey,
             cmbRepoHistoryPages, btnRepoHistoryPrev, btnRepoHistoryNext, btnRepoHistoryReload }) {
        tools->addWidget(w);
    }
    tools->addWidget(lblRepoHistoryRows);
    layout->addLayout(tools);
    lvRepoHistory = new QTreeWidget(this);
    lvRepoHistory->setObjectName(QStringLiteral("lvRepoHistory"));
    lvRepoHistory->setRootIsDecorated(false);
    lvRepoHistory->setHeaderLabels({ QStringLiteral("Action"), QStringLiteral("Target"),
        QStringLiteral("Author"), QStringLiteral("Date") });
    const int widths[] = { 130, 200, 70, 150 };
    for (int c = 0; c < 4; ++c) {
        lvRepoHistory->setColumnWidth(c, widths[c]);
    }
    layout->addWidget(lvRepoHistory, 1);
}

TRepoHistoryProc::TRepoHistoryProc(TRepoHistoryPanel& panel, TServices services)
    : panel_(panel)
    , panelAlive_(&panel)
    , services_(std::move(services)) {
    panel_.lblRepoHistoryRows->setText(totalText(false, 0));
    const QDate today = QDate::currentDate();
    panel_.dtpRepoHistoryEnd->setDate(today);
    panel_.dtpRepoHistoryStart->setDate(today.addDays(-7));
    connectPanel();
    Clear();
}

TRepoHistoryProc::~TRepoHistoryProc() {
    if (!panelAlive_) {
        return;
    }
    for (const QMetaObject::Connection& c : connections_) {
        QObject::disconnect(c);
    }
}

void TRepoHistoryProc::connectPanel() {
    const auto on = [this](auto* sender, auto signal, auto slot) {
        connections_.push_back(QObject::connect(sender, signal, &panel_, slot));
    };
    on(panel_.chkRepoHistoryDates, &QCheckBox::toggled, [this](bool on) {
        panel_.dtpRepoHistoryStart->setEnabled(on);
        panel_.dtpRepoHistoryEnd->setEnabled(on);
    });
    on(panel_.chkRepoHistoryKey, &QCheckBox::toggled, [this](bool on) {
        panel_.cmbRepoHistoryKey->setEnabled(on);
        panel_.etRepoHistoryKey->setEnabled(on);
    });
    on(panel_.btnRepoHistoryNext, &QToolButton::clicked, [this] { RequestPage(Pages.CurrentPage + 1); });
    on(panel_.btnRepoHistoryPrev, &QToolButton::clicked, [this] { RequestPage(Pages.CurrentPage - 1); });
    on(panel_.btnRepoHistoryReload, &QToolButton::clicked, [this] { RequestPage(Pages.RequestedPage); });
    on(panel_.cmbRepoHistoryPages, qOverload<int>(&QComboBox::activated), [this](int index) {
        const int32_t page = Pages.PageOfComboIndex(index);
        if (page != Pages.CurrentPage) {
            RequestPage(page);
        }
    });
}

void TRepoHistoryProc::Clear() {
    panel_.lblRepoHistoryRows->setText(totalText(false, 0));
    panel_.cmbRepoHistoryPages->clear();
    panel_.cmbRepoHistoryPages->setEnabled(false);
    panel_.btnRepoHistoryPrev->setEnabled(false);
    panel_.btnRepoHistoryNext->setEnabled(false);
    panel_.lvRepoHistory->clear();
}

void TRepoHistoryProc::RequestPage(int32_t page) {
    Pages.RequestedPage = std::max(1, page);
    LoadHistory(HistoryPage);
}

void TRepoHistoryProc::LoadHistory(int statusPage) {
    Clear();
    TRepoDirNode* node = services_.SelectedServerNode ? services_.SelectedServerNode() : nullptr;
    const TRepoDirInfo* dir = node ? node->Record() : nullptr;
    if (statusPage != HistoryPage || !dir || !dir->RootInfo || !dir->RootInfo->Active
        || !services_.RunJob) {
        return;
    }
    if (dir->RootInfo->No != pagedRootNo_ || dir->No != pagedDirNo_) {
        Pages.RequestedPage = 1;
        pagedRootNo_ = dir->RootInfo->No;
        pagedDirNo_ = dir->No;
    }
    query_ = {};
    query_.Page = Pages.RequestedPage;
    query_.MainPrjNo = services_.MainPrjNo ? services_.MainPrjNo() : 0;
    query_.RootNo = dir->RootInfo->No;
    query_.DirNo = dir->No;
    query_.Range = panel_.chkRepoHistoryDates->isChecked();
    query_.Start = dayOf(panel_.dtpRepoHistoryStart->date());
    query_.End = dayOf(panel_.dtpRepoHistoryEnd->date());
    query_.KeyOn = panel_.chkRepoHistoryKey->isChecked();
    query_.KeyType = static_cast<uint16_t>(std::max(0, panel_.cmbRepoHistoryKey->currentIndex()));
    query_.Keyword = plat::AnsiCodec::FromUnicode(panel_.etRepoHistoryKey->text()).value_or("");
    rows_.clear();
    total_ = 0;
    QTreeWidget* list = panel_.lvRepoHistory;
    list->setUpdatesEnabled(false);
    const uint8_t result = services_.RunJob(
        "Loading Repository History Logs...", [this](TSockThread* t) { LoadHistoryJob(t); });
    if (result != TTransThread::resDone) {
        list->setUpdatesEnabled(true);
        return;
    }
    // A narrower search can end before the requested page: its last page is shown instead,
    // so that the page box, the list and the count speak of the same page.
    const int32_t rowsPerPage = std::max<int32_t>(Pages.RowsPerPage, 1);
    const int32_t lastPage
        = static_cast<int32_t>((int64_t { total_ } + rowsPerPage - 1) / rowsPerPage);
    if (total_ > 0 && query_.Page > lastPage) {
        list->setUpdatesEnabled(true);
        RequestPage(lastPage);
        return;
    }
    Pages.Total = total_;
    Pages.CurrentPage = query_.Page;
    {
        for (const TRepoHistoryRow& row : rows_) {
            auto* item = new QTreeWidgetItem(list);
            item->setText(0, QString::fromLatin1(RepoHistoryCaption(row.Action)));
            item->setData(0, Qt::UserRole, row.Action);
            item->setText(1, plat::AnsiCodec::ToUnicode(row.Target));
            item->setText(2, plat::AnsiCodec::ToUnicode(row.UserID));
            item->setText(3, QString::fromStdString(RepoHistoryTime(row.Time)));
        }
    }
    panel_.lblRepoHistoryRows->setText(totalText(query_.Range || query_.SearchKey(), Pages.Total));
    TComboSink sink(*panel_.cmbRepoHistoryPages);
    Pages.FillPageCombo(Pages.Total, 0, sink, Pages.CurrentPage);
    panel_.cmbRepoHistoryPages->setEnabled(Pages.Total > 0);
    panel_.btnRepoHistoryPrev->setEnabled(Pages.CanGoBack);
    panel_.btnRepoHistoryNext->setEnabled(Pages.CanGoForward);
    list->setUpdatesEnabled(true);
}

void TRepoHistoryProc::LoadHistoryJob(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(7, 26);
    WriteHistoryRequest(request.GetParams(), query_);
    if (WorkerExchange(
            thread, { "SUB_REPO_HISTORY", {}, "SUB_REPO_HISTORY", "Cannot load logs" })) {
        total_ = ReadHistoryReply(thread->GetReplyPacket()->GetParams(), rows_);
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}
