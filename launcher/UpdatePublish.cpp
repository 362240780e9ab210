#include "launcher/UpdatePublish.h"

#include "launcher/UpdatePackage.h"
#include "launcher/UpdateSettings.h"

#include <sodium.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

void needSodium() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot start");
    }
}

bool hashFile(const std::string& path, TUpdateEntry& entry) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    TSha256 hash;
    std::vector<char> buffer(1 << 16);
    entry.Size = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto n = static_cast<size_t>(in.gcount());
        hash.Add(buffer.data(), n);
        entry.Size += static_cast<int64_t>(n);
    }
    entry.Sha256 = hash.HexDigest();
    return in.eof();
}

bool addMember(zip_t* archive, const std::string& name, zip_source_t* source, int mode) {
    if (source == nullptr) {
        return false;
    }
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    return zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
               ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(S_IFREG | mode) << 16)
        == 0;
}

} // namespace

TUpdateKeyPair MakeUpdateKeyPair() {
    needSodium();
    TUpdateKeyPair pair;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    crypto_sign_keypair(pk, pair.Secret.data());
    pair.PublicHex = BytesToHex(pk, sizeof pk);
    return pair;
}

std::string SignManifest(const std::string& text, const TSecretKey& secret) {
    needSodium();
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
        reinterpret_cast<const unsigned char*>(text.data()), text.size(), secret.data());
    return signature;
}

bool CollectPackageSources(
    const std::string& folder, std::vector<TPackageSource>& sources, std::string& problem) {
    sources.clear();
    std::error_code ec;
    const fs::path base(folder);
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (fs::is_directory(st)) {
            continue;
        }
        const std::string rel = it->path().lexically_relative(base).generic_string();
        if (!fs::is_regular_file(st)) {
            problem = "not a plain file: " + rel;
            return false;
        }
        if (const std::string why = MemberPathProblem(rel); !why.empty()) {
            problem = why + ": " + rel;
            return false;
        }
        const bool runnable = (st.permissions() & fs::perms::owner_exec) != fs::perms::none;
        sources.push_back({ rel, it->path().string(), runnable ? 0755 : 0644 });
    }
    if (ec) {
        problem = "cannot list " + folder + ": " + ec.message();
        return false;
    }
    std::sort(sources.begin(), sources.end(),
        [](const TPackageSource& a, const TPackageSource& b) { return a.Path < b.Path; });
    return true;
}

bool WriteUpdatePackage(const std::string& outPath, const std::string& version,
    const std::vector<TPackageSource>& sources, const TSecretKey& secret, std::string& problem) {
    TUpdateManifest manifest;
    manifest.Version = version;
    for (const TPackageSource& s : sources) {
        TUpdateEntry entry;
        entry.Path = s.Path;
        entry.Mode = s.Mode;
        if (!hashFile(s.SourceFile, entry)) {
            problem = "cannot read " + s.SourceFile;
            return false;
        }
        manifest.Entries.push_back(std::move(entry));
    }
    const std::string text = FormatUpdateManifest(manifest);
    std::string check;
    if (!ParseUpdateManifest(text, check)) {
        problem = check;
        return false;
    }
    const std::string signature = SignManifest(text, secret);

    int error = 0;
    zip_t* archive = zip_open(outPath.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (archive == nullptr) {
        problem = "cannot create " + outPath;
        return false;
    }
    // The buffers must live until zip_close has written them.
    bool ok = addMember(archive, ManifestMemberName,
                  zip_source_buffer(archive, text.data(), text.size(), 0), 0644)
        && addMember(archive, SignatureMemberName,
            zip_source_buffer(archive, signature.data(), signature.size(), 0), 0644);
    for (const TPackageSource& s : sources) {
        ok = ok
            && addMember(
                archive, s.Path, zip_source_file(archive, s.SourceFile.c_str(), 0, -1), s.Mode);
    }
    if (!ok) {
        problem = std::string("cannot add a member: ") + zip_strerror(archive);
        zip_discard(archive);
        return false;
    }
    if (zip_close(archive) != 0) {
        problem = std::string("cannot write ") + outPath + ": " + zip_strerror(archive);
        zip_discard(archive);
        return false;
    }
    return true;
}
