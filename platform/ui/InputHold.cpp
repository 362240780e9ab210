#include "platform/ui/InputHold.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <iterator>

namespace plat {

namespace {

bool IsKey(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod;
}

// A turn of the replay hands keys on for this long at most, then lets the window paint.
constexpr qint64 kReplayTurnMs = 20;

// Hands the keys held to the editor once the hold ends, in order, a turn at a time so that
// the window paints between turns. A key that comes from the window system meanwhile, which
// may be dispatched before anything posted, waits behind them: posted, the held keys could
// arrive after a key typed later.
class KeyReplay : public QObject {
public:
    KeyReplay(QWidget* editor, std::vector<std::unique_ptr<QEvent>> keys)
        : QObject(editor)
        , editor_(editor)
        , keys_(std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end())) {
        setObjectName(QLatin1String(kName));
        editor->installEventFilter(this);
        next();
    }

    // A hold that begins before the replay has ended takes the keys still waiting, so that
    // they stay before the ones it holds.
    static std::vector<std::unique_ptr<QEvent>> TakeFrom(QWidget* editor) {
        std::vector<std::unique_ptr<QEvent>> keys;
        auto* replay = static_cast<KeyReplay*>(
            editor->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
        if (replay != nullptr) {
            for (std::unique_ptr<QEvent>& key : replay->keys_) {
                keys.push_back(std::move(key));
            }
            replay->keys_.clear();
            // It may be handing on a key now, the one that began the hold.
            editor->removeEventFilter(replay);
            replay->setObjectName(QString());
            replay->deleteLater();
        }
        return keys;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!replaying_ && watched == editor_ && IsKey(event->type())) {
            keys_.emplace_back(event->clone());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void next() {
        QTimer::singleShot(0, this, [this] { turn(); });
    }
    void turn() {
        QElapsedTimer clock;
        clock.start();
        while (!keys_.empty() && editor_ && clock.elapsed() < kReplayTurnMs) {
            const std::unique_ptr<QEvent> key = std::move(keys_.front());
            keys_.pop_front();
            const QScopedValueRollback replaying(replaying_, true);
            QCoreApplication::sendEvent(editor_, key.get());
        }
        if (!keys_.empty() && editor_) {
            next();
            return;
        }
        if (editor_) {
            editor_->removeEventFilter(this);
        }
        deleteLater();
    }

    static constexpr char kName[] = "plat-key-replay";
    QPointer<QWidget> editor_;
    std::deque<std::unique_ptr<QEvent>> keys_;
    bool replaying_ = false;
};

} // namespace

TInputHold::TInputHold(QWidget* editor)
    : editor_(editor)
    , window_(editor->window())
    , keys_(KeyReplay::TakeFrom(editor)) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(editor)) {
        viewport_ = area->viewport();
        viewport_->installEventFilter(this);
    }
    editor->installEventFilter(this);
    if (window_ != editor) {
        window_->installEventFilter(this);
    }
}

TInputHold::~TInputHold() {
    for (QObject* watched : { static_cast<QObject*>(editor_), static_cast<QObject*>(viewport_),
             static_cast<QObject*>(window_) }) {
        if (watched) {
            watched->removeEventFilter(this);
        }
    }
    if (editor_ && !keys_.empty()) {
        new KeyReplay(editor_, std::move(keys_));
    }
    if (closeAsked_ && window_) {
        QMetaObject::invokeMethod(
            window_, [window = window_.data()] { window->close(); }, Qt::QueuedConnection);
    }
}

bool TInputHold::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        if (watched == editor_) {
            keys_.emplace_back(event->clone());
            return true;
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (watched == viewport_ || watched == editor_) {
            event->ignore();
            return true;
        }
        break;
    case QEvent::Close:
        if (watched == window_) {
            closeAsked_ = true;
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace plat
