#pragma once

#include "launcher/UpdateInstall.h"
#include "launcher/UpdatePublish.h"
#include "launcher/UpdateSettings.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace launchertest {

// One member of a zip written by hand, so that a test can make any archive a hostile
// server could send: names twice, links, devices, encrypted flags, sizes that lie.
struct ZipMember {
    std::string Name;
    std::string Data;
    bool Deflate = true;
    uint32_t UnixMode = S_IFREG | 0644;
    int64_t DeclaredSize = -1; // the inflated size the headers claim; -1: the true one
    bool Encrypted = false;
};
std::string BuildZip(const std::vector<ZipMember>& members);

struct PackageFile {
    std::string Path;
    std::string Data;
    int Mode = 0644;
};

// A package as the publisher makes it, member by member, for a test to spoil.
struct Package {
    std::string Version = "v1.0.1";
    std::vector<PackageFile> Files;
    TUpdateKeyPair Key;

    std::string ManifestText() const;
    // UPDATE.MF, UPDATE.SIG (of ManifestText under Key), then the files.
    std::vector<ZipMember> Members() const;
};

TPublicKey PublicKeyOf(const TUpdateKeyPair& pair);

// A file holding the bytes, opened for reading; the descriptor is the caller's.
int DescriptorOf(const std::string& bytes);

// Every entry below the folder, links not followed: path, type, mode and content (a
// link's target), in order; two calls differ exactly when something changed.
std::string TreeState(const std::string& folder);

void WriteFile(const std::string& path, const std::string& bytes, int mode = 0644);
std::string ReadFile(const std::string& path);
int ModeOf(const std::string& path);

} // namespace launchertest
