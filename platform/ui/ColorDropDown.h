#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>

class QAbstractButton;
class QColorDialog;

namespace plat {

// The colour drop-down of a colour action: a grid of swatches and "More Colors..." (the
// colour dialog). While it is open the toolbar button that anchors it stays pressed.
class TColorDropDown : public QFrame {
    Q_OBJECT
public:
    TColorDropDown(QColorDialog* dialog, QWidget* parent = nullptr);
    // Opens under the anchor button when there is one, else at the mouse.
    void Popup(QAbstractButton* anchor);
    static const QList<QColor>& Palette();

signals:
    void ColorChosen(const QColor& color);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Choose(const QColor& color);

    QColorDialog* dialog_;
    QPointer<QAbstractButton> anchor_;
};

} // namespace plat
