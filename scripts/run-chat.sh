#!/usr/bin/env bash
# Builds Quov and the test peer, starts the peer on 127.0.0.1 (main server 10101, message
# server 10102) and two clients, each with a user-data, settings and runtime folder of its
# own, so that "alice" in one and "bob" in the other can chat on one machine. Ends the
# peer when both clients have ended (Exit in each; a closed window only goes to the tray),
# or everything on Ctrl+C. Needs a display.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/scripts/deps.sh"
source "$root/scripts/build-env.sh"

build=$(realpath -m "${QUOV_BUILD_DIR:-build}")
echo "Building Quov and quov-peer in $build ..."
suite_build_targets "$build" Quov quov-peer
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "run-chat.sh needs a display for its two windows." >&2
    exit 1
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkfifo "$work/peer.in"
exec 3<>"$work/peer.in"
"$build/tests/peer/quov-peer" --port 10101 --repo "$build/quov-peer-repository" <&3 >"$work/peer.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    grep -q "listening" "$work/peer.out" 2>/dev/null && break
    sleep 0.1
done

# With fresh folders both clients open their sign-in window on one default spot, one hiding
# the other: once each shows, alice's goes to the screen's left edge and bob's to its right.
place() {
    local pid=$1 edge=$2 win width screen
    win=$(timeout 60 xdotool search --sync --all --onlyvisible --pid "$pid" --name "Vantorelle - Logon" \
        2>/dev/null | head -n 1) || return 0
    [[ -n "$win" ]] || return 0
    if [[ "$edge" == left ]]; then
        xdotool windowmove "$win" 0 40
    else
        width=$(xdotool getwindowgeometry --shell "$win" | sed -n 's/^WIDTH=//p')
        screen=$(xdotool getdisplaygeometry | cut -d' ' -f1)
        xdotool windowmove "$win" $((screen - width - 10)) 40
    fi
}
clients=()
for user in alice bob; do
    home="$work/$user"
    mkdir -p -m 700 "$home/data" "$home/config" "$home/runtime"
    XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
        "$build/client/Quov" 3>&- &
    clients+=($!)
    pids+=($!)
done
place "${clients[0]}" left 3>&- &
place "${clients[1]}" right 3>&- &
echo "Test peer on 127.0.0.1:10101 (message server 10102)."
echo "Pushes: echo 'presence bob 4' > $work/peer.in   (see: $build/tests/peer/quov-peer --help)"
echo "Two clients, one at each edge of the screen: sign in as \"alice\" in the left one and"
echo "\"bob\" in the right one (any password), then double-click the other in the contact tree"
echo "and type."
# Closing a client's window only sends it to the tray.
echo "Closing a window sends its client to the tray: end each with Exit in its File menu or"
echo "its tray icon's menu; Ctrl+C here ends both clients and the peer."
for pid in "${clients[@]}"; do
    wait "$pid" || true
done
