#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace plat {

// A file dialog's name box completes what is typed in a list of a window of its own. Accepted
// with Enter while that list shows, the dialog closes and leaves the list open, and the list
// then takes the next click anywhere. This closes the list with the dialog.
void CloseCompletionWithDialog(QFileDialog& dialog);

// The existing files a person picks, in a dialog whose completion list closes with it; empty
// when cancelled.
QStringList ChooseFilesToOpen(QWidget* parent, const QString& caption, const QString& filter);

} // namespace plat
