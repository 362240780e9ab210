#pragma once

#include "platform/core/TextFile.h"

#include <QString>

#include <iosfwd>

// What a failing comparison says of its values: a text as its characters, and a text file's
// encoding and line end by name, not as bytes or numbers.
void PrintTo(const QString& text, std::ostream* os);

namespace plat {

void PrintTo(TTextEncoding encoding, std::ostream* os);
void PrintTo(TLineEnd lineEnd, std::ostream* os);
void PrintTo(const TTextFileFormat& format, std::ostream* os);

} // namespace plat
