/*
 * Builds the borders and background dialog for a paragraph style and carries its values both ways.
 * SetPara fills the controls from a style and keeps a copy in shown_; Para writes the controls
 * into the style it is given, and compares with shown_ so that an untouched colour, line gap or
 * background reach comes back as it was stored. The two colours live in borderColor_ and
 * backColor_, because the buttons just display them, and changes to them go through SetBorderColor
 * and SetBackColor. Call SetPara before Para, or the comparison is made with a default style.
 */
#include "platform/ui/ParaBorderDialog.h"

#include "platform/ui/PixelDialog.h"
#include "platform/ui/RichViewFormats.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

namespace plat {

namespace {

QCheckBox* Side(QWidget* parent, const char* name, const char* caption) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// An invalid colour gets a transparent swatch and the word None; a valid one is named in the form
// #rrggbb.
void ShowColor(QPushButton& button, const QColor& color) {
    QPixmap swatch(24, 12);
    swatch.fill(color.isValid() ? color : QColor(Qt::transparent));
    button.setIcon(QIcon(swatch));
    button.setText(color.isValid() ? color.name() : QStringLiteral("None"));
}

} // namespace

TParaBorderDialog::TParaBorderDialog(QColorDialog* colours, QWidget* parent)
    : QDialog(parent)
    , colours_(colours) {
    setWindowTitle(QStringLiteral("Borders and Background"));
    cmbBorderStyle = new QComboBox(this);
    cmbBorderStyle->setObjectName(QStringLiteral("cmbBorderStyle"));
    // The model's order of border styles.
    cmbBorderStyle->addItems({ QStringLiteral("None"), QStringLiteral("Single"),
        QStringLiteral("Double"), QStringLiteral("Triple"), QStringLiteral("Thick inside"),
        QStringLiteral("Thick outside") });
    seBorderWidth = PixelBox(this, "seBorderWidth", 1, 20);
    btnBorderColor = new QPushButton(this);
    btnBorderColor->setObjectName(QStringLiteral("btnBorderColor"));
    cbLeftBorder = Side(this, "cbLeftBorder", "&Left");
    cbTopBorder = Side(this, "cbTopBorder", "&Top");
    cbRightBorder = Side(this, "cbRightBorder", "&Right");
    cbBottomBorder = Side(this, "cbBottomBorder", "&Bottom");
    sePaddingLeft = PixelBox(this, "sePaddingLeft", 0, 200);
    sePaddingTop = PixelBox(this, "sePaddingTop", 0, 200);
    sePaddingRight = PixelBox(this, "sePaddingRight", 0, 200);
    sePaddingBottom = PixelBox(this, "sePaddingBottom", 0, 200);
    btnBackColor = new QPushButton(this);
    btnBackColor->setObjectName(QStringLiteral("btnBackColor"));
    btnNoBackColor = new QPushButton(QStringLiteral("No &Fill"), this);
    btnNoBackColor->setObjectName(QStringLiteral("btnNoBackColor"));
    connect(btnBorderColor, &QPushButton::clicked, this,
        [this] { SetBorderColor(Pick(borderColor_)); });
    connect(btnBackColor, &QPushButton::clicked, this, [this] { SetBackColor(Pick(backColor_)); });
    connect(btnNoBackColor, &QPushButton::clicked, this, [this] { SetBackColor(QColor()); });

    auto* sides = new QHBoxLayout;
    for (QCheckBox* box : { cbLeftBorder, cbTopBorder, cbRightBorder, cbBottomBorder }) {
        sides->addWidget(box);
    }
    auto* padding = new QGridLayout;
    padding->addWidget(sePaddingTop, 0, 1);
    padding->addWidget(sePaddingLeft, 1, 0);
    padding->addWidget(sePaddingRight, 1, 2);
    padding->addWidget(sePaddingBottom, 2, 1);
    auto* back = new QHBoxLayout;
    back->addWidget(btnBackColor);
    back->addWidget(btnNoBackColor);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Border &style:"), cmbBorderStyle);
    form->addRow(QStringLiteral("&Width:"), seBorderWidth);
    form->addRow(QStringLiteral("&Color:"), btnBorderColor);
    form->addRow(QStringLiteral("Sides:"), sides);
    form->addRow(QStringLiteral("Padding:"), padding);
    form->addRow(QStringLiteral("Background:"), back);
    LayOutWithOkCancel(*this, form);
    // Starts from a default style, which gives both colour buttons their swatch and text and gives
    // Para a shown_ to compare with before a caller has set one.
    SetPara(TParaInfo());
}

// Opens the shared colour dialog at the present colour, or at white when there is none. A
// cancelled dialog returns an invalid colour, and the present one is then returned, so cancelling
// does not clear the background; the No Fill button does that.
QColor TParaBorderDialog::Pick(const QColor& now) {
    const QColor picked = colours_->getColor(now.isValid() ? now : QColor(Qt::white), this,
        QStringLiteral("Color"), QColorDialog::DontUseNativeDialog);
    return picked.isValid() ? picked : now;
}

// The border has no state without a colour: an invalid one becomes black, whereas SetBackColor
// keeps an invalid one to mean no fill.
void TParaBorderDialog::SetBorderColor(const QColor& color) {
    borderColor_ = color.isValid() ? color : QColor(Qt::black);
    ShowColor(*btnBorderColor, borderColor_);
}

void TParaBorderDialog::SetBackColor(const QColor& color) {
    backColor_ = color;
    ShowColor(*btnBackColor, backColor_);
}

void TParaBorderDialog::SetPara(const TParaInfo& para) {
    shown_ = para;
    const TRVBorder& b = para.Border;
    // The style's number serves as the list index, here and in Para, so the list and the enum must
    // stay in the same order.
    cmbBorderStyle->setCurrentIndex(b.Style);
    seBorderWidth->setValue(b.Width);
    SetBorderColor(DocumentColor(b.Color));
    cbLeftBorder->setChecked(b.VisibleBorders.Left);
    cbTopBorder->setChecked(b.VisibleBorders.Top);
    cbRightBorder->setChecked(b.VisibleBorders.Right);
    cbBottomBorder->setChecked(b.VisibleBorders.Bottom);
    sePaddingLeft->setValue(b.BorderOffsets.Left);
    sePaddingTop->setValue(b.BorderOffsets.Top);
    sePaddingRight->setValue(b.BorderOffsets.Right);
    sePaddingBottom->setValue(b.BorderOffsets.Bottom);
    SetBackColor(DocumentColor(para.Background.Color));
}

TParaInfo TParaBorderDialog::Para(TParaInfo base) const {
    TRVBorder& b = base.Border;
    b.Style = static_cast<TRVBorderStyle>(cmbBorderStyle->currentIndex());
    const TRVBorder& was = shown_.Border;
    b.Width = seBorderWidth->value();
    // The gap follows the width if the width was changed. Shown with width 1 and gap 3, an
    // untouched width gives back gap 3, while a width of 2 sets the gap to 2.
    b.InternalWidth = b.Width == was.Width ? was.InternalWidth : b.Width;
    // Compared as screen colours: when the button still shows what the stored value looks like,
    // the stored value itself is kept, since converting back would turn a system colour into a
    // fixed one.
    b.Color = borderColor_ == DocumentColor(was.Color) ? was.Color : DocumentColorValue(borderColor_);
    b.VisibleBorders.Left = cbLeftBorder->isChecked();
    b.VisibleBorders.Top = cbTopBorder->isChecked();
    b.VisibleBorders.Right = cbRightBorder->isChecked();
    b.VisibleBorders.Bottom = cbBottomBorder->isChecked();
    b.BorderOffsets.Left = sePaddingLeft->value();
    b.BorderOffsets.Top = sePaddingTop->value();
    b.BorderOffsets.Right = sePaddingRight->value();
    b.BorderOffsets.Bottom = sePaddingBottom->value();
    // The background fills the padding too.
    base.Background.Color = backColor_ == DocumentColor(shown_.Background.Color)
        ? shown_.Background.Color
        : DocumentColorValue(backColor_);
    // The padding the person left as it was keeps the background's own reach.
    base.Background.BorderOffsets
        = b.BorderOffsets == was.BorderOffsets ? shown_.Background.BorderOffsets : b.BorderOffsets;
    return base;
}

} // namespace plat
