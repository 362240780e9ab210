#pragma once

#include <QByteArray>
#include <QString>

class TCustomRichView;

// The editor's XML form of a document: root "rvxml", declared "windows-1250", the style
// sheet's names for a reader's eye, the background colour, and the document itself as its
// record in base64, so that nothing of it is lost. Other programs do not read this form.
QByteArray WriteRichViewXml(const TCustomRichView& view);
// Loading replaces the view's styles and document; inserting merges the styles and puts the
// items at the end. False, with the reason, for bytes that are not this form or hold a
// damaged document; the view is unchanged then.
bool ReadRichViewXml(const QByteArray& bytes, TCustomRichView& view, bool insert, QString* error = nullptr);
