#!/usr/bin/env bash
# Builds Quov and the test peer, then starts Quov. Without a server named in the user's
# "Connect.cfg" the client goes to 127.0.0.1:10101, so the stand-alone test peer is started
# there for the session and stopped when Quov ends. Without a display Quov runs under
# xvfb-run. Arguments are passed on to Quov.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/scripts/deps.sh"
source "$root/scripts/build-env.sh"

build=$(realpath -m "${QUOV_BUILD_DIR:-build}")
echo "Building Quov and quov-peer in $build ..."
suite_build_targets "$build" Quov quov-peer

# The default user-data folder; a Config.ini that moves it moves Connect.cfg with it.
data=${XDG_DATA_HOME:-$HOME/.local/share}/Vantorelle
peer_pid=""
work=$(mktemp -d)
cleanup() {
    if [[ -n "$peer_pid" ]]; then
        kill "$peer_pid" 2>/dev/null || true
        wait "$peer_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

if [[ ! -e "$data/Conf/Connect.cfg" ]]; then
    # Push commands reach the peer through this pipe, held open here so that it never
    # sees the end of its input.
    mkfifo "$work/peer.in"
    exec 3<>"$work/peer.in"
    repo="$build/quov-peer-repository"
    "$build/tests/peer/quov-peer" --port 10101 --repo "$repo" <&3 >"$work/peer.out" 2>&1 &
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
        echo "Repository of the project \"Apollo\": $repo (127.0.0.1:10104)"
    fi
fi

# Outside a desktop session Qt would make a runtime folder of its own, and say so.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    runtime=/tmp/quov-runtime-$(id -u)
    mkdir -p -m 700 "$runtime" 2>/dev/null || true
    if [[ -d "$runtime" && -O "$runtime" && ! -L "$runtime" ]]; then
        chmod 700 "$runtime"
        export XDG_RUNTIME_DIR=$runtime
    fi
fi

# Quov runs in the background so that an end request reaches it at once: the signal is
# passed on as SIGTERM, which Quov answers by writing its settings and ending.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display: Quov runs on a virtual display (xvfb-run) that nobody can see; end it with Ctrl+C or: kill $$"
    # In a session of its own, so that the terminal's Ctrl+C cannot end the X server
    # before Quov has written its settings.
    setsid -w xvfb-run -a bash -c 'echo $$ >"$0"; exec "$@"' "$work/quov.pid" "$build/client/Quov" "$@" 3>&- &
else
    "$build/client/Quov" "$@" 3>&- &
    echo $! >"$work/quov.pid"
fi
child=$!
end_quov() {
    local pid
    pid=$(cat "$work/quov.pid" 2>/dev/null) || true
    kill -TERM "${pid:-$child}" 2>/dev/null || true
}
trap end_quov TERM INT HUP
while :; do
    wait "$child" && status=0 || status=$?
    kill -0 "$child" 2>/dev/null || break
done
exit "$status"
