// The update package's readers on hostile bytes: the first byte picks the manifest text or
// the whole package check (a zip), the rest is the input.
#include "launcher/UpdateManifest.h"
#include "launcher/UpdatePackage.h"

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        std::string problem;
        if (const auto manifest = ParseUpdateManifest(input, problem)) {
            // What was read writes back as the same text.
            if (FormatUpdateManifest(*manifest) != input) {
                __builtin_trap();
            }
        }
        return 0;
    }
    static const std::vector<TPublicKey> keys = [] {
        (void)sodium_init();
        unsigned char seed[crypto_sign_SEEDBYTES] = { 7 };
        unsigned char secret[crypto_sign_SECRETKEYBYTES];
        TPublicKey key {};
        crypto_sign_seed_keypair(key.data(), secret, seed);
        return std::vector<TPublicKey> { key };
    }();
    const int fd = memfd_create("package", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    if (::write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size())) {
        (void)CheckUpdatePackage(fd, keys, "v1.0.1");
    }
    ::close(fd);
    return 0;
}
