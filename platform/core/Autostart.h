#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The Exec value that starts the program without arguments: the path in double quotes,
// escaped by the desktop-entry rules (inside the quotes '"', '`', '$' and '\' get a
// backslash, '%' is doubled, then the value's own escapes of '\' and of tab, newline and
// carriage return). Nothing for a path that an entry cannot hold: empty, or with another
// control character.
std::optional<std::string> DesktopExecValue(std::string_view program);

// A per-user start of a program at log-on: the XDG autostart entry "<name>.desktop" in
// $XDG_CONFIG_HOME/autostart, looked up at each call so that a changed environment counts.
class AutostartEntry {
public:
    explicit AutostartEntry(std::string name);

    std::string Folder() const;
    std::string Path() const;
    // The folder is writable, or can be created: its nearest existing ancestor is a
    // writable folder.
    bool CanWrite() const;
    // Something stands at the entry's path, a dangling link too.
    bool Exists() const;
    // Creates the folder when missing and writes the entry at once (a reader never sees
    // half of it); false on any failure.
    bool Write(std::string_view program) const;
    // True when no entry is left.
    bool Remove() const;

private:
    std::string name_;
};

} // namespace plat
