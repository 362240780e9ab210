/*
 * Creates items from style numbers and keeps the registry of classes for the kinds that are not
 * built in. CreateItemByStyleNo tries text first, then the fixed kinds, and only then the
 * registry, which RegisterItemClass extends. Registered factories take no arena, so their items
 * come from the heap even when a read supplies one. The registry is shared by the whole process
 * and has no lock of its own.
 */
#include "document/RVItem.h"

#include "document/RVData.h"
#include "document/RVGraphic.h"
#include "document/RVError.h"
#include "document/RVTable.h"

#include <algorithm>
#include <string_view>
#include <vector>

TCustomRVItemInfo::~TCustomRVItemInfo() = default;
TRVControlItemInfo::~TRVControlItemInfo() = default;

TCustomRVNoteItemInfo::TCustomRVNoteItemInfo(int32_t styleNo, const char* seqName)
    : TRVSeqItemInfo(styleNo)
    , Document(std::make_unique<TRVNoteData>()) {
    // Replaces the default counter name set by TRVSeqItemInfo, so that notes count apart from
    // ordinary sequences.
    SeqName = seqName;
}

// Defined here because deleting Document needs the complete TCustomRVData, which the header only
// declares.
TCustomRVNoteItemInfo::~TCustomRVNoteItemInfo() = default;

namespace {

template <class T, class... Args>
std::unique_ptr<TCustomRVItemInfo> MakeIn(TRVItemArena* arena, Args... args) {
    return std::unique_ptr<TCustomRVItemInfo>(arena ? new (*arena) T(args...) : new T(args...));
}

template <class T> std::unique_ptr<TCustomRVItemInfo> Make() {
    return std::make_unique<T>();
}

const TRVItemClass kTableClass { "TRVTableItemInfo", &Make<TRVTableItemInfo> };
const TRVItemClass kLabelClass { "TRVLabelItemInfo", &Make<TRVLabelItemInfo> };
const TRVItemClass kSeqClass { "TRVSeqItemInfo", &Make<TRVSeqItemInfo> };
const TRVItemClass kFootnoteClass { "TRVFootnoteItemInfo", &Make<TRVFootnoteItemInfo> };
const TRVItemClass kEndnoteClass { "TRVEndnoteItemInfo", &Make<TRVEndnoteItemInfo> };
const TRVItemClass kNoteRefClass { "TRVNoteReferenceItemInfo", &Make<TRVNoteReferenceItemInfo> };

struct TRichViewItemTypeInfo {
    int32_t StyleNo;
    const TRVItemClass* ItemClass;
};

// Process-wide; filled on first use with the classes the rich-text units register.
std::vector<TRichViewItemTypeInfo>& Registry() {
    static std::vector<TRichViewItemTypeInfo> registry {
        { snEndnote, &kEndnoteClass },
        { snFootnote, &kFootnoteClass },
        { snNoteReference, &kNoteRefClass },
        { snTable, &kTableClass },
        { snSequence, &kSeqClass },
        { snLabel, &kLabelClass },
    };
    return registry;
}

// The pointer leads into the vector and is good only until the next registration, which may move
// the entries.
const TRichViewItemTypeInfo* FindRegistered(int32_t styleNo) {
    const auto& registry = Registry();
    const auto it = std::find_if(registry.begin(), registry.end(),
        [&](const TRichViewItemTypeInfo& e) { return e.StyleNo == styleNo; });
    return it == registry.end() ? nullptr : &*it;
}

} // namespace

void RegisterItemClass(int32_t styleNo, const TRVItemClass& itemClass) {
    const TRichViewItemTypeInfo* found = FindRegistered(styleNo);
    // Classes are compared by name, not by address; on a match the entry already there stays.
    if (styleNo < snDocRecord
        && (found == nullptr || std::string_view(found->ItemClass->Name) == itemClass.Name)) {
        if (found == nullptr) {
            // Only the address is stored, so the class object must outlive every later lookup.
            Registry().push_back({ styleNo, &itemClass });
        }
        return;
    }
    throw ERichViewError("Can't register RichView item type - this StyleNo is already registered");
}

std::unique_ptr<TCustomRVItemInfo> CreateItemByStyleNo(int32_t styleNo, TRVItemArena* arena) {
    if (styleNo >= 0) {
        return MakeIn<TRVTextItemInfo>(arena, styleNo);
    }
    switch (styleNo) {
    case snBreak:
        return MakeIn<TRVBreakItemInfo>(arena);
    case snPicture:
        return MakeIn<TRVGraphicItemInfo>(arena);
    case snHotspot:
        return MakeIn<TRVHotspotItemInfo>(arena);
    case snControl:
        return MakeIn<TRVControlItemInfo>(arena);
    case snBullet:
        return MakeIn<TRVBulletItemInfo>(arena);
    case snHotPicture:
        return MakeIn<TRVHotGraphicItemInfo>(arena);
    case snListMarker:
        return MakeIn<TRVMarkerItemInfo>(arena);
    case snTab:
        return MakeIn<TRVTabItemInfo>(arena);
    default:
        break;
    }
    const TRichViewItemTypeInfo* found = FindRegistered(styleNo);
    // Numbers such as snCheckpoint (-2) have no item class and end here, so callers must check for
    // null.
    if (found == nullptr) {
        return nullptr;
    }
    auto item = found->ItemClass->Create();
    // The factory is not told the number, so the one asked for is set over the constructor's own.
    item->StyleNo = styleNo;
    return item;
}
