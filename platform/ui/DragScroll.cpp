/*
 * Adds edge scrolling, and opening of tree nodes, to the drag events of item views. Each
 * TDragScrollProc puts its own handlers in the view's ViewDrag and passes the events on to the
 * ones it found. An accepted drag move makes that object the current one of a shared timer, whose
 * ticks call its ScrollStep until a drop, a refusal or another drag state stops them. The timer
 * also owns the drag object, from the start of the drag until its end.
 */
#include "platform/ui/DragScroll.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTreeView>

namespace {

constexpr int EdgeBandHeight = 18;
constexpr int ExpandAfterMs = 450;

// Goes null when the application deletes the timer, so a later look never meets a freed object.
QPointer<TScrollTimer> scrollTimer;

QObject* SourceViewOf(QObject* source) {
    if (auto* dragObject = qobject_cast<TMyDragObject*>(source)) {
        return dragObject->SourceView.data();
    }
    return source;
}

} // namespace

// Handlers of the window must be assigned before this object is made: one assigned later would
// replace the hook and be lost on destruction. Where several of these share a view, they must be
// destroyed in reverse order, as each puts back what it found.
TDragScrollProc::TDragScrollProc(QAbstractItemView* view)
    : view_(view)
    , drag_(plat::ViewDrag::Of(view)) {
    keptStartDrag_ = std::move(drag_->OnStartDrag);
    keptDragOver_ = std::move(drag_->OnDragOver);
    keptDragDrop_ = std::move(drag_->OnDragDrop);
    keptEndDrag_ = std::move(drag_->OnEndDrag);
    drag_->OnStartDrag = [this](QObject* s, plat::DragObject*& d) { startDrag(s, d); };
    drag_->OnDragOver = [this](QObject* s, QObject* src, QPoint p, plat::TDragState st, bool& a) {
        dragOver(s, src, p, st, a);
    };
    drag_->OnDragDrop = [this](QObject* s, QObject* src, QPoint p) { dragDrop(s, src, p); };
    drag_->OnEndDrag = [this](QObject* s, QObject* t, QPoint p) { endDrag(s, t, p); };
}

// The view's events go back to what they were, so nothing calls into a freed object.
TDragScrollProc::~TDragScrollProc() {
    // Tests the pointer instead of calling ScrollTimer(), which would make a new timer during
    // shutdown.
    if (scrollTimer) {
        scrollTimer->Forget(this);
    }
    if (drag_) {
        drag_->OnStartDrag = std::move(keptStartDrag_);
        drag_->OnDragOver = std::move(keptDragOver_);
        drag_->OnDragDrop = std::move(keptDragDrop_);
        drag_->OnEndDrag = std::move(keptEndDrag_);
    }
}

QPoint TDragScrollProc::CursorPos() const {
    return drag_ ? drag_->LastDragPos() : QPoint(-1, -1);
}

void TDragScrollProc::ScrollLine(int direction) {
    if (view_) {
        view_->verticalScrollBar()->triggerAction(direction < 0
                ? QAbstractSlider::SliderSingleStepSub
                : QAbstractSlider::SliderSingleStepAdd);
    }
}

// In a viewport 200 high, 1 to 17 gives -1 and 183 to 199 gives +1; 0 and 200 lie in neither band.
// Where the bands overlap in a low viewport, the top one wins.
int TDragScrollProc::EdgeBand(int y) const {
    const int height = view_ ? view_->viewport()->height() : 0;
    if (y > 0 && y < EdgeBandHeight) {
        return -1;
    }
    if (y > height - EdgeBandHeight && y < height) {
        return 1;
    }
    return 0;
}

// The caller gets a bare pointer while the timer keeps ownership. The kept handler runs last, so
// it sees the new object and may put another in its place.
void TDragScrollProc::startDrag(QObject* sender, plat::DragObject*& dragObject) {
    auto made = std::make_unique<TMyDragObject>();
    made->SourceView = view_;
    dragObject = made.get();
    ScrollTimer().SetDragObject(std::move(made));
    if (keptStartDrag_) {
        keptStartDrag_(sender, dragObject);
    }
}

// Without a drag-over handler of its own the view accepts nothing, as before.
void TDragScrollProc::dragOver(
    QObject* sender, QObject* source, QPoint pos, plat::TDragState state, bool& accept) {
    accept = false;
    if (keptDragOver_) {
        // The kept handler starts from acceptance and has to clear the flag to refuse.
        accept = true;
        keptDragOver_(sender, SourceViewOf(source), pos, state, accept);
    }
    ScrollTimer().SetCurrent(this);
    ScrollTimer().SetRunning(accept && state == plat::dsDragMove);
}

void TDragScrollProc::dragDrop(QObject* sender, QObject* source, QPoint pos) {
    if (keptDragDrop_) {
        keptDragDrop_(sender, SourceViewOf(source), pos);
    }
    ScrollTimer().Forget(this);
}

void TDragScrollProc::endDrag(QObject* sender, QObject* target, QPoint pos) {
    // Frees the object before the kept handler runs, so that handler must not reach for it.
    ScrollTimer().FreeDragObject();
    if (keptEndDrag_) {
        keptEndDrag_(sender, target, pos);
    }
}

TDragScrollLiswViewProc::TDragScrollLiswViewProc(QAbstractItemView* listView)
    : TDragScrollProc(listView) { }

// The bands lie below the column headers, which are not part of the viewport.
void TDragScrollLiswViewProc::ScrollStep() {
    const QPoint pos = CursorPos();
    // Over the empty space below the last row there is no item, and the list does not scroll.
    if (!View() || !View()->indexAt(pos).isValid()) {
        return;
    }
    if (const int band = EdgeBand(pos.y())) {
        ScrollLine(band);
    }
}

TDragScrollTreeViewProc::TDragScrollTreeViewProc(QTreeView* treeView)
    : TDragScrollProc(treeView) { }

void TDragScrollTreeViewProc::ScrollStep() {
    auto* tree = qobject_cast<QTreeView*>(View());
    if (!tree) {
        return;
    }
    const QPoint pos = CursorPos();
    const QModelIndex node = tree->indexAt(pos);
    if (!node.isValid()) {
        hovered_ = QPersistentModelIndex();
        return;
    }
    if (node == hovered_) {
        // The first tick over a node sets the count to 0 and the next ones make it 150, 300, 450
        // and 600; the node opens at 600, the first value above 450.
        hoverTime_ += TScrollTimer::Interval;
        // Only a node with children can open; a leaf keeps the edge scrolling going.
        if (!tree->isExpanded(node) && tree->model()->hasChildren(node)
            && hoverTime_ > ExpandAfterMs) {
            tree->expand(node);
            tree->viewport()->update();
            hoverTime_ = 0;
            return;
        }
    } else {
        hoverTime_ = 0;
    }
    if (const int band = EdgeBand(pos.y())) {
        ScrollLine(band);
    }
    hovered_ = node;
}

TScrollTimer::TScrollTimer(QObject* parent)
    : QObject(parent) {
    timer_.setInterval(Interval);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (current_) {
            current_->ScrollStep();
        }
    });
}

TScrollTimer::~TScrollTimer() = default;

void TScrollTimer::SetDragObject(std::unique_ptr<TMyDragObject> dragObject) {
    dragObject_ = std::move(dragObject);
}

void TScrollTimer::FreeDragObject() {
    dragObject_.reset();
}

void TScrollTimer::Forget(TDragScrollProc* proc) {
    // An object that is no longer current must not stop the scrolling of the view that took over.
    if (current_ == proc) {
        current_ = nullptr;
        timer_.stop();
    }
}

void TScrollTimer::SetRunning(bool running) {
    // Starting an active QTimer begins its interval anew, so drag moves coming faster than every
    // 150 ms would keep putting the tick off.
    if (running && !timer_.isActive()) {
        timer_.start();
    } else if (!running) {
        timer_.stop();
    }
}

TScrollTimer& ScrollTimer() {
    if (!scrollTimer) {
        scrollTimer = new TScrollTimer(QCoreApplication::instance());
    }
    return *scrollTimer;
}
