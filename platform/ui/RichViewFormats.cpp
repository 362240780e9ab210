/*
 * Translates between the document's style records and Qt's text formats, in both directions. Going
 * out, a text or paragraph style becomes a format built from scratch, with colours resolved by
 * DocumentColor. Coming back, a copy of a base style is overwritten with what the format can
 * express, so whatever Qt does not carry survives from the base. Borders and background offsets
 * have no Qt counterpart here and travel as lists of integers in custom block properties, written
 * and read in the same order. The comparison functions decide whether two formats look alike, and
 * the functions share no mutable state.
 */
#include "platform/ui/RichViewFormats.h"

#include "document/RVFontInfo.h"
#include "document/RVParaInfo.h"
#include "platform/ui/ColorValue.h"

#include <QFont>
#include <QTextOption>
#include <QVariant>
#include <QVariantList>

#include <algorithm>
#include <array>
#include <cmath>

namespace plat {

namespace {

// The classic Windows scheme, by system colour index.
constexpr std::array<uint32_t, 31> kSystemColors = { 0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF,
    0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB,
    0xFF9933, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0 };

// Indexed by TParaInfo::Alignment in SetBlockSpacing, so the order of the entries must follow that
// field's numeric values.
constexpr int kAlignments[] = { Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify };

// The member is a bit number, not a mask: 3 tests 0x8. It must lie in 0 to 31, as a wider shift is
// undefined.
bool Has(uint32_t set, int member) {
    return (set & (uint32_t { 1 } << member)) != 0;
}

// Changes one bit and leaves the rest, so options that a Qt format cannot show keep their value
// from the base style.
void Put(uint32_t& set, int member, bool on) {
    const uint32_t bit = uint32_t { 1 } << member;
    set = on ? (set | bit) : (set & ~bit);
}

// Without the property test a format with no background would yield the default brush's black. An
// invalid colour matches what DocumentColor gives for "no colour", so the two can be compared
// directly.
QColor BackgroundOf(const QTextFormat& f) {
    return f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color() : QColor();
}

} // namespace

// An invalid result means that no colour is to be set. The two special values are tested first,
// because the code below would read them as ordinary colour numbers.
QColor DocumentColor(int32_t value) {
    if (value == clNone || value == clDefault) {
        return {};
    }
    const auto v = static_cast<uint32_t>(value);
    // A top byte of FF marks a system colour whose index is in the low 24 bits: 0xFF000005 takes
    // entry 5, 0xFFFFFF. An index past the table, 31 or more, gives 0.
    if ((v & 0xFF000000u) == 0xFF000000u) {
        const uint32_t index = v & 0xFFFFFFu;
        return ColorFromValue(
            static_cast<int32_t>(index < kSystemColors.size() ? kSystemColors[index] : 0));
    }
    // Any other top byte is dropped: 0x02123456 is shown as 0x123456.
    return ColorFromValue(static_cast<int32_t>(v & 0xFFFFFFu));
}

// Not a full inverse of DocumentColor: a system index comes back as a plain colour, and clDefault
// as clNone. Callers therefore compare with the base colour first and write only on a difference.
int32_t DocumentColorValue(const QColor& color) {
    return color.isValid() ? ValueFromColor(color) : clNone;
}

// The mark is a text entry inside the image, so the placeholder can be recognised from the QImage
// alone.
QImage UnreadPicture() {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setText(QStringLiteral("unread"), QStringLiteral("1"));
    return image;
}

// Both size and mark must match, so a real picture of one transparent pixel is not taken for the
// placeholder.
bool IsUnreadPicture(const QImage& image) {
    return image.width() == 1 && image.height() == 1
        && image.text(QStringLiteral("unread")) == u"1";
}

QTextCharFormat CharFormatOfStyle(const TFontInfo& style) {
    QTextCharFormat f;
    f.setFontFamilies({ QString::fromLatin1(style.FontName) });
    // A size of zero or less falls back to 10 points.
    f.setFontPointSize(style.Size > 0 ? style.Size : 10);
    f.setFontWeight(Has(style.Style, fsBold) ? QFont::Bold : QFont::Normal);
    f.setFontItalic(Has(style.Style, fsItalic));
    f.setFontUnderline(Has(style.Style, fsUnderline));
    f.setFontStrikeOut(Has(style.Style, fsStrikeOut));
    f.setFontOverline(Has(style.StyleEx, rvfsOverline));
    if (Has(style.StyleEx, rvfsAllCaps)) {
        f.setFontCapitalization(QFont::AllUppercase);
    }
    // An invalid colour leaves the property unset rather than setting black; SameCharLook tells
    // these two apart.
    if (const QColor c = DocumentColor(style.Color); c.isValid()) {
        f.setForeground(c);
    }
    if (const QColor c = DocumentColor(style.BackColor); c.isValid()) {
        f.setBackground(c);
    }
    if (style.SubSuperScriptType == rvsssSubscript) {
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    } else if (style.SubSuperScriptType == rvsssSuperScript) {
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    }
    // The spacing type has to be set as well: Qt's default type is a percentage, under which a
    // spacing of 2 would mean 2 percent.
    if (style.CharSpacing != 0) {
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        f.setFontLetterSpacing(style.CharSpacing);
    }
    if (style.CharScale != 100 && style.CharScale > 0) {
        f.setFontStretch(style.CharScale);
    }
    // Only flags the text as a link; no target is set here.
    if (style.Jump) {
        f.setAnchor(true);
    }
    return f;
}

// Compares the properties that StyleOfCharFormat reads back. Letter spacing, stretch and the link
// flag are left out, so formats differing only in those count as the same. The presence of a
// foreground is compared too, since an unset one also reports black.
bool SameCharLook(const QTextCharFormat& a, const QTextCharFormat& b) {
    return a.fontFamilies() == b.fontFamilies() && a.fontPointSize() == b.fontPointSize()
        && a.fontWeight() == b.fontWeight() && a.fontItalic() == b.fontItalic()
        && a.fontUnderline() == b.fontUnderline() && a.fontStrikeOut() == b.fontStrikeOut()
        && a.fontOverline() == b.fontOverline()
        && a.fontCapitalization() == b.fontCapitalization()
        && a.foreground().color() == b.foreground().color()
        && a.hasProperty(QTextFormat::ForegroundBrush) == b.hasProperty(QTextFormat::ForegroundBrush)
        && BackgroundOf(a) == BackgroundOf(b) && a.verticalAlignment() == b.verticalAlignment();
}

// Starts from base, so fields not touched below, such as CharSpacing, CharScale and Jump, keep its
// values.
TFontInfo StyleOfCharFormat(const QTextCharFormat& format, const TFontInfo& base) {
    TFontInfo s = base;
    s.Standard = false;
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty()) {
        s.FontName = families.front().toStdString();
    }
    // An unset size reads as 0 and keeps the base size. Fractions round to whole points, 10.5
    // becoming 11.
    if (format.fontPointSize() > 0) {
        s.Size = static_cast<int32_t>(std::lround(format.fontPointSize()));
    }
    // Weights between normal and bold have to fall on one side: DemiBold and heavier count as
    // bold, Medium does not.
    Put(s.Style, fsBold, format.fontWeight() >= QFont::DemiBold);
    Put(s.Style, fsItalic, format.fontItalic());
    Put(s.Style, fsUnderline, format.fontUnderline());
    Put(s.Style, fsStrikeOut, format.fontStrikeOut());
    Put(s.StyleEx, rvfsOverline, format.fontOverline());
    Put(s.StyleEx, rvfsAllCaps, format.fontCapitalization() == QFont::AllUppercase);
    // Colours change only where they look different: a system colour stays one.
    if (format.hasProperty(QTextFormat::ForegroundBrush)
        && format.foreground().color() != DocumentColor(base.Color)) {
        s.Color = DocumentColorValue(format.foreground().color());
    }
    // No property test here, unlike the foreground: a background that was removed reads as
    // invalid, differs from a base that has one, and is stored as clNone.
    if (BackgroundOf(format) != DocumentColor(base.BackColor)) {
        s.BackColor = DocumentColorValue(BackgroundOf(format));
    }
    switch (format.verticalAlignment()) {
    case QTextCharFormat::AlignSubScript:
        s.SubSuperScriptType = rvsssSubscript;
        break;
    case QTextCharFormat::AlignSuperScript:
        s.SubSuperScriptType = rvsssSuperScript;
        break;
    // Resets the type explicitly, or text returned to the normal line would keep the base's
    // subscript or superscript.
    default:
        s.SubSuperScriptType = rvsssNormal;
    }
    return s;
}

// Reads the nine integers that SetBlockBorder stores. A missing property or a list of another
// length gives the default border.
TRVBorder BlockBorder(const QTextBlockFormat& format) {
    TRVBorder b;
    const QVariantList v = format.property(rvpParaBorder).toList();
    if (v.size() == 9) {
        // Clamped so that the cast never receives a number outside 0 to rvbThickOutside.
        b.Style = static_cast<TRVBorderStyle>(std::clamp(v[0].toInt(), 0, int(rvbThickOutside)));
        b.Width = v[1].toInt();
        b.InternalWidth = v[2].toInt();
        b.Color = v[3].toInt();
        // One bit per side, left 1, top 2, right 4, bottom 8: a value of 5 shows left and right
        // only.
        const int sides = v[4].toInt();
        b.VisibleBorders.Left = sides & 1;
        b.VisibleBorders.Top = sides & 2;
        b.VisibleBorders.Right = sides & 4;
        b.VisibleBorders.Bottom = sides & 8;
        b.BorderOffsets.Left = v[5].toInt();
        b.BorderOffsets.Top = v[6].toInt();
        b.BorderOffsets.Right = v[7].toInt();
        b.BorderOffsets.Bottom = v[8].toInt();
    }
    return b;
}

TRVRect BlockBackOffsets(const QTextBlockFormat& format) {
    TRVRect r;
    const QVariantList v = format.property(rvpBackOffsets).toList();
    if (v.size() == 4) {
        r.Left = v[0].toInt();
        r.Top = v[1].toInt();
        r.Right = v[2].toInt();
        r.Bottom = v[3].toInt();
    }
    return r;
}

// Works on a format that may already carry settings, so each property is either overwritten or
// cleared.
void SetBlockSpacing(QTextBlockFormat& f, const TParaInfo& style) {
    // The mask keeps the index within the four entries of the table.
    f.setAlignment(Qt::Alignment(kAlignments[style.Alignment & 3]));
    f.setLeftMargin(style.LeftIndent);
    f.setRightMargin(style.RightIndent);
    f.setTextIndent(style.FirstIndent);
    f.setTopMargin(style.SpaceBefore);
    f.setBottomMargin(style.SpaceAfter);
    // Cleared first because 100 percent sets nothing below; an earlier line height would otherwise
    // remain.
    f.clearProperty(QTextFormat::LineHeight);
    f.clearProperty(QTextFormat::LineHeightType);
    switch (style.LineSpacingType) {
    case rvlsPercent:
        // Plain 100 percent stays unset, and ParaOfBlockFormat turns an unset line height back
        // into 100 percent.
        if (style.LineSpacing != 100) {
            f.setLineHeight(style.LineSpacing, QTextBlockFormat::ProportionalHeight);
        }
        break;
    case rvlsSpaceBetween:
        f.setLineHeight(style.LineSpacing, QTextBlockFormat::LineDistanceHeight);
        break;
    case rvlsLineHeightAtLeast:
        f.setLineHeight(style.LineSpacing, QTextBlockFormat::MinimumHeight);
        break;
    case rvlsLineHeightExact:
        f.setLineHeight(style.LineSpacing, QTextBlockFormat::FixedHeight);
        break;
    }
}

void SetBlockBorder(QTextBlockFormat& f, const TParaInfo& style) {
    if (const QColor c = DocumentColor(style.Background.Color); c.isValid()) {
        f.setBackground(c);
    } else {
        f.clearBackground();
    }
    const TRVBorder& b = style.Border;
    // A default border is stored as no property at all, so SameBlockLook finds it equal to a block
    // that never had one.
    if (b == TRVBorder()) {
        f.clearProperty(rvpParaBorder);
    } else {
        const TRVBooleanRect& v = b.VisibleBorders;
        const int sides = (v.Left ? 1 : 0) | (v.Top ? 2 : 0) | (v.Right ? 4 : 0) | (v.Bottom ? 8 : 0);
        // The order and the count of nine are what BlockBorder expects; change both together.
        f.setProperty(rvpParaBorder,
            QVariantList { int(b.Style), b.Width, b.InternalWidth, b.Color, sides,
                b.BorderOffsets.Left, b.BorderOffsets.Top, b.BorderOffsets.Right,
                b.BorderOffsets.Bottom });
    }
    const TRVRect& r = style.Background.BorderOffsets;
    if (r == TRVRect()) {
        f.clearProperty(rvpBackOffsets);
    } else {
        f.setProperty(rvpBackOffsets, QVariantList { r.Left, r.Top, r.Right, r.Bottom });
    }
}

QTextBlockFormat BlockFormatOfPara(const TParaInfo& style) {
    QTextBlockFormat f;
    SetBlockSpacing(f, style);
    SetBlockBorder(f, style);
    if (Has(style.Options, rvpaoNoWrap)) {
        f.setNonBreakableLines(true);
    }
    // Any other mode leaves the direction unset, for Qt to take from the text.
    if (style.BiDiMode == rvbdRightToLeft) {
        f.setLayoutDirection(Qt::RightToLeft);
    } else if (style.BiDiMode == rvbdLeftToRight) {
        f.setLayoutDirection(Qt::LeftToRight);
    }
    if (style.Tabs.Count() > 0) {
        QList<QTextOption::Tab> tabs;
        for (int i = 0; i < style.Tabs.Count(); ++i) {
            const TRVTabInfo& t = style.Tabs[i];
            const auto type = t.Align == rvtaRight ? QTextOption::RightTab
                : t.Align == rvtaCenter            ? QTextOption::CenterTab
                                                   : QTextOption::LeftTab;
            tabs.append(QTextOption::Tab(t.Position, type));
        }
        f.setTabPositions(tabs);
    }
    return f;
}

// Only horizontal alignment bits count. Layout direction is not compared, and ParaOfBlockFormat
// likewise leaves BiDiMode as in the base.
bool SameBlockLook(const QTextBlockFormat& a, const QTextBlockFormat& b) {
    return (a.alignment() & Qt::AlignHorizontal_Mask) == (b.alignment() & Qt::AlignHorizontal_Mask)
        && a.leftMargin() == b.leftMargin() && a.rightMargin() == b.rightMargin()
        && a.textIndent() == b.textIndent() && a.topMargin() == b.topMargin()
        && a.bottomMargin() == b.bottomMargin() && a.lineHeight() == b.lineHeight()
        && a.lineHeightType() == b.lineHeightType() && BackgroundOf(a) == BackgroundOf(b)
        && a.nonBreakableLines() == b.nonBreakableLines() && a.tabPositions() == b.tabPositions()
        && a.property(rvpParaBorder) == b.property(rvpParaBorder)
        && a.property(rvpBackOffsets) == b.property(rvpBackOffsets);
}

TParaInfo ParaOfBlockFormat(const QTextBlockFormat& format, const TParaInfo& base) {
    TParaInfo p = base;
    p.Standard = false;
    const auto h = format.alignment() & Qt::AlignHorizontal_Mask;
    // With none of the three flags set the paragraph is left-aligned.
    p.Alignment = h & Qt::AlignJustify ? rvaJustify
        : h & Qt::AlignHCenter         ? rvaCenter
        : h & Qt::AlignRight           ? rvaRight
                                       : rvaLeft;
    p.LeftIndent = static_cast<int32_t>(std::lround(format.leftMargin()));
    p.RightIndent = static_cast<int32_t>(std::lround(format.rightMargin()));
    p.FirstIndent = static_cast<int32_t>(std::lround(format.textIndent()));
    p.SpaceBefore = static_cast<int32_t>(std::lround(format.topMargin()));
    p.SpaceAfter = static_cast<int32_t>(std::lround(format.bottomMargin()));
    const auto height = static_cast<int32_t>(std::lround(format.lineHeight()));
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        p.LineSpacingType = rvlsPercent;
        p.LineSpacing = height;
        break;
    case QTextBlockFormat::LineDistanceHeight:
        p.LineSpacingType = rvlsSpaceBetween;
        p.LineSpacing = height;
        break;
    case QTextBlockFormat::MinimumHeight:
        p.LineSpacingType = rvlsLineHeightAtLeast;
        p.LineSpacing = height;
        break;
    case QTextBlockFormat::FixedHeight:
        p.LineSpacingType = rvlsLineHeightExact;
        p.LineSpacing = height;
        break;
    // Single height, which is also what an unset property reports, becomes 100 percent whatever
    // the base had.
    default:
        p.LineSpacingType = rvlsPercent;
        p.LineSpacing = 100;
    }
    // Written only when it looks different, so a system colour in the base is not flattened to a
    // plain one.
    if (BackgroundOf(format) != DocumentColor(base.Background.Color)) {
        p.Background.Color = DocumentColorValue(BackgroundOf(format));
    }
    // Border and offsets are replaced, not merged: a block without these properties gets the
    // defaults even if the base had a border.
    p.Border = BlockBorder(format);
    p.Background.BorderOffsets = BlockBackOffsets(format);
    Put(p.Options, rvpaoNoWrap, format.nonBreakableLines());
    // The copy still holds the base's tabs; without clearing, the block's own would be added after
    // them.
    p.Tabs.Clear();
    for (const QTextOption::Tab& t : format.tabPositions()) {
        TRVTabInfo& tab = p.Tabs.Add();
        tab.Position = static_cast<int32_t>(std::lround(t.position));
        tab.Align = t.type == QTextOption::RightTab ? rvtaRight
            : t.type == QTextOption::CenterTab      ? rvtaCenter
                                                    : rvtaLeft;
    }
    return p;
}

} // namespace plat
