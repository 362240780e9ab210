#pragma once

#include <cstdint>
#include <string_view>

// The four bytes that open a property stream.
constexpr std::string_view kFilerSignature = "TPF0";

// The one-byte tag that begins every value of the property stream.
enum TPropValueTag : uint8_t {
    pvEnd = 0,
    pvList = 1,
    pvInt8 = 2,
    pvInt16 = 3,
    pvInt32 = 4,
    pvExtended = 5,
    pvString = 6,
    pvIdent = 7,
    pvFalse = 8,
    pvTrue = 9,
    pvBytes = 10,
    pvSet = 11,
    pvLongString = 12,
    pvNil = 13,
    pvCollection = 14,
    pvSingle = 15,
    pvCurrency = 16,
    pvDate = 17,
    pvWideString = 18,
    pvInt64 = 19,
    pvUtf8String = 20,
    pvDouble = 21,
};
