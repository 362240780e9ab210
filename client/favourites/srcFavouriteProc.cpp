/*
 * Runs three lists: a favourites tree of roots, groups, links and changes, a changes history, and
 * My Containers. Text and icon helpers come first, then the row classes that own the data they
 * show, then the controller, whose constructor wires menus, signals and an event filter to the
 * widgets it is given. In the tree, a double click or an Open action ends in OpenNode, which sends
 * container links and changes to OpenContainer and other links to their address. The two root
 * pointers refer to items the tree owns, so the tree must be emptied through ClearTree, which
 * resets them too.
 */
#include "client/favourites/srcFavouriteProc.h"

#include "client/detail/srcDetailView.h"
#include "client/favourites/srcFavouriteDraw.h"
#include "client/session/srcClientConfig.h"
#include "foundation/Unit_Utils.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/CategoryIcons.h"
#include "platform/ui/DragScroll.h"
#include "platform/ui/MainIcons.h"

#include <QCursor>
#include <QDateTime>
#include <QHelpEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Every item of the tree, parents before children.
template <class Visit> void ForEachItem(QTreeWidgetItem* parent, Visit visit) {
    // The count is read again on each pass and children are taken by index, so the visitor must
    // not add, remove or reorder items while the walk runs. The starting parent itself is not
    // visited.
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        visit(child);
        ForEachItem(child, visit);
    }
}

} // namespace

QString LongChangeTime(TDateTime time) {
    // Date and time apart: a local QDateTime would ask the time zone on every call.
    const plat::DateTimeParts p = plat::DecodeDateTime(time);
    // The C locale keeps the month name English. The 5th of March 2024 at 9:07:03 gives "05/Mar/24
    // 09:07:03".
    return QLocale::c().toString(QDate(p.year, p.month, p.day), QStringLiteral("dd/MMM/yy"))
        + QLatin1Char(' ')
        + QLocale::c().toString(QTime(p.hour, p.minute, p.second), QStringLiteral("hh:mm:ss"));
}

// Picks the icon by kind first, then by the notice flags. NoticeSubChanges counts only together
// with NoticeChanges: a container link with the sub flag alone still gets the plain
// fiContainerLink.
int FavouriteLinkImage(const TFavouriteLink& link) {
    if (link.Kind != fkContainer) {
        return fiOtherLink;
    }
    if (!link.NoticeChanges) {
        return fiContainerLink;
    }
    return link.NoticeSubChanges ? fiWatchedSubLink : fiWatchedLink;
}

namespace {

// Three letters, a space, two digits, a colon and two digits: 3 + 1 + 2 + 1 + 2 = 9. No terminator
// is counted.
constexpr int kShortTimeLength = 9;

// "Mon 09:00" into text, which has room for kShortTimeLength characters. By hand: a rebuild
// writes thousands, and the day names are English whatever the locale.
void WriteShortChangeTime(TDateTime time, char* text) {
    static constexpr const char* Days[] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
    const plat::DateTimeParts p = plat::DecodeDateTime(time);
    // Qt numbers the days from 1 for Monday to 7 for Sunday and gives 0 for an invalid date. The
    // range check below turns that 0 into "Mon" instead of reading before the array.
    const int day = QDate(p.year, p.month, p.day).dayOfWeek();
    std::memcpy(text, Days[day >= 1 && day <= 7 ? day - 1 : 0], 3);
    // Writes exactly two characters, with a leading zero: 9 becomes '0' and '9'. The second % 10
    // keeps the tens place a single digit even for a value above 99.
    const auto twoDigits = [](char* at, int value) {
        at[0] = static_cast<char>('0' + value / 10 % 10);
        at[1] = static_cast<char>('0' + value % 10);
    };
    text[3] = ' ';
    twoDigits(text + 4, p.hour);
    text[6] = ':';
    twoDigits(text + 7, p.minute);
}

} // namespace

QString ShortChangeTime(TDateTime time) {
    char text[kShortTimeLength];
    WriteShortChangeTime(time, text);
    // The length has to be passed because the buffer is filled to its last character and has no
    // terminating null.
    return QString::fromLatin1(text, kShortTimeLength);
}

// The head is 9 + 3 = 12 characters: '[' at 0, the time at 1 to 9, ']' at 10 and the space at 11.
// It is appended by its size, as it has no terminator, and the reserve covers head and name in one
// allocation.
QString ChangeNodeText(const TTaskChangeLogData& change) {
    // "[Mon 09:00] " and the name, into one buffer of their size.
    char head[kShortTimeLength + 3];
    head[0] = '[';
    WriteShortChangeTime(change.ChangeTime, head + 1);
    head[kShortTimeLength + 1] = ']';
    head[kShortTimeLength + 2] = ' ';
    const QString name = plat::FromAnsi(change.TaskName);
    QString text;
    text.reserve(qsizetype(sizeof head) + name.size());
    text.append(QLatin1StringView(head, qsizetype(sizeof head)));
    text.append(name);
    return text;
}

QString NewChangesText(const std::string& name) {
    // There is a single arg call, so a name that itself contains "%1" is inserted unchanged and
    // not substituted again.
    return QStringLiteral("\"%1\"\nhas new Changes").arg(plat::FromAnsi(ShortenText(name, 28)));
}

// Nodes ----------------------------------------------------------------------------------

TFavouriteItem::TFavouriteItem(
    int level, std::unique_ptr<TFavouriteNode> node, std::unique_ptr<TTaskChangeLogData> change)
    : QTreeWidgetItem(UserType + level)
    , node_(std::move(node))
    , change_(std::move(change)) { }

// The level, fixed at construction through the item type, decides which class node_ may be cast
// to. An item must therefore be built with a node that matches its level. For other levels the
// result is null, so callers can use it as a type test.
TFavouriteGroup* TFavouriteItem::Group() const {
    return Level() == flGroup ? static_cast<TFavouriteGroup*>(node_.get()) : nullptr;
}

// Besides other levels, this is also null for a link item that has not been given its link yet, as
// inside AddLinkNode before UpdateLinkNode has run.
TFavouriteLink* TFavouriteItem::Link() const {
    return Level() == flLink ? static_cast<TFavouriteLink*>(node_.get()) : nullptr;
}

// The previous link is destroyed here, so pointers obtained earlier from Link() dangle afterwards.
// Meant for items of level flLink, since Link() returns nothing for other levels.
void TFavouriteItem::SetLink(std::unique_ptr<TFavouriteLink> link) {
    node_ = std::move(link);
}

bool TFavouriteItem::operator<(const QTreeWidgetItem& other) const {
    // Types below UserType are Qt's own items, for which the cast further down would be invalid.
    if (other.type() < UserType) {
        return QTreeWidgetItem::operator<(other);
    }
    const auto* that = static_cast<const TFavouriteItem*>(&other);
    if (Level() == flRoot && that->Level() == flRoot) {
        // True only for public against own. Two roots of the same sort compare as equal, which
        // keeps the ordering strict as sorting requires.
        return isPublic_ && !that->isPublic_;
    }
    if (Level() != that->Level()) {
        return Level() < that->Level();
    }
    // Change items need their change here: once TakeChange has emptied one, it must leave the tree
    // before anything sorts. Equal times fall back to the container name.
    if (Level() == flChange) {
        if (change_->ChangeTime != that->change_->ChangeTime) {
            return change_->ChangeTime < that->change_->ChangeTime;
        }
        return CompareNatural(change_->TaskName, that->change_->TaskName) < 0;
    }
    return CompareNatural(text(0).toStdString(), that->text(0).toStdString()) < 0;
}

TChangeHistoryItem::TChangeHistoryItem(std::unique_ptr<TTaskChangeLogData> change, TDateTime added)
    : change_(std::move(change)) {
    // The parameter has been moved from by now, so the texts are read through the member.
    setText(0, plat::FromAnsi(change_->TaskName));
    setText(1, ShortChangeTime(change_->ChangeTime));
    setText(2, ShortChangeTime(added));
    QString tip = TFavouriteProc::ChangeHintText(*change_);
    tip.replace(QLatin1Char('|'), QLatin1Char(':'));
    // Tool tips guess rich text; names come from other users.
    setToolTip(0, Qt::convertFromPlainText(tip, Qt::WhiteSpacePre));
}

TMyContainerItem::TMyContainerItem(std::unique_ptr<TTeamTask> task, int state)
    : task_(std::move(task))
    , state_(state) {
    setText(0, plat::FromAnsi(task_->GetCaptionWithVersion()));
}

// The controller ----------------------------------------------------------------------------

TFavouriteProc::TFavouriteProc(const TFavouriteControls& controls, TFavouriteWindow& window,
    TClientConfig& config, QObject* parent)
    : QObject(parent)
    , tree_(controls.tvFavourite)
    , panel_(controls.pnlFavourites ? controls.pnlFavourites : controls.tvFavourite)
    , history_(controls.lvChangesHistory)
    , myTasks_(controls.lvMyTasks)
    , window_(window)
    , config_(config)
    , ilMain_(plat::MakeMainIconList())
    , ilOverlap_(plat::MakeOverlayIconList())
    , ilTaskIcon_(controls.ilTaskIcon) {
    // Both menus are children of their widgets, so Qt deletes them together with the lists.
    popFavourite = new QMenu(tree_);
    popFavourite->setObjectName(QStringLiteral("popFavourite"));
    piGotoTask = popFavourite->addAction(QStringLiteral("Go to Container"));
    piOpen = popFavourite->addAction(QStringLiteral("Open"));
    piOpenNewTab = popFavourite->addAction(QStringLiteral("Open in New Tab"));
    piNewGroup = popFavourite->addAction(QStringLiteral("New Group"));
    piRenameGroup = popFavourite->addAction(QStringLiteral("Rename Group"));
    piDeleteGroup = popFavourite->addAction(QStringLiteral("Delete Group"));
    piModifyLink = popFavourite->addAction(QStringLiteral("Modify Link"));
    piDeleteLink = popFavourite->addAction(QStringLiteral("Delete Link"));
    piDeleteChanges = popFavourite->addAction(QStringLiteral("Delete Changes"));
    piCheckChanges = popFavourite->addAction(QStringLiteral("Check Changes"));
    // This entry works on the current row of My Containers, unlike the other entries, which
    // concern the favourites tree.
    connect(piGotoTask, &QAction::triggered, this,
        [this] { OpenMyContainer(dynamic_cast<TMyContainerItem*>(myTasks_->currentItem())); });
    // The current item is read when the action fires, not when the menu opens. That is why
    // PopupFavouriteMenu first makes the clicked node current.
    const auto openSelected = [this](bool newWindow) {
        OpenNode(dynamic_cast<TFavouriteItem*>(tree_->currentItem()), newWindow);
    };
    connect(piOpen, &QAction::triggered, this, [openSelected] { openSelected(false); });
    connect(piOpenNewTab, &QAction::triggered, this, [openSelected] { openSelected(true); });
    connect(piNewGroup, &QAction::triggered, this, &TFavouriteProc::NewFavouriteGroup);
    connect(piRenameGroup, &QAction::triggered, this, &TFavouriteProc::RenameFavouriteGroup);
    connect(piDeleteGroup, &QAction::triggered, this, &TFavouriteProc::DeleteFavouriteGroup);
    connect(piModifyLink, &QAction::triggered, this, &TFavouriteProc::ModifyFavouriteLink);
    connect(piDeleteLink, &QAction::triggered, this, &TFavouriteProc::DeleteFavouriteLinks);
    connect(piDeleteChanges, &QAction::triggered, this, &TFavouriteProc::DeleteSelectedChanges);
    // The lambda is needed: connected directly, the checked flag of triggered(bool) would arrive
    // as the asked argument, and it is false for an action that is not checkable.
    connect(piCheckChanges, &QAction::triggered, this, [this] { CheckChanges(true); });
    // The icons must be ready before the first node is made, because mainIcon indexes this vector
    // without a bounds check. The highest index in use here, fiRoot, is 15 and needs at least 16
    // images.
    for (int i = 0; i < ilMain_.Count(); ++i) {
        mainIcons_.push_back(ilMain_.Icon(i));
    }
    installTree();
    installDrops();
    installHistory();
    installMyContainers();
    ResetCheckCounter();
}

TFavouriteProc::~TFavouriteProc() {
    // An alert may already be gone, in which case its QPointer reads null. Those still alive are
    // detached before this object disappears. ClearAll then touches all three lists, so the
    // widgets must outlive the controller.
    for (const QPointer<TAlertMsg>& alert : alerts_) {
        if (alert) {
            alert->DetachOwner();
        }
    }
    ClearAll();
}

void TFavouriteProc::installTree() {
    tree_->setColumnCount(1);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setUniformRowHeights(true);
    tree_->setIconSize(QSize(ilMain_.Width(), ilMain_.Height()));
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setItemDelegate(new TFavouriteRootDelegate(ilMain_, tree_));
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse moves and tool tip requests of an item view arrive at its viewport, so the filter goes
    // there and not on the tree.
    tree_->viewport()->installEventFilter(this);
    connect(tree_, &QTreeWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { PopupFavouriteMenu(pos); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenNodeAtCursor(); });
    // Without tracking, move events come only while a button is held, and the hint would not
    // follow a plain hover.
    tree_->setMouseTracking(true);
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (auto* node = dynamic_cast<TFavouriteItem*>(item); node && node->Level() == flGroup) {
            node->setIcon(0, mainIcon(fiGroupOpen));
        }
    });
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        auto* node = dynamic_cast<TFavouriteItem*>(item);
        if (node && node->Level() == flGroup) {
            node->setIcon(0, mainIcon(fiGroup));
        } else if (node) {
            // Expanding again from inside the collapse signal cannot loop: it raises itemExpanded,
            // whose handler ignores nodes that are not groups.
            node->setExpanded(true); // only groups fold
        }
    });
}

void TFavouriteProc::installHistory() {
    history_->setColumnCount(3);
    history_->setRootIsDecorated(false);
    history_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    popChangeHistory = new QMenu(history_);
    popChangeHistory->setObjectName(QStringLiteral("popChangeHistory"));
    connect(popChangeHistory->addAction(QStringLiteral("Open")), &QAction::triggered, this,
        [this] { OpenSelectedChangeHistory(false); });
    connect(popChangeHistory->addAction(QStringLiteral("Open in New Tab")), &QAction::triggered,
        this, [this] { OpenSelectedChangeHistory(true); });
    connect(popChangeHistory->addAction(QStringLiteral("Delete")), &QAction::triggered, this,
        &TFavouriteProc::DeleteSelectedChangeHistory);
    connect(popChangeHistory->addAction(QStringLiteral("Select All")), &QAction::triggered,
        history_, &QTreeWidget::selectAll);
    history_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(history_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // For a scrolling view the requested position is in viewport coordinates, so it is mapped
        // from the viewport and not from the widget, which would be off by the header's height.
        popChangeHistory->popup(history_->viewport()->mapToGlobal(pos));
    });
    connect(history_, &QTreeWidget::itemDoubleClicked, this,
        [this] { OpenSelectedChangeHistory(false); });
}

void TFavouriteProc::installMyContainers() {
    myTasks_->setColumnCount(1);
    myTasks_->setHeaderHidden(true);
    myTasks_->setRootIsDecorated(false);
    // The task icon list is optional; without it the rows keep Qt's default drawing.
    if (ilTaskIcon_ != nullptr) {
        myTasks_->setItemDelegate(new TMyContainerDelegate(*ilTaskIcon_, ilOverlap_, myTasks_));
    }
    myTasks_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Here the filter sits on the widget itself, because eventFilter looks for its resize, not for
    // the viewport's events.
    myTasks_->installEventFilter(this);
    connect(myTasks_, &QTreeWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { PopupMyContainersMenu(pos); });
    connect(myTasks_, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* item) { OpenMyContainer(dynamic_cast<TMyContainerItem*>(item)); });
}

// Resizes and mouse moves are only observed and travel on to the widget. The tool tip request is
// the one event consumed.
bool TFavouriteProc::eventFilter(QObject* watched, QEvent* event) {
    if (watched == myTasks_ && event->type() == QEvent::Resize) {
        FitMyContainersColumn();
    }
    if (watched == tree_->viewport() && event->type() == QEvent::MouseMove) {
        FavouriteTreeMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    if (watched == tree_->viewport() && event->type() == QEvent::ToolTip) {
        // Our own hint, not the items': it is plain text and follows the text rectangle.
        if (!hint_.isEmpty()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                Qt::convertFromPlainText(hint_, Qt::WhiteSpacePre), tree_->viewport());
        }
        // Consumed even when there is no hint; otherwise the view would go on to show an item's
        // own tool tip.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// The tree ---------------------------------------------------------------------------------

void TFavouriteProc::ClearAll() {
    // Zero means no previous answer, so IsNewChange holds for any change with a positive time
    // until a new server time is stored.
    lastNow_ = 0;
    ClearTree();
    history_->clear();
    myTasks_->clear();
    unshownMyTasks_.clear();
}

void TFavouriteProc::ClearTree() {
    // Clearing deletes the root items as well. The two pointers are reset at once, so that
    // GetRootNode makes fresh roots instead of returning deleted ones.
    tree_->clear();
    publicRoot_ = nullptr;
    ownRoot_ = nullptr;
}

TFavouriteItem* TFavouriteProc::makeRoot(bool isPublic) {
    // A reference to the member, so the assignment below also records the new root. The caller
    // must put it into the tree, which then owns it; an earlier root still recorded here would
    // just be forgotten.
    TFavouriteItem*& root = isPublic ? publicRoot_ : ownRoot_;
    root = new TFavouriteItem(flRoot, nullptr);
    root->MarkPublicRoot(isPublic);
    root->setText(0,
        isPublic ? QStringLiteral("Public Project Favourites")
                 : QStringLiteral("My Project Favourites"));
    root->setIcon(0, mainIcon(fiRoot));
    return root;
}

// Roots are made on first demand. Sorting after the insertion puts the public root on top even
// when the own root was there first.
TFavouriteItem* TFavouriteProc::GetRootNode(bool isPublic) {
    TFavouriteItem* root = isPublic ? publicRoot_ : ownRoot_;
    if (root == nullptr) {
        root = makeRoot(isPublic);
        tree_->addTopLevelItem(root);
        tree_->sortItems(0, Qt::AscendingOrder);
    }
    return root;
}

TFavouriteItem* TFavouriteProc::AddGroupNode(
    TFavouriteItem* root, std::unique_ptr<TFavouriteGroup> group) {
    auto* item = new TFavouriteItem(flGroup, std::move(group));
    // The group was moved into the item, so its name is read back from there. The node is appended
    // at the end; sorting is left to the caller.
    item->setText(0, plat::FromAnsi(item->Group()->GroupName));
    item->setIcon(0, mainIcon(fiGroup));
    root->addChild(item);
    return item;
}

// Tries the hint first, which spares the scan when the caller already holds the right group. A
// null hint, or one that is not a group, simply fails to match. Number and public flag must both
// agree, and only the direct children of the matching root are searched; with no such root the
// result is null.
TFavouriteItem* TFavouriteProc::FindGroupNode(
    TFavouriteItem* hint, int32_t groupNo, bool isPublic) const {
    const auto matches = [&](const TFavouriteItem* node) {
        const TFavouriteGroup* group = node ? node->Group() : nullptr;
        return group && group->GroupNo == groupNo && group->Public == isPublic;
    };
    if (matches(hint)) {
        return hint;
    }
    TFavouriteItem* root = isPublic ? publicRoot_ : ownRoot_;
    for (int i = 0; root && i < root->childCount(); ++i) {
        auto* node = static_cast<TFavouriteItem*>(root->child(i));
        if (matches(node)) {
            return node;
        }
    }
    return nullptr;
}

TFavouriteItem* TFavouriteProc::AddLinkNode(
    TFavouriteItem* group, std::unique_ptr<TFavouriteLink> link) {
    auto* node = new TFavouriteItem(flLink, nullptr);
    // Text, icon and link are set before the node joins the tree, so the view does not have to
    // react to each change and never holds a link node without its link.
    UpdateLinkNode(node, std::move(link));
    if (group != nullptr) {
        group->addChild(node);
    } else {
        tree_->addTopLevelItem(node);
    }
    return node;
}

void TFavouriteProc::UpdateLinkNode(TFavouriteItem* node, std::unique_ptr<TFavouriteLink> link) {
    // Name and icon are taken from the link before SetLink moves it away. The link must not be
    // null.
    node->setText(0, plat::FromAnsi(link->Name));
    node->setIcon(0, mainIcon(FavouriteLinkImage(*link)));
    node->SetLink(std::move(link));
}

// The double click signal's item is not used: the node is looked up under the mouse, after
// converting the screen position to the viewport coordinates itemAt expects. Over empty space the
// result is null, which OpenNode ignores.
void TFavouriteProc::OpenNodeAtCursor() {
    const QPoint at = tree_->viewport()->mapFromGlobal(QCursor::pos());
    OpenNode(dynamic_cast<TFavouriteItem*>(tree_->itemAt(at)), false);
}

// Roots and groups have neither link nor change, so opening them does nothing. A change also
// passes its time along, which lets OpenContainer decide whether an already open view is stale.
void TFavouriteProc::OpenNode(TFavouriteItem* node, bool newWindow) {
    if (node == nullptr) {
        return;
    }
    if (const TFavouriteLink* link = node->Link()) {
        if (link->Kind == fkContainer) {
            OpenContainer(link->PrjNo, link->TaskNo, newWindow, false, 0);
        } else {
            window_.GoToAddress(link->GetAddress(), newWindow);
        }
    } else if (const TTaskChangeLogData* change = node->Change()) {
        OpenContainer(change->PrjNo, change->TaskNo, newWindow, true, change->ChangeTime);
    }
}

// Reuses the first open view of the project unless a new window is wanted, otherwise opens one,
// then selects the container in it. False means either that no view could be opened or that the
// container was not found; openCancelled_ tells a cancelled load apart from the rest.
bool TFavouriteProc::OpenContainer(
    int32_t prjNo, int32_t taskNo, bool newWindow, bool fromChange, TDateTime changeTime) {
    // Reset on each call, so that an earlier cancellation does not colour this result.
    openCancelled_ = false;
    TDetailView* view = nullptr;
    for (int i = 0; !newWindow && view == nullptr && i < window_.DetailViewCount(); ++i) {
        TDetailView* open = window_.GetDetailView(i);
        if (open != nullptr && open->Kind() == 2 && open->ProjectNo() == prjNo) {
            view = open;
        }
    }
    if (view != nullptr) {
        window_.ShowDetailView(view);
        // Reload only if the view is older than the change: tasks loaded at 09:00 are fetched
        // again for a change of 09:30, but not for one of 08:45. Plain links pass fromChange as
        // false and do not reload.
        if (fromChange && view->TasksLoadedTime() < changeTime) {
            view->ReloadTasks();
        }
    } else if ((view = window_.OpenProjectDetail(prjNo, taskNo)) == nullptr) {
        openCancelled_ = window_.LastOpenCancelled();
        return false;
    }
    const bool found = view->GotoTask(taskNo);
    if (found) {
        view->ActivateLogsTab();
    }
    return found;
}

// Returns a snapshot, so a caller may alter the tree while going through it. Deleting an item also
// deletes its children, whose pointers then dangle in the list. The cast relies on this tree
// holding nothing but TFavouriteItem.
std::vector<TFavouriteItem*> TFavouriteProc::allItems() const {
    std::vector<TFavouriteItem*> items;
    ForEachItem(tree_->invisibleRootItem(),
        [&](QTreeWidgetItem* item) { items.push_back(static_cast<TFavouriteItem*>(item)); });
    return items;
}

std::string TFavouriteProc::GetLinkedProjectNumbers() const {
    std::string text;
    std::set<int32_t> seen;
    for (const TFavouriteItem* item : allItems()) {
        // insert reports whether the number was new, so each project appears once, in tree order:
        // links to projects 7, 3 and 7 give "7,3". Without links the text is empty.
        if (const TFavouriteLink* link = item->Link(); link && seen.insert(link->PrjNo).second) {
            text += (text.empty() ? "" : ",") + std::to_string(link->PrjNo);
        }
    }
    return text;
}

void TFavouriteProc::UpdateFavouriteMenu(const TFavouriteItem* node) {
    for (QAction* item : popFavourite->actions()) {
        // Visibility persists between popups of the shared menu, so everything is shown again
        // before the My Containers entry is hidden.
        item->setVisible(true);
    }
    piGotoTask->setVisible(false);
    // With no node the level is -1, which equals no tree level and so disables every entry that
    // needs a node. New Group needs only some root in the tree.
    const int level = node ? node->Level() : -1;
    piOpen->setEnabled(level == flLink || level == flChange);
    piOpenNewTab->setEnabled(piOpen->isEnabled());
    piNewGroup->setEnabled(tree_->topLevelItemCount() > 0);
    piRenameGroup->setEnabled(level == flGroup);
    piDeleteGroup->setEnabled(level == flGroup);
    piModifyLink->setEnabled(level == flLink);
    piDeleteLink->setEnabled(level == flLink);
    piDeleteChanges->setEnabled(level == flChange);
}

void TFavouriteProc::PopupFavouriteMenu(const QPoint& pos) {
    auto* node = dynamic_cast<TFavouriteItem*>(tree_->itemAt(pos));
    // Setting the current item replaces the selection. Skipping it for the node that is already
    // current preserves a multiple selection for the entries that act on several nodes.
    if (node != nullptr && node != tree_->currentItem()) {
        tree_->setCurrentItem(node);
    }
    UpdateFavouriteMenu(node);
    // popup returns at once and the chosen action runs later, so nothing placed after this line
    // could rely on the user's choice.
    popFavourite->popup(tree_->viewport()->mapToGlobal(pos));
}
