/*
 * Turns a request for a component by class name into EFilerError.
 */
#include "document/StreamClasses.h"

#include "document/FilerError.h"
#include "document/Persistent.h"

std::unique_ptr<TComponent> CreateStreamComponent(std::string_view name) {
    throw EFilerError(filermsg::ClassNotFound(name));
}
