/*
 * Toggles a drop-down list, whose width must be settled beforehand because its left edge is
 * computed from it.
 */
#include "platform/ui/DropDownList.h"

#include <QWidget>

void ToggleDropDownList(QWidget* list, const QWidget* box, const QWidget* button) {
    if (list->isVisible()) {
        list->hide();
        return;
    }
    list->move(button->geometry().right() + 1 - list->width(), box->geometry().bottom() + 1 + 3);
    list->show();
    list->raise();
    list->setFocus();
}
