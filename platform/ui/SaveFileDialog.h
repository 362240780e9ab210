#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace plat {

// The first extension a filter names, without its dot: "txt" for "Text Files (*.txt)"; empty
// when it names none ("All Files (*)").
QString FilterExtension(const QString& filter);

// A file dialog that asks for a name to write: it opens on start (a folder and a proposed
// name), with the filters and the one in selected chosen. A name typed without an extension
// gets the chosen filter's before the dialog asks about replacing a file. Empty when
// cancelled; selected receives the filter chosen.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& start,
    const QStringList& filters, QString* selected);

} // namespace plat
