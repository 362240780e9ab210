#include "platform/ui/RichViewBridge.h"
#include "platform/ui/RichViewXml.h"

#include "document/RichView.h"
#include "platform/core/MemoryStream.h"
#include "tests/document/RVFTestDocs.h"
#include "tests/ui/QtDocumentDescribe.h"

#include "document/RVGraphic.h"
#include "document/RVItem.h"
#include "document/RVTable.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <functional>

#include <gtest/gtest.h>

namespace {

std::string Rvf(const TCustomRichView& view) {
    plat::MemoryStream stream;
    EXPECT_TRUE(view.WriteRvfStream(stream));
    return stream.Bytes();
}

} // namespace

TEST(GuiRichViewBridge, GeneratedDocumentsComeBackByteForByte) {
    for (const bool binary : { true, false }) {
        for (uint32_t seed = 1; seed <= 120; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (binary ? " binary" : " hex"));
            TCustomRichView view;
            rvftest::Generate(view, seed, 1 + static_cast<int>(seed % 12));
            if (!binary) {
                view.RVFOptions &= ~rvfoSaveBinary;
            }
            const std::string before = Rvf(view);
            const std::string described = rvftest::DescribeView(view) + rvftest::Describe(view.RVData);
            QTextDocument doc;
            plat::RichViewToDocument(view, doc);
            plat::DocumentToRichView(doc, view);
            ASSERT_EQ(rvftest::DescribeView(view) + rvftest::Describe(view.RVData), described);
            ASSERT_EQ(Rvf(view), before);
        }
    }
}

// Read with pauses between its top-level parts, a document comes back as read in one go;
// one that changes in a pause comes back as it is after the change.
TEST(GuiRichViewBridge, ADocumentReadBetweenEventsComesBackAsItIsAtTheEnd) {
    const struct {
        const char* name;
        int editAtPause; // the pause that edits the document; 0 for none
    } cases[] = { { "unchanged", 0 }, { "edited in the first pause", 1 }, { "edited later", 3 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        rvftest::Generate(view, 7, 12);
        QTextDocument doc;
        plat::RichViewToDocument(view, doc);
        int pauses = 0;
        plat::DocumentToRichView(doc, view, [&] {
            if (++pauses == c.editAtPause) {
                QTextCursor(&doc).insertText(QStringLiteral("first "));
            }
        });
        // Read again after an edit with no pauses; else a pause after each of its parts.
        int parts = 0;
        for (auto it = doc.rootFrame()->begin(); it != doc.rootFrame()->end(); ++it) {
            ++parts;
        }
        EXPECT_EQ(pauses, c.editAtPause > 0 ? c.editAtPause : parts);
        TCustomRichView whole;
        whole.Style = view.Style;
        whole.RVFOptions = view.RVFOptions;
        plat::DocumentToRichView(doc, whole);
        EXPECT_EQ(Rvf(view), Rvf(whole));
        EXPECT_EQ(doc.toPlainText().startsWith(u"first "), c.editAtPause > 0);
    }
}

// The log view fills its document a few items at a time between events: whatever the
// slices, it shows what a fill in one go shows, format for format.
TEST(GuiRichViewBridge, ADocumentFilledInSlicesShowsWhatOneFilledAtOnceShows) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        TCustomRichView view;
        rvftest::Generate(view, seed, 4 + static_cast<int>(seed % 24));
        QTextDocument whole;
        plat::RichViewToDocument(view, whole);
        const std::string shown = uitest::DescribeDocument(whole);
        for (const int slice : { 1, 2, 7 }) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", slices of " << slice);
            QTextDocument doc;
            plat::RichViewFiller filler(view, doc);
            while (filler.Fill(slice)) { }
            ASSERT_EQ(uitest::DescribeDocument(doc), shown);
        }
    }
}

namespace {

// A small document: "Hello world" and a picture, a link, a 2 x 2 table.
void Fixture(TCustomRichView& view) {
    view.Style.TextStyles.Add().StyleName = "Normal";
    TFontInfo& jump = view.Style.TextStyles.Add();
    jump.Jump = true;
    jump.Style = SetOf({ fsUnderline });
    view.Style.ParaStyles.Add();
    auto text = [&view](TCustomRVData& data, int32_t style, const char* s, bool cont) {
        auto item = std::make_unique<TRVTextItemInfo>(style);
        item->ItemText = s;
        item->Set(ContinuesPara, cont);
        data.Items.push_back(std::move(item));
        (void)view;
    };
    text(view.RVData, 0, "Hello world", false);
    auto picture = std::make_unique<TRVGraphicItemInfo>();
    picture->Image = rvftest::EncodedPicture("TPNGObject", "png");
    picture->Set(ContinuesPara, true);
    view.RVData.Items.push_back(std::move(picture));
    text(view.RVData, 1, "site", false);
    view.RVData.Items.back()->Tag = "http://a.example/";
    auto table = std::make_unique<TRVTableItemInfo>();
    table->SetSize(2, 2);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            TRVTableCellData& cell = *table->Cell(r, c);
            cell.Style = &view.Style;
            cell.Color = 0x00FF00 + r;
            cell.Items.clear();
            text(cell, 0, r == 0 ? "head" : "cell", false);
        }
    }
    view.RVData.Items.push_back(std::move(table));
    text(view.RVData, 0, "end", false);
}

std::string Described(const TCustomRichView& view) {
    return rvftest::DescribeView(view) + rvftest::Describe(view.RVData);
}

QTextCursor Find(QTextDocument& doc, const QString& text) {
    QTextCursor c = doc.find(text);
    EXPECT_FALSE(c.isNull()) << text.toStdString();
    return c;
}

} // namespace

// A list goes on in a table's cell and after the table, where the paragraph takes a block Qt
// made: each of its paragraphs is an item of the one list.
TEST(GuiRichViewBridge, AListGoesOnInACellAndAfterATable) {
    TCustomRichView view;
    rvftest::AddStyles(view);
    const auto listItem = [](TCustomRVData& data, const char* text) {
        auto marker = std::make_unique<TRVMarkerItemInfo>();
        marker->ListNo = 0;
        data.Items.push_back(std::move(marker));
        auto run = std::make_unique<TRVTextItemInfo>(0);
        run->ItemText = text;
        run->Set(ContinuesPara, true);
        data.Items.push_back(std::move(run));
    };
    listItem(view.RVData, "one");
    auto table = std::make_unique<TRVTableItemInfo>();
    table->SetSize(1, 1);
    TRVTableCellData& cell = *table->Cell(0, 0);
    cell.Style = &view.Style;
    cell.Items.clear();
    listItem(cell, "two");
    view.RVData.Items.push_back(std::move(table));
    listItem(view.RVData, "three");

    QTextDocument doc;
    plat::RichViewToDocument(view, doc);
    const QTextList* list = Find(doc, "one").block().textList();
    ASSERT_NE(list, nullptr);
    for (const char* text : { "two", "three" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Find(doc, text).block().textList(), list);
    }
    EXPECT_EQ(list->count(), 3);
}

// A link's address, a hint and a checkpoint's name are read in the style's code page: plain
// ASCII as it stands, other bytes through the page.
TEST(GuiRichViewBridge, TagsHintsAndCheckpointNamesShowInTheirStylesCodePage) {
    struct Case {
        const char* bytes;
        QString shown;
    };
    for (const Case& c : { Case { "http://a.example/x?y=1", QStringLiteral("http://a.example/x?y=1") },
             Case { "\xE9\xF2", QString::fromUtf8("\xD0\xB9\xD1\x82") } }) {
        SCOPED_TRACE(c.bytes);
        TCustomRichView view;
        TFontInfo& jump = view.Style.TextStyles.Add();
        jump.Jump = true;
        jump.Charset = 204; // Cyrillic: 0xE9 0xF2 read as U+0439 U+0442
        view.Style.ParaStyles.Add();
        auto item = std::make_unique<TRVTextItemInfo>(0);
        item->ItemText = "site";
        item->Tag = c.bytes;
        item->Hint = c.bytes;
        item->Checkpoint = std::make_unique<TRVCPInfo>();
        item->Checkpoint->Name = c.bytes;
        view.RVData.Items.push_back(std::move(item));
        QTextDocument doc;
        plat::RichViewToDocument(view, doc);
        const QTextCharFormat f = Find(doc, "site").charFormat();
        EXPECT_EQ(f.anchorHref(), c.shown);
        EXPECT_EQ(f.toolTip(), c.shown);
        EXPECT_EQ(f.anchorNames(), QStringList { c.shown });
    }
}

// A run's ASCII bytes are taken as they stand only where its code page reads them so:
// Johab's 0x5C is the won sign.
TEST(GuiRichViewBridge, RunTextShowsInItsStylesCodePage) {
    for (const auto& [charset, shown] : { std::pair { 0, QStringLiteral("a\\b") },
             std::pair { 130,
                 QString::fromUtf8("a\xE2\x82\xA9"
                                   "b") } }) {
        SCOPED_TRACE(charset);
        TCustomRichView view;
        view.Style.TextStyles.Add().Charset = charset;
        view.Style.ParaStyles.Add();
        view.RVData.addText("a\\b", 0, 0, false, false);
        QTextDocument doc;
        plat::RichViewToDocument(view, doc);
        EXPECT_EQ(doc.toPlainText(), shown);
    }
}

TEST(GuiRichViewBridge, AnEditChangesExactlyWhatItTouches) {
    struct Case {
        const char* name;
        std::function<void(QTextDocument&)> edit;
        std::function<void(TCustomRichView&)> expect;
    };
    const Case cases[] = {
        { "type a character",
            [](QTextDocument& doc) {
                QTextCursor c = Find(doc, "world");
                c.clearSelection();
                c.insertText("!");
            },
            [](TCustomRichView& v) { v.RVData.Item(0).ItemText = "Hello world!"; } },
        { "bold a word",
            [](QTextDocument& doc) {
                QTextCursor c = Find(doc, "world");
                QTextCharFormat bold;
                bold.setFontWeight(QFont::Bold);
                c.mergeCharFormat(bold);
            },
            [](TCustomRichView& v) {
                TFontInfo bold = v.Style.TextStyles[0];
                bold.Style = SetOf({ fsBold });
                bold.Standard = false;
                v.Style.TextStyles.Add() = bold;
                v.RVData.Item(0).ItemText = "Hello ";
                auto word = std::make_unique<TRVTextItemInfo>(2);
                word->ItemText = "world";
                word->Set(ContinuesPara, true);
                v.RVData.Items.insert(v.RVData.Items.begin() + 1, std::move(word));
            } },
        { "delete a picture",
            [](QTextDocument& doc) {
                QTextCursor c = Find(doc, "world");
                c.clearSelection();
                c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
                c.removeSelectedText();
            },
            [](TCustomRichView& v) { v.RVData.Items.erase(v.RVData.Items.begin() + 1); } },
        { "change a link",
            [](QTextDocument& doc) {
                QTextCursor c = Find(doc, "site");
                QTextCharFormat f = c.charFormat();
                f.setAnchorHref("http://b.example/");
                c.setCharFormat(f);
            },
            [](TCustomRichView& v) { v.RVData.Item(2).Tag = "http://b.example/"; } },
        { "add a table row",
            [](QTextDocument& doc) {
                QTextCursor c = Find(doc, "cell");
                c.currentTable()->insertRows(1, 1);
            },
            [](TCustomRichView& v) {
                auto& table = static_cast<TRVTableItemInfo&>(v.RVData.Item(3));
                TRVTableRow row;
                for (int c = 0; c < 2; ++c) {
                    // A new row takes the values of the one it was made from, empty.
                    auto cell = std::make_unique<TRVTableCellData>();
                    cell->Style = &v.Style;
                    cell->Color = table.Cell(1, c)->Color;
                    row.Cells.push_back(std::move(cell));
                }
                table.Rows.insert(table.Rows.begin() + 1, std::move(row));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        Fixture(view);
        QTextDocument doc;
        plat::RichViewToDocument(view, doc);
        c.edit(doc);
        plat::DocumentToRichView(doc, view);
        TCustomRichView expected;
        Fixture(expected);
        c.expect(expected);
        EXPECT_EQ(Described(view), Described(expected));
        EXPECT_EQ(Rvf(view), Rvf(expected));
    }
}

TEST(GuiRichViewXml, GeneratedDocumentsComeBackTheSameAndBadInputIsRefused) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TCustomRichView view;
        rvftest::Generate(view, seed, 1 + static_cast<int>(seed % 12));
        const QByteArray xml = WriteRichViewXml(view);
        ASSERT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<rvxml"));
        TCustomRichView back;
        QString error;
        ASSERT_TRUE(ReadRichViewXml(xml, back, false, &error)) << error.toStdString();
        ASSERT_EQ(Described(back), Described(view));
        ASSERT_EQ(Rvf(back), Rvf(view));
    }
    TCustomRichView kept;
    Fixture(kept);
    const std::string before = Described(kept);
    for (const QByteArray& bad : { QByteArray("not xml"), QByteArray("<other/>"),
             QByteArray("<rvxml><document encoding=\"base64\">@@@</document></rvxml>"),
             QByteArray("<rvxml><document encoding=\"base64\">") + QByteArray("-8 1 3\r\nbroken").toBase64()
                 + "</document></rvxml>" }) {
        QString error;
        EXPECT_FALSE(ReadRichViewXml(bad, kept, false, &error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Described(kept), before);
    }
}
