/*
 * Lets an item view take files dropped from outside the program by filtering the events of its
 * viewport. Drags without local files, and the program's own view drags, pass through to the view;
 * the others are accepted as copies and consumed. On a drop the paths go to OnDropFiles. The
 * destructor puts the viewport's earlier drop setting back.
 */
#include "platform/ui/DropFiles.h"

#include "platform/ui/ViewDrag.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// Drags between our own views are theirs, even when they also carry file addresses.
bool CarriesLocalFiles(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || plat::ViewDrag::IsInternalDrag(mime)) {
        return false;
    }
    const QList<QUrl> urls = mime->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
}

} // namespace

TDropFiles::TDropFiles(QAbstractItemView* view)
    : QObject(view)
    , viewport_(view->viewport()) {
    acceptedDrops_ = viewport_->acceptDrops();
    viewport_->setAcceptDrops(true);
    viewport_->installEventFilter(this);
}

TDropFiles::~TDropFiles() {
    if (viewport_) {
        viewport_->removeEventFilter(this);
        viewport_->setAcceptDrops(acceptedDrops_);
    }
}

// Folders are left out, so a drop of folders alone is still accepted and hands OnDropFiles an
// empty list.
QStringList TDropFiles::DroppedFiles(const QMimeData* mime) {
    QStringList paths;
    if (!mime) {
        return paths;
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isDir()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

bool TDropFiles::eventFilter(QObject* watched, QEvent* event) {
    if (watched != viewport_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Fits both cases, since QDragEnterEvent derives from QDragMoveEvent.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!CarriesLocalFiles(drag->mimeData())) {
            return false;
        }
        // Asks for a copy so that the source does not treat the drop as a move and remove its
        // files.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!CarriesLocalFiles(drop->mimeData())) {
            return false;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (OnDropFiles) {
            OnDropFiles(DroppedFiles(drop->mimeData()));
        }
        return true;
    }
    default:
        return false;
    }
}
