#include "tests/peer/PeerCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <ctime>

namespace peer {

namespace {

uint64_t readLE(std::string_view bytes, size_t at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) {
        v |= uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return v;
}

void writeLE(std::string& out, uint64_t v, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// Width of the value of a field of this type starting at `at`; nothing when it runs past the
// end. The widths follow the record format's table, reserved kinds included.
std::optional<size_t> valueWidth(uint8_t type, std::string_view b, size_t at) {
    const size_t left = b.size() - at;
    auto lengthPrefixed = [&](size_t prefix, bool isSigned) -> std::optional<size_t> {
        if (left < prefix) {
            return std::nullopt;
        }
        int64_t n = static_cast<int64_t>(readLE(b, at, prefix));
        if (isSigned && prefix == 4) {
            n = static_cast<int32_t>(n);
        }
        if (n < 0 || static_cast<uint64_t>(n) > left - prefix) {
            return std::nullopt;
        }
        return prefix + static_cast<size_t>(n);
    };
    auto shortStrings = [&](size_t prefix, bool isSigned) -> std::optional<size_t> {
        if (left < prefix) {
            return std::nullopt;
        }
        int64_t count = static_cast<int64_t>(readLE(b, at, prefix));
        if (isSigned) {
            count = static_cast<int32_t>(count);
        }
        if (count < 0) {
            return std::nullopt;
        }
        size_t p = prefix;
        for (int64_t i = 0; i < count; ++i) {
            if (p >= left) {
                return std::nullopt;
            }
            p += 1 + static_cast<unsigned char>(b[at + p]);
            if (p > left) {
                return std::nullopt;
            }
        }
        return p;
    };
    auto fixed = [&](size_t n) -> std::optional<size_t> {
        return n <= left ? std::optional<size_t>(n) : std::nullopt;
    };
    switch (type) {
    case 1:
    case 2:
    case 5:
        return fixed(1);
    case 3:
        return fixed(2);
    case 4:
        return fixed(4);
    case 6:
    case 7:
    case 12:
    case 13:
    case 14:
        return lengthPrefixed(1, false);
    case 8:
    case 16:
    case 17:
        return lengthPrefixed(4, true);
    case 9:
        return lengthPrefixed(2, false);
    case 10:
        return shortStrings(4, true);
    case 11:
        return shortStrings(2, false);
    case 15:
        return fixed(10);
    case 18:
        return fixed(16);
    default:
        return fixed(0);
    }
}

} // namespace

uint32_t CheckOf(uint32_t magic, int64_t length) {
    return static_cast<uint32_t>(static_cast<int64_t>(uint64_t(magic) + uint64_t(length)) % 1024);
}

std::string EncodeHeader(const FrameHeader& h) {
    std::string out;
    writeLE(out, h.magic, 4);
    writeLE(out, 0, 4);
    writeLE(out, static_cast<uint64_t>(h.length), 8);
    writeLE(out, h.check, 4);
    out.push_back(static_cast<char>(h.content));
    out.push_back(static_cast<char>(h.compressed));
    writeLE(out, 0, 2);
    return out;
}

std::optional<FrameHeader> DecodeHeader(std::string_view b) {
    if (b.size() < HeaderSize) {
        return std::nullopt;
    }
    FrameHeader h;
    h.magic = static_cast<uint32_t>(readLE(b, 0, 4));
    h.length = static_cast<int64_t>(readLE(b, 8, 8));
    h.check = static_cast<uint32_t>(readLE(b, 16, 4));
    h.content = static_cast<uint8_t>(b[20]);
    h.compressed = static_cast<uint8_t>(b[21]);
    return h;
}

std::string EncodeFrame(std::string_view body, uint8_t content, bool compress) {
    const std::string wire = compress ? Deflate(body) : std::string(body);
    FrameHeader h;
    h.length = static_cast<int64_t>(wire.size());
    h.check = CheckOf(Magic, h.length);
    h.content = content;
    h.compressed = compress ? 1 : 0;
    return EncodeHeader(h) + wire;
}

std::string Deflate(std::string_view bytes) {
    // Setting up a compressor costs more than a small reply: each thread keeps its own.
    struct Deflater {
        Deflater() { ok = deflateInit(&z, 1) == Z_OK; }
        ~Deflater() { deflateEnd(&z); }
        z_stream z {};
        bool ok = false;
    };
    thread_local Deflater d;
    std::string out(compressBound(static_cast<uLong>(bytes.size())), '\0');
    if (!d.ok || deflateReset(&d.z) != Z_OK) {
        return {};
    }
    d.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    d.z.avail_in = static_cast<uInt>(bytes.size());
    d.z.next_out = reinterpret_cast<Bytef*>(out.data());
    d.z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&d.z, Z_FINISH) != Z_STREAM_END) {
        return {};
    }
    out.resize(d.z.total_out);
    return out;
}

std::optional<std::string> Inflate(std::string_view bytes, size_t limit) {
    z_stream z {};
    if (inflateInit(&z) != Z_OK) {
        return std::nullopt;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char piece[16384];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        r = inflate(&z, Z_NO_FLUSH);
        out.append(piece, sizeof piece - z.avail_out);
        if (out.size() > limit) {
            r = Z_BUF_ERROR; // a small frame of zeros must not take the peer's memory
        }
    }
    inflateEnd(&z);
    if (r != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

int64_t Field::AsInt() const {
    switch (type) {
    case 2:
    case 5:
        return static_cast<uint8_t>(value[0]);
    case 3:
        return static_cast<uint16_t>(readLE(value, 0, 2));
    case 4:
        return static_cast<int32_t>(readLE(value, 0, 4));
    default:
        return 0;
    }
}

std::string Field::AsText() const {
    if (type == 8) {
        return value.substr(4);
    }
    return value.empty() ? std::string() : value.substr(1);
}

std::string Field::AsRecord() const {
    return value.size() >= 4 ? value.substr(4) : std::string();
}

std::optional<std::vector<Field>> ParseRecord(std::string_view b) {
    std::vector<Field> fields;
    size_t at = 0;
    while (at < b.size()) {
        Field f;
        const auto head = static_cast<uint8_t>(b[at++]);
        f.type = head & 0x1F;
        f.tagKind = head >> 5;
        if (f.tagKind > 3) {
            f.tagKind = 0;
        }
        if (f.tagKind == 1) {
            if (at >= b.size() || at + 1 + static_cast<unsigned char>(b[at]) > b.size()) {
                return std::nullopt;
            }
            const size_t n = static_cast<unsigned char>(b[at]);
            f.name = std::string(b.substr(at + 1, n));
            at += 1 + n;
        } else if (f.tagKind == 2 || f.tagKind == 3) {
            const size_t width = f.tagKind == 2 ? 1 : 2;
            if (at + width > b.size()) {
                return std::nullopt;
            }
            f.id = static_cast<int>(readLE(b, at, width));
            at += width;
        }
        const auto width = valueWidth(f.type, b, at);
        if (!width) {
            return std::nullopt;
        }
        f.value = std::string(b.substr(at, *width));
        at += *width;
        fields.push_back(std::move(f));
    }
    return fields;
}

const Field* FindNamed(const std::vector<Field>& fields, std::string_view name) {
    for (const Field& f : fields) {
        if (f.tagKind == 1 && f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

int64_t NamedValue(const std::vector<Field>& fields, std::string_view name, int64_t def) {
    const Field* f = FindNamed(fields, name);
    return f ? f->AsInt() : def;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void RecordWriter::head(uint8_t type, std::string_view name) {
    if (name.empty()) {
        bytes_.push_back(static_cast<char>(type));
        return;
    }
    bytes_.push_back(static_cast<char>(type | 0x20));
    bytes_.push_back(static_cast<char>(name.size()));
    bytes_.append(name);
}

RecordWriter& RecordWriter::Byte(uint8_t v, std::string_view name) {
    head(2, name);
    writeLE(bytes_, v, 1);
    return *this;
}

RecordWriter& RecordWriter::Word(uint16_t v, std::string_view name) {
    head(3, name);
    writeLE(bytes_, v, 2);
    return *this;
}

RecordWriter& RecordWriter::Integer(int32_t v, std::string_view name) {
    head(4, name);
    writeLE(bytes_, static_cast<uint32_t>(v), 4);
    return *this;
}

RecordWriter& RecordWriter::Bool(bool v, std::string_view name) {
    head(5, name);
    writeLE(bytes_, v ? 1 : 0, 1);
    return *this;
}

RecordWriter& RecordWriter::Short(std::string_view text, std::string_view name) {
    head(6, name);
    bytes_.push_back(static_cast<char>(text.size()));
    bytes_.append(text);
    return *this;
}

RecordWriter& RecordWriter::Encoded(std::string_view wireText, std::string_view name) {
    head(7, name);
    bytes_.push_back(static_cast<char>(wireText.size()));
    bytes_.append(wireText);
    return *this;
}

RecordWriter& RecordWriter::Long(std::string_view text, std::string_view name) {
    head(8, name);
    writeLE(bytes_, text.size(), 4);
    bytes_.append(text);
    return *this;
}

RecordWriter& RecordWriter::DateTime(std::string_view digits, std::string_view name) {
    head(12, name);
    bytes_.push_back(static_cast<char>(digits.size()));
    bytes_.append(digits);
    return *this;
}

RecordWriter& RecordWriter::Record(std::string_view bytes, std::string_view name) {
    head(17, name);
    writeLE(bytes_, bytes.size(), 4);
    bytes_.append(bytes);
    return *this;
}

std::string EncodePacket(const Packet& p) {
    RecordWriter w;
    w.Word(p.mainCmd)
        .Word(p.subCmd)
        .Byte(static_cast<uint8_t>(p.status))
        .Integer(p.userNo)
        .Encoded(p.userId)
        .Integer(p.sessionA)
        .Integer(p.sessionB);
    if (p.params) {
        w.Record(*p.params, "Param");
    }
    return w.Bytes();
}

std::string NowDigits() {
    return DigitsAt(std::time(nullptr));
}

std::string DigitsAt(std::time_t moment) {
    std::tm local {};
    localtime_r(&moment, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

std::optional<Packet> DecodePacket(std::string_view body) {
    const auto fields = ParseRecord(body);
    static constexpr uint8_t order[] = { 3, 3, 2, 4, 7, 4, 4 };
    if (!fields || fields->size() < std::size(order)) {
        return std::nullopt;
    }
    for (size_t i = 0; i < std::size(order); ++i) {
        if ((*fields)[i].type != order[i] || (*fields)[i].tagKind != 0) {
            return std::nullopt;
        }
    }
    const auto& f = *fields;
    Packet p;
    p.mainCmd = static_cast<uint16_t>(f[0].AsInt());
    p.subCmd = static_cast<uint16_t>(f[1].AsInt());
    p.status = static_cast<int8_t>(f[2].AsInt());
    p.userNo = static_cast<int32_t>(f[3].AsInt());
    p.userId = f[4].AsText();
    p.sessionA = static_cast<int32_t>(f[5].AsInt());
    p.sessionB = static_cast<int32_t>(f[6].AsInt());
    if (const Field* param = FindNamed(f, "Param"); param && param->type == 17) {
        p.params = param->AsRecord();
    }
    return p;
}

Packet ReplyPacket(
    uint16_t mainCmd, uint16_t subCmd, int8_t status, std::optional<std::string> params) {
    Packet p;
    p.mainCmd = mainCmd;
    p.subCmd = subCmd;
    p.status = status;
    p.params = std::move(params);
    return p;
}

Packet ReplyTo(const Packet& request, int8_t status, std::optional<std::string> params) {
    Packet p = ReplyPacket(request.mainCmd, request.subCmd, status, std::move(params));
    p.userNo = request.userNo;
    p.userId = request.userId;
    return p;
}

} // namespace peer
