#pragma once

#include "launcher/UpdateManifest.h"

#include <array>
#include <string>
#include <vector>

// The publisher's side of the package scheme: key pairs, and signed packages made from a
// folder of files.
using TSecretKey = std::array<unsigned char, 64>;

struct TUpdateKeyPair {
    std::string PublicHex; // what goes into "PUBLIC_KEYS"
    TSecretKey Secret {};
};

TUpdateKeyPair MakeUpdateKeyPair();
// The 64-byte detached Ed25519 signature of the text.
std::string SignManifest(const std::string& text, const TSecretKey& secret);

// One file of a package: its path in the program folder and where its bytes are now.
struct TPackageSource {
    std::string Path;
    std::string SourceFile;
    int Mode = 0644;
};

// Every regular file below the folder, 755 when its owner may run it, else 644, in path
// order; false with the reason on a link, a special file or a path the installer refuses.
bool CollectPackageSources(
    const std::string& folder, std::vector<TPackageSource>& sources, std::string& problem);

// Writes the package: the manifest of the sources with their sizes and hashes, its
// signature, and every file deflated, as a new file at outPath.
bool WriteUpdatePackage(const std::string& outPath, const std::string& version,
    const std::vector<TPackageSource>& sources, const TSecretKey& secret, std::string& problem);
