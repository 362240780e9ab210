#!/usr/bin/env bash
# Lists every #include "..." that goes against the order of the layers: a folder may include
# only from itself and from the folders its row of the table names. A file belongs to the
# longest folder of the table its path starts with; a folder missing from the table fails.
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
tests/editor: tests/support platform/core document platform/ui foundation editor
tests/launcher: tests/support tests/peer platform/core document platform/ui foundation launcher
bench: *
fuzz: *
'

find platform document foundation client editor launcher cmake tests bench fuzz \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort | awk -v table="$table" '
function folder_of(path,    best, f) {
    best = ""
    for (f in allowed) {
        if (index(path, f "/") == 1 && length(f) > length(best)) {
            best = f
        }
    }
    return best
}
BEGIN {
    n = split(table, rows, "\n")
    for (i = 1; i <= n; ++i) {
        colon = index(rows[i], ":")
        if (colon > 0) {
            name = substr(rows[i], 1, colon - 1)
            allowed[name] = " " name " " substr(rows[i], colon + 1) " "
        }
    }
}
{
    file = $0
    from = folder_of(file)
    if (from == "") {
        printf "%s: its folder is not in the table of layers\n", file
        ++bad
    }
    number = 0
    while ((getline text < file) > 0) {
        ++number
        if (text !~ /^[ \t]*#[ \t]*include[ \t]*"/) {
            continue
        }
        ++read
        sub(/^[^"]*"/, "", text)
        sub(/".*$/, "", text)
        # A name without a folder is a file made beside the source (a moc file).
        if (from == "" || index(text, "/") == 0) {
            continue
        }
        to = folder_of(text)
        if (to == "") {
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
