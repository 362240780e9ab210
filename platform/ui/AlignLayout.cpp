/*
 * Docks child controls to the edges of their parent. SetAlign stores the docking as a property on
 * the control, and setGeometry reads it back, first settling the heights of the top and bottom
 * controls, then placing group after group in a free rectangle that shrinks as it goes. Controls
 * made lower for want of room are remembered in gaveWay_, so that ownHeight can return their
 * former height later. The event filter asks for a new layout when a control changes, except while
 * applying_ marks the layout's own moves.
 */
#include "platform/ui/AlignLayout.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace plat {

namespace {

const char* const AlignProperty = "platAlign";

QSize DockedSize(const QWidget* w) {
    // Qt holds a widget to these limits whatever it is given, so the free rectangle must shrink by
    // the limited size to leave no gap or overlap.
    return w->size().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
}

bool Shown(const QLayoutItem* item) {
    // isHidden is true only for a control hidden itself, so docking also works before the parent
    // is on the screen.
    return item->widget() != nullptr && !item->widget()->isHidden();
}

bool DockedAcross(TAlign align) {
    return align == alTop || align == alBottom;
}

// How low a control docked top or bottom at its own height may go when the height runs
// short: its minimum, or its whole height when it names none (a splitter bar).
int FloorHeight(const QWidget* w, int own) {
    const QSize least = w->minimumSizeHint();
    return least.isValid() ? std::min(own, std::max(least.height(), w->minimumHeight())) : own;
}

// Short of room, the innermost controls give up their height first, each down to its floor.
std::vector<int> GiveWay(std::vector<int> heights, const std::vector<int>& floors, int room) {
    // Heights 30, 20, 40 with floors 10, 10, 25 and room 70 are 20 too many: the last gives 15,
    // the middle one 5, which leaves 30, 15, 25. With room to spare the excess is not positive and
    // nothing changes. Once all are at their floors, the sum may still exceed the room.
    int excess = -room;
    for (const int h : heights) {
        excess += h;
    }
    for (std::size_t i = heights.size(); i-- > 0 && excess > 0;) {
        const int give = std::clamp(heights[i] - floors[i], 0, excess);
        heights[i] -= give;
        excess -= give;
    }
    return heights;
}

} // namespace

void SetAlign(QWidget* control, TAlign align) {
    control->setProperty(AlignProperty, static_cast<int>(align));
    if (QWidget* parent = control->parentWidget()) {
        Realign(parent);
    }
}

TAlign GetAlign(const QWidget* control) {
    const QVariant v = control->property(AlignProperty);
    // A control never docked reads as alNone; setGeometry has no pass for that and leaves it where
    // it is.
    return v.isValid() ? static_cast<TAlign>(v.toInt()) : alNone;
}

AlignLayout::AlignLayout(QWidget* parent)
    : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

AlignLayout::~AlignLayout() {
    // Deletes the layout items only; the widgets belong to their parent.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void AlignLayout::addWidget(QWidget* control, TAlign align) {
    // Set before the control is added, so the first layout already knows its edge.
    control->setProperty(AlignProperty, static_cast<int>(align));
    QLayout::addWidget(control);
}

void AlignLayout::addItem(QLayoutItem* item) {
    // The order of this list is the docking order within each group: the first one added lies
    // nearest the edge.
    items_.append(item);
    if (QWidget* w = item->widget()) {
        w->installEventFilter(this);
    }
}

int AlignLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* AlignLayout::itemAt(int index) const {
    // value() gives null for an index out of range, which is how Qt's walks over a layout find the
    // end.
    return items_.value(index);
}

QLayoutItem* AlignLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    QLayoutItem* item = items_.takeAt(index);
    if (QWidget* w = item->widget()) {
        w->removeEventFilter(this);
        // The key is a bare pointer, so an entry left behind could be applied to a later widget at
        // the same address.
        gaveWay_.remove(w);
    }
    return item;
}

void AlignLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    QRect free = contentsRect();
    // The controls docked top and bottom leave the others at least their minimum height.
    std::vector<QWidget*> across;
    std::vector<int> wanted;
    std::vector<int> floors;
    // Top ones are gathered before bottom ones, so GiveWay, which works from the end, takes from
    // the last bottom control first and from the top ones only after all the bottom ones. The
    // three vectors share one index.
    for (TAlign pass : { alTop, alBottom }) {
        for (const QLayoutItem* item : std::as_const(items_)) {
            if (Shown(item) && GetAlign(item->widget()) == pass) {
                QWidget* w = item->widget();
                across.push_back(w);
                wanted.push_back(ownHeight(w));
                floors.push_back(FloorHeight(w, wanted.back()));
            }
        }
    }
    const std::vector<int> heights = GiveWay(wanted, floors, free.height() - restMinimumHeight());
    for (std::size_t i = 0; i < across.size(); ++i) {
        if (heights[i] != wanted[i]) {
            // Written only after every ownHeight call above, which reads the entries of the layout
            // before.
            gaveWay_.insert(across[i], { heights[i], wanted[i] });
        } else {
            gaveWay_.remove(across[i]);
        }
    }
    const auto heightOf = [&](const QWidget* w) {
        // The search always finds its control: the top and bottom passes below pick the same shown
        // controls as the loop above.
        return heights[std::find(across.begin(), across.end(), w) - across.begin()];
    };
    // The moves below send resize events to the filter, which would otherwise ask for another
    // layout each time.
    applying_ = true;
    for (TAlign pass : { alTop, alBottom, alLeft, alRight, alClient }) {
        for (QLayoutItem* item : std::as_const(items_)) {
            QWidget* w = item->widget();
            if (!w || w->isHidden() || GetAlign(w) != pass) {
                continue;
            }
            const QSize own = DockedSize(w);
            switch (pass) {
            case alTop: {
                const int height = heightOf(w);
                w->setGeometry(free.left(), free.top(), free.width(), height);
                free.setTop(free.top() + height);
                break;
            }
            case alBottom: {
                const int height = heightOf(w);
                // QRect::bottom() is the last row inside, hence the 1: with rows 0 to 99 free, a
                // height of 20 starts at 80 and leaves 79 as the bottom.
                w->setGeometry(free.left(), free.bottom() + 1 - height, free.width(), height);
                free.setBottom(free.bottom() - height);
                break;
            }
            case alLeft:
                w->setGeometry(free.left(), free.top(), own.width(), free.height());
                free.setLeft(free.left() + own.width());
                break;
            case alRight:
                w->setGeometry(
                    free.right() + 1 - own.width(), free.top(), own.width(), free.height());
                free.setRight(free.right() - own.width());
                break;
            default:
                // The free rectangle is not reduced here, so several client controls lie on top of
                // each other in the same place.
                w->setGeometry(free);
                break;
            }
        }
    }
    applying_ = false;
}

// A control that gave way gets its height back when there is room again, unless its owner
// has resized it since.
int AlignLayout::ownHeight(const QWidget* control) const {
    const int current = DockedSize(control).height();
    const auto kept = gaveWay_.constFind(control);
    // A control that wanted 40 and was given 25 counts as 40 while it is still 25 high; set to 30
    // by its owner, it counts as 30.
    return kept != gaveWay_.cend() && kept->given == current ? kept->wanted : current;
}

// The tallest minimum of the controls that share the height between the top and bottom ones.
int AlignLayout::restMinimumHeight() const {
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (Shown(item) && GetAlign(item->widget()) != alNone
            && !DockedAcross(GetAlign(item->widget()))) {
            height = std::max(height, item->minimumSize().height());
        }
    }
    return height;
}

QSize AlignLayout::sizeHint() const {
    return minimumSize();
}

QSize AlignLayout::minimumSize() const {
    // Left and right controls of minimum widths 50 and 30, a top one with floor 20 and a client at
    // least 60 high make 80 by 80. The widths of top, bottom and client controls are not counted.
    QSize size(0, restMinimumHeight());
    for (QLayoutItem* item : items_) {
        if (!Shown(item)) {
            continue;
        }
        const TAlign a = GetAlign(item->widget());
        if (a == alLeft || a == alRight) {
            size.rwidth() += item->widget()->minimumWidth();
        } else if (DockedAcross(a)) {
            size.rheight() += FloorHeight(item->widget(), ownHeight(item->widget()));
        }
    }
    return size;
}

void AlignLayout::Realign() {
    if (QWidget* parent = parentWidget()) {
        // Lays out at once, without waiting for the event loop.
        setGeometry(parent->rect());
    }
}

// A docked control resized by its owner moves its neighbours, as the form library does.
bool AlignLayout::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (!applying_ && (t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide)) {
        // This only posts a layout request, so several changes in a row can end in one layout. The
        // event itself still goes on to the control.
        invalidate();
    }
    return QLayout::eventFilter(watched, event);
}

void Realign(QWidget* parent) {
    // The cast gives null for a parent with another layout or none, and the call then does
    // nothing.
    if (auto* layout = qobject_cast<AlignLayout*>(parent->layout())) {
        layout->Realign();
    }
}

} // namespace plat
