#!/usr/bin/env bash
# Tries Vantorelle as a new user would: builds the suite, lays out a throwaway installation
# (a program folder with Quov and Vantorelle, a Config.ini trusting a fresh publisher key, an
# older Version.dat) and user-data folder, signs a sample update package, serves it with the
# test peer (main server 127.0.0.1:10101, upgrade server 127.0.0.1:10103) and runs
# Vantorelle, which shows the description, installs, shows Finish and then starts Quov
# (sign in as "alice" with any password). Everything is removed when Quov ends. Without a
# display it all runs under xvfb-run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [[ "${1:-}" == "--inside" ]]; then
    # Under the display: the launcher, then the client it started, until the client ends.
    prog=$2
    "$prog/Vantorelle"
    while :; do
        running=""
        for exe in /proc/[0-9]*/exe; do
            [[ "$(readlink "$exe" 2>/dev/null)" == "$prog/Quov" ]] && running=1 && break
        done
        [[ -z "$running" ]] && break
        sleep 1
    done
    exit 0
fi

cd "$root"
"$root/scripts/deps.sh"
source "$root/scripts/build-env.sh"
export XDG_RUNTIME_DIR=$suite_runtime_dir
build=$(realpath -m "${QUOV_BUILD_DIR:-build}")
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${suite_cmake_args[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target Quov Vantorelle vantorelle-publish quov-peer

work=$(mktemp -d)
peer_pid=""
cleanup() {
    if [[ -n "$peer_pid" ]]; then
        kill "$peer_pid" 2>/dev/null || true
        wait "$peer_pid" 2>/dev/null || true
    fi
    rm -rf "$work" "$suite_runtime_dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

publish="$build/launcher/vantorelle-publish"
prog="$work/program"
data="$work/user-data"
mkdir -p "$prog/Conf" "$data" "$work/release"
cp "$build/client/Quov" "$build/client/Vantorelle" "$prog/"
cp -r "$build/client/Snd" "$prog/"
key=$("$publish" keygen "$work/publisher.key")
cat >"$prog/Conf/Config.ini" <<INI
[PATH]
USER_DATA=$data/
[UPDATE]
PUBLIC_KEYS=$key
INI
"$publish" stamp "$prog" v1.0.0

# The update: the client as just built, and release notes.
cp "$build/client/Quov" "$work/release/"
printf 'Vantorelle 1.1.0\n\nThe task tree opens faster.\n' >"$work/release/WhatsNew.txt"
"$publish" pack "$work/publisher.key" v1.1.0 "$work/update.zip" "$work/release"
printf 'Version 1.1.0\n- The task tree opens faster.\n- New release notes in WhatsNew.txt.\n' >"$work/desc.txt"

mkfifo "$work/peer.in"
exec 3<>"$work/peer.in"
"$build/tests/peer/quov-peer" --port 10101 --upgrade-version v1.1.0 \
    --upgrade-package "$work/update.zip" --upgrade-desc "$work/desc.txt" <&3 >"$work/peer.out" 2>&1 &
peer_pid=$!
for _ in $(seq 50); do
    grep -q "listening" "$work/peer.out" 2>/dev/null && break
    if ! kill -0 "$peer_pid" 2>/dev/null; then
        echo "quov-peer did not start (are ports 10101 and 10103 free?):" >&2
        cat "$work/peer.out" >&2
        exit 1
    fi
    sleep 0.1
done
echo "Installation in $prog (version v1.0.0); the upgrade server offers v1.1.0."

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display: running under xvfb-run, where nobody can see it; Ctrl+C ends it."
    xvfb-run -a "$0" --inside "$prog" 3>&-
else
    "$0" --inside "$prog" 3>&-
fi
