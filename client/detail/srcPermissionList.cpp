/*
 * Fills, sorts, draws and edits lists whose rows each hold their own copy of a permission entry.
 * An entry must first be linked to a live user or role group, and one that cannot be linked gets
 * no row. Changes to rights pass through one rule that compares the entry with the logged-in
 * identity, and a refused change leaves the entry as it was. Copy and paste move the rights as one
 * string, with paste going through the caller's row operations.
 */
#include "client/detail/srcPermissionList.h"

#include "client/detail/srcTaskUserRules.h"
#include "client/detail/srcUserItemOps.h"
#include "client/session/MessengerTreeRoleGroup.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcErrMsgBox.h"
#include "client/tasks/srcCalcPermission.h"
#include "client/tasks/srcPermissionFrame.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/CellDraw.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/OwnerDraw.h"

#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>

#include <algorithm>

namespace {

// A link that names no object counts as none.
bool IsLinked(const TPrjUserLink& link) {
    // get_if gives null when the link holds another kind, so an empty link falls through both
    // tests to false.
    if (const auto* user = std::get_if<TMessengerUser*>(&link)) {
        return *user != nullptr;
    }
    if (const auto* group = std::get_if<TRoleGroup*>(&link)) {
        return *group != nullptr;
    }
    return false;
}

const QColor DimmedText(0xC0, 0xC0, 0xC0);
const QColor GridLine(0xE0, 0xE0, 0xE0);

// The four pictures of a right cell: editable or not, set or not.
const QPixmap& RightCellPicture(bool editable, bool set) {
    // Built on the first call, since pixmaps need a running GUI application and cannot be made
    // during static initialisation. Bit 1 of the index means editable and bit 0 means set, so an
    // editable right that is not set is picture 2.
    static const std::array<QPixmap, 4> pictures = [] {
        std::array<QPixmap, 4> made;
        for (int i = 0; i < 4; ++i) {
            const bool canEdit = i & 2;
            const bool on = i & 1;
            QPixmap image(13, 13);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setPen(canEdit ? QColor(0x1C, 0x51, 0x80) : QColor(0xA0, 0xA0, 0xA0));
            p.setBrush(canEdit ? Qt::white : QColor(0xEE, 0xEE, 0xEE));
            p.drawRect(0, 0, 12, 12);
            if (on) {
                // Switched on after the box is drawn, so the frame stays sharp and only the tick
                // is smoothed.
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(canEdit ? QColor(0x21, 0xA1, 0x21) : QColor(0x90, 0x90, 0x90), 2));
                p.drawPolyline(QPolygonF({ QPointF(2.5, 6.5), QPointF(5, 9.5), QPointF(10, 3) }));
            }
            made[static_cast<size_t>(i)] = image;
        }
        return made;
    }();
    return pictures[static_cast<size_t>((editable ? 2 : 0) + (set ? 1 : 0))];
}

void gridLine(QPainter& painter, QPoint from, QPoint to) {
    // The row's text pen is put back, because the cells drawn after this line still need it.
    const QPen text = painter.pen();
    painter.setPen(GridLine);
    painter.drawLine(from, to);
    painter.setPen(text);
}

void errorBox(const char* text) {
    ShowMessageBox(QString::fromLatin1(text), QString::fromLatin1(CaptionError), MB_ICONSTOP);
}

constexpr char NoRowPicked[] = "Please Select User or Group";

} // namespace

// A linked entry is returned at once without a new lookup. Otherwise the entry type decides which
// tree is searched by member number, and a missing tree counts as not found.
bool LinkPermissionEntry(
    TPrjUser& entry, const TMessengerTree* users, const TRoleGroupTree* groups) {
    if (IsLinked(entry.Link)) {
        return true;
    }
    entry.Link = std::monostate {};
    if (IsUserEntryType(entry.EntryType) && users != nullptr) {
        if (TMessengerUser* user = users->FindUser(entry.MemberNo)) {
            entry.Link = user;
        }
    } else if (IsGroupEntryType(entry.EntryType) && groups != nullptr) {
        if (TRoleGroupNode* node = groups->FindNode(entry.MemberNo)) {
            // The link only borrows the group, which stays owned by its node, so the entry must
            // not be used after the tree has dropped it. A node without a group still counts as
            // unlinked.
            entry.Link = node->Group.get();
        }
    }
    return IsLinked(entry.Link);
}

TPrjUserItem* AddUserItem(QTreeWidget* list, const TPrjUser& entry, bool checked,
    const TMessengerTree* users, const TRoleGroupTree* groups) {
    // The link is made on the copy, so the caller's entry does not change. A failed link frees the
    // copy and adds no row.
    auto copy = std::make_unique<TPrjUser>(entry);
    if (!LinkPermissionEntry(*copy, users, groups)) {
        return nullptr;
    }
    auto* item = new TPrjUserItem(std::move(copy));
    // Set before the row joins the list, so the list sends no change signal for it.
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    list->addTopLevelItem(item);
    return item;
}

// The tests run from the strongest rule down. For user number 7 without administrator rights, a
// user entry with member number 7 is refused and one with 8 is allowed. Entry types that none of
// the tests names are allowed.
bool UserPermissionChangeAllowed(const TPrjUser& entry, const TLoginIdentity& login) {
    if (login.IsAdmin) {
        return true;
    }
    if (IsModifierEntryType(entry.EntryType)) {
        return false;
    }
    if (IsUserEntryType(entry.EntryType)) {
        return entry.MemberNo != login.UserNo;
    }
    if (IsGroupEntryType(entry.EntryType)) {
        const auto* group = std::get_if<TRoleGroup*>(&entry.Link);
        // The linked group's number wins; the member number stands in while the entry has no link.
        const int32_t groupNo = group && *group ? (*group)->GroupNo : entry.MemberNo;
        return !login.InGroup(groupNo);
    }
    return true;
}

bool CanChangeUserPermission(const TPrjUser& entry, const TLoginIdentity& login) {
    if (UserPermissionChangeAllowed(entry, login)) {
        return true;
    }
    ShowMessageBox(QStringLiteral("Sorry, you Can not change your permissions"),
        QString::fromLatin1(CaptionError), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return false;
}

bool SetUserItemPermission(
    QTreeWidgetItem* item, const std::string& rights, const TLoginIdentity& login) {
    TPrjUser* entry = EntryOfItem(item);
    if (entry == nullptr || !CanChangeUserPermission(*entry, login)) {
        return false;
    }
    entry->Rights = rights;
    // A row outside a list has nothing to repaint, but its rights have changed all the same.
    if (QTreeWidget* list = item->treeWidget()) {
        list->viewport()->update(list->visualItemRect(item));
    }
    return true;
}

void SortUserRows(
    QTreeWidget* list, const std::function<bool(QTreeWidgetItem*, QTreeWidgetItem*)>& less) {
    QTreeWidgetItem* current = list->currentItem();
    std::vector<QTreeWidgetItem*> selected;
    QList<QTreeWidgetItem*> rows;
    // Counting down keeps the remaining indexes valid while rows are taken out, and prepending
    // restores the order: A, B, C are taken as C, B, A and end up as A, B, C. The selection is
    // read first because taking a row out loses it.
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (row->isSelected()) {
            selected.push_back(row);
        }
        rows.prepend(list->takeTopLevelItem(i));
    }
    // Stable, so rows that compare equal keep their previous order, and sorting by one column
    // after another builds on the earlier result.
    std::stable_sort(rows.begin(), rows.end(), less);
    list->addTopLevelItems(rows);
    if (current) {
        // NoUpdate moves the current row without selecting it, so the loop below restores exactly
        // the rows that were selected.
        list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    }
    for (QTreeWidgetItem* row : selected) {
        row->setSelected(true);
    }
}

void DrawUserRow(QPainter& painter, const QRect& rect, QTreeWidgetItem* row, bool dimmed,
    const TLoginIdentity& login, const plat::ImageList& icons, int columnCount,
    int typeAlignment, const std::function<TUserCellState(int column)>& cellOf) {
    // A row without an entry, or one that is in no list, is left undrawn.
    const TPrjUser* found = EntryOfItem(row);
    QTreeWidget* list = row ? row->treeWidget() : nullptr;
    if (!found || !list) {
        return;
    }
    const TPrjUser& entry = *found;
    const bool selected = row->isSelected();
    plat::SetHighlightColors(painter, selected && list->hasFocus(), selected,
        dimmed ? DimmedText : QColor(Qt::black), EntryRowColor(entry.EntryType));
    painter.fillRect(rect, painter.brush());
    const QHeaderView* header = list->header();
    for (int column = 0; column < columnCount; ++column) {
        // Positions come from the header, so the cells follow its column widths and horizontal
        // scrolling.
        const QRect cell(header->sectionViewportPosition(column), rect.top(),
            header->sectionSize(column), rect.height());
        if (column == 0) {
            const TUserItemName name = UserItemName(entry, login);
            QFont font = painter.font();
            font.setBold(name.Bold);
            painter.setFont(font);
            DrawCellImageText(
                painter, cell, plat::AnsiCodec::ToUnicode(name.Text), icons, name.Image, 0, 2);
            // The bold mark is for the name alone; without this reset the type column would be
            // drawn bold too.
            font.setBold(false);
            painter.setFont(font);
        } else if (column == 1) {
            DrawCellText(painter, cell, QString::fromLatin1(EntryTypeText(entry.EntryType)),
                typeAlignment, 2);
        } else {
            const TUserCellState state = cellOf(column);
            const QPixmap& picture = RightCellPicture(state.Editable, state.Set);
            // Centres the picture: in a cell 40 wide starting at 100, a 13 pixel picture goes to
            // 100 + 27 / 2 = 113.
            painter.drawPixmap(cell.left() + (cell.width() - picture.width()) / 2,
                cell.top() + (cell.height() - picture.height()) / 2, picture);
        }
        gridLine(painter, cell.topRight(), cell.bottomRight());
    }
    gridLine(painter, rect.bottomLeft(), rect.bottomRight());
}

void CopyUserItemRights(const QTreeWidgetItem* row, std::string* clipboard) {
    const TPrjUser* entry = EntryOfItem(row);
    if (!entry) {
        errorBox(NoRowPicked);
        return;
    }
    // A null clipboard is accepted and nothing is copied, though a missing row has already been
    // reported by then.
    if (clipboard) {
        *clipboard = entry->Rights;
    }
}

void PasteUserItemRights(QTreeWidget* list, const std::string* clipboard, TUserItemOps& items,
    const std::function<bool(QTreeWidgetItem*)>& accepts) {
    // An empty clipboard is tested before the selection, so in that case no box appears even when
    // no row is selected.
    if (!clipboard || clipboard->empty()) {
        return;
    }
    const QList<QTreeWidgetItem*> rows = list->selectedItems();
    if (rows.isEmpty()) {
        errorBox(NoRowPicked);
        return;
    }
    // Painting is held back during the loop, so the list repaints once instead of row by row.
    // Nothing between here and the matching call may return early, or the list would stay frozen.
    list->setUpdatesEnabled(false);
    for (QTreeWidgetItem* row : rows) {
        // An empty accepts function lets each selected row through.
        if (!accepts || accepts(row)) {
            items.SetUserItemPermission(row, *clipboard);
        }
    }
    list->setUpdatesEnabled(true);
}
