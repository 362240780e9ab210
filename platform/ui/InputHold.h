#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QEvent;
class QWidget;

namespace plat {

// While it lives, nothing a person does changes an editor or closes its window: the keys
// typed into the editor wait and reach it, in order, when the hold ends, before any typed
// after them, a few at a time with the window painted between; a drop is
// refused; a close of the window waits and is asked again when the hold ends. For work
// that processes events while it reads the editor's document (a save).
class TInputHold : public QObject {
public:
    explicit TInputHold(QWidget* editor);
    ~TInputHold() override;
    TInputHold(const TInputHold&) = delete;
    TInputHold& operator=(const TInputHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> editor_;
    QPointer<QWidget> viewport_;
    QPointer<QWidget> window_;
    std::vector<std::unique_ptr<QEvent>> keys_;
    bool closeAsked_ = false;
};

} // namespace plat
