#include "document/RVFWriter.h"
#include "document/RVError.h"
#include "document/RVGraphic.h"
#include "document/RVItem.h"
#include "platform/core/MemoryStream.h"
#include "tests/document/RVFTestDocs.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using testsupport::Bytes;

namespace {

const std::string V = "-8 1 3\r\n";

template <class T> T& Add(TCustomRVData& doc, int32_t paraNo, bool continues) {
    auto item = std::make_unique<T>();
    item->ParaNo = paraNo;
    item->Set(ContinuesPara, continues);
    T& ref = *item;
    doc.Items.push_back(std::move(item));
    return ref;
}

TCustomRVItemInfo& Text(TCustomRVData& doc, std::string text, int32_t style = 0, int32_t para = 0,
    bool continues = false) {
    doc.addText(text, style, para, style == 2, continues);
    return *doc.Items.back();
}

std::unique_ptr<TRVCPInfo> Cp(std::string name, std::optional<std::string> tag = {}) {
    auto cp = std::make_unique<TRVCPInfo>();
    cp->Name = std::move(name);
    cp->Tag = std::move(tag);
    return cp;
}

struct WriteCase {
    const char* name;
    std::function<void(TCustomRVData&)> build;
    std::string bytes;
    uint32_t options = rvfoSaveBinary;
};

} // namespace

TEST(RVFWriter, ItemLoopAndRecords) {
    const WriteCase cases[] = {
        { "an empty document writes nothing", [](TCustomRVData&) {}, "" },
        { "three equal paragraphs make one record",
            [](TCustomRVData& d) {
                Text(d, "a");
                Text(d, "b");
                Text(d, "c");
            },
            V + "0 3 0 0 0 0\r\na\r\nb\r\nc\r\n" },
        { "another paragraph style starts a record",
            [](TCustomRVData& d) {
                Text(d, "a");
                Text(d, "b", 0, 1);
            },
            V + "0 1 0 0 0 0\r\na\r\n0 1 1 0 0 0\r\nb\r\n" },
        { "a run after a tab continues its paragraph",
            [](TCustomRVData& d) {
                Text(d, "a");
                Add<TRVTabItemInfo>(d, 0, true).TextStyleNo = 1;
                Text(d, "b", 0, 0, true);
            },
            V + "0 1 0 0 0 0\r\na\r\n-12 0 -1 1 0 0 1\r\n0 1 -1 1 0 0\r\nb\r\n" },
        { "a checkpoint splits a group",
            [](TCustomRVData& d) {
                Text(d, "a");
                Text(d, "b").Checkpoint = Cp("cp");
            },
            V + "0 1 0 0 0 0\r\na\r\n-2 1 0 0 0 0 0 0\r\ncp\r\n0 1 0 0 0 0\r\nb\r\n" },
        { "tags and hints split groups and are quoted",
            [](TCustomRVData& d) {
                Text(d, "a").Tag = "t \"1\"\r\n";
                Text(d, "b").Hint = "h\"";
                Text(d, "c").Hint = "h\"";
            },
            V + "0 1 0 0 0 \"t \"\"1\"\"\x01\x02\"\r\na\r\n0 2 0 0 0 0 \"h\"\"\"\r\nb\r\nc\r\n" },
        { "UTF-16 runs in binary mode are raw lines ended by U+2029",
            [](TCustomRVData& d) { Text(d, Bytes("68 00 69 00"), 2); },
            V + "2 1 0 8 0 0\r\n" + Bytes("68 00 69 00 29 20") },
        { "UTF-16 runs in hex mode are SaveType 3 lines",
            [](TCustomRVData& d) {
                Text(d, Bytes("68 00 69 00"), 2);
                Text(d, "", 2);
            },
            V + "2 2 0 8 3 0\r\n00680069\r\n\r\n", 0 },
        { "trailing checkpoint after a break",
            [](TCustomRVData& d) {
                Add<TRVBreakItemInfo>(d, 0, false);
                d.NotAddedCP = Cp("end", "t");
                d.NotAddedCP->RaiseEvent = true;
            },
            V + "-1 0 0 0 0 0 536870911 0 1\r\n-2 1 0 0 0 \"t\" 1 0\r\nend\r\n" },
        { "break properties are counted in LineCount",
            [](TCustomRVData& d) {
                auto& b = Add<TRVBreakItemInfo>(d, 1, false);
                b.Color = 255;
                b.Style = 1;
                b.Width = 2;
                b.Hint = "h\r";
                b.DeleteProtect = true;
            },
            V + "-1 2 1 0 0 0 255 1 2\r\nhint=h\x01\r\nunremovable=1\r\n" },
        { "a tab stores no property lines",
            [](TCustomRVData& d) {
                auto& t = Add<TRVTabItemInfo>(d, 0, false);
                t.Hint = "x";
                t.DeleteProtect = true;
                t.VShift = 3;
            },
            V + "-12 0 0 0 0 0 0\r\n" },
        { "marker tail and properties",
            [](TCustomRVData& d) {
                auto& m = Add<TRVMarkerItemInfo>(d, 0, false);
                m.ListNo = 1;
                m.StartFrom = 3;
                m.Reset = true;
                m.Spacing = 0;
                m.VShiftAbs = true;
                m.NoHTMLImageSize = true;
                Text(d, "x", 0, 0, true);
            },
            V + "-11 3 0 0 0 0 1 0 3 1\r\nvshiftabs=1\r\nspacing=0\r\nnohtmlsize=1\r\n"
                + "0 1 -1 1 0 0\r\nx\r\n" },
        { "bullet and hotspot: name line, alt line counted",
            [](TCustomRVData& d) {
                Text(d, "a");
                auto& b = Add<TRVBulletItemInfo>(d, 0, true);
                b.ItemText = "bul";
                b.ImageIndex = 4;
                b.Alt = "pic";
                b.Set(NewLine, true);
                auto& h = Add<TRVHotspotItemInfo>(d, 0, false);
                h.ImageIndex = 1;
                h.HotImageIndex = 2;
            },
            V + "0 1 0 0 0 0\r\na\r\n-6 2 -1 1 0 0 0 4\r\nbul\r\nalt=pic\r\n"
                + "-4 1 0 0 0 0 0 1 2\r\n\r\n" },
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        rvftest::AddStyles(view);
        view.RVFOptions = c.options;
        c.build(view.RVData);
        plat::MemoryStream stream;
        ASSERT_TRUE(view.WriteRvfStream(stream));
        EXPECT_EQ(stream.Bytes(), c.bytes);
    }
}

TEST(RVFWriter, DocumentRecordsInOrder) {
    TCustomRichView view;
    view.Style.TextStyles.Add();
    view.Style.ParaStyles.Add();
    view.LeftMargin = 5;
    view.MaxTextWidth = 0x102;
    view.BiDiMode = rvbdRightToLeft;
    view.Color = 0xFF;
    view.Background.Style = bsTiled;
    view.Background.Image = std::make_shared<const TGraphic>("TBitmap", "BM");
    view.RVData.addText("x", 0, 0, false, false);

    plat::MemoryStream binary;
    ASSERT_TRUE(view.WriteRvfStream(binary));
    const std::string& b = binary.Bytes();
    // Version, background, text, paragraph and list styles, layout, then the items.
    EXPECT_EQ(b.substr(0, 8), V);
    size_t at = 0;
    for (const char* head : { "-7 2 0 0 2 0 2 255\r\n", "-9 2 0 0 2 0 1\r\n", "-9 2 0 0 2 0 2\r\n",
             "-9 2 0 0 2 0 4\r\n", "-9 2 0 0 2 0 3\r\n", "0 1 0 0 0 0\r\n" }) {
        const size_t next = b.find(head, at);
        EXPECT_NE(next, std::string::npos) << head;
        at = next;
    }
    EXPECT_NE(b.find("TBitmap\r\n" + Bytes("02 00 00 00") + "BM"), std::string::npos);
    EXPECT_NE(b.find("-9 2 0 0 2 0 1\r\nRVStyle1\r\n"), std::string::npos);
    const std::string layout = Bytes("21 00 00 00 00 00 00 00 19 00 00 00 05 00 00 00 00 00 00 00 "
                                     "00 00 00 00 00 00 00 00 00 00 00 00 02 01 00 00 02");
    EXPECT_NE(
        b.find("-9 2 0 0 2 0 3\r\n\r\n" + layout + "0 1 0 0 0 0\r\nx\r\n"), std::string::npos);

    view.RVFOptions &= ~rvfoSaveBinary;
    plat::MemoryStream hex;
    ASSERT_TRUE(view.WriteRvfStream(hex));
    EXPECT_NE(hex.Bytes().find("-7 2 0 0 0 0 2 255\r\nTBitmap\r\n424D\r\n"), std::string::npos);
    EXPECT_NE(
        hex.Bytes().find("-9 2 0 0 0 0 3\r\n\r\n000000001900000005000000"), std::string::npos);

    // A cell's document: length first, no background and no style records.
    TCustomRVData cell;
    cell.addText("c", 0, 0, false, false);
    plat::MemoryStream sub;
    ASSERT_TRUE(WriteSubDocument(cell, sub, kLogBodyRvfOptions));
    const std::string body = V + "0 1 0 0 0 0\r\nc\r\n";
    EXPECT_EQ(sub.Bytes(), Bytes("18 00 00 00") + body);
}

TEST(RVFWriter, FailureIsReported) {
    TCustomRichView view;
    view.Style.TextStyles.Add();
    view.RVData.addText("x", 0, 0, false, false);
    view.RVData.Item(0).ItemText = "a\nb";
    plat::MemoryStream stream;
    std::string error;
    EXPECT_FALSE(WriteRvfRecords(view.RVData, stream, {}, &error));
    EXPECT_EQ(error, rvmsg::SLineBreakInLine);
}

TEST(RVItemRegistry, RegisterAndCreate) {
    static const TRVItemClass custom { "TCustomItem",
        [] { return std::unique_ptr<TCustomRVItemInfo>(std::make_unique<TRVRectItemInfo>(0)); } };
    static const TRVItemClass other { "TOtherItem", custom.Create };
    EXPECT_EQ(CreateItemByStyleNo(-300), nullptr);
    RegisterItemClass(-300, custom);
    RegisterItemClass(-300, custom); // the same class again does nothing
    const auto item = CreateItemByStyleNo(-300);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->StyleNo, -300);
    EXPECT_THROW(RegisterItemClass(-300, other), ERichViewError);
    EXPECT_THROW(RegisterItemClass(-9, custom), ERichViewError);
    EXPECT_THROW(RegisterItemClass(-60, custom), ERichViewError); // tables are registered
    EXPECT_EQ(CreateItemByStyleNo(snFootnote)->StyleNo, snFootnote);
}
