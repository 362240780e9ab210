/*
 * Describes text styles to the property streaming code and compares them. Constant tables tie a
 * property name to a member, its default and, for sets and enumerations, the names of its values.
 * The StaticClassInfo functions link these tables into a chain from TFontInfo through
 * TCustomRVFontInfo to TCustomRVInfo, so a class lists only what it adds. EqualsStyle and
 * TranslateReferences work on the style objects themselves, when two styles are matched or style
 * indexes change.
 */
#include "document/RVFontInfo.h"

#include "document/Reader.h"
#include "platform/core/AnsiCodec.h"

namespace {

constexpr std::string_view kHoverEffectNames[] = { "rvheUnderline" };
constexpr std::string_view kStyleExNames[] = { "rvfsOverline", "rvfsAllCaps" };
constexpr std::string_view kSubSuperNames[]
    = { "rvsssNormal", "rvsssSubscript", "rvsssSuperScript" };
// Same order as TRVProtectOption: a member's value is both its place here and its bit in
// Protection. rvprDoNotAutoSwitch, for example, is entry 6 and so has the mask value 64. A member
// added to one list has to go to the same place in the other.
constexpr std::string_view kProtectionNames[] = {
    "rvprStyleProtect",
    "rvprStyleSplitProtect",
    "rvprModifyProtect",
    "rvprDeleteProtect",
    "rvprConcateProtect",
    "rvprRVFInsertProtect",
    "rvprDoNotAutoSwitch",
    "rvprParaStartProtect",
    "rvprSticking",
    "rvprSticking2",
    "rvprSticking3",
    "rvprStickToTop",
    "rvprStickToBottom",
};
constexpr std::string_view kTextOptionNames[] = { "rvteoHTMLCode", "rvteoRTFCode" };
// A single value, not a set: the place in the list is the value itself, so rvutDashed is 5.
constexpr std::string_view kUnderlineTypeNames[] = {
    "rvutNormal",
    "rvutThick",
    "rvutDouble",
    "rvutDotted",
    "rvutThickDotted",
    "rvutDashed",
    "rvutThickDashed",
    "rvutLongDashed",
    "rvutThickLongDashed",
    "rvutDashDotted",
    "rvutThickDashDotted",
    "rvutDashDotDotted",
    "rvutThickDashDotDotted",
};
// The 31 names take bits 0 to 30 of ModifiedProperties, which leaves room for one more in its 32
// bits.
constexpr std::string_view kModifiedNames[] = {
    "rvfiFontName",
    "rvfiSize",
    "rvfiCharset",
    "rvfiUnicode",
    "rvfiBold",
    "rvfiItalic",
    "rvfiUnderline",
    "rvfiStrikeout",
    "rvfiOverline",
    "rvfiAllCaps",
    "rvfiSubSuperScriptType",
    "rvfiVShift",
    "rvfiColor",
    "rvfiBackColor",
    "rvfiJump",
    "rvfiHoverBackColor",
    "rvfiHoverColor",
    "rvfiHoverUnderline",
    "rvfiJumpCursor",
    "rvfiNextStyleNo",
    "rvfiProtection",
    "rvfiCharScale",
    "rvfiBaseStyleNo",
    "rvfiBiDiMode",
    "rvfiCharSpacing",
    "rvfiHTMLCode",
    "rvfiRTFCode",
    "rvfiUnderlineType",
    "rvfiUnderlineColor",
    "rvfiHoverUnderlineColor",
    "rvfiCustom",
};

using F = TCustomRVFontInfo;
// The defaults given here equal the member initializers in the header. Change both together, or a
// newly constructed style and this table disagree on what the default is.
constexpr TPropInfo kCustomFontProps[] = {
    IdentIntProp<&F::Charset>("Charset", CharsetIdents(), kDefaultCharset),
    StrProp<&F::FontName>("FontName"),
    IntProp<&F::Size>("Size", 10),
    SetProp<&F::Style>("Style", rvnames::kFontStyle, 0),
    IntProp<&F::VShift>("VShift", 0),
    IdentIntProp<&F::Color>("Color", ColorIdents(), clWindowText),
    IdentIntProp<&F::BackColor>("BackColor", ColorIdents(), clNone),
    IdentIntProp<&F::HoverBackColor>("HoverBackColor", ColorIdents(), clNone),
    IdentIntProp<&F::HoverColor>("HoverColor", ColorIdents(), clNone),
    SetProp<&F::HoverEffects>("HoverEffects", kHoverEffectNames, 0),
    SetProp<&F::StyleEx>("StyleEx", kStyleExNames, 0),
    BoolProp<&F::Jump>("Jump", false),
    IdentIntProp<&F::JumpCursor>("JumpCursor", CursorIdents(), crJump),
    IntProp<&F::CharScale>("CharScale", 100),
    IntProp<&F::CharSpacing>("CharSpacing", 0),
    EnumProp<&F::BiDiMode>("BiDiMode", rvnames::kBiDiMode, rvbdUnspecified),
    EnumProp<&F::SubSuperScriptType>("SubSuperScriptType", kSubSuperNames, rvsssNormal),
    SetProp<&F::Protection>("Protection", kProtectionNames, 0),
    SetProp<&F::Options>("Options", kTextOptionNames, 0),
    EnumProp<&F::UnderlineType>("UnderlineType", kUnderlineTypeNames, rvutNormal),
    IdentIntProp<&F::UnderlineColor>("UnderlineColor", ColorIdents(), clNone),
    IdentIntProp<&F::HoverUnderlineColor>("HoverUnderlineColor", ColorIdents(), clNone),
};

constexpr TPropInfo kFontProps[] = {
    IntProp<&TFontInfo::NextStyleNo>("NextStyleNo", -1),
    BoolProp<&TFontInfo::Unicode>("Unicode", false),
    SetProp<&TFontInfo::ModifiedProperties>("ModifiedProperties", kModifiedNames, 0),
};

// Both names are converted from ANSI to Unicode before the comparison, so that letters outside
// ASCII fold their case too; "ARIAL" and "Arial" count as one font.
bool SameFontName(const std::string& a, const std::string& b) {
    return plat::AnsiCodec::ToUnicode(a).compare(plat::AnsiCodec::ToUnicode(b), Qt::CaseInsensitive)
        == 0;
}

} // namespace

// A function-local static is built on the first call, so asking for the parent's info here builds
// the parent first, whatever order the program's files are initialized in.
const TClassInfo& TCustomRVFontInfo::StaticClassInfo() {
    static const TClassInfo info(
        "TCustomRVFontInfo", &TCustomRVInfo::StaticClassInfo(), kCustomFontProps);
    return info;
}

const TClassInfo& TFontInfo::StaticClassInfo() {
    static const TClassInfo info("TFontInfo", &TCustomRVFontInfo::StaticClassInfo(), kFontProps);
    return info;
}

// The collection adds no properties of its own, hence the empty table.
const TClassInfo& TFontInfos::StaticClassInfo() {
    static const TClassInfo info("TFontInfos", &TCustomRVInfos::StaticClassInfo(), {});
    return info;
}

void TCustomRVFontInfo::DeclareCustomProperties(TFiler& filer) {
    TCustomRVInfo::DeclareCustomProperties(filer);
    // Read from older documents, never written.
    filer.DeclareCustomProperty(
        "SingleSymbols", *this,
        [](TReader& r, TPersistent& o) {
            // True adds bits 0 and 6, which is 65, to the protection already there; false leaves
            // Protection as it is. The value is taken from the reader in both cases.
            if (r.GetBool()) {
                static_cast<F&>(o).Protection |= SetOf({ rvprStyleProtect, rvprDoNotAutoSwitch });
            }
        },
        nullptr, false);
}

// The base class's comparison is not called and StyleName is not looked at, so two styles with
// different names can be equal. A member added to the style has to be added here by hand, or
// styles differing only in it are taken as the same.
bool TFontInfo::EqualsStyle(const TCustomRVInfo& other, bool ignoreReferences, bool) const {
    // A style of another class is unequal, not an error.
    const auto* o = dynamic_cast<const TFontInfo*>(&other);
    if (o == nullptr) {
        return false;
    }
    if (Size != o->Size || Charset != o->Charset || Style != o->Style || StyleEx != o->StyleEx
        || !SameFontName(FontName, o->FontName) || VShift != o->VShift || Color != o->Color
        || BackColor != o->BackColor || Jump != o->Jump) {
        return false;
    }
    // Jump is the same on both sides by now. Hover values and the cursor count only for jumps: two
    // plain styles that differ only in HoverColor are equal.
    if (Jump
        && (HoverColor != o->HoverColor || HoverEffects != o->HoverEffects
            || HoverBackColor != o->HoverBackColor || HoverUnderlineColor != o->HoverUnderlineColor
            || JumpCursor != o->JumpCursor)) {
        return false;
    }
    // NextStyleNo is an index into a style sheet, so it can differ between sheets for styles that
    // look alike; ignoreReferences leaves it out.
    return Protection == o->Protection && Options == o->Options && CharScale == o->CharScale
        && CharSpacing == o->CharSpacing && BiDiMode == o->BiDiMode
        && SubSuperScriptType == o->SubSuperScriptType && UnderlineType == o->UnderlineType
        && UnderlineColor == o->UnderlineColor && Unicode == o->Unicode
        && ModifiedProperties == o->ModifiedProperties && StyleTemplateId == o->StyleTemplateId
        && (ignoreReferences || NextStyleNo == o->NextStyleNo);
}

void TFontInfo::TranslateReferences(
    const std::vector<int>& mapping, const std::vector<int>* textMapping) {
    // The base class translates the references it holds itself; NextStyleNo is added on top. It
    // goes through mapping, while textMapping is only handed on.
    TCustomRVFontInfo::TranslateReferences(mapping, textMapping);
    NextStyleNo = Translate(NextStyleNo, mapping);
}
