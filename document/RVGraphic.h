#pragma once

#include "document/Persistent.h"

#include <memory>
#include <string>

namespace plat {
class MemoryStream;
}

// A picture of one of the document's graphic classes, kept as the bytes it was stored
// with, so that it is written back unchanged.
class TGraphic {
public:
    TGraphic(std::string className, std::string data)
        : className_(std::move(className))
        , data_(std::move(data)) { }

    const std::string& ClassName() const { return className_; }
    const std::string& Data() const { return data_; }
    bool operator==(const TGraphic& o) const {
        return className_ == o.className_ && data_ == o.data_;
    }

private:
    std::string className_;
    std::string data_;
};

// A graphic as a block of its own: a 32-bit length and the class name, then a 32-bit
// length and the graphic's data. Reading gives none for an empty block or a class that is
// not a picture class (the block is consumed either way).
void WriteNamedGraphic(plat::MemoryStream& stream, const TGraphic& graphic);
std::shared_ptr<const TGraphic> ReadNamedGraphic(plat::MemoryStream& stream);

// A picture property: writes its graphic as the block property "Data" (the class name as a
// short string, then the graphic's own data).
class TPicture : public TPersistent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    void DeclareCustomProperties(TFiler& filer) override;

    bool SameGraphic(const TPicture& o) const {
        return Graphic == o.Graphic || (Graphic && o.Graphic && *Graphic == *o.Graphic);
    }

    std::shared_ptr<const TGraphic> Graphic;
};
