#pragma once

#include <QDialog>
#include <QPageLayout>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

namespace plat {

// Paper, orientation and margins of the page a document prints on. Qt's own page dialog
// needs a system printer; this one needs none, so a PDF or the preview can be set up too.
class TPageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPageSetupDialog(const QPageLayout& layout, QWidget* parent = nullptr);
    // The layout as the boxes say it, margins in millimetres.
    QPageLayout Layout() const;

    QComboBox* cmbPaper;
    QRadioButton* rdoPortrait;
    QRadioButton* rdoLandscape;
    QDoubleSpinBox* seLeft;
    QDoubleSpinBox* seTop;
    QDoubleSpinBox* seRight;
    QDoubleSpinBox* seBottom;
};

} // namespace plat
