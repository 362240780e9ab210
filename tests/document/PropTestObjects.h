#pragma once

#include "document/Persistent.h"
#include "document/Reader.h"
#include "document/Writer.h"
#include "platform/core/MemoryStream.h"

#include <string>

// Small streamable classes covering each property kind the stream knows.
class TTestSub : public TPersistent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    int32_t Left = 0;
    bool Visible = true;
};

class TTestItem : public TCollectionItem {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    std::unique_ptr<TCollectionItem> Clone() const override {
        return std::make_unique<TTestItem>(*this);
    }
    int32_t Position = 0;
};

class TTestItems : public TItemCollection<TTestItem> { };

enum class TTestKind : uint8_t { tkOne, tkTwo, tkThree };

class TTestObject : public TComponent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    void DeclareCustomProperties(TFiler& filer) override;

    int32_t Color = static_cast<int32_t>(0xFF000008u); // clWindowText
    int32_t Count = 5;
    std::string Caption;
    std::u16string Wide;
    bool Flag = false;
    TTestKind Kind = TTestKind::tkOne;
    uint32_t Styles = 0;
    double Ratio = 0;
    int64_t Big = 0;
    uint8_t Letter = 0;
    TTestSub Sub;
    TTestItems Items;
    // Custom properties: "Extra" (an integer, written when not 0) and the block "Blob".
    int32_t Extra = 0;
    std::string Blob;
};

// A reader that owns the bytes it reads.
class OwnedReader {
public:
    explicit OwnedReader(std::string bytes)
        : bytes_(std::move(bytes))
        , reader_(bytes_) { }
    TReader* operator->() { return &reader_; }
    TReader& operator*() { return reader_; }

private:
    std::string bytes_;
    TReader reader_;
};

// Writes one object's properties (no component frame) and returns the bytes.
inline std::string WriteObject(TPersistent& object) {
    plat::MemoryStream s;
    TWriter w(s);
    w.PutObject(object);
    return s.Bytes();
}

// Reads property entries into the object up to a pvEnd.
inline void ReadEntries(TReader& r, TPersistent& object) {
    while (!r.AtEnd()) {
        r.GetProperty(object);
    }
}
inline void ReadEntries(const std::string& bytes, TPersistent& object) {
    TReader r(bytes);
    ReadEntries(r, object);
}

// Entry bytes: short string name, then the value bytes.
inline std::string Entry(const std::string& name, const std::string& value) {
    return std::string(1, static_cast<char>(name.size())) + name + value;
}
