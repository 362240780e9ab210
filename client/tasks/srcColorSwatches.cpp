/*
 * Keeps a font and a background colour and shows them on two buttons and a sample text. A colour
 * comes from the setters, from the colour dialog behind a button, or from the screen while a pick
 * image is held down. Both user paths end in the setters, which repaint, and then in
 * OnColorChosen; the setters alone do not call it.
 */
#include "client/tasks/srcColorSwatches.h"

#include "client/session/srcClientConfig.h"
#include "platform/ui/ColorValue.h"
#include "platform/ui/ScreenSampler.h"

#include <QColorDialog>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

QString SwatchStyle(int32_t color) {
    return QStringLiteral("QPushButton { background-color: %1; border: 1px solid #404040; }")
        .arg(plat::ColorFromValue(color).name());
}

} // namespace

TColorSwatches::TColorSwatches(QWidget* parent, std::unique_ptr<plat::ScreenSampler> sampler)
    : QObject(parent)
    , sampler_(sampler ? std::move(sampler) : plat::MakeScreenSampler()) {
    imgPickFontColor = new QLabel(parent);
    imgPickBGColor = new QLabel(parent);
    pnlFontColor = new QPushButton(parent);
    pnlBgColor = new QPushButton(parent);
    for (QPushButton* swatch : { pnlFontColor, pnlBgColor }) {
        swatch->setFixedSize(60, 22);
        swatch->setFocusPolicy(Qt::NoFocus);
        connect(swatch, &QPushButton::clicked, this, [this, swatch] { pnlFontColorClick(swatch); });
    }
    // A QLabel has no click signal, so this object filters the images' mouse events.
    for (QLabel* image : { imgPickFontColor, imgPickBGColor }) {
        SetPickImage(image, false);
        image->installEventFilter(this);
        // Where the screen cannot be read, picking cannot work: say so by dimming.
        image->setEnabled(sampler_->Available());
    }
    pnlDispColor = new QLabel(QStringLiteral("Text"), parent);
    pnlDispColor->setAlignment(Qt::AlignCenter);
    pnlDispColor->setMinimumHeight(40);
    pnlDispColor->setAutoFillBackground(true);
    ColorDialog1 = new QColorDialog(parent);
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);
    ColorPicker.setInterval(100);
    connect(&ColorPicker, &QTimer::timeout, this, &TColorSwatches::PickTick);
    ShowSwatches();
}

TColorSwatches::~TColorSwatches() {
    ColorPicker.stop();
}

void TColorSwatches::SetFontColor(int32_t color) {
    fontColor_ = color;
    ShowSwatches();
}

void TColorSwatches::SetBgColor(int32_t color) {
    bgColor_ = color;
    ShowSwatches();
}

void TColorSwatches::ShowSwatches() {
    pnlFontColor->setStyleSheet(SwatchStyle(fontColor_));
    pnlBgColor->setStyleSheet(SwatchStyle(bgColor_));
    QPalette palette = pnlDispColor->palette();
    palette.setColor(QPalette::Window, plat::ColorFromValue(bgColor_));
    palette.setColor(QPalette::WindowText, plat::ColorFromValue(fontColor_));
    pnlDispColor->setPalette(palette);
}

// Serves both buttons; any swatch other than pnlFontColor is taken as the background one.
void TColorSwatches::pnlFontColorClick(QPushButton* swatch) {
    const bool font = swatch == pnlFontColor;
    ColorDialog1->setCurrentColor(plat::ColorFromValue(font ? fontColor_ : bgColor_));
    if (ClientConfig && ClientConfig->ConfFiles) {
        ClientConfig->ConfFiles->LoadCustomColors();
    }
    const bool chosen = ColorDialog1->exec() == QDialog::Accepted;
    // Saved before the test for Cancel, so custom colours edited in the dialog are kept even when
    // no colour was chosen.
    if (ClientConfig && ClientConfig->ConfFiles) {
        ClientConfig->ConfFiles->SaveCustomColors();
    }
    if (!chosen) {
        return;
    }
    const int32_t color = plat::ValueFromColor(ColorDialog1->selectedColor());
    font ? SetFontColor(color) : SetBgColor(color);
    if (OnColorChosen) {
        OnColorChosen(font);
    }
}

void TColorSwatches::SetPickImage(QLabel* image, bool on) {
    image->setPixmap(plat::ScreenPickPicture(on));
}

void TColorSwatches::imgPickMouseDown(QLabel* image) {
    if (!sampler_->Available()) {
        return;
    }
    picking_ = image;
    SetPickImage(image, true);
    ColorPicker.start();
}

// The pick is ended before the callback runs, so a handler finds the timer stopped and no image
// held. A release without a pick calls nothing. A hold shorter than the 100 ms interval reports
// the colour unchanged, as no tick has sampled yet.
void TColorSwatches::imgPickMouseUp() {
    QLabel* ended = picking_;
    if (ended) {
        SetPickImage(ended, false);
    }
    picking_ = nullptr;
    ColorPicker.stop();
    if (ended && OnColorChosen) {
        OnColorChosen(ended == imgPickFontColor);
    }
}

// Each tick that reads a pixel shows it at once through the setter, while OnColorChosen waits for
// the release. A failed read keeps the last colour.
void TColorSwatches::PickTick() {
    if (!picking_) {
        return;
    }
    const std::optional<QColor> pixel = sampler_->PixelUnderPointer();
    if (!pixel) {
        return;
    }
    const int32_t color = plat::ValueFromColor(*pixel);
    picking_ == imgPickFontColor ? SetFontColor(color) : SetBgColor(color);
}

// Qt sends the release to the label that took the press, even with the pointer elsewhere on the
// screen, so watching the two images is enough to end a pick. Other mouse buttons pass through.
bool TColorSwatches::eventFilter(QObject* watched, QEvent* event) {
    auto* image = qobject_cast<QLabel*>(watched);
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (image && (image == imgPickFontColor || image == imgPickBGColor)
        && (press || event->type() == QEvent::MouseButtonRelease)
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (press) {
            imgPickMouseDown(image);
        } else {
            imgPickMouseUp();
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}
