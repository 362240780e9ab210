#include "launcher/UpdatePackage.h"

#include <sodium.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t ReadPiece = 1 << 16;

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

struct TSha256::State {
    crypto_hash_sha256_state sha;
};

TSha256::TSha256()
    : state_(std::make_unique<State>()) {
    crypto_hash_sha256_init(&state_->sha);
}
TSha256::~TSha256() = default;

void TSha256::Add(const char* data, size_t size) {
    crypto_hash_sha256_update(&state_->sha, reinterpret_cast<const unsigned char*>(data), size);
}

std::string TSha256::HexDigest() {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state_->sha, digest);
    return BytesToHex(digest, sizeof digest);
}

std::unique_ptr<TUpdateArchive> TUpdateArchive::Open(int fd, std::string& problem) {
    const int copy = ::dup(fd);
    FILE* file = copy < 0 ? nullptr : ::fdopen(copy, "rb");
    if (file == nullptr) {
        if (copy >= 0) {
            ::close(copy);
        }
        problem = "cannot read the package file";
        return nullptr;
    }
    zip_error_t error;
    zip_error_init(&error);
    // The source owns the FILE from here on, also when the open fails.
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
    if (source == nullptr) {
        std::fclose(file);
        problem = std::string("not a zip archive: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        zip_source_free(source);
        problem = std::string("not a zip archive: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        return nullptr;
    }
    zip_error_fini(&error);
    return std::unique_ptr<TUpdateArchive>(new TUpdateArchive(archive));
}

TUpdateArchive::~TUpdateArchive() {
    zip_discard(archive_);
}

int64_t TUpdateArchive::Count() const {
    return zip_get_num_entries(archive_, 0);
}

bool TUpdateArchive::Describe(int64_t index, Member& member) const {
    zip_stat_t st;
    zip_stat_init(&st);
    const auto at = static_cast<zip_uint64_t>(index);
    if (index < 0 || zip_stat_index(archive_, at, ZIP_FL_ENC_RAW, &st) != 0
        || (st.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD)) == 0) {
        return false;
    }
    member.Name = st.name;
    member.Size = static_cast<int64_t>(st.size);
    member.Encrypted
        = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE;
    member.StoredOrDeflated = st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_, at, 0, &system, &attributes) != 0) {
        return false;
    }
    bool plain = !member.Name.empty() && member.Name.back() != '/';
    if (system == ZIP_OPSYS_UNIX) {
        const mode_t type = (attributes >> 16) & S_IFMT;
        plain = plain && (type == 0 || type == S_IFREG);
    } else if (system == ZIP_OPSYS_DOS) {
        plain = plain && (attributes & 0x10) == 0; // the folder attribute
    }
    member.PlainFile = plain;
    return true;
}

bool TUpdateArchive::Read(int64_t index, int64_t limit,
    const std::function<bool(const char*, size_t)>& sink, std::string& problem) const {
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> owned(
        zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0), zip_fclose);
    zip_file_t* file = owned.get();
    if (file == nullptr) {
        problem = std::string("cannot read a member: ") + zip_strerror(archive_);
        return false;
    }
    std::unique_ptr<char[]> buffer(new char[ReadPiece]);
    int64_t total = 0;
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.get(), ReadPiece);
        if (n < 0) {
            problem = std::string("damaged member: ") + zip_file_strerror(file);
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        total += n;
        if (total > limit) {
            problem = "member larger than listed";
            ok = false;
            break;
        }
        if (!sink(buffer.get(), static_cast<size_t>(n))) {
            problem = "stopped";
            ok = false;
            break;
        }
    }
    return ok;
}

TPackageCheck CheckUpdatePackage(int fd, const std::vector<TPublicKey>& keys,
    const std::string& version, const std::atomic<bool>* cancel, const std::string& keepIn) {
    TPackageCheck check;
    auto fail = [&](std::string why) {
        check.Ok = false;
        check.Problem = std::move(why);
        return check;
    };
    if (!sodiumReady()) {
        return fail("no signature library");
    }
    if (keys.empty()) {
        return fail("no trusted key configured");
    }
    std::string problem;
    const auto archive = TUpdateArchive::Open(fd, problem);
    if (!archive) {
        return fail(problem);
    }
    auto cancelled = [&] { return cancel != nullptr && cancel->load(); };

    // Every member once, a plain file, stored or deflated, not encrypted.
    std::map<std::string, TUpdateArchive::Member> members;
    std::map<std::string, int64_t> indexOf;
    const int64_t count = archive->Count();
    for (int64_t i = 0; i < count; ++i) {
        TUpdateArchive::Member m;
        if (!archive->Describe(i, m)) {
            return fail("member the archive cannot describe");
        }
        if (!indexOf.emplace(m.Name, i).second) {
            return fail("member twice: " + m.Name);
        }
        if (!m.PlainFile) {
            return fail("member that is no plain file: " + m.Name);
        }
        if (m.Encrypted || !m.StoredOrDeflated) {
            return fail("encrypted or unknown compression: " + m.Name);
        }
        members.emplace(m.Name, std::move(m));
    }

    auto readWhole = [&](const char* name, size_t limit, std::string& bytes) {
        const auto it = indexOf.find(name);
        if (it == indexOf.end()) {
            problem = std::string("no ") + name;
            return false;
        }
        bytes.clear();
        return archive->Read(
            it->second, static_cast<int64_t>(limit),
            [&](const char* data, size_t size) {
                bytes.append(data, size);
                return true;
            },
            problem);
    };
    std::string manifestText;
    std::string signature;
    if (!readWhole(ManifestMemberName, MaxManifestBytes, manifestText)
        || !readWhole(SignatureMemberName, crypto_sign_BYTES, signature)) {
        return fail(problem);
    }
    if (signature.size() != crypto_sign_BYTES) {
        return fail("damaged signature");
    }
    bool signedByKey = false;
    for (const TPublicKey& key : keys) {
        if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                reinterpret_cast<const unsigned char*>(manifestText.data()), manifestText.size(),
                key.data())
            == 0) {
            signedByKey = true;
            break;
        }
    }
    if (!signedByKey) {
        return fail("the manifest is not signed by a trusted key");
    }
    auto manifest = ParseUpdateManifest(manifestText, problem);
    if (!manifest) {
        return fail(problem);
    }
    if (manifest->Version != version) {
        return fail("package version \"" + manifest->Version + "\" is not the server's \"" + version
            + "\"");
    }
    if (members.size() != manifest->Entries.size() + 2) {
        return fail("members other than the manifest's files");
    }
    std::error_code ec;
    auto kept = std::make_shared<TCheckedMembers>(
        keepIn.empty() ? std::filesystem::temp_directory_path(ec).string() : keepIn);
    for (const TUpdateEntry& entry : manifest->Entries) {
        const auto it = members.find(entry.Path);
        if (it == members.end()) {
            return fail("missing member: " + entry.Path);
        }
        if (it->second.Size != entry.Size) {
            return fail("member of another size: " + entry.Path);
        }
        if (!kept->Begin(entry.Size, problem)) {
            return fail(problem);
        }
        TSha256 hash;
        int64_t got = 0;
        std::string keepProblem;
        if (!archive->Read(
                indexOf[entry.Path], entry.Size,
                [&](const char* data, size_t size) {
                    hash.Add(data, size);
                    got += static_cast<int64_t>(size);
                    return kept->Add(data, size, keepProblem) && !cancelled();
                },
                problem)) {
            return fail(cancelled()       ? std::string("cancelled")
                    : keepProblem.empty() ? problem + ": " + entry.Path
                                          : keepProblem);
        }
        if (got != entry.Size || hash.HexDigest() != entry.Sha256) {
            return fail("member changed: " + entry.Path);
        }
        kept->End();
    }
    check.Members = std::move(kept);
    check.Manifest = std::move(*manifest);
    check.Ok = true;
    return check;
}
