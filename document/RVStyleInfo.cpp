/*
 * Merges the styles of a loaded collection into the current one and records where each ended up.
 * MergeStyles looks for an equal style with EqualsStyleMapped, appends a clone when there is none,
 * and finally renumbers the references of the clones. The mapping grows by one entry for each
 * loaded style, and both the comparison and the renumbering read it.
 */
#include "document/RVStyleInfo.h"

#include <algorithm>

namespace {

constexpr TPropInfo kInfoProps[] = {
    IntProp<&TCustomRVInfo::BaseStyleNo>("BaseStyleNo", -1),
    StrProp<&TCustomRVInfo::StyleName>("StyleName"),
    BoolProp<&TCustomRVInfo::Standard>("Standard", true),
    IntProp<&TCustomRVInfo::StyleTemplateId>("StyleTemplateId", -1),
};

} // namespace

const TClassInfo& TCustomRVInfo::StaticClassInfo() {
    static const TClassInfo info("TCustomRVInfo", &TCollectionItem::StaticClassInfo(), kInfoProps);
    return info;
}

const TClassInfo& TCustomRVInfos::StaticClassInfo() {
    static const TClassInfo info("TCustomRVInfos", &TCollection::StaticClassInfo(), {});
    return info;
}

// A negative index means no reference and is returned unchanged. With the mapping {3, 0}, index 1
// gives 0 and index 2 gives -1.
int32_t TCustomRVInfo::Translate(int32_t index, const std::vector<int>& mapping) {
    if (index < 0) {
        return index;
    }
    return static_cast<size_t>(index) < mapping.size() ? mapping[static_cast<size_t>(index)] : -1;
}

bool TCustomRVInfo::EqualsStyleMapped(
    const TCustomRVInfo& current, const TRVMergeContext& ctx) const {
    if (!EqualsStyle(current, true, false)) {
        return false;
    }
    const int32_t mine = NextReference();
    const int32_t theirs = current.NextReference();
    if (mine < 0 || theirs < 0) {
        return mine < 0 && theirs < 0;
    }
    // The style being compared has no mapping entry yet, so a reference to itself is settled
    // before the lookup.
    if (mine == ctx.LoadedIndex) {
        return theirs == ctx.CurrentIndex; // both follow themselves
    }
    if (static_cast<size_t>(mine) < ctx.Mapping.size()) {
        return ctx.Mapping[static_cast<size_t>(mine)] == theirs;
    }
    // A loaded style not merged yet: its next style must equal the current next style.
    if (mine >= ctx.Loaded.Count() || theirs >= ctx.Current.Count()) {
        return false;
    }
    // References are ignored here, so the check ends after one step even when styles follow each
    // other in a circle.
    return ctx.Loaded.Info(mine).EqualsStyle(ctx.Current.Info(theirs), true, false);
}

void TCustomRVInfo::TranslateReferences(const std::vector<int>& mapping, const std::vector<int>*) {
    BaseStyleNo = Translate(BaseStyleNo, mapping);
}

void TCustomRVInfos::MergeStyles(
    const TCustomRVInfos& loaded, const std::vector<int>* textMapping, std::vector<int>& mapping) {
    mapping.clear();
    const int initialCount = Count();
    std::vector<int> taken;
    for (int i = 0; i < loaded.Count(); ++i) {
        const TCustomRVInfo& style = loaded.Info(i);
        auto fits = [&](int j) {
            return std::find(taken.begin(), taken.end(), j) == taken.end()
                && style.EqualsStyleMapped(
                    Info(j), TRVMergeContext { loaded, *this, i, j, mapping });
        };
        int chosen = -1;
        // The same index is tried before the first match: with equal styles at 0 and 2, loaded
        // style 2 can keep index 2.
        if (i < Count() && fits(i)) {
            chosen = i;
        } else {
            for (int j = 0; j < Count() && chosen < 0; ++j) {
                if (fits(j)) {
                    chosen = j;
                }
            }
        }
        if (chosen < 0) {
            Append(style.Clone());
            chosen = Count() - 1;
        }
        mapping.push_back(chosen);
        // A counting list claims its index, so a second equal list in the loaded collection gets
        // another one.
        if (style.IsCountingList()) {
            taken.push_back(chosen);
        }
    }
    // This waits for the whole mapping, since a style may refer to a later one: translated while
    // style 0 is handled, a reference to 1 would find no entry and become -1. Reused styles keep
    // their references.
    for (int k = initialCount; k < Count(); ++k) {
        Info(k).Standard = false;
        Info(k).TranslateReferences(mapping, textMapping);
    }
}
