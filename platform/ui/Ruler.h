#pragma once

#include <QWidget>

class QTextEdit;

namespace plat {

// A ruler over an editor: the page's text width, the current paragraph's indents and tab
// stops, following the cursor and the margins.
class TRuler : public QWidget {
    Q_OBJECT
public:
    explicit TRuler(QTextEdit* editor, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 200, 22 }; }
    // What it shows now, in document pixels.
    qreal LeftIndent() const { return left_; }
    qreal RightIndent() const { return right_; }
    QList<qreal> TabStops() const { return tabs_; }
    void Follow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTextEdit* editor_;
    qreal left_ = 0;
    qreal right_ = 0;
    qreal first_ = 0;
    qreal margin_ = 0;
    QList<qreal> tabs_;
};

} // namespace plat
