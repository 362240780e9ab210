#pragma once

#include "document/RVItem.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TRVStyle;

// The parsed header line of one record, with the reading state of the document.
struct TRVFHeader {
    int32_t StyleNo = 0;
    int32_t LineCount = 0;
    int32_t ParaNo = -1;
    uint8_t ItemFlags = 0;
    int32_t SaveType = 0;
    std::optional<std::string> Tag;
    int32_t RecordKind = 0;
    int32_t LineIndex = 0;
    std::unique_ptr<TCustomRVItemInfo> Item;
    int32_t Version = 1;
    int32_t SubVersion = 0;
    bool Utf8Names = false;
    int32_t CheckpointRaiseEvent = 0;
    int32_t CheckpointPersistent = 0;
    std::optional<std::string> CheckpointTag;
    bool StyleByName = false;
    bool ParaByName = false;
};

// How a record's content is coded.
enum TRVFSaveType : int32_t {
    rvfsPlain = 0, // text lines; data as hex lines
    rvfsNoBody = 1, // pictures and controls by name only
    rvfsBinary = 2, // the data line is a binary block
    rvfsHexUtf16 = 3,
};

enum class TRVFStyleKind : uint8_t { Text, Para, List };

// The space-separated tokens of one header line.
class TRVFTokens {
public:
    explicit TRVFTokens(std::string_view line)
        : line_(line) { }

    bool AtEnd() const { return pos_ >= line_.size(); }
    bool AtQuote() const { return !AtEnd() && line_[pos_] == '"'; }
    std::string_view Rest() const { return line_.substr(pos_); }
    // A decimal 32-bit number ended by one space (consumed) or the end of the line;
    // a minus sign alone reads as 0.
    bool Number(int32_t& value);
    // A double-quoted text with inner quotes doubled; one space after it is consumed.
    bool Quoted(std::string& text);
    // Up to the next space or the end, the space consumed; false when empty.
    bool Word(std::string_view& word);
    // The word "0" (no tag), taken with its space; false, taking nothing, for another.
    bool TakeNoTag() {
        if (pos_ >= line_.size() || line_[pos_] != '0'
            || (pos_ + 1 < line_.size() && line_[pos_ + 1] != ' ')) {
            return false;
        }
        pos_ += pos_ + 1 < line_.size() ? 2 : 1;
        return true;
    }

private:
    void SkipOneSpace() {
        if (!AtEnd() && line_[pos_] == ' ') {
            ++pos_;
        }
    }

    std::string_view line_;
    size_t pos_ = 0;
};

inline bool TRVFTokens::Number(int32_t& value) {
    // One pass over the digits where they stand; what stops them must end the token.
    const char* p = line_.data() + pos_;
    const char* const last = line_.data() + line_.size();
    if (p != last && static_cast<unsigned char>(*p - '0') < 10 && (p + 1 == last || p[1] == ' ')) {
        value = *p - '0'; // one digit, as most header numbers are
        pos_ += p + 1 == last ? 1 : 2;
        return true;
    }
    const bool negative = p != last && *p == '-';
    p += negative ? 1 : 0;
    const char* const digits = p;
    const uint64_t limit = negative ? uint64_t { 1 } << 31 : (uint64_t { 1 } << 31) - 1;
    uint64_t magnitude = 0;
    for (; p != last && static_cast<unsigned char>(*p - '0') < 10; ++p) {
        magnitude = magnitude * 10 + static_cast<unsigned char>(*p - '0');
        if (magnitude > limit) {
            return false;
        }
    }
    if ((p == digits && !negative) || (p != last && *p != ' ')) {
        return false; // a minus sign alone reads as 0
    }
    value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                          : static_cast<int64_t>(magnitude));
    pos_ = static_cast<size_t>(p - line_.data());
    SkipOneSpace();
    return true;
}

inline bool TRVFTokens::Word(std::string_view& word) {
    // Header words are short: a plain loop beats a library search call.
    size_t end = pos_;
    while (end < line_.size() && line_[end] != ' ') {
        ++end;
    }
    word = line_.substr(pos_, end - pos_);
    pos_ = end;
    SkipOneSpace();
    return !word.empty();
}

// A style reference: a number, or a quoted name looked up among the styles of the kind
// (exact and case-sensitive, the first match, 0 when none); byName tells which it was.
bool RVFReadStyleRef(TRVFTokens& tokens, TRVFStyleKind kind, const TRVStyle* styles, bool utf8Names,
    int32_t& index, bool& byName);

// Parses a header line without its terminator. The version line (-8) sets Version,
// SubVersion and Utf8Names. Any other line sets StyleNo, LineCount, ParaNo, ItemFlags (from
// format 1.2 on), SaveType and Tag, then the record kind of -9 and the checkpoint flags and
// tag of -2; tail gets the rest of the line (an item's header tail, the background of -7).
// False when the line does not parse.
bool RVFParseHeaderLine(
    std::string_view line, TRVFHeader& header, const TRVStyle* styles, std::string_view& tail);

// Writing: the version line the system writes, tags, style references and numbers.
inline constexpr std::string_view kRVFVersionLine = "-8 1 3";
// "0" for no tag or an empty one; otherwise quoted, then escaped.
std::string RVFTagText(const std::optional<std::string>& tag);
std::string RVFQuotedEscaped(std::string_view text);
// A style reference as a header holds it: the index, or the quoted name when the write
// uses names and a style of that index is there.
struct TRVFStyleRef {
    int32_t Index = 0;
    std::string Name; // quoted and escaped; empty for the index
};
TRVFStyleRef RVFNamedStyleRef(TRVFStyleKind kind, int32_t index, const TRVStyle& styles);
inline TRVFStyleRef RVFStyleRefOf(
    TRVFStyleKind kind, int32_t index, const TRVStyle* styles, bool useNames) {
    return useNames && styles ? RVFNamedStyleRef(kind, index, *styles) : TRVFStyleRef { index, {} };
}
// The reference's text: its name, else its number.
std::string RVFStyleRefText(
    TRVFStyleKind kind, int32_t index, const TRVStyle* styles, bool useNames);
// value in decimal at out, which has room for 20 characters; the end is returned. Header
// numbers are nearly all one digit.
inline char* RVFPutDecimal(char* out, int64_t value) {
    if (value >= 0 && value < 10) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    return std::to_chars(out, out + 20, value).ptr;
}
// Writes a record's header line with its CR LF: style, line count, paragraph, item flags,
// save type and tag, then " " and the tail when there is one (an empty one still gets its
// space). A name, tag or tail that would cut the line is refused as by RVFWriteLine.
void RVFWriteHeaderLine(plat::MemoryStream& stream, const TRVFStyleRef& style, int64_t lineCount,
    const TRVFStyleRef& para, uint8_t flags, int saveType, const std::optional<std::string>& tag,
    std::optional<std::string_view> tail);
