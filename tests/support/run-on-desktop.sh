#!/usr/bin/env bash
# run-on-desktop.sh COMMAND...: runs COMMAND on an X display of its own under the openbox
# window manager, for the tests that read what a window manager makes of our windows (the
# offscreen platform has none). Xvfb takes the first free display, openbox manages it, and
# COMMAND runs on Qt's xcb platform once openbox is up; both end however COMMAND ends, and
# its status is the script's.
set -uo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/on-desktop.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# fail WHAT LOG: the server or window manager did not come up; its own lines say why.
fail() {
    echo "run-on-desktop.sh: $1 did not start" >&2
    cat "$2" >&2
    exit 1
}

# Xvfb writes the display it took to the pipe once it accepts clients.
mkfifo "$work/display" "$work/wm"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 30 display <"$work/display" || fail Xvfb "$work/xvfb.log"
export DISPLAY=:$display

# openbox runs its start-up command when it manages the screen; its folders are ours.
exec {wm}<>"$work/wm"
HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data \
    openbox --sm-disable --startup "sh -c 'echo up >$work/wm'" >"$work/openbox.log" 2>&1 &
pids+=($!)
read -r -t 30 -u "$wm" || fail openbox "$work/openbox.log"

# This desktop has no session bus: with none named, D-Bus would try to launch one for the
# display (a second's wait, and a leak in its failure the sanitizers report), and the
# caller's would be another desktop's.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
# In the background, so that a signal to the script ends it at once and the cleanup runs.
QT_QPA_PLATFORM=xcb "$@" &
pids+=($!)
wait $!
