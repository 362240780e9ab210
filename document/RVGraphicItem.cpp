// The records of pictures, hot pictures and controls: the item's name, the class name,
// the property lines and the body (a binary block or one hex line).
#include "document/FilerError.h"
#include "document/RVData.h"
#include "document/RVError.h"
#include "document/RVFHeader.h"
#include "document/RVFLines.h"
#include "document/RVFValues.h"
#include "document/RVGraphic.h"
#include "document/RVGraphicClasses.h"
#include "document/RVItem.h"
#include "document/Reader.h"
#include "document/RichView.h"
#include "document/StreamClasses.h"
#include "document/Writer.h"
#include "platform/core/MemoryStream.h"

namespace {

// Each name is looked up once, so reading compares a line's index as a number, and writing turns
// the same index back into its name.
const int kWidth = RVFIntPropIndex("width");
const int kHeight = RVFIntPropIndex("height");
const int kTransparent = RVFIntPropIndex("transparent");
const int kTMode = RVFIntPropIndex("tmode");
const int kTColor = RVFIntPropIndex("tcolor");
const int kMinHeightOnPage = RVFIntPropIndex("minheightonpage");
const int kResizable = RVFIntPropIndex("resizable");
const int kNoHtmlSize = RVFIntPropIndex("nohtmlsize");
const int kAInterval = RVFIntPropIndex("ainterval");
const int kVisible = RVFIntPropIndex("visible");
const int kAlt = RVFTextPropIndex("alt");
const int kFileName = RVFTextPropIndex("filename");

// Compared with the class a record names and with the class of a graphic being written; the
// transparency properties are read and written for this class only.
constexpr std::string_view kBitmapClass = "TBitmap";

std::string IntLine(int index, int32_t value) {
    return RVFIntPropLine(RVFIntPropName(index), value);
}

bool HasBody(const TRVFItemEnv& env, uint32_t bodyOption) {
    return (env.Options & bodyOption) != 0;
}

// Gives the header its save type and also steers WriteData. The two must agree, because the reader
// takes the last line as raw bytes or as hex by what the header says.
int BodySaveType(const TRVFItemEnv& env) {
    return (env.Options & rvfoSaveBinary) != 0 ? rvfsBinary : rvfsPlain;
}

void WriteData(plat::MemoryStream& stream, const TRVFItemEnv& env, const std::string& bytes) {
    if (BodySaveType(env) == rvfsBinary) {
        // The value returned here has to reach RVFEndBlock on the same stream once the bytes are
        // in.
        const int64_t placeholder = RVFBeginBlock(stream);
        stream.Write(bytes);
        RVFEndBlock(stream, placeholder);
    } else {
        RVFWriteHexLine(stream, bytes);
    }
}

} // namespace

// Builds the lines instead of writing them, so that the count and the text come from one place and
// cannot drift apart. Values at a new item's default are left out. The graphic is a parameter
// because WriteRvfRecord may put another one in place of Image.
std::vector<std::string> TRVGraphicItemInfo::PropLines(const TGraphic* graphic) const {
    std::vector<std::string> lines;
    // Pictures start out resizable, so only the cleared flag needs a line; controls start the
    // other way round and write the set flag.
    if (!Resizable) {
        lines.push_back(IntLine(kResizable, 0));
    }
    // Only positive values are listed: width 120, height 0 and minimum height -5 give one line,
    // the width.
    for (const auto& [index, value] :
        { std::pair { kWidth, ImageWidth }, std::pair { kHeight, ImageHeight },
            std::pair { kMinHeightOnPage, MinHeightOnPage } }) {
        if (value > 0) {
            lines.push_back(IntLine(index, value));
        }
    }
    if (NoHTMLImageSize) {
        lines.push_back(IntLine(kNoHtmlSize, 1));
    }
    if (Interval > 0) {
        lines.push_back(IntLine(kAInterval, Interval));
    }
    // The invalid picture is never transparent, whatever the picture it stands for was.
    if (Transparent && graphic != nullptr && graphic->ClassName() == kBitmapClass
        && graphic != InvalidPicture().get()) {
        // Mode 0 gives two lines, mode 1 adds the colour as a third. The number of lines therefore
        // depends on the graphic passed in, and must be counted for the one actually written.
        lines.push_back(IntLine(kTransparent, 1));
        lines.push_back(IntLine(kTMode, TransparentMode));
        if (TransparentMode == 1) {
            lines.push_back(IntLine(kTColor, TransparentColor));
        }
    }
    if (!ImageFileName.empty()) {
        lines.push_back(RVFTextPropLine(RVFTextPropName(kFileName), ImageFileName));
    }
    if (!Alt.empty()) {
        lines.push_back(RVFTextPropLine(RVFTextPropName(kAlt), Alt));
    }
    return lines;
}

// Has to match WriteRvfProps line for line, since the header is written first and carries the
// count; both pass the same Image to PropLines.
int TRVGraphicItemInfo::CountRvfProps() const {
    return TRVRectItemInfo::CountRvfProps() + static_cast<int>(PropLines(Image.get()).size());
}

void TRVGraphicItemInfo::WriteRvfProps(plat::MemoryStream& stream) const {
    TRVRectItemInfo::WriteRvfProps(stream);
    for (const std::string& line : PropLines(Image.get())) {
        RVFWriteLine(stream, line);
    }
}

// The transparency indices are taken only while readClass_ is the bitmap class, that is, between a
// record's class line and its data. At other times they go on to the base class like an unknown
// index.
bool TRVGraphicItemInfo::SetIntProp(int index, int32_t value) {
    const bool bitmap = readClass_ != nullptr && readClass_->Name == kBitmapClass;
    if (index == kResizable) {
        Resizable = value != 0;
    } else if (index == kWidth) {
        ImageWidth = value;
    } else if (index == kHeight) {
        ImageHeight = value;
    } else if (index == kMinHeightOnPage) {
        MinHeightOnPage = value;
    } else if (index == kNoHtmlSize) {
        NoHTMLImageSize = value != 0;
    } else if (index == kAInterval) {
        Interval = value;
    } else if (bitmap && index == kTransparent) {
        Transparent = value != 0;
    } else if (bitmap && index == kTMode) {
        // Only the low byte is kept, so 257 is stored as mode 1.
        TransparentMode = static_cast<uint8_t>(value & 0xFF);
    } else if (bitmap && index == kTColor) {
        TransparentColor = value;
    } else {
        return TRVRectItemInfo::SetIntProp(index, value);
    }
    return true;
}

bool TRVGraphicItemInfo::SetTextProp(int index, std::string_view value) {
    if (index == kAlt) {
        Alt = value;
    } else if (index == kFileName) {
        ImageFileName = value; // the view would be asked for it by name; none answers
    } else {
        return TRVRectItemInfo::SetTextProp(index, value);
    }
    return true;
}

bool TRVGraphicItemInfo::ReadRvfDataLine(
    std::string_view line, const TRVFItemEnv& env, int lineIndex) {
    const TRVFHeader& header = env.Record->Header;
    if (lineIndex == 0) {
        ItemText = line;
        // Forgets a class left by an earlier record, so that it cannot let bitmap properties
        // through here.
        readClass_ = nullptr;
        return true;
    }
    // Without a body the picture would be asked from the view by name; no view answers,
    // so the item stays without a graphic and is dropped.
    if (header.SaveType == rvfsNoBody) {
        return TRVRectItemInfo::ReadRvfDataLine(line, env, lineIndex);
    }
    if (lineIndex == 1) {
        readClass_ = FindGraphicClass(line);
        if (readClass_ == nullptr) {
            env.Record->Warnings |= rvfwUnknownPicFmt;
            // When unknown formats are ignored, reading goes on with no class: the remaining lines
            // are still consumed, Image is left unset, and IsValidAfterReading turns the item
            // down.
            if ((env.Options & rvfoIgnoreUnknownPicFmt) == 0) {
                return false;
            }
        }
    } else if (lineIndex + 1 < header.LineCount) {
        if (!TRVRectItemInfo::ReadRvfDataLine(line, env, lineIndex)) {
            return false;
        }
    } else {
        // Decoded even when the class is unknown, so a bad hex line fails the read in that case
        // too.
        std::optional<std::string> bytes = env.Record->BodyBytes(line);
        if (!bytes) {
            return false;
        }
        if (readClass_ != nullptr) {
            Image = LoadGraphic(*readClass_, std::move(*bytes));
            if (!Image) {
                // The stand-in brings its own transparency: none.
                Image = InvalidPicture();
                Transparent = false;
                TransparentMode = 0;
                TransparentColor = 0;
                // Undecodable picture data is only a warning. The size, the texts and the other
                // properties already read stay with the item.
                env.Record->Warnings |= rvfwInvalidPicture;
            }
        }
        readClass_ = nullptr;
        return true;
    }
    // Reached after the class line and after each property line, but not after the data, as the
    // line before the last one has to announce a binary block.
    env.Record->BlockFollows(lineIndex);
    return true;
}

void TRVGraphicItemInfo::WriteRvfRecord(
    plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara, int32_t paraNo) const {
    // Without a body the record is the name and the properties, hence the count plus one. No class
    // line is written.
    if (!HasBody(env, rvfoSavePicturesBody)) {
        RVFWriteItemHeader(
            stream, *this, env, CountRvfProps() + 1, rvfsNoBody, continuePara, paraNo);
        RVFWriteLine(stream, ItemText);
        WriteRvfProps(stream);
        return;
    }
    // The class name, properties and data go to a side stream first, so that a picture
    // that cannot be written leaves no half record: the invalid picture takes its place,
    // and the line count always matches the lines written.
    auto body = [&](plat::MemoryStream& out, const TGraphic* graphic) {
        // A missing Image ends up here as well, and the exception sends it to the same fallback as
        // a picture whose data cannot be produced.
        const TGraphicClass* cls = graphic ? FindGraphicClass(graphic->ClassName()) : nullptr;
        if (cls == nullptr) {
            throw ERichViewError("A picture of no graphic class cannot be written");
        }
        RVFWriteLine(out, std::string(cls->Name));
        TRVRectItemInfo::WriteRvfProps(out);
        // Uses the graphic being written, not Image: a transparent bitmap in mode 1 has three
        // lines that the invalid picture lacks, so the returned count differs between the two.
        const std::vector<std::string> lines = PropLines(graphic);
        for (const std::string& line : lines) {
            RVFWriteLine(out, line);
        }
        WriteData(out, env, graphic->Data());
        return TRVRectItemInfo::CountRvfProps() + static_cast<int>(lines.size());
    };
    plat::MemoryStream content;
    int props = 0;
    try {
        props = body(content, Image.get());
    } catch (const std::exception&) {
        // The failed attempt may already have written its class name and properties, which must go
        // before the second one starts.
        content.Clear();
        props = body(content, InvalidPicture().get());
    }
    // The three extra lines are the name, the class and the data, so two properties give a
    // LineCount of 5. If the fallback throws too, nothing has reached the stream yet.
    RVFWriteItemHeader(stream, *this, env, props + 3, BodySaveType(env), continuePara, paraNo);
    RVFWriteLine(stream, ItemText);
    stream.Write(content.Bytes());
}

// Each term repeats a condition of WriteRvfProps and must change together with it. A hidden,
// resizable control with a minimum height of 20 adds three to the base count.
int TRVControlItemInfo::CountRvfProps() const {
    return TRVRectItemInfo::CountRvfProps() + (MinHeightOnPage > 0 ? 1 : 0) + (Resizable ? 1 : 0)
        + (Visible ? 0 : 1);
}

void TRVControlItemInfo::WriteRvfProps(plat::MemoryStream& stream) const {
    TRVRectItemInfo::WriteRvfProps(stream);
    if (MinHeightOnPage > 0) {
        RVFWriteLine(stream, IntLine(kMinHeightOnPage, MinHeightOnPage));
    }
    if (Resizable) {
        RVFWriteLine(stream, IntLine(kResizable, 1));
    }
    if (!Visible) {
        RVFWriteLine(stream, IntLine(kVisible, 0));
    }
}

bool TRVControlItemInfo::SetIntProp(int index, int32_t value) {
    if (index == kMinHeightOnPage) {
        MinHeightOnPage = value;
    } else if (index == kResizable) {
        Resizable = value != 0;
    } else if (index == kVisible) {
        Visible = value != 0;
    } else {
        return TRVRectItemInfo::SetIntProp(index, value);
    }
    return true;
}

// Follows the same line layout as a picture record, but a class that cannot be created does not
// stop the read; the data line decides.
bool TRVControlItemInfo::ReadRvfDataLine(
    std::string_view line, const TRVFItemEnv& env, int lineIndex) {
    const TRVFHeader& header = env.Record->Header;
    if (lineIndex == 0) {
        ItemText = line;
        return true;
    }
    // Without a body the control would be asked from the view; no view answers.
    if (header.SaveType == rvfsNoBody) {
        return TRVRectItemInfo::ReadRvfDataLine(line, env, lineIndex);
    }
    if (lineIndex == 1) {
        try {
            Control = CreateStreamComponent(line);
        } catch (const EFilerError&) {
            Control.reset(); // not a registered control class
        }
    } else if (lineIndex + 1 < header.LineCount) {
        if (!TRVRectItemInfo::ReadRvfDataLine(line, env, lineIndex)) {
            return false;
        }
    } else {
        // Kept for the handler below, where a failure in binary data goes on to the common check
        // and one in hex data does not.
        const bool binary = header.SaveType == rvfsBinary;
        const std::optional<std::string> bytes = env.Record->BodyBytes(line);
        if (!bytes) {
            return false;
        }
        try {
            TReader reader { std::string_view(*bytes) };
            // A control made from the class line is filled in place; otherwise the reader is left
            // to supply the root component itself.
            if (Control) {
                reader.GetRootComponent(Control.get());
            } else {
                Control = reader.GetRootComponent(nullptr);
            }
        } catch (const std::exception&) {
            Control.reset();
            if (!binary) {
                // Unreadable hex data fails the load even when unknown controls are ignored.
                env.Record->Warnings |= rvfwUnknownCtrls;
                return false;
            }
        }
        // Binary data that could not be read arrives here with the control cleared. Under the
        // ignore option the read goes on, and the item is later turned down by
        // IsValidAfterReading.
        if (!Control) {
            env.Record->Warnings |= rvfwUnknownCtrls;
            return (env.Options & rvfoIgnoreUnknownCtrls) != 0;
        }
        return true;
    }
    env.Record->BlockFollows(lineIndex);
    return true;
}

void TRVControlItemInfo::WriteRvfRecord(
    plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara, int32_t paraNo) const {
    if (!Control || !HasBody(env, rvfoSaveControlsBody)) {
        RVFWriteItemHeader(
            stream, *this, env, CountRvfProps() + 1, rvfsNoBody, continuePara, paraNo);
        RVFWriteLine(stream, ItemText);
        WriteRvfProps(stream);
        return;
    }
    // The control is streamed to memory before the header is written, so an exception from the
    // writer leaves no half record behind.
    plat::MemoryStream component;
    TWriter writer(component);
    writer.PutRootComponent(*Control);
    RVFWriteItemHeader(
        stream, *this, env, CountRvfProps() + 3, BodySaveType(env), continuePara, paraNo);
    RVFWriteLine(stream, ItemText);
    RVFWriteLine(stream, std::string(Control->ClassName()));
    WriteRvfProps(stream);
    WriteData(stream, env, component.Bytes());
}
