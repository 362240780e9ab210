#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {
class MemoryStream;
}

// How the next line of a document is cut (the reader switches modes as records ask).
enum class TRVFLineMode : uint8_t {
    Text, // up to CR, LF or a zero byte; then one CR and one LF are skipped
    BinaryNext, // CR LF must follow the current line, then a binary block comes
    Binary, // a 32-bit length and that many bytes
    Utf16Next, // CR LF must follow the header, then UTF-16 lines come
    Utf16, // code units up to U+2029, a zero unit or the end
    Utf16Last, // after a UTF-16 record's last line: skip its U+2029, back to text
};

// Cuts a document's bytes into lines. Every line moves the position forward, so a
// record's lines are bounded by the bytes left, whatever its line count says.
class TRVFLineReader {
public:
    explicit TRVFLineReader(std::string_view data)
        : data_(data) { }
    explicit TRVFLineReader(std::string&&) = delete;

    bool AtEnd() const { return pos_ >= data_.size(); }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return data_.size() - pos_; }

    TRVFLineMode Mode = TRVFLineMode::Text;

    // Reads one line in the current mode. False when the data cannot hold it: a binary
    // block longer than the bytes left or with a negative length, or a line stuck at a
    // zero byte that the format never skips.
    bool ReadLine(std::string_view& line);
    // Skips the line end in the (possibly changed) mode; false aborts the document
    // (no CR LF before a binary block or UTF-16 lines).
    bool SkipLineEnd();

private:
    bool At(std::string_view bytes) const { return data_.substr(pos_, bytes.size()) == bytes; }

    std::string_view data_;
    size_t pos_ = 0;
};

// Line writers. A byte that would cut the line where the format cannot escape it (CR,
// LF or zero in a text line; U+2029 or U+0000 in a raw UTF-16 line) is refused with
// ERichViewError, so a written document always reads back line by line.
void RVFWriteLine(plat::MemoryStream& stream, std::string_view line);
// Refuses a text line that holds a CR, LF or zero byte.
void RVFCheckLine(std::string_view line);
// Raw UTF-16LE code units, then U+2029.
void RVFWriteUtf16Line(plat::MemoryStream& stream, std::string_view utf16);
// Two hex digits per byte, then CR LF.
void RVFWriteHexLine(plat::MemoryStream& stream, std::string_view bytes);

// An embedded binary block: a 32-bit length placeholder, then the data; EndBlock puts the
// count of bytes written after the placeholder into it and leaves the position at the end.
int64_t RVFBeginBlock(plat::MemoryStream& stream);
void RVFEndBlock(plat::MemoryStream& stream, int64_t placeholder);
