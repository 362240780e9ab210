#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace plat {

// A frame in the highlight colour drawn inside whatever control of the area has the keyboard
// focus, for the controls the style marks only faintly (trees, tab bars, flat buttons). It
// follows the focus and the control's place, lets the mouse through and is hidden while
// the focus is elsewhere. It stays in front of the area's other children, whenever made.
class FocusMark : public QWidget {
    Q_OBJECT
public:
    explicit FocusMark(QWidget* area);

    // The control marked now, nullptr when none.
    QWidget* Marked() const { return marked_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void mark(QWidget* control);
    void follow();

    QPointer<QWidget> marked_;
    QList<QPointer<QWidget>> path_;
};

} // namespace plat
