/*
 * Turns documents into plain text and builds random ones from a seed, so that two documents can be
 * compared as strings. Describe walks the items and takes the part peculiar to a class from Kind,
 * which calls DescribeTable for a table and Describe again for a note's document, so nested
 * content lands in the same text. Generate fills the view's styles and values first, then appends
 * paragraphs and finally numbers the sequences. The draws come from one random engine, lent by
 * reference to the table generator, so adding or moving a draw changes what follows it for the
 * same seed.
 */
#include "tests/document/RVFTestDocs.h"

#include "document/RVGraphic.h"
#include "document/RVItem.h"
#include "tests/document/RVFTestTables.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <random>

namespace rvftest {

namespace {

// Keeps the bytes 0x20 to 0x7E as they are and writes the others as \x with two digits, so "a\r"
// gives a\x0D. The backslash is escaped too, as \x5C; otherwise the four characters \x0D in a text
// would look the same as an escaped CR. The loop variable is unsigned because a negative char
// would index outside the digits.
std::string Printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            // High half first: 0xE9 takes digits[14] and digits[9], which gives E9.
            static const char* digits = "0123456789ABCDEF";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// A missing text gives a bare dash and a present one stands in quotes, so a missing tag, an empty
// one ("") and one that is itself a dash remain three different outputs.
std::string Opt(const std::optional<std::string>& text) {
    return text ? "\"" + Printable(*text) + "\"" : "-";
}

// The two flags are printed as adjoining digits, RaiseEvent first: 10 means it raises its event
// and is not persistent.
std::string DescribeCp(const TRVCPInfo& cp) {
    return "cp(" + Printable(cp.Name) + "," + Opt(cp.Tag) + "," + std::to_string(cp.RaiseEvent)
        + std::to_string(cp.Persistent) + ")";
}

// The tests are casts, so a derived item takes the branch of its base: a TRVHotGraphicItemInfo
// prints as a picture. StyleNo, ParaNo and the other common fields are left to Describe.
std::string Kind(const TCustomRVItemInfo& item) {
    if (const auto* table = dynamic_cast<const TRVTableItemInfo*>(&item)) {
        // A table's text ends with a line break, so the tag that Describe appends after it starts
        // a new line.
        return DescribeTable(*table);
    }
    if (const auto* b = dynamic_cast<const TRVBreakItemInfo*>(&item)) {
        return "break(" + std::to_string(b->Color) + "," + std::to_string(b->Style) + ","
            + std::to_string(b->Width) + ",dp" + std::to_string(b->DeleteProtect) + ")";
    }
    if (const auto* t = dynamic_cast<const TRVTabItemInfo*>(&item)) {
        return "tab(" + std::to_string(t->TextStyleNo) + ")";
    }
    if (const auto* m = dynamic_cast<const TRVMarkerItemInfo*>(&item)) {
        // VShift and VShiftAbs stand side by side without a comma: vs-31 reads as a shift of -3
        // with the flag set. Counter is not printed, so markers differing in that alone give equal
        // text.
        return "marker(" + std::to_string(m->ListNo) + "," + std::to_string(m->Level) + ","
            + std::to_string(m->StartFrom) + "," + std::to_string(m->Reset) + ",sp"
            + std::to_string(m->Spacing) + ",vs" + std::to_string(m->VShift)
            + std::to_string(m->VShiftAbs) + ",nh" + std::to_string(m->NoHTMLImageSize) + ")";
    }
    if (const auto* g = dynamic_cast<const TRVGraphicItemInfo*>(&item)) {
        // The picture's data is printed whole, so a difference shows at its byte; a table's
        // pictures are cut down to size and hash instead. An item without a picture prints a dash.
        const std::string image
            = g->Image ? g->Image->ClassName() + ":" + Printable(g->Image->Data()) : "-";
        return "picture(" + image
            + ",r" + std::to_string(g->Resizable) + ",w" + std::to_string(g->ImageWidth) + ",h"
            + std::to_string(g->ImageHeight) + ",mh" + std::to_string(g->MinHeightOnPage) + ",nh"
            + std::to_string(g->NoHTMLImageSize) + ",ai" + std::to_string(g->Interval) + ",t"
            + std::to_string(g->Transparent) + std::to_string(g->TransparentMode) + ":"
            + std::to_string(g->TransparentColor) + ",f=" + Printable(g->ImageFileName)
            + ",alt=" + Printable(g->Alt) + ",va" + std::to_string(g->VAlign) + ",sp"
            + std::to_string(g->Spacing) + ")";
    }
    if (const auto* l = dynamic_cast<const TRVLabelItemInfo*>(&item)) {
        std::string out = "label(" + Printable(l->Text) + "," + std::to_string(l->TextStyleNo) + ","
            + std::to_string(l->MinWidth) + "," + std::to_string(l->Alignment) + ",p"
            + std::to_string(l->ProtectTextStyleNo) + ",va" + std::to_string(l->VAlign) + ")";
        // Both tests below stand inside the label branch and are independent of each other, so an
        // item that is a sequence as well as a note gets both parts after its label.
        if (const auto* q = dynamic_cast<const TRVSeqItemInfo*>(&item)) {
            out += " seq(" + Printable(q->SeqName) + "," + std::to_string(q->NumberType) + ","
                + std::to_string(q->Reset) + "," + std::to_string(q->StartFrom) + ","
                + Printable(q->FormatString) + ")";
        }
        if (const auto* n = dynamic_cast<const TCustomRVNoteItemInfo*>(&item)) {
            // Recursion into the note's own document, whose lines stand between the braces.
            // Document is dereferenced unchecked, so a note must have one.
            out += " note{\n" + Describe(*n->Document) + "}";
        }
        return out;
    }
    // Classes without a branch above end here, and their own fields are not shown. A class that
    // gains stored values needs a branch, or differences in them go unnoticed.
    return item.IsText() ? "text" : "item";
}

} // namespace

// A plain run in style 0 and paragraph style 1, with no options set, gives: 0/1 f0 text tag=-
// :abc. The options are printed as one number, so a single changed flag changes it.
std::string Describe(const TCustomRVData& doc) {
    std::string out;
    for (const auto& item : doc.Items) {
        out += std::to_string(item->StyleNo) + "/" + std::to_string(item->ParaNo) + " f"
            + std::to_string(item->ItemOptions) + " " + Kind(*item) + " tag=" + Opt(item->Tag);
        // Hint is a plain string with no missing state, so an empty one is left out and does not
        // lengthen the line.
        if (!item->Hint.empty()) {
            out += " hint=" + Printable(item->Hint);
        }
        if (item->Checkpoint) {
            out += " " + DescribeCp(*item->Checkpoint);
        }
        out += " :" + Printable(item->ItemText) + "\n";
    }
    // This checkpoint stands after the last item and belongs to none, so the loop above cannot
    // reach it.
    if (doc.NotAddedCP) {
        out += "trailing " + DescribeCp(*doc.NotAddedCP) + "\n";
    }
    return out;
}

// Styles are compared by number alone; a change inside a style does not show here. The parentheses
// around the image part are needed, since ?: binds more loosely than + and would otherwise take
// the whole sum before it as its condition.
std::string DescribeView(const TCustomRichView& view) {
    return "color=" + std::to_string(view.Color) + " back=" + std::to_string(view.Background.Style)
        + (view.Background.Image ? ":" + Printable(view.Background.Image->Data()) : "")
        + " margins=" + std::to_string(view.LeftMargin) + "," + std::to_string(view.RightMargin)
        + "," + std::to_string(view.TopMargin) + "," + std::to_string(view.BottomMargin) + ","
        + std::to_string(view.MinTextWidth) + "," + std::to_string(view.MaxTextWidth) + ","
        + std::to_string(view.BiDiMode) + " styles=" + std::to_string(view.Style.TextStyles.Count())
        + "," + std::to_string(view.Style.ParaStyles.Count()) + ","
        + std::to_string(view.Style.ListStyles.Count()) + "\n" + Describe(view.RVData);
}

// Styles are appended, nothing is cleared, so the indexes 0, 1 and 2 hold just for a view that had
// no text styles. The generators treat style 2 as the UTF-16 one by its number; keep the order.
void AddStyles(TCustomRichView& view, int paraStyles, int listStyles) {
    view.Style.TextStyles.Add().StyleName = "Normal";
    TFontInfo& cyrillic = view.Style.TextStyles.Add();
    cyrillic.Charset = 204; // RUSSIAN_CHARSET
    cyrillic.Size = 12;
    // The earlier reference, cyrillic, is not used after this Add, so it does not matter whether
    // adding a style moves the ones before it.
    TFontInfo& wide = view.Style.TextStyles.Add();
    wide.Unicode = true;
    wide.FontName = "Tahoma";
    for (int i = 0; i < paraStyles; ++i) {
        // Gives the paragraph styles different indents, 0, 10 and 20 by default, so that they can
        // be told apart.
        view.Style.ParaStyles.Add().FirstIndent = i * 10;
    }
    // Points back into the view, so the pointer holds no longer than the view itself does.
    view.Style.ListStyles.RVData = &view.RVData;
    for (int i = 0; i < listStyles; ++i) {
        view.Style.ListStyles.Add().StyleName = "List " + std::to_string(i);
    }
}

namespace {

// Meant for one call of Document: a second one would append the styles again and add to the same
// items. The view is borrowed and must outlive the generator.
class Generator {
public:
    Generator(TCustomRichView& view, uint32_t seed)
        : view_(view)
        , rng_(seed) { }

    // Styles come first, because the items below refer to them by index.
    void Document(int paragraphs) {
        AddStyles(view_);
        view_.Color = Pick(3) == 0 ? clNone : Int(0, 0xFFFFFF);
        view_.LeftMargin = Int(0, 50);
        view_.TopMargin = Int(0, 50);
        view_.MaxTextWidth = Int(0, 2000);
        view_.BiDiMode = static_cast<TRVBiDiMode>(Pick(3));
        view_.Background.Style = static_cast<TBackgroundStyle>(Pick(9));
        // A style that shows a bitmap gets one half of the time, so a style without its image
        // occurs as well. The data is 0 to 40 random bytes and not a real bitmap; zeros and line
        // breaks are let in because image data is not held as a line of text.
        if (view_.Background.Style != bsNoBitmap && Pick(2) == 0) {
            view_.Background.Image
                = std::make_shared<const TGraphic>("TBitmap", Bytes(Int(0, 40), 0));
        }
        for (int p = 0; p < paragraphs; ++p) {
            Paragraph();
        }
        if (Pick(4) == 0) {
            view_.RVData.NotAddedCP = Checkpoint();
        }
    }

private:
    // Gives 0 to n - 1, so n must be at least 1, and Pick(4) == 0 is true once in four. The
    // standard leaves the distribution's method to the library, so a seed repeats its document
    // with the same standard library but perhaps not with another.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // Bytes that single-byte lines can hold: no CR, LF or NUL; escaped texts also avoid
    // the bytes 1 and 2 that stand for CR and LF.
    std::string Bytes(int n, unsigned char lowest) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += static_cast<char>(Int(lowest, 255));
        }
        return s;
    }
    // n counts pieces, not bytes: one piece may be three bytes long ("a b"). A third of them come
    // from the list, which holds what quoting and escaping must handle. CR and LF come up as a
    // pair, never alone. Pick(7) must match the length of the list.
    std::string EscapableText(int n) {
        static const std::string pieces[] = { "\r\n", "\"", "\"\"", " ", "a b", "0", "\xE9" };
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += Pick(3) == 0 ? pieces[Pick(7)]
                              : std::string(1, static_cast<char>(Int(0x20, 0x7E)));
        }
        return s;
    }
    // n counts characters: styles 0 and 1 get one byte for each, style 2 gets two bytes, low byte
    // first.
    std::string RunText(int styleNo) {
        const int n = Int(0, 12);
        if (styleNo != 2) {
            return Bytes(n, 0x20);
        }
        std::string s;
        for (int i = 0; i < n; ++i) {
            uint16_t unit = static_cast<uint16_t>(Int(0x20, 0xFFFF));
            // U+2029 ends a raw UTF-16 line in binary mode, so it would cut the run short. Both
            // separators are replaced by U+042F, stored as 2F 04. Surrogates are not excluded, so
            // unpaired ones can occur.
            if (unit == 0x2029 || unit == 0x2028) {
                unit = 0x42F;
            }
            s += static_cast<char>(unit & 0xFF);
            s += static_cast<char>(unit >> 8);
        }
        return s;
    }
    // Missing three times in four. A present text has at least one piece and no piece is empty, so
    // an empty tag does not come up.
    std::optional<std::string> MaybeText() {
        if (Pick(4) != 0) {
            return std::nullopt;
        }
        return EscapableText(Int(1, 6));
    }
    std::unique_ptr<TRVCPInfo> Checkpoint() {
        auto cp = std::make_unique<TRVCPInfo>();
        cp->Name = EscapableText(Int(0, 5));
        cp->Tag = MaybeText();
        cp->RaiseEvent = Pick(2) == 0;
        cp->Persistent = Pick(2) == 0;
        return cp;
    }
    // Sets what the item kinds share. NewLine and PageBreak are drawn just for an item that starts
    // a paragraph; one that continues a paragraph leaves them alone.
    void Common(TCustomRVItemInfo& item, int32_t paraNo, bool continues) {
        item.ParaNo = paraNo;
        item.Set(ContinuesPara, continues);
        if (!continues) {
            item.Set(NewLine, Pick(6) == 0);
            item.Set(PageBreak, Pick(8) == 0);
        }
        item.Tag = MaybeText();
        if (Pick(8) == 0) {
            item.Checkpoint = Checkpoint();
        }
    }
    void Text(int32_t paraNo, bool continues, int styleNo) {
        auto item = std::make_unique<TRVTextItemInfo>(styleNo);
        Common(*item, paraNo, continues);
        // The flag must agree with the style, since RunText makes two-byte characters for style 2
        // and single bytes for the others.
        item->Set(Utf16Text, styleNo == 2);
        item->ItemText = RunText(styleNo);
        if (Pick(5) == 0) {
            item->Hint = EscapableText(Int(1, 5));
        }
        view_.RVData.Items.push_back(std::move(item));
    }
    void Paragraph() {
        // Paragraphs in the same styles follow each other often, so that groups form.
        const int32_t paraNo = Pick(3) == 0 ? Pick(3) : lastPara_;
        // The style changes seldom: it is kept two times in three, and a new draw hits the old
        // value once in three, so it repeats with a chance of 2/3 + 1/9 = 7/9. For the text style
        // below it is 3/4 + 1/12 = 5/6.
        lastPara_ = paraNo;
        const int style = Pick(4) == 0 ? Pick(3) : lastStyle_;
        lastStyle_ = style;
        // A table is a paragraph by itself, hence the return. The styles drawn above are
        // remembered all the same and carry over to the next paragraph.
        if (Pick(12) == 0) {
            view_.RVData.Items.push_back(GenerateTable(view_, rng_, paraNo));
            return;
        }
        switch (Pick(6)) {
        case 0: {
            auto item = std::make_unique<TRVBreakItemInfo>();
            Common(*item, paraNo, false);
            // Half of the breaks keep the values of a new item, so the defaults are covered too.
            if (Pick(2) == 0) {
                item->Color = Int(0, 0xFFFFFF);
                item->Style = static_cast<uint8_t>(Pick(4));
                item->Width = static_cast<uint8_t>(Int(1, 5));
            }
            item->DeleteProtect = Pick(3) == 0;
            item->Hint = Pick(3) == 0 ? EscapableText(3) : "";
            view_.RVData.Items.push_back(std::move(item));
            return;
        }
        case 1: {
            auto item = std::make_unique<TRVMarkerItemInfo>();
            Common(*item, paraNo, false);
            // Stays within the two list styles that AddStyles adds by default.
            item->ListNo = Pick(2);
            item->Level = Pick(3);
            item->StartFrom = Int(-2, 20);
            item->Reset = Pick(2) == 0;
            item->Spacing = Pick(3) == 0 ? Int(0, 9) : 1;
            item->VShift = Pick(3) == 0 ? Int(-5, 5) : 0;
            item->VShiftAbs = Pick(4) == 0;
            item->NoHTMLImageSize = Pick(4) == 0;
            view_.RVData.Items.push_back(std::move(item));
            Text(paraNo, true, style); // no paragraph ends with its marker
            break;
        }
        default:
            Text(paraNo, false, style);
            break;
        }
        // Adds up to three further runs to the paragraph. None are added with a chance of 1/2 +
        // 1/8 = 5/8, since Pick(4) can give 0 as well.
        for (int runs = Pick(2) == 0 ? 0 : Pick(4); runs > 0; --runs) {
            switch (Pick(12)) {
            case 0: {
                auto tab = std::make_unique<TRVTabItemInfo>();
                Common(*tab, paraNo, true);
                tab->TextStyleNo = Pick(3);
                view_.RVData.Items.push_back(std::move(tab));
                break;
            }
            case 1:
                view_.RVData.Items.push_back(Picture(paraNo));
                break;
            case 2:
                view_.RVData.Items.push_back(
                    Labelled(std::make_unique<TRVLabelItemInfo>(), paraNo));
                break;
            case 3:
                view_.RVData.Items.push_back(Sequence(paraNo));
                break;
            case 4:
                view_.RVData.Items.push_back(Note(paraNo));
                break;
            default:
                // Draws a style of its own and leaves lastStyle_ alone, so a run in the middle
                // does not change what the next paragraph starts with.
                Text(paraNo, true, Pick(3));
                break;
            }
        }
    }

    // Pictures are few and tiny, encoded once for all documents.
    std::unique_ptr<TCustomRVItemInfo> Picture(int32_t paraNo) {
        static const std::shared_ptr<const TGraphic> pictures[] = {
            EncodedPicture("TPNGObject", "png"),
            EncodedPicture("TJPEGImage", "jpeg"),
            EncodedPicture("TGIFImage", "gif"),
            EncodedPicture("TBitmap", "bmp"),
        };
        std::unique_ptr<TRVGraphicItemInfo> item;
        if (Pick(3) == 0) {
            item = std::make_unique<TRVHotGraphicItemInfo>();
        } else {
            item = std::make_unique<TRVGraphicItemInfo>();
        }
        Common(*item, paraNo, true);
        // The picture is shared between items, not copied. It is dereferenced below, so the four
        // formats must have been encoded; EncodedPicture gives null for one Qt cannot write.
        item->Image = pictures[Pick(4)];
        item->ItemText = Pick(2) == 0 ? "" : "pic" + std::to_string(Pick(100));
        item->VAlign = static_cast<TRVVAlign>(Pick(5));
        item->Resizable = Pick(4) != 0;
        item->ImageWidth = Pick(3) == 0 ? Int(1, 400) : 0;
        item->ImageHeight = Pick(3) == 0 ? Int(1, 400) : 0;
        item->MinHeightOnPage = Pick(5) == 0 ? Int(1, 50) : 0;
        item->NoHTMLImageSize = Pick(5) == 0;
        item->Interval = Pick(5) == 0 ? Int(1, 500) : 0;
        // Transparency is tried on bitmaps alone, and a colour other than 0 just with mode 1.
        if (item->Image->ClassName() == "TBitmap" && Pick(2) == 0) {
            item->Transparent = true;
            item->TransparentMode = static_cast<uint8_t>(Pick(2));
            item->TransparentColor = item->TransparentMode == 1 ? Int(0, 0xFFFFFF) : 0;
        }
        item->ImageFileName = Pick(4) == 0 ? EscapableText(Int(1, 8)) : "";
        item->Alt = Pick(4) == 0 ? EscapableText(Int(1, 8)) : "";
        item->Spacing = Pick(4) == 0 ? Int(0, 5) : 1;
        return item;
    }

    // Returns the type it was given, so that the caller can go on to set the fields of the derived
    // class.
    template <class T> std::unique_ptr<T> Labelled(std::unique_ptr<T> item, int32_t paraNo) {
        Common(*item, paraNo, true);
        // Sequences and notes get no text here; Generate calls RVNumberSequences when the document
        // is complete.
        if (item->StyleNo == snLabel) {
            item->Text = EscapableText(Int(0, 6));
        }
        item->TextStyleNo = Pick(3);
        item->MinWidth = Pick(3) == 0 ? Int(0, 80) : 0;
        item->Alignment = static_cast<uint8_t>(Pick(3));
        item->ProtectTextStyleNo = Pick(2) == 0;
        item->ItemText = Pick(2) == 0 ? "" : "name" + std::to_string(Pick(10));
        item->VAlign = static_cast<TRVVAlign>(Pick(5));
        item->DeleteProtect = Pick(4) == 0;
        return item;
    }

    std::unique_ptr<TCustomRVItemInfo> Sequence(int32_t paraNo) {
        // One name contains a line break, so names are put through the escaping as well.
        static const char* names[] = { "figure", "table\r\nlist", "trichview" };
        auto item = Labelled(std::make_unique<TRVSeqItemInfo>(), paraNo);
        item->SeqName = names[Pick(3)];
        item->NumberType = static_cast<TRVSeqType>(Pick(5));
        item->Reset = Pick(4) == 0;
        item->StartFrom = Int(-1, 30);
        item->FormatString = Pick(2) == 0 ? "" : EscapableText(Int(1, 5));
        return item;
    }

    // A note's document: a paragraph or two, one of them perhaps with a note reference.
    std::unique_ptr<TCustomRVItemInfo> Note(int32_t paraNo) {
        std::unique_ptr<TCustomRVNoteItemInfo> note;
        if (Pick(2) == 0) {
            note = Labelled(std::make_unique<TRVFootnoteItemInfo>(), paraNo);
        } else {
            note = Labelled(std::make_unique<TRVEndnoteItemInfo>(), paraNo);
        }
        note->Reset = Pick(5) == 0;
        note->StartFrom = Int(1, 9);
        TCustomRVData& doc = *note->Document;
        // The count may be 0, which leaves the note's document as its class made it.
        for (int p = Int(0, 2); p > 0; --p) {
            // Just styles 0 and 1, so plain bytes will do and the UTF-16 flag stays unset.
            auto text = std::make_unique<TRVTextItemInfo>(Pick(2));
            text->ParaNo = Pick(3);
            text->ItemText = Bytes(Int(0, 8), 0x20);
            doc.Items.push_back(std::move(text));
            if (Pick(2) == 0) {
                // The text pointer was moved from, so the paragraph style is read back through the
                // list. The reference that follows continues that paragraph and must carry the
                // same number.
                const int32_t para = doc.Items.back()->ParaNo;
                doc.Items.push_back(Labelled(std::make_unique<TRVNoteReferenceItemInfo>(), para));
            }
        }
        return note;
    }

    TCustomRichView& view_;
    std::mt19937 rng_;
    int lastStyle_ = 0;
    int32_t lastPara_ = 0;
};

} // namespace

void Generate(TCustomRichView& view, uint32_t seed, int paragraphs) {
    Generator(view, seed).Document(paragraphs);
    // Runs last, because a number depends on the sequence items that stand before it.
    RVNumberSequences(view.RVData);
}

// The class name is stored as given and not checked against the format, so the caller must pair
// them. The result is null when Qt has no writer for the format.
std::shared_ptr<const TGraphic> EncodedPicture(const char* className, const char* format) {
    if (std::string_view(format) == "gif") {
        // Qt's GIF plugin only reads: one pixel, a two-colour table, LZW code size 2.
        static const unsigned char gif[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0,
            0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B };
        // The length is passed because the data contains zero bytes, at which a plain C string
        // would end.
        return std::make_shared<const TGraphic>(
            className, std::string(reinterpret_cast<const char*>(gif), sizeof gif));
    }
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(0x20, 0x80, 0xC0));
    // One pixel of the lower row differs, so the picture is not a single flat colour.
    image.setPixel(1, 1, qRgb(0xFF, 0xFF, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        return nullptr;
    }
    return std::make_shared<const TGraphic>(className, bytes.toStdString());
}

} // namespace rvftest
