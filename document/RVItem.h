#pragma once

#include "document/IdentTables.h"
#include "document/Persistent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TCustomRVData;
class TGraphic;
class TRVFTokens;
class TRVStyle;
namespace plat {
class MemoryStream;
}

// What an item's record operations need to know of the document around them.
struct TRVFItemEnv {
    const TRVStyle* Style = nullptr;
    bool Utf8Names = false;
    bool UseStyleNames = false;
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
    std::string ItemText;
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

class TRVControlItemInfo : public TRVRectItemInfo {
public:
    TRVControlItemInfo()
        : TRVRectItemInfo(snControl) { }
    ~TRVControlItemInfo() override;
    bool IsInline() const override { return true; }
    bool IsValidAfterReading() const override { return Control != nullptr; }
    std::unique_ptr<TComponent> Control;
    int32_t MinHeightOnPage = 0;
    bool Resizable = false;
    bool Visible = true;
};

class TRVGraphicItemInfo : public TRVRectItemInfo {
public:
    explicit TRVGraphicItemInfo(int32_t styleNo = snPicture)
        : TRVRectItemInfo(styleNo) { }
    bool IsInline() const override { return true; }
    bool IsValidAfterReading() const override { return Image != nullptr; }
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
    std::string ImageFileName;
    std::string Alt;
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

class TRVLabelItemInfo : public TRVRectItemInfo {
public:
    explicit TRVLabelItemInfo(int32_t styleNo = snLabel)
        : TRVRectItemInfo(styleNo) { }
    int32_t AssociatedTextStyleNo() const override { return TextStyleNo; }
    void SetAssociatedTextStyleNo(int32_t styleNo) override { TextStyleNo = styleNo; }
    bool IsInline() const override { return true; }
    std::string Text;
    int32_t TextStyleNo = 0;
    int32_t MinWidth = 0;
    uint8_t Alignment = 0;
    bool ProtectTextStyleNo = false;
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
    std::string SeqName = "trichview";
    TRVSeqType NumberType = rvseqDecimal;
    bool Reset = false;
    int32_t StartFrom = 1;
    std::string FormatString;
};

// A footnote or endnote: a sequence that owns the note's own document.
class TCustomRVNoteItemInfo : public TRVSeqItemInfo {
public:
    TCustomRVNoteItemInfo(int32_t styleNo, const char* seqName);
    ~TCustomRVNoteItemInfo() override;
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

class TRVNoteReferenceItemInfo : public TRVLabelItemInfo {
public:
    TRVNoteReferenceItemInfo()
        : TRVLabelItemInfo(snNoteReference) { }
};

// A new item for a record's style number: a text item for 0 and above, the built-in
// classes of the simple kinds, the registered class for other kinds, none when there is
// none. The item's StyleNo is the number.
std::unique_ptr<TCustomRVItemInfo> CreateItemByStyleNo(int32_t styleNo);

// An item class that can be registered: a name that tells classes apart and its factory.
struct TRVItemClass {
    const char* Name;
    std::unique_ptr<TCustomRVItemInfo> (*Create)();
};
// Registers a class for a style number below -9; the same class again does nothing;
// another class for a taken number, or a number of -9 and above, raises ERichViewError.
// The tables, labels, sequences and notes are registered from the start.
void RegisterItemClass(int32_t styleNo, const TRVItemClass& itemClass);
