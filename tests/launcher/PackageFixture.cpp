/*
 * Builds the packages the launcher tests work on, and reads back what is on disk afterwards. A
 * package's files are hashed into a manifest, the manifest is signed with the package's key, and
 * the resulting members can be changed by a test before they are turned into zip bytes. Those
 * bytes can then be handed over as an open descriptor. The file helpers at the end write files
 * with an exact mode and describe a folder as text, so that its state before and after a step can
 * be compared.
 */
#include "tests/launcher/PackageFixture.h"

#include "launcher/UpdatePackage.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace launchertest {

namespace {

// Low byte first, as zip fields are stored: 0x0314 becomes the bytes 14 03. Bits above the low 16
// are dropped.
void put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// The negative window size makes zlib leave out its own header and checksum, since a zip member
// holds the bare deflate stream. The buffer has at least deflateBound bytes, so a single call with
// Z_FINISH completes the stream, and the string is then cut to the length produced.
std::string rawDeflate(const std::string& data) {
    z_stream z {};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace

std::string BuildZip(const std::vector<ZipMember>& members) {
    std::string zip;
    std::string central;
    for (const ZipMember& m : members) {
        const std::string body = m.Deflate ? rawDeflate(m.Data) : m.Data;
        // The checksum covers the data before compression, whichever way the member is stored.
        const uint32_t crc = static_cast<uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(m.Data.data()), static_cast<uInt>(m.Data.size())));
        const uint32_t size
            = static_cast<uint32_t>(m.DeclaredSize < 0 ? m.Data.size() : m.DeclaredSize);
        const uint32_t flags = m.Encrypted ? 1 : 0;
        const uint32_t method = m.Deflate ? 8 : 0;
        // Taken before the local header is appended, because the central entry must point at that
        // header's first byte. The first member gets 0.
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        put32(zip, 0x04034b50);
        put16(zip, 20);
        put16(zip, flags);
        put16(zip, method);
        put16(zip, 0);
        put16(zip, 0x21);
        put32(zip, crc);
        put32(zip, static_cast<uint32_t>(body.size()));
        put32(zip, size);
        put16(zip, static_cast<uint32_t>(m.Name.size()));
        put16(zip, 0);
        zip += m.Name;
        zip += body;

        put32(central, 0x02014b50);
        put16(central, 0x0314); // made by Unix
        put16(central, 20);
        put16(central, flags);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, static_cast<uint32_t>(body.size()));
        put32(central, size);
        put16(central, static_cast<uint32_t>(m.Name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // The upper 16 bits carry the Unix type and mode: a regular file with 0644 is 0x81A4,
        // stored as 0x81A40000. A link or device is expressed here alone; the local header has no
        // such field.
        put32(central, m.UnixMode << 16);
        put32(central, offset);
        central += m.Name;
    }
    const uint32_t centralAt = static_cast<uint32_t>(zip.size());
    zip += central;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, static_cast<uint32_t>(members.size()));
    put16(zip, static_cast<uint32_t>(members.size()));
    put32(zip, static_cast<uint32_t>(central.size()));
    put32(zip, centralAt);
    put16(zip, 0);
    return zip;
}

// Computed anew from Files at each call, so a change to a file's data, mode or path shows in the
// next manifest.
std::string Package::ManifestText() const {
    TUpdateManifest manifest;
    manifest.Version = Version;
    for (const PackageFile& f : Files) {
        TSha256 hash;
        hash.Add(f.Data.data(), f.Data.size());
        manifest.Entries.push_back(
            { hash.HexDigest(), static_cast<int64_t>(f.Data.size()), f.Mode, f.Path });
    }
    return FormatUpdateManifest(manifest);
}

std::vector<ZipMember> Package::Members() const {
    // One text is both signed and stored, so the signature matches the manifest member byte for
    // byte.
    const std::string text = ManifestText();
    std::vector<ZipMember> members;
    members.push_back({ ManifestMemberName, text });
    members.push_back({ SignatureMemberName, SignManifest(text, Key.Secret) });
    for (const PackageFile& f : Files) {
        members.push_back({ f.Path, f.Data, true, static_cast<uint32_t>(S_IFREG | f.Mode) });
    }
    return members;
}

TPublicKey PublicKeyOf(const TUpdateKeyPair& pair) {
    const TUpdateSettings s = ParseUpdateSettings(pair.PublicHex, "");
    if (s.PublicKeys.size() != 1) {
        throw std::runtime_error("bad public key");
    }
    return s.PublicKeys.front();
}

// The name is removed while the descriptor stays open, so the file vanishes when the caller closes
// it. The offset goes back to 0 after the write, or a reader would start at the end.
int DescriptorOf(const std::string& bytes) {
    std::string name = (std::filesystem::temp_directory_path() / "vnt-test-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        throw std::runtime_error("no temporary file");
    }
    ::unlink(name.c_str());
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write the temporary file");
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string TreeState(const std::string& folder) {
    std::vector<std::string> lines;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
        const fs::path& p = it->path();
        struct stat st { };
        ::lstat(p.c_str(), &st);
        std::ostringstream line;
        line << p.lexically_relative(folder).generic_string() << " " << std::oct << st.st_mode
             << " ";
        if (S_ISLNK(st.st_mode)) {
            line << fs::read_symlink(p).string();
        } else if (S_ISREG(st.st_mode)) {
            const std::string bytes = ReadFile(p.string());
            TSha256 hash;
            hash.Add(bytes.data(), bytes.size());
            line << hash.HexDigest();
        }
        lines.push_back(line.str());
    }
    // Directory iteration has no fixed order, so the lines are sorted to make two calls
    // comparable.
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& l : lines) {
        all += l + "\n";
    }
    return all;
}

// The stream is a temporary, closed at the end of its statement, so the bytes are written before
// the mode is set. Setting the mode separately keeps the umask out of it, and even a read-only
// mode works for a new file.
void WriteFile(const std::string& path, const std::string& bytes, int mode) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The permission bits with setuid, setgid and sticky, of a link itself and not its target; -1 if
// there is no such entry.
int ModeOf(const std::string& path) {
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

} // namespace launchertest
