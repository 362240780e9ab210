#pragma once

#include <QHash>
#include <QLayout>
#include <QList>

namespace plat {

// Docking of child controls: top ones stack down from the top edge, bottom ones up from
// the bottom, then left ones from the left and right ones from the right, each group in
// the order the controls were added; a client control takes what is left. A docked
// control keeps its own size across the docking direction (its height when docked top or
// bottom, its width when docked left or right), so resizing it moves its neighbours. Where
// the height runs short, the top and bottom ones give way, innermost first, down to their
// minimum, so the controls between them keep theirs.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A control's docking is kept on the control; setting it realigns the parent.
void SetAlign(QWidget* control, TAlign align);
TAlign GetAlign(const QWidget* control);

class AlignLayout : public QLayout {
    Q_OBJECT
public:
    explicit AlignLayout(QWidget* parent = nullptr);
    ~AlignLayout() override;

    void addWidget(QWidget* control, TAlign align);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

    // Applies the docking now.
    void Realign();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct GaveWay {
        int given;
        int wanted;
    };

    int ownHeight(const QWidget* control) const;
    int restMinimumHeight() const;

    QList<QLayoutItem*> items_;
    QHash<const QWidget*, GaveWay> gaveWay_;
    bool applying_ = false;
};

// Realigns the parent's docked controls now, when the parent docks them.
void Realign(QWidget* parent);

} // namespace plat
