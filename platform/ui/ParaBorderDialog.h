#pragma once

#include "document/RVParaInfo.h"

#include <QColor>
#include <QDialog>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace plat {

// "Borders and Background": a paragraph's border (its style, width and colour, and which of
// its sides show), the padding between the text and the border, and the background colour.
class TParaBorderDialog : public QDialog {
    Q_OBJECT
public:
    // Colours are picked in colours (with the custom colours of the person).
    TParaBorderDialog(QColorDialog* colours, QWidget* parent = nullptr);

    void SetPara(const TParaInfo& para);
    // The style with what the dialog shows put over it.
    TParaInfo Para(TParaInfo base) const;

    // What the colour buttons show and give; an invalid background is none.
    void SetBorderColor(const QColor& color);
    QColor BorderColor() const { return borderColor_; }
    void SetBackColor(const QColor& color);
    QColor BackColor() const { return backColor_; }

    QComboBox* cmbBorderStyle;
    QSpinBox* seBorderWidth;
    QPushButton* btnBorderColor;
    QCheckBox* cbLeftBorder;
    QCheckBox* cbTopBorder;
    QCheckBox* cbRightBorder;
    QCheckBox* cbBottomBorder;
    QSpinBox* sePaddingLeft;
    QSpinBox* sePaddingTop;
    QSpinBox* sePaddingRight;
    QSpinBox* sePaddingBottom;
    QPushButton* btnBackColor;
    QPushButton* btnNoBackColor;

private:
    QColor Pick(const QColor& now);

    QColorDialog* colours_;
    QColor borderColor_;
    QColor backColor_;
    // What was shown, so that what the person left as it was stays the same value (a system
    // colour stays one, the gap of a double border stays its own).
    TParaInfo shown_;
};

} // namespace plat
