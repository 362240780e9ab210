/*
 * Encodes objects as the tagged property stream that TReader decodes. PutRootComponent writes the
 * signature, then PutComponent goes through PutObject, which writes the class's properties and
 * lets the object add its custom ones. PutProperty leaves out what need not be stored and picks
 * the encoding by kind. The properties of owned objects are flattened into dotted names with the
 * help of path_, the prefix shared by the nested calls, so each method that changes it puts it
 * back.
 */
#include "document/Writer.h"

#include "document/Extended.h"
#include "document/FilerError.h"
#include "document/RVCodePages.h"
#include "platform/core/MemoryStream.h"

#include <QString>

#include <bit>
#include <limits>

namespace {

std::string ToUtf8(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

} // namespace

TWriter::TWriter(plat::MemoryStream& stream)
    : stream_(stream) { }

void TWriter::Raw(const void* data, size_t size) {
    stream_.Write(data, size);
}

template <class T> void TWriter::Le(T value) {
    using U = std::make_unsigned_t<T>;
    const U u = static_cast<U>(value);
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) {
        // The lowest byte goes first whatever the machine's own order: 300 as a 16-bit value
        // becomes 2C 01.
        bytes[i] = static_cast<uint8_t>(u >> (8 * i));
    }
    Raw(bytes, sizeof bytes);
}

void TWriter::PutLength(size_t count) {
    // Lengths are stored as signed 32-bit numbers, and the reader rejects negative ones.
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        RaiseFilerError(filermsg::SWriteError);
    }
    Le(static_cast<int32_t>(count));
}

void TWriter::PutTag(TPropValueTag tag) {
    Le(static_cast<uint8_t>(tag));
}

// Takes the narrowest form that holds the value: 127 needs pvInt8, 128 pvInt16 and 32768 pvInt32.
// GetInt accepts all three, so the width carries no meaning.
void TWriter::PutInt(int32_t value) {
    if (value >= -128 && value <= 127) {
        PutTag(pvInt8);
        Le(static_cast<int8_t>(value));
    } else if (value >= -32768 && value <= 32767) {
        PutTag(pvInt16);
        Le(static_cast<int16_t>(value));
    } else {
        PutTag(pvInt32);
        Le(value);
    }
}

void TWriter::PutInt64(int64_t value) {
    if (value >= std::numeric_limits<int32_t>::min()
        && value <= std::numeric_limits<int32_t>::max()) {
        PutInt(static_cast<int32_t>(value));
    } else {
        PutTag(pvInt64);
        Le(value);
    }
}

void TWriter::PutFloat(double value) {
    PutTag(pvExtended);
    const TExtendedBytes bytes = DoubleToExtended(value);
    Raw(bytes.data(), bytes.size());
}

void TWriter::PutSingle(float value) {
    PutTag(pvSingle);
    Le(std::bit_cast<uint32_t>(value));
}

void TWriter::PutCurrency(int64_t scaled) {
    PutTag(pvCurrency);
    Le(scaled);
}

void TWriter::PutDate(double value) {
    PutTag(pvDate);
    Le(std::bit_cast<uint64_t>(value));
}

void TWriter::PutText(std::string_view text) {
    const std::string utf8 = ToUtf8(AnsiToWide(text));
    // If the UTF-8 form equals the ANSI bytes, the text reads the same either way and is stored as
    // it is; otherwise it goes out as UTF-8, which does not depend on a code page.
    if (utf8 != text) {
        PutTag(pvUtf8String);
        PutLength(utf8.size());
        Raw(utf8.data(), utf8.size());
    } else if (text.size() <= 255) {
        PutTag(pvString);
        PutShortString(text);
    } else {
        PutTag(pvLongString);
        PutLength(text.size());
        Raw(text.data(), text.size());
    }
}

void TWriter::PutWideText(std::u16string_view text) {
    const std::string utf8 = ToUtf8(text);
    // UTF-8 is used only when it is shorter than two bytes per unit. "abc" takes 3 bytes against 6
    // and, being equal in ANSI, is stored as pvString; a lone "é" takes 2 against 2 and goes out
    // as pvWideString, as does empty text with 0 against 0.
    if (utf8.size() < 2 * text.size()) {
        const std::string ansi = WideToAnsi(text);
        if (ansi == utf8) {
            if (ansi.size() <= 255) {
                PutTag(pvString);
                PutShortString(ansi);
            } else {
                PutTag(pvLongString);
                PutLength(ansi.size());
                Raw(ansi.data(), ansi.size());
            }
        } else {
            PutTag(pvUtf8String);
            PutLength(utf8.size());
            Raw(utf8.data(), utf8.size());
        }
        return;
    }
    PutTag(pvWideString);
    PutLength(text.size());
    for (char16_t unit : text) {
        Le(static_cast<uint16_t>(unit));
    }
}

// Four words have tags of their own and are stored without text; GetIdent turns them back. The
// comparison ignores case, so "TRUE" comes back as "True".
void TWriter::PutIdent(std::string_view name) {
    if (SameTextAscii(name, "False")) {
        PutTag(pvFalse);
    } else if (SameTextAscii(name, "True")) {
        PutTag(pvTrue);
    } else if (SameTextAscii(name, "Null")) {
        PutTag(pvEnd);
    } else if (SameTextAscii(name, "nil")) {
        PutTag(pvNil);
    } else {
        PutTag(pvIdent);
        PutShortString(name);
    }
}

void TWriter::PutShortString(std::string_view text) {
    // The length is a single byte, so longer text is cut to 255 bytes. PutText and PutWideText
    // switch to a long form before that happens.
    const size_t n = std::min<size_t>(text.size(), 255);
    Le(static_cast<uint8_t>(n));
    Raw(text.data(), n);
}

void TWriter::PutSet(uint32_t bits, TEnumNames names) {
    PutTag(pvSet);
    // Bits 5 with the names a, b and c write "a" and "c". The empty string after the loop closes
    // the set, and GetSet reads until it meets it.
    for (size_t i = 0; i < names.size() && i < 32; ++i) {
        if ((bits >> i) & 1u) {
            PutShortString(names[i]);
        }
    }
    PutShortString({});
}

void TWriter::PutBytes(std::string_view bytes) {
    PutTag(pvBytes);
    PutLength(bytes.size());
    Raw(bytes.data(), bytes.size());
}

void TWriter::PutPropertyName(std::string_view name) {
    PutShortString(path_ + std::string(name));
}

void TWriter::BeginRoot(TPersistent& object) {
    if (root_ == nullptr) {
        root_ = &object;
    }
}

void TWriter::PutCollection(TCollection& collection) {
    BeginRoot(collection);
    PutTag(pvCollection);
    const std::string saved = path_;
    for (int i = 0; i < collection.Count(); ++i) {
        PutListOpen();
        // An item's property names are relative to the item, so the prefix of the property that
        // holds the collection must not appear in them.
        path_.clear();
        PutObject(collection.Item(i));
        path_ = saved;
        PutEnd();
    }
    PutEnd();
}

void TWriter::PutObject(TPersistent& object) {
    for (const TPropInfo* prop : object.ClassInfo().Properties()) {
        PutProperty(object, *prop);
    }
    object.DeclareCustomProperties(*this);
}

// True means the property can be left out, as the reader then leaves the object's value untouched.
// Ordinals count as default only if a default is declared, so one without it is written even when
// it is 0; 64-bit integers, floats and strings are left out when zero or empty.
bool TWriter::IsDefault(TPersistent& object, const TPropInfo& prop) const {
    switch (prop.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
    case TTypeKind::tkWChar:
        return prop.HasDefault && prop.GetOrd(object) == prop.Default;
    case TTypeKind::tkInt64:
        return prop.GetOrd(object) == 0;
    case TTypeKind::tkFloat:
        return prop.GetFloat(object) == 0.0;
    case TTypeKind::tkString:
        return prop.GetStr(object).empty();
    case TTypeKind::tkWString:
        return prop.GetWStr(object).empty();
    case TTypeKind::tkClass:
        return prop.IsReference || prop.GetObj(object) == nullptr;
    case TTypeKind::tkMethod:
        return true; // documents hold no event handlers
    }
    return true;
}

void TWriter::PutProperty(TPersistent& object, const TPropInfo& prop) {
    const bool subObject = prop.Kind == TTypeKind::tkClass && !prop.IsReference;
    if (!prop.Settable && !subObject) {
        return;
    }
    if (prop.NeverStored || (prop.Stored != nullptr && !prop.Stored(object))) {
        return;
    }
    if (IsDefault(object, prop)) {
        return;
    }
    switch (prop.Kind) {
    case TTypeKind::tkInteger: {
        const auto value = static_cast<int32_t>(prop.GetOrd(object));
        PutPropertyName(prop.Name);
        if (const auto ident = IntToIdent(value, prop.Idents)) {
            PutIdent(*ident);
        } else {
            PutInt(value);
        }
        break;
    }
    case TTypeKind::tkChar:
        PutPropertyName(prop.Name);
        PutText(std::string(1, static_cast<char>(prop.GetOrd(object))));
        break;
    case TTypeKind::tkWChar:
        PutPropertyName(prop.Name);
        PutWideText(std::u16string(1, static_cast<char16_t>(prop.GetOrd(object))));
        break;
    case TTypeKind::tkEnumeration: {
        const auto value = static_cast<size_t>(prop.GetOrd(object));
        // Checked before the name is written, so that a bad ordinal does not leave a name without
        // a value.
        if (value >= prop.Names.size()) {
            RaiseFilerError(filermsg::SWriteError);
        }
        PutPropertyName(prop.Name);
        PutIdent(prop.Names[value]);
        break;
    }
    case TTypeKind::tkSet:
        PutPropertyName(prop.Name);
        PutSet(static_cast<uint32_t>(prop.GetOrd(object)), prop.Names);
        break;
    case TTypeKind::tkFloat:
        PutPropertyName(prop.Name);
        PutFloat(prop.GetFloat(object));
        break;
    case TTypeKind::tkString:
        PutPropertyName(prop.Name);
        PutWideText(AnsiToWide(prop.GetStr(object)));
        break;
    case TTypeKind::tkWString:
        PutPropertyName(prop.Name);
        PutWideText(prop.GetWStr(object));
        break;
    case TTypeKind::tkInt64:
        PutPropertyName(prop.Name);
        PutInt64(prop.GetOrd(object));
        break;
    case TTypeKind::tkClass:
        PutSubObject(object, prop);
        break;
    case TTypeKind::tkMethod:
        break;
    }
}

// An owned object has no value of its own in the stream: with the prefix "Font." its property Size
// is written as "Font.Size", the path that ReadEntry walks back. GetObj cannot give null here,
// because PutProperty has already dropped that case through IsDefault.
void TWriter::PutSubObject(TPersistent& object, const TPropInfo& prop) {
    TPersistent* sub = prop.GetObj(object);
    const std::string saved = path_;
    path_ += std::string(prop.Name) + ".";
    PutObject(*sub);
    path_ = saved;
    // A collection's own properties come first under dotted names, then its items as one value
    // under the plain name, after the prefix is restored.
    if (TCollection* collection = sub->AsCollection()) {
        PutPropertyName(prop.Name);
        PutCollection(*collection);
    }
}

void TWriter::PutCustomProperty(
    std::string_view name, TPersistent& owner, WriteProc write, bool hasData) {
    if (!hasData) {
        return;
    }
    PutPropertyName(name);
    write(*this, owner);
}

void TWriter::PutCustomBlockProperty(
    std::string_view name, TPersistent& owner, BlockWriteProc write, bool hasData) {
    if (!hasData) {
        return;
    }
    PutPropertyName(name);
    // The length precedes the bytes, so the block is first written to a stream of its own.
    plat::MemoryStream block;
    write(block, owner);
    PutBytes(block.Bytes());
}

void TWriter::DeclareCustomProperty(
    std::string_view name, TPersistent& owner, ReadProc, WriteProc write, bool hasData) {
    PutCustomProperty(name, owner, write, hasData);
}

void TWriter::DeclareCustomBlockProperty(
    std::string_view name, TPersistent& owner, BlockReadProc, BlockWriteProc write, bool hasData) {
    PutCustomBlockProperty(name, owner, write, hasData);
}

void TWriter::PutComponent(TComponent& component) {
    BeginRoot(component);
    PutShortString(component.ClassName());
    PutShortString(component.Name);
    const std::string saved = path_;
    // Names inside a component start afresh, as the reader resolves them from that component.
    path_.clear();
    PutObject(component);
    path_ = saved;
    // This end closes the properties; the second one, after the loop, closes the children. Both
    // are needed even when the lists are empty.
    PutEnd();
    for (const auto& child : component.Children()) {
        PutComponent(*child);
    }
    PutEnd();
}

void TWriter::PutRootComponent(TComponent& component) {
    BeginRoot(component);
    Raw(kFilerSignature.data(), kFilerSignature.size());
    PutComponent(component);
}
