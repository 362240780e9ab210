/*
 * Shows or hides tabs and frame together; the constructor starts with both hidden.
 */
#include "platform/ui/PageControlEx.h"

#include <QTabBar>

TPageControlEx::TPageControlEx(QWidget* parent)
    : QTabWidget(parent) {
    SetBorder(false);
}

void TPageControlEx::SetBorder(bool border) {
    border_ = border;
    tabBar()->setVisible(border);
    setDocumentMode(!border);
    update();
}
