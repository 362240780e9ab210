#include "tests/peer/PeerCommands.h"

#include "tests/peer/SampleOrganisation.h"

#include <charconv>
#include <iconv.h>
#include <cstdint>
#include <sstream>
#include <vector>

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

// A sample user's ID or a user number.
std::optional<int32_t> userOf(const std::string& word) {
    const int32_t sampleNo = SampleUserNo(word);
    return sampleNo != 0 ? std::optional<int32_t>(sampleNo) : number(word, 1, INT32_MAX);
}

// The users named after the verb; nothing when one is not a user or none is named.
std::optional<std::vector<int32_t>> usersOf(std::istringstream& in, size_t least, size_t most) {
    std::vector<int32_t> users;
    for (std::string word; in >> word;) {
        const auto user = userOf(word);
        if (!user || users.size() == most) {
            return std::nullopt;
        }
        users.push_back(*user);
    }
    if (users.size() < least) {
        return std::nullopt;
    }
    return users;
}

constexpr size_t AnyNumber = 255;

// A terminal's UTF-8 text in the client's default code page, Windows-1252; nothing for
// text that is no UTF-8 or holds a character the code page lacks.
std::optional<std::string> clientText(const std::string& utf8) {
    const iconv_t cd = ::iconv_open("WINDOWS-1252", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    // A single-byte code page never needs more bytes than the UTF-8 text.
    std::string out(utf8.size(), '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* to = out.data();
    size_t outLeft = out.size();
    const size_t done = ::iconv(cd, &in, &inLeft, &to, &outLeft);
    ::iconv_close(cd);
    if (done == static_cast<size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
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
        std::string line;
        std::getline(in >> std::ws, line);
        const auto text = clientText(line);
        if (!text || text->empty() || text->size() > 255) {
            return std::nullopt;
        }
        return push(4, 4, RecordWriter().Short(*text, "MSG").DateTime(now, "DATE").Bytes());
    }
    if (verb == "request" || verb == "approved") {
        const auto users = usersOf(in, 1, AnyNumber);
        if (!users) {
            return std::nullopt;
        }
        RecordWriter w;
        w.Integer(static_cast<int32_t>(users->size()), "CNT");
        int32_t refNo = 900;
        for (const int32_t user : *users) {
            w.Integer(user);
            if (verb == "request") {
                w.Integer(refNo++);
            }
        }
        return push(3, verb == "request" ? 15 : 19, w.Bytes());
    }
    if (verb == "requests") {
        std::string count;
        std::string extra;
        in >> count >> extra;
        const auto total = number(count, 0, INT32_MAX);
        if (!total || !extra.empty()) {
            return std::nullopt;
        }
        return push(3, 20, RecordWriter().Integer(*total, "CNT").Bytes());
    }
    if (verb == "wants") {
        const auto users = usersOf(in, 2, 2);
        if (!users) {
            return std::nullopt;
        }
        return push(4, 14,
            RecordWriter().Integer((*users)[0], "SEND").Integer((*users)[1], "RECV").Bytes());
    }
    if (verb == "requests-changed") {
        std::string extra;
        in >> extra;
        return extra.empty() ? std::optional<Packet>(push(4, 15, {})) : std::nullopt;
    }
    if (verb == "blocked") {
        const auto users = usersOf(in, 1, 1);
        if (!users) {
            return std::nullopt;
        }
        return push(4, 16, RecordWriter().Integer(users->front(), "REFNO").Bytes());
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

std::optional<RepoSilenceCommand> RepoSilenceOfCommand(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    int sub = -1;
    in >> verb >> sub;
    if ((verb != "silent" && verb != "answer" && verb != "hostile") || !in || sub < 1 || sub > 255
        || !(in >> std::ws).eof()) {
        return std::nullopt;
    }
    return RepoSilenceCommand { static_cast<uint16_t>(sub), verb == "silent", verb == "hostile" };
}

std::vector<std::string> HostileRepoNames() {
    return { "..", "../../escape-dir", "/tmp/escape-abs", std::string(300, 'n'), "new\nline" };
}

Packet RootLockPush(int32_t mainPrjNo, int32_t rootNo, bool locked) {
    return push(4, 11,
        RecordWriter().Integer(mainPrjNo, "MAINPRJNO").Integer(rootNo, "ROOTNO").Bool(locked, "LOCKED").Bytes());
}

} // namespace peer
