#include "document/RVBorders.h"

namespace {

constexpr std::string_view kBorderStyleNames[] = {
    "rvbNone",
    "rvbSingle",
    "rvbDouble",
    "rvbTriple",
    "rvbThickInside",
    "rvbThickOutside",
};

constexpr TPropInfo kRectProps[] = {
    IntProp<&TRVRect::Left>("Left", 0),
    IntProp<&TRVRect::Right>("Right", 0),
    IntProp<&TRVRect::Top>("Top", 0),
    IntProp<&TRVRect::Bottom>("Bottom", 0),
};

constexpr TPropInfo kBooleanRectProps[] = {
    BoolProp<&TRVBooleanRect::Left>("Left", true),
    BoolProp<&TRVBooleanRect::Right>("Right", true),
    BoolProp<&TRVBooleanRect::Top>("Top", true),
    BoolProp<&TRVBooleanRect::Bottom>("Bottom", true),
};

constexpr TPropInfo kBorderProps[] = {
    IntProp<&TRVBorder::Width>("Width", 1),
    IntProp<&TRVBorder::InternalWidth>("InternalWidth", 1),
    IdentIntProp<&TRVBorder::Color>("Color", ColorIdents(), clWindowText),
    EnumProp<&TRVBorder::Style>("Style", kBorderStyleNames, rvbNone),
    ObjProp<&TRVBorder::VisibleBorders>("VisibleBorders"),
    ObjProp<&TRVBorder::BorderOffsets>("BorderOffsets"),
};

constexpr TPropInfo kBackgroundRectProps[] = {
    IdentIntProp<&TRVBackgroundRect::Color>("Color", ColorIdents(), clNone),
    ObjProp<&TRVBackgroundRect::BorderOffsets>("BorderOffsets"),
};

} // namespace

const TClassInfo& TRVRect::StaticClassInfo() {
    static const TClassInfo info("TRVRect", &TPersistent::StaticClassInfo(), kRectProps);
    return info;
}

const TClassInfo& TRVBooleanRect::StaticClassInfo() {
    static const TClassInfo info(
        "TRVBooleanRect", &TPersistent::StaticClassInfo(), kBooleanRectProps);
    return info;
}

const TClassInfo& TRVBorder::StaticClassInfo() {
    static const TClassInfo info("TRVBorder", &TPersistent::StaticClassInfo(), kBorderProps);
    return info;
}

const TClassInfo& TRVBackgroundRect::StaticClassInfo() {
    static const TClassInfo info(
        "TRVBackgroundRect", &TPersistent::StaticClassInfo(), kBackgroundRectProps);
    return info;
}
