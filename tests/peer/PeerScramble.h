#pragma once

// The server's side of the string scrambling of IDs on the wire, with the site's settings as
// the programs read them: "[SCRAMBLE]" with "KEY" and "SHIFT" in "Conf/Config.ini" beside the
// program, else the built-in key and shift.

#include <string>

namespace peer {

struct ScrambleSettings {
    std::string key; // in the code page (Windows-1252)
    int shift = 0;
};

// The built-in settings, as every program has them.
ScrambleSettings BuiltInScramble();

// The settings of the INI file at path: the section and key names without regard to letter
// case, blanks around a value trimmed; a missing or empty KEY, or one the code page cannot
// hold, keeps the built-in key, a SHIFT that is no whole number the built-in shift; the shift
// is kept within -100..100.
ScrambleSettings ReadScrambleSettings(const std::string& path);

// Those of "Conf/Config.ini" in the folder of the running program, read once.
const ScrambleSettings& SiteScramble();

// The text as the wire carries it: XORed with the key, reversed, shifted (wrapping by 255) and
// written as "#"-numbers.
std::string Scramble(const std::string& text, const ScrambleSettings& settings);

} // namespace peer
