#pragma once

#include <memory>
#include <string>
#include <vector>

class TCustomRichView;
class TRichView;
class TStreamData;
namespace plat {
class MemoryStream;
}

// What a reading of a log body found. Only a whole body may be written back: the log
// editor refuses to save over one that was not read whole.
enum class TLogBodyStatus {
    Whole,
    DamagedStream, // the zlib stream is damaged or ends early: what it gave was read
    DamagedDocument, // the document reader stopped at a fault: what it read is shown
    UnknownVersion, // "VER" other than 1 and 101: the view was left as it was
    Missing, // no record or no "VER": the view was left as it was
};

// The file a log's body is kept in, in the log's folder of the cache.
inline constexpr char LogBodyFileName[] = "logs_body.dat";

inline constexpr int kLogBodyRichText = 1;
inline constexpr int kLogBodyPlainText = 101;

// A model with the view's sheet, options and layout and no items: where a read or a copy
// made away from the GUI thread starts.
std::unique_ptr<TCustomRichView> EmptyModelLike(const TCustomRichView& view);

// Appends "VER" = 1 and "DATA" = the whole document, zlib level 1, to an empty record.
void EncodeLogBody(const TCustomRichView& view, TStreamData& target);

// The readers work on the model, so that a worker can run them; the view variant of
// LoadLogBodyFile shows the result. In repairs, what the document reader skipped or
// repaired in a body it read to the end (RvfReadRepairs).
TLogBodyStatus DecodeRvfBody(
    plat::MemoryStream& stream, TCustomRichView& view, std::vector<std::string>* repairs = nullptr);
// One paragraph in text style 0 and paragraph style 0; its line breaks start new lines.
TLogBodyStatus DecodeTextBody(plat::MemoryStream& stream, TCustomRichView& view);
// A record already read.
TLogBodyStatus ReadLogBody(
    TStreamData& record, TCustomRichView& view, std::vector<std::string>* repairs = nullptr);
TLogBodyStatus LoadLogBodyFile(
    const std::string& path, TCustomRichView& view, std::vector<std::string>* repairs = nullptr);
// A record's bytes held in memory, read as a whole file of them would be.
TLogBodyStatus ReadLogBodyBytes(const std::string& bytes, TCustomRichView& view);
// Shows what was read; a body not read at all leaves the view as it was.
TLogBodyStatus LoadLogBodyFile(
    const std::string& path, TRichView& view, std::vector<std::string>* repairs = nullptr);

// True when the status leaves the document as it was read from the server.
constexpr bool LogBodyReadWhole(TLogBodyStatus status) {
    return status == TLogBodyStatus::Whole;
}
