/*
 * Builds the property tables and class info by which the test classes are streamed. Each
 * StaticClassInfo ties one table to a class name and the parent's info, while
 * DeclareCustomProperties adds two values of TTestObject that no table lists. Defaults given here
 * repeat the member initialisers, so a fresh object has no changed value to write.
 */
#include "tests/document/PropTestObjects.h"

namespace {

// Indexed by the TTestKind ordinal, so the order must follow the enum: tkThree is 2 and picks the
// third name.
constexpr std::string_view kKindNames[] = { "tkOne", "tkTwo", "tkThree" };
// The index is the bit number: Styles = 2 has only bit 1 set and is written as fsItalic.
constexpr std::string_view kStyleNames[] = { "fsBold", "fsItalic", "fsUnderline" };

constexpr TPropInfo kSubProps[] = {
    IntProp<&TTestSub::Left>("Left", 0),
    BoolProp<&TTestSub::Visible>("Visible", true),
};

constexpr TPropInfo kItemProps[] = {
    IntPropNoDefault<&TTestItem::Position>("Position"),
};

// Items stays last because the writer tests expect the other published entries ahead of the
// collection.
constexpr TPropInfo kObjectProps[] = {
    IdentIntProp<&TTestObject::Color>("Color", ColorIdents(), clWindowText),
    IntProp<&TTestObject::Count>("Count", 5),
    StrProp<&TTestObject::Caption>("Caption"),
    WStrProp<&TTestObject::Wide>("Wide"),
    BoolProp<&TTestObject::Flag>("Flag", false),
    EnumProp<&TTestObject::Kind>("Kind", kKindNames, 0),
    SetProp<&TTestObject::Styles>("Styles", kStyleNames, 0),
    FloatProp<&TTestObject::Ratio>("Ratio"),
    OrdProp<&TTestObject::Big>("Big", TTypeKind::tkInt64, {}, {}, false, 0),
    OrdProp<&TTestObject::Letter>("Letter", TTypeKind::tkChar, {}, {}, true, 0),
    ObjProp<&TTestObject::Sub>("Sub"),
    ObjProp<&TTestObject::Items>("Items"),
};

} // namespace

const TClassInfo& TTestSub::StaticClassInfo() {
    static const TClassInfo info("TTestSub", &TPersistent::StaticClassInfo(), kSubProps);
    return info;
}

const TClassInfo& TTestItem::StaticClassInfo() {
    static const TClassInfo info("TTestItem", &TCollectionItem::StaticClassInfo(), kItemProps);
    return info;
}

const TClassInfo& TTestObject::StaticClassInfo() {
    static const TClassInfo info("TTestObject", &TComponent::StaticClassInfo(), kObjectProps);
    return info;
}

void TTestObject::DeclareCustomProperties(TFiler& filer) {
    TComponent::DeclareCustomProperties(filer);
    // The last argument is worked out at this call, from the object's current value.
    filer.DeclareCustomProperty(
        "Extra", *this,
        [](TReader& r, TPersistent& o) { static_cast<TTestObject&>(o).Extra = r.GetInt(); },
        [](TWriter& w, TPersistent& o) { w.PutInt(static_cast<TTestObject&>(o).Extra); },
        Extra != 0);
    filer.DeclareCustomBlockProperty(
        "Blob", *this,
        [](plat::MemoryStream& s, TPersistent& o) {
            static_cast<TTestObject&>(o).Blob = s.Bytes();
        },
        [](plat::MemoryStream& s, TPersistent& o) { s.Write(static_cast<TTestObject&>(o).Blob); },
        !Blob.empty());
}
