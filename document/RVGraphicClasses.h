#pragma once

#include <QImage>

#include <memory>
#include <string>
#include <string_view>

class TGraphic;

// The graphic classes a picture record may name. The list is fixed: the bitmap, icon,
// metafile and JPEG classes of the rich-text units and the GIF and PNG classes the client
// registers at start.
struct TGraphicClass {
    std::string_view Name;
    // The image format that decodes the class's stream form; empty for metafiles, which
    // are kept and shown as a placeholder.
    const char* Format;
};

// Without regard to letter case; none for a class that is not registered.
const TGraphicClass* FindGraphicClass(std::string_view name);

// A graphic of the class from its stream form (the file's bytes), checked by decoding it;
// none when the data does not decode. A picture larger than decoding here allows is kept
// unchecked: its bytes may be whole, and they are written back as they came. A placeable metafile without an Inch value gets
// 1440, as the format defines for such files.
std::shared_ptr<const TGraphic> LoadGraphic(const TGraphicClass& cls, std::string data);

// The picture as it is shown: the decoded image, or for a metafile or a picture beyond the
// caps a plain placeholder of its size; a null image when the data does not decode. Decoding is capped in memory and
// pixels, since pictures come from other users' documents.
QImage GraphicImage(const TGraphic& graphic);

// The style sheet's picture shown and written in place of one that cannot be read or
// written: a small bitmap.
std::shared_ptr<const TGraphic> InvalidPicture();
