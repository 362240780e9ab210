#!/usr/bin/env bash
# Builds Marquen, then starts it with the arguments (a document to open). Without a display
# it runs under xvfb-run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/scripts/deps.sh"
source "$root/scripts/build-env.sh"

build=$(realpath -m "${QUOV_BUILD_DIR:-build}")
echo "Building Marquen in $build ..."
suite_build_targets "$build" Marquen

if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    runtime=/tmp/quov-runtime-$(id -u)
    mkdir -p -m 700 "$runtime" 2>/dev/null || true
    if [[ -d "$runtime" && -O "$runtime" && ! -L "$runtime" ]]; then
        chmod 700 "$runtime"
        export XDG_RUNTIME_DIR=$runtime
    fi
fi

# Relative document paths are the caller's.
args=()
for a in "$@"; do
    if [[ -e "$a" ]]; then
        args+=("$(realpath "$a")")
    else
        args+=("$a")
    fi
done
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display: Marquen runs on a virtual display (xvfb-run) that nobody can see; end it with Ctrl+C."
    exec xvfb-run -a "$build/client/Marquen" "${args[@]}"
fi
exec "$build/client/Marquen" "${args[@]}"
