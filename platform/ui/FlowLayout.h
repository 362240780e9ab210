#pragma once

#include <QLayout>
#include <QList>

namespace plat {

// A tool row that goes on in a further row where the width runs out, so that a narrow
// window keeps every control of it in reach instead of cutting the row off. Controls stand
// at their preferred sizes, left to right; an expanding one takes what is left of its row.
// Spacers are not kept.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The height the rows take in the rectangle; they are placed there when asked.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items_;
};

} // namespace plat
