/*
 * Describes list styles to the streaming code and compares them. Tables of properties say how the
 * fields of a list, its levels and their marker fonts are read, written and left out, and
 * DeclareCustomProperties adds the values stored in another form, such as format strings in hex. A
 * level's font and picture are optional and created on demand. Equality runs from a list through
 * its levels to their fonts and graphics. A list's id is drawn when first needed, even on a const
 * list, and then kept.
 */
#include "document/RVListInfo.h"

#include "document/RVFValues.h"
#include "document/Reader.h"
#include "document/Writer.h"
#include "platform/core/AnsiCodec.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::string_view kPitchNames[] = { "fpDefault", "fpVariable", "fpFixed" };
constexpr std::string_view kListTypeNames[] = {
    "rvlstBullet",
    "rvlstPicture",
    "rvlstImageList",
    "rvlstDecimal",
    "rvlstLowerAlpha",
    "rvlstUpperAlpha",
    "rvlstLowerRoman",
    "rvlstUpperRoman",
    "rvlstImageListCounter",
    "rvlstUnicodeBullet",
};
constexpr std::string_view kMarkerAlignmentNames[] = { "rvmaLeft", "rvmaRight", "rvmaCenter" };
constexpr std::string_view kLevelOptionNames[] = {
    "rvloContinuous",
    "rvloLevelReset",
    "rvloLegalStyleNumbering",
};
// A single byte in the level's narrow FormatString; a level holding just this does not store its
// format.
constexpr char kDefaultFormat[] = "\xB7";

// -value * num / den, half away from zero as font sizes are scaled, kept in 32 bits.
int32_t NegMulDiv(int64_t value, int64_t num, int64_t den) {
    // The product is formed in 64 bits and doubled for rounding. For 8 * 96 / 72, p is 768 and q
    // is (1536 + 72) / 144 = 11, so the result is -11. For 3 * 1 / 2, q is 8 / 4 = 2: the half
    // goes up.
    const int64_t p = value * num;
    const int64_t q = (2 * (p < 0 ? -p : p) + den) / (2 * den);
    return static_cast<int32_t>(std::clamp<int64_t>(p < 0 ? q : -q, INT32_MIN, INT32_MAX));
}

using MF = TRVMarkerFont;
// A property at its default is left out of the stream. Height has no fixed default: it is left out
// whenever it comes to 8 points.
constexpr TPropInfo kMarkerFontProps[] = {
    IdentIntProp<&MF::Charset>("Charset", CharsetIdents(), kDefaultCharset),
    IdentIntProp<&MF::Color>("Color", ColorIdents(), clWindowText),
    StoredWhen(IntPropNoDefault<&MF::Height>("Height"),
        [](const TPersistent& o) { return static_cast<const MF&>(o).Size() != 8; }),
    StoredWhen(StrProp<&MF::Name>("Name"),
        [](const TPersistent& o) { return static_cast<const MF&>(o).Name != "Arial"; }),
    IntProp<&MF::Orientation>("Orientation", 0),
    EnumProp<&MF::Pitch>("Pitch", kPitchNames, fpDefault),
    [] {
        // Size is only another view of Height. It is never written, so the two cannot disagree in
        // a stream, but setting it still works and changes Height.
        TPropInfo p;
        p.Name = "Size";
        p.Kind = TTypeKind::tkInteger;
        p.NeverStored = true;
        p.GetOrd = [](const TPersistent& o) -> int64_t { return static_cast<const MF&>(o).Size(); };
        p.SetOrd = [](TPersistent& o, int64_t v) {
            static_cast<MF&>(o).SetSize(static_cast<int32_t>(v));
        };
        return p;
    }(),
    SetProp<&MF::Style>("Style", rvnames::kFontStyle, 0),
};

using L = TRVListLevel;
// Both format strings are known here by name but never written as plain properties;
// DeclareCustomProperties stores them as hex instead.
constexpr TPropInfo kLevelProps[] = {
    EnumProp<&L::ListType>("ListType", kListTypeNames, rvlstBullet),
    IntProp<&L::StartFrom>("StartFrom", 1),
    [] {
        // A level holds no image list, so this reference always gives null; the entry keeps the
        // name known.
        TPropInfo p;
        p.Name = "ImageList";
        p.Kind = TTypeKind::tkClass;
        p.IsReference = true;
        p.GetObj = [](TPersistent&) -> TPersistent* { return nullptr; };
        return p;
    }(),
    IntProp<&L::ImageIndex>("ImageIndex", 0),
    NeverStored(StrProp<&L::FormatString>("FormatString")),
    NeverStored(WStrProp<&L::FormatStringW>("FormatStringW")),
    IntProp<&L::LeftIndent>("LeftIndent", 0),
    IntProp<&L::FirstIndent>("FirstIndent", 10),
    IntProp<&L::MarkerIndent>("MarkerIndent", 0),
    EnumProp<&L::MarkerAlignment>("MarkerAlignment", kMarkerAlignmentNames, rvmaLeft),
    [] {
        // An absent picture gives null from GetObj, while NeedObj creates one to be filled and
        // ClearObj removes it again. Code that only looks must use GetObj, or it would add an
        // empty picture to the level.
        TPropInfo p;
        p.Name = "Picture";
        p.Kind = TTypeKind::tkClass;
        p.GetObj = [](TPersistent& o) -> TPersistent* {
            auto& pic = static_cast<L&>(o).Picture;
            return pic ? &*pic : nullptr;
        };
        p.NeedObj = [](TPersistent& o) -> TPersistent* {
            auto& pic = static_cast<L&>(o).Picture;
            return pic ? &*pic : &pic.emplace();
        };
        p.ClearObj = [](TPersistent& o) { static_cast<L&>(o).Picture.reset(); };
        return p;
    }(),
    [] {
        // Follows the same scheme as Picture: a level without a font stays without one until
        // NeedObj is called.
        TPropInfo p;
        p.Name = "Font";
        p.Kind = TTypeKind::tkClass;
        p.GetObj = [](TPersistent& o) -> TPersistent* {
            auto& font = static_cast<L&>(o).Font;
            return font ? &*font : nullptr;
        };
        p.NeedObj = [](TPersistent& o) -> TPersistent* {
            auto& font = static_cast<L&>(o).Font;
            return font ? &*font : &font.emplace();
        };
        p.ClearObj = [](TPersistent& o) { static_cast<L&>(o).Font.reset(); };
        return p;
    }(),
    SetProp<&L::Options>("Options", kLevelOptionNames, SetOf({ rvloContinuous, rvloLevelReset })),
};

constexpr TPropInfo kListProps[] = {
    ObjProp<&TRVListInfo::Levels>("Levels"),
    BoolProp<&TRVListInfo::OneLevelPreview>("OneLevelPreview", false),
};

// Both names are decoded to Unicode first, so that case is ignored for letters beyond ASCII as
// well.
bool SameNameNoCase(const std::string& a, const std::string& b) {
    return plat::AnsiCodec::ToUnicode(a).compare(plat::AnsiCodec::ToUnicode(b), Qt::CaseInsensitive)
        == 0;
}

// True only when the object being streamed as a whole is a list collection that belongs to a
// document. A list streamed under another root, or with RVData null, gives false.
bool InDocument(const TFiler& filer) {
    const auto* lists = dynamic_cast<const TRVListInfos*>(filer.Root());
    return lists != nullptr && lists->RVData != nullptr;
}

} // namespace

// Built on the first call, which asks for the parent's description first, so the order in which
// files set up their statics does not matter. The other classes here do the same.
const TClassInfo& TRVMarkerFont::StaticClassInfo() {
    static const TClassInfo info(
        "TRVMarkerFont", &TPersistent::StaticClassInfo(), kMarkerFontProps);
    return info;
}

// Height and Size have opposite signs: at 96 pixels per inch a Height of -11 gives 792 / 96 =
// 8.25, rounded to 8.
int32_t TRVMarkerFont::Size() const {
    return NegMulDiv(Height, 72, kPixelsPerInch);
}

// Only Height is kept, so the size is rounded to whole units here and rounded again when it is
// read back.
void TRVMarkerFont::SetSize(int32_t points) {
    Height = NegMulDiv(points, kPixelsPerInch, 72);
}

// Pitch and Orientation play no part here, nor in SameFont. The size is compared in points, so
// different heights that round to 8 all pass.
bool TRVMarkerFont::IsDefault() const {
    return SameNameNoCase(Name, "Arial") && Size() == 8 && Color == clWindowText
        && Charset == kDefaultCharset && Style == 0;
}

// Compares the exact Height, not the rounded size as IsDefault does.
bool TRVMarkerFont::SameFont(const TRVMarkerFont& o) const {
    return Height == o.Height && Style == o.Style && Color == o.Color && Charset == o.Charset
        && SameNameNoCase(Name, o.Name);
}

const TClassInfo& TRVListLevel::StaticClassInfo() {
    static const TClassInfo info("TRVListLevel", &TCollectionItem::StaticClassInfo(), kLevelProps);
    return info;
}

void TRVListLevel::DeclareCustomProperties(TFiler& filer) {
    TCollectionItem::DeclareCustomProperties(filer);
    // Inside a document the tag is accepted and its number read past. It has no writer and is
    // never stored.
    if (InDocument(filer)) {
        // The image list by its tag number; no image list of the system has one.
        filer.DeclareCustomProperty(
            "ILTag", *this, [](TReader& r, TPersistent&) { r.GetInt(); }, nullptr, false);
    }
    // Stored as hex, and only when there is text, so an empty string leaves no entry.
    filer.DeclareCustomProperty(
        "FormatStringWCode", *this,
        [](TReader& r, TPersistent& o) {
            static_cast<L&>(o).FormatStringW = RVFHexToUtf16(r.GetText());
        },
        [](TWriter& w, TPersistent& o) {
            w.PutText(RVFUtf16ToHex(static_cast<L&>(o).FormatStringW));
        },
        !FormatStringW.empty());
    // Stored whenever it differs from the default bullet, so an empty format is written too;
    // otherwise a reader could not tell it from the default.
    filer.DeclareCustomProperty(
        "FormatStringCode", *this,
        [](TReader& r, TPersistent& o) {
            static_cast<L&>(o).FormatString = RVFHexToText(r.GetText());
        },
        [](TWriter& w, TPersistent& o) {
            w.PutText(RVFBytesToHex(static_cast<L&>(o).FormatString));
        },
        FormatString != kDefaultFormat);
    // Read and dropped, never written. The text must still be taken from the reader so that it
    // stands at the next property.
    filer.DeclareCustomProperty(
        "FormatStringCodeW", *this, [](TReader& r, TPersistent&) { r.GetText(); }, nullptr, false);
}

// Values without effect are left out of the comparison: StartFrom matters only for counting types.
// The types are compared first, so asking this level alone is enough.
bool TRVListLevel::operator==(const TRVListLevel& o) const {
    if (ListType != o.ListType || (IsCounting() && StartFrom != o.StartFrom)
        || ImageIndex != o.ImageIndex || FormatString != o.FormatString
        || FormatStringW != o.FormatStringW || LeftIndent != o.LeftIndent
        || FirstIndent != o.FirstIndent || MarkerIndent != o.MarkerIndent
        || MarkerAlignment != o.MarkerAlignment || Options != o.Options) {
        return false;
    }
    // A missing font equals a default one, so fonts are compared only if at least one side has a
    // font that is not default. Then both must be present and alike.
    const bool fontsMatter = (Font && !Font->IsDefault()) || (o.Font && !o.Font->IsDefault());
    if (fontsMatter && !(Font && o.Font && Font->SameFont(*o.Font))) {
        return false;
    }
    // A level without a picture and one whose picture has no graphic count as the same. If just
    // one side has a graphic the levels differ; if both have one, the graphics decide.
    const bool noGraphic = !Picture || !Picture->Graphic;
    const bool otherNoGraphic = !o.Picture || !o.Picture->Graphic;
    if (noGraphic || otherNoGraphic) {
        return noGraphic && otherNoGraphic;
    }
    return Picture->SameGraphic(*o.Picture);
}

const TClassInfo& TRVListLevelCollection::StaticClassInfo() {
    static const TClassInfo info("TRVListLevelCollection", &TCollection::StaticClassInfo(), {});
    return info;
}

const TClassInfo& TRVListInfo::StaticClassInfo() {
    static const TClassInfo info("TRVListInfo", &TCustomRVInfo::StaticClassInfo(), kListProps);
    return info;
}

std::unique_ptr<TCollectionItem> TRVListInfo::Clone() const {
    // The id is fixed before the copy is made. Otherwise a list without one would leave original
    // and copy to draw different ids later.
    GetListId();
    return std::make_unique<TRVListInfo>(*this);
}

void TRVListInfo::DeclareCustomProperties(TFiler& filer) {
    TCustomRVInfo::DeclareCustomProperties(filer);
    // Always stored, and writing goes through GetListId, so a list that had no id gets one by
    // being saved.
    filer.DeclareCustomProperty(
        "LstID", *this,
        [](TReader& r, TPersistent& o) { static_cast<TRVListInfo&>(o).SetListId(r.GetInt()); },
        [](TWriter& w, TPersistent& o) { w.PutInt(static_cast<TRVListInfo&>(o).GetListId()); },
        true);
}

int32_t TRVListInfo::GetListId() const {
    // 0 means that no id has been drawn. The generator gives 0 to 2147483646, and the loop draws
    // again if it happens to give 0.
    while (listId_ == 0) {
        listId_ = static_cast<int32_t>(QRandomGenerator::global()->bounded(2147483647));
    }
    return listId_;
}

// Unless ignoreIds is set, the ids must match too, and asking for them draws one for a list that
// has none. Levels are compared by position, which the equal counts checked first make possible.
bool TRVListInfo::EqualsStyle(const TCustomRVInfo& other, bool, bool ignoreIds) const {
    const auto* o = dynamic_cast<const TRVListInfo*>(&other);
    if (o == nullptr || OneLevelPreview != o->OneLevelPreview || Levels.Count() != o->Levels.Count()
        || (!ignoreIds && GetListId() != o->GetListId())) {
        return false;
    }
    for (int i = 0; i < Levels.Count(); ++i) {
        if (!(Levels[i] == o->Levels[i])) {
            return false;
        }
    }
    return true;
}

// Ids are ignored here, so lists that differ in nothing else match; the merge context is not used.
bool TRVListInfo::EqualsStyleMapped(const TCustomRVInfo& current, const TRVMergeContext&) const {
    return EqualsStyle(current, false, true);
}

// One counting level is enough; a list without levels is not a counting list.
bool TRVListInfo::IsCountingList() const {
    for (int i = 0; i < Levels.Count(); ++i) {
        if (Levels[i].IsCounting()) {
            return true;
        }
    }
    return false;
}

const TClassInfo& TRVListInfos::StaticClassInfo() {
    static const TClassInfo info("TRVListInfos", &TCustomRVInfos::StaticClassInfo(), {});
    return info;
}
