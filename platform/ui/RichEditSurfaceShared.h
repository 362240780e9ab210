#pragma once

class QByteArray;
class QString;

// What the files of the editing surface share.

// The surface's own text in the chosen language.
QString RichEditTr(const char* text);
// The file dialog's filter of a format the surface writes ("rvf", "html", "plaintext", "odf",
// "rvxml"), and the format of a filter.
QString RichEditFilterOf(const QByteArray& format);
QByteArray RichEditFormatOfFilter(const QString& filter);
