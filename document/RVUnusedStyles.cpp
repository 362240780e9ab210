/*
 * Shrinks a view's style sheet to the text, paragraph and list styles still in use and renumbers
 * the references to them. A first walk over the main document and those nested in cells and notes
 * marks the styles that items name, and a loop then adds the styles which marked styles name. From
 * the marks each sheet gets a table from old to new index, the sheets are rebuilt, and a second
 * walk translates the items. The order matters: marking must be complete before the tables are
 * made, and both walks must look at the same references.
 */
#include "document/RVUnusedStyles.h"

#include "document/RVData.h"
#include "document/RVFontInfo.h"
#include "document/RVItem.h"
#include "document/RVListInfo.h"
#include "document/RVParaInfo.h"
#include "document/RVStyle.h"
#include "document/RVTable.h"
#include "document/RichView.h"

#include <functional>
#include <vector>

namespace {

struct Kind {
    std::vector<bool> used;
    std::vector<int> mapping; // old index -> new index, -1 for a dropped style

    // Style 0 is kept even if nothing names it, so it maps to 0 and New can fall back on it.
    explicit Kind(int count)
        : used(static_cast<size_t>(count), false) {
        if (count > 0) {
            used[0] = true;
        }
    }
    // True when the index named a style not marked before.
    bool Mark(int32_t index) {
        // Negative and too large indexes are ignored, so callers may pass "no style" values
        // untested.
        if (index < 0 || static_cast<size_t>(index) >= used.size() || used[static_cast<size_t>(index)]) {
            return false;
        }
        used[static_cast<size_t>(index)] = true;
        return true;
    }
    // Kept styles close ranks in their old order: with styles 0, 2 and 3 used out of four, the
    // mapping is 0, -1, 1, 2.
    void Map() {
        mapping.assign(used.size(), -1);
        int next = 0;
        for (size_t i = 0; i < used.size(); ++i) {
            if (used[i]) {
                mapping[i] = next++;
            }
        }
    }
    // Indexes outside the sheet were never shown with a style of their own: they take style 0.
    int32_t New(int32_t index) const {
        // Negative numbers do not name a style in the sheet and pass through unchanged.
        if (index < 0) {
            return index;
        }
        if (static_cast<size_t>(index) >= mapping.size()) {
            return mapping.empty() ? index : 0;
        }
        return mapping[static_cast<size_t>(index)];
    }
};

// Every document of the view: the main one, then the cells and notes inside, depth first.
void ForEachData(TCustomRVData& data, const std::function<void(TCustomRVData&)>& visit) {
    visit(data);
    for (auto& item : data.Items) {
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item.get())) {
            for (TRVTableRow& row : table->Rows) {
                for (auto& cell : row.Cells) {
                    // Positions covered by a merged cell are null.
                    if (cell) {
                        ForEachData(*cell, visit);
                    }
                }
            }
        } else if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item.get()); note && note->Document) {
            ForEachData(*note->Document, visit);
        }
    }
}

// Copies are appended in the order in which Map numbers them, so each lands at its mapped index.
// References are translated afterwards with the old-to-new tables; textMapping is given for
// paragraph styles alone, as their DefStyleNo names a text style.
template <class Infos> void Rebuild(Infos& infos, const Kind& kind, const std::vector<int>* textMapping) {
    Infos kept;
    for (int i = 0; i < infos.Count(); ++i) {
        if (kind.used[static_cast<size_t>(i)]) {
            kept.Append(infos.Item(i).Clone());
        }
    }
    for (int i = 0; i < kept.Count(); ++i) {
        kept.Info(i).TranslateReferences(kind.mapping, textMapping);
    }
    infos = std::move(kept);
}

} // namespace

void DeleteUnusedStyles(TCustomRichView& view) {
    TRVStyle& style = view.Style;
    Kind text(style.TextStyles.Count());
    Kind para(style.ParaStyles.Count());
    Kind list(style.ListStyles.Count());
    ForEachData(view.RVData, [&](TCustomRVData& data) {
        list.Mark(data.FirstMarkerListNo);
        for (const auto& item : data.Items) {
            para.Mark(item->ParaNo);
            if (item->StyleNo >= 0 && item->StyleNo != kUnmappedStyleNo) {
                text.Mark(item->StyleNo);
            }
            text.Mark(item->AssociatedTextStyleNo());
            if (const auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(item.get())) {
                list.Mark(marker->ListNo);
            }
        }
    });
    // Styles that used styles name are used too.
    for (bool grew = true; grew;) {
        // Repeats until a pass marks nothing new. If style 5 is based on 2 and 2 on 1, the first
        // pass marks 2, the second 1. A paragraph style can also mark a text style after the text
        // loop has run. Circular references end too, since Mark returns true once per style.
        grew = false;
        for (int i = 0; i < style.TextStyles.Count(); ++i) {
            if (text.used[static_cast<size_t>(i)]) {
                grew |= text.Mark(style.TextStyles[i].BaseStyleNo);
                grew |= text.Mark(style.TextStyles[i].NextStyleNo);
            }
        }
        for (int i = 0; i < style.ParaStyles.Count(); ++i) {
            if (para.used[static_cast<size_t>(i)]) {
                grew |= para.Mark(style.ParaStyles[i].BaseStyleNo);
                grew |= para.Mark(style.ParaStyles[i].NextParaNo);
                grew |= text.Mark(style.ParaStyles[i].DefStyleNo);
            }
        }
        for (int i = 0; i < style.ListStyles.Count(); ++i) {
            if (list.used[static_cast<size_t>(i)]) {
                grew |= list.Mark(style.ListStyles[i].BaseStyleNo);
            }
        }
    }
    text.Map();
    para.Map();
    list.Map();
    Rebuild(style.TextStyles, text, nullptr);
    Rebuild(style.ParaStyles, para, &text.mapping);
    Rebuild(style.ListStyles, list, nullptr);
    ForEachData(view.RVData, [&](TCustomRVData& data) {
        data.FirstMarkerListNo = list.New(data.FirstMarkerListNo);
        for (auto& item : data.Items) {
            item->ParaNo = para.New(item->ParaNo);
            // The same test as in the first walk, so a number translated here was marked there and
            // cannot map to -1.
            if (item->StyleNo >= 0 && item->StyleNo != kUnmappedStyleNo) {
                item->StyleNo = text.New(item->StyleNo);
            }
            if (item->AssociatedTextStyleNo() >= 0) {
                item->SetAssociatedTextStyleNo(text.New(item->AssociatedTextStyleNo()));
            }
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item.get())) {
                marker->ListNo = list.New(marker->ListNo);
            }
        }
    });
}
