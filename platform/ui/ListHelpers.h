#pragma once

class QMenu;
class QTreeWidget;

// Exchanges the contents of two rows of a list; the rows keep their places, selection
// and current row. Indexes outside the list change nothing.
void SwapListItems(QTreeWidget* listView, int index1, int index2);

void SetPopupItemsVisible(QMenu* menu, bool visible);
