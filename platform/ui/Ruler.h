#pragma once

#include <QWidget>

class QTextEdit;

namespace plat {

// A ruler over an editor: the page's text width, the current paragraph's indents and tab
// stops, following the cursor and the margins. Dragging a marker changes the paragraphs
// of the selection: the first-line indent (top), the left and right indents (bottom) and
// the tab stops; a click on the bottom edge sets a tab stop, dragging one off removes it.
class TRuler : public QWidget {
    Q_OBJECT
public:
    explicit TRuler(QTextEdit* editor, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 200, 22 }; }
    // What it shows now, in document pixels.
    qreal LeftIndent() const { return left_; }
    qreal RightIndent() const { return right_; }
    qreal FirstIndent() const { return first_; }
    QList<qreal> TabStops() const { return tabs_; }
    void Follow();

    enum class Marker { None, First, Left, Right, Tab };
    // The marker under a point of the ruler; the tab's index in tab.
    Marker MarkerAt(const QPointF& pos, int* tab = nullptr) const;
    // Where a marker is drawn, in ruler pixels.
    qreal FirstX() const { return pageLeft() + left_ + first_; }
    qreal LeftX() const { return pageLeft() + left_; }
    qreal RightX() const { return pageRight() - right_; }
    qreal TabX(int i) const { return pageLeft() + tabs_.at(i); }
    // The hint of the marker under a point, in the interface language; empty off the markers.
    QString HintAt(const QPointF& pos) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qreal pageLeft() const { return margin_; }
    qreal pageRight() const;
    void Apply();

    QTextEdit* editor_;
    qreal left_ = 0;
    qreal right_ = 0;
    qreal first_ = 0;
    qreal margin_ = 0;
    QList<qreal> tabs_;
    Marker dragging_ = Marker::None;
    int tab_ = -1;
    bool tabOff_ = false;
    bool joined_ = false;
};

} // namespace plat
