/*
 * Shows a modal list of language names and gives back the one picked. The constructor builds the
 * list and wires OK, Cancel and double click to the dialog's accept and reject; after acceptance
 * the caller reads Chosen.
 */
#include "platform/ui/LanguageDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace plat {

TLanguageDialog::TLanguageDialog(const QStringList& languages, const QString& current, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Language"));
    list_ = new QListWidget(this);
    list_->addItems(languages);
    const auto found = list_->findItems(current, Qt::MatchExactly);
    // A current language that is not among those given falls back to the first row; an empty list
    // has no item 0, so nothing becomes current.
    list_->setCurrentItem(found.isEmpty() ? list_->item(0) : found.front());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(list_, &QListWidget::currentRowChanged, this,
        [ok = buttons->button(QDialogButtonBox::Ok)](int row) { ok->setEnabled(row >= 0); });
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("&Choose the interface language:"), this);
    label->setBuddy(list_);
    layout->addWidget(label);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

QString TLanguageDialog::Chosen() const {
    // Without a current row the result is a null string.
    return list_->currentItem() ? list_->currentItem()->text() : QString();
}

} // namespace plat
