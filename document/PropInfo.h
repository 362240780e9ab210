#pragma once

#include "document/IdentTables.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TPersistent;

// What the property stream knows of one published property of a streamable class.
enum class TTypeKind : uint8_t {
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString, // 8-bit text in the system's ANSI code page
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkWString,
    tkInt64,
};

using TEnumNames = std::span<const std::string_view>;

struct TPropInfo {
    std::string_view Name;
    TTypeKind Kind = TTypeKind::tkInteger;
    TEnumNames Names {}; // enumeration members, or the members of a set
    TIdentTable Idents {}; // integer types with names of their own (colours, ...)
    bool HasDefault = false;
    int64_t Default = 0;
    bool NeverStored = false;
    bool (*Stored)(const TPersistent&) = nullptr; // none: stored always
    bool Settable = true;
    bool IsReference = false; // tkClass naming another component, not holding a sub-object

    int64_t (*GetOrd)(const TPersistent&) = nullptr;
    void (*SetOrd)(TPersistent&, int64_t) = nullptr;
    double (*GetFloat)(const TPersistent&) = nullptr;
    void (*SetFloat)(TPersistent&, double) = nullptr;
    std::string (*GetStr)(const TPersistent&) = nullptr;
    void (*SetStr)(TPersistent&, const std::string&) = nullptr;
    std::u16string (*GetWStr)(const TPersistent&) = nullptr;
    void (*SetWStr)(TPersistent&, const std::u16string&) = nullptr;
    // Sub-objects: the object held (none when absent), the object created when a read
    // needs it, and clearing on nil (none: nil leaves the object as it is).
    TPersistent* (*GetObj)(TPersistent&) = nullptr;
    TPersistent* (*NeedObj)(TPersistent&) = nullptr;
    void (*ClearObj)(TPersistent&) = nullptr;
};

// One streamable class: its name, its base class and the properties it publishes.
// A property published again under a base property's name takes the base's place.
class TClassInfo {
public:
    TClassInfo(std::string_view name, const TClassInfo* parent, std::span<const TPropInfo> own);
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    std::string_view ClassName() const { return name_; }
    const TClassInfo* Parent() const { return parent_; }
    // Base class properties first, in declaration order.
    std::span<const TPropInfo* const> Properties() const { return props_; }
    // Without regard to ASCII letter case.
    const TPropInfo* FindProperty(std::string_view name) const;

private:
    std::string_view name_;
    const TClassInfo* parent_;
    std::vector<const TPropInfo*> props_;
};

// Builders of the static property tables: one accessor pair per member pointer.
namespace propinfo {

template <class T> struct MemberOf;
template <class C, class V> struct MemberOf<V C::*> {
    using Class = C;
    using Value = V;
};
template <auto M> using ClassOf = typename MemberOf<decltype(M)>::Class;
template <auto M> using ValueOf = typename MemberOf<decltype(M)>::Value;

template <auto M> int64_t GetOrd(const TPersistent& o) {
    return static_cast<int64_t>(static_cast<const ClassOf<M>&>(o).*M);
}
template <auto M> void SetOrd(TPersistent& o, int64_t v) {
    static_cast<ClassOf<M>&>(o).*M = static_cast<ValueOf<M>>(v);
}
template <auto M> double GetFloat(const TPersistent& o) {
    return static_cast<double>(static_cast<const ClassOf<M>&>(o).*M);
}
template <auto M> void SetFloat(TPersistent& o, double v) {
    static_cast<ClassOf<M>&>(o).*M = static_cast<ValueOf<M>>(v);
}
template <auto M> std::string GetStr(const TPersistent& o) {
    return static_cast<const ClassOf<M>&>(o).*M;
}
template <auto M> void SetStr(TPersistent& o, const std::string& v) {
    static_cast<ClassOf<M>&>(o).*M = v;
}
template <auto M> std::u16string GetWStr(const TPersistent& o) {
    return static_cast<const ClassOf<M>&>(o).*M;
}
template <auto M> void SetWStr(TPersistent& o, const std::u16string& v) {
    static_cast<ClassOf<M>&>(o).*M = v;
}
template <auto M> TPersistent* GetObj(TPersistent& o) {
    return &(static_cast<ClassOf<M>&>(o).*M);
}

inline constexpr std::string_view kBooleanNames[] = { "False", "True" };

} // namespace propinfo

template <auto M>
constexpr TPropInfo OrdProp(std::string_view name, TTypeKind kind, TEnumNames names,
    TIdentTable idents, bool hasDefault, int64_t def) {
    TPropInfo p;
    p.Name = name;
    p.Kind = kind;
    p.Names = names;
    p.Idents = idents;
    p.HasDefault = hasDefault;
    p.Default = def;
    p.GetOrd = &propinfo::GetOrd<M>;
    p.SetOrd = &propinfo::SetOrd<M>;
    return p;
}

template <auto M> constexpr TPropInfo IntProp(std::string_view name, int64_t def) {
    return OrdProp<M>(name, TTypeKind::tkInteger, {}, {}, true, def);
}
// An integer without a declared default: written whenever it is stored.
template <auto M> constexpr TPropInfo IntPropNoDefault(std::string_view name) {
    return OrdProp<M>(name, TTypeKind::tkInteger, {}, {}, false, 0);
}
template <auto M>
constexpr TPropInfo IdentIntProp(std::string_view name, TIdentTable idents, int64_t def) {
    return OrdProp<M>(name, TTypeKind::tkInteger, {}, idents, true, def);
}
template <auto M>
constexpr TPropInfo EnumProp(std::string_view name, TEnumNames names, int64_t def) {
    return OrdProp<M>(name, TTypeKind::tkEnumeration, names, {}, true, def);
}
template <auto M> constexpr TPropInfo BoolProp(std::string_view name, bool def) {
    return OrdProp<M>(name, TTypeKind::tkEnumeration, propinfo::kBooleanNames, {}, true, def);
}
template <auto M>
constexpr TPropInfo SetProp(std::string_view name, TEnumNames names, int64_t def) {
    return OrdProp<M>(name, TTypeKind::tkSet, names, {}, true, def);
}
template <auto M> constexpr TPropInfo StrProp(std::string_view name) {
    TPropInfo p;
    p.Name = name;
    p.Kind = TTypeKind::tkString;
    p.GetStr = &propinfo::GetStr<M>;
    p.SetStr = &propinfo::SetStr<M>;
    return p;
}
template <auto M> constexpr TPropInfo WStrProp(std::string_view name) {
    TPropInfo p;
    p.Name = name;
    p.Kind = TTypeKind::tkWString;
    p.GetWStr = &propinfo::GetWStr<M>;
    p.SetWStr = &propinfo::SetWStr<M>;
    return p;
}
template <auto M> constexpr TPropInfo FloatProp(std::string_view name) {
    TPropInfo p;
    p.Name = name;
    p.Kind = TTypeKind::tkFloat;
    p.GetFloat = &propinfo::GetFloat<M>;
    p.SetFloat = &propinfo::SetFloat<M>;
    return p;
}
// A sub-object held as a member: always there, its properties written one by one.
template <auto M> constexpr TPropInfo ObjProp(std::string_view name) {
    TPropInfo p;
    p.Name = name;
    p.Kind = TTypeKind::tkClass;
    p.GetObj = &propinfo::GetObj<M>;
    p.NeedObj = &propinfo::GetObj<M>;
    return p;
}

constexpr TPropInfo StoredWhen(TPropInfo p, bool (*stored)(const TPersistent&)) {
    p.Stored = stored;
    return p;
}
constexpr TPropInfo NeverStored(TPropInfo p) {
    p.NeverStored = true;
    return p;
}
