// quov-peer: the test peer on its own, serving the sample organisation on a fixed port.
#include "tests/peer/PeerCommands.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/TestPeer.h"
#include "tests/peer/UpgradeServer.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int DefaultPort = 10101;
constexpr int DefaultUpgradePort = 10103;

void usage(std::FILE* to) {
    std::fprintf(to,
        "Usage: quov-peer [--port N] [--upgrade-version V --upgrade-package FILE\n"
        "                 [--upgrade-desc FILE] [--upgrade-port N]]\n"
        "Serves the sample organisation on 127.0.0.1 (port %d unless given) to every\n"
        "connection: sign in as \"alice\" with any password.\n"
        "With --upgrade-version, an upgrade server on 127.0.0.1 (port %d unless given)\n"
        "offers that version with the package file and the description's lines, and the\n"
        "main server names it; without, the main server names no upgrade server.\n"
        "Commands on standard input, one a line, go to every open connection:\n%s",
        DefaultPort, DefaultUpgradePort, peer::PeerCommandHelp);
}

std::string nowDigits() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

bool readPort(const std::string& value, int& port) {
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, port);
    return ec == std::errc() && ptr == end && port > 0 && port <= 65535;
}

bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return static_cast<bool>(in);
}

} // namespace

int main(int argc, char* argv[]) {
    int port = DefaultPort;
    int upgradePort = DefaultUpgradePort;
    std::string packagePath;
    std::string descPath;
    bool upgrade = false;
    peer::UpgradeOffer offer;
    // Every switch but --help takes a value.
    for (int i = 1; i < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        bool ok = i + 1 < argc;
        if (arg == "--port") {
            ok = ok && readPort(value, port);
        } else if (arg == "--upgrade-port") {
            ok = ok && readPort(value, upgradePort);
        } else if (arg == "--upgrade-version") {
            upgrade = ok;
            offer.Version = value;
        } else if (arg == "--upgrade-package") {
            packagePath = value;
        } else if (arg == "--upgrade-desc") {
            descPath = value;
        } else {
            ok = false;
        }
        if (!ok) {
            usage(stderr);
            return 2;
        }
    }
    std::string desc;
    if (upgrade
        && (!readFile(packagePath, offer.Package)
            || (!descPath.empty() && !readFile(descPath, desc)))) {
        std::fprintf(stderr, "quov-peer: cannot read the upgrade package or description\n");
        return 2;
    }
    std::istringstream lines(desc);
    for (std::string line; std::getline(lines, line);) {
        offer.Desc.push_back(line.substr(0, 255));
    }
    try {
        peer::TestPeer server(port);
        peer::InstallSampleOrganisation(server, {});
        std::unique_ptr<peer::TestPeer> upgradeServer;
        if (upgrade) {
            upgradeServer = std::make_unique<peer::TestPeer>(upgradePort);
            peer::InstallUpgradeServer(*upgradeServer, offer);
            peer::InstallUpgradeLookup(server, upgradeServer->Host(), upgradeServer->Port());
            std::printf("quov-peer: upgrade server on %s:%d offers %s\n",
                upgradeServer->Host().c_str(), upgradeServer->Port(), offer.Version.c_str());
        } else {
            peer::InstallUpgradeLookup(server, "", 0);
        }
        std::printf("quov-peer: listening on %s:%d\n", server.Host().c_str(), server.Port());
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
            if (auto packet = peer::PushOfCommand(line, nowDigits())) {
                const int count = server.Broadcast({ peer::Step::Reply(*packet) });
                std::printf("quov-peer: sent (%d,%d) on %d connection(s)\n", packet->mainCmd,
                    packet->subCmd, count);
            } else if (!line.empty()) {
                std::printf("quov-peer: unknown command; one of\n%s", peer::PeerCommandHelp);
            }
            std::fflush(stdout);
        }
        // Without a terminal (started in the background) it serves until it is stopped.
        for (;;) {
            ::pause();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quov-peer: %s\n", e.what());
        return 1;
    }
}
