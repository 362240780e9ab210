#!/usr/bin/env bash
# check-alone.sh: compiles every C++ source and header of the project (bench/ and fuzz/ aside)
# on its own, without the precompiled headers and batches of the build, so that one that
# includes too little fails here and not in the next build that sorts the batches otherwise.
# A header is compiled as a unit that includes it alone. Only syntax is checked.
#
# What it costs does not depend on what changed:
# - Each header is precompiled once for each set of flags that makes the same code, and a unit
#   starts from the precompiled state of the one of its includes that brings the most with it,
#   instead of reading it again: as every header compiles alone (precompiling one is its check),
#   what it brings is the same wherever it stands among the includes. A unit with anything but
#   comments before its first #include starts from nothing.
# - A unit that passed is remembered by the text of every project file it reads, its compile
#   command and the compiler and library headers ($SUITE_ALONE_CACHE, default
#   ~/.cache/suite-alone), and is not compiled again while they stay the same.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source "$root/scripts/build-env.sh"
work=$(mktemp -d)
trap 'rm -rf "$suite_runtime_dir" "$work"' EXIT
cache=${SUITE_ALONE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/suite-alone}
mkdir -p "$cache"

# A build folder of its own, configured without precompiled headers and batches, for the
# compile commands of each source; nothing is built there. Configured once: after that its
# own build file runs CMake again only when a CMake file or the list of sources changed.
build=$root/build-alone
configure=(-DCMAKE_BUILD_TYPE=Debug -DSUITE_PCH=OFF -DSUITE_UNITY=OFF -DSUITE_BENCH=OFF
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "${suite_cmake_args[@]}")
stamp=$(printf '%s\n' "${configure[@]}" | sha256sum | cut -c1-16)
if [[ ! -f "$build/build.ninja" || "$(cat "$build/.alone-configure" 2>/dev/null)" != "$stamp" ]]; then
    XDG_RUNTIME_DIR=$suite_runtime_dir cmake -S . -B "$build" -G Ninja "${configure[@]}" >/dev/null
    echo "$stamp" >"$build/.alone-configure"
else
    XDG_RUNTIME_DIR=$suite_runtime_dir ninja -C "$build" build.ninja >/dev/null
fi

{
    git ls-files -- '*.cpp' '*.h'
    git ls-files --others --exclude-standard -- '*.cpp' '*.h'
} | sort -u | grep -v -E '^(bench|fuzz)/' >"$work/files" || true

exec python3 - "$build/compile_commands.json" "$root" "$work" "$cache" "$(nproc)" <<'PY'
import concurrent.futures, hashlib, json, os, re, shlex, subprocess, sys, threading

db_path, root, work, cache, jobs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
files = [f for f in open(os.path.join(work, "files")).read().splitlines() if os.path.isfile(os.path.join(root, f))]
known = set(files)
moc = os.path.join(work, "moc")
pch_dir = os.path.join(work, "pch")
os.makedirs(moc)
os.makedirs(pch_dir)

text = {f: open(os.path.join(root, f), "rb").read() for f in files}
digest = {f: hashlib.sha256(t).hexdigest() for f, t in text.items()}

# The includes of a file in their order, each a project path or a library header's name, and
# whether the first one is the first thing the compiler reads (comments, blanks and
# "#pragma once" before it only).
include_re = re.compile(rb'^[ \t]*#[ \t]*include[ \t]*([<"])([^">\n]+)[">]', re.M)
comments_re = re.compile(rb'//[^\n]*|/\*.*?\*/', re.S)
def resolve(f, kind, name):
    if kind == b'"':
        near = os.path.normpath(os.path.join(os.path.dirname(f), name))
        if near in known:
            return near
    return name if name in known else None
includes, clean_first = {}, {}
for f in files:
    found = []
    for kind, raw in include_re.findall(text[f]):
        name = raw.decode(errors="replace")
        if name.endswith(".moc"):
            # What moc makes of a source is only needed to link: an empty stand-in does.
            open(os.path.join(moc, name), "w").close()
            continue
        path = resolve(f, kind, name)
        found.append(("project", path) if path else ("library", name))
    includes[f] = found
    lines = [l.strip() for l in comments_re.sub(b"", text[f]).splitlines() if l.strip()]
    lines = [l for l in lines if not re.match(rb"#\s*pragma\s+once$", l)]
    clean_first[f] = bool(found) and bool(lines) and include_re.match(lines[0]) is not None

def closure(f):
    seen, todo = set(), [f]
    while todo:
        x = todo.pop()
        if x not in seen:
            seen.add(x)
            todo += [p for k, p in includes[x] if k == "project"]
    return seen

# Each unit's command: a source's own, a header's that of its own source or of another
# source of its folder, with the header's path in place of the source.
db = json.load(open(db_path))
by_file = {}
for entry in db:
    path = os.path.relpath(os.path.realpath(entry["file"]), root)
    args = entry.get("arguments") or shlex.split(entry["command"])
    by_file.setdefault(path, (entry["directory"], args, entry["file"]))
def flags_of(args, source):
    out, skip = [], False
    for a in args[1:]:
        if skip:
            skip = False
        elif a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif a in ("-c", "-MD", "-MMD", "-g") or a.endswith("ccache") or os.path.realpath(a) == os.path.realpath(source):
            continue
        else:
            out.append(a)
    compiler = next(a for a in args if not a.endswith("ccache"))
    return [compiler] + out + ["-I" + moc, "-Wno-pragma-once-outside-header"]
units = {}
for f in files:
    if f.endswith(".cpp"):
        if f in by_file:
            directory, args, source = by_file[f]
            units[f] = (directory, flags_of(args, source))
        continue
    own = f[:-2] + ".cpp"
    peers = sorted(p for p in by_file if os.path.dirname(p) == os.path.dirname(f) and p.endswith(".cpp"))
    if own in by_file or peers:
        directory, args, source = by_file[own if own in by_file else peers[0]]
        units[f] = (directory, flags_of(args, source))

# What the library headers are: the compiler's version and the folders they come from, which
# a package's update touches.
compiler_id = {}
def library_id(flags):
    key = flags[0]
    if key not in compiler_id:
        compiler_id[key] = subprocess.run([key, "--version"], capture_output=True, text=True).stdout
    folders = [a[2:] if a.startswith("-I") else a for a in flags]
    folders += [os.path.join("/usr/include/c++", v) for v in os.listdir("/usr/include/c++")]
    stamps = [d + ":" + str(os.stat(d).st_mtime_ns) for d in sorted(set(folders))
              if os.path.isabs(d) and os.path.isdir(d) and not d.startswith((root + "/", work + "/"))]
    return compiler_id[key] + "\n".join(stamps)

def unit_key(f, flags):
    h = hashlib.sha256()
    h.update(library_id(flags).encode())
    h.update("\0".join(a for a in flags if not a.startswith("-I" + work)).encode())
    for p in sorted(closure(f)):
        h.update(("\0" + p + "\0" + digest[p]).encode())
    return h.hexdigest()

todo = {}
for f, (directory, flags) in sorted(units.items()):
    key = unit_key(f, flags)
    if not os.path.exists(os.path.join(cache, key)):
        todo[f] = (directory, flags, key)

# The precompiled states are shared by every target whose flags make the same code: made with
# each library's macros (QT_..._LIB) and header folders, which only add to what a unit of a
# target has, while a unit's own macros, which clang lets differ, stay its own.
def codegen(flags):
    out, skip = [], False
    for a in flags[1:]:
        if skip:
            skip = False
        elif a in ("-isystem", "-include"):
            skip = True
        elif not a.startswith(("-D", "-I", "-W")) and a != "-O0":
            out.append(a)
    return tuple([flags[0]] + out)
shared = {}
for directory, flags in units.values():
    group = shared.setdefault(codegen(flags), {"macros": [], "folders": []})
    pending = None
    for a in flags[1:]:
        if pending:
            if a not in group["folders"]:
                group["folders"] += [a]
            pending = None
        elif a == "-isystem":
            pending = a
        elif re.match(r"-D(QT_\w+_LIB|GTEST_\w+)(=|$)", a) and a not in group["macros"]:
            group["macros"].append(a)
def pch_flags(flags):
    code = codegen(flags)
    group = shared[code]
    folders = [x for d in group["folders"] for x in ("-isystem", d)]
    return [code[0]] + group["macros"] + ["-I" + root, "-I" + moc] + folders + list(code[1:]) + [
        "-Wno-pragma-once-outside-header"]

# The precompiled state of a header: that of a unit that includes the header alone, started
# from the state of the include it starts from in turn. Each one is removed once every unit
# that starts from it, or from one made from it, is done.
pch_jobs = {}
# The include a unit starts from: the one that brings the most with it. Any one of them would
# do, as each header compiles alone (its own check): what it brings is the same wherever it
# stands among them.
weights = {}
def weight(inc):
    kind, name = inc
    if kind == "library":
        return 1
    if name not in weights:
        reached = closure(name)
        weights[name] = len(reached) + sum(k == "library" for p in reached for k, _ in includes[p])
    return weights[name]
def first_include(f):
    return max(includes[f], key=weight) if clean_first[f] else None
def pch(flags, inc):
    kind, name = inc
    job_key = (codegen(flags), kind, name)
    if job_key in pch_jobs:
        return pch_jobs[job_key]
    first = first_include(name) if kind == "project" else None
    prefix = pch(flags, first) if first else None
    index = len(pch_jobs)
    wrapper = os.path.join(pch_dir, "%d.h" % index)
    with open(wrapper, "w") as out:
        out.write('#include "%s"\n' % os.path.join(root, name) if kind == "project" else "#include <%s>\n" % name)
    output = os.path.join(pch_dir, "%d.pch" % index)
    command = pch_flags(flags) + ["-x", "c++-header", wrapper, "-o", output]
    if prefix is not None:
        command[1:1] = ["-include-pch", prefix["output"]]
        prefix["users"] += 1
    job = {"name": name if kind == "project" else "<%s>" % name, "prefix": prefix, "directory": root,
           "command": command, "output": output, "future": None, "keys": [], "users": 0}
    pch_jobs[job_key] = job
    return job

unit_jobs = []
for f, (directory, flags, key) in todo.items():
    made = pch_jobs.get((codegen(flags), "project", f)) if f.endswith(".h") else None
    if made is not None:
        made["keys"].append(key)  # a header precompiled is checked by that
        continue
    first = first_include(f)
    prefix = pch(flags, first) if first else None
    source = os.path.join(root, f)
    command = flags + (["-x", "c++", source] if f.endswith(".h") else [source]) + ["-fsyntax-only"]
    if prefix is not None:
        command[1:1] = ["-include-pch", prefix["output"]]
        prefix["users"] += 1
    unit_jobs.append({"name": f, "prefix": prefix, "directory": directory, "command": command, "keys": [key]})
# A header first asked for as a unit and precompiled later for another is checked by that too.
for job in list(unit_jobs):
    made = pch_jobs.get((codegen(units[job["name"]][1]), "project", job["name"]))
    if job["name"].endswith(".h") and made is not None:
        made["keys"] += job["keys"]
        if job["prefix"] is not None:
            job["prefix"]["users"] -= 1
        unit_jobs.remove(job)

# Jobs run as soon as the state they start from is made; a header that does not compile alone
# fails every unit that starts from it, with its own message once.
pool = concurrent.futures.ThreadPoolExecutor(max_workers=jobs)
report = threading.Lock()
passed = []
failed = []
retried = []
def release(job):
    with report:
        job["users"] -= 1
        gone = job["users"] == 0
    if gone:
        os.remove(job["output"]) if os.path.exists(job["output"]) else None
        if job["prefix"] is not None:
            release(job["prefix"])
def run(job):
    try:
        return attempt(job)
    finally:
        if "output" not in job and job["prefix"] is not None:
            release(job["prefix"])
        elif "output" in job and job["users"] == 0:
            release_made(job)
def release_made(job):
    # Made for a header that no unit starts from: not kept.
    job["users"] = 1
    release(job)
def attempt(job):
    if job["prefix"] is not None and not job["prefix"]["future"].result():
        return False
    done = subprocess.run(job["command"], cwd=job["directory"], capture_output=True, text=True)
    if done.returncode != 0 and job["prefix"] is not None:
        # clang 14 fails now and then on a chain of precompiled states that it made itself (it
        # loses libstdc++'s __N, or crashes): the unit read whole decides.
        start = job["command"].index("-include-pch")
        whole = job["command"][:start] + job["command"][start + 2:]
        done = subprocess.run(whole, cwd=job["directory"], capture_output=True, text=True)
        with report:
            retried.append(job["name"])
    if done.returncode != 0:
        with report:
            sys.stdout.write(done.stdout + done.stderr)
            print("check-alone: %s does not compile alone" % job["name"], flush=True)
            failed.append(job["name"])
        return False
    for key in job.get("keys", []):
        open(os.path.join(cache, key), "w").close()
        passed.append(key)
    return True
# A header's state is made after the state it starts from: a job waits only on one submitted
# before it, so the workers never all wait.
def depth(job):
    return 0 if job["prefix"] is None else 1 + depth(job["prefix"])
made = sorted(pch_jobs.values(), key=depth)
for job in made:
    job["future"] = pool.submit(run, job)
for job in unit_jobs:
    job["future"] = pool.submit(run, job)
results = [job["future"].result() for job in made + unit_jobs]
pool.shutdown()
print("check-alone: %d sources and headers: %d passed before, %d checked now (%d headers precompiled, %d read"
      " again whole), %d failed" % (len(units), len(units) - len(todo), len(todo), len(pch_jobs), len(retried),
                                  len(todo) - len(passed)))
sys.exit(0 if all(results) else 1)
PY
