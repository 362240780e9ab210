#pragma once

#include "document/RVItem.h"
#include "document/RVTable.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QTextFormat>
#include <QTextLength>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TCustomRVData;
class TCustomRVItemInfo;
class TCustomRichView;
class TRVStyle;

// What both halves of the bridge share: the model into the shown document
// (RichViewBridgeFill.cpp) and the shown document back into the model (RichViewBridgeRead.cpp).
namespace plat::bridge {

// The item flags that say where an item stands; kept as stored while the place is the same.
constexpr uint8_t kPlaceFlags = ContinuesPara | NewLine | PageBreak;
enum class Place { Paragraph, Line, Continued };
Place PlaceOf(uint8_t flags);

QByteArray Bytes(std::string_view s);

std::string Std(const QByteArray& b);

// Characters that Qt reads as structure; a text holding them keeps its stored bytes.
bool IsStructural(QChar c);

QString Decode(const TCustomRVData& data, const TCustomRVItemInfo& item, int32_t styleNo);

QString AnsiText(int codePage, std::string_view bytes);

QString Displayed(QString text);

std::string Utf16Of(const QString& text);

std::string TextAnsi(int codePage, const QString& text);

QByteArray CheckpointBytes(const TRVCPInfo& cp);

std::unique_ptr<TRVCPInfo> CheckpointOf(const QByteArray& bytes);

// The view's own values that the document carries besides its items.
QByteArray DocumentValues(const TCustomRichView& view);

void RestoreDocumentValues(const QByteArray& bytes, TCustomRichView& view);

// Single items travel as their own RVF records, without styles: they come back into the
// same style sheet, so their style numbers stay valid.
uint32_t ItemOptions(uint32_t options);

QByteArray ItemRecord(const TCustomRVData& data, int index, uint32_t options);

void PointAtStyle(TCustomRVData& data, TRVStyle* style);

QString ObjectCaption(const TCustomRVItemInfo& item, const TCustomRVData& data);

// Tables: how the model's show in the editor and what the editor's give back
// (RichViewBridgeTables.cpp).

int BorderBits(const TRVBooleanRect& sides);

// A width of the document: above 0 pixels, below 0 a percentage of the room, 0 none.
QTextLength LengthOfWidth(int32_t width);

int32_t WidthOfLength(const QTextLength& length);

// What each column of a table is laid out with: the width of its first cell that spans it
// alone and has one, else its share of a merged cell's width. Percentages of a table that
// has a width of its own share that width as a whole, as the table fills it however they
// were rounded.
QList<QTextLength> ColumnWidths(const TRVTableItemInfo& table);

// The width of columns [first, first + span) when they all have one of one kind, else 0.
int32_t SpannedWidth(const QList<QTextLength>& widths, int first, int span);

// Qt draws a cell's own sides only where the table's borders collapse; a table whose cells
// all show every side keeps its grid and its spacing.
bool HidesCellSides(const TRVTableItemInfo& table);

QTextFrameFormat::BorderStyle ShownBorderStyle(TRVTableBorderStyle style);

TRVTableBorderStyle StoredBorderStyle(QTextFrameFormat::BorderStyle style);

QColor ShownBackground(const QTextFormat& f);

// How a table of the model shows: its frame, spacing, padding, colours and widths.
QTextTableFormat TableFormatOf(const TRVTableItemInfo& table);

// What the editor changed of a table's frame, spacing, padding and colours reaches the
// model; what it left shows as the model has it and stays.
void TakeTableFormat(const QTextTableFormat& shown, TRVTableItemInfo& table);

} // namespace plat::bridge
