#include "launcher/UpdateManifest.h"

#include "platform/core/SafePathComponent.h"

#include <charconv>
#include <set>

namespace {

constexpr int64_t MaxMemberSize = int64_t(1) << 40;

bool isLowerHex(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool isPrintable(std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

std::optional<int64_t> decimal(std::string_view text) {
    if (text.empty() || text.size() > 15 || (text.size() > 1 && text.front() == '0')
        || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// Splits one line at tabs into exactly `count` fields; the last one takes the rest.
bool splitFields(std::string_view line, size_t count, std::vector<std::string_view>& fields) {
    fields.clear();
    while (fields.size() + 1 < count) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            return false;
        }
        fields.push_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
    fields.push_back(line);
    return true;
}

} // namespace

std::string MemberPathProblem(std::string_view path) {
    if (path.empty() || path.size() > MaxMemberPath) {
        return "empty or overlong path";
    }
    if (path.front() == '/') {
        return "absolute path";
    }
    std::string_view rest = path;
    for (;;) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (!plat::IsSafePathComponent(part)) {
            return "unsafe path component";
        }
        if (part.find(':') != std::string_view::npos) {
            return "':' in a path component";
        }
        if (part.substr(0, sizeof StagingPrefix - 1) == StagingPrefix) {
            return "reserved name";
        }
        if (slash == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    if (path == "Conf/Config.ini" || path == "Conf/Version.dat" || path == ManifestMemberName
        || path == SignatureMemberName) {
        return "a file the installation keeps for itself";
    }
    return {};
}

std::optional<TUpdateManifest> ParseUpdateManifest(std::string_view text, std::string& problem) {
    problem.clear();
    auto fail = [&](std::string why) {
        problem = std::move(why);
        return std::optional<TUpdateManifest>();
    };
    if (text.size() > MaxManifestBytes) {
        return fail("manifest too large");
    }
    if (text.empty() || text.back() != '\n') {
        return fail("manifest does not end with a line break");
    }
    TUpdateManifest manifest;
    std::set<std::string_view> paths;
    std::vector<std::string_view> fields;
    bool first = true;
    while (!text.empty()) {
        const size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf + 1);
        if (first) {
            first = false;
            if (!splitFields(line, 2, fields) || fields[0] != "VERSION" || fields[1].empty()
                || fields[1].size() > 255 || !isPrintable(fields[1])) {
                return fail("bad version line");
            }
            manifest.Version = std::string(fields[1]);
            continue;
        }
        if (!splitFields(line, 4, fields)) {
            return fail("bad file line");
        }
        TUpdateEntry entry;
        if (fields[0].size() != 64 || !isLowerHex(fields[0])) {
            return fail("bad hash");
        }
        entry.Sha256 = std::string(fields[0]);
        const auto size = decimal(fields[1]);
        if (!size || *size > MaxMemberSize) {
            return fail("bad size");
        }
        entry.Size = *size;
        if (fields[2] == "644") {
            entry.Mode = 0644;
        } else if (fields[2] == "755") {
            entry.Mode = 0755;
        } else {
            return fail("mode other than 644 or 755");
        }
        if (const std::string why = MemberPathProblem(fields[3]); !why.empty()) {
            return fail(why + ": " + std::string(fields[3]));
        }
        if (!paths.insert(fields[3]).second) {
            return fail("path listed twice: " + std::string(fields[3]));
        }
        entry.Path = std::string(fields[3]);
        manifest.Entries.push_back(std::move(entry));
    }
    // A file and a folder of the same name cannot both be installed.
    for (const TUpdateEntry& e : manifest.Entries) {
        for (size_t slash = e.Path.find('/'); slash != std::string::npos;
             slash = e.Path.find('/', slash + 1)) {
            if (paths.count(std::string_view(e.Path).substr(0, slash)) != 0) {
                return fail("path is both a file and a folder: " + e.Path.substr(0, slash));
            }
        }
    }
    return manifest;
}

std::string FormatUpdateManifest(const TUpdateManifest& manifest) {
    std::string text = "VERSION\t" + manifest.Version + "\n";
    for (const TUpdateEntry& e : manifest.Entries) {
        text += e.Sha256 + "\t" + std::to_string(e.Size) + "\t" + (e.Mode == 0755 ? "755" : "644")
            + "\t" + e.Path + "\n";
    }
    return text;
}
