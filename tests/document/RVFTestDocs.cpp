#include "tests/document/RVFTestDocs.h"

#include "document/RVGraphic.h"
#include "document/RVItem.h"

#include <random>

namespace rvftest {

namespace {

std::string Printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            static const char* digits = "0123456789ABCDEF";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string Opt(const std::optional<std::string>& text) {
    return text ? "\"" + Printable(*text) + "\"" : "-";
}

std::string DescribeCp(const TRVCPInfo& cp) {
    return "cp(" + Printable(cp.Name) + "," + Opt(cp.Tag) + "," + std::to_string(cp.RaiseEvent)
        + std::to_string(cp.Persistent) + ")";
}

std::string Kind(const TCustomRVItemInfo& item) {
    if (const auto* b = dynamic_cast<const TRVBreakItemInfo*>(&item)) {
        return "break(" + std::to_string(b->Color) + "," + std::to_string(b->Style) + ","
            + std::to_string(b->Width) + ",dp" + std::to_string(b->DeleteProtect) + ")";
    }
    if (const auto* t = dynamic_cast<const TRVTabItemInfo*>(&item)) {
        return "tab(" + std::to_string(t->TextStyleNo) + ")";
    }
    if (const auto* m = dynamic_cast<const TRVMarkerItemInfo*>(&item)) {
        return "marker(" + std::to_string(m->ListNo) + "," + std::to_string(m->Level) + ","
            + std::to_string(m->StartFrom) + "," + std::to_string(m->Reset) + ",sp"
            + std::to_string(m->Spacing) + ",vs" + std::to_string(m->VShift)
            + std::to_string(m->VShiftAbs) + ",nh" + std::to_string(m->NoHTMLImageSize) + ")";
    }
    return item.IsText() ? "text" : "item";
}

} // namespace

std::string Describe(const TCustomRVData& doc) {
    std::string out;
    for (const auto& item : doc.Items) {
        out += std::to_string(item->StyleNo) + "/" + std::to_string(item->ParaNo) + " f"
            + std::to_string(item->ItemOptions) + " " + Kind(*item) + " tag=" + Opt(item->Tag);
        if (!item->Hint.empty()) {
            out += " hint=" + Printable(item->Hint);
        }
        if (item->Checkpoint) {
            out += " " + DescribeCp(*item->Checkpoint);
        }
        out += " :" + Printable(item->ItemText) + "\n";
    }
    if (doc.NotAddedCP) {
        out += "trailing " + DescribeCp(*doc.NotAddedCP) + "\n";
    }
    return out;
}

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

void AddStyles(TCustomRichView& view, int paraStyles, int listStyles) {
    view.Style.TextStyles.Add().StyleName = "Normal";
    TFontInfo& cyrillic = view.Style.TextStyles.Add();
    cyrillic.Charset = 204; // RUSSIAN_CHARSET
    cyrillic.Size = 12;
    TFontInfo& wide = view.Style.TextStyles.Add();
    wide.Unicode = true;
    wide.FontName = "Tahoma";
    for (int i = 0; i < paraStyles; ++i) {
        view.Style.ParaStyles.Add().FirstIndent = i * 10;
    }
    view.Style.ListStyles.RVData = &view.RVData;
    for (int i = 0; i < listStyles; ++i) {
        view.Style.ListStyles.Add().StyleName = "List " + std::to_string(i);
    }
}

namespace {

class Generator {
public:
    Generator(TCustomRichView& view, uint32_t seed)
        : view_(view)
        , rng_(seed) { }

    void Document(int paragraphs) {
        AddStyles(view_);
        view_.Color = Pick(3) == 0 ? clNone : Int(0, 0xFFFFFF);
        view_.LeftMargin = Int(0, 50);
        view_.TopMargin = Int(0, 50);
        view_.MaxTextWidth = Int(0, 2000);
        view_.BiDiMode = static_cast<TRVBiDiMode>(Pick(3));
        view_.Background.Style = static_cast<TBackgroundStyle>(Pick(9));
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
    std::string EscapableText(int n) {
        static const std::string pieces[] = { "\r\n", "\"", "\"\"", " ", "a b", "0", "\xE9" };
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += Pick(3) == 0 ? pieces[Pick(7)]
                              : std::string(1, static_cast<char>(Int(0x20, 0x7E)));
        }
        return s;
    }
    std::string RunText(int styleNo) {
        const int n = Int(0, 12);
        if (styleNo != 2) {
            return Bytes(n, 0x20);
        }
        std::string s;
        for (int i = 0; i < n; ++i) {
            uint16_t unit = static_cast<uint16_t>(Int(0x20, 0xFFFF));
            if (unit == 0x2029 || unit == 0x2028) {
                unit = 0x42F;
            }
            s += static_cast<char>(unit & 0xFF);
            s += static_cast<char>(unit >> 8);
        }
        return s;
    }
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
        lastPara_ = paraNo;
        const int style = Pick(4) == 0 ? Pick(3) : lastStyle_;
        lastStyle_ = style;
        switch (Pick(6)) {
        case 0: {
            auto item = std::make_unique<TRVBreakItemInfo>();
            Common(*item, paraNo, false);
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
        for (int runs = Pick(2) == 0 ? 0 : Pick(4); runs > 0; --runs) {
            if (Pick(4) == 0) {
                auto tab = std::make_unique<TRVTabItemInfo>();
                Common(*tab, paraNo, true);
                tab->TextStyleNo = Pick(3);
                view_.RVData.Items.push_back(std::move(tab));
            } else {
                Text(paraNo, true, Pick(3));
            }
        }
    }

    TCustomRichView& view_;
    std::mt19937 rng_;
    int lastStyle_ = 0;
    int32_t lastPara_ = 0;
};

} // namespace

void Generate(TCustomRichView& view, uint32_t seed, int paragraphs) {
    Generator(view, seed).Document(paragraphs);
}

} // namespace rvftest
