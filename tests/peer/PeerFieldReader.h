/*
 * Walks a parsed record one field at a time in a fixed order and decodes whole requests with it.
 * The typed readers go through next(), which checks kind and tag and moves the cursor on. The
 * first misfit sets a flag that is not cleared, so later reads give zero or empty values and a
 * caller may read to the end and ask ok() once. DecodeRequest ties this together: it checks the
 * command pair, parses the parameters, runs the caller's read function and drops the result unless
 * the record was used up exactly.
 */
#pragma once

#include "tests/peer/PeerCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace peer {

enum : uint8_t {
    tChar = 1,
    tByte = 2,
    tWord = 3,
    tInteger = 4,
    tBool = 5,
    tShort = 6,
    tLong = 8,
    tDateTime = 12,
    tDate = 13,
    tRecord = 17,
};

// Reads a record's fields one after the other; any field out of place spoils the read.
class FieldReader {
public:
    // Keeps a reference, not a copy: the vector must outlive the reader.
    explicit FieldReader(const std::vector<Field>& fields)
        : fields_(fields) { }

    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == fields_.size(); }
    void fail() { ok_ = false; }

    // Without a name the field must be untagged; with one it must carry exactly that name. A
    // spoiled read gives 0, which looks like a sent 0 until ok() is asked.
    int32_t integer(std::string_view name = {}) {
        const Field* f = next(tInteger, name);
        return f ? static_cast<int32_t>(f->AsInt()) : 0;
    }
    uint16_t word(std::string_view name = {}) {
        const Field* f = next(tWord, name);
        return f ? static_cast<uint16_t>(f->AsInt()) : 0;
    }
    char character(std::string_view name = {}) {
        const Field* f = next(tChar, name);
        return f && !f->value.empty() ? f->value[0] : '\0';
    }
    uint8_t byte(std::string_view name = {}) {
        const Field* f = next(tByte, name);
        return f ? static_cast<uint8_t>(f->AsInt()) : 0;
    }
    bool boolean(std::string_view name = {}) {
        const Field* f = next(tBool, name);
        return f && f->AsInt() != 0;
    }
    std::string shortText(std::string_view name = {}) {
        const Field* f = next(tShort, name);
        return f ? f->AsText() : std::string();
    }
    std::string longText(std::string_view name = {}) {
        const Field* f = next(tLong, name);
        return f ? f->AsText() : std::string();
    }
    // A date-time or a date: the value bytes as they stand.
    std::string date(std::string_view name = {}) {
        // Peeks at the field under the cursor to choose which of the two kinds to ask for; next()
        // then does the checking, at the end of the record too.
        const Field* f = ok_ && at_ < fields_.size() ? &fields_[at_] : nullptr;
        const Field* got = next(f && f->type == tDate ? tDate : tDateTime, name);
        return got ? got->value : std::string();
    }
    std::string record(std::string_view name = {}) {
        const Field* f = next(tRecord, name);
        return f ? f->AsRecord() : std::string();
    }
    // A count that the rest of the record can hold at all: each entry has a field or more.
    int32_t count(std::string_view name = "CNT") {
        const int32_t n = integer(name);
        // The cursor is already past the count itself. With 8 fields and the count as the third, 5
        // are left, so a count of 6 fails before a caller loops on it.
        if (n < 0 || static_cast<size_t>(n) > fields_.size() - at_) {
            ok_ = false;
        }
        return ok_ ? n : 0;
    }

private:
    const Field* next(uint8_t type, std::string_view name) {
        if (!ok_ || at_ >= fields_.size()) {
            ok_ = false;
            return nullptr;
        }
        const Field& f = fields_[at_++];
        const bool tagOk = name.empty() ? f.tagKind == 0 : (f.tagKind == 1 && f.name == name);
        if (f.type != type || !tagOk) {
            ok_ = false;
            return nullptr;
        }
        return &f;
    }

    const std::vector<Field>& fields_;
    size_t at_ = 0;
    bool ok_ = true;
};

// The request's parameters read by read(FieldReader&), which must take every field.
template <class T, class Read>
std::optional<T> DecodeRequest(const Packet& request, uint16_t main, uint16_t sub, Read read) {
    if (request.mainCmd != main || request.subCmd != sub || !request.params) {
        return std::nullopt;
    }
    const auto fields = ParseRecord(*request.params);
    if (!fields) {
        return std::nullopt;
    }
    FieldReader r(*fields);
    T value = read(r);
    // Fields left over fail the request just as missing ones do.
    if (!r.ok() || !r.atEnd()) {
        return std::nullopt;
    }
    return value;
}

} // namespace peer
