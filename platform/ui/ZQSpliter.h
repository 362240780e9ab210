#pragma once

#include "platform/ui/AlignLayout.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace plat {
class ImageList;
}

// A splitter bar docked beside one pane (its ActiveControl): dragging resizes the pane,
// a click collapses it to MinSize or restores the size it had (RestoreSize). The pane
// sits on the side the splitter is docked to, both in a plat::AlignLayout.
class TZqSplitter : public QWidget {
    Q_OBJECT
public:
    explicit TZqSplitter(QWidget* parent = nullptr);
    ~TZqSplitter() override;

    plat::TAlign Align() const { return align_; }
    void SetAlign(plat::TAlign align);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    QWidget* ActiveControl() const { return activeControl_; }
    void SetActiveControl(QWidget* control);
    const plat::ImageList* ArrowImages() const { return arrowImages_; }
    void SetArrowImages(const plat::ImageList* images);
    int ImageIndexUp() const { return imageIndexUp_; }
    int ImageIndexDown() const { return imageIndexDown_; }
    int ImageIndexLeft() const { return imageIndexLeft_; }
    int ImageIndexRight() const { return imageIndexRight_; }
    void SetImageIndexUp(int index);
    void SetImageIndexDown(int index);
    void SetImageIndexLeft(int index);
    void SetImageIndexRight(int index);
    int MinSize() const { return minSize_; }
    // A value below 1 is stored as 1.
    void SetMinSize(int size);
    int RestoreSize() const { return restoreSize_; }
    void SetRestoreSize(int size) { restoreSize_ = size; }
    bool Collapsed() const { return collapsed_; }

    void Collapse();
    void Expand();
    void UpdateHint();

    // The arrow image the bar shows now (-1 for none).
    int ArrowImageIndex() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool vertical() const { return align_ == plat::alTop || align_ == plat::alBottom; }
    bool resizesPane() const;
    int paneSize() const;
    void setPaneSize(int size);
    int largestSize() const;
    int clampSize(int size) const;
    void drawLine();
    void eraseLine();
    void resizeToDropPoint(QPoint pos);

    plat::TAlign align_ = plat::alLeft;
    QColor color_;
    QPointer<QWidget> activeControl_;
    const plat::ImageList* arrowImages_ = nullptr;
    int imageIndexUp_ = -1;
    int imageIndexDown_ = -1;
    int imageIndexLeft_ = -1;
    int imageIndexRight_ = -1;
    int minSize_ = 1;
    int restoreSize_ = 1;
    bool collapsed_ = false;

    QPoint downPos_;
    int offset_ = 0;
    int maxSize_ = 0;
    bool clicked_ = false;
    bool dragging_ = false;
    QPointer<QWidget> line_;
};
