#include "launcher/UpdateSettings.h"

#include "foundation/srcConfFile.h"
#include "platform/core/Hex.h"

#include <charconv>

namespace {

bool keyOfHex(std::string_view hex, TPublicKey& key) {
    if (hex.size() != 2 * key.size()) {
        return false;
    }
    for (size_t i = 0; i < key.size(); ++i) {
        const int hi = plat::HexValue(hex[2 * i]);
        const int lo = plat::HexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        key[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return true;
}

} // namespace

TUpdateSettings ParseUpdateSettings(std::string_view keys, std::string_view maxSize) {
    TUpdateSettings settings;
    size_t pos = 0;
    while (pos < keys.size()) {
        const size_t end = keys.find_first_of(", \t", pos);
        const std::string_view word = keys.substr(pos, end - pos);
        TPublicKey key {};
        if (!word.empty() && keyOfHex(word, key)) {
            settings.PublicKeys.push_back(key);
        }
        if (end == std::string_view::npos) {
            break;
        }
        pos = end + 1;
    }
    int64_t size = 0;
    const auto [ptr, ec] = std::from_chars(maxSize.data(), maxSize.data() + maxSize.size(), size);
    if (!maxSize.empty() && ec == std::errc() && ptr == maxSize.data() + maxSize.size()
        && size > 0) {
        settings.MaxPackageSize = size;
    }
    return settings;
}

TUpdateSettings LoadUpdateSettings(const std::string& configIniPath) {
    return ParseUpdateSettings(ReadIniValue(configIniPath, "UPDATE", "PUBLIC_KEYS").value_or(""),
        ReadIniValue(configIniPath, "UPDATE", "MAX_PACKAGE_SIZE").value_or(""));
}

std::string BytesToHex(const unsigned char* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}
