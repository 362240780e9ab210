#include "client/session/srcFormulaField.h"

void TFormulaText::ReadFromStream(TStreamData& data) {
    Id = data.ReadInteger();
    Name = data.ReadString();
    Text = data.ReadString();
    Hidden = data.ReadBool();
}

void TFormulaText::WriteToStream(TStreamData& data) const {
    data.WriteInteger(Id);
    data.WriteString(Name);
    data.WriteString(Text);
    data.WriteBool(Hidden);
}

void TFormulaTexts::ReadFromStream(TStreamData& data) {
    Clear();
    const int32_t count = data.ReadInteger();
    ReadCountedEntries<TFormulaText>(
        data, count, [&](std::unique_ptr<TFormulaText> text) { Add(std::move(text)); });
}

void TFormulaField::ReadFromStream(TStreamData& data) {
    Id = data.ReadInteger();
    Name = data.ReadString();
    Kind = data.ReadWord();
    Formula = data.ReadString();
    ReadOnly = data.ReadBool();
    Hidden = data.ReadBool();
    Texts.ReadFromStream(data);
}

void TFormulaFieldGroup::ReadFromStream(TStreamData& data) {
    Name = data.ReadString();
    SecondText = data.ReadString();
    const int32_t count = data.ReadInteger();
    ReadCountedEntries<TFormulaField>(
        data, count, [&](std::unique_ptr<TFormulaField> field) { Add(std::move(field)); });
}

std::shared_ptr<TFormulaFieldGroup> TFormulaFieldGroups::SharedByName(std::string_view name) const {
    const auto* group = ItemPtr(IndexOfName(name));
    return group ? *group : nullptr;
}

void TFormulaFieldGroups::ReadFromStream(TStreamData& data) {
    Clear();
    const int32_t count = data.ReadIntegerByName("CNT", 0);
    ReadCountedEntries(
        data, count,
        [&] {
            auto group = std::make_shared<TFormulaFieldGroup>();
            group->ReadFromStream(data);
            return group;
        },
        [&](std::shared_ptr<TFormulaFieldGroup> group) { Add(std::move(group)); });
}
