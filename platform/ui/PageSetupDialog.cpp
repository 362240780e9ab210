/*
 * Lets the user choose paper, orientation and margins for a page. The constructor fills the
 * controls from the layout given and keeps no reference to it; Layout builds a new QPageLayout
 * from what the controls show at the time. A caller that runs the dialog therefore reads Layout
 * after it is accepted, and a cancelled one has changed nothing.
 */
#include "platform/ui/PageSetupDialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPageSize>
#include <QRadioButton>
#include <QVBoxLayout>

namespace plat {

namespace {

// The order is the one shown in the list; each entry carries its id as item data, which Layout
// reads back.
constexpr QPageSize::PageSizeId kPapers[] = { QPageSize::A4, QPageSize::Letter, QPageSize::Legal,
    QPageSize::A3, QPageSize::A5, QPageSize::B5 };

} // namespace

TPageSetupDialog::TPageSetupDialog(const QPageLayout& layout, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("Page Setup"));
    cmbPaper = new QComboBox(this);
    cmbPaper->setObjectName(QStringLiteral("cmbPaper"));
    for (QPageSize::PageSizeId id : kPapers) {
        cmbPaper->addItem(QPageSize::name(id), static_cast<int>(id));
    }
    const QPageSize::PageSizeId current = layout.pageSize().id();
    const int at = cmbPaper->findData(static_cast<int>(current));
    if (at < 0) {
        // A paper of another list stays what it is.
        cmbPaper->addItem(layout.pageSize().name(), static_cast<int>(current));
        // The paper just added is the last entry.
        cmbPaper->setCurrentIndex(cmbPaper->count() - 1);
    } else {
        cmbPaper->setCurrentIndex(at);
    }
    rdoPortrait = new QRadioButton(QStringLiteral("Portrait"), this);
    rdoLandscape = new QRadioButton(QStringLiteral("Landscape"), this);
    (layout.orientation() == QPageLayout::Landscape ? rdoLandscape : rdoPortrait)->setChecked(true);
    const QMarginsF mm = layout.margins(QPageLayout::Millimeter);
    const auto margin = [this](const char* name, qreal value) {
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        // Limits, and decimals below, are set before the value, which the box fits to them: 120
        // shows as 100 and 12.34 as 12.3.
        box->setRange(0, 100);
        box->setDecimals(1);
        box->setSuffix(QStringLiteral(" mm"));
        box->setValue(value);
        return box;
    };
    seLeft = margin("seLeft", mm.left());
    seTop = margin("seTop", mm.top());
    seRight = margin("seRight", mm.right());
    seBottom = margin("seBottom", mm.bottom());

    auto* paper = new QGroupBox(QStringLiteral("Paper"), this);
    auto* paperForm = new QFormLayout(paper);
    paperForm->addRow(QStringLiteral("Size:"), cmbPaper);
    auto* turn = new QHBoxLayout;
    turn->addWidget(rdoPortrait);
    turn->addWidget(rdoLandscape);
    // Taking the row in gives both buttons the group box as parent, and radio buttons of one
    // parent exclude each other.
    paperForm->addRow(QStringLiteral("Orientation:"), turn);
    auto* margins = new QGroupBox(QStringLiteral("Margins"), this);
    auto* marginForm = new QFormLayout(margins);
    marginForm->addRow(QStringLiteral("Left:"), seLeft);
    marginForm->addRow(QStringLiteral("Top:"), seTop);
    marginForm->addRow(QStringLiteral("Right:"), seRight);
    marginForm->addRow(QStringLiteral("Bottom:"), seBottom);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* all = new QVBoxLayout(this);
    all->addWidget(paper);
    all->addWidget(margins);
    all->addWidget(buttons);
}

QPageLayout TPageSetupDialog::Layout() const {
    const auto id = static_cast<QPageSize::PageSizeId>(cmbPaper->currentData().toInt());
    QPageLayout layout(QPageSize(id),
        rdoLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
        QPageLayout::Millimeter);
    // Margins that leave no room on the paper are cut to what it holds.
    layout.setMode(QPageLayout::StandardMode);
    // fullRect is already turned by the orientation, so A4 in landscape is 297 wide and 210 high.
    const QSizeF paper = layout.fullRect(QPageLayout::Millimeter).size();
    // Each side may take half the paper less 1 mm, so 2 mm remain between two sides at the limit.
    // On A5 in portrait, 148 wide, a left margin of 90 becomes 73.
    const qreal left = std::min(seLeft->value(), paper.width() / 2 - 1);
    const qreal right = std::min(seRight->value(), paper.width() / 2 - 1);
    const qreal top = std::min(seTop->value(), paper.height() / 2 - 1);
    const qreal bottom = std::min(seBottom->value(), paper.height() / 2 - 1);
    layout.setMargins(QMarginsF(left, top, right, bottom));
    return layout;
}

} // namespace plat
