// Property-stream reader: style collections and component streams from arbitrary bytes.
// The first byte chooses what is read; what a successful read writes back must read again
// without error and settle to the same bytes.
#include "document/FilerError.h"
#include "document/RVData.h"
#include "document/RVError.h"
#include "document/RVStyle.h"
#include "document/Reader.h"
#include "document/Writer.h"
#include "platform/core/MemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

template <class Collection> std::string Write(Collection& c) {
    plat::MemoryStream s;
    TWriter w(s);
    w.PutCollection(c);
    return s.Bytes();
}

template <class Collection> std::string Reread(const std::string& bytes, TCustomRVData* document) {
    Collection c;
    if constexpr (std::is_same_v<Collection, TRVListInfos>) {
        c.RVData = document;
    }
    TReader r(bytes);
    r.GetCollection(c);
    if (r.Remaining() != 0) {
        std::abort();
    }
    return Write(c);
}

template <class Collection> void RoundTrip(std::string_view data, bool handled, bool inDocument) {
    TCustomRVData document;
    TCustomRVData* const owner = inDocument ? &document : nullptr;
    Collection c;
    if constexpr (std::is_same_v<Collection, TRVListInfos>) {
        c.RVData = owner;
    }
    TReader r(data);
    if (handled) {
        r.OnReadError = [](const std::string&) { return true; };
    }
    try {
        r.GetCollection(c);
    } catch (const EFilerError&) {
        return;
    } catch (const ERichViewError&) {
        return;
    }
    // Our own output must read without any error, and after one round (creation values
    // such as a new style's name come back where an empty value was not written) reading
    // and writing again changes nothing.
    const std::string once = Write(c);
    const std::string twice = Reread<Collection>(once, owner);
    if (Reread<Collection>(twice, owner) != twice) {
        std::abort();
    }
}

void ReadComponent(std::string_view data, bool handled) {
    struct TAny : TComponent {
    } root;
    TReader r(data);
    if (handled) {
        r.OnReadError = [](const std::string&) { return true; };
    }
    try {
        r.GetRootComponent(&root);
    } catch (const EFilerError&) { }
    TReader skip(data);
    try {
        while (skip.Remaining() > 0) {
            skip.SkipEntryValue();
        }
    } catch (const EFilerError&) { }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t mode = bytes[0];
    const std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    const bool handled = (mode & 0x10) == 0;
    switch (mode & 3) {
    case 0:
        RoundTrip<TFontInfos>(data, handled, false);
        break;
    case 1:
        RoundTrip<TParaInfos>(data, handled, false);
        break;
    case 2:
        RoundTrip<TRVListInfos>(data, handled, (mode & 0x20) != 0);
        break;
    default:
        ReadComponent(data, handled);
        break;
    }
    return 0;
}
