#pragma once

#include <memory>
#include <string_view>

class TComponent;

// A new component of the named class. A document can make the system create only the
// classes it registers itself, and it registers no component class (tables and cells are
// read into wrappers given by their item; no control classes): this always raises
// "Class %s not found". The picture classes a document may name are in RVGraphicClasses.h.
std::unique_ptr<TComponent> CreateStreamComponent(std::string_view name);
