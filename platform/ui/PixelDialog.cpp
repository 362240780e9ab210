/*
 * Shared pieces for dialogs that edit pixel sizes: a named spin box with a range and unit, and the
 * layout that puts a form above OK and Cancel.
 */
#include "platform/ui/PixelDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QSpinBox>
#include <QString>
#include <QVBoxLayout>

namespace plat {

QSpinBox* PixelBox(QWidget* parent, const char* name, int min, int max) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(min, max);
    box->setSuffix(QStringLiteral(" px"));
    return box;
}

void LayOutWithOkCancel(QDialog& dialog, QLayout* body) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The layout is installed on the dialog and takes over body, so the caller must not delete it.
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(body);
    layout->addWidget(buttons);
}

} // namespace plat
