#include "document/StreamClasses.h"

#include "document/FilerError.h"
#include "document/IdentTables.h"
#include "document/Persistent.h"

#include <algorithm>

namespace {

// The picture classes of the document format. No component class can be created from
// a document: tables and cells are read into wrappers given by their item, and the
// system registers no control classes.
constexpr TStreamClass kClasses[] = {
    { "TBitmap", true, nullptr },
    { "TIcon", true, nullptr },
    { "TMetafile", true, nullptr },
    { "TJPEGImage", true, nullptr },
    { "TGIFImage", true, nullptr },
    { "TPNGObject", true, nullptr },
};

} // namespace

const TStreamClass& FindStreamClass(std::string_view name) {
    const auto it = std::find_if(std::begin(kClasses), std::end(kClasses),
        [name](const TStreamClass& c) { return SameTextAscii(c.Name, name); });
    if (it == std::end(kClasses)) {
        throw EFilerError(filermsg::ClassNotFound(name));
    }
    return *it;
}

std::unique_ptr<TComponent> CreateStreamComponent(std::string_view name) {
    const TStreamClass& cls = FindStreamClass(name);
    if (cls.Create == nullptr) {
        throw EFilerError(filermsg::ClassNotFound(name));
    }
    return cls.Create();
}
