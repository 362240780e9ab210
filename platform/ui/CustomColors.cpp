/*
 * Reads and writes the custom colour slots of Qt's colour dialog as texts, which Qt shares between
 * the program's colour dialogs.
 */
#include "platform/ui/CustomColors.h"

#include <QColor>
#include <QColorDialog>

namespace plat {

int CustomColorCount() {
    return QColorDialog::customCount();
}

std::string CustomColorName(int index) {
    return QColorDialog::customColor(index).name().toStdString();
}

void SetCustomColorName(int index, const std::string& name) {
    const QColor color(QString::fromStdString(name));
    if (color.isValid()) {
        QColorDialog::setCustomColor(index, color);
    }
}

} // namespace plat
