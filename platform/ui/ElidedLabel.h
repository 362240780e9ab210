#pragma once

#include <QLabel>

namespace plat {

// A one-line plain-text label that, short of room, leaves out the middle of its text rather
// than its end: a user label keeps the ID it begins with and the presence it ends with. Its
// text stays whole (for the tooltip and for reading back); only the painting is shortened.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as it is painted at the label's present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace plat
