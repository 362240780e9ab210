/*
 * Decodes a tagged binary property stream into objects and can step over values that find no
 * taker. Control runs from GetRootComponent through ReadComponent to GetProperty, which reads a
 * name and lets ReadEntry walk its dotted path; ReadPropValue then picks the getter by the
 * property's kind, while names missing from the class info are offered to the object's custom
 * properties. The reads share one position, pos_. GetProperty is where errors gain their context
 * and where a caller may choose to go on, so the methods below it may raise with a value half
 * read.
 */
#include "document/Reader.h"

#include "document/Extended.h"
#include "document/FilerError.h"
#include "document/RVCodePages.h"
#include "document/StreamClasses.h"
#include "platform/core/MemoryStream.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

[[noreturn]] void RaiseInvalidValue() {
    RaiseFilerError(filermsg::SInvalidPropertyValue);
}

bool IsIntTag(TPropValueTag tag) {
    return tag == pvInt8 || tag == pvInt16 || tag == pvInt32;
}

// The parts are views into the name passed in, which must outlive them. There is at least one
// part, so back() on the result needs no check. "Font.Size" has its dot at 4 and gives "Font",
// then the search restarts at 5 and gives "Size"; a name without a dot, even an empty one, is its
// own single part.
std::vector<std::string_view> SplitPath(std::string_view name) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

std::string ObjectName(TPersistent& object) {
    if (TComponent* c = object.AsComponent(); c != nullptr && !c->Name.empty()) {
        return c->Name;
    }
    return std::string(object.ClassName());
}

} // namespace

// Counts one level of nesting while it lives, which bounds the recursion that the input can cause.
// Reading and skipping share the counter, so a skip started deep inside a read has only the levels
// that are left.
class TReader::DepthGuard {
public:
    explicit DepthGuard(TReader& reader)
        : reader_(reader) {
        if (++reader_.depth_ > kMaxDepth) {
            // A constructor that throws gets no destructor call, so the count is put back here;
            // otherwise a reader that goes on after the error would lose a level for good.
            --reader_.depth_;
            RaiseFilerError(filermsg::STooDeep);
        }
    }
    ~DepthGuard() { --reader_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    TReader& reader_;
};

TReader::TReader(std::string_view data)
    : data_(data) { }

// The view starts at the stream's position, so pos_ 0 stands for streamStart_. The stream's bytes
// must not change while the reader lives, and the stream itself must outlive it, because the
// destructor moves it.
TReader::TReader(plat::MemoryStream& stream)
    : data_(std::string_view(stream.Bytes()).substr(static_cast<size_t>(stream.Position())))
    , stream_(&stream)
    , streamStart_(stream.Position()) { }

TReader::~TReader() {
    if (stream_ != nullptr) {
        // Started at 100 with 20 bytes consumed, the stream ends up at 120. This also runs when an
        // error unwinds the reader, leaving the stream where reading stopped.
        stream_->Seek(streamStart_ + static_cast<int64_t>(pos_));
    }
}

// The check comes before pos_ moves, so a failed call consumes nothing. The pointer leads into the
// source bytes and is not zero-terminated.
const char* TReader::Take(size_t count) {
    if (count > Remaining()) {
        RaiseFilerError(filermsg::SReadError);
    }
    const char* p = data_.data() + pos_;
    pos_ += count;
    return p;
}

template <class T> T TReader::Le() {
    using U = std::make_unsigned_t<T>;
    const auto* p = reinterpret_cast<const uint8_t*>(Take(sizeof(T)));
    U u = 0;
    // The lowest byte comes first in the stream, so the loop runs from the last byte down: 2C 01
    // gives 0x01, then 0x012C, which is 300. Building in the unsigned type keeps the shifts free
    // of sign trouble.
    for (size_t i = sizeof(T); i-- > 0;) {
        u = static_cast<U>((u << 8) | p[i]);
    }
    return static_cast<T>(u);
}

size_t TReader::GetLength(size_t unitSize) {
    const int32_t count = Le<int32_t>();
    // Dividing the bytes left, instead of multiplying the count, cannot overflow. With 10 bytes
    // left and units of 2, a count of 5 passes and 6 raises.
    if (count < 0 || static_cast<size_t>(count) > Remaining() / unitSize) {
        RaiseFilerError(filermsg::SReadError);
    }
    return static_cast<size_t>(count);
}

TPropValueTag TReader::GetTag() {
    return static_cast<TPropValueTag>(Le<uint8_t>());
}

TPropValueTag TReader::PeekTag() {
    if (Remaining() == 0) {
        RaiseFilerError(filermsg::SReadError);
    }
    return static_cast<TPropValueTag>(static_cast<uint8_t>(data_[pos_]));
}

void TReader::ExpectTag(TPropValueTag tag) {
    if (PeekTag() == tag) {
        ++pos_;
        return;
    }
    // The whole unwanted value is consumed before the error, not just its tag.
    SkipEntryValue();
    RaiseInvalidValue();
}

int32_t TReader::GetInt() {
    switch (GetTag()) {
    case pvInt8:
        return Le<int8_t>();
    case pvInt16:
        return Le<int16_t>();
    case pvInt32:
        return Le<int32_t>();
    default:
        RaiseInvalidValue();
    }
}

int64_t TReader::GetInt64() {
    if (PeekTag() == pvInt64) {
        ++pos_;
        return Le<int64_t>();
    }
    // The tag was only peeked at, so GetInt still finds it and takes the three narrower integer
    // forms. The writer relies on this: PutInt64 stores small values that way.
    return GetInt();
}

bool TReader::GetBool() {
    return GetTag() == pvTrue;
}

double TReader::GetFloat() {
    switch (PeekTag()) {
    case pvExtended: {
        ++pos_;
        TExtendedBytes bytes;
        std::memcpy(bytes.data(), Take(bytes.size()), bytes.size());
        return ExtendedToDouble(bytes);
    }
    case pvDouble:
        ++pos_;
        return std::bit_cast<double>(Le<uint64_t>());
    default:
        // A whole number may be stored as an integer, so any other tag has to be one of the
        // integer forms.
        return static_cast<double>(GetInt64());
    }
}

float TReader::GetSingle() {
    if (PeekTag() == pvSingle) {
        ++pos_;
        return std::bit_cast<float>(Le<uint32_t>());
    }
    return static_cast<float>(GetInt64());
}

double TReader::GetDate() {
    if (PeekTag() == pvDate) {
        ++pos_;
        return std::bit_cast<double>(Le<uint64_t>());
    }
    return static_cast<double>(GetInt64());
}

int64_t TReader::GetCurrency() {
    if (PeekTag() == pvCurrency) {
        ++pos_;
        return Le<int64_t>();
    }
    const int64_t value = GetInt64();
    constexpr int64_t kScale = 10000;
    // The range is tested by division before the multiplication, as signed overflow would be
    // undefined. A stored integer 5 becomes 50000; the largest one accepted is 922337203685477.
    if (value > std::numeric_limits<int64_t>::max() / kScale
        || value < std::numeric_limits<int64_t>::min() / kScale) {
        RaiseInvalidValue();
    }
    return value * kScale;
}

std::string TReader::GetShortString() {
    const size_t n = Le<uint8_t>();
    return std::string(Take(n), n);
}

std::string TReader::GetUtf8Bytes() {
    const size_t n = GetLength(1);
    return std::string(Take(n), n);
}

std::u16string TReader::GetWideUnits() {
    const size_t n = GetLength(2);
    std::u16string units(n, u'\0');
    for (char16_t& unit : units) {
        unit = static_cast<char16_t>(Le<uint16_t>());
    }
    return units;
}

// Gives ANSI bytes whatever form was stored: wide and UTF-8 text is converted, while the bytes of
// pvString and pvLongString are returned as they are. GetWideText accepts the same four tags and
// converts the other way.
std::string TReader::GetText() {
    switch (GetTag()) {
    case pvWideString:
        return WideToAnsi(GetWideUnits());
    case pvUtf8String:
        return WideToAnsi(QString::fromUtf8(GetUtf8Bytes()).toStdU16String());
    case pvString:
        return GetShortString();
    case pvLongString:
        return GetUtf8Bytes();
    default:
        RaiseInvalidValue();
    }
}

std::u16string TReader::GetWideText() {
    switch (GetTag()) {
    case pvString:
        return AnsiToWide(GetShortString());
    case pvLongString:
        return AnsiToWide(GetUtf8Bytes());
    case pvWideString:
        return GetWideUnits();
    case pvUtf8String:
        return QString::fromUtf8(GetUtf8Bytes()).toStdU16String();
    default:
        RaiseInvalidValue();
    }
}

// Some identifiers are stored as a bare tag with no text. Turning them back into words lets the
// enumeration case of ReadPropValue look them up like other names: with the names "False" and
// "True", pvTrue becomes "True" and so ordinal 1.
std::string TReader::GetIdent() {
    switch (GetTag()) {
    case pvIdent:
        return GetShortString();
    case pvEnd:
        return "Null";
    case pvFalse:
        return "False";
    case pvTrue:
        return "True";
    case pvNil:
        return "nil";
    default:
        RaiseInvalidValue();
    }
}

uint32_t TReader::GetSet(TEnumNames names) {
    ExpectTag(pvSet);
    uint32_t bits = 0;
    bool bad = false;
    // An empty name closes the set. With the names a, b and c, the entries "a", "c" and "" give
    // bits 1 and 4, so 5. A name that is unknown or has an index past 31 is only noted, so that
    // the set is read to its end before the error.
    for (std::string name = GetShortString(); !name.empty(); name = GetShortString()) {
        const auto it = std::find_if(names.begin(), names.end(),
            [&name](std::string_view n) { return SameTextAscii(n, name); });
        if (it == names.end() || it - names.begin() >= 32) {
            bad = true;
        } else {
            bits |= uint32_t { 1 } << (it - names.begin());
        }
    }
    if (bad) {
        RaiseInvalidValue();
    }
    return bits;
}

std::string TReader::GetBytes() {
    ExpectTag(pvBytes);
    const size_t n = GetLength(1);
    return std::string(Take(n), n);
}

void TReader::ReadSignature() {
    if (std::string_view(Take(kFilerSignature.size()), kFilerSignature.size()) != kFilerSignature) {
        RaiseFilerError(filermsg::SInvalidStreamFormat);
    }
}

void TReader::GetCollection(TCollection& collection) {
    DepthGuard guard(*this);
    if (root_ == nullptr) {
        root_ = &collection;
    }
    ExpectTag(pvCollection);
    // An empty list in the stream leaves the collection's present items alone; they are cleared
    // only when there are items to replace them.
    if (!AtEnd()) {
        collection.Clear();
    }
    while (!AtEnd()) {
        if (IsIntTag(PeekTag())) {
            GetInt(); // the item's order: read and ignored
        }
        TCollectionItem& item = collection.Add();
        GetListOpen();
        while (!AtEnd()) {
            GetProperty(item);
        }
        GetEnd();
    }
    GetEnd();
}

// The name is read outside the try block, so a failure there is not offered to OnReadError:
// without a name there is no known start of a value to return to.
void TReader::GetProperty(TPersistent& object) {
    const std::string name = GetShortString();
    const size_t valueStart = pos_;
    try {
        ReadEntry(object, name);
    } catch (const EFilerError& e) {
        // The text is rebuilt from the original cause at each level. When entries are nested, the
        // error that finally leaves names the outermost object and property with the innermost
        // reason, not a chain of prefixes.
        const std::string message = filermsg::ErrorReading(ObjectName(object), name, e.Original());
        if (OnReadError && OnReadError(message)) {
            // Whatever the failed read consumed, the next entry starts after this value.
            pos_ = valueStart;
            SkipEntryValue();
            return;
        }
        throw EFilerError(message, e.Original());
    }
}

// Each part but the last must lead to an object that the current one owns; the last names the
// value to read. For "A.B.C" the walk enters A, then B, and reads C there. NeedObj must not give
// null, since its result is used at once.
void TReader::ReadEntry(TPersistent& object, const std::string& fullName) {
    const std::vector<std::string_view> parts = SplitPath(fullName);
    TPersistent* current = &object;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const TPropInfo* prop = current->ClassInfo().FindProperty(parts[i]);
        if (prop == nullptr) {
            // The parts are views into fullName, so the pointer difference is the offset of this
            // part. A custom property is thus asked for by the whole rest of the path: if "B" is
            // unknown in "A.B.C", the offset is 2 and the name is "B.C".
            const size_t offset = static_cast<size_t>(parts[i].data() - fullName.data());
            if (ReadCustom(*current, std::string_view(fullName).substr(offset))) {
                return;
            }
            SkipEntryValue();
            RaiseFilerError(filermsg::UnknownProperty(parts[i]));
        }
        if (prop->Kind != TTypeKind::tkClass || prop->IsReference || prop->NeedObj == nullptr) {
            SkipEntryValue();
            RaiseFilerError(filermsg::SInvalidPropertyPath);
        }
        current = prop->NeedObj(*current);
    }
    const std::string_view last = parts.back();
    if (const TPropInfo* prop = current->ClassInfo().FindProperty(last)) {
        // An owned object needs no setter, because its contents are read in place.
        const bool subObject = prop->Kind == TTypeKind::tkClass && !prop->IsReference;
        if (!prop->Settable && !subObject) {
            RaiseFilerError(filermsg::SReadOnlyProperty);
        }
        ReadPropValue(*current, *prop);
        return;
    }
    if (!ReadCustom(*current, last)) {
        SkipEntryValue();
        RaiseFilerError(filermsg::UnknownProperty(last));
    }
}

void TReader::ReadPropValue(TPersistent& object, const TPropInfo& prop) {
    switch (prop.Kind) {
    case TTypeKind::tkInteger:
        if (PeekTag() == pvIdent) {
            const auto value = IdentToInt(GetIdent(), prop.Idents);
            if (!value) {
                RaiseInvalidValue();
            }
            prop.SetOrd(object, *value);
        } else {
            prop.SetOrd(object, GetInt());
        }
        return;
    case TTypeKind::tkChar: {
        const std::string s = GetText();
        if (s.size() > 1) {
            RaiseInvalidValue();
        }
        // Empty text stands for character 0. The cast to uint8_t keeps bytes from 0x80 up from
        // becoming negative ordinals.
        prop.SetOrd(object, s.empty() ? 0 : static_cast<uint8_t>(s[0]));
        return;
    }
    case TTypeKind::tkWChar: {
        const std::u16string s = GetWideText();
        if (s.size() > 1) {
            RaiseInvalidValue();
        }
        prop.SetOrd(object, s.empty() ? 0 : s[0]);
        return;
    }
    case TTypeKind::tkEnumeration: {
        const std::string ident = GetIdent();
        const auto it = std::find_if(prop.Names.begin(), prop.Names.end(),
            [&ident](std::string_view n) { return SameTextAscii(n, ident); });
        if (it == prop.Names.end()) {
            RaiseInvalidValue();
        }
        // The index in the name table is the ordinal, so the order of Names must match the
        // enumeration.
        prop.SetOrd(object, it - prop.Names.begin());
        return;
    }
    case TTypeKind::tkSet:
        prop.SetOrd(object, GetSet(prop.Names));
        return;
    case TTypeKind::tkFloat:
        prop.SetFloat(object, GetFloat());
        return;
    case TTypeKind::tkString:
        prop.SetStr(object, GetText());
        return;
    case TTypeKind::tkWString:
        prop.SetWStr(object, GetWideText());
        return;
    case TTypeKind::tkInt64:
        prop.SetOrd(object, GetInt64());
        return;
    case TTypeKind::tkClass:
        ReadObjectValue(object, prop);
        return;
    case TTypeKind::tkMethod:
        // Documents carry no handlers: nil is accepted, a method name finds nothing.
        if (PeekTag() == pvNil) {
            GetTag();
            return;
        }
        SkipEntryValue();
        RaiseInvalidValue();
    }
}

void TReader::ReadObjectValue(TPersistent& object, const TPropInfo& prop) {
    switch (PeekTag()) {
    case pvNil:
        GetTag();
        if (prop.ClearObj != nullptr) {
            prop.ClearObj(object);
        }
        return;
    case pvCollection:
        // Items are read straight into the collection that the object owns. A reference, or an
        // object that is not a collection, falls through to the skip and the error.
        if (!prop.IsReference && prop.NeedObj != nullptr) {
            if (TCollection* collection = prop.NeedObj(object)->AsCollection()) {
                GetCollection(*collection);
                return;
            }
        }
        break;
    case pvIdent:
        // A reference to another component: no component of a document can be named,
        // so the reference stays unresolved, as an unknown name would.
        GetIdent();
        return;
    default:
        break;
    }
    SkipEntryValue();
    RaiseInvalidValue();
}

// The object declares its custom properties back to this reader, and the declaration that matches
// wanted_ reads the value. False means that none matched. The read may itself enter ReadCustom for
// a nested object, so the outer lookup is saved and put back, also when an error passes through
// and reading then goes on.
bool TReader::ReadCustom(TPersistent& object, std::string_view name) {
    const std::string_view savedWanted = wanted_;
    const bool savedMatched = matched_;
    wanted_ = name;
    matched_ = false;
    try {
        object.DeclareCustomProperties(*this);
    } catch (...) {
        wanted_ = savedWanted;
        matched_ = savedMatched;
        throw;
    }
    const bool found = matched_;
    wanted_ = savedWanted;
    matched_ = savedMatched;
    return found;
}

void TReader::DeclareCustomProperty(
    std::string_view name, TPersistent& owner, ReadProc read, WriteProc, bool) {
    if (matched_ || !SameTextAscii(name, wanted_)) {
        return;
    }
    matched_ = true;
    read(*this, owner);
    matched_ = true;
}

void TReader::DeclareCustomBlockProperty(
    std::string_view name, TPersistent& owner, BlockReadProc read, BlockWriteProc, bool) {
    if (matched_ || !SameTextAscii(name, wanted_)) {
        return;
    }
    matched_ = true;
    // The block is taken out of the main stream as a whole before the callback runs. The callback
    // therefore cannot run into the next entry, and bytes it leaves unread do not shift the
    // position.
    plat::MemoryStream block(GetBytes());
    read(block, owner);
    matched_ = true;
}

void TReader::ReadPrefix(int& flags) {
    flags = 0;
    const auto b = static_cast<uint8_t>(PeekTag());
    // The prefix byte is optional and is known by its high four bits. Any other byte stays unread,
    // being the length of the class name. 0xF2 gives flags 2, so an integer follows; 0xF1 gives
    // flags 1 and none does.
    if ((b & 0xF0) != 0xF0) {
        return;
    }
    ++pos_;
    flags = b & 0x0F;
    if (flags & 2) {
        GetInt(); // the position among its siblings
    }
}

// The order in the stream is prefix, class name, name, properties, end, children, end. A component
// passed in is filled whatever class name was read, and takes the streamed name only as the root.
std::unique_ptr<TComponent> TReader::ReadComponent(TComponent* component, bool isRoot) {
    DepthGuard guard(*this);
    int flags = 0;
    ReadPrefix(flags);
    const std::string className = GetShortString();
    const std::string name = GetShortString();
    std::unique_ptr<TComponent> created;
    TComponent* target = component;
    if (target == nullptr) {
        // This flag needs an existing component to read into, so it is an error when none was
        // given.
        if (flags & 1) {
            RaiseFilerError(filermsg::AncestorNotFound(name));
        }
        created = CreateStreamComponent(className);
        created->Name = name;
        target = created.get();
    } else if (isRoot) {
        target->Name = name;
    }
    if (root_ == nullptr) {
        root_ = target;
    }
    // Added before its children are read, so Loaded later reaches a parent ahead of them.
    loaded_.push_back(target);
    while (!AtEnd()) {
        GetProperty(*target);
    }
    GetEnd();
    while (!AtEnd()) {
        target->InsertChild(ReadComponent(nullptr, false));
    }
    GetEnd();
    return created;
}

std::unique_ptr<TComponent> TReader::GetComponent(TComponent* component) {
    return ReadComponent(component, false);
}

// Loaded is called only after the whole tree has been read, so a component can count on its
// properties and children being there.
std::unique_ptr<TComponent> TReader::GetRootComponent(TComponent* root) {
    ReadSignature();
    loaded_.clear();
    std::unique_ptr<TComponent> created;
    try {
        created = ReadComponent(root, true);
    } catch (...) {
        // Components created during the failed read are destroyed as it unwinds, so their pointers
        // must not stay in the list.
        loaded_.clear();
        throw;
    }
    // The list is moved to a local first, so a Loaded that uses this reader again cannot change
    // the vector being walked.
    const std::vector<TComponent*> loaded = std::move(loaded_);
    loaded_.clear();
    for (TComponent* c : loaded) {
        c->Loaded();
    }
    return created;
}

// Must consume exactly as many bytes as the matching getter, or the next entry would be read from
// the middle of a value.
void TReader::SkipEntryValue() {
    DepthGuard guard(*this);
    switch (GetTag()) {
    case pvList:
        while (!AtEnd()) {
            SkipEntryValue();
        }
        GetEnd();
        return;
    case pvInt8:
        Take(1);
        return;
    case pvInt16:
        Take(2);
        return;
    case pvInt32:
    case pvSingle:
        Take(4);
        return;
    case pvExtended:
        Take(10);
        return;
    case pvString:
    case pvIdent:
        Take(Le<uint8_t>());
        return;
    case pvBytes:
    case pvLongString:
    case pvUtf8String:
        Take(GetLength(1));
        return;
    case pvWideString:
        Take(GetLength(2) * 2);
        return;
    case pvSet:
        // A set has no count: the names run until a zero length byte.
        for (size_t n = Le<uint8_t>(); n != 0; n = Le<uint8_t>()) {
            Take(n);
        }
        return;
    case pvCollection:
        while (!AtEnd()) {
            // An item may be preceded by its order number, which GetCollection also passes over.
            if (IsIntTag(PeekTag())) {
                SkipEntryValue();
            }
            GetListOpen();
            while (!AtEnd()) {
                SkipEntry();
            }
            GetEnd();
        }
        GetEnd();
        return;
    case pvCurrency:
    case pvDate:
    case pvInt64:
    case pvDouble:
        Take(8);
        return;
    default:
        return; // pvEnd, pvFalse, pvTrue, pvNil and unknown tags carry nothing
    }
}

void TReader::SkipEntry() {
    GetShortString();
    SkipEntryValue();
}

void TReader::SkipComponentBody() {
    DepthGuard guard(*this);
    int flags = 0;
    ReadPrefix(flags);
    GetShortString();
    GetShortString();
    while (!AtEnd()) {
        SkipEntry();
    }
    GetEnd();
    while (!AtEnd()) {
        SkipComponentBody();
    }
    GetEnd();
}
