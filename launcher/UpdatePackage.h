#pragma once

#include "launcher/CheckedMembers.h"
#include "launcher/UpdateManifest.h"
#include "launcher/UpdateSettings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct zip;

// An update package read through a descriptor we hold, never reopened by name, so what is
// checked is what is installed.
class TUpdateArchive {
public:
    // Nothing, with the reason, when the bytes are no zip archive libzip can read.
    static std::unique_ptr<TUpdateArchive> Open(int fd, std::string& problem);
    ~TUpdateArchive();
    TUpdateArchive(const TUpdateArchive&) = delete;
    TUpdateArchive& operator=(const TUpdateArchive&) = delete;

    // What the central directory says of one member.
    struct Member {
        std::string Name; // as stored
        int64_t Size = 0; // inflated
        bool Encrypted = false;
        bool StoredOrDeflated = false;
        bool PlainFile = false; // no folder, link, device, pipe or socket
    };

    int64_t Count() const;
    // False for an index out of range or a member libzip cannot describe.
    bool Describe(int64_t index, Member& member) const;
    // Streams the member's inflated bytes to the sink, which may stop the read by returning
    // false. False with the reason when the member cannot be read whole, yields more than
    // limit bytes, or the sink stopped.
    bool Read(int64_t index, int64_t limit, const std::function<bool(const char*, size_t)>& sink,
        std::string& problem) const;

private:
    explicit TUpdateArchive(struct zip* archive)
        : archive_(archive) { }
    struct zip* archive_;
};

// A package that passed the check: its manifest and, per entry in its order, the member's
// checked bytes.
struct TPackageCheck {
    bool Ok = false;
    std::string Problem;
    TUpdateManifest Manifest;
    std::shared_ptr<TCheckedMembers> Members;
};

// Everything that must hold before a byte of the package reaches the program folder: the
// manifest signed by one of the keys, its version exactly the one the server named, the
// members exactly the manifest's files (besides the manifest and its signature: none extra,
// missing or twice), each a plain unencrypted file of the listed size and SHA-256. The
// check stops (not Ok) as soon as cancel is set. Each member is inflated once, into a file
// kept unnamed in keepIn (the program folder; empty: the temporary folder) for the install.
TPackageCheck CheckUpdatePackage(int fd, const std::vector<TPublicKey>& keys,
    const std::string& version, const std::atomic<bool>* cancel = nullptr,
    const std::string& keepIn = {});

// The SHA-256 of bytes streamed in pieces, as 64 lower-case hex digits.
class TSha256 {
public:
    TSha256();
    ~TSha256();
    void Add(const char* data, size_t size);
    std::string HexDigest();

private:
    struct State;
    std::unique_ptr<State> state_;
};
