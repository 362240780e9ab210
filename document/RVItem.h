#pragma once

#include "document/IdentTables.h"
#include "document/Persistent.h"
#include "document/RVItemArena.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TCustomRVData;
class TGraphic;
class TRVFTokens;
class TRVStyle;
struct TRVFHeader;
struct TRVFReadSettings;
enum class TRVFLineMode : uint8_t;
namespace plat {
class MemoryStream;
}

// How an inserting read renumbers the file's style indices into the merged style sheet;
// a kind without a map keeps its indices.
struct TRVFStyleMaps {
    std::optional<std::vector<int>> Text;
    std::optional<std::vector<int>> Para;
    std::optional<std::vector<int>> List;
};

// The record an item is reading: its header (line count, save type, the flag of a text
// style given by name), the mode the next line is cut in, the read's warnings, the
// document read into with how deep it is nested, and the style maps that nested documents
// (cells, notes) read with, since their style indices are the file's.
struct TRVFRecordState {
    TRVFHeader& Header;
    TRVFLineMode& LineMode;
    uint8_t& Warnings;
    TCustomRVData& Document;
    const TRVFReadSettings& Settings;
    int Depth;
    const TRVFStyleMaps& Maps;

    // While the line before a binary record's last one is read: the last line is a block.
    void BlockFollows(int lineIndex);
    // A body line as bytes: raw from a binary block, else from hex (none when bad).
    std::optional<std::string> BodyBytes(std::string_view line) const {
        return BodyBytes(Header, line);
    }
    static std::optional<std::string> BodyBytes(const TRVFHeader& header, std::string_view line);
};

// What an item's record operations need to know of the document around them.
struct TRVFItemEnv {
    const TRVStyle* Style = nullptr;
    bool Utf8Names = false;
    bool UseStyleNames = false;
    // The document options of the read or write.
    uint32_t Options = 0;
    // Reading only.
    TRVFRecordState* Record = nullptr;
    // Writing a page of a paginated view: nested documents are written as parts of it.
    bool PageSave = false;
};

// Record kinds by style number: 0 and above are text runs in that text style.
enum TRVStyleNo : int32_t {
    snBreak = -1,
    snCheckpoint = -2,
    snPicture = -3,
    snHotspot = -4,
    snControl = -5,
    snBullet = -6,
    snBackground = -7,
    snVersion = -8,
    snDocRecord = -9,
    snHotPicture = -10,
    snListMarker = -11,
    snTab = -12,
    snTable = -60,
    snLabel = -200,
    snSequence = -202,
    snFootnote = -203,
    snEndnote = -204,
    snNoteReference = -205,
};
// A text style number that is never mapped nor compared with the number of styles.
inline constexpr int32_t kUnmappedStyleNo = 2147483647;

// The four item flags kept in a record header.
enum TRVItemFlag : uint8_t {
    ContinuesPara = 1,
    PageBreak = 2,
    NewLine = 4,
    Utf16Text = 8,
};

// A checkpoint: a named, tagged position bound to the item after it.
struct TRVCPInfo {
    std::string Name;
    std::optional<std::string> Tag;
    bool RaiseEvent = false;
    bool Persistent = false;
};

// An item's text: bytes as in std::string, which a read cuts from its arena.
using TRVText = std::basic_string<char, std::char_traits<char>, TRVTextAllocator<char>>;
inline bool operator==(const TRVText& text, const std::string& other) {
    return std::string_view(text) == std::string_view(other);
}

// One item of a document. Texts are kept as stored: single-byte text in its style's code
// page, or UTF-16LE bytes when Utf16Text is set; they never hold CR, LF or NUL (line breaks
// are items and flags, see TCustomRVData::addText).
class TCustomRVItemInfo : public TPersistent {
public:
    explicit TCustomRVItemInfo(int32_t styleNo)
        : StyleNo(styleNo) { }
    ~TCustomRVItemInfo() override;
    TCustomRVItemInfo(const TCustomRVItemInfo&) = delete;
    TCustomRVItemInfo& operator=(const TCustomRVItemInfo&) = delete;

    // Items come from the heap, or from a read's arena with new (arena); either is freed
    // by delete, whoever owns the item then.
    static void* operator new(std::size_t size) { return TRVItemArena::Allocate(size, nullptr); }
    static void* operator new(std::size_t size, TRVItemArena& arena) {
        return TRVItemArena::Allocate(size, &arena);
    }
    static void operator delete(void* item, std::size_t size) noexcept {
        TRVItemArena::Release(item, size);
    }
    static void operator delete(void* item, TRVItemArena&) noexcept {
        TRVItemArena::Release(item, 0);
    }

    bool IsText() const { return StyleNo >= 0; }
    bool Has(TRVItemFlag flag) const { return (ItemOptions & flag) != 0; }
    void Set(TRVItemFlag flag, bool on) {
        ItemOptions = static_cast<uint8_t>(on ? (ItemOptions | flag) : (ItemOptions & ~flag));
    }
    // Breaks and tables take a whole line.
    virtual bool IsFullLine() const { return false; }
    // The text style of tabs, labels and notes; -1 for items without one.
    virtual int32_t AssociatedTextStyleNo() const { return -1; }
    virtual void SetAssociatedTextStyleNo(int32_t) { }
    // Inline items write -1 as their paragraph when they continue it.
    virtual bool IsInline() const { return false; }
    // False for an item that cannot stand in a document after reading (dropped).
    virtual bool IsValidAfterReading() const { return true; }

    // Record operations. The tail is the rest of the header line after the tag; byName
    // reports a style given by name.
    virtual bool ReadRvfTail(TRVFTokens& tail, const TRVFItemEnv& env, bool& byName);
    // A property line by default.
    virtual bool ReadRvfDataLine(std::string_view line, const TRVFItemEnv& env, int lineIndex);
    virtual void WriteRvfRecord(plat::MemoryStream& stream, const TRVFItemEnv& env,
        bool continuePara, int32_t paraNo) const;
    virtual std::string RvfTailText(const TRVFItemEnv& env) const;
    // A selection held inside the item (cells selected in a table); false when the item
    // holds none, and the writer then writes the item as usual.
    virtual bool WriteRvfSelection(plat::MemoryStream&, const TRVFItemEnv&) const { return false; }
    // Always the number of lines WriteRvfProps writes.
    virtual int CountRvfProps() const;
    virtual void WriteRvfProps(plat::MemoryStream& stream) const;
    virtual bool SetIntProp(int index, int32_t value);
    virtual bool SetTextProp(int index, std::string_view value);

    int32_t StyleNo;
    int32_t ParaNo = 0;
    uint8_t ItemOptions = 0;
    std::optional<std::string> Tag;
    std::unique_ptr<TRVCPInfo> Checkpoint;
    std::string Hint;
    // A text run's text, or the name of a non-text item.
    TRVText ItemText;
};

class TRVTextItemInfo : public TCustomRVItemInfo {
public:
    using TCustomRVItemInfo::TCustomRVItemInfo;
};

class TRVNonTextItemInfo : public TCustomRVItemInfo {
public:
    using TCustomRVItemInfo::TCustomRVItemInfo;
    int CountRvfProps() const override;
    void WriteRvfProps(plat::MemoryStream& stream) const override;
    bool SetIntProp(int index, int32_t value) override;
    bool DeleteProtect = false;
};

class TRVFullLineItemInfo : public TRVNonTextItemInfo {
public:
    using TRVNonTextItemInfo::TRVNonTextItemInfo;
    bool IsFullLine() const override { return true; }
};

class TRVBreakItemInfo : public TRVFullLineItemInfo {
public:
    TRVBreakItemInfo()
        : TRVFullLineItemInfo(snBreak) { }
    bool ReadRvfTail(TRVFTokens& tail, const TRVFItemEnv& env, bool& byName) override;
    void WriteRvfRecord(plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara,
        int32_t paraNo) const override;
    std::string RvfTailText(const TRVFItemEnv& env) const override;
    int32_t Color = clNone;
    uint8_t Style = 0;
    uint8_t Width = 1;
};

enum TRVVAlign : uint8_t { rvvaBaseline, rvvaMiddle, rvvaAbsTop, rvvaAbsBottom, rvvaAbsMiddle };

class TRVRectItemInfo : public TRVNonTextItemInfo {
public:
    using TRVNonTextItemInfo::TRVNonTextItemInfo;
    bool ReadRvfTail(TRVFTokens& tail, const TRVFItemEnv& env, bool& byName) override;
    std::string RvfTailText(const TRVFItemEnv& env) const override;
    int CountRvfProps() const override;
    void WriteRvfProps(plat::MemoryStream& stream) const override;
    bool SetIntProp(int index, int32_t value) override;
    TRVVAlign VAlign = rvvaBaseline;
    int32_t VShift = 0;
    bool VShiftAbs = false;
    int32_t Spacing = 1;
};

class TRVTabItemInfo : public TRVRectItemInfo {
public:
    TRVTabItemInfo()
        : TRVRectItemInfo(snTab) { }
    int32_t AssociatedTextStyleNo() const override { return TextStyleNo; }
    void SetAssociatedTextStyleNo(int32_t styleNo) override { TextStyleNo = styleNo; }
    bool ReadRvfTail(TRVFTokens& tail, const TRVFItemEnv& env, bool& byName) override;
    void WriteRvfRecord(plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara,
        int32_t paraNo) const override;
    std::string RvfTailText(const TRVFItemEnv& env) const override;
    int32_t TextStyleNo = 0;
};

// The system registers no control classes, so a control record read with its body fails
// the load (or the control is dropped under rvfoIgnoreUnknownCtrls).
class TRVControlItemInfo : public TRVRectItemInfo {
public:
    TRVControlItemInfo()
        : TRVRectItemInfo(snControl) { }
    ~TRVControlItemInfo() override;
    bool IsInline() const override { return true; }
    bool IsValidAfterReading() const override { return Control != nullptr; }
    bool ReadRvfDataLine(std::string_view line, const TRVFItemEnv& env, int lineIndex) override;
    void WriteRvfRecord(plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara,
        int32_t paraNo) const override;
    int CountRvfProps() const override;
    void WriteRvfProps(plat::MemoryStream& stream) const override;
    bool SetIntProp(int index, int32_t value) override;
    std::unique_ptr<TComponent> Control;
    int32_t MinHeightOnPage = 0;
    bool Resizable = false;
    bool Visible = true;
};

struct TGraphicClass;

class TRVGraphicItemInfo : public TRVRectItemInfo {
public:
    explicit TRVGraphicItemInfo(int32_t styleNo = snPicture)
        : TRVRectItemInfo(styleNo) { }
    bool IsInline() const override { return true; }
    bool IsValidAfterReading() const override { return Image != nullptr; }
    bool ReadRvfDataLine(std::string_view line, const TRVFItemEnv& env, int lineIndex) override;
    void WriteRvfRecord(plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara,
        int32_t paraNo) const override;
    int CountRvfProps() const override;
    void WriteRvfProps(plat::MemoryStream& stream) const override;
    bool SetIntProp(int index, int32_t value) override;
    bool SetTextProp(int index, std::string_view value) override;
    std::shared_ptr<const TGraphic> Image;
    bool Resizable = true;
    int32_t ImageWidth = 0; // 0: the picture's own size
    int32_t ImageHeight = 0;
    int32_t MinHeightOnPage = 0;
    bool NoHTMLImageSize = false;
    int32_t Interval = 0; // animation
    // Transparency of a bitmap: mode 0 automatic, 1 the fixed colour.
    bool Transparent = false;
    uint8_t TransparentMode = 0;
    int32_t TransparentColor = 0;
    // Kept as data only: a document never makes the system open a file.
    std::string ImageFileName;
    std::string Alt;

private:
    std::vector<std::string> PropLines(const TGraphic* graphic) const;
    // The class named by the record being read, until its data comes.
    const TGraphicClass* readClass_ = nullptr;
};

class TRVHotGraphicItemInfo : public TRVGraphicItemInfo {
public:
    TRVHotGraphicItemInfo()
        : TRVGraphicItemInfo(snHotPicture) { }
};

// Bullets and hotspots show an image of an image list; the system's documents have none,
// so such items are dropped when read.
class TRVBulletItemInfo : public TRVRectItemInfo {
public:
    explicit TRVBulletItemInfo(int32_t styleNo = snBullet)
        : TRVRectItemInfo(styleNo) { }
    bool IsInline() const override { return true; }
    // No view of the system supplies an image list.
    bool IsValidAfterReading() const override { return false; }
    bool ReadRvfTail(TRVFTokens& tail, const TRVFItemEnv& env, bool& byName) override;
    bool ReadRvfDataLine(std::string_view line, const TRVFItemEnv& env, int lineIndex) override;
    void WriteRvfRecord(plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara,
        int32_t paraNo) const override;
    std::string RvfTailText(const TRVFItemEnv& env) const override;
    int CountRvfProps() const override;
    void WriteRvfProps(plat::MemoryStream& stream) const override;
    bool SetIntProp(int index, int32_t value) override;
    bool SetTextProp(int index, std::string_view value) override;
    int32_t ImageListTag = 0;
    int32_t ImageIndex = 0;
    bool NoHTMLImageSize = false;
    std::string Alt;
};

class TRVHotspotItemInfo : public TRVBulletItemInfo {
public:
    TRVHotspotItemInfo()
        : TRVBulletItemInfo(snHotspot) { }
    bool ReadRvfTail(TRVFTokens& tail, const TRVFItemEnv& env, bool& byName) override;
    std::string RvfTailText(const TRVFItemEnv& env) const override;
    int32_t HotImageIndex = 0;
};

class TRVMarkerItemInfo : public TRVRectItemInfo {
public:
    TRVMarkerItemInfo()
        : TRVRectItemInfo(snListMarker) { }
    bool ReadRvfTail(TRVFTokens& tail, const TRVFItemEnv& env, bool& byName) override;
    void WriteRvfRecord(plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara,
        int32_t paraNo) const override;
    std::string RvfTailText(const TRVFItemEnv& env) const override;
    int CountRvfProps() const override;
    void WriteRvfProps(plat::MemoryStream& stream) const override;
    bool SetIntProp(int index, int32_t value) override;
    int32_t ListNo = -1;
    int32_t Level = 0;
    int32_t StartFrom = 1;
    bool Reset = false;
    int32_t Counter = 0;
    bool NoHTMLImageSize = false;
};

// Labels, sequences and notes share four style lines: the text style, MinWidth, the
// alignment and the protect flag.
class TRVLabelItemInfo : public TRVRectItemInfo {
public:
    explicit TRVLabelItemInfo(int32_t styleNo = snLabel)
        : TRVRectItemInfo(styleNo) { }
    int32_t AssociatedTextStyleNo() const override { return TextStyleNo; }
    void SetAssociatedTextStyleNo(int32_t styleNo) override { TextStyleNo = styleNo; }
    bool IsInline() const override { return true; }
    bool ReadRvfDataLine(std::string_view line, const TRVFItemEnv& env, int lineIndex) override;
    void WriteRvfRecord(plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara,
        int32_t paraNo) const override;
    // The text shown; stored for labels only, computed for the other kinds.
    std::string Text;
    int32_t TextStyleNo = 0;
    int32_t MinWidth = 0;
    uint8_t Alignment = 0;
    bool ProtectTextStyleNo = false;

protected:
    // Style line 0 to 3; false when a number line is not a number.
    bool ReadStyleLine(std::string_view line, const TRVFItemEnv& env, int styleLine);
    void WriteStyleLines(plat::MemoryStream& stream, const TRVFItemEnv& env) const;
    void WriteHeader(plat::MemoryStream& stream, const TRVFItemEnv& env, int ownLines, int saveType,
        bool continuePara, int32_t paraNo) const;
};

enum TRVSeqType : uint8_t {
    rvseqDecimal,
    rvseqLowerAlpha,
    rvseqUpperAlpha,
    rvseqLowerRoman,
    rvseqUpperRoman,
};

class TRVSeqItemInfo : public TRVLabelItemInfo {
public:
    explicit TRVSeqItemInfo(int32_t styleNo = snSequence)
        : TRVLabelItemInfo(styleNo) { }
    bool ReadRvfDataLine(std::string_view line, const TRVFItemEnv& env, int lineIndex) override;
    void WriteRvfRecord(plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara,
        int32_t paraNo) const override;
    std::string SeqName = "trichview";
    TRVSeqType NumberType = rvseqDecimal;
    bool Reset = false;
    int32_t StartFrom = 1;
    std::string FormatString;
};

// A footnote or endnote: a sequence that owns the note's own document. Its counter name
// and numbering type are fixed by the class.
class TCustomRVNoteItemInfo : public TRVSeqItemInfo {
public:
    TCustomRVNoteItemInfo(int32_t styleNo, const char* seqName);
    ~TCustomRVNoteItemInfo() override;
    bool ReadRvfDataLine(std::string_view line, const TRVFItemEnv& env, int lineIndex) override;
    void WriteRvfRecord(plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara,
        int32_t paraNo) const override;
    std::unique_ptr<TCustomRVData> Document;
};

class TRVFootnoteItemInfo : public TCustomRVNoteItemInfo {
public:
    TRVFootnoteItemInfo()
        : TCustomRVNoteItemInfo(snFootnote, "@footnote@") { }
};

class TRVEndnoteItemInfo : public TCustomRVNoteItemInfo {
public:
    TRVEndnoteItemInfo()
        : TCustomRVNoteItemInfo(snEndnote, "@endnote@") { }
};

// Shows the number of the note whose document holds it.
class TRVNoteReferenceItemInfo : public TRVLabelItemInfo {
public:
    TRVNoteReferenceItemInfo()
        : TRVLabelItemInfo(snNoteReference) { }
    bool ReadRvfDataLine(std::string_view line, const TRVFItemEnv& env, int lineIndex) override;
    void WriteRvfRecord(plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara,
        int32_t paraNo) const override;
};

// A counter value as text: decimal, letters (a to z, then aa, ab ...) or roman numerals
// (1 to 3999); values outside what a type can show are decimal.
std::string RVSeqNumberText(int32_t value, TRVSeqType type);
// Numbers the sequences and notes of a document in order (table cells and note documents
// included), each counter name on its own: a reset item starts again from StartFrom, any
// other one counts on from the last (the first counts from 1). Every one gets its number
// as its text, and the note references in a note's document get the note's text.
void RVNumberSequences(TCustomRVData& document);

// The header line of a non-text item's record, "%d %d %s %d %d %s %s": StyleNo, LineCount,
// paragraph, item flags, SaveType, tag and the item's tail.
void RVFWriteItemHeader(plat::MemoryStream& stream, const TCustomRVItemInfo& item,
    const TRVFItemEnv& env, int lineCount, int saveType, bool continuePara, int32_t paraNo);

// A new item for a record's style number: a text item for 0 and above, the built-in
// classes of the simple kinds, the registered class for other kinds, none when there is
// none. The item's StyleNo is the number. The built-in kinds come from the arena when one
// is given.
std::unique_ptr<TCustomRVItemInfo> CreateItemByStyleNo(
    int32_t styleNo, TRVItemArena* arena = nullptr);

// An item class that can be registered: a name that tells classes apart and its factory.
struct TRVItemClass {
    const char* Name;
    std::unique_ptr<TCustomRVItemInfo> (*Create)();
};
// Registers a class for a style number below -9; the same class again does nothing;
// another class for a taken number, or a number of -9 and above, raises ERichViewError.
// The tables, labels, sequences and notes are registered from the start.
void RegisterItemClass(int32_t styleNo, const TRVItemClass& itemClass);
