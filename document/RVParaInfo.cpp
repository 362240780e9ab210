/*
 * Describes tab stops and paragraph styles to the property streaming and gives paragraph styles
 * their comparison and reference translation. The name tables feed the property tables, and each
 * StaticClassInfo joins one of those, or an empty one, to the parent's description. A style merge
 * calls EqualsStyle to look for a reusable style, and later TranslateReferences on the copies it
 * had to append.
 */
#include "document/RVParaInfo.h"

namespace {

// The names stand in the order of the TRVTabAlign values, as in the other enum tables here; a new
// enumerator needs its name at the same place.
constexpr std::string_view kTabAlignNames[] = { "rvtaLeft", "rvtaRight", "rvtaCenter" };
constexpr std::string_view kAlignmentNames[] = { "rvaLeft", "rvaRight", "rvaCenter", "rvaJustify" };
constexpr std::string_view kLineSpacingNames[] = {
    "rvlsPercent",
    "rvlsSpaceBetween",
    "rvlsLineHeightAtLeast",
    "rvlsLineHeightExact",
};
constexpr std::string_view kParaOptionNames[] = {
    "rvpaoNoWrap",
    "rvpaoReadOnly",
    "rvpaoStyleProtect",
    "rvpaoDoNotWantReturns",
    "rvpaoKeepLinesTogether",
    "rvpaoKeepWithNext",
    "rvpaoWidowOrphanControl",
};
// Entry n names bit n of ModifiedProperties1, so an entry inserted in the middle would shift the
// meaning of the later bits. The 27 names fit the 32-bit field.
constexpr std::string_view kModified1Names[] = {
    "rvpiFirstIndent",
    "rvpiLeftIndent",
    "rvpiRightIndent",
    "rvpiSpaceBefore",
    "rvpiSpaceAfter",
    "rvpiAlignment",
    "rvpiNextParaNo",
    "rvpiDefStyleNo",
    "rvpiLineSpacing",
    "rvpiLineSpacingType",
    "rvpiBackground_Color",
    "rvpiBackground_BO_Left",
    "rvpiBackground_BO_Top",
    "rvpiBackground_BO_Right",
    "rvpiBackground_BO_Bottom",
    "rvpiBorder_Color",
    "rvpiBorder_Style",
    "rvpiBorder_Width",
    "rvpiBorder_InternalWidth",
    "rvpiBorder_BO_Left",
    "rvpiBorder_BO_Top",
    "rvpiBorder_BO_Right",
    "rvpiBorder_BO_Bottom",
    "rvpiBorder_Vis_Left",
    "rvpiBorder_Vis_Top",
    "rvpiBorder_Vis_Right",
    "rvpiBorder_Vis_Bottom",
};
constexpr std::string_view kModified2Names[] = {
    "rvpiNoWrap",
    "rvpiReadOnly",
    "rvpiStyleProtect",
    "rvpiDoNotWantReturns",
    "rvpiKeepLinesTogether",
    "rvpiKeepWithNext",
    "rvpiTabs",
    "rvpiBiDiMode",
};

constexpr TPropInfo kTabProps[] = {
    EnumProp<&TRVTabInfo::Align>("Align", kTabAlignNames, rvtaLeft),
    IntPropNoDefault<&TRVTabInfo::Position>("Position"),
    StrProp<&TRVTabInfo::Leader>("Leader"),
};

using P = TCustomRVParaInfo;
// The defaults repeat the member initialisers of the class, for example 100 and rvlsPercent for
// the line spacing; change both together.
constexpr TPropInfo kCustomParaProps[] = {
    IntProp<&P::FirstIndent>("FirstIndent", 0),
    IntProp<&P::LeftIndent>("LeftIndent", 0),
    IntProp<&P::RightIndent>("RightIndent", 0),
    IntProp<&P::SpaceBefore>("SpaceBefore", 0),
    IntProp<&P::SpaceAfter>("SpaceAfter", 0),
    EnumProp<&P::Alignment>("Alignment", kAlignmentNames, rvaLeft),
    ObjProp<&P::Border>("Border"),
    ObjProp<&P::Background>("Background"),
    IntProp<&P::LineSpacing>("LineSpacing", 100),
    EnumProp<&P::LineSpacingType>("LineSpacingType", kLineSpacingNames, rvlsPercent),
    SetProp<&P::Options>("Options", kParaOptionNames, 0),
    EnumProp<&P::BiDiMode>("BiDiMode", rvnames::kBiDiMode, rvbdUnspecified),
    ObjProp<&P::Tabs>("Tabs"),
};

constexpr TPropInfo kParaProps[] = {
    IntProp<&TParaInfo::NextParaNo>("NextParaNo", -1),
    IntProp<&TParaInfo::DefStyleNo>("DefStyleNo", -1),
    SetProp<&TParaInfo::ModifiedProperties1>("ModifiedProperties1", kModified1Names, 0),
    SetProp<&TParaInfo::ModifiedProperties2>("ModifiedProperties2", kModified2Names, 0),
};

} // namespace

// The local static is built on the first call, and its arguments call the parent's
// StaticClassInfo, so a parent's description exists before its child's, whatever the order of
// initialisation between source files.
const TClassInfo& TRVTabInfo::StaticClassInfo() {
    static const TClassInfo info("TRVTabInfo", &TCollectionItem::StaticClassInfo(), kTabProps);
    return info;
}

const TClassInfo& TRVTabInfos::StaticClassInfo() {
    static const TClassInfo info("TRVTabInfos", &TCollection::StaticClassInfo(), {});
    return info;
}

const TClassInfo& TCustomRVParaInfo::StaticClassInfo() {
    static const TClassInfo info(
        "TCustomRVParaInfo", &TCustomRVInfo::StaticClassInfo(), kCustomParaProps);
    return info;
}

const TClassInfo& TParaInfo::StaticClassInfo() {
    static const TClassInfo info("TParaInfo", &TCustomRVParaInfo::StaticClassInfo(), kParaProps);
    return info;
}

const TClassInfo& TParaInfos::StaticClassInfo() {
    static const TClassInfo info("TParaInfos", &TCustomRVInfos::StaticClassInfo(), {});
    return info;
}

// Tab stops are compared pairwise, so the same stops in another order make a different style.
// StyleName, Standard and BaseStyleNo take no part, and the unnamed last flag has no effect here.
bool TParaInfo::EqualsStyle(const TCustomRVInfo& other, bool ignoreReferences, bool) const {
    const auto* o = dynamic_cast<const TParaInfo*>(&other);
    if (o == nullptr) {
        return false;
    }
    bool tabsEqual = Tabs.Count() == o->Tabs.Count();
    // Testing tabsEqual first keeps the loop from starting when the counts differ, so o->Tabs is
    // not indexed past its end.
    for (int i = 0; tabsEqual && i < Tabs.Count(); ++i) {
        tabsEqual = Tabs[i] == o->Tabs[i];
    }
    return tabsEqual && Alignment == o->Alignment && FirstIndent == o->FirstIndent
        && LeftIndent == o->LeftIndent && RightIndent == o->RightIndent
        && SpaceBefore == o->SpaceBefore && SpaceAfter == o->SpaceAfter
        && LineSpacing == o->LineSpacing && LineSpacingType == o->LineSpacingType
        && Options == o->Options && BiDiMode == o->BiDiMode && Background == o->Background
        && Border == o->Border && ModifiedProperties1 == o->ModifiedProperties1
        && ModifiedProperties2 == o->ModifiedProperties2 && StyleTemplateId == o->StyleTemplateId
        && (ignoreReferences || (NextParaNo == o->NextParaNo && DefStyleNo == o->DefStyleNo));
}

// Must run once per copy, as a second run would look up an index that is already translated. With
// the mapping {4, 2}, a NextParaNo of 1 becomes 2, and 5 becomes -1.
void TParaInfo::TranslateReferences(
    const std::vector<int>& mapping, const std::vector<int>* textMapping) {
    TCustomRVParaInfo::TranslateReferences(mapping, textMapping);
    NextParaNo = Translate(NextParaNo, mapping);
    // DefStyleNo indexes the text styles, so it needs their mapping; without one it keeps the
    // loaded value.
    if (textMapping != nullptr) {
        DefStyleNo = Translate(DefStyleNo, *textMapping);
    }
}
