/*
 * Turns model values into forms a Qt document can carry in its formats, and turns some of them
 * back. Text goes from an item's bytes through its code page to a QString, and Displayed then
 * masks characters that would disturb the document's structure. Checkpoints and document-wide
 * values are packed with QDataStream in pairs of functions whose field order must match exactly.
 * Items that Qt cannot express travel as RVF records from ItemRecord. The functions keep no state
 * between calls.
 */
#include "platform/ui/RichViewBridge.h"
#include "platform/ui/RichViewBridgeShared.h"

#include "document/RVCodePages.h"
#include "document/RVFReader.h"
#include "document/RVFWriter.h"
#include "document/RVGraphic.h"
#include "document/RVGraphicClasses.h"
#include "document/RVTable.h"
#include "document/RichView.h"
#include "platform/core/MemoryStream.h"

#include <QDataStream>
#include <QIODevice>

#include <atomic>
#include <unordered_map>

namespace plat::bridge {

// ContinuesPara wins when both flags are set, so a run marked with both is Continued, not Line.
// With neither flag the item opens a paragraph.
Place PlaceOf(uint8_t flags) {
    return (flags & ContinuesPara) ? Place::Continued
        : (flags & NewLine)        ? Place::Line
                                   : Place::Paragraph;
}

// The length is passed explicitly, so zero bytes inside the string survive in both directions.
QByteArray Bytes(std::string_view s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}
std::string Std(const QByteArray& b) {
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// These characters would be taken for structure if inserted as text: line and paragraph
// separators, Qt's object placeholder and the two marks of table frames. A tab is here because the
// filler inserts one only for a tab item.
bool IsStructural(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\t' || u == 0x2028 || u == 0x2029 || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1
        || u == u'\r' || u == u'\n' || u == 0;
}

// The code page comes from styleNo and matters only for items without Utf16Text. The result may
// still hold structural characters, which lets a caller compare it with Displayed to see whether
// anything was masked.
QString Decode(const TCustomRVData& data, const TCustomRVItemInfo& item, int32_t styleNo) {
    const std::u16string units = item.Has(Utf16Text)
        ? Utf16BytesToUnits(item.ItemText)
        : Utf16BytesToUnits(AnsiToUtf16(data.GetStyleCodePage(styleNo), item.ItemText));
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

QString AnsiText(int codePage, std::string_view bytes) {
    if (IsAsciiInCodePage(codePage, bytes)) {
        // Each byte is its character: links and hints mostly are.
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    const std::u16string units = Utf16BytesToUnits(AnsiToUtf16(codePage, bytes));
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

// Replaces one for one, so the length and every position stay the same: "a", tab, "b" becomes "a",
// U+FFFD, "b". TextFormat keeps the original bytes whenever this changes the text.
QString Displayed(QString text) {
    for (QChar& c : text) {
        if (IsStructural(c)) {
            c = QChar(0xFFFD);
        }
    }
    return text;
}

std::string Utf16Of(const QString& text) {
    return Utf16UnitsToBytes(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

std::string TextAnsi(int codePage, const QString& text) {
    return Utf16ToAnsi(codePage, Utf16Of(text));
}

QByteArray CheckpointBytes(const TRVCPInfo& cp) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // Whether there is a tag is written apart from its bytes, so that an empty tag and no tag stay
    // different. CheckpointOf reads the fields in this same order.
    s << Bytes(cp.Name) << cp.Tag.has_value() << Bytes(cp.Tag.value_or("")) << cp.RaiseEvent
      << cp.Persistent;
    return out;
}

std::unique_ptr<TRVCPInfo> CheckpointOf(const QByteArray& bytes) {
    QDataStream s(bytes);
    QByteArray name, tag;
    bool hasTag = false;
    auto cp = std::make_unique<TRVCPInfo>();
    s >> name >> hasTag >> tag >> cp->RaiseEvent >> cp->Persistent;
    // Bytes that end too early give no checkpoint rather than a half-filled one.
    if (s.status() != QDataStream::Ok) {
        return nullptr;
    }
    cp->Name = Std(name);
    if (hasTag) {
        cp->Tag = Std(tag);
    }
    return cp;
}

// A new field must go into RestoreDocumentValues at the same place, or every later value is read
// shifted.
QByteArray DocumentValues(const TCustomRichView& view) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << view.Color << view.LeftMargin << view.RightMargin << view.TopMargin << view.BottomMargin
      << view.MinTextWidth << view.MaxTextWidth << static_cast<int>(view.BiDiMode)
      << static_cast<int>(view.Background.Style) << bool(view.Background.Image);
    if (view.Background.Image) {
        s << Bytes(view.Background.Image->ClassName()) << Bytes(view.Background.Image->Data());
    }
    const TCustomRVData& d = view.RVData;
    // The checkpoint's bytes are written even when there is none, as an empty array, so the reader
    // takes them unconditionally. The image above is different: its two fields exist only when its
    // flag is true.
    s << bool(d.NotAddedCP) << (d.NotAddedCP ? CheckpointBytes(*d.NotAddedCP) : QByteArray())
      << d.FirstParaAborted << d.LastParaAborted << d.FirstMarkerListNo << d.FirstMarkerLevel
      << static_cast<int>(d.DocProperties.size());
    for (const std::string& p : d.DocProperties) {
        s << Bytes(p);
    }
    return out;
}

void RestoreDocumentValues(const QByteArray& bytes, TCustomRichView& view) {
    QDataStream s(bytes);
    int bidi = 0, backStyle = 0, props = 0;
    bool hasImage = false, hasCp = false;
    s >> view.Color >> view.LeftMargin >> view.RightMargin >> view.TopMargin >> view.BottomMargin
        >> view.MinTextWidth >> view.MaxTextWidth >> bidi >> backStyle >> hasImage;
    view.BiDiMode = static_cast<TRVBiDiMode>(bidi);
    view.Background.Style = static_cast<TBackgroundStyle>(backStyle);
    // Dropped first, so that a view that had a background image loses it when the stored values
    // have none.
    view.Background.Image.reset();
    if (hasImage) {
        QByteArray cls, data;
        s >> cls >> data;
        view.Background.Image = std::make_shared<TGraphic>(Std(cls), Std(data));
    }
    QByteArray cp;
    TCustomRVData& d = view.RVData;
    s >> hasCp >> cp >> d.FirstParaAborted >> d.LastParaAborted >> d.FirstMarkerListNo
        >> d.FirstMarkerLevel >> props;
    d.NotAddedCP = hasCp ? CheckpointOf(cp) : nullptr;
    d.DocProperties.clear();
    // The stream's status is tested along with the count, so a count larger than the data holds
    // does not keep the loop running.
    for (int i = 0; i < props && s.status() == QDataStream::Ok; ++i) {
        QByteArray p;
        s >> p;
        d.DocProperties.push_back(Std(p));
    }
}

// Clears the options that save sheets, background, layout and document properties, so that they
// are not repeated in the record of each single item. The other options pass through unchanged.
uint32_t ItemOptions(uint32_t options) {
    return options
        & ~(rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveBack | rvfoSaveLayout
            | rvfoSaveDocProperties);
}

QByteArray ItemRecord(const TCustomRVData& data, int index, uint32_t options) {
    plat::MemoryStream stream;
    TRVFWriteSettings settings;
    settings.Options = ItemOptions(options);
    settings.Mode = TRVFSaveMode::Selection;
    // The selection runs from offset 0 to offset 1 of the same item: for index 5 it is { 5, 0, 5,
    // 1 }.
    settings.Range = { index, 0, index, 1 };
    // A failed write gives an empty array, the only sign of failure a caller gets.
    if (!WriteRvfRecords(data, stream, settings)) {
        return {};
    }
    return Bytes(stream.Bytes());
}

// Style sheets of the cells: they name the view's sheet.

void PointAtStyle(TCustomRVData& data, TRVStyle* style) {
    // Recurses through table cells and note documents, so a table inside a cell is reached too.
    // Empty cell slots, such as those a null check finds here, are skipped.
    data.Style = style;
    for (auto& item : data.Items) {
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item.get())) {
            for (TRVTableRow& row : table->Rows) {
                for (auto& cell : row.Cells) {
                    if (cell) {
                        PointAtStyle(*cell, style);
                    }
                }
            }
        } else if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item.get())) {
            if (note->Document) {
                PointAtStyle(*note->Document, style);
            }
        }
    }
}

// A label shows its own text, decoded with the code page of its text style rather than the item's
// StyleNo. A break has no caption, and what is not recognised shows as "[?]".
QString ObjectCaption(const TCustomRVItemInfo& item, const TCustomRVData& data) {
    if (const auto* label = dynamic_cast<const TRVLabelItemInfo*>(&item)) {
        const std::u16string units = Utf16BytesToUnits(
            AnsiToUtf16(data.GetStyleCodePage(label->TextStyleNo), label->Text));
        return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
    }
    switch (item.StyleNo) {
    case snControl:
        return QStringLiteral("[control]");
    case snBreak:
        return {};
    default:
        return QStringLiteral("[?]");
    }
}

} // namespace plat::bridge

namespace plat {

// Structural characters are not masked here, unlike in the text the filler inserts.
QString RichViewItemText(const TCustomRVData& data, const TCustomRVItemInfo& item) {
    return bridge::Decode(data, item, item.StyleNo);
}

} // namespace plat
