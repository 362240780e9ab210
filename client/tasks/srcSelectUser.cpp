/*
 * Lets the user pick users, role groups or permission modifiers and turns the choice into
 * permission entries. Prepare comes first: it empties the picks and sets the selection mode.
 * ShowModal then runs the dialog, after which the entries can be read with GetSelected. OK
 * collects from the page on show alone, through AddPick into picked_, and accepts only when that
 * yields an entry. Moving the current node changes just the label, not the picks. While the dialog
 * runs, running_ keeps a second caller from changing its state.
 */
#include "client/tasks/srcSelectUser.h"

#include "client/session/MessengerTreeView.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcMyModalForm.h"
#include "client/tasks/srcUserIcons.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/TreeWidgetNodes.h"
#include "platform/ui/WindowFront.h"
#include "platform/ui/WindowState.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Serves twice: as the error when OK finds no pick, and as the label text for the root of the
// group tree.
constexpr const char* NothingPicked = "Please Select User or Group";

QString Text(std::string_view bytes) {
    return plat::AnsiCodec::ToUnicode(bytes);
}

// The page owns the tree and its layout, so the caller must not delete the pointer returned.
// Prepare later switches the selection mode of the user tree; the group tree keeps the extended
// mode set here.
QTreeWidget* MakeTree(QWidget* page) {
    auto* tree = new QTreeWidget(page);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setRootIsDecorated(false);
    tree->setIndentation(21);
    // One line a node: a presence push changes a user's row whether the picker is open or
    // not, and in rows of one height a row out of sight costs the view nothing.
    tree->setUniformRowHeights(true);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree);
    return tree;
}

// Box and note are made without a parent and get one when added to a layout that is already
// installed on a page, so that layout must be set on its page first.
QCheckBox* AddModifier(QVBoxLayout* layout, const char* caption, const char* text) {
    auto* box = new QCheckBox(QString::fromLatin1(caption));
    auto* note = new QLabel(QString::fromLatin1(text));
    note->setWordWrap(true);
    note->setIndent(20);
    layout->addWidget(box);
    layout->addWidget(note);
    layout->addSpacing(8);
    return box;
}

// Every selected node in tree order.
std::vector<QTreeWidgetItem*> SelectedInOrder(QTreeWidget* tree) {
    std::vector<QTreeWidgetItem*> nodes;
    // An empty tree has no first top-level item, so the loop ends at once and the result is empty.
    for (QTreeWidgetItem* n = tree->topLevelItem(0); n; n = NextNodeInTreeOrder(n)) {
        if (n->isSelected()) {
            nodes.push_back(n);
        }
    }
    return nodes;
}

// Null for a node that stands for something other than a user, such as a discipline group; the
// callers use this as their filter.
TMessengerUser* UserOfNode(const QTreeWidgetItem* node) {
    return dynamic_cast<TMessengerUser*>(MessengerNodeOf(node));
}

} // namespace

// The dynamic type behind the node decides the form: UserID "u7" with Name "Ann" gives "u7 (Ann)",
// and a group named "Piping" gives "Piping (Discipline)". A node that is neither gives an empty
// text, which blanks the label.
QString UserNodeCaption(const QTreeWidgetItem* node) {
    const TMessengerNode* item = MessengerNodeOf(node);
    if (const auto* user = dynamic_cast<const TMessengerUser*>(item)) {
        return Text(user->UserID + " (" + user->Name + ")");
    }
    if (const auto* group = dynamic_cast<const TMessengerGroup*>(item)) {
        return Text(group->Name + " (Discipline)");
    }
    return {};
}

QString GroupNodeCaption(const QTreeWidgetItem* node, const TIntArray& ownGroups) {
    const TRoleGroupNode* groupNode = TRoleGroupTree::NodeOfItem(node);
    if (!groupNode) {
        return {};
    }
    const TRoleGroup& group = *groupNode->Group;
    // The root can't be picked, as CollectGroups skips it, so its caption asks for a choice
    // instead of naming it.
    if (group.IsRoot()) {
        return QString::fromLatin1(NothingPicked);
    }
    // Tested before the own groups, so group 1 keeps this fixed caption even when ownGroups
    // contains 1.
    if (group.GroupNo == 1) {
        return QStringLiteral("%1 (Anonymous group)").arg(QStringLiteral("Everyone"));
    }
    // The own numbers, not the tree's working marks: computing a team member's groups
    // marks the tree anew.
    if (ownGroups.IndexOf(group.GroupNo) >= 0) {
        return Text(group.Name + " (My Group)");
    }
    return Text(group.Name);
}

TfrmSelectUser::TfrmSelectUser(QWidget* parent)
    : QDialog(parent)
    , ilIcon(MakeUserIconList()) {
    setWindowTitle(QStringLiteral("Select Group & User"));
    resize(520, 518);

    tsSelect = new QTabBar(this);
    for (const char* caption : { "Users", "Groups", "Modifiers" }) {
        tsSelect->addTab(QString::fromLatin1(caption));
    }
    nbcSelect = new QStackedWidget(this);
    pgUser = new QWidget;
    pgGroup = new QWidget;
    pgModifiers = new QWidget;
    // The pages must be added in the order of the tabs, as tsSelectChange passes the tab index
    // straight to the stack: tab 1, "Groups", shows pgGroup.
    for (QWidget* page : { pgUser, pgGroup, pgModifiers }) {
        nbcSelect->addWidget(page);
    }
    tvUser = MakeTree(pgUser);
    tvGroups = MakeTree(pgGroup);

    auto* modifiers = new QVBoxLayout(pgModifiers);
    chkUserModifier = AddModifier(modifiers, "User Modifier",
        "Overwrite all existing user permissions in a Container or directory");
    chkGroupModifier = AddModifier(modifiers, "Group Modifier",
        "Overwrite all existing group permissions in a Container or directory");
    chkOwnerModifier = AddModifier(modifiers, "Owner Modifier",
        "Apply permission to the assigned owner of a Container or directory");
    modifiers->addStretch();

    lblSelected = new QLabel(this);
    lblSelected->setTextFormat(Qt::PlainText);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnOk->setDefault(true);

    auto* strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("Selected : "), this));
    strip->addWidget(lblSelected, 1);
    strip->addWidget(btnOk);
    strip->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tsSelect);
    layout->addWidget(nbcSelect, 1);
    layout->addLayout(strip);

    // Needs tvGroups, so it follows MakeTree. The image function captures the picker and reads
    // ilIcon at each call, not now.
    roleGroups_ = std::make_unique<TRoleGroupTree>(tvGroups);
    roleGroups_->Tree()->setImageSource([this](int index) { return ilIcon.Icon(index); });

    connect(tsSelect, &QTabBar::currentChanged, this, &TfrmSelectUser::tsSelectChange);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSelectUser::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSelectUser::btnCancelClick);
    connect(tvUser, &QTreeWidget::itemDoubleClicked, this, &TfrmSelectUser::tvUserDblClick);
    connect(tvGroups, &QTreeWidget::itemDoubleClicked, this, &TfrmSelectUser::tvGroupsDblClick);
    // The signal also carries the previous node; the lambda takes only the first argument, the new
    // current node, which is null when the tree loses its current one.
    connect(tvUser, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* node) { tvUserChange(node); });
    connect(tvGroups, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* node) { tvGroupsChange(node); });
    tsSelect->setCurrentIndex(0);
}

// The role-group tree empties its view first, while the view still exists.
TfrmSelectUser::~TfrmSelectUser() {
    roleGroups_.reset();
}

void TfrmSelectUser::Prepare(bool singleUser, int32_t userNo) {
    // Its picks and pages are the open run's.
    if (running_) {
        return;
    }
    ClearSelected();
    lblSelected->clear();
    if (singleUser) {
        tsSelect->setCurrentIndex(0);
        tsSelect->hide();
        // Set directly as well, because setCurrentIndex emits no signal when tab 0 is already
        // current, and tsSelectChange then doesn't run.
        nbcSelect->setCurrentWidget(pgUser);
        // What an earlier multiple pick left selected must not come back in a single one.
        tvUser->clearSelection();
        tvUser->setSelectionMode(QAbstractItemView::SingleSelection);
    } else {
        tsSelect->show();
        tvUser->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    if (userNo < 0) {
        return;
    }
    // The first node in tree order with that number wins. Making it current selects it as well, so
    // OK can confirm it without a click. A number that isn't in the tree leaves the selection as
    // it was.
    for (QTreeWidgetItem* n = tvUser->topLevelItem(0); n; n = NextNodeInTreeOrder(n)) {
        const TMessengerUser* user = UserOfNode(n);
        if (user && user->Number == userNo) {
            tvUser->setCurrentItem(n);
            tvUser->scrollToItem(n);
            return;
        }
    }
}

int TfrmSelectUser::ShowModal() {
    // Other windows stay usable meanwhile and may ask for it too: it is not taken from the
    // window it stands over.
    if (running_) {
        plat::RaiseAndActivate(*this);
        return mrCancel;
    }
    // The main window owns the one picker, yet it opens over the window it is asked from
    // and gives the user back to it: the main window neither comes forward nor keeps the
    // activation afterwards.
    const QPointer<QWidget> opener = QApplication::activeWindow();
    // With no active window, or with the picker itself active, there is nothing to stand over; the
    // same test guards the return of the activation below.
    if (opener && opener != this) {
        plat::SetTransientFor(*this, *opener);
    }
    // It blocks that window alone, as a pseudo-modal dialog does: the other windows and the
    // tray menu still take the mouse.
    setWindowModality(Qt::WindowModal);
    // An opener of another class makes the cast yield null, and then no form records the dialog.
    // The parent widget is tried only when there is no other active window.
    const QPointer<TMyModalParentForm> over = qobject_cast<TMyModalParentForm*>(
        opener && opener != this ? opener.data() : parentWidget());
    // The form may already have a dialog in ModalDialog, so the earlier value is kept and put back
    // after exec() instead of being reset to null.
    const QPointer<QWidget> previous = over ? over->ModalDialog : nullptr;
    if (over) {
        over->ModalDialog = this;
    }
    // Set before exec(), whose nested event loop lets other windows call Prepare and ShowModal
    // while this call is still on the stack. Windows may also be destroyed meanwhile, so opener,
    // over and previous are QPointers, and the first two are tested again below.
    running_ = true;
    const int result = exec() == QDialog::Accepted ? mrOk : mrCancel;
    running_ = false;
    if (over) {
        over->ModalDialog = previous;
    }
    if (opener && opener != this && opener->isVisible()) {
        plat::ActivateWindow(*opener);
    }
    return result;
}

// The range is tested before the cast to size_t, so -1 gives null rather than a huge index. An
// entry lives until the picks are next emptied, by Prepare, ClearSelected or another press of OK.
TPrjUser* TfrmSelectUser::GetSelected(int index) const {
    return index >= 0 && index < GetSelectedCount() ? picked_[size_t(index)].get() : nullptr;
}

void TfrmSelectUser::BindUserTree(TMessengerTree& users) {
    users.Tree().setImageSource([this](int index) { return ilIcon.Icon(index); });
}

// Groups left selected behind the Users page are ignored. Emptying the picks first keeps the
// entries of an earlier confirmation out of the new result.
void TfrmSelectUser::btnOkClick() {
    ClearSelected();
    if (nbcSelect->currentWidget() == pgUser) {
        CollectUsers();
    } else if (nbcSelect->currentWidget() == pgGroup) {
        CollectGroups();
    } else {
        CollectModifiers();
    }
    // Can be reached with rows selected, for instance when only a discipline group is selected on
    // the Users page. The dialog then stays open for another try.
    if (picked_.empty()) {
        ShowMessageBox(QString::fromLatin1(NothingPicked), QString::fromLatin1(CaptionError),
            MB_OK | MB_ICONERROR);
        return;
    }
    accept();
}

void TfrmSelectUser::btnCancelClick() {
    reject();
}

void TfrmSelectUser::tsSelectChange(int index) {
    nbcSelect->setCurrentIndex(index);
}

// A double click on a discipline node confirms nothing; only a user node does.
void TfrmSelectUser::tvUserDblClick() {
    if (UserOfNode(tvUser->currentItem())) {
        btnOkClick();
    }
}

void TfrmSelectUser::tvGroupsDblClick() {
    QTreeWidgetItem* node = tvGroups->currentItem();
    if (node && node->parent()) {
        btnOkClick();
    }
}

void TfrmSelectUser::tvUserChange(QTreeWidgetItem* node) {
    lblSelected->setText(UserNodeCaption(node));
}

void TfrmSelectUser::tvGroupsChange(QTreeWidgetItem* node) {
    lblSelected->setText(GroupNodeCaption(node, ownGroups_));
}

// Selecting a discipline group does not bring in the users below it; only user nodes that are
// selected themselves become picks.
void TfrmSelectUser::CollectUsers() {
    for (QTreeWidgetItem* node : SelectedInOrder(tvUser)) {
        if (TMessengerUser* user = UserOfNode(node)) {
            AddPick(etUser, user->Number, user);
        }
    }
}

void TfrmSelectUser::CollectGroups() {
    for (QTreeWidgetItem* node : SelectedInOrder(tvGroups)) {
        const TRoleGroupNode* groupNode = TRoleGroupTree::NodeOfItem(node);
        // With the root and two groups selected, only the two groups become picks.
        if (groupNode && !groupNode->Group->IsRoot()) {
            AddPick(etGroup, groupNode->Group->GroupNo, groupNode->Group.get());
        }
    }
}

void TfrmSelectUser::CollectModifiers() {
    const std::pair<QCheckBox*, uint8_t> boxes[] = {
        { chkUserModifier, etUserModifier },
        { chkGroupModifier, etGroupModifier },
        { chkOwnerModifier, etOwnerModifier },
    };
    // A modifier stands for no particular member, hence the number -1 and the empty link. With the
    // user and owner boxes checked, the picks are etUserModifier, then etOwnerModifier.
    for (const auto& [box, type] : boxes) {
        if (box->isChecked()) {
            AddPick(type, -1, std::monostate {});
        }
    }
}

// The entry says who is meant but carries no rights yet. Each one is its own heap object, so
// pointers from GetSelected stay valid when the vector grows.
void TfrmSelectUser::AddPick(uint8_t type, int32_t memberNo, TPrjUserLink link) {
    auto entry = std::make_unique<TPrjUser>();
    entry->OwnerNo = -1;
    entry->MemberNo = memberNo;
    entry->EntryType = type;
    entry->Rights.clear();
    entry->Link = link;
    picked_.push_back(std::move(entry));
}
