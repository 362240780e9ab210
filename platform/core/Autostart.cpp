#include "platform/core/Autostart.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/UserFolders.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace plat {

namespace fs = std::filesystem;

std::optional<std::string> DesktopExecValue(std::string_view program) {
    if (program.empty()) {
        return std::nullopt;
    }
    // The quoting rule first, then the string escapes over the whole value: a literal
    // backslash in the path ends up as four.
    std::string quoted = "\"";
    for (const char c : program) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            return std::nullopt;
        }
        if (u == 0x7f) {
            return std::nullopt;
        }
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
        if (c == '%') {
            quoted += '%';
        }
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += c;
        }
    }
    return value;
}

AutostartEntry::AutostartEntry(std::string name)
    : name_(std::move(name)) { }

std::string AutostartEntry::Folder() const {
    return ConfigHomeDir() + "/autostart";
}

std::string AutostartEntry::Path() const {
    return Folder() + "/" + name_ + ".desktop";
}

bool AutostartEntry::CanWrite() const {
    fs::path folder = Folder();
    for (;;) {
        std::error_code ec;
        const fs::file_status status = fs::status(folder, ec);
        if (fs::exists(status)) {
            return fs::is_directory(status) && ::access(folder.c_str(), W_OK | X_OK) == 0;
        }
        if (status.type() != fs::file_type::not_found || !folder.has_relative_path()) {
            return false;
        }
        folder = folder.parent_path();
    }
}

bool AutostartEntry::Exists() const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(Path(), ec));
}

bool AutostartEntry::Write(std::string_view program) const {
    const std::optional<std::string> exec = DesktopExecValue(program);
    if (!exec) {
        return false;
    }
    std::error_code ec;
    fs::create_directories(Folder(), ec);
    if (ec) {
        return false;
    }
    const std::string entry
        = "[Desktop Entry]\nType=Application\nName=" + name_ + "\nExec=" + *exec + "\n";
    return WriteFileAtomic(Path(), entry);
}

bool AutostartEntry::Remove() const {
    std::error_code ec;
    fs::remove(Path(), ec);
    return !Exists();
}

} // namespace plat
