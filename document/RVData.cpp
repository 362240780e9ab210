#include "document/RVData.h"

#include "document/RVCodePages.h"
#include "document/RVStyle.h"

namespace {

struct Splitter {
    std::vector<TRVTextPiece> pieces { TRVTextPiece {} };
    bool pendingCr = false;

    void Break(TRVTextPiece::Break kind) { pieces.push_back(TRVTextPiece { {}, kind }); }
};

} // namespace

std::vector<TRVTextPiece> SplitLineBreaks(std::string_view text, bool utf16) {
    Splitter s;
    const size_t step = utf16 ? 2 : 1;
    for (size_t i = 0; i + step <= text.size(); i += step) {
        const uint16_t c = utf16 ? static_cast<uint16_t>(static_cast<uint8_t>(text[i])
                               | (static_cast<uint8_t>(text[i + 1]) << 8))
                                 : static_cast<uint8_t>(text[i]);
        if (c == '\n' && s.pendingCr) {
            s.pendingCr = false; // CR LF is one break
            continue;
        }
        s.pendingCr = c == '\r';
        if (c == '\r' || c == '\n' || (utf16 && c == 0x2029)) {
            s.Break(TRVTextPiece::Paragraph);
        } else if (utf16 && c == 0x2028) {
            s.Break(TRVTextPiece::Line);
        } else if (c != 0) {
            s.pieces.back().Text.append(text.substr(i, step));
        }
    }
    return s.pieces;
}

TCustomRVData::TCustomRVData() = default;
TCustomRVData::~TCustomRVData() = default;

void TCustomRVData::Clear() {
    Items.clear();
    NotAddedCP.reset();
    DocProperties.clear();
}

int TCustomRVData::GetStyleCodePage(int styleNo) const {
    if (Style == nullptr) {
        return 0;
    }
    if (styleNo < 0 || styleNo >= Style->TextStyles.Count()) {
        return Style->DefCodePage;
    }
    const int charset = Style->TextStyles[styleNo].Charset;
    return charset == kDefaultCharset ? Style->DefCodePage : CharsetToCodePage(charset);
}

void TCustomRVData::addText(
    std::string_view text, int32_t styleNo, int32_t paraNo, bool utf16, bool continuePara) {
    bool first = true;
    for (TRVTextPiece& piece : SplitLineBreaks(text, utf16)) {
        auto item = std::make_unique<TRVTextItemInfo>(styleNo);
        item->ParaNo = paraNo;
        item->ItemText = std::move(piece.Text);
        item->Set(Utf16Text, utf16);
        // A line break keeps the paragraph but starts a new line: NewLine, not a
        // continuation of the line before.
        item->Set(ContinuesPara, first && continuePara && !Items.empty());
        item->Set(NewLine, piece.Before == TRVTextPiece::Line);
        Items.push_back(std::move(item));
        first = false;
    }
}
