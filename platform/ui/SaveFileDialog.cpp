#include "platform/ui/SaveFileDialog.h"

#include "platform/ui/FileDialogCompletion.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace plat {

namespace {

// The extensions a filter names, without their dots.
QStringList Extensions(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral(R"(\*\.([^\s;)*?]+))"));
    QStringList found;
    for (const auto& m : pattern.globalMatch(filter)) {
        found.append(m.captured(1));
    }
    return found;
}

} // namespace

QString FilterExtension(const QString& filter) {
    return Extensions(filter).value(0);
}

QString NameForFilters(const QString& name, const QStringList& filters, QString* filter) {
    const QString suffix = QFileInfo(name).suffix();
    if (!suffix.isEmpty()) {
        for (const QString& f : filters) {
            if (Extensions(f).contains(suffix, Qt::CaseInsensitive)) {
                *filter = f;
                return name;
            }
        }
    }
    const QString added = FilterExtension(*filter);
    return added.isEmpty() ? name : name + u'.' + added;
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& start,
    const QStringList& filters, QString* selected) {
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The replace question asks of the name the file is written under, made below.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    CloseCompletionWithDialog(dialog);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(selected && filters.contains(*selected) ? *selected : filters.value(0));
    if (!start.isEmpty()) {
        dialog.selectFile(start);
    }
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return {};
        }
        QString filter = dialog.selectedNameFilter();
        const QString path = NameForFilters(dialog.selectedFiles().front(), filters, &filter);
        if (QFileInfo::exists(path)
            && QMessageBox::warning(&dialog, caption,
                   QStringLiteral("%1 already exists.\nDo you want to replace it?")
                       .arg(QFileInfo(path).fileName()),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes) {
            continue;
        }
        if (selected) {
            *selected = filter;
        }
        return path;
    }
}

} // namespace plat
