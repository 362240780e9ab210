/*
 * Turns the header's resize signals and mouse events into begin, step and end callbacks. The event
 * filter tracks the left button in pressed_, and sectionResized notes the column in
 * resizingColumn_ at the first step, which the release then uses to report the end. The virtual Do
 * methods stand between, so a subclass can act before or instead of the callbacks.
 */
#include "platform/ui/ListViewEx.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>

#include <utility>

TListViewEx::TListViewEx(QWidget* parent)
    : QTreeWidget(parent) {
    setRootIsDecorated(false);
    // The header is a scroll area, so its mouse events arrive at its viewport.
    header()->viewport()->installEventFilter(this);
    connect(header(), &QHeaderView::sectionResized, this,
        [this](int column, int oldWidth, int newWidth) {
            sectionResized(column, oldWidth, newWidth);
        });
}

void TListViewEx::DoBeginColumnResize(int column, int width) {
    if (OnBeginColumnResize) {
        OnBeginColumnResize(this, column, width);
    }
}

void TListViewEx::DoEndColumnResize(int column, int width) {
    if (OnEndColumnResize) {
        OnEndColumnResize(this, column, width);
    }
}

void TListViewEx::DoColumnResize(int column, int width) {
    if (OnColumnResize) {
        OnColumnResize(this, column, width);
    }
}

// Only resizes the user makes with the mouse count; the header tells which section moves
// with its first step, so the begin event comes with that step.
void TListViewEx::sectionResized(int column, int oldWidth, int newWidth) {
    if (!pressed_) {
        return;
    }
    if (resizingColumn_ < 0) {
        resizingColumn_ = column;
        // The begin event carries the width before the drag: a first step from 100 to 103 reports
        // begin with 100, then a step with 103.
        DoBeginColumnResize(column, oldWidth);
    }
    DoColumnResize(column, newWidth);
}

bool TListViewEx::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (watched == header()->viewport() && (press || event->type() == QEvent::MouseButtonRelease)
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (press) {
            pressed_ = true;
            resizingColumn_ = -1;
        } else {
            pressed_ = false;
            // A click that resized nothing has no column noted and so reports no end.
            if (resizingColumn_ >= 0) {
                // Cleared before the callback runs, so the drag is already over for any code it
                // calls.
                const int column = std::exchange(resizingColumn_, -1);
                DoEndColumnResize(column, header()->sectionSize(column));
            }
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}
