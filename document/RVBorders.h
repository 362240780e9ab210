#pragma once

#include "document/IdentTables.h"
#include "document/Persistent.h"

#include <cstdint>

// Four offsets of a border or background.
class TRVRect : public TPersistent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    bool operator==(const TRVRect& o) const {
        return Left == o.Left && Right == o.Right && Top == o.Top && Bottom == o.Bottom;
    }

    int32_t Left = 0;
    int32_t Right = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
};

// Which sides are shown; only the sides switched off are written.
class TRVBooleanRect : public TPersistent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    bool operator==(const TRVBooleanRect& o) const {
        return Left == o.Left && Right == o.Right && Top == o.Top && Bottom == o.Bottom;
    }

    bool Left = true;
    bool Right = true;
    bool Top = true;
    bool Bottom = true;
};

enum TRVBorderStyle : uint8_t {
    rvbNone,
    rvbSingle,
    rvbDouble,
    rvbTriple,
    rvbThickInside,
    rvbThickOutside,
};

class TRVBorder : public TPersistent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    bool operator==(const TRVBorder& o) const {
        return Style == o.Style && Color == o.Color && Width == o.Width
            && InternalWidth == o.InternalWidth && BorderOffsets == o.BorderOffsets
            && VisibleBorders == o.VisibleBorders;
    }

    int32_t Width = 1;
    int32_t InternalWidth = 1;
    int32_t Color = clWindowText;
    TRVBorderStyle Style = rvbNone;
    TRVBooleanRect VisibleBorders;
    TRVRect BorderOffsets;
};

class TRVBackgroundRect : public TPersistent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    bool operator==(const TRVBackgroundRect& o) const {
        return Color == o.Color && BorderOffsets == o.BorderOffsets;
    }

    int32_t Color = clNone;
    TRVRect BorderOffsets;
};
