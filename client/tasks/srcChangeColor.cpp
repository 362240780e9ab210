#include "client/tasks/srcChangeColor.h"

#include "client/shell/srcClientConfig.h"
#include "client/tasks/srcPropertyRequest.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/ui/ColorValue.h"
#include "platform/ui/ScreenSampler.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A pipette tip over a cross: grey while idle, red while the button is held.
QPixmap PickPicture(bool on) {
    QPixmap picture(20, 20);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(on ? QColor(200, 0, 0) : QColor(90, 90, 90), 2));
    painter.drawEllipse(QPointF(10, 10), 6, 6);
    painter.drawLine(10, 1, 10, 6);
    painter.drawLine(10, 14, 10, 19);
    painter.drawLine(1, 10, 6, 10);
    painter.drawLine(14, 10, 19, 10);
    return picture;
}

QString SwatchStyle(int32_t color) {
    return QStringLiteral("QPushButton { background-color: %1; border: 1px solid #404040; }")
        .arg(plat::ColorFromValue(color).name());
}

} // namespace

const TPropertyRequestTexts ChangeTaskColorsTexts { "Modify Container Colors",
    "Modify Task Colors Error - Not Login", "Error - Receive Modify Task Colors",
    "Error - Sending Modify Task Colors", "Fail Change Color" };
const TPropertyRequestTexts ChangeUserColorsTexts { "Change user colors",
    "Change User Colors Error - Not Login", "Error - Receive Change User Colors",
    "Error - Sending Chage User Colors", "Fail Change Color" };

void WriteChangeColorsParams(TStreamData& params, int32_t fontColor, int32_t bgColor,
    const std::vector<TTaskBase*>& targets) {
    params.WriteIntegerByName(fontColor, "COLOR");
    params.WriteIntegerByName(bgColor, "BGCOLOR");
    params.WriteIntegerByName(static_cast<int32_t>(targets.size()), "CNT");
    for (const TTaskBase* task : targets) {
        params.WriteInteger(task->GetPrjNo());
        params.WriteInteger(task->No);
    }
}

TfrmChangeColor::TfrmChangeColor(
    TMyModalParentForm* parentForm, std::unique_ptr<plat::ScreenSampler> sampler)
    : TTaskPropertyForm(parentForm)
    , sampler_(sampler ? std::move(sampler) : plat::MakeScreenSampler()) {
    setWindowTitle(QStringLiteral("Change Colors"));
    imgPickFontColor = new QLabel(this);
    imgPickBGColor = new QLabel(this);
    pnlFontColor = new QPushButton(this);
    pnlBgColor = new QPushButton(this);
    for (QPushButton* swatch : { pnlFontColor, pnlBgColor }) {
        swatch->setFixedSize(60, 22);
        swatch->setFocusPolicy(Qt::NoFocus);
        connect(swatch, &QPushButton::clicked, this, [this, swatch] { pnlFontColorClick(swatch); });
    }
    for (QLabel* image : { imgPickFontColor, imgPickBGColor }) {
        SetPickImage(image, false);
        image->installEventFilter(this);
        // Where the screen cannot be read, picking cannot work: say so by dimming.
        image->setEnabled(sampler_->Available());
    }
    pnlDispColor = new QLabel(QStringLiteral("Text"), this);
    pnlDispColor->setAlignment(Qt::AlignCenter);
    pnlDispColor->setMinimumHeight(40);
    pnlDispColor->setAutoFillBackground(true);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Font Color :"), this), 0, 0);
    grid->addWidget(imgPickFontColor, 0, 1);
    grid->addWidget(pnlFontColor, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Background Color :"), this), 1, 0);
    grid->addWidget(imgPickBGColor, 1, 1);
    grid->addWidget(pnlBgColor, 1, 2);
    QHBoxLayout* buttons = PropertyButtonRow(btnOk, btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(pnlDispColor);
    layout->addLayout(buttons);

    ColorPicker.setInterval(100);
    connect(&ColorPicker, &QTimer::timeout, this, &TfrmChangeColor::PickTick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmChangeColor::btnOkClick);
    SetButtonModalResult(btnCancel, mrCancel);
    ShowSwatches();
    if (parentForm) {
        adjustSize();
        move(parentForm->geometry().center() - rect().center());
    }
}

TfrmChangeColor::~TfrmChangeColor() {
    ColorPicker.stop();
}

int TfrmChangeColor::CollectTargets(const TTaskSelection& selection, const TSvrInfo& server) {
    const int count = TTaskPropertyForm::CollectTargets(selection, server);
    if (count > 0) {
        bgColor_ = FirstTarget->BgColor;
        fontColor_ = FirstTarget->FontColor;
        ShowSwatches();
    }
    return count;
}

void TfrmChangeColor::PrepareUserColors() {
    TargetsCollected = false;
    if (ClientConfig) {
        Server = ClientConfig->Server;
        fontColor_ = ClientConfig->FontColor;
        bgColor_ = ClientConfig->BackColor;
    }
    ShowSwatches();
}

void TfrmChangeColor::SetFontColor(int32_t color) {
    fontColor_ = color;
    ShowSwatches();
}

void TfrmChangeColor::SetBgColor(int32_t color) {
    bgColor_ = color;
    ShowSwatches();
}

void TfrmChangeColor::ShowSwatches() {
    pnlFontColor->setStyleSheet(SwatchStyle(fontColor_));
    pnlBgColor->setStyleSheet(SwatchStyle(bgColor_));
    QPalette palette = pnlDispColor->palette();
    palette.setColor(QPalette::Window, plat::ColorFromValue(bgColor_));
    palette.setColor(QPalette::WindowText, plat::ColorFromValue(fontColor_));
    pnlDispColor->setPalette(palette);
}

void TfrmChangeColor::pnlFontColorClick(QPushButton* swatch) {
    const bool font = swatch == pnlFontColor;
    ColorDialog1->setCurrentColor(plat::ColorFromValue(font ? fontColor_ : bgColor_));
    if (ClientConfig && ClientConfig->ConfFiles) {
        ClientConfig->ConfFiles->LoadCustomColors();
    }
    const bool chosen = ColorDialog1->exec() == QDialog::Accepted;
    if (ClientConfig && ClientConfig->ConfFiles) {
        ClientConfig->ConfFiles->SaveCustomColors();
    }
    if (!chosen) {
        return;
    }
    const int32_t color = plat::ValueFromColor(ColorDialog1->selectedColor());
    font ? SetFontColor(color) : SetBgColor(color);
}

void TfrmChangeColor::SetPickImage(QLabel* image, bool on) {
    image->setPixmap(PickPicture(on));
}

void TfrmChangeColor::imgPickMouseDown(QLabel* image) {
    if (!sampler_->Available()) {
        return;
    }
    picking_ = image;
    SetPickImage(image, true);
    ColorPicker.start();
}

void TfrmChangeColor::imgPickMouseUp() {
    if (picking_) {
        SetPickImage(picking_, false);
    }
    picking_ = nullptr;
    ColorPicker.stop();
}

void TfrmChangeColor::PickTick() {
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

bool TfrmChangeColor::eventFilter(QObject* watched, QEvent* event) {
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
    return TTaskPropertyForm::eventFilter(watched, event);
}

void TfrmChangeColor::btnOkClick() {
    const uint8_t result = TargetsCollected ? ChangeTaskColors() : ChangeUserColors();
    if (result == 0) {
        SetModalResult(mrOk);
    }
}

uint8_t TfrmChangeColor::ChangeTaskColors() {
    const int32_t font = fontColor_;
    const int32_t background = bgColor_;
    TStreamData params;
    WriteChangeColorsParams(params, font, background, Targets);
    const uint8_t result = RunPropertyRequest(*this, 8, 19, params, ChangeTaskColorsTexts);
    if (result == 0) {
        for (TTaskBase* task : Targets) {
            task->BgColor = background;
            task->FontColor = font;
        }
    }
    return result;
}

uint8_t TfrmChangeColor::ChangeUserColors() {
    const int32_t font = fontColor_;
    const int32_t background = bgColor_;
    TStreamData params;
    params.WriteIntegerByName(font, "COLOR");
    params.WriteIntegerByName(background, "BGCOLOR");
    const uint8_t result = RunPropertyRequest(*this, 3, 4, params, ChangeUserColorsTexts);
    if (result == 0 && ClientConfig) {
        ClientConfig->FontColor = font;
        ClientConfig->BackColor = background;
    }
    return result;
}

int RunUserColorsDialog(TMyModalParentForm& owner) {
    TfrmChangeColor dialog(&owner);
    dialog.PrepareUserColors();
    return dialog.ShowPseudoModal();
}
