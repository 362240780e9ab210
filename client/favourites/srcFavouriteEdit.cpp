// Editing the favourites over the server: groups, links from drops, link changes and
// deletes, and the hints.
#include "client/favourites/srcAddFavourite.h"
#include "client/favourites/srcFavouriteProc.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcInput.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_EncDec.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/DragScroll.h"
#include "platform/ui/ViewDrag.h"

#include <QFontMetrics>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>

#include <optional>

namespace {

const char* const PublicRefused
    = "Cannot change Public Project Favourites!\r\nPlease select the other one";

QString text(const char* text) {
    return QString::fromLatin1(text);
}

std::optional<std::string> bytesOf(const QString& text) {
    return plat::AnsiCodec::FromUnicode(text);
}

// Worker: one request of group 3 and its answer on a connection of its own. True on
// status 1, with the answer's "NO"; otherwise the failure is logged and shown.
bool SendFavouriteRequest(TSockThread* thread, uint16_t subCmd,
    const std::function<void(TStreamData&)>& fields, const std::string& operation,
    const std::string& command, const std::string& failureText, int32_t& replyNo) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return false;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(3, subCmd);
    fields(request.GetParams());
    const bool done = WorkerExchange(thread, { command, {}, operation, failureText });
    thread->Disconnect();
    if (!done) {
        return false;
    }
    replyNo = thread->GetReplyPacket()->GetParams().ReadIntegerByName("NO", replyNo);
    TTransThread::SetResult(thread, TTransThread::resDone);
    return true;
}

// The start and finish steps of a job: the panel off while it runs.
TSockThreadEvent PanelStep(QWidget* panel, bool enabled) {
    return [panel = QPointer<QWidget>(panel), enabled](TSockThread*) {
        if (panel) {
            panel->setEnabled(enabled);
        }
    };
}

} // namespace

void FillDropLink(const TFavouriteDropSource& source, TFavouriteLink& link) {
    if (source.Kind == TFavouriteDropSource::ContainerTree && source.TaskNo != 0) {
        link.MainPrjNo = source.MainPrjNo;
        link.PrjNo = source.PrjNo;
        link.TaskNo = source.TaskNo;
        link.Kind = fkContainer;
        link.Name = source.TaskName;
        link.Hierarchy = source.NamePath + "\\";
        link.NoPath = source.NumberPath + "|";
    } else if (source.Kind == TFavouriteDropSource::DirectoryTree && !source.DirAddress.empty()) {
        link.MainPrjNo = source.MainPrjNo;
        link.PrjNo = source.PrjNo;
        link.TaskNo = 0;
        link.Kind = fkRepository;
        link.Name = source.DirName;
        link.Hierarchy = DirectoryHierarchy(source.DirAddress, source.RepoRootAddress);
        link.NoPath.clear();
    }
}

std::string DirectoryHierarchy(const std::string& address, const std::string& rootAddress) {
    std::string rest = address.compare(0, rootAddress.size(), rootAddress) == 0
        ? address.substr(rootAddress.size())
        : address;
    rest = PercentDecode(rest);
    if (rest.empty() || rest.back() != '\\') {
        rest += '\\';
    }
    return rest;
}

std::string LinkHintText(const TFavouriteLink& link) {
    std::string hint = "Name : " + link.Name + "\r\nAddress : " + link.GetAddress()
        + "\r\nHierarchy : " + link.Hierarchy + "\r\n";
    for (size_t i = 0; i < link.Filters.size(); ++i) {
        hint += (i == 0 ? "Filter : " : std::string(9, ' ')) + link.Filters[i] + "\r\n";
    }
    return hint + "\r\n(Double Click to Open)";
}

int TFavouriteProc::box(const QString& message, const QString& caption, unsigned flags) {
    return window_.MessageBox(message, caption, flags);
}

bool TFavouriteProc::runFavouriteJob(const std::string& caption, uint16_t subCmd,
    std::function<void(TStreamData&)> fields, const std::string& operation,
    const std::string& command, const std::string& failureText, int32_t* replyNo) {
    TSockClient* main = MainConnection();
    if (main == nullptr) {
        return false;
    }
    int32_t no = 0;
    const uint8_t result = RunTransferOnMain(
        nullptr, *main, caption,
        [&](TSockThread* thread) {
            SendFavouriteRequest(thread, subCmd, fields, operation, command, failureText, no);
        },
        PanelStep(panel_, false), PanelStep(panel_, true), nullptr);
    if (replyNo != nullptr) {
        *replyNo = no;
    }
    return result == TTransThread::resDone;
}

void TFavouriteProc::sortOwnGroups() {
    if (ownRoot_ != nullptr) {
        ownRoot_->sortChildren(0, Qt::AscendingOrder);
    }
}

TFavouriteItem* TFavouriteProc::editableGroup() {
    auto* node = dynamic_cast<TFavouriteItem*>(tree_->currentItem());
    const TFavouriteGroup* group = node ? node->Group() : nullptr;
    if (group == nullptr) {
        box(QStringLiteral("Please select Group"), text(CaptionError), MB_ICONSTOP);
        return nullptr;
    }
    if (group->Public) {
        box(text(PublicRefused), text(CaptionError), MB_ICONSTOP);
        return nullptr;
    }
    return node;
}

// Groups --------------------------------------------------------------------------------

std::optional<std::string> TFavouriteProc::askGroupName(
    const QString& caption, const QString& initial) {
    TfrmInput input(window_.DialogParent());
    input.SetTitle(caption, QStringLiteral("Please Insert Name"));
    input.SetValue(initial);
    if (input.ShowPseudoModal() != mrOk) {
        return std::nullopt;
    }
    std::optional<std::string> name = bytesOf(input.GetValue());
    if (!name) {
        box(QStringLiteral("The name holds characters the server cannot store"), text(CaptionError),
            MB_ICONSTOP);
    }
    return name;
}

void TFavouriteProc::NewFavouriteGroup() {
    const std::optional<std::string> name = askGroupName(QStringLiteral("Create New Group"), {});
    if (!name) {
        return;
    }
    int32_t groupNo = 0;
    if (!runFavouriteJob(
            "Create New Group", 5,
            [name = *name](TStreamData& params) { params.WriteStringByName(name, "NAME"); },
            "Add New Favourite Group - " + *name, "SUB_CLI_NEW_FAVOURITE_GROUP",
            "Fail Create New Group", &groupNo)) {
        return;
    }
    auto group = std::make_unique<TFavouriteGroup>();
    group->GroupNo = groupNo;
    group->GroupName = *name;
    TFavouriteItem* node = AddGroupNode(GetRootNode(false), std::move(group));
    sortOwnGroups();
    tree_->setCurrentItem(node);
}

void TFavouriteProc::RenameFavouriteGroup() {
    const TFavouriteItem* node = editableGroup();
    if (node == nullptr) {
        return;
    }
    const int32_t groupNo = node->Group()->GroupNo;
    // The dialog's wait may see the tree rebuilt: the node is not used after it.
    const std::optional<std::string> name = askGroupName(QStringLiteral("Rename"), node->text(0));
    if (!name) {
        return;
    }
    if (!runFavouriteJob(
            "Rename", 6,
            [groupNo, name = *name](TStreamData& params) {
                params.WriteIntegerByName(groupNo, "NO");
                params.WriteStringByName(name, "NAME");
            },
            "Rename Favourite Group - " + *name, "SUB_CLI_RENAME_FAVOURITE_GROUP",
            "Fail Rename Group")) {
        return;
    }
    if (TFavouriteItem* renamed = FindGroupNode(nullptr, groupNo, false)) {
        renamed->Group()->GroupName = *name;
        renamed->setText(0, plat::AnsiCodec::ToUnicode(*name));
        sortOwnGroups();
    }
}

void TFavouriteProc::DeleteFavouriteGroup() {
    const TFavouriteItem* node = editableGroup();
    if (node == nullptr) {
        return;
    }
    if (node->childCount() > 0) {
        box(QStringLiteral("Please delete sub Container first"), text(CaptionError), MB_ICONSTOP);
        return;
    }
    const int32_t groupNo = node->Group()->GroupNo;
    if (!runFavouriteJob(
            "Delete", 7,
            [groupNo](TStreamData& params) { params.WriteIntegerByName(groupNo, "NO"); },
            "Delete Favourite Group - ", "SUB_CLI_DEL_FAVOURITE_GROUP", "Fail Delete Group")) {
        return;
    }
    delete FindGroupNode(nullptr, groupNo, false);
}

// Links ---------------------------------------------------------------------------------

bool TFavouriteProc::AcceptsDrag(const QObject* source) {
    if (window_.DropSource(source).Kind == TFavouriteDropSource::None) {
        return false;
    }
    window_.BringToFront();
    return true;
}

void TFavouriteProc::installDrops() {
    plat::ViewDrag* drag = plat::ViewDrag::Of(tree_);
    drag->DropAction = Qt::CopyAction;
    drag->OnDragOver = [this](QObject*, QObject* source, QPoint, plat::TDragState, bool& accept) {
        accept = AcceptsDrag(source);
    };
    drag->OnDragDrop
        = [this](QObject*, QObject* source, QPoint pos) { AddFavouriteFromDrop(source, pos); };
    // Installed after the handlers: it hands them the source view instead of the drag object.
    dragScroll_ = std::make_unique<TDragScrollTreeViewProc>(tree_);
}

void TFavouriteProc::AddFavouriteFromDrop(const QObject* source, const QPoint& pos) {
    auto* node = dynamic_cast<TFavouriteItem*>(tree_->itemAt(pos));
    while (node != nullptr && node->Level() > flGroup) {
        node = static_cast<TFavouriteItem*>(node->parent());
    }
    if (node == nullptr || node->Level() == flRoot) {
        box(QStringLiteral("Please drop it to Favourite Group.\r\nIf you do not have a group, "
                           "please create group first"),
            text(CaptionError), MB_ICONSTOP);
        return;
    }
    if (node->Group()->Public) {
        box(text(PublicRefused), text(CaptionError), MB_ICONSTOP);
        return;
    }
    const int32_t groupNo = node->Group()->GroupNo;
    const TFavouriteDropSource dropped = window_.DropSource(source);
    if (dropped.Kind == TFavouriteDropSource::None) {
        return;
    }
    TfrmAddFavourite dialog(window_.DialogParent());
    TFavouriteLink& link = dialog.Link();
    link.LinkNo = 0;
    link.GroupNo = groupNo;
    FillDropLink(dropped, link);
    if (link.Kind == fkNone) {
        return;
    }
    dialog.SetNewLink();
    if (dialog.ShowPseudoModal() != mrOk) {
        return;
    }
    // Stored on the server; a group gone meanwhile comes back with the next check.
    TFavouriteItem* group = FindGroupNode(nullptr, groupNo, false);
    if (group == nullptr) {
        return;
    }
    auto added = std::make_unique<TFavouriteLink>();
    added->Assign(dialog.Link());
    TFavouriteItem* linkNode = AddLinkNode(group, std::move(added));
    group->sortChildren(0, Qt::AscendingOrder);
    tree_->setCurrentItem(linkNode);
}

TFavouriteItem* TFavouriteProc::findLinkNode(int32_t linkNo, bool isPublic) const {
    for (TFavouriteItem* item : allItems()) {
        const TFavouriteLink* link = item->Link();
        if (link != nullptr && link->LinkNo == linkNo && link->Public == isPublic) {
            return item;
        }
    }
    return nullptr;
}

void TFavouriteProc::ModifyFavouriteLink() {
    const auto* node = dynamic_cast<TFavouriteItem*>(tree_->currentItem());
    const TFavouriteLink* link = node ? node->Link() : nullptr;
    if (link == nullptr) {
        box(QStringLiteral("Please select a Favourite Link"), text(CaptionError), MB_ICONSTOP);
        return;
    }
    if (link->Public) {
        box(text(PublicRefused), text(CaptionError), MB_ICONSTOP);
        return;
    }
    const int32_t linkNo = link->LinkNo;
    TfrmAddFavourite dialog(window_.DialogParent());
    dialog.SetLink(*link);
    node = nullptr; // the dialog's wait may see the tree rebuilt
    if (dialog.ShowPseudoModal() != mrOk) {
        return;
    }
    TFavouriteItem* changed = findLinkNode(linkNo, false);
    if (changed == nullptr) {
        return;
    }
    auto updated = std::make_unique<TFavouriteLink>();
    updated->Assign(dialog.Link());
    UpdateLinkNode(changed, std::move(updated));
    if (QTreeWidgetItem* group = changed->parent()) {
        group->sortChildren(0, Qt::AscendingOrder);
    }
}

void TFavouriteProc::DeleteFavouriteLinks() {
    std::vector<int32_t> linkNos;
    for (QTreeWidgetItem* item : tree_->selectedItems()) {
        const TFavouriteLink* link = static_cast<TFavouriteItem*>(item)->Link();
        if (link != nullptr && !link->Public) {
            linkNos.push_back(link->LinkNo);
        }
    }
    if (linkNos.empty()) {
        box(QStringLiteral("Please Select a Container"), text(CaptionError), MB_ICONSTOP);
        return;
    }
    if (box(QStringLiteral("Would you like to delete?"), QStringLiteral("Delete"),
            MB_YESNO | MB_ICONQUESTION)
        != IDYES) {
        return;
    }
    TSockClient* main = MainConnection();
    if (main == nullptr) {
        return;
    }
    std::string list;
    for (const int32_t no : linkNos) {
        list += (list.empty() ? "" : ",") + std::to_string(no);
    }
    const QPointer<TFavouriteProc> self(this);
    StartTransferOnMain(
        *main, "Delete", nullptr,
        [self, list, linkNos](TSockThread* thread) {
            int32_t unused = 0;
            if (SendFavouriteRequest(
                    thread, 9,
                    [&list](TStreamData& params) { params.WriteLongStringByName(list, "NO"); },
                    "Delete Favourite Task - ", "SUB_CLI_DEL_FAVOURITE_TASK", "Cannot delete",
                    unused)) {
                thread->SyncMethod([&] {
                    if (self) {
                        self->removeLinks(linkNos);
                    }
                });
            }
        },
        PanelStep(panel_, false), PanelStep(panel_, true));
}

void TFavouriteProc::removeLinks(const std::vector<int32_t>& linkNos) {
    tree_->setUpdatesEnabled(false);
    for (const int32_t no : linkNos) {
        // The node owns its link and its change entries.
        delete findLinkNode(no, false);
    }
    tree_->setUpdatesEnabled(true);
}

// Hints ---------------------------------------------------------------------------------

void TFavouriteProc::FavouriteTreeMouseMove(const QPoint& pos) {
    auto* node = dynamic_cast<TFavouriteItem*>(tree_->itemAt(pos));
    QString shown;
    if (node != nullptr) {
        const QRect row = tree_->visualItemRect(node);
        const int textLeft = row.left() + tree_->iconSize().width() + 4;
        const int textRight
            = textLeft + QFontMetrics(tree_->font()).horizontalAdvance(node->text(0)) + 6;
        if (pos.x() >= textLeft && pos.x() <= textRight) {
            if (const TFavouriteGroup* group = node->Group()) {
                shown = plat::AnsiCodec::ToUnicode(group->GroupName);
            } else if (const TFavouriteLink* link = node->Link()) {
                shown = plat::AnsiCodec::ToUnicode(LinkHintText(*link));
            } else if (const TTaskChangeLogData* change = node->Change()) {
                shown = ChangeHintText(*change);
            }
        }
    }
    shown.replace(QLatin1Char('|'), QLatin1Char(':'));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (shown == hint_) {
        return;
    }
    QToolTip::hideText();
    hint_ = shown;
    // Names and filters of public favourites come from other users: plain text only.
    tree_->setToolTip(
        shown.isEmpty() ? QString() : Qt::convertFromPlainText(shown, Qt::WhiteSpacePre));
}
