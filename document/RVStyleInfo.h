#pragma once

#include "document/Persistent.h"

#include <cstdint>
#include <string>
#include <vector>

class TCustomRVInfos;

// What a mapped comparison knows during a merge: both collections, the loaded and the
// current style's index, and the mapping of the loaded styles before this one.
struct TRVMergeContext {
    const TCustomRVInfos& Loaded;
    const TCustomRVInfos& Current;
    int LoadedIndex;
    int CurrentIndex;
    const std::vector<int>& Mapping;
};

// The common head of text, paragraph and list styles.
class TCustomRVInfo : public TCollectionItem {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    // Style names never take part.
    virtual bool EqualsStyle(
        const TCustomRVInfo& other, bool ignoreReferences, bool ignoreIds) const = 0;
    // This loaded style against a current one: equal with references ignored, and the
    // next-style reference agreeing through the mapping.
    virtual bool EqualsStyleMapped(const TCustomRVInfo& current, const TRVMergeContext& ctx) const;
    // A counting list style takes its current index for itself during a merge.
    virtual bool IsCountingList() const { return false; }
    // An appended copy's references, indices into the loaded collection, become indices
    // into the current one (-1 when the loaded index was out of range).
    virtual void TranslateReferences(
        const std::vector<int>& mapping, const std::vector<int>* textMapping);

    int32_t BaseStyleNo = -1;
    std::string StyleName;
    bool Standard = true;
    int32_t StyleTemplateId = -1;

protected:
    // The index of the style that follows this one (NextStyleNo, NextParaNo); -1: none.
    virtual int32_t NextReference() const { return -1; }
    static int32_t Translate(int32_t index, const std::vector<int>& mapping);
};

// A numbered list of styles of one kind.
class TCustomRVInfos : public TCollection {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    TCustomRVInfo& Info(int index) { return static_cast<TCustomRVInfo&>(Item(index)); }
    const TCustomRVInfo& Info(int index) const {
        return static_cast<const TCustomRVInfo&>(Item(index));
    }

    // Merges loaded styles into this collection: equal styles are reused, the others
    // appended; mapping gets, for each loaded style, its index here afterwards. The
    // text-style mapping, when given, translates a paragraph's DefStyleNo.
    void MergeStyles(const TCustomRVInfos& loaded, const std::vector<int>* textMapping,
        std::vector<int>& mapping);
};
