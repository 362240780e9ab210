#!/usr/bin/env bash
# check-alone.sh [BASE]: compiles each C++ source and header that changed since BASE on its
# own, without precompiled headers or batches, so that one that includes too little fails
# here and not in the next build that sorts the batches otherwise. A header is compiled as a
# unit that includes it alone. Only syntax is checked: no objects are written.
# BASE defaults to $SUITE_ALONE_BASE, else the newest commit made four hours or more before
# HEAD (a whole working session); the files of the work tree count as they are now.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source "$root/scripts/build-env.sh"
trap 'rm -rf "$suite_runtime_dir"' EXIT

base=${1:-${SUITE_ALONE_BASE:-}}
if [[ -z "$base" ]]; then
    head_time=$(git log -1 --format=%ct HEAD)
    base=$(git rev-list -1 --before="$((head_time - 4 * 3600))" HEAD || true)
fi
[[ -n "$base" ]] || base=$(git rev-list --max-parents=0 HEAD | tail -n 1)

mapfile -t changed < <({
    git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h'
    git ls-files --others --exclude-standard -- '*.cpp' '*.h'
} | sort -u | grep -v -E '^(bench|fuzz)/' || true)
if ((${#changed[@]} == 0)); then
    echo "check-alone: no source changed since $(git rev-parse --short "$base")"
    exit 0
fi

# A build folder of its own, configured without precompiled headers and batches, for the
# compile commands of each source; nothing is built there.
build=$root/build-alone
XDG_RUNTIME_DIR=$suite_runtime_dir cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DSUITE_PCH=OFF -DSUITE_UNITY=OFF -DSUITE_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    "${suite_cmake_args[@]}" >/dev/null

# Each changed file's command: a source's own; a header's is that of a source of its folder
# given the header's path in place of the source.
work=$(mktemp -d)
trap 'rm -rf "$suite_runtime_dir" "$work"' EXIT
commands=$work/commands
python3 - "$build/compile_commands.json" "$root" "$work/moc" "${changed[@]}" >"$commands" <<'PY'
import json, os, re, shlex, sys
db_path, root, moc, files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
# What moc makes of a source is only needed to link: an empty stand-in does to compile.
os.makedirs(moc, exist_ok=True)
for f in files:
    for name in re.findall(r'#include "([^"/]+\.moc)"', open(os.path.join(root, f), errors="replace").read()):
        open(os.path.join(moc, name), "w").close()
db = json.load(open(db_path))
by_file = {}
for entry in db:
    path = os.path.relpath(os.path.realpath(entry["file"]), root)
    args = entry.get("arguments") or shlex.split(entry["command"])
    by_file.setdefault(path, (entry["directory"], args, entry["file"]))
def with_source(args, old, new):
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a.endswith("ccache"):
            continue
        out.append(new if os.path.realpath(a) == os.path.realpath(old) else a)
    return out + ["-fsyntax-only", "-I" + moc]
for f in files:
    if f.endswith(".cpp"):
        found = by_file.get(f)
        if found is None:
            continue  # not compiled by any target of this configuration
        directory, args, source = found
        print(f, directory, shlex.join(with_source(args, source, source)), sep="\t")
    else:
        # A source that includes its own header first checks that header alone already.
        own = f[:-2] + ".cpp"
        if own in files and own in by_file:
            first = re.search(r'^#include [<"]([^">]+)[">]', open(os.path.join(root, own), errors="replace").read(), re.M)
            if first and first.group(1) == f:
                continue
        # Its own source's command where it has one, else that of another of its folder.
        folder = os.path.dirname(f)
        peers = sorted(p for p in by_file if os.path.dirname(p) == folder and p.endswith(".cpp"))
        if not peers:
            continue
        directory, args, source = by_file[own if own in by_file else peers[0]]
        # The header as a unit of its own: -x c++ reads it as a source, not a header to
        # precompile.
        unit = with_source(args, source, os.path.join(root, f))
        unit = unit[:1] + ["-x", "c++"] + unit[1:] + ["-Wno-pragma-once-outside-header"]
        print(f, directory, shlex.join(unit), sep="\t")
PY

# run_one LINE: compiles one file of the list; on failure, the compiler's words and the file.
run_one() {
    local file dir command out
    IFS=$'\t' read -r file dir command <<<"$1"
    if ! out=$(cd "$dir" && eval "$command" 2>&1); then
        printf '%s\ncheck-alone: %s does not compile alone\n' "$out" "$file"
        return 1
    fi
}
export -f run_one
count=$(wc -l <"$commands")
status=0
xargs -d '\n' -P "$(nproc)" -I{} bash -c 'run_one "$1"' _ {} <"$commands" || status=1
echo "check-alone: $count sources and headers changed since $(git rev-parse --short "$base") checked"
exit $status
