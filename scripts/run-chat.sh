#!/usr/bin/env bash
# Builds Quov and the test peer, starts the peer on 127.0.0.1 (main server 10101, message
# server 10102) and two clients, each with a user-data, settings and runtime folder of its
# own, so that "alice" in one and "bob" in the other can chat on one machine. Ends the
# peer when both clients have ended. Needs a display.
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

# Each client's first window opens at a corner of its own (Qt's own X11 geometry switch):
# with fresh folders both would open on the same spot, one hiding the other.
clients=()
for place in alice:+40+40 bob:-40+40; do
    user=${place%%:*}
    home="$work/$user"
    mkdir -p -m 700 "$home/data" "$home/config" "$home/runtime"
    XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
        "$build/client/Quov" -qwindowgeometry "${place#*:}" 3>&- &
    clients+=($!)
    pids+=($!)
done
echo "Test peer on 127.0.0.1:10101 (message server 10102)."
echo "Pushes: echo 'presence bob 4' > $work/peer.in   (see: $build/tests/peer/quov-peer --help)"
echo "Two clients, one at each top corner: sign in as \"alice\" in the left one and \"bob\" in"
echo "the right one (any password), then double-click the other in the contact tree and type."
echo "Close both clients to end."
for pid in "${clients[@]}"; do
    wait "$pid" || true
done
