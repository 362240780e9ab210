// The record operations of the simple item kinds: header tails, property lines and
// whole records of breaks, tabs, bullets, hotspots and list markers.
#include "document/RVFHeader.h"
#include "document/RVFLines.h"
#include "document/RVFValues.h"
#include "document/RVItem.h"

#include <algorithm>

namespace {

const int kVShift = RVFIntPropIndex("vshift");
const int kVShiftAbs = RVFIntPropIndex("vshiftabs");
const int kSpacing = RVFIntPropIndex("spacing");
const int kUnremovable = RVFIntPropIndex("unremovable");
const int kNoHtmlSize = RVFIntPropIndex("nohtmlsize");
const int kHint = RVFTextPropIndex("hint");
const int kAlt = RVFTextPropIndex("alt");

// Property lines name the property by text, so the index is turned back into its name here.
void PutIntProp(plat::MemoryStream& stream, int index, int32_t value) {
    RVFWriteLine(stream, RVFIntPropLine(RVFIntPropName(index), value));
}

// Shared by the kinds whose record carries no binary block. lineCount must equal the number of
// lines the caller writes after the header, property lines included.
void WriteNonTextHeader(plat::MemoryStream& stream, const TCustomRVItemInfo& item,
    const TRVFItemEnv& env, int lineCount, bool continuePara, int32_t paraNo) {
    RVFWriteItemHeader(stream, item, env, lineCount, rvfsPlain, continuePara, paraNo);
}

// Keeps the low eight bits only, so out of range numbers wrap instead of failing: 257 becomes 1
// and -1 becomes 255.
uint8_t LowByte(int32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

} // namespace

// Inline items continuing their paragraph write -1 and the continuation flag; the others
// write the paragraph they were given.
void RVFWriteItemHeader(plat::MemoryStream& stream, const TCustomRVItemInfo& item,
    const TRVFItemEnv& env, int lineCount, int saveType, bool continuePara, int32_t paraNo) {
    // The changes below are made on a copy, so writing an item never alters its options.
    uint8_t flags = item.ItemOptions;
    if (item.StyleNo == snTable) {
        // A table's header holds only the four flags, whatever else the options carry.
        flags &= ContinuesPara | PageBreak | NewLine | Utf16Text;
    }
    // The item sits in a paragraph that is already open, so the page break and new line flags are
    // taken off along with the paragraph number. A block item ignores continuePara and keeps both
    // its flags and paraNo.
    if (item.IsInline() && continuePara) {
        paraNo = -1;
        flags = static_cast<uint8_t>((flags | ContinuesPara) & ~(PageBreak | NewLine));
    }
    // The tail is virtual: each kind returns the text that its own ReadRvfTail takes apart again,
    // so the two must change together.
    const std::string tail = item.RvfTailText(env);
    RVFWriteHeaderLine(stream, { item.StyleNo, {} }, lineCount,
        RVFStyleRefOf(TRVFStyleKind::Para, paraNo, env.Style, env.UseStyleNames), flags, saveType,
        item.Tag, tail);
}

// Kinds without a tail of their own accept whatever stands there and leave it unread.
bool TCustomRVItemInfo::ReadRvfTail(TRVFTokens&, const TRVFItemEnv&, bool&) {
    return true;
}

// Property lines are read leniently: a line that does not split into name and value, or whose name
// is unknown, is passed over and the record goes on. Kinds with fixed lines take those first and
// send the remaining ones here.
bool TCustomRVItemInfo::ReadRvfDataLine(std::string_view line, const TRVFItemEnv& env, int) {
    std::string_view name;
    std::string_view value;
    if (!RVFSplitPropLine(line, name, value)) {
        return true;
    }
    // The name is tried as a number property first, then as a text one. The setter's result is
    // dropped on purpose of the same leniency: a known property that this kind does not keep is
    // ignored, not an error.
    if (const int index = RVFIntPropIndex(name); index > 0) {
        SetIntProp(index, RVFIntPropValue(value));
    } else if (const int index = RVFTextPropIndex(name); index > 0) {
        SetTextProp(index, RVFUnescape(value, env.Utf8Names));
    }
    return true; // custom properties: the standard items have none
}

// A kind that does not override this leaves nothing in the stream, not even a header.
void TCustomRVItemInfo::WriteRvfRecord(
    plat::MemoryStream&, const TRVFItemEnv&, bool, int32_t) const { }

std::string TCustomRVItemInfo::RvfTailText(const TRVFItemEnv&) const {
    return {};
}

// The count goes into the header before the lines themselves are written. Each override must
// therefore test the same conditions as its WriteRvfProps, and both build on their base class.
int TCustomRVItemInfo::CountRvfProps() const {
    return Hint.empty() ? 0 : 1;
}

void TCustomRVItemInfo::WriteRvfProps(plat::MemoryStream& stream) const {
    if (!Hint.empty()) {
        RVFWriteLine(stream, RVFTextPropLine(RVFTextPropName(kHint), Hint));
    }
}

// False means that the class does not keep this property. Derived classes test their own indexes
// and hand the rest to their base, so an unclaimed index ends here or in an override that returns
// false itself.
bool TCustomRVItemInfo::SetIntProp(int, int32_t) {
    return false;
}

bool TCustomRVItemInfo::SetTextProp(int index, std::string_view value) {
    if (index != kHint) {
        return false;
    }
    Hint = value;
    return true;
}

// With a hint and the protection set this gives 2, matching the two lines WriteRvfProps puts out.
int TRVNonTextItemInfo::CountRvfProps() const {
    return TCustomRVItemInfo::CountRvfProps() + (DeleteProtect ? 1 : 0);
}

void TRVNonTextItemInfo::WriteRvfProps(plat::MemoryStream& stream) const {
    TCustomRVItemInfo::WriteRvfProps(stream);
    // The line is written only for a protected item; when it is absent, reading leaves
    // DeleteProtect as it was.
    if (DeleteProtect) {
        PutIntProp(stream, kUnremovable, 1);
    }
}

bool TRVNonTextItemInfo::SetIntProp(int index, int32_t value) {
    if (index != kUnremovable) {
        return false;
    }
    DeleteProtect = value != 0;
    return true;
}

// A break may have no tail at all and then gets a plain look of width 1. Otherwise all three
// numbers are needed.
bool TRVBreakItemInfo::ReadRvfTail(TRVFTokens& tail, const TRVFItemEnv&, bool&) {
    if (tail.AtEnd()) {
        Color = clNone;
        Style = 0;
        Width = 1;
        return true;
    }
    // Locals hold the numbers until all three are read, so a bad tail leaves the break's fields
    // unchanged.
    int32_t color = 0;
    int32_t style = 0;
    int32_t width = 0;
    if (!tail.Number(color) || !tail.Number(style) || !tail.Number(width)) {
        return false;
    }
    Color = color;
    Style = LowByte(style);
    Width = LowByte(width);
    return true;
}

void TRVBreakItemInfo::WriteRvfRecord(
    plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara, int32_t paraNo) const {
    WriteNonTextHeader(stream, *this, env, CountRvfProps(), continuePara, paraNo);
    WriteRvfProps(stream);
}

// Colour, style and width must stay in this order, the one ReadRvfTail expects. They are always
// written, even when they equal the values an empty tail stands for.
std::string TRVBreakItemInfo::RvfTailText(const TRVFItemEnv&) const {
    return std::to_string(Color) + ' ' + std::to_string(Style) + ' ' + std::to_string(Width);
}

// An empty tail means alignment 0. A number is cut to its low byte and cast without a check
// against the enum's names.
bool TRVRectItemInfo::ReadRvfTail(TRVFTokens& tail, const TRVFItemEnv&, bool&) {
    int32_t valign = 0;
    if (!tail.AtEnd() && !tail.Number(valign)) {
        return false;
    }
    VAlign = static_cast<TRVVAlign>(LowByte(valign));
    return true;
}

std::string TRVRectItemInfo::RvfTailText(const TRVFItemEnv&) const {
    return std::to_string(VAlign);
}

// Only values away from 0, false and 1 take a line. With a VShift of 3, VShiftAbs off and a
// Spacing of 0, two lines are added to those of the base.
int TRVRectItemInfo::CountRvfProps() const {
    return TRVNonTextItemInfo::CountRvfProps() + (VShift != 0 ? 1 : 0) + (VShiftAbs ? 1 : 0)
        + (Spacing != 1 ? 1 : 0);
}

void TRVRectItemInfo::WriteRvfProps(plat::MemoryStream& stream) const {
    TRVNonTextItemInfo::WriteRvfProps(stream);
    if (VShift != 0) {
        PutIntProp(stream, kVShift, VShift);
    }
    if (VShiftAbs) {
        PutIntProp(stream, kVShiftAbs, 1);
    }
    // The usual spacing is 1, not 0, so a spacing of 0 has to be written out or it would be lost.
    if (Spacing != 1) {
        PutIntProp(stream, kSpacing, Spacing);
    }
}

bool TRVRectItemInfo::SetIntProp(int index, int32_t value) {
    if (index == kVShift) {
        VShift = value;
    } else if (index == kVShiftAbs) {
        VShiftAbs = value != 0;
    } else if (index == kSpacing) {
        // A negative spacing is raised to 0, which still differs from 1 and so is written again on
        // the next save.
        Spacing = std::max(value, 0);
    } else {
        return TRVNonTextItemInfo::SetIntProp(index, value);
    }
    return true;
}

// Without a tail the tab keeps the text style it already has. Otherwise the style may be given by
// number or by name, and byName tells the caller which it was.
bool TRVTabItemInfo::ReadRvfTail(TRVFTokens& tail, const TRVFItemEnv& env, bool& byName) {
    if (tail.AtEnd()) {
        return true;
    }
    return RVFReadStyleRef(
        tail, TRVFStyleKind::Text, env.Style, env.Utf8Names, TextStyleNo, byName);
}

void TRVTabItemInfo::WriteRvfRecord(
    plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara, int32_t paraNo) const {
    // A tab's hint, protection and placement are not stored.
    WriteNonTextHeader(stream, *this, env, 0, continuePara, paraNo);
}

std::string TRVTabItemInfo::RvfTailText(const TRVFItemEnv& env) const {
    return RVFStyleRefText(TRVFStyleKind::Text, TextStyleNo, env.Style, env.UseStyleNames);
}

// Both numbers are required, unlike the tails above that may be empty. The vertical alignment of
// the base class has no place in this tail.
bool TRVBulletItemInfo::ReadRvfTail(TRVFTokens& tail, const TRVFItemEnv&, bool&) {
    // Without an image list (no view of the system has one) the index is not checked.
    return tail.Number(ImageListTag) && tail.Number(ImageIndex);
}

bool TRVBulletItemInfo::ReadRvfDataLine(
    std::string_view line, const TRVFItemEnv& env, int lineIndex) {
    // The first line is the item's text whatever it looks like, so a text shaped like a property
    // is not mistaken for one. Property lines start at index 1.
    if (lineIndex == 0) {
        ItemText = line;
        return true;
    }
    return TRVRectItemInfo::ReadRvfDataLine(line, env, lineIndex);
}

void TRVBulletItemInfo::WriteRvfRecord(
    plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara, int32_t paraNo) const {
    WriteNonTextHeader(stream, *this, env, CountRvfProps() + 1, continuePara, paraNo);
    RVFWriteLine(stream, ItemText);
    WriteRvfProps(stream);
}

std::string TRVBulletItemInfo::RvfTailText(const TRVFItemEnv&) const {
    return std::to_string(ImageListTag) + ' ' + std::to_string(ImageIndex);
}

// Adds this class's two properties to those for placement, protection and hint counted further up.
int TRVBulletItemInfo::CountRvfProps() const {
    return TRVRectItemInfo::CountRvfProps() + (NoHTMLImageSize ? 1 : 0) + (Alt.empty() ? 0 : 1);
}

void TRVBulletItemInfo::WriteRvfProps(plat::MemoryStream& stream) const {
    TRVRectItemInfo::WriteRvfProps(stream);
    if (NoHTMLImageSize) {
        PutIntProp(stream, kNoHtmlSize, 1);
    }
    if (!Alt.empty()) {
        RVFWriteLine(stream, RVFTextPropLine(RVFTextPropName(kAlt), Alt));
    }
}

bool TRVBulletItemInfo::SetIntProp(int index, int32_t value) {
    if (index == kNoHtmlSize) {
        NoHTMLImageSize = value != 0;
        return true;
    }
    return TRVRectItemInfo::SetIntProp(index, value);
}

// Only Alt is kept here; the hint is handled by the base.
bool TRVBulletItemInfo::SetTextProp(int index, std::string_view value) {
    if (index == kAlt) {
        Alt = value;
        return true;
    }
    return TRVRectItemInfo::SetTextProp(index, value);
}

bool TRVHotspotItemInfo::ReadRvfTail(TRVFTokens& tail, const TRVFItemEnv& env, bool& byName) {
    if (!TRVBulletItemInfo::ReadRvfTail(tail, env, byName)) {
        return false;
    }
    // The hot image falls back to the normal one when the tail stops after two numbers: "5 2"
    // gives image 2 for both, "5 2 3" gives 2 and a hot image of 3.
    HotImageIndex = ImageIndex;
    return tail.AtEnd() || tail.Number(HotImageIndex);
}

std::string TRVHotspotItemInfo::RvfTailText(const TRVFItemEnv& env) const {
    return TRVBulletItemInfo::RvfTailText(env) + ' ' + std::to_string(HotImageIndex);
}

// The list style comes first, by number or name, then level, start and reset flag. All four are
// required. The first three go straight into the fields, so a failing tail may leave some of them
// already changed.
bool TRVMarkerItemInfo::ReadRvfTail(TRVFTokens& tail, const TRVFItemEnv& env, bool& byName) {
    int32_t reset = 0;
    if (!RVFReadStyleRef(tail, TRVFStyleKind::List, env.Style, env.Utf8Names, ListNo, byName)
        || !tail.Number(Level) || !tail.Number(StartFrom) || !tail.Number(reset)) {
        return false;
    }
    Reset = reset != 0;
    return true;
}

// No text line precedes the properties, unlike a bullet's record, so the count is exactly that of
// the properties.
void TRVMarkerItemInfo::WriteRvfRecord(
    plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara, int32_t paraNo) const {
    WriteNonTextHeader(stream, *this, env, CountRvfProps(), continuePara, paraNo);
    WriteRvfProps(stream);
}

// Reset is written as 1 or 0, while reading takes any number other than 0 as true.
std::string TRVMarkerItemInfo::RvfTailText(const TRVFItemEnv& env) const {
    return RVFStyleRefText(TRVFStyleKind::List, ListNo, env.Style, env.UseStyleNames) + ' '
        + std::to_string(Level) + ' ' + std::to_string(StartFrom) + ' ' + (Reset ? "1" : "0");
}

// A marker adds only the image size flag to the placement properties; this condition is repeated
// in WriteRvfProps.
int TRVMarkerItemInfo::CountRvfProps() const {
    return TRVRectItemInfo::CountRvfProps() + (NoHTMLImageSize ? 1 : 0);
}

void TRVMarkerItemInfo::WriteRvfProps(plat::MemoryStream& stream) const {
    TRVRectItemInfo::WriteRvfProps(stream);
    if (NoHTMLImageSize) {
        PutIntProp(stream, kNoHtmlSize, 1);
    }
}

bool TRVMarkerItemInfo::SetIntProp(int index, int32_t value) {
    if (index == kNoHtmlSize) {
        NoHTMLImageSize = value != 0;
        return true;
    }
    return TRVRectItemInfo::SetIntProp(index, value);
}
