#pragma once

#include <QColor>
#include <QImage>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFormat>

#include <cstdint>

#include "document/RVBorders.h"

class TFontInfo;
class TParaInfo;

namespace plat {

// What the bridge keeps in Qt's formats so that a document comes back as the model it came
// from. Byte-valued properties hold the model's own bytes (text in its code page, RVF
// records of single items), never re-encoded.
enum RichViewProperty : int {
    rvpStyleNo = QTextFormat::UserProperty + 0x5200,
    rvpTag, // QByteArray; absent for an item without a tag
    rvpHint, // QByteArray
    rvpTextBytes, // QByteArray: the stored text, when decoding it would lose bytes
    rvpUtf16, // bool, with rvpTextBytes
    rvpSeam, // int: keeps neighbouring items of one style apart
    rvpItemBytes, // QByteArray: the item's own RVF record (pictures, objects, tables, tabs)
    rvpCheckpoint, // QByteArray: name, tag and flags of the item's checkpoint
    rvpParaNo, // block: paragraph style
    rvpMarkerBytes, // block: the RVF record of the paragraph's list marker
    rvpListNo, // list format: list style
    rvpListLevel, // list format
    rvpCellOrigin, // table cell: row << 16 | column of the model cell it came from
    rvpDocument, // root frame: RVF of the view's own values (colour, layout, background)
    rvpObjectText, // object: what it paints
    rvpObjectKind, // object: the item's style number
    rvpFlags, // the item's stored place flags
    rvpItemParaNo, // an item's own paragraph style where it differs from its block's
    rvpChecked, // check box object: its state
    rvpCellVAlign, // table cell: its own vertical alignment as stored
    rvpCellBorders, // table cell: visible sides, left 1, top 2, right 4, bottom 8
    rvpParaBorder, // block: its paragraph's border, absent for the default one (BlockBorder)
    rvpBackOffsets, // block: how far its background reaches out of the text, absent for none
};

// Inline items Qt cannot express are objects of this type.
inline constexpr int kRichViewObjectType = QTextFormat::UserObject + 0x52;
// The object kind of an empty text run inside a line.
inline constexpr int kEmptyRunKind = -0x7FFFFFFF;
// The object kind of a check box control.
inline constexpr int kCheckBoxKind = -0x7FFFFFFE;
// Pictures are images whose resource names start with this scheme.
inline constexpr char kRichViewImageScheme[] = "rvimg";
// Where the document format travels on the clipboard and in drags.
inline constexpr char kRvfMimeType[] = "application/x-vantorelle-rvf";

// A colour value of the document: none is invalid; the system colours are those of the
// classic Windows scheme, so that a document looks the same on every desktop.
QColor DocumentColor(int32_t value);
int32_t DocumentColorValue(const QColor& color);

// What a picture shows as that a document names but that is not read (a file of the
// user's, a page's picture not fetched yet): one clear pixel, never kept in the model.
QImage UnreadPicture();
bool IsUnreadPicture(const QImage& image);

// Only the properties that show: the bridge compares these with what the user changed.
QTextCharFormat CharFormatOfStyle(const TFontInfo& style);
QTextBlockFormat BlockFormatOfPara(const TParaInfo& style);
bool SameCharLook(const QTextCharFormat& a, const QTextCharFormat& b);
bool SameBlockLook(const QTextBlockFormat& a, const QTextBlockFormat& b);
// A paragraph's border and its background's reach, as a block holds them.
TRVBorder BlockBorder(const QTextBlockFormat& format);
TRVRect BlockBackOffsets(const QTextBlockFormat& format);
// What the paragraph dialog sets: alignment, indents, spacing and line spacing.
void SetBlockSpacing(QTextBlockFormat& format, const TParaInfo& style);
// What the borders dialog sets: the border, the background colour and its reach.
void SetBlockBorder(QTextBlockFormat& format, const TParaInfo& style);
// The style with what a format shows applied over a base style.
TFontInfo StyleOfCharFormat(const QTextCharFormat& format, const TFontInfo& base);
TParaInfo ParaOfBlockFormat(const QTextBlockFormat& format, const TParaInfo& base);

} // namespace plat
