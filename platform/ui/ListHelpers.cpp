/*
 * Swaps the contents of two top-level rows of a tree widget, and shows or hides all the actions of
 * a menu at once.
 */
#include "platform/ui/ListHelpers.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

namespace {

// Assignment copies an item's data without telling the view; this tells it.
struct ItemAccess : QTreeWidgetItem {
    // emitDataChanged is protected; naming it through the derived struct gives a member pointer
    // that works on a plain item.
    static void Changed(QTreeWidgetItem* item) { (item->*(&ItemAccess::emitDataChanged))(); }
};

} // namespace

void SwapListItems(QTreeWidget* listView, int index1, int index2) {
    QTreeWidgetItem* a = listView->topLevelItem(index1);
    QTreeWidgetItem* b = listView->topLevelItem(index2);
    if (!a || !b || a == b) {
        return;
    }
    // The earlier state is put back, so a caller that had updates off keeps them off.
    const bool updates = listView->updatesEnabled();
    listView->setUpdatesEnabled(false);
    const QTreeWidgetItem temp(*a);
    *a = *b;
    *b = temp;
    ItemAccess::Changed(a);
    ItemAccess::Changed(b);
    listView->setUpdatesEnabled(updates);
    listView->viewport()->update();
}

void SetPopupItemsVisible(QMenu* menu, bool visible) {
    for (QAction* action : menu->actions()) {
        action->setVisible(visible);
    }
}
