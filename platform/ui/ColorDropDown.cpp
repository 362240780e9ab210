/*
 * Shows a popup of sixteen colour swatches with a button for the full colour dialog, and reports
 * the pick through one signal. Popup remembers the anchor button and places the frame; the show
 * and hide events then press and release that button. Both ways of picking hide the popup before
 * the signal goes out, so listeners run with the button already released.
 */
#include "platform/ui/ColorDropDown.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QCursor>
#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace plat {

const QList<QColor>& TColorDropDown::Palette() {
    static const QList<QColor> colors = {
        QColor(0, 0, 0), QColor(128, 0, 0), QColor(0, 128, 0), QColor(128, 128, 0),
        QColor(0, 0, 128), QColor(128, 0, 128), QColor(0, 128, 128), QColor(128, 128, 128),
        QColor(192, 192, 192), QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 255, 0),
        QColor(0, 0, 255), QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 255),
    };
    return colors;
}

TColorDropDown::TColorDropDown(QColorDialog* dialog, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , dialog_(dialog) {
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    const QList<QColor>& colors = Palette();
    for (int i = 0; i < colors.size(); ++i) {
        auto* swatch = new QToolButton(this);
        swatch->setObjectName(QStringLiteral("swatch%1").arg(i));
        swatch->setFixedSize(18, 18);
        swatch->setAutoRaise(true);
        swatch->setToolTip(colors[i].name());
        swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(colors[i].name()));
        connect(swatch, &QToolButton::clicked, this, [this, c = colors[i]] { Choose(c); });
        // Eight swatches to a row: index 10 lands in row 1, column 2.
        grid->addWidget(swatch, i / 8, i % 8);
    }
    layout->addLayout(grid);
    auto* more = new QToolButton(this);
    more->setObjectName(QStringLiteral("moreColors"));
    more->setText(tr("More Colors..."));
    more->setToolButtonStyle(Qt::ToolButtonTextOnly);
    more->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(more, &QToolButton::clicked, this, [this] {
        // The popup must be gone before the modal dialog opens, since an open popup takes the
        // mouse and keyboard input.
        hide();
        const QColor color = dialog_->getColor(Qt::white, parentWidget(), tr("Color"),
            QColorDialog::DontUseNativeDialog);
        // Cancelling the dialog gives an invalid colour, and then nothing is emitted.
        if (color.isValid()) {
            emit ColorChosen(color);
        }
    });
    layout->addWidget(more);
}

void TColorDropDown::Popup(QAbstractButton* anchor) {
    // Set before show(), because showEvent presses this button.
    anchor_ = anchor;
    adjustSize();
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos();
    move(at);
    show();
}

void TColorDropDown::showEvent(QShowEvent* event) {
    if (anchor_) {
        anchor_->setDown(true);
    }
    QFrame::showEvent(event);
}

// Releasing the button here covers each way of closing, including a click outside the popup.
void TColorDropDown::hideEvent(QHideEvent* event) {
    if (anchor_) {
        anchor_->setDown(false);
    }
    QFrame::hideEvent(event);
}

void TColorDropDown::Choose(const QColor& color) {
    hide();
    emit ColorChosen(color);
}

} // namespace plat
