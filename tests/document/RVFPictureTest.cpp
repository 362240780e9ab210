#include "document/RVFReader.h"
#include "document/RVGraphic.h"
#include "document/RVGraphicClasses.h"
#include "document/RVItem.h"
#include "platform/core/MemoryStream.h"
#include "tests/document/RVFTestBytes.h"
#include "tests/document/RVFTestDocs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

using testsupport::Bytes;

using rvftest::BodyLine;
using rvftest::Le32;
using rvftest::ReadView;
using rvftest::WriteView;

namespace {

using rvftest::VersionLine;

// Options without style, layout and background records, so that a document is its items.
constexpr uint32_t kItemsBinary = rvfoSavePicturesBody | rvfoSaveControlsBody | rvfoSaveBinary;
constexpr uint32_t kItemsPlain = rvfoSavePicturesBody | rvfoSaveControlsBody;

void PrepareItemsOnly(TCustomRichView& view, uint32_t options) {
    view.Style.TextStyles.Add();
    view.Style.ParaStyles.Add();
    view.RVFOptions = options;
}

TRVGraphicItemInfo& AddPicture(TCustomRichView& view, std::shared_ptr<const TGraphic> image) {
    auto item = std::make_unique<TRVGraphicItemInfo>();
    item->ItemText = "pic";
    item->Image = std::move(image);
    TRVGraphicItemInfo& ref = *item;
    view.RVData.Items.push_back(std::move(item));
    return ref;
}

// A placeable metafile header (22 bytes) with the given Inch and a 1000 x 500 box, then
// the 18 bytes of an empty metafile header.
std::string PlaceableMetafile(uint16_t inch) {
    std::string d = Bytes("D7 CD C6 9A 00 00 00 00 00 00 E8 03 F4 01")
        + std::string(1, char(inch & 0xFF)) + std::string(1, char(inch >> 8))
        + Bytes("00 00 00 00");
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) {
        sum ^= static_cast<uint16_t>(
            static_cast<uint8_t>(d[i]) | (static_cast<uint8_t>(d[i + 1]) << 8));
    }
    d += std::string(1, char(sum & 0xFF)) + std::string(1, char(sum >> 8));
    return d + Bytes("01 00 09 00 00 03 09 00 00 00 00 00 00 00 03 00 00 00");
}

std::string Be32(uint32_t v) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((v >> shift) & 0xFF);
    }
    return out;
}

std::string PngChunk(std::string_view type, const std::string& data) {
    const std::string body = std::string(type) + data;
    const auto crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(body.data()),
        static_cast<uInt>(body.size()));
    return Be32(static_cast<uint32_t>(data.size())) + body + Be32(static_cast<uint32_t>(crc));
}

// A black RGB PNG of 16 bits a channel. Its rows (a filter byte, then zeros) are deflated
// one at a time: the picture is large only once decoded.
std::string BlackPng16(uint32_t width, uint32_t height) {
    std::string row(1 + size_t { width } * 6, '\0');
    z_stream z {};
    EXPECT_EQ(deflateInit(&z, Z_BEST_SPEED), Z_OK);
    std::string packed;
    char out[16384];
    for (uint32_t y = 0; y < height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = static_cast<uInt>(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
            packed.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return Bytes("89 50 4E 47 0D 0A 1A 0A")
        + PngChunk("IHDR", Be32(width) + Be32(height) + Bytes("10 02 00 00 00"))
        + PngChunk("IDAT", packed) + PngChunk("IEND", "");
}

} // namespace

TEST(RVFPicture, KeepsItsBytesThroughARoundTrip) {
    const struct {
        const char* className;
        const char* format;
    } pictures[] = {
        { "TJPEGImage", "jpeg" },
        { "TPNGObject", "png" },
        { "TGIFImage", "gif" },
        { "TBitmap", "bmp" },
        { "TIcon", "ico" },
    };
    for (const auto& picture : pictures) {
        for (const bool binary : { true, false }) {
            SCOPED_TRACE(std::string(picture.className) + (binary ? " binary" : " hex"));
            const auto image = rvftest::EncodedPicture(picture.className, picture.format);
            ASSERT_TRUE(image);
            TCustomRichView model;
            PrepareItemsOnly(model, binary ? kItemsBinary : kItemsPlain);
            AddPicture(model, image);
            const std::string bytes = WriteView(model);
            EXPECT_EQ(bytes,
                VersionLine + "-3 3 0 0 " + (binary ? "2" : "0") + " 0 0\r\npic\r\n" + picture.className
                    + "\r\n" + BodyLine(image->Data(), binary));

            TCustomRichView back;
            PrepareItemsOnly(back, model.RVFOptions);
            const TRVFReadStatus status = ReadView(back, bytes);
            ASSERT_TRUE(status.Success) << status.Error;
            EXPECT_EQ(status.Warnings, 0);
            ASSERT_EQ(back.RVData.ItemCount(), 1);
            const auto& read = dynamic_cast<const TRVGraphicItemInfo&>(back.RVData.Item(0));
            EXPECT_EQ(read.Image->ClassName(), picture.className);
            EXPECT_EQ(read.Image->Data(), image->Data());
            EXPECT_FALSE(GraphicImage(*read.Image).isNull());
            EXPECT_EQ(WriteView(back), bytes);
        }
    }
}

TEST(RVFPicture, PropertyLinesInTheirOrderAndBitmapTransparency) {
    const auto bitmap = rvftest::EncodedPicture("TBitmap", "bmp");
    const auto png = rvftest::EncodedPicture("TPNGObject", "png");
    const struct {
        const char* name;
        std::shared_ptr<const TGraphic> image;
        uint8_t mode;
        std::string transparency;
    } cases[] = {
        { "fixed colour", bitmap, 1, "transparent=1\r\ntmode=1\r\ntcolor=255\r\n" },
        { "automatic", bitmap, 0, "transparent=1\r\ntmode=0\r\n" },
        { "not a bitmap", png, 1, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView model;
        PrepareItemsOnly(model, kItemsBinary);
        TRVGraphicItemInfo& item = AddPicture(model, c.image);
        item.Hint = "h";
        item.Spacing = 2;
        item.Resizable = false;
        item.ImageWidth = 20;
        item.ImageHeight = 10;
        item.MinHeightOnPage = 5;
        item.NoHTMLImageSize = true;
        item.Interval = 7;
        item.Transparent = true;
        item.TransparentMode = c.mode;
        item.TransparentColor = 255;
        item.ImageFileName = "C:\\pics\\a\r\nb.bmp";
        item.Alt = "alt";
        const std::string props = "hint=h\r\nspacing=2\r\nresizable=0\r\nwidth=20\r\nheight=10\r\n"
                                  "minheightonpage=5\r\nnohtmlsize=1\r\nainterval=7\r\n"
            + c.transparency + "filename=C:\\pics\\a\x01\x02" + "b.bmp\r\nalt=alt\r\n";
        const int lines = 3 + static_cast<int>(std::count(props.begin(), props.end(), '\n'));
        const std::string bytes = WriteView(model);
        EXPECT_EQ(bytes,
            VersionLine + "-3 " + std::to_string(lines) + " 0 0 2 0 0\r\npic\r\n" + c.image->ClassName()
                + "\r\n" + props + BodyLine(c.image->Data(), true));

        TCustomRichView back;
        PrepareItemsOnly(back, kItemsBinary);
        ASSERT_TRUE(ReadView(back, bytes).Success);
        const auto& read = dynamic_cast<const TRVGraphicItemInfo&>(back.RVData.Item(0));
        EXPECT_EQ(read.ImageFileName, "C:\\pics\\a\r\nb.bmp");
        EXPECT_EQ(read.Transparent, !c.transparency.empty());
        EXPECT_EQ(WriteView(back), bytes);
    }
}

TEST(RVFPicture, TransparencyLinesOfOtherClassesAreNotAccepted) {
    const auto png = rvftest::EncodedPicture("TPNGObject", "png");
    TCustomRichView view;
    PrepareItemsOnly(view, kItemsBinary);
    ASSERT_TRUE(ReadView(view,
        VersionLine + "-3 6 0 0 2 0 0\r\np\r\nTPNGObject\r\ntransparent=1\r\ntmode=1\r\ntcolor=9\r\n"
            + BodyLine(png->Data(), true))
                    .Success);
    const auto& read = dynamic_cast<const TRVGraphicItemInfo&>(view.RVData.Item(0));
    EXPECT_FALSE(read.Transparent);
    EXPECT_EQ(read.TransparentMode, 0);
    EXPECT_EQ(read.TransparentColor, 0);
}

TEST(RVFPicture, DamagedDataGivesTheInvalidPicture) {
    const std::string png = rvftest::EncodedPicture("TPNGObject", "png")->Data();
    const struct {
        const char* className;
        std::string data;
        std::string props {};
    } cases[] = {
        { "TPNGObject", png.substr(0, 20) },
        { "TPNGObject", std::string() },
        // A PNG is not a bitmap's stream form; the stand-in is not transparent.
        { "TBitmap", png, "transparent=1\r\ntmode=1\r\ntcolor=255\r\n" },
        { "TJPEGImage", "\xFF\xD8\xFF garbage" },
        { "TGIFImage", "GIF89a\x01" },
        { "TBitmap", "BM\x10\x00\x00\x00" },
        { "TIcon", Bytes("00 00 01 00 05 00") },
        { "TMetafile", "not a metafile at all, neither placeable nor enhanced" },
    };
    for (const auto& c : cases) {
        for (const bool binary : { true, false }) {
            SCOPED_TRACE(std::string(c.className) + (binary ? " binary" : " hex"));
            TCustomRichView view;
            PrepareItemsOnly(view, binary ? kItemsBinary : kItemsPlain);
            const auto lines = std::count(c.props.begin(), c.props.end(), '\n');
            const std::string header
                = VersionLine + "-3 " + std::to_string(3 + lines) + " 0 0 " + (binary ? "2" : "0") + " 0 0";
            const TRVFReadStatus status = ReadView(view,
                header + "\r\np\r\n" + c.className + "\r\n" + c.props + BodyLine(c.data, binary)
                    + "0 1 -1 0 0 0\r\nafter\r\n");
            ASSERT_TRUE(status.Success) << status.Error;
            EXPECT_EQ(status.Warnings, rvfwInvalidPicture);
            ASSERT_EQ(view.RVData.ItemCount(), 2);
            const auto& read = dynamic_cast<const TRVGraphicItemInfo&>(view.RVData.Item(0));
            EXPECT_EQ(read.Image, InvalidPicture());
            EXPECT_FALSE(read.Transparent);
            EXPECT_EQ(view.RVData.Item(1).ItemText, "after");
            const std::string rewritten = VersionLine + "-3 3 0 0 " + (binary ? "2" : "0")
                + " 0 0\r\np\r\nTBitmap\r\n" + BodyLine(InvalidPicture()->Data(), binary);
            EXPECT_EQ(WriteView(view).substr(0, rewritten.size()), rewritten);
        }
    }
    EXPECT_FALSE(GraphicImage(*InvalidPicture()).isNull());
}

// A picture too large to decode here may well be whole: it keeps its bytes and shows a
// placeholder, never the invalid picture that a save would write in its place.
TEST(RVFPicture, BeyondTheDecodeCapsKeepsItsBytes) {
    const struct {
        const char* name;
        const char* className;
        std::string data;
    } cases[] = {
        { "20 M pixels", "TBitmap",
            "BM" + Le32(54) + Le32(0) + Le32(54) + Le32(40) + Le32(5000) + Le32(4000)
                + Bytes("01 00 18 00") + std::string(24, '\0') },
        // 9 M pixels, but 8 bytes each: 72 MB decoded, over the memory cap.
        { "3000 x 3000 at 16 bits a channel", "TPNGObject", BlackPng16(3000, 3000) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        PrepareItemsOnly(view, kItemsBinary);
        const std::string bytes
            = VersionLine + "-3 3 0 0 2 0 0\r\np\r\n" + c.className + "\r\n" + BodyLine(c.data, true);
        const TRVFReadStatus status = ReadView(view, bytes);
        ASSERT_TRUE(status.Success) << status.Error;
        EXPECT_EQ(status.Warnings, 0);
        ASSERT_EQ(view.RVData.ItemCount(), 1);
        const auto& read = dynamic_cast<const TRVGraphicItemInfo&>(view.RVData.Item(0));
        EXPECT_EQ(read.Image->Data(), c.data);
        EXPECT_FALSE(GraphicImage(*read.Image).isNull());
        EXPECT_EQ(WriteView(view), bytes);
    }
}

TEST(RVFPicture, ClassesAndDataThatFailTheLoad) {
    const std::string png = rvftest::EncodedPicture("TPNGObject", "png")->Data();
    const struct {
        const char* name;
        std::string bytes;
        uint32_t options;
        bool ok;
        uint8_t warnings;
        int items;
    } cases[] = {
        { "unknown class", VersionLine + "-3 3 0 0 2 0 0\r\np\r\nTWMFImage\r\n" + BodyLine(png, true),
            kItemsBinary, false, rvfwUnknownPicFmt, 0 },
        // The block is still skipped as a block, and the item is dropped.
        { "unknown class ignored",
            VersionLine + "-3 3 0 0 2 0 0\r\np\r\nTWMFImage\r\n" + BodyLine(png, true)
                + "0 1 0 0 0 0\r\nx\r\n",
            kItemsBinary | rvfoIgnoreUnknownPicFmt, true, rvfwUnknownPicFmt, 1 },
        { "bad hex", VersionLine + "-3 3 0 0 0 0 0\r\np\r\nTPNGObject\r\n0G\r\n", kItemsPlain, false, 0, 0 },
        { "odd hex", VersionLine + "-3 3 0 0 0 0 0\r\np\r\nTPNGObject\r\n0\r\n", kItemsPlain, false, 0, 0 },
        { "no CR LF before the block",
            VersionLine + "-3 3 0 0 2 0 0\r\np\r\nTPNGObject\n" + BodyLine(png, true), kItemsBinary, false, 0, 0 },
        { "class name in any case",
            VersionLine + "-3 3 0 0 2 0 0\r\np\r\ntpngobject\r\n" + BodyLine(png, true), kItemsBinary, true, 0,
            1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        PrepareItemsOnly(view, c.options);
        const TRVFReadStatus status = ReadView(view, c.bytes);
        EXPECT_EQ(status.Success, c.ok) << status.Error;
        EXPECT_EQ(status.Warnings, c.warnings);
        EXPECT_EQ(view.RVData.ItemCount(), c.items);
    }
}

TEST(RVFPicture, WithoutBodyIsDroppedAndItsFileIsNeverOpened) {
    testsupport::TempDir dir;
    const std::string file = dir.file("real.png");
    ASSERT_TRUE(
        testsupport::WriteFileBytes(file, rvftest::EncodedPicture("TPNGObject", "png")->Data()));
    TCustomRichView view;
    PrepareItemsOnly(view, kItemsBinary);
    const TRVFReadStatus status = ReadView(
        view, VersionLine + "-3 2 0 0 1 0 0\r\np\r\nfilename=" + file + "\r\n0 1 -1 0 0 0\r\nx\r\n");
    ASSERT_TRUE(status.Success) << status.Error;
    ASSERT_EQ(view.RVData.ItemCount(), 1);
    EXPECT_TRUE(view.RVData.Item(0).IsText());

    // Writing without bodies: the name and the property lines, SaveType 1.
    TCustomRichView model;
    PrepareItemsOnly(model, rvfoSaveBinary);
    AddPicture(model, rvftest::EncodedPicture("TPNGObject", "png")).ImageFileName = "a.png";
    EXPECT_EQ(WriteView(model), VersionLine + "-3 2 0 0 1 0 0\r\npic\r\nfilename=a.png\r\n");
}

TEST(RVFPicture, OneThatCannotBeWrittenIsWrittenAsTheInvalidPicture) {
    for (const auto& image : { std::shared_ptr<const TGraphic>(),
             std::make_shared<const TGraphic>("TFancyImage", "data") }) {
        TCustomRichView model;
        PrepareItemsOnly(model, kItemsBinary);
        TRVGraphicItemInfo& item = AddPicture(model, image);
        item.Alt = "a";
        item.Transparent = true; // not the stand-in's
        item.TransparentMode = 1;
        EXPECT_EQ(WriteView(model),
            VersionLine + "-3 4 0 0 2 0 0\r\npic\r\nTBitmap\r\nalt=a\r\n"
                + BodyLine(InvalidPicture()->Data(), true));
    }
}

TEST(RVFPicture, MetafilesKeepTheirBytesAndGetAnInchValue) {
    const std::string emf
        = Bytes("01 00 00 00 58 00 00 00 00 00 00 00 00 00 00 00 1F 00 00 00 0F 00 00 00")
        + std::string(16, '\0') + Bytes("20 45 4D 46") + std::string(44, '\0');
    const struct {
        const char* name;
        std::string stored;
        std::string read;
        QSize shown;
    } cases[] = {
        { "enhanced", emf, emf, QSize(32, 16) },
        { "placeable with Inch", PlaceableMetafile(1000), PlaceableMetafile(1000), QSize(96, 48) },
        { "placeable without Inch", PlaceableMetafile(0), PlaceableMetafile(1440), QSize(66, 33) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        PrepareItemsOnly(view, kItemsBinary);
        const TRVFReadStatus status
            = ReadView(view, VersionLine + "-3 3 0 0 2 0 0\r\np\r\nTMetafile\r\n" + BodyLine(c.stored, true));
        ASSERT_TRUE(status.Success) << status.Error;
        EXPECT_EQ(status.Warnings, 0);
        const auto& read = dynamic_cast<const TRVGraphicItemInfo&>(view.RVData.Item(0));
        EXPECT_EQ(testsupport::Hex(read.Image->Data()), testsupport::Hex(c.read));
        EXPECT_EQ(GraphicImage(*read.Image).size(), c.shown);
    }
}

TEST(RVFControl, RecordsFailTheLoadSinceNoControlClassIsRegistered) {
    const std::string component = "TPF0\x07TButton\x07"
                                  "Button1"
        + std::string(2, '\0');
    const struct {
        const char* name;
        std::string bytes;
        uint32_t options;
        bool ok;
        uint8_t warnings;
    } cases[] = {
        { "binary", VersionLine + "-5 3 0 0 2 0 0\r\nc\r\nTButton\r\n" + BodyLine(component, true), kItemsBinary,
            false, rvfwUnknownCtrls },
        { "binary ignored",
            VersionLine + "-5 4 0 0 2 0 0\r\nc\r\nTButton\r\nvisible=0\r\n" + BodyLine(component, true),
            kItemsBinary | rvfoIgnoreUnknownCtrls, true, rvfwUnknownCtrls },
        { "hex", VersionLine + "-5 3 0 0 0 0 0\r\nc\r\nTButton\r\n" + BodyLine(component, false),
            kItemsPlain | rvfoIgnoreUnknownCtrls, false, rvfwUnknownCtrls },
        { "bad hex", VersionLine + "-5 3 0 0 0 0 0\r\nc\r\nTButton\r\nXY\r\n", kItemsPlain, false, 0 },
        // Asked from the view by name; no view answers, so the item is dropped.
        { "without body", VersionLine + "-5 2 0 0 1 0 0\r\nc\r\nresizable=1\r\n", kItemsBinary, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        PrepareItemsOnly(view, c.options);
        const TRVFReadStatus status = ReadView(view, c.bytes);
        EXPECT_EQ(status.Success, c.ok) << status.Error;
        EXPECT_EQ(status.Warnings, c.warnings);
        EXPECT_EQ(view.RVData.ItemCount(), 0);
    }
}
