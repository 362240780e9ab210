#include "platform/ui/FileDialogCompletion.h"
#include "platform/core/UserFolders.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

namespace plat {

void CloseCompletionWithDialog(QFileDialog& dialog) {
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog] {
        for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
            if (QAbstractItemView* list = completer->popup(); list && list->isVisible()) {
                list->hide();
            }
        }
    });
}

QStringList ChooseFilesToOpen(QWidget* parent, const QString& caption, const QString& filter) {
    QFileDialog dialog(parent, caption, QString::fromStdString(FolderToOffer({})), filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    CloseCompletionWithDialog(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace plat
