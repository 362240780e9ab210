/*
 * Declares a filer that emits tagged values one after another into a stream it only borrows. The
 * low-level Put calls write single values, while those for collections, objects, properties and
 * components handle whole structures. List and end marks are separate bare tags, so a caller that
 * opens a list must also close it. The two Declare overrides receive a reading and a writing
 * procedure, whereas their PutCustom counterparts take just the writing one.
 */
#pragma once

#include "document/Persistent.h"
#include "document/PropValueTag.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {
class MemoryStream;
}

// Writes objects, collections and components as a property stream at the position of
// an output stream.
class TWriter : public TFiler {
public:
    explicit TWriter(plat::MemoryStream& stream);

    void PutTag(TPropValueTag tag);
    // Only the tag goes out, with no item count, so the caller has to mark the end of the list
    // with PutEnd.
    void PutListOpen() { PutTag(pvList); }
    void PutEnd() { PutTag(pvEnd); }
    // The shortest of pvInt8, pvInt16 and pvInt32.
    void PutInt(int32_t value);
    void PutInt64(int64_t value);
    // The tag itself is the value; no payload follows it.
    void PutBool(bool value) { PutTag(value ? pvTrue : pvFalse); }
    void PutFloat(double value);
    void PutSingle(float value);
    // The amount times 10000.
    void PutCurrency(int64_t scaled);
    void PutDate(double value);
    // 8-bit text in the system's ANSI code page.
    void PutText(std::string_view text);
    void PutWideText(std::u16string_view text);
    void PutIdent(std::string_view name);
    // Longer texts are cut to their first 255 bytes.
    void PutShortString(std::string_view text);
    void PutSet(uint32_t bits, TEnumNames names);
    void PutBytes(std::string_view bytes);
    void PutPropertyName(std::string_view name);

    void PutCollection(TCollection& collection);
    void PutObject(TPersistent& object);
    void PutProperty(TPersistent& object, const TPropInfo& prop);
    void PutCustomProperty(
        std::string_view name, TPersistent& owner, WriteProc write, bool hasData);
    void PutCustomBlockProperty(
        std::string_view name, TPersistent& owner, BlockWriteProc write, bool hasData);
    void PutComponent(TComponent& component);
    void PutRootComponent(TComponent& component);

    void DeclareCustomProperty(std::string_view name, TPersistent& owner, ReadProc read,
        WriteProc write, bool hasData) override;
    void DeclareCustomBlockProperty(std::string_view name, TPersistent& owner, BlockReadProc read,
        BlockWriteProc write, bool hasData) override;

private:
    void Raw(const void* data, size_t size);
    template <class T> void Le(T value);
    void PutLength(size_t count);
    bool IsDefault(TPersistent& object, const TPropInfo& prop) const;
    void PutSubObject(TPersistent& object, const TPropInfo& prop);
    void BeginRoot(TPersistent& object);

    // Held by reference, so the stream must outlive the writer.
    plat::MemoryStream& stream_;
    std::string path_;
};
