/*
 * Builds the dialog for a paragraph style's alignment, indents and spacing and moves its values in
 * and out. SetPara fills the controls and Para writes them over a copy of the style it is given,
 * so fields the dialog does not show pass through unchanged. The unit after the line spacing value
 * follows the chosen kind: per cent for a percentage, pixels for the others.
 */
#include "platform/ui/ParagraphDialog.h"

#include "platform/ui/PixelDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

#include <algorithm>

namespace plat {

TParagraphDialog::TParagraphDialog(QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Paragraph"));
    cmbAlignment = new QComboBox(this);
    cmbAlignment->setObjectName(QStringLiteral("cmbAlignment"));
    // Shown left to right, each with the model's value.
    cmbAlignment->addItem(QStringLiteral("Left"), int(rvaLeft));
    cmbAlignment->addItem(QStringLiteral("Center"), int(rvaCenter));
    cmbAlignment->addItem(QStringLiteral("Right"), int(rvaRight));
    cmbAlignment->addItem(QStringLiteral("Justify"), int(rvaJustify));
    seLeftIndent = PixelBox(this, "seLeftIndent", 0, 2000);
    seRightIndent = PixelBox(this, "seRightIndent", 0, 2000);
    // A hanging first line goes left of the paragraph.
    seFirstIndent = PixelBox(this, "seFirstIndent", -2000, 2000);
    seSpaceBefore = PixelBox(this, "seSpaceBefore", 0, 2000);
    seSpaceAfter = PixelBox(this, "seSpaceAfter", 0, 2000);
    cmbLineSpacing = new QComboBox(this);
    cmbLineSpacing->setObjectName(QStringLiteral("cmbLineSpacing"));
    // The model's order of line spacing kinds.
    cmbLineSpacing->addItems({ QStringLiteral("Percent"), QStringLiteral("Space between lines"),
        QStringLiteral("At least"), QStringLiteral("Exactly") });
    seLineSpacing = PixelBox(this, "seLineSpacing", 0, 2000);
    // Changing the kind changes just the unit shown; the number stays, so 150 % becomes 150 px.
    connect(cmbLineSpacing, &QComboBox::currentIndexChanged, this, [this](int kind) {
        seLineSpacing->setSuffix(kind == rvlsPercent ? QStringLiteral(" %") : QStringLiteral(" px"));
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Alignment:"), cmbAlignment);
    form->addRow(QStringLiteral("&Left indent:"), seLeftIndent);
    form->addRow(QStringLiteral("&Right indent:"), seRightIndent);
    form->addRow(QStringLiteral("&First line:"), seFirstIndent);
    form->addRow(QStringLiteral("Space &before:"), seSpaceBefore);
    form->addRow(QStringLiteral("Space a&fter:"), seSpaceAfter);
    form->addRow(QStringLiteral("Line &spacing:"), cmbLineSpacing);
    form->addRow(QStringLiteral("&Value:"), seLineSpacing);
    LayOutWithOkCancel(*this, form);
    SetPara(TParaInfo());
}

void TParagraphDialog::SetPara(const TParaInfo& para) {
    // findData gives -1 for an alignment that is not in the list, and the first entry, Left, is
    // then shown; Para would return Left for it as well.
    cmbAlignment->setCurrentIndex(std::max(0, cmbAlignment->findData(int(para.Alignment))));
    seLeftIndent->setValue(para.LeftIndent);
    seRightIndent->setValue(para.RightIndent);
    seFirstIndent->setValue(para.FirstIndent);
    seSpaceBefore->setValue(para.SpaceBefore);
    seSpaceAfter->setValue(para.SpaceAfter);
    // The kind is used as the index, and Para casts the index back, so the entries must keep the
    // enum's order.
    cmbLineSpacing->setCurrentIndex(para.LineSpacingType);
    // Selecting the kind that is already selected sends no signal, so the unit is set here too
    // instead of being left to the connected handler.
    seLineSpacing->setSuffix(
        para.LineSpacingType == rvlsPercent ? QStringLiteral(" %") : QStringLiteral(" px"));
    seLineSpacing->setValue(para.LineSpacing);
}

TParaInfo TParagraphDialog::Para(TParaInfo base) const {
    // The alignment is read from the entry's data, because the order in the list need not be the
    // model's.
    base.Alignment = static_cast<TRVAlignment>(cmbAlignment->currentData().toInt());
    base.LeftIndent = seLeftIndent->value();
    base.RightIndent = seRightIndent->value();
    base.FirstIndent = seFirstIndent->value();
    base.SpaceBefore = seSpaceBefore->value();
    base.SpaceAfter = seSpaceAfter->value();
    base.LineSpacingType = static_cast<TRVLineSpacingType>(cmbLineSpacing->currentIndex());
    base.LineSpacing = seLineSpacing->value();
    return base;
}

} // namespace plat
