#!/usr/bin/env bash
# Builds and starts Quov. Without a server named in the user's "Connect.cfg" the client
# goes to 127.0.0.1:10101, so the stand-alone test peer is started there for the session
# and stopped when Quov ends. Without a display Quov runs under xvfb-run. Arguments are
# passed on to Quov.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/scripts/deps.sh"
source "$root/scripts/build-env.sh"

build=$(realpath -m "${QUOV_BUILD_DIR:-build}")
XDG_RUNTIME_DIR=$suite_runtime_dir cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${suite_cmake_args[@]}" >/dev/null
XDG_RUNTIME_DIR=$suite_runtime_dir cmake --build "$build" -j "$(nproc)"
rm -rf "$suite_runtime_dir"

# The default user-data folder; a Config.ini that moves it moves Connect.cfg with it.
data=${XDG_DATA_HOME:-$HOME/.local/share}/Vantorelle
peer_pid=""
work=""
cleanup() {
    if [[ -n "$peer_pid" ]]; then
        kill "$peer_pid" 2>/dev/null || true
        wait "$peer_pid" 2>/dev/null || true
    fi
    [[ -n "$work" ]] && rm -rf "$work"
}
trap cleanup EXIT

if [[ ! -e "$data/Conf/Connect.cfg" ]]; then
    work=$(mktemp -d)
    # Push commands reach the peer through this pipe, held open here so that it never
    # sees the end of its input.
    mkfifo "$work/peer.in"
    exec 3<>"$work/peer.in"
    "$build/tests/peer/quov-peer" --port 10101 <&3 >"$work/peer.out" 2>&1 &
    peer_pid=$!
    for _ in $(seq 50); do
        grep -q "listening" "$work/peer.out" 2>/dev/null && break
        if ! kill -0 "$peer_pid" 2>/dev/null; then
            echo "quov-peer did not start (is port 10101 in use?):" >&2
            cat "$work/peer.out" >&2
            peer_pid=""
            break
        fi
        sleep 0.1
    done
    if [[ -n "$peer_pid" ]]; then
        echo "Test peer on 127.0.0.1:10101: sign in as \"alice\" with any password."
        echo "Pushes: echo 'presence bob 4' > $work/peer.in   (see: $build/tests/peer/quov-peer --help)"
    fi
fi

trap 'exit 143' TERM INT HUP
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    xvfb-run -a "$build/client/Quov" "$@" 3>&-
else
    "$build/client/Quov" "$@" 3>&-
fi
