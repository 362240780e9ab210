#include "client/repository/srcRepoNames.h"

#include "foundation/Unit_Utils.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/SafePathComponent.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// The real path of the deepest part of the path that exists, followed by the rest as it
// stands: a link on the way is resolved, a part yet to be made is taken as written.
std::optional<std::string> ResolveExisting(const std::string& path) {
    std::string head = path;
    std::string tail;
    while (!head.empty()) {
        char real[PATH_MAX];
        if (::realpath(head.c_str(), real) != nullptr) {
            return std::string(real) + tail;
        }
        struct stat st { };
        if (::lstat(head.c_str(), &st) == 0) {
            return std::nullopt; // there, yet not resolvable: a dangling link
        }
        const size_t slash = head.find_last_of('/');
        if (slash == std::string::npos || slash == 0) {
            return std::nullopt;
        }
        tail = head.substr(slash) + tail;
        head.resize(slash);
    }
    return std::nullopt;
}

std::string HexByte(unsigned char b) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", b);
    return hex;
}

} // namespace

std::string RepoLowerCase(std::string_view name) {
    const auto asciiLower = [](std::string_view text) {
        std::string lower(text);
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return lower;
    };
    // ASCII names, nearly all of them, need no codec: only A-Z change.
    if (std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; })) {
        return asciiLower(name);
    }
    const QString folded = plat::AnsiCodec::ToUnicode(name).toLower();
    if (auto bytes = plat::AnsiCodec::FromUnicode(folded); bytes && bytes->size() == name.size()) {
        return *bytes;
    }
    return asciiLower(name);
}

bool SameRepoName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && RepoLowerCase(a) == RepoLowerCase(b);
}

std::string PrintableRepoName(std::string_view name) {
    std::string out;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '%') {
            out += HexByte(b);
        } else {
            out += c;
        }
    }
    return out;
}

std::string PrintableLocalName(std::string_view path) {
    std::string out;
    for (size_t i = 0; i < path.size();) {
        const auto b = static_cast<unsigned char>(path[i]);
        if (const size_t length = b >= 0x80 ? plat::Utf8SequenceLength(path, i) : 0) {
            out.append(path.substr(i, length));
            i += length;
            continue;
        }
        out += b < 0x80 ? PrintableRepoName(path.substr(i, 1)) : HexByte(b);
        ++i;
    }
    return out;
}

std::string RefusedServerNameLine(const std::string& where, std::string_view name) {
    // Enough to tell the entry; the whole of a name a short string cannot hold is noise.
    constexpr size_t Longest = 255;
    constexpr int Shown = 64;
    const std::string shown = name.size() > Longest ? ShortenText(name, Shown) : std::string(name);
    return "Refused name from server : " + where + PrintableRepoName(shown);
}

bool IsRepoTempFileName(std::string_view name) {
    return name.size() == 12 && name.substr(0, 2) == ".~" && name.substr(8) == ".tmp";
}

bool IsRepoStateFileName(std::string_view name) {
    // Folding keeps the length: most names are ruled out without a copy.
    if (name.size() != 12 && name.size() != 11) {
        return false;
    }
    const std::string lower = RepoLowerCase(name);
    return lower == "__root__.rpo" || lower == "__dir__.rpo";
}

bool IsAcceptedRepoName(std::string_view name) {
    if (!plat::IsSafePathComponent(name) || IsRepoStateFileName(name) || IsRepoTempFileName(name)) {
        return false;
    }
    // ASCII reads the same in every code page: already checked above, no codec needed.
    if (std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; })) {
        return true;
    }
    const auto local = RepoNameToLocal(name);
    return local && plat::IsSafePathComponent(*local);
}

std::optional<std::string> RepoNameToLocal(std::string_view wireName) {
    const QString text = plat::AnsiCodec::ToUnicode(wireName);
    if (text.contains(QChar::ReplacementCharacter)) {
        return std::nullopt;
    }
    return text.toStdString();
}

std::optional<std::string> LocalNameToRepo(std::string_view localName) {
    const QString text
        = QString::fromUtf8(localName.data(), static_cast<qsizetype>(localName.size()));
    if (text.toUtf8() != QByteArray(localName.data(), static_cast<qsizetype>(localName.size()))) {
        return std::nullopt; // not UTF-8: no name of ours
    }
    return plat::AnsiCodec::FromUnicode(text);
}

std::optional<std::string> FileSystemNameToRepo(const std::string& fileSystemName) {
    // ASCII, nearly every name, is the same bytes on both sides: a folder of a hundred
    // thousand files would otherwise pass through three codecs per name.
    if (std::all_of(fileSystemName.begin(), fileSystemName.end(),
            [](char c) { return (c & 0x80) == 0 && c != 0; })) {
        return fileSystemName;
    }
    return LocalNameToRepo(QFile::decodeName(fileSystemName.c_str()).toStdString());
}

std::optional<std::string> RepoLocalFolder(
    const std::string& localHome, std::string_view namesPath) {
    if (localHome.empty() || localHome.front() != '/') {
        return std::nullopt;
    }
    std::string folder = localHome.back() == '/' ? localHome : localHome + "/";
    TStringList parts;
    SplitString('\\', namesPath, parts);
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (!IsAcceptedRepoName(part)) {
            return std::nullopt;
        }
        folder += *RepoNameToLocal(part) + "/";
    }
    const auto home = ResolveExisting(localHome);
    const auto real = ResolveExisting(folder);
    if (!home || !real || !plat::IsPathInside(*home, *real)) {
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> RepoLocalFile(
    const std::string& localHome, std::string_view namesPath, std::string_view fileName) {
    const auto folder = RepoLocalFolder(localHome, namesPath);
    if (!folder || !IsAcceptedRepoName(fileName)) {
        return std::nullopt;
    }
    const std::string path = *folder + *RepoNameToLocal(fileName);
    const auto home = ResolveExisting(localHome);
    const auto real = ResolveExisting(path);
    if (!home || !real || !plat::IsPathInside(*home, *real) || *real == *home) {
        return std::nullopt;
    }
    return path;
}
