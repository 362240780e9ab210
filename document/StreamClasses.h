#pragma once

#include <memory>
#include <string_view>

class TComponent;

// A class that a document may name. The list is fixed: a document can make the system
// create only the classes it stores itself, never one registered at run time.
struct TStreamClass {
    std::string_view Name;
    bool IsGraphic;
    // Components only: a new instance; none for the picture classes.
    std::unique_ptr<TComponent> (*Create)();
};

// Without regard to letter case; raises "Class %s not found".
const TStreamClass& FindStreamClass(std::string_view name);
// A new component of the named class; raises "Class %s not found" when the class is
// unknown or is not a component class.
std::unique_ptr<TComponent> CreateStreamComponent(std::string_view name);
