#include "launcher/PublishCommand.h"

#include "foundation/srcConfFile.h"
#include "launcher/UpdatePublish.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char* Program = "vantorelle-publish";

int usage(std::FILE* err) {
    std::fprintf(err,
        "Usage:\n"
        "  vantorelle-publish keygen SECRET-KEY-FILE\n"
        "      makes a key pair: the secret key goes into the new file (mode 0600), the public\n"
        "      key is printed, for PUBLIC_KEYS in [UPDATE] of the program's Conf/Config.ini\n"
        "  vantorelle-publish pack SECRET-KEY-FILE VERSION PACKAGE.zip FOLDER\n"
        "      signs every file below FOLDER into a new package for the given version\n"
        "  vantorelle-publish stamp PROGRAM-FOLDER VERSION\n"
        "      records VERSION as the installed one (Conf/Version.dat), as an installer does\n");
    return 2;
}

int refuse(std::FILE* err, const std::string& why) {
    std::fprintf(err, "%s: %s\n", Program, why.c_str());
    return 1;
}

std::string alreadyThere(const std::string& path) {
    return path + " already exists: remove it or name a new file";
}

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found
        && !ec;
}

int keygen(const std::string& path, std::FILE* out, std::FILE* err) {
    const TUpdateKeyPair pair = MakeUpdateKeyPair();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return refuse(err,
            errno == EEXIST ? alreadyThere(path)
                            : "cannot create " + path + ": " + std::strerror(errno));
    }
    // The reason comes from the call that failed; a short write sets no errno.
    const ssize_t written = ::write(fd, pair.Secret.data(), pair.Secret.size());
    std::string problem;
    if (written < 0) {
        problem = std::strerror(errno);
    } else if (static_cast<size_t>(written) != pair.Secret.size()) {
        problem = "only " + std::to_string(written) + " of " + std::to_string(pair.Secret.size())
            + " bytes written";
    }
    if (::close(fd) != 0 && problem.empty()) {
        problem = std::strerror(errno);
    }
    if (!problem.empty()) {
        ::unlink(path.c_str());
        return refuse(err, "cannot write " + path + ": " + problem);
    }
    std::fprintf(out, "%s\n", pair.PublicHex.c_str());
    return 0;
}

// Why the file holds no secret key ("" when it does), with the system's reason for a file
// that cannot be read.
std::string readSecretKey(const std::string& path, TSecretKey& secret) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "cannot read the secret key " + path + ": " + std::strerror(errno);
    }
    // One byte more than a key tells a longer file from a key.
    std::array<unsigned char, sizeof(TSecretKey) + 1> buffer {};
    size_t got = 0;
    ssize_t n = 0;
    while (got < buffer.size()
        && (n = ::read(fd, buffer.data() + got, buffer.size() - got)) > 0) {
        got += static_cast<size_t>(n);
    }
    const int readErrno = errno;
    ::close(fd);
    if (n < 0) {
        return "cannot read the secret key " + path + ": " + std::strerror(readErrno);
    }
    if (got != secret.size()) {
        return path + " is no secret key (make one with keygen)";
    }
    std::copy_n(buffer.begin(), secret.size(), secret.begin());
    return {};
}

int pack(const std::string& keyPath, const std::string& version, const std::string& outPath,
    const std::string& folder, std::FILE* out, std::FILE* err) {
    if (const std::string why = PackageVersionProblem(version); !why.empty()) {
        return refuse(err, why);
    }
    if (exists(outPath)) {
        return refuse(err, alreadyThere(outPath));
    }
    TSecretKey secret {};
    if (const std::string why = readSecretKey(keyPath, secret); !why.empty()) {
        return refuse(err, why);
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        return refuse(err, folder + " is not a folder");
    }
    std::vector<TPackageSource> sources;
    std::string problem;
    if (!CollectPackageSources(folder, sources, problem)) {
        return refuse(err, problem);
    }
    if (sources.empty()) {
        return refuse(err, folder + " holds no file to pack");
    }
    if (!WriteUpdatePackage(outPath, version, sources, secret, problem)) {
        return refuse(err, problem);
    }
    std::fprintf(out, "%s: version %s, %zu file(s)\n", outPath.c_str(), version.c_str(),
        sources.size());
    return 0;
}

int stamp(const std::string& folder, const std::string& version, std::FILE* err) {
    if (const std::string why = PackageVersionProblem(version); !why.empty()) {
        return refuse(err, why);
    }
    // A mistyped folder must not be made: the version belongs to an installed program.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        return refuse(err, folder + " is not a folder");
    }
    if (!TConfFiles(folder).SaveVersion(version)) {
        return refuse(err, "cannot write the version of " + folder);
    }
    return 0;
}

} // namespace

std::string PackageVersionProblem(const std::string& version) {
    const std::string bad
        = "\"" + version + "\" is no version (numbers and dots, as 1.2.0 or v1.2.0)";
    std::string_view rest(version);
    if (!rest.empty() && rest.front() == 'v') {
        rest.remove_prefix(1);
    }
    int numbers = 0;
    bool digitBefore = false;
    for (const char c : rest) {
        if (c >= '0' && c <= '9') {
            numbers += digitBefore ? 0 : 1;
            digitBefore = true;
        } else if (c == '.' && digitBefore) {
            digitBefore = false;
        } else {
            return bad;
        }
    }
    return digitBefore && numbers >= 2 ? std::string() : bad;
}

int RunPublishCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    const std::string command = args.empty() ? std::string() : args[0];
    if (command == "keygen" && args.size() == 2) {
        return keygen(args[1], out, err);
    }
    if (command == "pack" && args.size() == 5) {
        return pack(args[1], args[2], args[3], args[4], out, err);
    }
    if (command == "stamp" && args.size() == 3) {
        return stamp(args[1], args[2], err);
    }
    return usage(err);
}
