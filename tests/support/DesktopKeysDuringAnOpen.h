#pragma once

#include <QString>

#include <cstddef>
#include <string>

class TRichEditSurface;

namespace desktoptest {

// A document of paragraphs of 79 letters, 5 MB as a person tried it (2 MB under the
// sanitizers), written to path.
struct LargeDocument {
    std::string Paragraph;
    int Paragraphs = 0;
    bool Written = false;
};
LargeDocument WriteLargeDocument(const std::string& path);

// What a person types while the surface opens path: keys typed on the keyboard through the X
// server, which another client keeps busy with full-screen captures, from the open's start on
// past its end. The window must be active with the focus in it.
struct KeysTyped {
    std::string Sent; // the keys, in the order typed
    size_t AfterTheOpen = 0; // how many of them once the document showed
    int Captures = 0;
    bool Opened = false;
};
KeysTyped TypeWhileOpening(TRichEditSurface& surface, const QString& path);

} // namespace desktoptest
