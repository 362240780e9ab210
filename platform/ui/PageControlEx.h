#pragma once

#include <QTabWidget>

// A page control whose tabs and frame can be hidden, so that a window switches its pages
// from its own list and the pages fill the control.
class TPageControlEx : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControlEx(QWidget* parent = nullptr);

    bool Border() const { return border_; }
    void SetBorder(bool border);

private:
    bool border_ = false;
};
