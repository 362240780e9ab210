#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace plat {

// The first extension a filter names, without its dot: "txt" for "Text Files (*.txt)"; empty
// when it names none ("All Files (*)").
QString FilterExtension(const QString& filter);

// The name a typed name is written under, and in filter the filter it is written in: a name
// whose extension one of the filters names is written in that filter's format; any other
// gets the chosen filter's extension.
QString NameForFilters(const QString& name, const QStringList& filters, QString* filter);

// A file dialog that asks for a name to write: it opens on start (a folder and a proposed
// name), with the filters and the one in selected chosen. The name is made by
// NameForFilters before the dialog asks about replacing a file. Empty when cancelled;
// selected receives the filter the name is written in.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& start,
    const QStringList& filters, QString* selected);

} // namespace plat
