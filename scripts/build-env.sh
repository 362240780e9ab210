# Sourced by the build scripts after they set $root: the compiler cache when one is
# installed, and a private runtime folder for the programs a build or a test run starts.

# Arguments for every CMake configure of the scripts.
suite_cmake_args=()
# clang with lld builds the suite in a fraction of gcc's time (gcc's precompiled headers
# alone are some 190 MB, read again by every unit); line tables are all a stack trace
# needs, and the programs stay optimised.
if command -v clang++ >/dev/null 2>&1; then
    suite_cmake_args+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG")
    if command -v ld.lld >/dev/null 2>&1; then
        suite_cmake_args+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
    fi
fi
if command -v ccache >/dev/null 2>&1; then
    suite_cmake_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Paths below the project root are hashed relative to it and the build folder is left
    # out, so a clone in another folder reuses the objects of the builds before it.
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
    # A precompiled header is made moments before the objects that include it.
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    # On a miss the compiler's own list of included files keys the entry; a separate pass
    # of the preprocessor would read every precompiled header as text again.
    export CCACHE_DEPEND=true
else
    # A build folder configured while ccache was there must not go on calling it.
    suite_cmake_args+=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
fi

# Test programs list their tests during the build and Qt asks for the runtime folder; a
# folder of our own keeps them quiet and out of the desktop session's folder. The caller
# removes it when done.
suite_runtime_dir=$(mktemp -d "${TMPDIR:-/tmp}/suite-runtime.XXXXXX")

# Configures a RelWithDebInfo build in folder $1 and builds the targets after it, with the
# runtime folder above for what the build runs; the runtime folder goes when it is done.
suite_build_targets() {
    local build=$1
    shift
    (
        export XDG_RUNTIME_DIR=$suite_runtime_dir
        trap 'rm -rf "$suite_runtime_dir"' EXIT
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${suite_cmake_args[@]}" >/dev/null
        cmake --build "$build" -j "$(nproc)" --target "$@"
    )
}
