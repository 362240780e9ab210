#include "client/tasks/srcSearchPrjList.h"

#include "client/session/srcSyncProcs.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcPrjList.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"

#include <QPainter>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr uint16_t CmdSearch = 11;
constexpr uint16_t SubSchPrjList = 1;
const char* const ListFailed = "Get Project Lists Fail";
constexpr int ProjectRole = Qt::UserRole + 41;

} // namespace

TSearchPrjData* TSearchPrjList::Add(std::unique_ptr<TSearchPrjData> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
}

TSearchPrjData* TSearchPrjList::GetItem(int index) const {
    return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
}

int TSearchPrjList::SelectedCount() const {
    return static_cast<int>(std::count_if(
        items_.begin(), items_.end(), [](const auto& item) { return item->Selected; }));
}

void TSearchPrjList::SetAllSelected(bool value) {
    for (auto& item : items_) {
        item->Selected = value;
    }
}

TSearchPrjData* TSearchPrjList::FindByProjectNo(int32_t prjNo) const {
    const auto found = std::find_if(
        items_.begin(), items_.end(), [prjNo](const auto& item) { return item->PrjNo == prjNo; });
    return found != items_.end() ? found->get() : nullptr;
}

void WriteSearchProjectsRequest(TStreamData& params, bool admin, const std::string& linkedNumbers) {
    params.WriteBoolByName(admin, "ADMIN");
    if (!admin) {
        params.WriteStringByName(linkedNumbers, "PRJ_NOS");
    }
}

bool ReadSearchProjectsReply(TStreamData& reply, TSearchPrjList& list) {
    reply.Rewind();
    const int32_t total = reply.ReadIntegerByName("TOTAL");
    if (total < 0) {
        return false;
    }
    const int before = list.Count();
    ReadCountedEntries(
        reply, total,
        [&reply] {
            auto item = std::make_unique<TSearchPrjData>();
            TStreamData record;
            if (reply.ReadStream(record.Stream())) {
                item->ReadFromStream(record);
            }
            return item;
        },
        [&list](std::unique_ptr<TSearchPrjData> item) { list.Add(std::move(item)); });
    return list.Count() - before == total;
}

void TSearchPrjList::Load(
    TSockThread* thread, bool admin, const std::string& linkedProjectNumbers) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    TSearchPrjList loaded;
    const auto takeLoaded = [this, thread, &loaded] {
        thread->SyncMethod([this, &loaded] { *this = std::move(loaded); });
    };
    // Without favourite links nobody has anything to search, an administrator neither;
    // with some, an administrator is given every project.
    if (linkedProjectNumbers.empty()) {
        takeLoaded();
        TTransThread::SetResult(thread, TTransThread::resDone);
        return;
    }
    if (!ConnectWorker(thread)) {
        takeLoaded();
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdSearch, SubSchPrjList);
    WriteSearchProjectsRequest(request.GetParams(), admin, linkedProjectNumbers);
    TCmdPacket& reply = *thread->GetReplyPacket();
    if (!WorkerExchange(thread, { "SUB_SCH_PRJ_LIST", {}, "Get All Projet List", ListFailed })
        || thread->Terminated()) {
        // Failed, or cancelled: the user knows.
    } else if (!ReadSearchProjectsReply(reply.GetParams(), loaded)) {
        loaded.Clear();
        ReportReplyFailure(thread, -1, "Get All Projet List", ListFailed);
    } else {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    takeLoaded();
    thread->Disconnect();
}

TPrjData* ProjectOfItem(const QTreeWidgetItem* row) {
    return row ? static_cast<TPrjData*>(row->data(0, ProjectRole).value<void*>()) : nullptr;
}

void SetProjectOfItem(QTreeWidgetItem& row, TPrjData* project) {
    row.setData(0, ProjectRole, QVariant::fromValue<void*>(project));
}

TProjectItemDelegate::TProjectItemDelegate(const plat::ImageList& images, QTreeWidget& listView)
    : QStyledItemDelegate(&listView)
    , images_(images)
    , listView_(listView) { }

void TProjectItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TPrjData* project = ProjectOfItem(listView_.topLevelItem(index.row()));
    if (!project) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    DrawProjectItem(*painter, option, index.column(), *project, &images_);
    painter->restore();
}
