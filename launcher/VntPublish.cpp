// vantorelle-publish: the publisher's command for update packages.
#include "foundation/srcConfFile.h"
#include "launcher/UpdatePublish.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

int usage() {
    std::fprintf(stderr,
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

int keygen(const std::string& path) {
    const TUpdateKeyPair pair = MakeUpdateKeyPair();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(path.c_str());
        return 1;
    }
    const bool ok = ::write(fd, pair.Secret.data(), pair.Secret.size())
        == static_cast<ssize_t>(pair.Secret.size());
    if (::close(fd) != 0 || !ok) {
        std::perror(path.c_str());
        ::unlink(path.c_str());
        return 1;
    }
    std::printf("%s\n", pair.PublicHex.c_str());
    return 0;
}

int pack(const std::string& keyPath, const std::string& version, const std::string& out,
    const std::string& folder) {
    TSecretKey secret {};
    std::ifstream in(keyPath, std::ios::binary);
    in.read(reinterpret_cast<char*>(secret.data()), static_cast<std::streamsize>(secret.size()));
    if (in.gcount() != static_cast<std::streamsize>(secret.size()) || in.peek() != EOF) {
        std::fprintf(stderr, "vantorelle-publish: %s is no secret key\n", keyPath.c_str());
        return 1;
    }
    std::vector<TPackageSource> sources;
    std::string problem;
    if (!CollectPackageSources(folder, sources, problem)
        || !WriteUpdatePackage(out, version, sources, secret, problem)) {
        std::fprintf(stderr, "vantorelle-publish: %s\n", problem.c_str());
        return 1;
    }
    std::printf("%s: version %s, %zu file(s)\n", out.c_str(), version.c_str(), sources.size());
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3) {
        return keygen(argv[2]);
    }
    if (command == "pack" && argc == 6) {
        return pack(argv[2], argv[3], argv[4], argv[5]);
    }
    if (command == "stamp" && argc == 4) {
        if (!TConfFiles(argv[2]).SaveVersion(argv[3])) {
            std::fprintf(stderr, "vantorelle-publish: cannot write the version of %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    return usage();
}
