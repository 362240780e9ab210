// The contact tree as the user handles it: its menu, captions, drawing and drag and drop.
#include "client/messaging/srcBuddy.h"

#include "client/messaging/srcBuddyRecords.h"
#include "client/session/MessengerTreeBuddy.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "platform/ui/TreeWidgetNodes.h"
#include "platform/ui/ViewDrag.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QUrl>

namespace {

// Paints each node as the controller says: bold for a contact in an open conversation.
class TBuddyTreeDelegate : public QStyledItemDelegate {
public:
    TBuddyTreeDelegate(const TBuddyProc& buddies, QTreeWidget& view, QObject* owner)
        : QStyledItemDelegate(owner)
        , buddies_(buddies)
        , view_(view) { }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        buddies_.BuddyTreeCustomDrawItem(view_.itemFromIndex(index), option->font);
    }

private:
    const TBuddyProc& buddies_;
    QTreeWidget& view_;
};

// The Del key of the tree removes the selected contact.
class TDeleteKey : public QObject {
public:
    TDeleteKey(QObject* view, std::function<void()> action)
        : QObject(view)
        , action_(std::move(action)) { }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            action_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> action_;
};

} // namespace

void TBuddyProc::SetViewMode(uint8_t mode) {
    users_.SetCaptionMode(mode);
    contacts_.SetCaptionMode(mode);
    checkViewItem(mode);
}

void TBuddyProc::checkViewItem(uint8_t mode) {
    if (!popBuddy) {
        return;
    }
    QAction* item = mode == cmUserID ? miViewID
        : mode == cmNameAndUserID    ? miViewNameID
                                     : miViewName;
    item->setChecked(true);
}

void TBuddyProc::ViewModeClick(int tag) {
    users_.SetCaptionMode(ViewModeOfTag(tag));
    contacts_.SetCaptionMode(users_.CaptionMode());
    if (config_) {
        config_->BuddyCaption = users_.CaptionMode();
    }
    checkViewItem(users_.CaptionMode());
}

void TBuddyProc::BindContactTree() {
    if (popBuddy) {
        return;
    }
    QTreeWidget& view = contacts_.Tree().view();
    boundView_ = &view;
    // The context of every binding: when the controller goes, they all go with it.
    treeBinding_ = std::make_unique<QObject>();
    QObject* context = treeBinding_.get();
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // One line a node: a change far down the tree is placed without measuring every row
    // above it.
    view.setUniformRowHeights(true);
    // Contacts are dragged with the view's own drag events: onto a conversation to invite
    // them, onto a group of this tree to move them.
    view.setDragEnabled(false);
    plat::ViewDrag* drag = plat::ViewDrag::Of(&view);
    drag->AutoDrag = true;
    drag->OnDragOver = [this](QObject* sender, QObject* source, QPoint, plat::TDragState,
                           bool& accept) { accept = BuddyTreeDragOver(sender, source); };
    drag->OnDragDrop = [this](QObject*, QObject*, QPoint pos) { BuddyTreeDragDrop(pos); };
    view.setItemDelegate(new TBuddyTreeDelegate(*this, view, context));

    QObject::connect(&view, &QTreeWidget::itemDoubleClicked, context,
        [this](QTreeWidgetItem*, int) { StartConversation(); });
    view.installEventFilter(new TDeleteKey(context, [this] { DeleteContact(); }));

    popBuddy = new QMenu(&view);
    miSendMessage = popBuddy->addAction(
        QStringLiteral("Send a Message"), context, [this] { SendMessageToSelected(); });
    miShowMessages = popBuddy->addAction(
        QStringLiteral("Show Messages"), context, [this] { ShowConversationsOfSelected(); });
    popBuddy->addSeparator();
    miAddContact
        = popBuddy->addAction(QStringLiteral("Add New Contact"), context, [this] { AddContact(); });
    miRemoveContact = popBuddy->addAction(
        QStringLiteral("Remove Contact"), context, [this] { DeleteContact(); });
    popBuddy->addSeparator();
    miNewGroup = popBuddy->addAction(
        QStringLiteral("Create New Group"), context, [this] { NewContactGroup(); });
    miRenameGroup = popBuddy->addAction(
        QStringLiteral("Rename Group"), context, [this] { RenameContactGroup(); });
    miDeleteGroup = popBuddy->addAction(
        QStringLiteral("Delete Group"), context, [this] { DeleteContactGroup(); });
    popBuddy->addSeparator();
    QMenu* viewMenu = popBuddy->addMenu(QStringLiteral("View"));
    auto* modes = new QActionGroup(viewMenu);
    const QString captions[]
        = { QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Name+ID") };
    QAction* items[3] = {};
    for (int tag = 0; tag < 3; ++tag) {
        items[tag]
            = viewMenu->addAction(captions[tag], context, [this, tag] { ViewModeClick(tag); });
        items[tag]->setCheckable(true);
        items[tag]->setData(tag);
        modes->addAction(items[tag]);
    }
    miViewID = items[0];
    miViewName = items[1];
    miViewNameID = items[2];
    miReload
        = popBuddy->addAction(QStringLiteral("Reload"), context, [this] { StartReloadContacts(); });
    popBuddy->addSeparator();
    miShowMessageLog = popBuddy->addAction(QStringLiteral("Show Message Log"), context, [this] {
        const std::string path = FindMessageLog();
        if (!path.empty()) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
        }
    });
    miOpenMessageLogDir
        = popBuddy->addAction(QStringLiteral("Open Message Log Directory"), context, [this] {
              if (config_ && !config_->MsgLogPath.empty()) {
                  QDesktopServices::openUrl(
                      QUrl::fromLocalFile(QString::fromStdString(config_->MsgLogPath)));
              }
          });
    checkViewItem(contacts_.CaptionMode());

    view.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&view, &QWidget::customContextMenuRequested, context,
        [this](const QPoint& at) { BuddyTreeMouseUp(at); });
}

void TBuddyProc::unbindContactTree() {
    if (boundView_) {
        boundView_->setItemDelegate(new QStyledItemDelegate(boundView_));
        plat::ViewDrag* drag = plat::ViewDrag::Of(boundView_);
        drag->OnDragOver = {};
        drag->OnDragDrop = {};
        delete popBuddy;
    }
    popBuddy = nullptr;
    treeBinding_.reset();
}

void TBuddyProc::BuddyTreeMouseUp(const QPoint& pos) {
    if (!popBuddy) {
        return;
    }
    QTreeWidget& view = contacts_.Tree().view();
    QTreeWidgetItem* node = view.itemAt(pos);
    if (node) {
        FocusTreeNode(&view, node);
    }
    const TContactMenuEnabling enabling = ContactMenuEnabling(MessengerNodeOf(node));
    for (QAction* item : { miSendMessage, miShowMessages, miRemoveContact, miShowMessageLog }) {
        item->setEnabled(enabling.ContactItems);
    }
    for (QAction* item : { miAddContact, miRenameGroup, miDeleteGroup }) {
        item->setEnabled(enabling.GroupItems);
    }
    popBuddy->popup(view.viewport()->mapToGlobal(pos));
}

bool TBuddyProc::BuddyTreeDragOver(const QObject* sender, const QObject* source) const {
    const QTreeWidget* view = &contacts_.Tree().view();
    if (sender != view || source != view) {
        return false;
    }
    const TMessengerNode* node = MessengerNodeOf(view->currentItem());
    return node && node->Kind() != mkGroup;
}

void TBuddyProc::BuddyTreeCustomDrawItem(const QTreeWidgetItem* node, QFont& font) const {
    const TMessengerNode* item = MessengerNodeOf(node);
    font = contacts_.Tree().view().font();
    if (item && item->Kind() == mkBuddy
        && static_cast<const TMyBuddy*>(item)->OpenConversationCount() > 0) {
        font.setBold(true);
    }
}
