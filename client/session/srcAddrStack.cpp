/*
 * Keeps a back and forward history of addresses in which the two menus are themselves the stacks,
 * newest entry first. A visit puts the current entry on the back menu and empties the forward one;
 * going back or forward moves the current entry to the opposite menu and takes the first item of
 * the other. Between BeginNavigation and EndNavigation, visits replace the current entry without
 * touching the menus.
 */
#include "client/session/srcAddrStack.h"

#include "platform/ui/ImageList.h"

#include <QAction>
#include <QMenu>

namespace {

const char* const CaptionProperty = "addrCaption";
const char* const ImageIndexProperty = "addrImageIndex";

QString MenuText(QString caption) {
    // A single ampersand in a menu text marks a shortcut key, so "R&D" has to become "R&&D" to be
    // shown as written.
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

TAddrStack::TAddrStack(QWidget* owner, const plat::ImageList* images)
    : images_(images)
    , backMenu_(new QMenu(owner))
    , forwardMenu_(new QMenu(owner)) {
    Clear();
}

TAddrStack::~TAddrStack() {
    Clear();
    delete backMenu_;
    delete forwardMenu_;
}

void TAddrStack::Clear() {
    depth_ = 0;
    current_.Caption.clear();
    current_.Address.clear();
    ClearMenu(backMenu_);
    ClearMenu(forwardMenu_);
}

void TAddrStack::BeginNavigation() {
    ++depth_;
}

void TAddrStack::EndNavigation() {
    // An end without a begin is ignored, so the depth does not fall below zero and block
    // recording.
    if (depth_ > 0) {
        --depth_;
    }
}

void TAddrStack::BeforeVisit(const QString& address) {
    if (depth_ != 0) {
        return;
    }
    // Visiting the current address again adds no back entry, but still empties the forward menu.
    if (address != current_.Address) {
        PushBack(current_);
    }
    ClearMenu(forwardMenu_);
}

void TAddrStack::Visit(const TAddrInfo& entry) {
    if (entry.Caption.isEmpty() || entry.Address.isEmpty()) {
        return;
    }
    // Must run before the assignment, since it stores the entry that is being left.
    BeforeVisit(entry.Address);
    current_ = entry;
}

bool TAddrStack::CanGoBack() const {
    return backMenu_ && !backMenu_->actions().isEmpty();
}

bool TAddrStack::CanGoForward() const {
    return forwardMenu_ && !forwardMenu_->actions().isEmpty();
}

// With nothing to go to, the current entry stays where it is.
QString TAddrStack::GoBack() {
    if (!CanGoBack()) {
        return QString();
    }
    // The current entry has to be saved before the popped one overwrites it.
    PushForward(current_);
    current_ = PopFromMenu(backMenu_);
    return current_.Address;
}

QString TAddrStack::GoForward() {
    if (!CanGoForward()) {
        return QString();
    }
    PushBack(current_);
    current_ = PopFromMenu(forwardMenu_);
    return current_.Address;
}

TAddrInfo TAddrStack::ItemEntry(const QAction* item) {
    TAddrInfo entry;
    entry.Caption = item->property(CaptionProperty).toString();
    entry.Address = item->data().toString();
    entry.ImageIndex = item->property(ImageIndexProperty).toInt();
    return entry;
}

void TAddrStack::PushToMenu(QMenu* menu, const TAddrInfo& entry, const TClickHandler& onClick) {
    if (!menu || entry.Address.isEmpty()) {
        return;
    }
    const QList<QAction*> items = menu->actions();
    // An address already on top is not stacked a second time; the same address deeper down does
    // not matter.
    if (!items.isEmpty() && items.first()->data().toString() == entry.Address) {
        return;
    }
    auto* item = new QAction(MenuText(entry.Caption), menu);
    item->setData(entry.Address);
    item->setToolTip(entry.Address);
    // The caption is kept unescaped here, so that ItemEntry returns the original and not the menu
    // text.
    item->setProperty(CaptionProperty, entry.Caption);
    item->setProperty(ImageIndexProperty, entry.ImageIndex);
    if (images_) {
        item->setIcon(images_->Icon(entry.ImageIndex));
    }
    // Queued: the handler goes back or forward, which frees the items, this one among them.
    if (onClick) {
        QObject::connect(
            item, &QAction::triggered, item, [onClick, item] { onClick(item); },
            Qt::QueuedConnection);
    }
    menu->insertAction(items.isEmpty() ? nullptr : items.first(), item);
    if (menu->actions().size() > MaxItems) {
        // The last item is the oldest, and deleting an action also takes it out of the menu.
        delete menu->actions().last();
    }
}

TAddrInfo TAddrStack::PopFromMenu(QMenu* menu) {
    if (!menu || menu->actions().isEmpty()) {
        return TAddrInfo();
    }
    QAction* first = menu->actions().first();
    // Copied before the item that holds the data is deleted.
    const TAddrInfo entry = ItemEntry(first);
    delete first;
    return entry;
}

void TAddrStack::PushBack(const TAddrInfo& entry) {
    PushToMenu(backMenu_, entry, OnBackClick);
}

void TAddrStack::PushForward(const TAddrInfo& entry) {
    PushToMenu(forwardMenu_, entry, OnForwardClick);
}

void TAddrStack::ClearMenu(QMenu* menu) {
    if (menu) {
        // actions() returns a list of its own, so the items can be deleted while it is being
        // walked.
        qDeleteAll(menu->actions());
    }
}
