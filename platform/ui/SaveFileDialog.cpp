#include "platform/ui/SaveFileDialog.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace plat {

QString FilterExtension(const QString& filter) {
    static const QRegularExpression first(QStringLiteral(R"(\*\.([^\s;)*?]+))"));
    return first.match(filter).captured(1);
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& start,
    const QStringList& filters, QString* selected) {
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    const QString chosen = selected && filters.contains(*selected) ? *selected : filters.value(0);
    dialog.selectNameFilter(chosen);
    dialog.setDefaultSuffix(FilterExtension(chosen));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString& filter) { dialog.setDefaultSuffix(FilterExtension(filter)); });
    if (!start.isEmpty()) {
        dialog.selectFile(start);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    if (selected) {
        *selected = dialog.selectedNameFilter();
    }
    return dialog.selectedFiles().front();
}

} // namespace plat
