// The records of labels, sequences, footnotes, endnotes and note references, and the
// numbering of sequences and notes.
#include "document/RVData.h"
#include "document/RVError.h"
#include "document/RVFHeader.h"
#include "document/RVFLines.h"
#include "document/RVFReader.h"
#include "document/RVFValues.h"
#include "document/RVFWriter.h"
#include "document/RVItem.h"
#include "document/RVTable.h"
#include "platform/core/MemoryStream.h"

#include <map>

namespace {

constexpr std::string_view kProtect = "protect";
constexpr std::string_view kNoProtect = "no-protect";
// Labels, sequences, notes and references share a run of four style lines, placed at different
// offsets in their records. Changing this number shifts every line after the run.
constexpr int kStyleLines = 4;

// The target is written only when the line parses, so a bad number leaves the field as it was.
bool ReadNumber(std::string_view line, int32_t& value) {
    const std::optional<int32_t> number = RVFParseInt(line);
    if (number) {
        value = *number;
    }
    return number.has_value();
}

} // namespace

// styleLine counts from 0 within the style run, so callers take off the lines that stand before
// it. The order is text style, minimum width, alignment and protection.
bool TRVLabelItemInfo::ReadStyleLine(std::string_view line, const TRVFItemEnv& env, int styleLine) {
    int32_t number = 0;
    switch (styleLine) {
    case 0: {
        TRVFTokens tokens(line);
        bool byName = false;
        if (!RVFReadStyleRef(
                tokens, TRVFStyleKind::Text, env.Style, env.Utf8Names, TextStyleNo, byName)) {
            return false;
        }
        // Whether the style was given by name is noted in the record's header, not in the item.
        // Reading therefore needs env.Record to be set.
        env.Record->Header.StyleByName = byName;
        return true;
    }
    case 1:
        return ReadNumber(line, MinWidth);
    case 2:
        if (!ReadNumber(line, number)) {
            return false;
        }
        Alignment = static_cast<uint8_t>(number & 0xFF);
        return true;
    default:
        // Only the exact word "protect" turns protection on; any other line turns it off and none
        // is rejected.
        ProtectTextStyleNo = line == kProtect;
        return true;
    }
}

// Writes exactly kStyleLines lines, in the order ReadStyleLine numbers them.
void TRVLabelItemInfo::WriteStyleLines(plat::MemoryStream& stream, const TRVFItemEnv& env) const {
    RVFWriteLine(
        stream, RVFStyleRefText(TRVFStyleKind::Text, TextStyleNo, env.Style, env.UseStyleNames));
    RVFWriteLine(stream, std::to_string(MinWidth));
    RVFWriteLine(stream, std::to_string(Alignment));
    RVFWriteLine(stream, ProtectTextStyleNo ? kProtect : kNoProtect);
}

// ownLines is the number of lines the kind always writes, a note's body included. The property
// lines, which vary, are added here.
void TRVLabelItemInfo::WriteHeader(plat::MemoryStream& stream, const TRVFItemEnv& env, int ownLines,
    int saveType, bool continuePara, int32_t paraNo) const {
    RVFWriteItemHeader(
        stream, *this, env, ownLines + CountRvfProps(), saveType, continuePara, paraNo);
}

bool TRVLabelItemInfo::ReadRvfDataLine(
    std::string_view line, const TRVFItemEnv& env, int lineIndex) {
    if (lineIndex == 0) {
        Text = RVFUnescape(line, env.Utf8Names);
        return true;
    }
    if (lineIndex <= kStyleLines) {
        return ReadStyleLine(line, env, lineIndex - 1);
    }
    if (lineIndex == kStyleLines + 1) {
        ItemText = line;
        return true;
    }
    return TRVRectItemInfo::ReadRvfDataLine(line, env, lineIndex);
}

void TRVLabelItemInfo::WriteRvfRecord(
    plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara, int32_t paraNo) const {
    // The 6 stands for the text, four style lines and ItemText; it must change with the lines
    // written below.
    WriteHeader(stream, env, 6, rvfsPlain, continuePara, paraNo);
    RVFWriteLine(stream, RVFEscape(Text));
    WriteStyleLines(stream, env);
    RVFWriteLine(stream, ItemText);
    WriteRvfProps(stream);
}

bool TRVSeqItemInfo::ReadRvfDataLine(std::string_view line, const TRVFItemEnv& env, int lineIndex) {
    int32_t number = 0;
    switch (lineIndex) {
    case 0:
        SeqName = RVFUnescape(line, env.Utf8Names);
        return true;
    case 1:
        if (!ReadNumber(line, number)) {
            return false;
        }
        // Bit 7 is dropped on reading and on writing, so 130 is taken as type 2.
        NumberType = static_cast<TRVSeqType>(number & 0x7F);
        return true;
    case 2:
        Reset = line != "0";
        // Any line but a plain "0" counts as true, an empty one included.
        return true;
    case 3:
        return ReadNumber(line, StartFrom);
    case 8:
        ItemText = line;
        return true;
    case 9:
        FormatString = RVFUnescape(line, env.Utf8Names);
        return true;
    default:
        if (lineIndex < 8) {
            return ReadStyleLine(line, env, lineIndex - 4);
        }
        return TRVRectItemInfo::ReadRvfDataLine(line, env, lineIndex);
    }
}

void TRVSeqItemInfo::WriteRvfRecord(
    plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara, int32_t paraNo) const {
    // Four sequence lines, four style lines, ItemText and the format make 10. The shown number,
    // Text, is not stored, as RVNumberSequences works it out.
    WriteHeader(stream, env, 10, rvfsPlain, continuePara, paraNo);
    RVFWriteLine(stream, RVFEscape(SeqName));
    RVFWriteLine(stream, std::to_string(NumberType & 0x7F));
    RVFWriteLine(stream, Reset ? "1" : "0");
    RVFWriteLine(stream, std::to_string(StartFrom));
    WriteStyleLines(stream, env);
    RVFWriteLine(stream, ItemText);
    RVFWriteLine(stream, RVFEscape(FormatString));
    WriteRvfProps(stream);
}

// A note's record ends with its own document as the last line or block, after a number of property
// lines known only from the header's line count.
bool TCustomRVNoteItemInfo::ReadRvfDataLine(
    std::string_view line, const TRVFItemEnv& env, int lineIndex) {
    constexpr int kOwnLines = 7; // before the property lines and the document
    TRVFRecordState& record = *env.Record;
    const TRVFHeader& header = record.Header;
    if (lineIndex < kStyleLines) {
        return ReadStyleLine(line, env, lineIndex);
    }
    if (lineIndex == 4) {
        Reset = line != "0";
        return true;
    }
    if (lineIndex == 5) {
        return ReadNumber(line, StartFrom);
    }
    if (lineIndex + 1 < header.LineCount || lineIndex < kOwnLines) {
        if (lineIndex == 6) {
            ItemText = line;
        } else if (!TRVRectItemInfo::ReadRvfDataLine(line, env, lineIndex)) {
            return false;
        }
        record.BlockFollows(lineIndex);
        return true;
    }
    // Gives the body's bytes for both forms of saving; without them the whole record fails.
    const std::optional<std::string> bytes = record.BodyBytes(line);
    if (!bytes) {
        return false;
    }
    // The note's styles are merged into the view's style sheet, never taken over.
    Document->Style = record.Document.Style;
    // Emptied first so that the body replaces the note's content instead of being added to it. The
    // insertion goes one level deeper and shares the record's maps with the outer document.
    Document->Clear();
    const TRVFReadStatus status = InsertRvf(
        *Document, *bytes, 0, false, record.Settings, {}, record.Depth + 1, &record.Maps);
    // Warnings are passed up before the result is looked at, so they survive a failed insertion
    // too.
    record.Warnings |= status.Warnings;
    return status.Success;
}

void TCustomRVNoteItemInfo::WriteRvfRecord(
    plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara, int32_t paraNo) const {
    TRVFWriteSettings settings; // no layout, no background, colour none
    settings.Options = env.Options & ~rvfoSaveBack;
    // The note is written to a stream of its own before the header goes out, so a failure throws
    // while the target stream still holds nothing of this record.
    plat::MemoryStream note;
    std::string error;
    if (!WriteRvfRecords(*Document, note, settings, &error)) {
        throw ERichViewError(error);
    }
    const bool binary = (env.Options & rvfoSaveBinary) != 0;
    // Four style lines, reset, start, ItemText and the body make 8. The save type must agree with
    // the form the body takes below.
    WriteHeader(stream, env, 8, binary ? rvfsBinary : rvfsPlain, continuePara, paraNo);
    WriteStyleLines(stream, env);
    RVFWriteLine(stream, Reset ? "1" : "0");
    RVFWriteLine(stream, std::to_string(StartFrom));
    RVFWriteLine(stream, ItemText);
    WriteRvfProps(stream);
    if (binary) {
        // The block is opened before its bytes are written and closed after them, with the value
        // from the opening handed to the closing call.
        const int64_t placeholder = RVFBeginBlock(stream);
        stream.Write(note.Bytes());
        RVFEndBlock(stream, placeholder);
    } else {
        RVFWriteHexLine(stream, note.Bytes());
    }
}

bool TRVNoteReferenceItemInfo::ReadRvfDataLine(
    std::string_view line, const TRVFItemEnv& env, int lineIndex) {
    if (lineIndex < kStyleLines) {
        return ReadStyleLine(line, env, lineIndex);
    }
    if (lineIndex == kStyleLines) {
        ItemText = line; // its text is its note's number, given when the document is numbered
        return true;
    }
    return TRVRectItemInfo::ReadRvfDataLine(line, env, lineIndex);
}

void TRVNoteReferenceItemInfo::WriteRvfRecord(
    plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara, int32_t paraNo) const {
    WriteHeader(stream, env, 5, rvfsPlain, continuePara, paraNo);
    WriteStyleLines(stream, env);
    RVFWriteLine(stream, ItemText);
    WriteRvfProps(stream);
}

// Values a notation cannot show fall through to plain decimal: zero and negative numbers for
// letters and Roman numerals, and anything above 3999 for Roman ones.
std::string RVSeqNumberText(int32_t value, TRVSeqType type) {
    constexpr int32_t kMaxRoman = 3999;
    const bool upper = type == rvseqUpperAlpha || type == rvseqUpperRoman;
    std::string text;
    if ((type == rvseqLowerAlpha || type == rvseqUpperAlpha) && value > 0) {
        // a..z, aa..az, ba..: base 26 without a zero digit
        for (int64_t n = value; n > 0; n = (n - 1) / 26) {
            // Digits come out last first, hence the insertion at the front. For 28, 27 % 26 = 1
            // gives b, then n becomes 27 / 26 = 1 and gives a: "ab". For 52 the result is "az".
            text.insert(text.begin(), static_cast<char>((upper ? 'A' : 'a') + (n - 1) % 26));
        }
        return text;
    }
    if ((type == rvseqLowerRoman || type == rvseqUpperRoman) && value > 0 && value <= kMaxRoman) {
        // The amounts must fall from large to small, with pairs such as cm and iv among them, for
        // the greedy loop to work: 1994 takes 1000, 900, 90 and 4, giving "mcmxciv".
        static const std::pair<int, const char*> kDigits[] = { { 1000, "m" }, { 900, "cm" },
            { 500, "d" }, { 400, "cd" }, { 100, "c" }, { 90, "xc" }, { 50, "l" }, { 40, "xl" },
            { 10, "x" }, { 9, "ix" }, { 5, "v" }, { 4, "iv" }, { 1, "i" } };
        int rest = value;
        for (const auto& [amount, digits] : kDigits) {
            for (; rest >= amount; rest -= amount) {
                text += digits;
            }
        }
        if (upper) {
            for (char& c : text) {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return text;
    }
    return std::to_string(value);
}

namespace {

// A row may hold empty cell slots; these are skipped, so f always gets a real cell.
template <class F> void ForEachCell(TRVTableItemInfo& table, F&& f) {
    for (TRVTableRow& row : table.Rows) {
        for (const auto& cell : row.Cells) {
            if (cell) {
                f(*cell);
            }
        }
    }
}

// Walks a document in item order, going into notes and table cells where they stand, with one set
// of counters for the whole walk.
class SequenceNumbering {
public:
    void Number(TCustomRVData& document) {
        for (const auto& item : document.Items) {
            // A note is also a sequence item, so it must be tested first; the branch below would
            // count it but never enter its document.
            if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item.get())) {
                // The note takes its number before its content is walked, so a sequence of the
                // same name inside it gets the next one. The number must also exist before the
                // references in the note can show it.
                Count(*note);
                Number(*note->Document);
                ShowNoteNumber(*note->Document, note->Text);
            } else if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item.get())) {
                Count(*seq);
            } else if (auto* table = dynamic_cast<TRVTableItemInfo*>(item.get())) {
                ForEachCell(*table, [this](TCustomRVData& cell) { Number(cell); });
            }
        }
    }

private:
    // A name met for the first time starts from 0 and so shows 1. With Reset and a StartFrom of 5
    // the item shows 5 and the next one 6; without Reset, StartFrom has no effect.
    void Count(TRVSeqItemInfo& seq) {
        int32_t& counter = counters_[seq.SeqName];
        counter = seq.Reset ? seq.StartFrom : counter + 1;
        seq.Text = RVSeqNumberText(counter, seq.NumberType);
    }

    // Reaches references in the note's document and its table cells but does not enter notes
    // nested there, since those references show the number of their own note.
    static void ShowNoteNumber(TCustomRVData& document, const std::string& text) {
        for (const auto& item : document.Items) {
            if (auto* ref = dynamic_cast<TRVNoteReferenceItemInfo*>(item.get())) {
                ref->Text = text;
            } else if (auto* table = dynamic_cast<TRVTableItemInfo*>(item.get())) {
                ForEachCell(*table, [&text](TCustomRVData& cell) { ShowNoteNumber(cell, text); });
            }
        }
    }

    std::map<std::string, int32_t> counters_;
};

} // namespace

// Each call starts with fresh counters and overwrites every text it works out, so it can be
// repeated after the document changes.
void RVNumberSequences(TCustomRVData& document) {
    SequenceNumbering().Number(document);
}
