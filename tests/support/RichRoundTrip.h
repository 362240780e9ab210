#pragma once

#include <QImage>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QTextDocument;
class TRichEditSurface;
namespace testsupport {
class TempDir;
}

namespace roundtrip {

// A bare window holding the surface with its menus, as the editor program does: no client
// code. Its dictionaries are folders of dir.
class TSurfaceWindow : public QMainWindow {
public:
    explicit TSurfaceWindow(const testsupport::TempDir& dir);
    TRichEditSurface* surface;
};

// One feature of the editing surface, as a person uses it through the surface's menus,
// toolbars and dialogs on a small document of its own.
struct TFeature {
    std::string Name;
    std::function<void(TRichEditSurface&)> Run;
    // What the row's document must show, written and read back (ShownDocument's text);
    // nothing more than the comparison when empty.
    std::function<void(const QString& shown)> Holds = {};
};

// The line of a shown document that holds text, empty when none does.
QString LineWith(const QString& shown, const QString& text);

// A row's check that the person sees exactly these paragraphs, by their text, at the top of
// a new page: a break put on the wrong paragraphs comes back from a file as it was written.
std::function<void(const QString& shown)> NewPagesAt(std::vector<std::string> texts);

// Every feature the menus and toolbars offer that a document keeps. The pictures a row
// inserts are files in folder.
std::vector<TFeature> Features(const QString& folder);

// Whether every dialog a row was to answer opened; those that did not are forgotten.
bool DialogsAnswered();

// Insert > File, the file dialog answered with path as a person chooses the file.
void InsertFile(TRichEditSurface& s, const QString& path);

// Files of each format Insert File reads, made in folder: a document (".rvf") and its XML
// form with a bold red word and a paragraph of the editor's own style, a page and a text
// file; by the extension.
QString InsertedFile(const QString& folder, const QString& extension);

// What a shown document holds that a person sees, one line per paragraph, run, picture,
// table and cell, in effective values (an indent is its distance from the margin however
// Qt holds it): two documents that look the same give the same text.
QString ShownDocument(const QTextDocument& doc);

// The document drawn on a page of the width, as it looks.
QImage Drawn(const QTextDocument& doc, int width);

} // namespace roundtrip
