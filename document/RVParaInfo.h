/*
 * Holds the data of paragraph styles: indents, spacing, border, background, tab stops and
 * references to other styles. TCustomRVParaInfo carries the formatting, and TParaInfo adds the
 * references and the sets of modified properties. Clone, EqualsStyle, TranslateReferences and
 * NextReference are the hooks through which the merge inherited by TParaInfos works on these
 * styles without knowing their type.
 */
#pragma once

#include "document/RVBorders.h"
#include "document/RVFontInfo.h"

enum TRVTabAlign : uint8_t { rvtaLeft, rvtaRight, rvtaCenter };

// A tab stop of a paragraph style.
class TRVTabInfo : public TCollectionItem {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    std::unique_ptr<TCollectionItem> Clone() const override {
        return std::make_unique<TRVTabInfo>(*this);
    }
    // TParaInfo::EqualsStyle relies on this, so a new field of a tab stop belongs here as well.
    bool operator==(const TRVTabInfo& o) const {
        return Position == o.Position && Align == o.Align && Leader == o.Leader;
    }

    TRVTabAlign Align = rvtaLeft;
    int32_t Position = 0;
    std::string Leader;
};

class TRVTabInfos : public TItemCollection<TRVTabInfo> {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

enum TRVAlignment : uint8_t { rvaLeft, rvaRight, rvaCenter, rvaJustify };
enum TRVLineSpacingType : uint8_t {
    rvlsPercent,
    rvlsSpaceBetween,
    rvlsLineHeightAtLeast,
    rvlsLineHeightExact,
};
// The values are bit numbers in TCustomRVParaInfo::Options: rvpaoKeepWithNext is 5 and stands for
// 1 << 5 = 32.
enum TRVParaOption {
    rvpaoNoWrap,
    rvpaoReadOnly,
    rvpaoStyleProtect,
    rvpaoDoNotWantReturns,
    rvpaoKeepLinesTogether,
    rvpaoKeepWithNext,
    rvpaoWidowOrphanControl,
};

class TCustomRVParaInfo : public TCustomRVInfo {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    int32_t FirstIndent = 0;
    int32_t LeftIndent = 0;
    int32_t RightIndent = 0;
    int32_t SpaceBefore = 0;
    int32_t SpaceAfter = 0;
    TRVAlignment Alignment = rvaLeft;
    TRVBorder Border;
    TRVBackgroundRect Background;
    // Its meaning depends on LineSpacingType; the initial pair is 100 percent.
    int32_t LineSpacing = 100;
    TRVLineSpacingType LineSpacingType = rvlsPercent;
    uint32_t Options = 0;
    TRVBiDiMode BiDiMode = rvbdUnspecified;
    TRVTabInfos Tabs;
};

// A paragraph style; items name it by its index in the style sheet.
class TParaInfo : public TCustomRVParaInfo {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    // Copies through the dynamic type, so that a merge holding only a TCustomRVInfo still appends
    // a whole TParaInfo.
    std::unique_ptr<TCollectionItem> Clone() const override {
        return std::make_unique<TParaInfo>(*this);
    }

    TParaInfo() { StyleName = "Paragraph Style"; }

    bool EqualsStyle(
        const TCustomRVInfo& other, bool ignoreReferences, bool ignoreIds) const override;
    void TranslateReferences(
        const std::vector<int>& mapping, const std::vector<int>* textMapping) override;

    // An index into the same collection, possibly the style's own; -1 means none.
    int32_t NextParaNo = -1;
    int32_t DefStyleNo = -1; // a text style
    uint32_t ModifiedProperties1 = 0;
    uint32_t ModifiedProperties2 = 0;

protected:
    // Lets the inherited EqualsStyleMapped compare the following styles; the base would report -1,
    // and styles with different successors would pass as equal.
    int32_t NextReference() const override { return NextParaNo; }
};

class TParaInfos : public TItemCollection<TParaInfo, TCustomRVInfos> {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};
