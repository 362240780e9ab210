#pragma once

#include "platform/ui/ControlEvents.h"

#include <QTreeWidget>

using TColumnResizeEvent = std::function<void(QObject* sender, int column, int width)>;

// A report-style list view that reports the start, the steps and the end of a column
// resize by the user. The column is the header's logical index, so moved columns still
// report the column whose caption the header shows.
class TListViewEx : public QTreeWidget {
    Q_OBJECT
public:
    explicit TListViewEx(QWidget* parent = nullptr);

    TColumnResizeEvent OnBeginColumnResize;
    TColumnResizeEvent OnColumnResize;
    TColumnResizeEvent OnEndColumnResize;

protected:
    virtual void DoBeginColumnResize(int column, int width);
    virtual void DoEndColumnResize(int column, int width);
    virtual void DoColumnResize(int column, int width);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sectionResized(int column, int oldWidth, int newWidth);

    bool pressed_ = false;
    int resizingColumn_ = -1;
};
