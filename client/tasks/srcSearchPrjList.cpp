#include "client/tasks/srcSearchPrjList.h"

#include "client/shell/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/srcClientSock.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/CellDraw.h"
#include "platform/ui/ImageIndex.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/OwnerDraw.h"

#include <QPainter>
#include <QTreeWidget>

#include <algorithm>

namespace {
constexpr int ProjectRole = Qt::UserRole + 41;
}

TSearchPrjData* TSearchPrjList::Add(std::unique_ptr<TSearchPrjData> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
}

TSearchPrjData* TSearchPrjList::GetItem(int index) const {
    if (index < 0 || index >= Count()) {
        return nullptr;
    }
    return items_[static_cast<std::size_t>(index)].get();
}

int TSearchPrjList::SelectedCount() const {
    return static_cast<int>(std::count_if(
        items_.begin(), items_.end(), [](const auto& item) { return item->Selected; }));
}

void TSearchPrjList::SetAllSelected(bool value) {
    for (const auto& item : items_) {
        item->Selected = value;
    }
}

TSearchPrjData* TSearchPrjList::FindByProjectNo(int32_t prjNo) const {
    const auto it = std::find_if(
        items_.begin(), items_.end(), [prjNo](const auto& item) { return item->PrjNo == prjNo; });
    return it == items_.end() ? nullptr : it->get();
}

TPrjData* ProjectOfItem(const QTreeWidgetItem* row) {
    return row ? static_cast<TPrjData*>(row->data(0, ProjectRole).value<void*>()) : nullptr;
}

void SetProjectOfItem(QTreeWidgetItem& row, TPrjData* project) {
    row.setData(0, ProjectRole, QVariant::fromValue<void*>(project));
}

namespace {
void drawProjectCell(QPainter& painter, const QRect& rect, int column, const TPrjData& project,
    const plat::ImageList& images) {
    if (column == 0) {
        const int indent = project.IsSubProject() ? images.Width() : 0;
        QRect filled = rect;
        filled.setLeft(rect.left() + images.Width() + 5 + indent);
        painter.fillRect(filled, painter.brush());
        QRect cell = rect;
        cell.setLeft(rect.left() + indent);
        DrawCellImageText(painter, cell, QString::fromStdString(project.Name), images,
            PrjDataImageIndex(project), 0, 2);
    } else {
        painter.fillRect(rect, painter.brush());
        if (column == 1) {
            DrawCellText(painter, rect, QString::fromStdString(project.GetStatusText()), 2, 2);
        }
    }
}
} // namespace

void DrawProjectItem(QPainter& painter, const QStyleOptionViewItem& option, int column,
    const QTreeWidget& listView, const QTreeWidgetItem& row, const plat::ImageList& images) {
    const TPrjData* project = ProjectOfItem(&row);
    if (!project) {
        return;
    }
    painter.save();
    QFont font = listView.font();
    font.setStrikeOut(!project->Enabled);
    painter.setFont(font);
    const QColor text = project->Enabled ? listView.palette().color(QPalette::Text)
                                         : QColor(192, 192, 192);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    plat::SetHighlightColors(
        painter, selected, false, text, listView.palette().color(QPalette::Base));
    drawProjectCell(painter, option.rect, column, *project, images);
    painter.restore();
}

TProjectItemDelegate::TProjectItemDelegate(const plat::ImageList& images, QTreeWidget& listView)
    : QStyledItemDelegate(&listView)
    , images_(images)
    , listView_(listView) { }

void TProjectItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QTreeWidgetItem* row = listView_.topLevelItem(index.row());
    if (!row || !ProjectOfItem(row)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    DrawProjectItem(*painter, option, index.column(), listView_, *row, images_);
}

namespace {
constexpr uint16_t CmdSearch = 11;
constexpr uint16_t SubSearchProjectList = 1;
} // namespace

void LoadSearchProjects(
    TSockThread* thread, TSearchPrjList& list, bool isAdmin, const std::string& linkedPrjNos) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    thread->SyncMethod([&list] { list.Clear(); });
    if (linkedPrjNos.empty() || !ConnectWorker(thread)) {
        return;
    }
    TSockClient& client = *thread->GetSockClient();
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdSearch, SubSearchProjectList);
    TStreamData& params = request.GetParams();
    params.WriteBoolByName(isAdmin, "ADMIN");
    if (!isAdmin) {
        params.WriteStringByName(linkedPrjNos, "PRJ_NOS");
    }
    TCmdPacket& reply = *thread->GetReplyPacket();
    if (client.SendPacket(request) != 1) {
        if (!thread->Terminated()) {
            ReportSendFailure(thread, "SUB_SCH_PRJ_LIST", "Get Project Lists Fail");
        }
    } else if (client.ReceivePacket(reply); reply.Status != 1) {
        if (!thread->Terminated()) {
            ReportReplyFailure(
                thread, reply.Status, "Get All Projet List", "Get Project Lists Fail");
        }
    } else {
        TStreamData& body = reply.GetParams();
        body.Rewind();
        std::vector<std::unique_ptr<TSearchPrjData>> loaded;
        ReadCountedEntries(
            body, body.ReadIntegerByName("TOTAL"),
            [&body] {
                auto project = std::make_unique<TSearchPrjData>();
                plat::MemoryStream bytes;
                if (body.ReadStream(bytes)) {
                    TStreamData record(bytes);
                    project->ReadFromStream(record);
                }
                return project;
            },
            [&loaded](std::unique_ptr<TSearchPrjData> project) {
                loaded.push_back(std::move(project));
            });
        thread->SyncMethod([&] {
            for (auto& project : loaded) {
                list.Add(std::move(project));
            }
        });
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}
