#pragma once

#include "client/session/srcNamedList.h"
#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <memory>
#include <string>

// One named formula; field references are written "${" + field name + "}".
class TFormulaText {
public:
    virtual ~TFormulaText() = default;

    // Id, Name, Text and Hidden as untagged fields, in that order.
    virtual void ReadFromStream(TStreamData& data);
    virtual void WriteToStream(TStreamData& data) const;

    int32_t Id = 0;
    std::string Name;
    std::string Text;
    bool Hidden = false;
};

class TFormulaTexts : public TNamedList<TFormulaText> {
public:
    // Clears, then an untagged count and that many formula texts.
    void ReadFromStream(TStreamData& data);
};

enum TFormulaFieldKind : uint16_t {
    ffkInteger = 0,
    ffkFloat = 1,
    ffkText = 2,
    ffkCalculation = 3,
};

// One typed value that every container of a class holds.
class TFormulaField {
public:
    // Id, Name, Kind, Formula, ReadOnly, Hidden, then the field's own formulas.
    void ReadFromStream(TStreamData& data);

    TFormulaTexts Texts;
    int32_t Id = 0; // a reference to the field becomes "ALIAS" + Id
    std::string Name;
    uint16_t Kind = ffkInteger;
    std::string Formula; // computes a calculation field's value
    bool ReadOnly = false;
    bool Hidden = false;
};

class TFormulaFieldGroup {
public:
    int FieldCount() const { return Fields.Count(); }
    TFormulaField* GetField(int index) const { return Fields.GetItem(index); }
    TFormulaField* Add(std::unique_ptr<TFormulaField> field) {
        return Fields.Add(std::move(field));
    }
    void Clear() { Fields.Clear(); }
    int IndexOfField(std::string_view name) const { return Fields.IndexOfName(name); }
    // Name, second text, an untagged field count and the fields, appended to the list.
    void ReadFromStream(TStreamData& data);

    TNamedList<TFormulaField> Fields;
    std::string Name;
    std::string SecondText;
};

// Groups are shared with the classes bound to them, so a class kept across a reload
// still points at a live group.
class TFormulaFieldGroups
    : public TNamedList<TFormulaFieldGroup, std::shared_ptr<TFormulaFieldGroup>> {
public:
    std::shared_ptr<TFormulaFieldGroup> SharedByName(std::string_view name) const;
    // Clears, then "CNT" (0 when missing) groups.
    void ReadFromStream(TStreamData& data);
};
