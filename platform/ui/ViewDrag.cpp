/*
 * Runs drags between item views of one process and reports them through handlers. An event filter
 * on the viewport turns a left-button press and move into BeginDrag, which blocks in the drag's
 * own event loop until the drop or cancel. Meanwhile the filter of the view under the pointer asks
 * its drag-over handler and remembers the answer for the drop. The drop leaves its view and
 * position in file-wide variables, which BeginDrag reads after the loop to tell the source how the
 * drag ended.
 */
#include "platform/ui/ViewDrag.h"

#include <map>

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <utility>

namespace plat {

namespace {

// An in-process payload; it names no format another program could read.
const QString InternalFormat = QStringLiteral("application/x-vantorelle-view-drag");

class ViewDragMime : public QMimeData {
public:
    explicit ViewDragMime(QObject* source)
        : source_(source) {
        setData(InternalFormat, QByteArray());
    }
    QObject* Source() const { return source_; }

private:
    // Becomes null if the source is destroyed during the drag, so handlers are never given a
    // dangling pointer.
    QPointer<QObject> source_;
};

// The registered drag cursors, by drop action.
std::map<Qt::DropAction, QPixmap>& dragCursors() {
    // Built on the first call, so a registration made during static initialisation already finds
    // the map.
    static std::map<Qt::DropAction, QPixmap> cursors;
    return cursors;
}

// The view that took the latest drop, for the end-drag event of the source.
QPointer<QObject> dropTarget;
QPoint dropPos;

} // namespace

ViewDrag::ViewDrag(QAbstractItemView* view)
    : QObject(view)
    , view_(view)
    , viewport_(view->viewport()) {
    view->viewport()->setAcceptDrops(true);
    // Qt runs the filter installed last first, so this one sees viewport events before the view's
    // own handling, and returning true keeps them from it.
    viewport_->installEventFilter(this);
}

// Looks only at direct children, so an instance that belongs to a view nested inside this one is
// not taken by mistake.
ViewDrag* ViewDrag::Of(QAbstractItemView* view) {
    if (auto* found = view->findChild<ViewDrag*>(QString(), Qt::FindDirectChildrenOnly)) {
        return found;
    }
    return new ViewDrag(view);
}

QMimeData* ViewDrag::MakeMimeData(QObject* source) {
    return new ViewDragMime(source);
}

bool ViewDrag::IsInternalDrag(const QMimeData* mime) {
    return mime && mime->hasFormat(InternalFormat);
}

QObject* ViewDrag::SourceOf(const QMimeData* mime) {
    // A payload of another class gives nullptr even when it carries the internal format.
    const auto* ours = dynamic_cast<const ViewDragMime*>(mime);
    return ours ? ours->Source() : nullptr;
}

void ViewDrag::BeginDrag() {
    // Handlers and the drag's event loop can destroy the view and this object with it, so self is
    // checked before members are used again.
    QPointer<ViewDrag> self(this);
    DragObject* dragObject = nullptr;
    if (OnStartDrag) {
        OnStartDrag(view_, dragObject);
    }
    if (!self) {
        return;
    }
    QPointer<QDrag> drag = new QDrag(view_);
    drag->setMimeData(MakeMimeData(dragObject ? static_cast<QObject*>(dragObject) : view_));
    // Cleared before each drag; otherwise a cancelled drag would report the target of the one
    // before.
    dropTarget = nullptr;
    for (const auto& [action, cursor] : dragCursors()) {
        drag->setDragCursor(cursor, action);
    }
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (drag) {
        drag->deleteLater();
    }
    // The drag's own loop took the button's release, so the view still held the press that
    // began it and spent the next click ending that press; it gets the release it missed.
    if (self) {
        const QPoint global = QCursor::pos();
        QMouseEvent release(QEvent::MouseButtonRelease, view_->viewport()->mapFromGlobal(global),
            global, Qt::LeftButton, Qt::NoButton, QGuiApplication::keyboardModifiers());
        // This also passes through the event filter, where it clears armed_.
        QCoreApplication::sendEvent(viewport_, &release);
    }
    if (self && OnEndDrag) {
        OnEndDrag(view_, dropTarget.data(), dropTarget ? dropPos : QPoint());
    }
}

bool ViewDrag::dragOver(QObject* source, QPoint pos, TDragState state) {
    lastPos_ = pos;
    // Acceptance starts as true when a handler is set, so a handler that leaves accept alone
    // accepts the drag; without a handler the answer is false.
    bool accept = static_cast<bool>(OnDragOver);
    if (OnDragOver) {
        OnDragOver(view_, source, pos, state, accept);
    }
    return accept;
}

bool ViewDrag::mouseEvent(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Only a left press on a valid item arms a drag; any other press disarms it. The event
        // still goes on to the view for its normal selection.
        armed_ = AutoDrag && mouse->button() == Qt::LeftButton
            && view_->indexAt(mouse->position().toPoint()).isValid();
        pressPos_ = mouse->position().toPoint();
        return false;
    case QEvent::MouseMove:
        // With a start distance of 10, a press at (10, 10) and a move to (16, 14) gives 6 + 4 = 10
        // and starts the drag.
        if (armed_ && (mouse->buttons() & Qt::LeftButton)
            && (mouse->position().toPoint() - pressPos_).manhattanLength()
                >= QApplication::startDragDistance()) {
            // Disarmed before the nested loop starts, so later moves cannot begin a second drag.
            // No member is touched after BeginDrag, which may have destroyed this object.
            armed_ = false;
            BeginDrag();
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        armed_ = false;
        return false;
    default:
        return false;
    }
}

bool ViewDrag::eventFilter(QObject* watched, QEvent* event) {
    // Compared with the viewport seen at creation: while the view is destroyed its
    // viewport still sends events, and the view may no longer be asked for it.
    if (watched != viewport_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return mouseEvent(event);
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!IsInternalDrag(drag->mimeData())) {
            return false;
        }
        const TDragState state = event->type() == QEvent::DragEnter ? dsDragEnter : dsDragMove;
        inDrag_ = true;
        source_ = SourceOf(drag->mimeData());
        accepted_ = dragOver(source_, drag->position().toPoint(), state);
        // An entering drag is always taken so that its moves keep arriving; whether it
        // may drop is the handler's answer.
        if (accepted_) {
            drag->setDropAction(DropAction);
            drag->accept();
        } else if (state == dsDragEnter) {
            drag->setDropAction(Qt::IgnoreAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        // A leave event carries neither payload nor position, so inDrag_ tells whether an internal
        // drag was here, and the stored source and last position stand in for them.
        if (!std::exchange(inDrag_, false)) {
            return false;
        }
        accepted_ = false;
        dragOver(source_, lastPos_, dsDragLeave);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!IsInternalDrag(drop->mimeData())) {
            return false;
        }
        inDrag_ = false;
        // The answer from the latest enter or move decides the drop, and is used up here so that
        // it cannot carry over to another drag.
        if (!std::exchange(accepted_, false)) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(DropAction);
        drop->accept();
        // Recorded before the handler runs; if the handler destroys the view, the pointer turns
        // null and the source's end-drag handler gets no target.
        dropTarget = view_;
        dropPos = drop->position().toPoint();
        if (OnDragDrop) {
            OnDragDrop(view_, SourceOf(drop->mimeData()), dropPos);
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace plat

namespace plat {

QPixmap ViewDrag::DragCursor(Qt::DropAction action) {
    // Uses find, since operator[] would add an empty entry that BeginDrag would then set as a
    // cursor.
    const auto it = dragCursors().find(action);
    return it == dragCursors().end() ? QPixmap() : it->second;
}

DragCursorRegistration::DragCursorRegistration(Qt::DropAction action, const QPixmap& cursor)
    : action_(action) {
    // The map holds one cursor per action, so a later registration for the same action replaces
    // the earlier one.
    dragCursors()[action] = cursor;
}

DragCursorRegistration::~DragCursorRegistration() {
    dragCursors().erase(action_);
}

} // namespace plat
