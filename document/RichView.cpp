/*
 * Moves a view's document between memory streams or files and the RVF reader and writer. Both
 * directions gather the view's options and fields into settings and target structures; file calls
 * go through a memory stream and then share the stream path. Margins, text widths and text
 * direction travel as one layout record.
 */
#include "document/RichView.h"

#include "document/RVFReader.h"
#include "document/RVFWriter.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/MemoryStream.h"

#include <QFile>

namespace {

TRVFReadSettings SettingsOf(const TCustomRichView& view) {
    return { view.RVFOptions, view.RVFTextStylesReadMode, view.RVFParaStylesReadMode };
}

// A view of the unread bytes; it does not move the stream, so the callers do that, and the stream
// must not change while the view is in use.
std::string_view Rest(const plat::MemoryStream& stream) {
    return std::string_view(stream.Bytes()).substr(static_cast<size_t>(stream.Position()));
}

} // namespace

TRVFReadStatus TCustomRichView::ReadRvfStream(plat::MemoryStream& stream) {
    TRVLayoutInfo layout;
    int32_t color = Color;
    TRVFReadTargets targets { &color, &Background, &layout };
    TRVFReadStatus status = ReadRvf(RVData, Rest(stream), SettingsOf(*this), targets);
    // The stream is left at its end even if the status reports a failure.
    stream.SeekEnd();
    // A document without a layout record leaves the view's margins and widths as they were.
    if (layout.Loaded) {
        ApplyLayoutInfo(layout);
    }
    Color = color;
    return status;
}

TRVFReadStatus TCustomRichView::ReadRvfFile(const std::string& fileName) {
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        TRVFReadStatus failed;
        failed.Success = false;
        failed.Error = "The file cannot be opened";
        return failed;
    }
    const QByteArray bytes = file.readAll();
    plat::MemoryStream stream(bytes.toStdString());
    return ReadRvfStream(stream);
}

TRVFReadStatus TCustomRichView::InsertRvfStream(plat::MemoryStream& stream, int position) {
    // Colour and layout are not passed as targets, so the view keeps its own.
    TRVFReadTargets targets;
    targets.Background = &Background; // only its image is taken
    TRVFReadStatus status
        = InsertRvf(RVData, Rest(stream), position, false, SettingsOf(*this), targets);
    stream.SeekEnd();
    return status;
}

void TCustomRichView::ApplyLayoutInfo(const TRVLayoutInfo& layout) {
    LeftMargin = layout.LeftMargin;
    RightMargin = layout.RightMargin;
    TopMargin = layout.TopMargin;
    BottomMargin = layout.BottomMargin;
    MinTextWidth = layout.MinTextWidth;
    MaxTextWidth = layout.MaxTextWidth;
    BiDiMode = static_cast<TRVBiDiMode>(layout.BiDiMode);
}

TRVLayoutInfo TCustomRichView::MakeLayoutInfo() const {
    TRVLayoutInfo layout;
    layout.LeftMargin = LeftMargin;
    layout.RightMargin = RightMargin;
    layout.TopMargin = TopMargin;
    layout.BottomMargin = BottomMargin;
    layout.MinTextWidth = MinTextWidth;
    layout.MaxTextWidth = MaxTextWidth;
    layout.BiDiMode = BiDiMode;
    return layout;
}

bool TCustomRichView::WriteRvfStream(
    plat::MemoryStream& stream, const TRVItemRange* selection) const {
    const TRVLayoutInfo layout = MakeLayoutInfo();
    TRVFWriteSettings settings;
    settings.Options = RVFOptions;
    // Only the address is stored, so the layout must live until the records are written.
    settings.Layout = &layout;
    settings.Background = &Background;
    settings.Color = Color;
    if (selection) {
        settings.Mode = TRVFSaveMode::Selection;
        settings.Range = *selection;
    }
    return WriteRvfRecords(RVData, stream, settings);
}

bool TCustomRichView::WriteRvfFile(
    const std::string& fileName, const TRVItemRange* selection) const {
    plat::MemoryStream stream;
    // The order matters: the file is touched only once the whole document is in memory.
    return WriteRvfStream(stream, selection) && plat::WriteFileAtomic(fileName, stream.Bytes());
}
