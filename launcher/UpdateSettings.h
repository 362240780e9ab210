#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TPublicKey = std::array<unsigned char, 32>;

// What the installation trusts, from "[UPDATE]" of the program's "Conf/Config.ini":
//   PUBLIC_KEYS=<64 hex digits>[,<64 hex digits>...]   Ed25519 keys of the publisher
//   MAX_PACKAGE_SIZE=<bytes>                           largest package downloaded
// Without a usable key every package is refused.
struct TUpdateSettings {
    static constexpr int64_t DefaultMaxPackageSize = int64_t(1) << 30;
    std::vector<TPublicKey> PublicKeys;
    int64_t MaxPackageSize = DefaultMaxPackageSize;
};

// Keys separated by commas or blanks; a key that is not 64 hex digits is skipped, a size
// that is not a positive number keeps the default.
TUpdateSettings ParseUpdateSettings(std::string_view keys, std::string_view maxSize);
TUpdateSettings LoadUpdateSettings(const std::string& configIniPath);

// The bytes as lower-case hex digits.
std::string BytesToHex(const unsigned char* bytes, size_t size);
