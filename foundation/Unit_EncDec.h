#pragma once

#include <string>
#include <string_view>

// Reversible scrambler of short strings ("#"-number text). The key and the shift are
// shared with the other programs and the server; they are read once from the program
// folder's "Conf/Config.ini" (section "SCRAMBLE", keys "KEY" and "SHIFT") and default
// to the compiled values.
class TEncDecString {
public:
    TEncDecString();
    virtual ~TEncDecString() = default;

    std::string Key;
    bool UseReverse = true;
    bool NumberText = true;
    std::string StepOrder = "123";

    int Shift() const { return shift_; }
    void SetShift(int shift); // clamped to -100..100

    void SetText(std::string_view text);
    // Runs the conversion; the result also becomes the object's text.
    std::string Text();

private:
    std::string text_;
    int shift_;
};

// The scramble settings in force (see TEncDecString).
const std::string& ScrambleKey();
int ScrambleShift();

struct TScrambleSettings {
    std::string Key;
    int Shift = 0;
};
// The settings of the INI file at iniPath; a missing or empty key keeps its compiled value,
// and the shift is clamped to -100..100.
TScrambleSettings ReadScrambleSettings(const std::string& iniPath);

std::string EncodeString(std::string_view text);
std::string DecodeString(std::string_view text);

std::string EscapePercent(std::string_view text);
std::string UnescapePercent(std::string_view text);
std::string PercentEncode(std::string_view text);
std::string PercentDecode(std::string_view text);
