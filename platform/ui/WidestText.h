#pragma once

#include <QString>

#include <span>

class QFontMetrics;

namespace plat {

struct IndentedText {
    int indent = 0;
    QString text;
};

// The largest indent plus advance of many texts, shaping only a handful: each text is first
// estimated from its characters' own advances (kept per character), and only the widest
// estimates are measured. A text not measured counts at its estimate, which kerning of
// Latin text only narrows; a text of other scripts is always measured. 0 for no texts.
int WidestTextAdvance(const QFontMetrics& metrics, std::span<const IndentedText> texts);

} // namespace plat
