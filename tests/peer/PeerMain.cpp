// quov-peer: the test peer on its own, serving the sample organisation on a fixed port.
#include "tests/peer/MessageServer.h"
#include "tests/peer/PeerCommands.h"
#include "tests/peer/PeerLogChanges.h"
#include "tests/peer/PeerLogMoves.h"
#include "tests/peer/PeerPropertyChanges.h"
#include "tests/peer/PeerSearchResult.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleCoordination.h"
#include "tests/peer/SampleFavourites.h"
#include "tests/peer/SampleHistory.h"
#include "tests/peer/SampleLogEdits.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleMemos.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjectList.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/SampleRights.h"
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

// The main and upgrade ports when no switch names one; the message and repository ports take their
// defaults from peer::sample instead.
constexpr int DefaultPort = 10101;
constexpr int DefaultUpgradePort = 10103;

// The values after the text fill its %d and %s in order, from the main port down to the command
// help, so a placeholder added to the text needs its value at the same place in the list. A wrong
// count or kind is undefined behaviour in fprintf.
void usage(std::FILE* to) {
    std::fprintf(to,
        "Usage: quov-peer [--port N] [--message-port N] [--repo FOLDER] [--repo-port N]\n"
        "                 [--projects N] [--upgrade-version V --upgrade-package FILE\n"
        "                 [--upgrade-desc FILE] [--upgrade-port N]]\n"
        "Serves the sample organisation on 127.0.0.1 (port %d unless given) to every\n"
        "connection: sign in as \"alice\" (an administrator), \"bob\" or \"carol\" with any\n"
        "password. The users chat, and see each other come, go and be away, through the\n"
        "message server on 127.0.0.1 (port %d unless given).\n"
        "The repository of the sample project \"Apollo\" is served from FOLDER (default\n"
        "%s, filled with the sample when empty) on port %d unless given.\n"
        "With --upgrade-version, an upgrade server on 127.0.0.1 (port %d unless given)\n"
        "offers that version with the package file and the description's lines, and the\n"
        "main server names it; without, the main server names no upgrade server.\n"
        "The Projects page lists %d projects, or N with --projects.\n"
        "Commands on standard input, one a line, go to every open connection:\n%s",
        DefaultPort, peer::sample::MsgPort, peer::DefaultRepositoryFolder().c_str(),
        peer::sample::RepoPort, DefaultUpgradePort, peer::sample::ListedProjects,
        peer::PeerCommandHelp);
}

// Takes the whole value or nothing: from_chars skips no spaces and takes no plus sign, and the
// check against end refuses trailing text. So "80" passes, while "80x", "0" and "65536" fail. A
// number that parses but lies out of range has already been stored in port by then, so port is
// only meaningful after true.
bool readPort(const std::string& value, int& port) {
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, port);
    return ec == std::errc() && ptr == end && port > 0 && port <= 65535;
}

// Works like readPort with other bounds: 0 is a valid count here, and 1000000 is the largest one
// taken.
bool readCount(const std::string& value, int& count) {
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, count);
    return ec == std::errc() && ptr == end && count >= 0 && count <= 1000000;
}

// The result comes from the input stream, not from the string stream: a file that cannot be opened
// leaves its failure on "in". Inserting an empty file marks only "all" as failed, so an empty file
// still counts as read and gives no bytes.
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
    int messagePort = peer::sample::MsgPort;
    int repoPort = peer::sample::RepoPort;
    std::string repoFolder = peer::DefaultRepositoryFolder();
    int upgradePort = DefaultUpgradePort;
    std::string packagePath;
    std::string descPath;
    bool upgrade = false;
    int projects = peer::sample::ListedProjects;
    peer::UpgradeOffer offer;
    // Every switch but --help takes a value.
    for (int i = 1; i < argc; i += 2) {
        // The loop steps by two, so argv[i] is a switch and argv[i + 1] its value: the first pair
        // is at 1 and 2, the next at 3 and 4. Help is recognised only in a switch's place; after
        // --repo, the word --help would be taken as the folder.
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        // False for a switch at the very end of the line, which has no value; the branches below
        // only narrow it further or leave it alone.
        bool ok = i + 1 < argc;
        if (arg == "--port") {
            ok = ok && readPort(value, port);
        } else if (arg == "--message-port") {
            ok = ok && readPort(value, messagePort);
        } else if (arg == "--repo-port") {
            ok = ok && readPort(value, repoPort);
        } else if (arg == "--repo") {
            ok = ok && !value.empty();
            repoFolder = value;
        } else if (arg == "--projects") {
            ok = ok && readCount(value, projects);
        } else if (arg == "--upgrade-port") {
            ok = ok && readPort(value, upgradePort);
        } else if (arg == "--upgrade-version") {
            // This switch alone turns the upgrade server on. The package and description switches
            // just note their paths and the files are read after the loop, so the upgrade switches
            // may come in whatever order.
            upgrade = ok;
            offer.Version = value;
        } else if (arg == "--upgrade-package") {
            packagePath = value;
        } else if (arg == "--upgrade-desc") {
            descPath = value;
        } else {
            ok = false;
        }
        // The first bad switch ends the run with 2 before a port is opened or a file touched;
        // asking for help gives 0 and prints to standard output.
        if (!ok) {
            usage(stderr);
            return 2;
        }
    }
    std::string desc;
    // The files matter only when a version was given. The package must then be readable, while the
    // description may be left out; one that is named but unreadable stops the start just like a
    // missing package.
    if (upgrade
        && (!readFile(packagePath, offer.Package)
            || (!descPath.empty() && !readFile(descPath, desc)))) {
        std::fprintf(stderr, "quov-peer: cannot read the upgrade package or description\n");
        return 2;
    }
    std::istringstream lines(desc);
    for (std::string line; std::getline(lines, line);) {
        // One entry for each line of the description, cut to 255 bytes: a line of 300 loses its
        // last 45. Blank lines between others stay as empty entries, and no description gives no
        // entries.
        offer.Desc.push_back(line.substr(0, 255));
    }
    try {
        // Made first and so destroyed last, after the servers declared below that call back into
        // it. A failure to start it goes to the outer catch and ends the program.
        peer::TestPeer server(port);
        peer::InstallSampleOrganisation(server, {});
        // Chat between the sample users, and their presence as it comes and goes.
        std::unique_ptr<peer::MessageServer> messages;
        // Caught here, so that a message port that cannot be opened costs only chat and presence.
        // The pointer is declared outside the block to keep the message server running while
        // commands are read.
        try {
            messages = std::make_unique<peer::MessageServer>(messagePort);
            peer::InstallLivePresence(server, *messages);
        } catch (const std::exception& e) {
            std::printf("quov-peer: no message server on port %d: %s\n", messagePort, e.what());
        }
        // What is done to Apollo's containers goes into their history too.
        const auto history = std::make_shared<peer::HistoryBook>();
        // The same book is handed to the log moves and the property changes further down, so that
        // what they note joins the sample history in one place.
        peer::InstallSampleHistory(server, history);
        // One store of containers for every responder that reads or changes them; the log
        // and container requests are checked against each user's rights on them.
        auto containers = std::make_shared<peer::ProjectStore>();
        const peer::RightsOf rights = peer::ApolloRights(containers);
        auto logs = std::make_shared<peer::LogStore>();
        peer::InstallSampleLogs(server, logs);
        // Logs moved, copied and pasted as logs, in the places the requests name.
        peer::InstallLogMoves(server, std::make_shared<peer::LogCountBook>(logs), history, rights);
        peer::InstallSampleLogEdits(server, logs, rights);
        peer::InstallLogChanges(server, logs, rights);
        peer::InstallSampleContainerLookup(server, containers);
        // Every view of Apollo's containers counts the logs their lists hold.
        const auto liveApollo = [containers, logs] { return peer::ApolloNow(*containers, logs); };
        // The search's own project list first: the project list, which sees created and
        // moved projects, answers (11,1) in its place; it also names the projects that open.
        peer::InstallSampleSearch(server, liveApollo, logs);
        // The lookup it returns is needed by the project info and by the repository's project
        // lookup, so this has to run before both of them.
        const peer::ProjectLookup listed = peer::InstallSampleProjectList(server, projects);
        peer::InstallSampleProjectInfo(server, containers, listed, logs, rights);
        peer::InstallSampleCoordination(
            server, std::make_shared<peer::CoordinationStore>(), liveApollo);
        peer::InstallSampleFavourites(server, liveApollo);
        // alice's "Stand-up" memo rings two minutes after the start.
        const std::string alarm = peer::DigitsOf(std::time(nullptr) + 120);
        peer::InstallSampleMemos(server, peer::SampleMemoStore(alarm));
        // The alarm is a row of digits with the date in the first eight; the hour is read from
        // positions 8 and 9 and the minute from 10 and 11, so digits 0907 there print as 09:07.
        std::printf("quov-peer: alice's memo \"Stand-up\" rings at %s:%s\n",
            alarm.substr(8, 2).c_str(), alarm.substr(10, 2).c_str());
        // Container property changes and the user's colours, on the same containers.
        peer::InstallPropertyChanges(server, containers, peer::NowDigits, history, logs);
        // Comes before the repository server is made, which serves this folder. It stands outside
        // the block below, so an exception while writing the sample ends the program.
        if (peer::SeedSampleRepository(repoFolder)) {
            std::printf("quov-peer: sample repository written to %s\n", repoFolder.c_str());
        }
        // Without its repository the peer still serves sign-in and the rest.
        std::unique_ptr<peer::RepoServer> repository;
        try {
            repository = std::make_unique<peer::RepoServer>(
                repoFolder, peer::SampleRepositoryMeta(), repoPort);
            // Done only once the repository runs, since the lookup takes its port from the running
            // server; when the constructor throws, this and the lock callback are skipped and the
            // pointer stays null.
            peer::InstallSampleProjectLookup(server, repository->Port(), listed);
            // Tells every open connection of the main server when a root is locked or unlocked.
            // The callback holds the server by reference, which works because the server is
            // declared before the repository and outlives it.
            repository->SetOnLock([&server](int32_t mainPrjNo, int32_t rootNo, bool locked) {
                server.Broadcast(
                    { peer::Step::Reply(peer::RootLockPush(mainPrjNo, rootNo, locked)) });
            });
            std::printf("quov-peer: repository %s on %s:%d\n", repoFolder.c_str(),
                repository->Host().c_str(), repository->Port());
        } catch (const std::exception& e) {
            std::printf("quov-peer: no repository on port %d: %s\n", repoPort, e.what());
        }
        std::unique_ptr<peer::TestPeer> upgradeServer;
        if (upgrade) {
            // There is no catch of its own here: when this server cannot start, the program ends
            // with 1, unlike a failed message server or repository, which the peer does without.
            upgradeServer = std::make_unique<peer::TestPeer>(upgradePort);
            peer::InstallUpgradeServer(*upgradeServer, offer);
            peer::InstallUpgradeLookup(server, upgradeServer->Host(), upgradeServer->Port());
            std::printf("quov-peer: upgrade server on %s:%d offers %s\n",
                upgradeServer->Host().c_str(), upgradeServer->Port(), offer.Version.c_str());
        } else {
            peer::InstallUpgradeLookup(server, "", 0);
        }
        std::printf("quov-peer: listening on %s:%d\n", server.Host().c_str(), server.Port());
        // Standard output to a pipe or file is buffered in blocks, so without the flush a program
        // waiting for the listening line could wait forever. The line comes after the responders
        // are installed, so whoever sees it can start sending requests.
        std::fflush(stdout);
        std::string line;
        // Each line is offered to the lock, silence and push parsers in that order and the first
        // that accepts it handles it. Blank lines pass without a message, and the end of input
        // leaves the loop but not the program.
        while (std::getline(std::cin, line)) {
            if (auto lock = peer::RootLockOfCommand(line)) {
                // False without a repository as well as for a root the repository does not know in
                // Apollo; both are reported as no such root.
                const bool known = repository
                    && repository->SetLocked(lock->root, lock->locked, peer::sample::ApolloPrjNo);
                if (known) {
                    std::printf("quov-peer: %s %s\n", lock->root.c_str(),
                        lock->locked ? "locked" : "unlocked");
                } else {
                    std::printf("quov-peer: no root %s\n", lock->root.c_str());
                }
            } else if (auto silence = peer::RepoSilenceOfCommand(line)) {
                if (repository) {
                    // Hostile is tested before silent, here and in the printed text, so the
                    // message matches the fault that was set. With neither flag the fault is
                    // cleared and the sub-command is answered again.
                    if (silence->hostile) {
                        repository->SetFault(silence->sub,
                            { peer::RepoFault::Kind::Names, 1, peer::HostileRepoNames() });
                    } else {
                        repository->SetFault(silence->sub,
                            { silence->silent ? peer::RepoFault::Kind::Silence
                                              : peer::RepoFault::Kind::None });
                    }
                    std::printf("quov-peer: (7,%d) %s\n", silence->sub,
                        silence->hostile      ? "names hostile entries"
                            : silence->silent ? "goes unanswered"
                                              : "is answered");
                } else {
                    std::printf("quov-peer: no repository\n");
                }
            } else if (auto packet = peer::PushOfCommand(line, peer::NowDigits())) {
                // The packet was built with the time of this command and goes out once for all
                // connections; a count of 0 is no error.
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
        // Reached when the main or upgrade server cannot start or an installer throws. The result
        // 1 sets it apart from the 2 of bad switches and unreadable upgrade files.
        std::fprintf(stderr, "quov-peer: %s\n", e.what());
        return 1;
    }
}
