#pragma once

#include "tests/peer/TestPeer.h"

#include <string>
#include <vector>

namespace peer {

// What an upgrade server offers: the version it has, the description lines and the package
// bytes it sends as one file frame after a reply to a client of another version.
struct UpgradeOffer {
    std::string Version;
    std::vector<std::string> Desc;
    std::string Package;
    Fault PackageFault = Fault::None; // e.g. CloseInBody: the drop in the middle of the file
};

// The (1,1) reply of a main server naming the upgrade server.
Packet UpgradeLookupReply(const std::string& host, int port, int8_t status = 1);
// The (1,2) reply: "VERSION", "DESC" (a string list), "FILESIZE".
Packet VersionCheckReply(const UpgradeOffer& offer, int8_t status = 1);

// Answers (1,1) on a main server with the given upgrade endpoint.
void InstallUpgradeLookup(TestPeer& main, const std::string& host, int port);
// Answers (1,2): the reply, then, when the client's "VERSION" differs (exactly), the package.
void InstallUpgradeServer(TestPeer& upgrade, const UpgradeOffer& offer);

} // namespace peer
