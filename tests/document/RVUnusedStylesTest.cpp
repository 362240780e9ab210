/*
 * Checks that DeleteUnusedStyles drops the styles nothing refers to and moves each reference to
 * the new number of its style. Styles are referred to by their index, so a removal shifts those
 * after it, and items, table cells and the styles themselves must all follow. Sheet gives the
 * styles names by their old index, and Names lists what is left in order.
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

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TRVTextItemInfo> TextItem(int32_t style, int32_t para, const char* text) {
    auto item = std::make_unique<TRVTextItemInfo>(style);
    item->ParaNo = para;
    item->ItemText = text;
    return item;
}

// Six text styles, four paragraph styles, three list styles; the names tell them apart
// after renumbering.
void Sheet(TCustomRichView& view) {
    for (int i = 0; i < 6; ++i) {
        view.Style.TextStyles.Add().StyleName = "t" + std::to_string(i);
    }
    for (int i = 0; i < 4; ++i) {
        view.Style.ParaStyles.Add().StyleName = "p" + std::to_string(i);
    }
    for (int i = 0; i < 3; ++i) {
        view.Style.ListStyles.Add().StyleName = "l" + std::to_string(i);
    }
}

std::vector<std::string> Names(const TCustomRVInfos& infos) {
    std::vector<std::string> names;
    for (int i = 0; i < infos.Count(); ++i) {
        names.push_back(infos.Info(i).StyleName);
    }
    return names;
}

TEST(RVUnusedStyles, DropsWhatNothingUsesAndRenumbersTheRest) {
    TCustomRichView view;
    Sheet(view);
    // t4 is the next style of t2; p3's default text style is t5, and p3 is used by a cell.
    view.Style.TextStyles[2].NextStyleNo = 4;
    view.Style.ParaStyles[3].DefStyleNo = 5;
    view.RVData.Items.push_back(TextItem(2, 2, "main"));
    auto marker = std::make_unique<TRVMarkerItemInfo>();
    marker->ListNo = 2;
    marker->ParaNo = 2;
    view.RVData.Items.push_back(std::move(marker));
    auto table = std::make_unique<TRVTableItemInfo>();
    table->ParaNo = 0;
    table->SetSize(1, 1);
    TRVTableCellData& cell = *table->Cell(0, 0);
    // The cell is emptied first so that the item added here is Items[0], which the checks read.
    cell.Items.clear();
    cell.Items.push_back(TextItem(3, 3, "cell"));
    view.RVData.Items.push_back(std::move(table));

    DeleteUnusedStyles(view);

    // Only t1 goes, so 2, 3, 4 and 5 become 1, 2, 3 and 4. No item uses t0; the first style stays
    // regardless.
    EXPECT_EQ(Names(view.Style.TextStyles), (std::vector<std::string> { "t0", "t2", "t3", "t4", "t5" }));
    EXPECT_EQ(Names(view.Style.ParaStyles), (std::vector<std::string> { "p0", "p2", "p3" }));
    EXPECT_EQ(Names(view.Style.ListStyles), (std::vector<std::string> { "l0", "l2" }));
    EXPECT_EQ(view.Style.TextStyles[1].NextStyleNo, 3);
    EXPECT_EQ(view.Style.ParaStyles[2].DefStyleNo, 4);
    const auto& items = view.RVData.Items;
    EXPECT_EQ(items[0]->StyleNo, 1);
    EXPECT_EQ(items[0]->ParaNo, 1);
    EXPECT_EQ(static_cast<const TRVMarkerItemInfo&>(*items[1]).ListNo, 1);
    // A marker's StyleNo tells its kind and is no index, so renumbering must leave it alone.
    EXPECT_EQ(items[1]->StyleNo, snListMarker);
    // Items inside cells are renumbered too: text style 3 becomes 2, and paragraph style 3 becomes
    // 2 as p1 is gone.
    const auto& cellItem = *static_cast<const TRVTableItemInfo&>(*items[2]).Cell(0, 0)->Items[0];
    EXPECT_EQ(cellItem.StyleNo, 2);
    EXPECT_EQ(cellItem.ParaNo, 2);
}

TEST(RVUnusedStyles, AnEmptyDocumentKeepsTheFirstStyleOfEachKind) {
    TCustomRichView view;
    Sheet(view);
    DeleteUnusedStyles(view);
    EXPECT_EQ(Names(view.Style.TextStyles), (std::vector<std::string> { "t0" }));
    EXPECT_EQ(Names(view.Style.ParaStyles), (std::vector<std::string> { "p0" }));
    EXPECT_EQ(Names(view.Style.ListStyles), (std::vector<std::string> { "l0" }));
}

} // namespace
