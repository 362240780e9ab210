/*
 * Checks when two text, paragraph or list styles count as equal, and how one style sheet is merged
 * into another. The equality tests start from matching styles, change a property or two and ask
 * EqualsStyle for its verdict. The merge tests build a current and a loaded collection, call
 * MergeStyles and inspect the mapping, which gives for each loaded index the place of the matching
 * or appended style in the current collection. References between styles are checked through that
 * same mapping.
 */
#include "document/RVStyle.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A next of -1 means no following style; a merge also turns a reference that is out of range into
// -1.
TFontInfo Font(int size, int32_t next = -1) {
    TFontInfo f;
    f.Size = size;
    f.NextStyleNo = next;
    return f;
}

// T is deduced from the braced list, so its elements must share one type. Each is copied over the
// fresh item that Add returns.
template <class C, class T> void Fill(C& collection, std::initializer_list<T> styles) {
    for (const T& s : styles) {
        collection.Add() = s;
    }
}

// The type is set explicitly because a level left as Add creates it does not count as numbered.
TRVListInfo DecimalList(int32_t id) {
    TRVListInfo l;
    l.Levels.Add().ListType = rvlstDecimal;
    l.SetListId(id);
    return l;
}

} // namespace

TEST(RVStyleEquality, RulesOfTextAndParagraphStyles) {
    struct Case {
        const char* what;
        bool link;
        std::function<void(TFontInfo&)> change;
        bool equal;
        bool ignoreReferences = false;
    };
    const Case cases[] = {
        { "font name in other letter case", false, [](TFontInfo& f) { f.FontName = "ARIAL"; },
            true },
        { "style name", false, [](TFontInfo& f) { f.StyleName = "Other"; }, true },
        { "base style and standard", false,
            [](TFontInfo& f) {
                f.BaseStyleNo = 3;
                f.Standard = false;
            },
            true },
        { "hover colour of a plain style", false, [](TFontInfo& f) { f.HoverColor = clRed; },
            true },
        { "hover colour of a link", true, [](TFontInfo& f) { f.HoverColor = clRed; }, false },
        { "size", false, [](TFontInfo& f) { f.Size = 11; }, false },
        { "unicode", false, [](TFontInfo& f) { f.Unicode = true; }, false },
        { "next style", false, [](TFontInfo& f) { f.NextStyleNo = 2; }, false },
        { "next style, references ignored", false, [](TFontInfo& f) { f.NextStyleNo = 2; }, true,
            true },
    };
    for (const Case& c : cases) {
        TFontInfo a;
        // Set before the copy, so both sides are links or both are plain and only the change under
        // test differs.
        a.Jump = c.link;
        TFontInfo b = a;
        c.change(b);
        EXPECT_EQ(a.EqualsStyle(b, c.ignoreReferences, false), c.equal) << c.what;
    }

    TParaInfo p;
    TParaInfo q;
    q.Tabs.Add().Position = 10;
    EXPECT_FALSE(p.EqualsStyle(q, false, false));
    p.Tabs.Add().Position = 10;
    EXPECT_TRUE(p.EqualsStyle(q, false, false));
    q.Tabs[0].Leader = "-";
    EXPECT_FALSE(p.EqualsStyle(q, false, false));
    // Undoes the leader so that the border side is the only difference left for the next check.
    q.Tabs[0].Leader.clear();
    q.Border.VisibleBorders.Top = false;
    EXPECT_FALSE(p.EqualsStyle(q, false, false));
    // A style of another class compares as unequal rather than failing.
    EXPECT_FALSE(p.EqualsStyle(TFontInfo(), false, false));
}

TEST(RVStyleEquality, ListLevelsCompareFontsOnlyWhenOneDiffersFromTheDefault) {
    TRVListInfo a = DecimalList(5);
    TRVListInfo b = DecimalList(6);
    // The identifiers 5 and 6 are the only difference, so this pair of checks shows that the third
    // argument makes the comparison ignore them.
    EXPECT_FALSE(a.EqualsStyle(b, false, false));
    EXPECT_TRUE(a.EqualsStyle(b, false, true));
    b.Levels[0].Font.emplace(); // the default marker font counts as none
    EXPECT_TRUE(a.EqualsStyle(b, false, true));
    b.Levels[0].Font->Color = clRed;
    EXPECT_FALSE(a.EqualsStyle(b, false, true));
    a.Levels[0].Font.emplace();
    a.Levels[0].Font->Color = clRed;
    // Marker font names compare without regard to letter case, so this still matches the default
    // "Arial" on the other side.
    a.Levels[0].Font->Name = "ARIAL";
    EXPECT_TRUE(a.EqualsStyle(b, false, true));
    // StartFrom counts only for numbered levels.
    TRVListInfo bullets;
    bullets.Levels.Add().StartFrom = 4;
    TRVListInfo other;
    other.Levels.Add();
    EXPECT_TRUE(bullets.EqualsStyle(other, false, true));
}

TEST(RVStyleMerge, IdenticalSheetAppendsNothing) {
    TFontInfos current;
    Fill(current, { Font(10), Font(12), Font(14) });
    const TFontInfos loaded = current;
    std::vector<int> mapping;
    current.MergeStyles(loaded, nullptr, mapping);
    EXPECT_EQ(current.Count(), 3);
    EXPECT_EQ(mapping, (std::vector<int> { 0, 1, 2 }));
}

TEST(RVStyleMerge, EqualStylesAreFoundAnywhereAndOthersAppendedWithReferencesTranslated) {
    TFontInfos current;
    Fill(current, { Font(10), Font(12) });
    TFontInfos loaded;
    // Loaded style 1 names itself as base and loaded style 2 as next. Style 2 comes later in the
    // sheet and maps to 0, so a reference can only be translated once the place of its target is
    // known.
    TFontInfo odd = Font(20, 2);
    odd.BaseStyleNo = 1;
    Fill(loaded, { Font(12), odd, Font(10), Font(30, 7) });
    std::vector<int> mapping;
    current.MergeStyles(loaded, nullptr, mapping);
    EXPECT_EQ(mapping, (std::vector<int> { 1, 2, 0, 3 }));
    ASSERT_EQ(current.Count(), 4);
    EXPECT_TRUE(current[0].Standard);
    EXPECT_FALSE(current[2].Standard);
    EXPECT_EQ(current[2].BaseStyleNo, 2); // loaded 1 -> current 2
    EXPECT_EQ(current[2].NextStyleNo, 0); // loaded 2 -> current 0
    EXPECT_EQ(current[3].NextStyleNo, -1); // loaded 7 is out of range
}

TEST(RVStyleMerge, NextStyleReferencesAgreeThroughTheMapping) {
    struct Case {
        const char* what;
        std::vector<TFontInfo> current;
        std::vector<TFontInfo> loaded;
        std::vector<int> mapping;
    };
    // In the fourth case loaded 0 maps to current 2, so the next style of loaded 1 becomes 2 while
    // current 1 points to 0; they differ and a copy is appended at 3. In the last case style 0
    // refers forward to style 1, and must still match.
    const Case cases[] = {
        { "both follow themselves", { Font(10, 0) }, { Font(10, 0) }, { 0 } },
        { "one follows itself, one has none", { Font(10) }, { Font(10, 0) }, { 1 } },
        { "earlier reference maps", { Font(8), Font(10, 0) }, { Font(8), Font(10, 0) }, { 0, 1 } },
        { "earlier reference maps elsewhere", { Font(8), Font(10, 0), Font(9) },
            { Font(9), Font(10, 0) }, { 2, 3 } },
        { "later reference to an equal style", { Font(10, 1), Font(8) }, { Font(10, 1), Font(8) },
            { 0, 1 } },
    };
    for (const Case& c : cases) {
        TFontInfos current;
        TFontInfos loaded;
        for (const TFontInfo& f : c.current) {
            current.Add() = f;
        }
        for (const TFontInfo& f : c.loaded) {
            loaded.Add() = f;
        }
        std::vector<int> mapping;
        current.MergeStyles(loaded, nullptr, mapping);
        EXPECT_EQ(mapping, c.mapping) << c.what;
    }
}

TEST(RVStyleMerge, CountingListsTakeACurrentListEach) {
    TRVListInfos current;
    Fill(current, { DecimalList(11) });
    TRVListInfos loaded;
    Fill(loaded, { DecimalList(21), DecimalList(22) });
    std::vector<int> mapping;
    current.MergeStyles(loaded, nullptr, mapping);
    // Identifiers 11 and 21 do not hinder the match, so the first loaded list takes current 0.
    // That list is then used up, and the second one, though equal, is appended at 1 with its own
    // identifier 22.
    EXPECT_EQ(mapping, (std::vector<int> { 0, 1 }));
    ASSERT_EQ(current.Count(), 2);
    EXPECT_EQ(current[1].GetListId(), 22);
    EXPECT_FALSE(current[1].Standard);

    // Bullet lists do not count: both map to the one current list.
    TRVListInfos bullets;
    bullets.Add().Levels.Add();
    TRVListInfos twoBullets;
    twoBullets.Add().Levels.Add();
    twoBullets.Add().Levels.Add();
    // The mapping still holds { 0, 1 } from the merge above, so MergeStyles has to replace old
    // contents.
    bullets.MergeStyles(twoBullets, nullptr, mapping);
    EXPECT_EQ(mapping, (std::vector<int> { 0, 0 }));
}

TEST(RVStyleMerge, AppendedListWithoutIdentifierGetsAFreshOne) {
    TRVListInfos current;
    TRVListInfos loaded;
    // No identifier is set here. The one drawn must end up in both the loaded list and its copy,
    // since the last check compares them.
    loaded.Add().Levels.Add().ListType = rvlstLowerRoman;
    std::vector<int> mapping;
    current.MergeStyles(loaded, nullptr, mapping);
    ASSERT_EQ(current.Count(), 1);
    EXPECT_GT(current[0].GetListId(), 0);
    EXPECT_EQ(current[0].GetListId(), loaded[0].GetListId());
}

TEST(RVStyleMerge, ParagraphDefaultTextStyleFollowsTheTextMapping) {
    TParaInfos current;
    TParaInfos loaded;
    TParaInfo p;
    p.LeftIndent = 20;
    p.DefStyleNo = 1;
    loaded.Add() = p;
    // Indexed by loaded text style number: DefStyleNo 1 becomes textMapping[1], which is 7.
    const std::vector<int> textMapping = { 4, 7 };
    std::vector<int> mapping;
    current.MergeStyles(loaded, &textMapping, mapping);
    ASSERT_EQ(current.Count(), 1);
    EXPECT_EQ(current[0].DefStyleNo, 7);
}
