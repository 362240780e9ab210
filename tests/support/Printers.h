#pragma once

#include "platform/core/TextFile.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <iosfwd>
#include <string>
#include <type_traits>

// What a failing comparison says of its values: a text as its characters, a point or a
// rectangle as its numbers, a widget or other object by its class and name, and a text
// file's encoding and line end by name, not as bytes, numbers or addresses.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QPoint& point, std::ostream* os);
void PrintTo(const QSize& size, std::ostream* os);
void PrintTo(const QRect& rect, std::ostream* os);
void PrintObject(const QObject* object, std::ostream* os);

// A class of QObject's family; a class only declared where a comparison names a pointer to
// it (QCursor beside QGuiApplication) is none, as its pointer prints as an address.
template <class T>
concept QObjectClass = requires { sizeof(T); } && std::is_base_of_v<QObject, T>;

// Any pointer to an object of a QObject class, whichever class the comparison names.
template <QObjectClass T> void PrintTo(T* object, std::ostream* os) {
    PrintObject(object, os);
}

namespace testsupport {

// A key code as Qt names it ("Key_Return"), for traces of key tables.
std::string KeyName(int key);

} // namespace testsupport

namespace plat {

void PrintTo(TTextEncoding encoding, std::ostream* os);
void PrintTo(TLineEnd lineEnd, std::ostream* os);
void PrintTo(const TTextFileFormat& format, std::ostream* os);

} // namespace plat
