#pragma once

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>

#include <functional>

class QAbstractItemView;
class QMimeData;

namespace plat {

enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

// What an in-process drag carries; a view's start-drag handler may supply its own.
class DragObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

// sender is the view; source is the drag object given at the start, else the source view.
using StartDragEvent = std::function<void(QObject* sender, DragObject*& dragObject)>;
using DragOverEvent = std::function<void(
    QObject* sender, QObject* source, QPoint pos, TDragState state, bool& accept)>;
using DragDropEvent = std::function<void(QObject* sender, QObject* source, QPoint pos)>;
// target is the view that took the drop, nullptr when the drag ended without one.
using EndDragEvent = std::function<void(QObject* sender, QObject* target, QPoint pos)>;

// The drag events of one item view, in the form library's manner: one handler per event,
// the drop accepted only when a drag-over handler says so (a view without one accepts
// nothing), positions in the viewport's coordinates. Only drags started by such a view
// take part; drops from other programs go to their own targets (TDropFiles).
class ViewDrag : public QObject {
    Q_OBJECT
public:
    // The view's drag events, made on first use and owned by the view.
    static ViewDrag* Of(QAbstractItemView* view);

    StartDragEvent OnStartDrag;
    DragOverEvent OnDragOver;
    DragDropEvent OnDragDrop;
    EndDragEvent OnEndDrag;

    // A left-button drag over an item starts a drag by itself (automatic drag mode).
    bool AutoDrag = false;
    // What a drop on this view does; the drag shows that action's cursor over it.
    Qt::DropAction DropAction = Qt::MoveAction;

    QAbstractItemView* View() const { return view_; }
    // Where the drag was last seen over the view.
    QPoint LastDragPos() const { return lastPos_; }

    // Runs a drag from this view until it is dropped or cancelled.
    void BeginDrag();

    // The payload of an in-process drag and its source (nullptr for other payloads or a
    // source that no longer exists).
    static QMimeData* MakeMimeData(QObject* source);
    static bool IsInternalDrag(const QMimeData* mime);
    static QObject* SourceOf(const QMimeData* mime);

    // The cursor every drag of these views shows for the action while it is registered.
    static QPixmap DragCursor(Qt::DropAction action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DragCursorRegistration;
    explicit ViewDrag(QAbstractItemView* view);
    bool dragOver(QObject* source, QPoint pos, TDragState state);
    bool mouseEvent(QEvent* event);

    QAbstractItemView* view_;
    QObject* viewport_;
    QPoint lastPos_;
    bool inDrag_ = false;
    bool accepted_ = false;
    QPointer<QObject> source_;
    bool armed_ = false;
    QPoint pressPos_;
};

// A drag cursor of the program, registered for its lifetime: from its creation at start-up
// until it is destroyed, before the application object.
class DragCursorRegistration {
public:
    DragCursorRegistration(Qt::DropAction action, const QPixmap& cursor);
    ~DragCursorRegistration();
    DragCursorRegistration(const DragCursorRegistration&) = delete;
    DragCursorRegistration& operator=(const DragCursorRegistration&) = delete;

private:
    Qt::DropAction action_;
};

} // namespace plat
