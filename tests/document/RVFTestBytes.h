#pragma once

#include "document/RVFReader.h"
#include "document/RVFWriter.h"
#include "platform/core/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Record bytes written by hand in the tests, and a view's whole write and read.
namespace rvftest {

// The version record that opens a document.
inline const std::string VersionLine = "-8 1 3\r\n";

inline std::string Le32(uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return out;
}

inline std::string UpperHex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A data line as a record carries it: a binary block, or one hex line.
inline std::string BodyLine(std::string_view bytes, bool binary) {
    return binary ? Le32(static_cast<uint32_t>(bytes.size())) + std::string(bytes)
                  : UpperHex(bytes) + "\r\n";
}

inline std::string WriteView(const TCustomRichView& view) {
    plat::MemoryStream out;
    EXPECT_TRUE(view.WriteRvfStream(out));
    return out.Bytes();
}

inline TRVFReadStatus ReadView(TCustomRichView& view, const std::string& bytes) {
    plat::MemoryStream in(bytes);
    return view.ReadRvfStream(in);
}

// The model written, read back into a new view with the model's options, and that view
// written again (when the read succeeded).
struct TRoundTrip {
    std::string First;
    TRVFReadStatus Status;
    std::unique_ptr<TCustomRichView> Back = std::make_unique<TCustomRichView>();
    std::string Second;
};

inline TRoundTrip RoundTrip(const TCustomRichView& model) {
    TRoundTrip trip;
    trip.First = WriteView(model);
    trip.Back->RVFOptions = model.RVFOptions;
    trip.Status = ReadView(*trip.Back, trip.First);
    if (trip.Status.Success) {
        trip.Second = WriteView(*trip.Back);
    }
    return trip;
}

} // namespace rvftest
