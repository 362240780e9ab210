#include "tests/peer/PeerCommands.h"

#include "tests/peer/SampleOrganisation.h"

#include <charconv>
#include <cstdint>
#include <sstream>

namespace peer {

namespace {

std::optional<int32_t> number(const std::string& text, int32_t low, int32_t high) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

Packet push(uint16_t main, uint16_t sub, std::string params) {
    Packet p;
    p.mainCmd = main;
    p.subCmd = sub;
    p.params = std::move(params);
    return p;
}

} // namespace

std::optional<Packet> PushOfCommand(const std::string& line, const std::string& now) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "presence") {
        std::string user;
        std::string state;
        std::string extra;
        in >> user >> state >> extra;
        int32_t userNo = SampleUserNo(user);
        if (userNo == 0) {
            userNo = number(user, 1, INT32_MAX).value_or(0);
        }
        const auto presence = number(state, 1, 5);
        if (userNo == 0 || !presence || !extra.empty()) {
            return std::nullopt;
        }
        Packet p = push(3, 2, RecordWriter().Byte(static_cast<uint8_t>(*presence)).Bytes());
        p.userNo = userNo;
        return p;
    }
    if (verb == "message") {
        std::string text;
        std::getline(in >> std::ws, text);
        if (text.empty() || text.size() > 255) {
            return std::nullopt;
        }
        return push(4, 4, RecordWriter().Short(text, "MSG").DateTime(now, "DATE").Bytes());
    }
    return std::nullopt;
}

std::optional<RootLockCommand> RootLockOfCommand(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb != "lock" && verb != "unlock") {
        return std::nullopt;
    }
    std::string root;
    std::getline(in >> std::ws, root);
    if (root.empty()) {
        return std::nullopt;
    }
    return RootLockCommand { root, verb == "lock" };
}

Packet RootLockPush(int32_t mainPrjNo, int32_t rootNo, bool locked) {
    return push(4, 11,
        RecordWriter().Integer(mainPrjNo, "MAINPRJNO").Integer(rootNo, "ROOTNO").Bool(locked, "LOCKED").Bytes());
}

} // namespace peer
