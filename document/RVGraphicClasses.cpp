/*
 * Knows the graphic classes, checks picture data when it is loaded and turns it into an image for
 * display. FindGraphicClass gives the entry whose Format decides the path: raster classes go
 * through DecodeRaster, while metafiles only have their header parsed and are shown as a grey
 * placeholder. LoadGraphic and GraphicImage share both paths, so what one accepts the other can
 * show. The stored bytes stay as they came, apart from a missing Inch value in a placeable
 * metafile.
 */
#include "document/RVGraphicClasses.h"

#include "document/IdentTables.h"
#include "document/RVGraphic.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// An empty format marks the metafile, and code below tests for that and not for the name. The
// table lives as long as the program, so pointers to its entries stay valid.
constexpr TGraphicClass kClasses[] = {
    { "TBitmap", "bmp" },
    { "TIcon", "ico" },
    { "TMetafile", "" },
    { "TJPEGImage", "jpeg" },
    { "TGIFImage", "gif" },
    { "TPNGObject", "png" },
};

// Caps for decoding pictures from other users' documents.
constexpr int kAllocationLimitMb = 64;
// At 32 bits a pixel this is 64,000,000 bytes, just under the allocation limit of 67,108,864; only
// deeper formats can reach that limit first.
constexpr int64_t kMaxPixels = 16'000'000;
constexpr int kMaxPlaceholderSide = 2048;

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfSignature = 0x464D4520; // " EMF"
constexpr size_t kPlaceableSize = 22;
constexpr size_t kWmfHeaderSize = 18;
constexpr size_t kEmfHeaderSize = 88;
constexpr size_t kInchOffset = 14;
constexpr size_t kChecksumOffset = 20;
constexpr uint16_t kDefaultInch = 1440;

// Copied, not cast, because the bytes need not be aligned for a 32-bit read. These readers do not
// check the position; the caller must have checked the size.
uint32_t U32(std::string_view d, size_t pos) {
    uint32_t v = 0;
    std::memcpy(&v, d.data() + pos, 4);
    return v;
}
int32_t I32(std::string_view d, size_t pos) {
    return static_cast<int32_t>(U32(d, pos));
}
uint16_t U16(std::string_view d, size_t pos) {
    // The casts to uint8_t keep a signed char from spreading its sign into the high byte. Bytes A0
    // 05 give 0x05A0, which is 1440.
    return static_cast<uint16_t>(
        static_cast<uint8_t>(d[pos]) | (static_cast<uint8_t>(d[pos + 1]) << 8));
}
int16_t I16(std::string_view d, size_t pos) {
    return static_cast<int16_t>(U16(d, pos));
}
void PutU16(std::string& d, size_t pos, uint16_t v) {
    d[pos] = static_cast<char>(v & 0xFF);
    d[pos + 1] = static_cast<char>(v >> 8);
}

// What a metafile's header tells: placeable (old-style) or enhanced, and its size in
// pixels at 96 per inch.
struct MetafileHeader {
    bool Placeable = false;
    // As stored, so 0 stays 0 and LoadGraphic can tell that it is missing.
    uint16_t Inch = 0;
    QSize Size;
};

std::optional<MetafileHeader> ParseMetafile(std::string_view d) {
    MetafileHeader h;
    // The size test asks for 40 bytes, both headers, so the reads below stay inside the data.
    if (d.size() >= kPlaceableSize + kWmfHeaderSize && U32(d, 0) == kPlaceableKey) {
        h.Placeable = true;
        h.Inch = U16(d, kInchOffset);
        // Stands in for a missing value, which would otherwise divide by zero.
        const int inch = h.Inch == 0 ? kDefaultInch : h.Inch;
        // The corners may come in either order, hence the absolute value. A box 2880 units wide at
        // 1440 per inch gives 2880 * 96 / 1440 = 192 pixels; anything under one pixel becomes one.
        const int w = std::abs(I16(d, 10) - I16(d, 6));
        const int hgt = std::abs(I16(d, 12) - I16(d, 8));
        h.Size = QSize(std::max(1, w * 96 / inch), std::max(1, hgt * 96 / inch));
        return h;
    }
    if (d.size() >= kEmfHeaderSize && U32(d, 0) == 1 && U32(d, 40) == kEmfSignature) {
        // The bounds include their last pixel, so 0 to 99 is 100 wide. The subtraction is done in
        // 64 bits because two 32-bit corners can lie further apart than an int holds; the clamp
        // then brings the result back into range.
        const int64_t w = int64_t { I32(d, 16) } - I32(d, 8) + 1;
        const int64_t hgt = int64_t { I32(d, 20) } - I32(d, 12) + 1;
        h.Size = QSize(static_cast<int>(std::clamp<int64_t>(w, 1, kMaxPlaceholderSide)),
            static_cast<int>(std::clamp<int64_t>(hgt, 1, kMaxPlaceholderSide)));
        return h;
    }
    return std::nullopt;
}

// The placeable header's checksum: the XOR of its first ten 16-bit words.
void SetPlaceableInch(std::string& d, uint16_t inch) {
    // The new value has to be in place before the loop, which sums the words at 0 to 18 and so
    // includes this one.
    PutU16(d, kInchOffset, inch);
    uint16_t sum = 0;
    for (size_t pos = 0; pos < kChecksumOffset; pos += 2) {
        sum ^= U16(d, pos);
    }
    PutU16(d, kChecksumOffset, sum);
}

QImage Placeholder(QSize size) {
    QImage image(
        size.boundedTo(QSize(kMaxPlaceholderSide, kMaxPlaceholderSide)), QImage::Format_RGB32);
    image.fill(QColor(0xF0, 0xF0, 0xF0));
    for (int x = 0; x < image.width(); ++x) {
        image.setPixel(x, 0, qRgb(0x80, 0x80, 0x80));
        image.setPixel(x, image.height() - 1, qRgb(0x80, 0x80, 0x80));
    }
    for (int y = 0; y < image.height(); ++y) {
        image.setPixel(0, y, qRgb(0x80, 0x80, 0x80));
        image.setPixel(image.width() - 1, y, qRgb(0x80, 0x80, 0x80));
    }
    return image;
}

// A raster picture decoded, or why not: damaged data, or a size beyond the caps (such a
// picture is kept as it is, never replaced: its bytes may be whole).
struct TDecoded {
    QImage Image;
    QSize TooLarge;
};

// Decided before decoding, the way Qt's reader sizes the image it would allocate: a
// picture that the allocation limit would refuse is not damaged, only too large for us.
// Formats not reported are taken as 32 bits a pixel, which the pixel cap already covers.
bool BeyondCaps(QSize size, QImage::Format format) {
    const int64_t pixels = int64_t { size.width() } * size.height();
    if (pixels > kMaxPixels) {
        return true;
    }
    const int reported
        = format == QImage::Format_Invalid ? 0 : QImage::toPixelFormat(format).bitsPerPixel();
    const int64_t depth = std::max(32, reported);
    // Rows are padded to whole 32-bit units. An image of 4000 by 3000 at 64 bits passes the pixel
    // cap with 12,000,000, but takes 32,000 bytes a row and 96,000,000 in all, which is over the
    // limit.
    const int64_t bytesPerLine = (size.width() * depth + 31) / 32 * 4;
    return bytesPerLine * size.height() > int64_t { kAllocationLimitMb } * 1024 * 1024;
}

TDecoded DecodeRaster(const char* format, const std::string& data) {
    // The allocation limit is one setting for all of Qt's image readers in the process, so it is
    // set once, before the first decode.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(kAllocationLimitMb);
        return true;
    }();
    (void)limited;
    // Shares the caller's bytes without copying them, so the data must outlive the reader.
    QByteArray bytes = QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Only the class's own format: a bitmap record never decodes as some other format.
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    // A reader that cannot tell the size beforehand goes on to read(), where the allocation limit
    // still applies. Damaged data comes back from there as a null image.
    if (size.isValid() && BeyondCaps(size, reader.imageFormat())) {
        return { {}, size };
    }
    return { reader.read(), {} };
}

} // namespace

const TGraphicClass* FindGraphicClass(std::string_view name) {
    const auto it = std::find_if(std::begin(kClasses), std::end(kClasses),
        [name](const TGraphicClass& c) { return SameTextAscii(c.Name, name); });
    return it == std::end(kClasses) ? nullptr : &*it;
}

std::shared_ptr<const TGraphic> LoadGraphic(const TGraphicClass& cls, std::string data) {
    if (cls.Format[0] == '\0') {
        // The header alone decides: the drawing records behind it are not checked.
        const std::optional<MetafileHeader> header = ParseMetafile(data);
        if (!header) {
            return nullptr;
        }
        // The checksum covers Inch, so both are rewritten together.
        if (header->Placeable && header->Inch == 0) {
            SetPlaceableInch(data, kDefaultInch);
        }
        return std::make_shared<TGraphic>(std::string(cls.Name), std::move(data));
    }
    auto graphic = std::make_shared<TGraphic>(std::string(cls.Name), std::move(data));
    // Decoded from the graphic's own copy, since data has been moved from.
    const TDecoded decoded = DecodeRaster(cls.Format, graphic->Data());
    // A default QSize is empty, so TooLarge is non-empty only when the caps were hit. A null image
    // by itself does not mean damage.
    if (decoded.Image.isNull() && decoded.TooLarge.isEmpty()) {
        return nullptr;
    }
    return graphic;
}

QImage GraphicImage(const TGraphic& graphic) {
    const TGraphicClass* cls = FindGraphicClass(graphic.ClassName());
    if (cls == nullptr) {
        return {};
    }
    if (cls->Format[0] == '\0') {
        const std::optional<MetafileHeader> header = ParseMetafile(graphic.Data());
        return header ? Placeholder(header->Size) : QImage();
    }
    TDecoded decoded = DecodeRaster(cls->Format, graphic.Data());
    // The placeholder is taken from the size found before decoding, so an oversized picture costs
    // at most 2048 by 2048 pixels.
    return decoded.TooLarge.isEmpty() ? std::move(decoded.Image) : Placeholder(decoded.TooLarge);
}

std::shared_ptr<const TGraphic> InvalidPicture() {
    // Built on the first call and shared by later ones. It is a real BMP file under a registered
    // class name, so it goes through GraphicImage and the writers like any other picture.
    static const std::shared_ptr<const TGraphic> picture = [] {
        constexpr int kSide = 16;
        QImage image(kSide, kSide, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int i = 0; i < kSide; ++i) {
            // Both diagonals in one pass, a red cross: row 3 gets columns 3 and 12.
            image.setPixel(i, i, qRgb(0xFF, 0, 0));
            image.setPixel(kSide - 1 - i, i, qRgb(0xFF, 0, 0));
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "bmp").write(image);
        return std::make_shared<const TGraphic>("TBitmap", bytes.toStdString());
    }();
    return picture;
}
