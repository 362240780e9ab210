/*
 * Builds the two replies of the upgrade exchange and installs them on test peers. A main peer
 * answers (1,1) with a fixed script naming the upgrade endpoint. An upgrade peer answers (1,2)
 * through a responder that compares the client's version with the offer and adds the package as a
 * file frame when they differ.
 */
#include "tests/peer/UpgradeServer.h"

namespace peer {

namespace {

void writeLE32(std::string& out, uint32_t v) {
    // Lowest byte first: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// A named string-list field (type 10): an int32 count, then short strings.
std::string stringListField(const std::string& name, const std::vector<std::string>& lines) {
    std::string field;
    // 10 | 0x20 gives 0x2A, so "DESC" starts as 2A 04 and its four letters. Names and lines carry
    // one length byte each, so neither may pass 255 bytes.
    field.push_back(static_cast<char>(10 | 0x20));
    field.push_back(static_cast<char>(name.size()));
    field += name;
    writeLE32(field, static_cast<uint32_t>(lines.size()));
    for (const std::string& line : lines) {
        field.push_back(static_cast<char>(line.size()));
        field += line;
    }
    return field;
}

Packet reply(uint16_t main, uint16_t sub, int8_t status, std::string params) {
    Packet p;
    p.mainCmd = main;
    p.subCmd = sub;
    p.status = status;
    p.params = std::move(params);
    return p;
}

} // namespace

Packet UpgradeLookupReply(const std::string& host, int port, int8_t status) {
    return reply(1, 1, status, RecordWriter().Short(host, "ADDR").Integer(port, "PORT").Bytes());
}

Packet VersionCheckReply(const UpgradeOffer& offer, int8_t status) {
    return reply(1, 2, status,
        RecordWriter()
            .Short(offer.Version, "VERSION")
            .Raw(stringListField("DESC", offer.Desc))
            .Integer(static_cast<int32_t>(offer.Package.size()), "FILESIZE")
            .Bytes());
}

void InstallUpgradeLookup(TestPeer& main, const std::string& host, int port) {
    main.SetReply(1, 1, { Step::Reply(UpgradeLookupReply(host, port)) });
}

void InstallUpgradeServer(TestPeer& upgrade, const UpgradeOffer& offer) {
    // The offer is captured by value because the responder runs later, on the peer's thread, when
    // the caller's object may be gone.
    upgrade.SetResponder(1, 2, [offer](const Packet& request) {
        // Stays empty when the request has no params, does not parse or lacks the field; that
        // counts as another version unless the offer's is empty too.
        std::string version;
        if (request.params) {
            if (const auto fields = ParseRecord(*request.params)) {
                if (const Field* f = FindNamed(*fields, "VERSION")) {
                    version = f->AsText();
                }
            }
        }
        Script script { Step::Reply(VersionCheckReply(offer)) };
        if (version != offer.Version) {
            // The reply goes first, and its FILESIZE is the full package size even when the fault
            // cuts the frame short.
            script.push_back(Step::File(offer.Package, offer.PackageFault));
        }
        return script;
    });
}

} // namespace peer
