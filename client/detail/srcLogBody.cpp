/*
 * Converts a log body between a rich-text model and its stored record, which holds a version
 * number and a data stream. Loading runs from a file or a block of bytes into a record, then
 * through ReadLogBody, which picks the decoder by version. The decoders fill the caller's model
 * and answer with a status, so damage is reported and not thrown away with the text. Writing
 * produces the rich-text form only, while reading accepts plain text as well.
 */
#include "client/detail/srcLogBody.h"

#include "document/RVData.h"
#include "document/RVFReadReport.h"
#include "document/RVFReader.h"
#include "document/RichView.h"
#include "foundation/StateFile.h"
#include "foundation/Unit_Strm.h"
#include "foundation/Unit_Zip.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/RichViewControl.h"

std::unique_ptr<TCustomRichView> EmptyModelLike(const TCustomRichView& view) {
    auto model = std::make_unique<TCustomRichView>();
    model->Style = view.Style;
    model->RVFOptions = view.RVFOptions;
    // The read modes decide how styles stored in a document are taken in, so a document read into
    // this model is treated as the view itself would treat it.
    model->RVFTextStylesReadMode = view.RVFTextStylesReadMode;
    model->RVFParaStylesReadMode = view.RVFParaStylesReadMode;
    model->Color = view.Color;
    model->Background = view.Background;
    model->ApplyLayoutInfo(view.MakeLayoutInfo());
    return model;
}

void EncodeLogBody(const TCustomRichView& view, TStreamData& target) {
    plat::MemoryStream document;
    view.WriteRvfStream(document);
    plat::MemoryStream compressed;
    CompressStream(document, compressed);
    target.WriteIntegerByName(kLogBodyRichText, "VER");
    target.WriteStreamByName(compressed, "DATA");
}

TLogBodyStatus DecodeRvfBody(
    plat::MemoryStream& stream, TCustomRichView& view, std::vector<std::string>* repairs) {
    plat::MemoryStream inflated;
    // The result is kept for later and not acted on here: whatever was inflated still goes to the
    // document reader, so a body cut short shows the part that survived.
    const bool streamWhole = DecompressStream(stream, inflated);
    inflated.Rewind();
    const TRVFReadStatus read = view.ReadRvfStream(inflated);
    if (repairs) {
        *repairs = read.Success ? RvfReadRepairs(read) : std::vector<std::string>();
    }
    // Stream damage is tested first because a cut stream can make the document fail too; the
    // status then names the earlier cause.
    if (!streamWhole) {
        return TLogBodyStatus::DamagedStream;
    }
    return read.Success ? TLogBodyStatus::Whole : TLogBodyStatus::DamagedDocument;
}

TLogBodyStatus DecodeTextBody(plat::MemoryStream& stream, TCustomRichView& view) {
    TCustomRVData& data = view.RVData;
    data.Clear();
    // The items built below refer to text style 0 and paragraph style 0, so an empty style table
    // gets one entry first.
    if (view.Style.TextStyles.Count() == 0) {
        view.Style.TextStyles.Add();
    }
    if (view.Style.ParaStyles.Count() == 0) {
        view.Style.ParaStyles.Add();
    }
    const std::string& bytes = stream.Bytes();
    bool first = true;
    for (TRVTextPiece& piece : SplitLineBreaks(bytes, false)) {
        auto item = std::make_unique<TRVTextItemInfo>(0);
        item->ItemText = std::move(piece.Text);
        // The first piece opens the paragraph and goes unflagged; "a", a line break and "b" give
        // two items, with NewLine set on "b" alone.
        item->Set(NewLine, !first);
        data.Items.push_back(std::move(item));
        first = false;
    }
    return TLogBodyStatus::Whole;
}

TLogBodyStatus ReadLogBody(
    TStreamData& record, TCustomRichView& view, std::vector<std::string>* repairs) {
    // Cleared up front, since the plain-text and unread paths below never touch the list.
    if (repairs) {
        repairs->clear();
    }
    record.Rewind();
    const int32_t version = record.ReadIntegerByName("VER", 0);
    // Taken before "DATA" is looked up, as it describes the latest lookup. It separates a stored
    // version 0 (UnknownVersion) from an absent one (Missing), which both read as 0.
    const bool hasVersion = record.LastLookup() == TLookupResult::Found;
    plat::MemoryStream data;
    record.ReadStreamByName(data, "DATA");
    data.Rewind();
    if (version == kLogBodyRichText) {
        return DecodeRvfBody(data, view, repairs);
    }
    if (version == kLogBodyPlainText) {
        return DecodeTextBody(data, view);
    }
    return hasVersion ? TLogBodyStatus::UnknownVersion : TLogBodyStatus::Missing;
}

TLogBodyStatus LoadLogBodyFile(
    const std::string& path, TCustomRichView& view, std::vector<std::string>* repairs) {
    TStreamData record;
    LoadStateFile(record, path);
    return ReadLogBody(record, view, repairs);
}

TLogBodyStatus ReadLogBodyBytes(const std::string& bytes, TCustomRichView& view) {
    TStreamData record;
    record.Stream().SetBytes(bytes);
    // An incomplete record is emptied, so the version lookup finds nothing and the model is left
    // untouched.
    if (!record.IsWhole()) {
        record.Clear();
    }
    return ReadLogBody(record, view);
}

TLogBodyStatus LoadLogBodyFile(
    const std::string& path, TRichView& view, std::vector<std::string>* repairs) {
    view.FinishLoading();
    const TLogBodyStatus status = LoadLogBodyFile(path, view.Model(), repairs);
    // Both damaged statuses are formatted too, because the decoder has already changed the model
    // by then.
    if (status != TLogBodyStatus::UnknownVersion && status != TLogBodyStatus::Missing) {
        view.Format();
    }
    return status;
}
