#pragma once

#include "platform/ui/ViewDrag.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

#include <memory>

class QAbstractItemView;
class QTreeView;

// The drag object of a drag started from a view that scrolls by itself.
class TMyDragObject : public plat::DragObject {
    Q_OBJECT
public:
    QPointer<QAbstractItemView> SourceView;
};

// Scrolls a view while something is dragged near its top or bottom edge. It takes the
// view's four drag events and calls the ones it found first, so the window's own drag
// logic runs unchanged; the drag-over and drop handlers it calls get the source view, not
// the drag object.
class TDragScrollProc {
public:
    explicit TDragScrollProc(QAbstractItemView* view);
    virtual ~TDragScrollProc();
    TDragScrollProc(const TDragScrollProc&) = delete;
    TDragScrollProc& operator=(const TDragScrollProc&) = delete;

    virtual void ScrollStep() { }

protected:
    QAbstractItemView* View() const { return view_; }
    // The drag's position over the view, in the viewport's coordinates.
    QPoint CursorPos() const;
    // One line up (-1) or down (+1).
    void ScrollLine(int direction);
    // The 18-pixel edge band a height lies in: -1 top, +1 bottom, 0 neither.
    int EdgeBand(int y) const;

private:
    void startDrag(QObject* sender, plat::DragObject*& dragObject);
    void dragOver(
        QObject* sender, QObject* source, QPoint pos, plat::TDragState state, bool& accept);
    void dragDrop(QObject* sender, QObject* source, QPoint pos);
    void endDrag(QObject* sender, QObject* target, QPoint pos);

    QPointer<QAbstractItemView> view_;
    QPointer<plat::ViewDrag> drag_;
    plat::StartDragEvent keptStartDrag_;
    plat::DragOverEvent keptDragOver_;
    plat::DragDropEvent keptDragDrop_;
    plat::EndDragEvent keptEndDrag_;
};

class TDragScrollLiswViewProc : public TDragScrollProc {
public:
    explicit TDragScrollLiswViewProc(QAbstractItemView* listView);
    void ScrollStep() override;
};

// Also opens a collapsed node that the drag rests on for more than 450 ms.
class TDragScrollTreeViewProc : public TDragScrollProc {
public:
    explicit TDragScrollTreeViewProc(QTreeView* treeView);
    void ScrollStep() override;

private:
    QPersistentModelIndex hovered_;
    int hoverTime_ = 0;
};

// The one timer that drives the scrolling of whichever view is being dragged over.
class TScrollTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int Interval = 150;

    explicit TScrollTimer(QObject* parent = nullptr);
    ~TScrollTimer() override;

    TMyDragObject* DragObject() const { return dragObject_.get(); }
    // Frees the previous drag object.
    void SetDragObject(std::unique_ptr<TMyDragObject> dragObject);
    void FreeDragObject();

    TDragScrollProc* Current() const { return current_; }
    void SetCurrent(TDragScrollProc* proc) { current_ = proc; }
    // Forgets the object when it is the current one, and stops.
    void Forget(TDragScrollProc* proc);

    void SetRunning(bool running);
    bool IsRunning() const { return timer_.isActive(); }

private:
    QTimer timer_;
    std::unique_ptr<TMyDragObject> dragObject_;
    TDragScrollProc* current_ = nullptr;
};

// The program's scroll timer, made on first use and freed with the application.
TScrollTimer& ScrollTimer();
