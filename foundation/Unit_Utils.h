#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QKeyEvent;

using TStringList = std::vector<std::string>;

// Equal but for the letter case of ASCII letters.
bool SameText(std::string_view a, std::string_view b);

// Natural order of names (digit runs by value, letters without regard to case) on text in
// the ANSI code page; the order of every user, group, file and container list.
int CompareNatural(std::string_view a, std::string_view b);

// The character(s) the key typed, in the ANSI code page; empty when it typed none or the
// code page has no byte for it.
std::string VirtualKeyToChar(const QKeyEvent& event);

// Every %NAME% replaced by the variable's value (APPDATA, USERPROFILE and USERNAME have
// their Linux stand-ins); an unknown name is left as it is.
std::string ExpandEnvVars(std::string_view text);

// Clears the list, adds the part before each separator and always the rest after the last.
void SplitString(char separator, std::string_view text, TStringList& list);

inline int IfThenInt(bool flag, int a, int b) {
    return flag ? a : b;
}
inline int BoolToInt(bool flag) {
    return flag ? 1 : 0;
}
inline int IntMin(int a, int b) {
    return a < b ? a : b;
}
inline int IntMax(int a, int b) {
    return a > b ? a : b;
}

// The argument after the first one equal to the name (letter case ignored), empty when the
// name is absent or last. The first overload reads the program's own command line.
std::string GetSwitchValue(std::string_view name);
std::string GetSwitchValue(std::string_view name, const TStringList& arguments);

// The name the client holds while it runs; the launcher checks it too, so it never starts a
// second client.
inline constexpr char InstanceMutexName[] = "Vantorelle_Cli_noDuplicate";

// "0 KB", whole kilobytes rounded up, "%.1f MB" or "%.2f GB" with the user's decimal sign.
std::string FormatByteSize(int64_t bytes);

// A text longer than the maximum becomes its first (maximum - 3) bytes and "...".
std::string ShortenText(std::string_view text, int maximum);

// An ordered list of 32-bit integers passed around as a set of numbers.
class TIntArray {
public:
    TIntArray() = default;
    virtual ~TIntArray() = default;

    int Add(int32_t value);
    // Raises std::out_of_range for an index outside the list.
    int32_t GetItem(int index) const;
    // Appends, in the other's order, each of its values not yet present.
    void Merge(const TIntArray& other);
    int IndexOf(int32_t value) const;
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }
    std::string ToCommaText() const;

private:
    std::vector<int32_t> items_;
};
