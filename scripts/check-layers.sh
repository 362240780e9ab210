#!/usr/bin/env bash
# Lists every #include of the project's own files that goes against the order of the layers:
# a folder may include only from itself and from the folders its row of the table names.
# Every tracked C and C++ file is read, and its include lines in quotes, and in angle
# brackets where they name one of the project's top folders. A row is one folder, without
# the folders below it: a file, or an included file, whose folder has no row fails, so a
# new folder gets its row before it gets any rights.
# Prints the number of includes read; exits 1 when any goes against the order.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# folder: the folders it may include from, besides itself ("*": every one).
table='
platform/core:
document: platform/core
platform/ui: platform/core document
foundation: platform/core
client/session: platform/core document platform/ui foundation
client/tasks: platform/core document platform/ui foundation client/session
client/detail: platform/core document platform/ui foundation client/session client/tasks
client/repository: platform/core document platform/ui foundation client/session client/tasks client/detail
client/favourites: platform/core document platform/ui foundation client/session client/tasks client/detail client/repository
client/messaging: platform/core document platform/ui foundation client/session client/tasks client/detail client/repository client/favourites
client/mainwindow: platform/core document platform/ui foundation client/session client/tasks client/detail client/repository client/favourites client/messaging
client: platform/core document platform/ui foundation client/session client/tasks client/detail client/repository client/favourites client/messaging client/mainwindow
client/sounds:
editor: platform/core document platform/ui foundation
launcher: platform/core document platform/ui foundation
cmake:
tests/support: platform/core document platform/ui
tests/peer:
tests/platform: tests/support tests/peer platform/core
tests/document: tests/support platform/core document
tests/ui: tests/support tests/document platform/core document platform/ui
tests/foundation: tests/support tests/peer platform/core platform/ui foundation
tests/client: tests/support tests/peer tests/foundation *
tests/client/shots: *
tests/client/under-test: *
tests/editor: tests/support platform/core document platform/ui foundation editor
tests/launcher: tests/support tests/peer platform/core document platform/ui foundation launcher
bench: *
fuzz: *
'

# Every C and C++ ending git knows of; a path with a blank in it would fail below as a
# folder of no row.
git ls-files -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.c++' '*.h' '*.hh' '*.hpp' '*.hxx' '*.h++' \
    '*.inc' '*.inl' '*.ipp' '*.tpp' '*.ixx' '*.cppm' '*.m' '*.mm' | LC_ALL=C sort | awk -v table="$table" '
function folder_of(path,    slash) {
    slash = match(path, /\/[^\/]*$/)
    return slash > 0 ? substr(path, 1, slash - 1) : ""
}
BEGIN {
    n = split(table, rows, "\n")
    for (i = 1; i <= n; ++i) {
        colon = index(rows[i], ":")
        if (colon > 0) {
            name = substr(rows[i], 1, colon - 1)
            allowed[name] = " " name " " substr(rows[i], colon + 1) " "
            split(name, top, "/")
            own[top[1]] = 1
        }
    }
}
{
    file = $0
    from = folder_of(file)
    if (!(from in allowed)) {
        printf "%s: its folder is not in the table of layers\n", file
        ++bad
    }
    number = 0
    while ((getline text < file) > 0) {
        ++number
        if (text !~ /^[ \t]*#[ \t]*include[ \t]*["<]/) {
            continue
        }
        angle = text ~ /^[ \t]*#[ \t]*include[ \t]*</
        sub(/^[^"<]*["<]/, "", text)
        sub(/[">].*$/, "", text)
        split(text, top, "/")
        # In angle brackets only the top folders of the table are ours; in quotes a name
        # without a folder is a file made beside the source (a moc file).
        if (angle ? !(top[1] in own) || index(text, "/") == 0 : index(text, "/") == 0) {
            continue
        }
        ++read
        if (!(from in allowed)) {
            continue
        }
        to = folder_of(text)
        if (!(to in allowed)) {
            printf "%s:%d: includes %s, of a folder not in the table of layers\n", file, number, text
            ++bad
        } else if (index(allowed[from], " " to " ") == 0 && index(allowed[from], " * ") == 0) {
            printf "%s:%d: includes %s: %s may not use %s\n", file, number, text, from, to
            ++bad
        }
    }
    close(file)
}
END {
    printf "layers: %d includes read, %d against the order\n", read, bad
    exit bad > 0 ? 1 : 0
}'
