/*
 * Writes Qt values and the text file enums to a stream as words a person can read in a failed
 * comparison. The overloads for Qt classes stand in the global namespace and those for the file
 * formats in plat, beside their types, because GoogleTest finds PrintTo by argument-dependent
 * lookup. The compound printers hand their parts on to the simpler ones.
 */
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

#include <QMetaEnum>

#include <ostream>

void PrintTo(const QString& text, std::ostream* os) {
    // As a quoted, escaped string, as GoogleTest prints a std::string.
    *os << testing::PrintToString(text.toStdString());
}

void PrintTo(const QPoint& point, std::ostream* os) {
    *os << "(" << point.x() << ", " << point.y() << ")";
}

void PrintTo(const QSize& size, std::ostream* os) {
    *os << size.width() << " x " << size.height();
}

void PrintTo(const QRect& rect, std::ostream* os) {
    *os << rect.width() << " x " << rect.height() << " at ";
    // QRect(3, 4, 10, 20) comes out as "10 x 20 at (3, 4)": the size first, then the corner
    // through the QPoint overload.
    PrintTo(rect.topLeft(), os);
}

void PrintObject(const QObject* object, std::ostream* os) {
    // Null is a valid value in a comparison, and metaObject() below needs an object.
    if (object == nullptr) {
        *os << "none";
        return;
    }
    *os << object->metaObject()->className();
    if (!object->objectName().isEmpty()) {
        *os << " " << testing::PrintToString(object->objectName().toStdString());
    }
}

namespace testsupport {

std::string KeyName(int key) {
    // valueToKey gives null for a code that is no enumerator, and a std::string must not be made
    // from null: code 1 becomes "key 0x1".
    const char* name = QMetaEnum::fromType<Qt::Key>().valueToKey(key);
    return name ? std::string(name) : "key 0x" + QString::number(key, 16).toStdString();
}

} // namespace testsupport

namespace plat {

void PrintTo(TTextEncoding encoding, std::ostream* os) {
    // A value outside the enumerators matches no case and is printed as its number after the
    // switch.
    switch (encoding) {
    case TTextEncoding::Utf8:
        *os << "UTF-8";
        return;
    case TTextEncoding::Utf8Bom:
        *os << "UTF-8 with BOM";
        return;
    case TTextEncoding::Utf16LeBom:
        *os << "UTF-16 LE with BOM";
        return;
    case TTextEncoding::Utf16BeBom:
        *os << "UTF-16 BE with BOM";
        return;
    case TTextEncoding::CodePage:
        *os << "code page";
        return;
    }
    *os << "encoding " << static_cast<int>(encoding);
}

void PrintTo(TLineEnd lineEnd, std::ostream* os) {
    switch (lineEnd) {
    case TLineEnd::Lf:
        *os << "LF";
        return;
    case TLineEnd::CrLf:
        *os << "CR LF";
        return;
    case TLineEnd::Cr:
        *os << "CR";
        return;
    }
    *os << "line end " << static_cast<int>(lineEnd);
}

void PrintTo(const TTextFileFormat& format, std::ostream* os) {
    PrintTo(format.Encoding, os);
    *os << ", ";
    PrintTo(format.LineEnd, os);
}

} // namespace plat
