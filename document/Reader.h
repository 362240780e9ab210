#pragma once

#include "document/Persistent.h"
#include "document/PropValueTag.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class MemoryStream;
}

// Reads a property stream. Every length is checked against the bytes left before
// anything is allocated, and lists, collections and components nest at most
// kMaxDepth deep; a short stream raises "Stream read error".
class TReader : public TFiler {
public:
    static constexpr int kMaxDepth = 32;

    // The reader keeps a view of the bytes, which must outlive it.
    explicit TReader(std::string_view data);
    explicit TReader(std::string&&) = delete;
    // Reads from the stream's position; when freed, moves the stream to the end of
    // what was consumed.
    explicit TReader(plat::MemoryStream& stream);
    ~TReader() override;
    TReader(const TReader&) = delete;
    TReader& operator=(const TReader&) = delete;

    size_t Position() const { return pos_; }
    size_t Remaining() const { return data_.size() - pos_; }

    // Asked with the "Error reading ..." text when a property entry fails; answering
    // true drops the error and goes on with the next entry.
    std::function<bool(const std::string& message)> OnReadError;

    TPropValueTag GetTag();
    TPropValueTag PeekTag();
    bool AtEnd() { return PeekTag() == pvEnd; }
    // Any other value is skipped and "Invalid property value" raised.
    void ExpectTag(TPropValueTag tag);
    void GetListOpen() { ExpectTag(pvList); }
    void GetEnd() { ExpectTag(pvEnd); }

    int32_t GetInt();
    int64_t GetInt64();
    bool GetBool();
    double GetFloat();
    float GetSingle();
    double GetDate();
    int64_t GetCurrency(); // the amount times 10000
    std::string GetText();
    std::u16string GetWideText();
    std::string GetIdent();
    std::string GetShortString();
    uint32_t GetSet(TEnumNames names);
    // A pvBytes value.
    std::string GetBytes();
    // Raises "Invalid stream format" unless the next four bytes are "TPF0".
    void ReadSignature();

    void GetCollection(TCollection& collection);
    void GetProperty(TPersistent& object);
    // With a component given, reads into it; otherwise creates one of a known class and
    // returns it.
    std::unique_ptr<TComponent> GetComponent(TComponent* component);
    std::unique_ptr<TComponent> GetRootComponent(TComponent* root);

    void SkipEntryValue();
    void SkipEntry();
    // Skips a whole component: prefix, names, properties and children.
    void SkipComponentBody();

    void DeclareCustomProperty(std::string_view name, TPersistent& owner, ReadProc read,
        WriteProc write, bool hasData) override;
    void DeclareCustomBlockProperty(std::string_view name, TPersistent& owner, BlockReadProc read,
        BlockWriteProc write, bool hasData) override;

private:
    class DepthGuard;

    const char* Take(size_t count);
    template <class T> T Le();
    size_t GetLength(size_t unitSize);
    std::string GetUtf8Bytes();
    std::u16string GetWideUnits();
    void ReadEntry(TPersistent& object, const std::string& fullName);
    void ReadPropValue(TPersistent& object, const TPropInfo& prop);
    void ReadObjectValue(TPersistent& object, const TPropInfo& prop);
    bool ReadCustom(TPersistent& object, std::string_view name);
    std::unique_ptr<TComponent> ReadComponent(TComponent* component, bool isRoot);
    void ReadPrefix(int& flags);

    std::string_view data_;
    size_t pos_ = 0;
    plat::MemoryStream* stream_ = nullptr;
    int64_t streamStart_ = 0;
    int depth_ = 0;
    std::vector<TComponent*> loaded_;
    // The custom property being looked up while an object declares its custom properties.
    std::string_view wanted_;
    bool matched_ = false;
};
