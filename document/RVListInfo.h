#pragma once

#include "document/RVFontInfo.h"
#include "document/RVGraphic.h"

#include <optional>

class TCustomRVData;

enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

// The font of a list marker. Its height is in pixels at 96 pixels per inch, whatever
// the screen: stored values must not depend on the machine that wrote them.
class TRVMarkerFont : public TPersistent {
public:
    static constexpr int kPixelsPerInch = 96;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    TRVMarkerFont() { SetSize(8); }

    // Points: -Height * 72 / 96 to the nearest whole number.
    int32_t Size() const;
    void SetSize(int32_t points);
    bool IsDefault() const;
    bool SameFont(const TRVMarkerFont& o) const;

    int32_t Charset = kDefaultCharset;
    int32_t Color = clWindowText;
    int32_t Height = 0;
    std::string Name = "Arial";
    int32_t Orientation = 0;
    TFontPitch Pitch = fpDefault;
    uint32_t Style = 0;
};

enum TRVListType : uint8_t {
    rvlstBullet,
    rvlstPicture,
    rvlstImageList,
    rvlstDecimal,
    rvlstLowerAlpha,
    rvlstUpperAlpha,
    rvlstLowerRoman,
    rvlstUpperRoman,
    rvlstImageListCounter,
    rvlstUnicodeBullet,
};
enum TRVMarkerAlignment : uint8_t { rvmaLeft, rvmaRight, rvmaCenter };
enum TRVListLevelOption { rvloContinuous, rvloLevelReset, rvloLegalStyleNumbering };

class TRVListLevel : public TCollectionItem {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    std::unique_ptr<TCollectionItem> Clone() const override {
        return std::make_unique<TRVListLevel>(*this);
    }
    void DeclareCustomProperties(TFiler& filer) override;

    bool IsCounting() const {
        return ListType >= rvlstDecimal && ListType <= rvlstImageListCounter;
    }
    bool operator==(const TRVListLevel& o) const;

    TRVListType ListType = rvlstBullet;
    int32_t StartFrom = 1;
    int32_t ImageIndex = 0;
    std::string FormatString = "\xB7";
    std::u16string FormatStringW;
    int32_t LeftIndent = 0;
    int32_t FirstIndent = 10;
    int32_t MarkerIndent = 0;
    TRVMarkerAlignment MarkerAlignment = rvmaLeft;
    std::optional<TPicture> Picture;
    std::optional<TRVMarkerFont> Font;
    uint32_t Options = SetOf({ rvloContinuous, rvloLevelReset });
    // The system's documents hold no image lists, so a level never refers to one.
};

class TRVListLevelCollection : public TItemCollection<TRVListLevel> {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// A list style; list markers name it by its index in the style sheet.
class TRVListInfo : public TCustomRVInfo {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    // A copy takes the identifier, drawn first when it is 0.
    std::unique_ptr<TCollectionItem> Clone() const override;
    void DeclareCustomProperties(TFiler& filer) override;

    TRVListInfo() { StyleName = "List Style"; }

    bool EqualsStyle(
        const TCustomRVInfo& other, bool ignoreReferences, bool ignoreIds) const override;
    bool EqualsStyleMapped(const TCustomRVInfo& current, const TRVMergeContext& ctx) const override;
    bool IsCountingList() const override;

    // The list's identifier, drawn (a random positive number) when it is still 0.
    int32_t GetListId() const;
    void SetListId(int32_t id) { listId_ = id > 0 ? id : 0; }

    TRVListLevelCollection Levels;
    bool OneLevelPreview = false;

private:
    mutable int32_t listId_ = 0;
};

class TRVListInfos : public TItemCollection<TRVListInfo, TCustomRVInfos> {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    // The document the collection is written or read for; none outside a document.
    TCustomRVData* RVData = nullptr;
};
