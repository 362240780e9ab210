#pragma once

#include "document/RVParaInfo.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace plat {

// "Paragraph": the alignment (left, centre, right, justify in its list), the indents (left, right, first line), the spacing before and
// after and the line spacing of a paragraph style.
class TParagraphDialog : public QDialog {
    Q_OBJECT
public:
    explicit TParagraphDialog(QWidget* parent = nullptr);

    void SetPara(const TParaInfo& para);
    // The style with what the dialog shows put over it.
    TParaInfo Para(TParaInfo base) const;

    QComboBox* cmbAlignment;
    QSpinBox* seLeftIndent;
    QSpinBox* seRightIndent;
    QSpinBox* seFirstIndent;
    QSpinBox* seSpaceBefore;
    QSpinBox* seSpaceAfter;
    QComboBox* cmbLineSpacing;
    QSpinBox* seLineSpacing;
};

} // namespace plat
