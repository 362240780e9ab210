#include "document/RVFHeader.h"

#include "document/RVFLines.h"
#include "document/RVFValues.h"
#include "document/RVStyle.h"
#include "platform/core/MemoryStream.h"

#include <algorithm>

namespace {

const TCustomRVInfos* StylesOf(TRVFStyleKind kind, const TRVStyle& styles) {
    switch (kind) {
    case TRVFStyleKind::Text:
        return &styles.TextStyles;
    case TRVFStyleKind::Para:
        return &styles.ParaStyles;
    case TRVFStyleKind::List:
        return &styles.ListStyles;
    }
    return nullptr;
}

bool ReadTag(TRVFTokens& tokens, const TRVFHeader& header, std::optional<std::string>& tag) {
    if (tokens.TakeNoTag()) {
        tag.reset(); // as nearly every record has it
        return true;
    }
    std::string text;
    if ((header.Version > 1 || header.SubVersion > 2) && tokens.AtQuote()) {
        if (!tokens.Quoted(text)) {
            return false;
        }
    } else {
        std::string_view word;
        if (!tokens.Word(word)) {
            return false;
        }
        if (word == "0") {
            tag.reset();
            return true;
        }
        text = word;
    }
    tag = RVFUnescape(text, header.Utf8Names);
    return true;
}

// Nearly every reference in a header is a number: only a name goes out of line.
[[gnu::always_inline]] inline bool ReadStyleRef(TRVFTokens& tokens, TRVFStyleKind kind, const TRVStyle* styles, bool utf8Names,
    int32_t& index, bool& byName) {
    if (!tokens.AtQuote()) {
        byName = false;
        return tokens.Number(index);
    }
    return RVFReadStyleRef(tokens, kind, styles, utf8Names, index, byName);
}

} // namespace

bool TRVFTokens::Quoted(std::string& text) {
    if (!AtQuote()) {
        return false;
    }
    text.clear();
    for (size_t p = pos_ + 1; p < line_.size(); ++p) {
        if (line_[p] != '"') {
            text += line_[p];
        } else if (p + 1 < line_.size() && line_[p + 1] == '"') {
            text += '"';
            ++p;
        } else {
            pos_ = p + 1;
            SkipOneSpace();
            return true;
        }
    }
    return false; // no closing quote
}

bool RVFReadStyleRef(TRVFTokens& tokens, TRVFStyleKind kind, const TRVStyle* styles, bool utf8Names,
    int32_t& index, bool& byName) {
    byName = false;
    if (!tokens.AtQuote()) {
        return tokens.Number(index);
    }
    std::string quoted;
    if (!tokens.Quoted(quoted)) {
        return false;
    }
    const std::string name = RVFUnescape(quoted, utf8Names);
    byName = true;
    index = 0;
    if (const TCustomRVInfos* list = styles ? StylesOf(kind, *styles) : nullptr) {
        for (int i = 0; i < list->Count(); ++i) {
            if (list->Info(i).StyleName == name) {
                index = i;
                break;
            }
        }
    }
    return true;
}

bool RVFParseHeaderLine(
    std::string_view line, TRVFHeader& header, const TRVStyle* styles, std::string_view& tail) {
    TRVFTokens tokens(line);
    header.StyleByName = false;
    header.ParaByName = false;
    header.Tag.reset();
    header.LineIndex = 0;
    int32_t styleNo = 0;
    if (!ReadStyleRef(
            tokens, TRVFStyleKind::Text, styles, header.Utf8Names, styleNo, header.StyleByName)) {
        return false;
    }
    header.StyleNo = styleNo;
    if (styleNo == snVersion) {
        int32_t version = 0;
        int32_t subVersion = 0;
        if (!tokens.Number(version) || !tokens.Number(subVersion)) {
            return false;
        }
        int32_t third = 0;
        if (!tokens.AtEnd() && !tokens.Number(third)) {
            return false;
        }
        header.Version = version;
        header.SubVersion = subVersion;
        header.Utf8Names = third > 0;
        header.LineCount = 0;
        tail = tokens.Rest();
        return true;
    }
    int32_t flags = 0;
    if (!tokens.Number(header.LineCount)
        || !ReadStyleRef(tokens, TRVFStyleKind::Para, styles, header.Utf8Names, header.ParaNo,
            header.ParaByName)) {
        return false;
    }
    if (header.Version > 0 && header.SubVersion > 1 && !tokens.Number(flags)) {
        return false;
    }
    header.ItemFlags = static_cast<uint8_t>(flags);
    if (!tokens.Number(header.SaveType) || !ReadTag(tokens, header, header.Tag)) {
        return false;
    }
    if (styleNo == snDocRecord) {
        if (!tokens.Number(header.RecordKind)) {
            return false;
        }
    } else if (styleNo == snCheckpoint) {
        header.CheckpointTag = header.Tag;
        header.CheckpointRaiseEvent = 0;
        header.CheckpointPersistent = 0;
        if (!tokens.AtEnd() && !tokens.Number(header.CheckpointRaiseEvent)) {
            return false;
        }
        if (!tokens.AtEnd() && !tokens.Number(header.CheckpointPersistent)) {
            return false;
        }
    }
    tail = tokens.Rest();
    return true;
}

std::string RVFQuotedEscaped(std::string_view text) {
    return RVFEscape(RVFQuote(text));
}

std::string RVFTagText(const std::optional<std::string>& tag) {
    if (!tag || tag->empty()) {
        return "0";
    }
    return RVFQuotedEscaped(*tag);
}

TRVFStyleRef RVFNamedStyleRef(TRVFStyleKind kind, int32_t index, const TRVStyle& styles) {
    const TCustomRVInfos* list = StylesOf(kind, styles);
    const bool named = list != nullptr && index >= 0 && index < list->Count()
        && !(kind == TRVFStyleKind::Text && index == kUnmappedStyleNo);
    return { index, named ? RVFQuotedEscaped(list->Info(index).StyleName) : std::string() };
}

std::string RVFStyleRefText(
    TRVFStyleKind kind, int32_t index, const TRVStyle* styles, bool useNames) {
    TRVFStyleRef ref = RVFStyleRefOf(kind, index, styles, useNames);
    return ref.Name.empty() ? std::to_string(index) : std::move(ref.Name);
}

void RVFWriteHeaderLine(plat::MemoryStream& stream, const TRVFStyleRef& style, int64_t lineCount,
    const TRVFStyleRef& para, uint8_t flags, int saveType, const std::optional<std::string>& tag,
    std::optional<std::string_view> tail) {
    // Written once per record: put together on the stack unless a name or tail is long, and
    // written with its end at once. Nearly every header is numbers only, which cannot cut
    // the line; the pieces are a few characters, too short for a library copy.
    const bool tagged = tag && !tag->empty();
    const std::string quotedTag = tagged ? RVFQuotedEscaped(*tag) : std::string();
    const std::string_view tagText = tagged ? std::string_view(quotedTag) : "0";
    const size_t textBytes
        = style.Name.size() + para.Name.size() + quotedTag.size() + (tail ? tail->size() : 0);
    constexpr size_t kNumberRoom = 21; // 20 characters and the space after
    const size_t room = textBytes + 6 * kNumberRoom + 3;
    char shortLine[256];
    std::string longLine;
    if (room > sizeof shortLine) {
        longLine.resize(room);
    }
    char* const start = longLine.empty() ? shortLine : longLine.data();
    char* out = start;
    const auto text = [&out](std::string_view piece) {
        for (const char c : piece) {
            *out++ = c;
        }
        *out++ = ' ';
    };
    const auto number = [&out](int64_t value) {
        out = RVFPutDecimal(out, value);
        *out++ = ' ';
    };
    const auto ref = [&](const TRVFStyleRef& r) {
        if (r.Name.empty()) {
            number(r.Index);
        } else {
            text(r.Name);
        }
    };
    ref(style);
    number(lineCount);
    ref(para);
    number(flags);
    number(saveType);
    text(tagText);
    if (tail) {
        text(*tail);
    }
    --out; // no space after the last piece
    if (textBytes > 0) {
        RVFCheckLine(std::string_view(start, static_cast<size_t>(out - start)));
    }
    *out++ = '\r';
    *out++ = '\n';
    stream.Write(start, static_cast<size_t>(out - start));
}
