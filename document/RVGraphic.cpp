/*
 * Stores graphics in a stream and reads them back as a class name and raw bytes, without decoding
 * any picture. There are two layouts: WriteNamedGraphic and ReadNamedGraphic use 32-bit lengths
 * for both parts, while TPicture's "Data" block has a one-byte name length and a data form that
 * depends on the class. Both readers look the name up with FindGraphicClass and keep the
 * registered spelling. Lengths are checked against the stream before memory is taken for them.
 */
#include "document/RVGraphic.h"

#include "document/FilerError.h"
#include "document/RVGraphicClasses.h"
#include "platform/core/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace {

// Longest class name written to a "Data" block; longer ones are cut.
constexpr size_t kMaxClassName = 63;

// Lowest byte first, whatever the machine's own order; ReadInt32 puts the bytes together the same
// way.
void WriteInt32(plat::MemoryStream& s, int32_t v) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    }
    s.Write(b, sizeof b);
}

int32_t ReadInt32(plat::MemoryStream& s) {
    uint8_t b[4];
    if (s.Read(b, sizeof b) != sizeof b) {
        RaiseFilerError(filermsg::SReadError);
    }
    // The top byte is shifted as unsigned, because shifting a byte of 0x80 or more by 24 does not
    // fit a signed int.
    return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t { b[3] } << 24));
}

std::string ReadBytes(plat::MemoryStream& s, int64_t count) {
    // Checked before the string is allocated, so a damaged length cannot ask for more than the
    // stream holds. Length bytes of all FF read as -1 and raise the read error here.
    if (count < 0 || count > s.Remaining()) {
        RaiseFilerError(filermsg::SReadError);
    }
    std::string out(static_cast<size_t>(count), '\0');
    s.Read(out.data(), out.size());
    return out;
}

// A bitmap's data is a size and a BMP file, a metafile's a size that counts itself and
// the file; other classes' data runs to the end of the block.
void WriteGraphicData(plat::MemoryStream& s, const TGraphic& g) {
    const std::string& data = g.Data();
    if (g.ClassName() == "TBitmap") {
        WriteInt32(s, static_cast<int32_t>(data.size()));
    } else if (g.ClassName() == "TMetafile") {
        // The size counts its own four bytes: 100 bytes of data are written with 104, and
        // ReadGraphicData takes the 4 off again.
        WriteInt32(s, static_cast<int32_t>(data.size() + 4));
    }
    s.Write(data);
}

std::string ReadGraphicData(plat::MemoryStream& s, std::string_view className) {
    if (className == "TBitmap") {
        return ReadBytes(s, ReadInt32(s));
    }
    if (className == "TMetafile") {
        const int64_t size = ReadInt32(s);
        if (size < 4) {
            RaiseFilerError(filermsg::SReadError);
        }
        return ReadBytes(s, size - 4);
    }
    // Works only because the stream holds nothing but this block; anything after the picture would
    // become part of it.
    return ReadBytes(s, s.Remaining());
}

} // namespace

void WriteNamedGraphic(plat::MemoryStream& stream, const TGraphic& graphic) {
    WriteInt32(stream, static_cast<int32_t>(graphic.ClassName().size()));
    stream.Write(graphic.ClassName());
    // The plain data length for every class, with no extra 4 for metafiles as in WriteGraphicData.
    WriteInt32(stream, static_cast<int32_t>(graphic.Data().size()));
    stream.Write(graphic.Data());
}

std::shared_ptr<const TGraphic> ReadNamedGraphic(plat::MemoryStream& stream) {
    if (stream.Remaining() == 0) {
        return nullptr;
    }
    const std::string name = ReadBytes(stream, ReadInt32(stream));
    // Read before the class is looked up, so that the stream stands behind the graphic even when
    // the name is unknown.
    std::string data = ReadBytes(stream, ReadInt32(stream));
    // No class of that name: the table keeps no image, the rest reads on.
    const TGraphicClass* cls = FindGraphicClass(name);
    return cls ? std::make_shared<TGraphic>(std::string(cls->Name), std::move(data)) : nullptr;
}

const TClassInfo& TPicture::StaticClassInfo() {
    static const TClassInfo info("TPicture", &TPersistent::StaticClassInfo(), {});
    return info;
}

void TPicture::DeclareCustomProperties(TFiler& filer) {
    TPersistent::DeclareCustomProperties(filer);
    filer.DeclareCustomBlockProperty(
        "Data", *this,
        [](plat::MemoryStream& s, TPersistent& o) {
            uint8_t n = 0;
            if (s.Read(&n, 1) != 1) {
                RaiseFilerError(filermsg::SReadError);
            }
            const std::string name = ReadBytes(s, n);
            const TGraphicClass* cls = FindGraphicClass(name);
            // Unlike ReadNamedGraphic, an unknown class is an error here: the form of the data
            // depends on the class.
            if (cls == nullptr) {
                throw EFilerError(filermsg::ClassNotFound(name));
            }
            // The registered name is passed on, not the one read: ReadGraphicData compares
            // exactly, while the lookup ignores case. A stored "tbitmap" is thus still read as a
            // bitmap with its size in front.
            auto graphic = std::make_shared<TGraphic>(
                std::string(cls->Name), ReadGraphicData(s, cls->Name));
            static_cast<TPicture&>(o).Graphic = std::move(graphic);
        },
        [](plat::MemoryStream& s, TPersistent& o) {
            // Graphic is not tested here; the condition passed as the last argument keeps the
            // writer from running without one.
            const TGraphic& g = *static_cast<TPicture&>(o).Graphic;
            const size_t n = std::min(g.ClassName().size(), kMaxClassName);
            const auto len = static_cast<uint8_t>(n);
            s.Write(&len, 1);
            s.Write(g.ClassName().data(), n);
            WriteGraphicData(s, g);
        },
        Graphic != nullptr);
}
