/*
 * Holds the data of a text style: the enumerations and bit sets its members use, the streamed font
 * properties in TCustomRVFontInfo, and TFontInfo, which adds what a style sheet entry needs.
 * TFontInfos is the collection of such entries, and a text run finds its style by index there.
 * Because styles also refer to each other by index, a change in the order of the collection calls
 * for TranslateReferences.
 */
#pragma once

#include "document/IdentTables.h"
#include "document/RVStyleInfo.h"

#include <cstdint>
#include <string>

// Sets are bit masks over the members of their enumeration.
constexpr uint32_t SetOf(std::initializer_list<int> members) {
    // Members must lie between 0 and 31, since a wider shift is undefined. Repeated members do no
    // harm and an empty list gives 0. SetOf({ fsBold, fsUnderline }) is 1 | 4, which is 5. The
    // enumerations are unscoped so that their members convert to int here.
    uint32_t bits = 0;
    for (int m : members) {
        bits |= uint32_t { 1 } << m;
    }
    return bits;
}

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
enum TRVHoverEffect { rvheUnderline };
enum TRVFontStyleEx { rvfsOverline, rvfsAllCaps };
// Enumerations with a one-byte type hold one choice, in a member of that type; the others number
// the bits of a uint32_t set.
enum TRVBiDiMode : uint8_t { rvbdUnspecified, rvbdLeftToRight, rvbdRightToLeft };
enum TRVSubSuperScriptType : uint8_t { rvsssNormal, rvsssSubscript, rvsssSuperScript };
// The order is shared with kProtectionNames, so a new member needs its name at the same place
// there.
enum TRVProtectOption {
    rvprStyleProtect,
    rvprStyleSplitProtect,
    rvprModifyProtect,
    rvprDeleteProtect,
    rvprConcateProtect,
    rvprRVFInsertProtect,
    rvprDoNotAutoSwitch,
    rvprParaStartProtect,
    rvprSticking,
    rvprSticking2,
    rvprSticking3,
    rvprStickToTop,
    rvprStickToBottom,
};
enum TRVTextOption { rvteoHTMLCode, rvteoRTFCode };
enum TRVUnderlineType : uint8_t {
    rvutNormal,
    rvutThick,
    rvutDouble,
    rvutDotted,
    rvutThickDotted,
    rvutDashed,
    rvutThickDashed,
    rvutLongDashed,
    rvutThickLongDashed,
    rvutDashDotted,
    rvutThickDashDotted,
    rvutDashDotDotted,
    rvutThickDashDotDotted,
};

// Member names shared by several style classes.
namespace rvnames {
// Listed in the order of TFontStyle, as the place of a name stands for its bit.
inline constexpr std::string_view kFontStyle[]
    = { "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut" };
inline constexpr std::string_view kBiDiMode[]
    = { "rvbdUnspecified", "rvbdLeftToRight", "rvbdRightToLeft" };
} // namespace rvnames

// Defaults of the font as new text styles have it.
inline constexpr int32_t kDefaultCharset = 1; // DEFAULT_CHARSET
inline constexpr int32_t crJump = 101;

class TCustomRVFontInfo : public TCustomRVInfo {
public:
    static const TClassInfo& StaticClassInfo();
    // Gives the info of the object's real class through a base pointer. A derived class without
    // its own override would be described as its parent.
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    void DeclareCustomProperties(TFiler& filer) override;

    int32_t Charset = kDefaultCharset;
    // ANSI bytes, not UTF-8; the comparison of styles converts them before folding case.
    std::string FontName = "Arial";
    int32_t Size = 10;
    uint32_t Style = 0;
    int32_t VShift = 0;
    int32_t Color = clWindowText;
    int32_t BackColor = clNone;
    // The hover members and JumpCursor matter to EqualsStyle only while Jump is set.
    int32_t HoverBackColor = clNone;
    int32_t HoverColor = clNone;
    uint32_t HoverEffects = 0;
    uint32_t StyleEx = 0;
    bool Jump = false;
    int32_t JumpCursor = crJump;
    int32_t CharScale = 100;
    int32_t CharSpacing = 0;
    TRVBiDiMode BiDiMode = rvbdUnspecified;
    TRVSubSuperScriptType SubSuperScriptType = rvsssNormal;
    uint32_t Protection = 0;
    uint32_t Options = 0;
    TRVUnderlineType UnderlineType = rvutNormal;
    int32_t UnderlineColor = clNone;
    int32_t HoverUnderlineColor = clNone;
};

// A text style; text runs name it by its index in the style sheet.
class TFontInfo : public TCustomRVFontInfo {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    // Copies through the copy constructor. A class derived from TFontInfo needs its own override,
    // or the clone loses the derived part.
    std::unique_ptr<TCollectionItem> Clone() const override {
        return std::make_unique<TFontInfo>(*this);
    }

    // StyleName belongs to a base class, so its default is set in the constructor body and not by
    // an initializer.
    TFontInfo() { StyleName = "Font Style"; }

    bool EqualsStyle(
        const TCustomRVInfo& other, bool ignoreReferences, bool ignoreIds) const override;
    void TranslateReferences(
        const std::vector<int>& mapping, const std::vector<int>* textMapping) override;

    // Index of another style in the sheet; -1 can be no index and so names none.
    int32_t NextStyleNo = -1;
    bool Unicode = false; // runs of this style hold UTF-16 text
    uint32_t ModifiedProperties = 0;

protected:
    // Lets base class code read the reference without knowing TFontInfo.
    int32_t NextReference() const override { return NextStyleNo; }
};

class TFontInfos : public TItemCollection<TFontInfo, TCustomRVInfos> {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};
