#pragma once

#include "launcher/UpdatePackage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// Progress of an install: the bytes to unpack in all, each file as it starts, and the size
// of each file put in place.
enum class TZipProgressKind { TotalSize2Process, NewFile, ProgressUpdate };
using TInstallProgress
    = std::function<void(TZipProgressKind kind, const std::string& fileName, int64_t size)>;

enum class TInstallResult { Done, Cancelled, Failed };

// Test seam: called after each file is swapped in; returning false stops the install there,
// as a power cut would.
using TSwapHook = std::function<bool(size_t swapped)>;

// Installs a checked package into the program folder, all or nothing:
// 1. under an exclusive lock on the program folder (a second launcher is refused), an
//    unfinished earlier install is first finished;
// 2. every target is planned: its folders are opened from the program folder one component
//    at a time without following links, and a link or other non-file in place is refused;
// 3. a journal naming the staged files is written, then every member's checked bytes
//    become a staged file beside its target (0644/0755, flushed to disk): linked in where
//    the check kept them on the same filesystem, else copied. Cancel or any failure here
//    removes what was staged: the old files stay;
// 4. the journal is marked for the swap and every staged file is renamed over its target
//    (so even a running program's file can be replaced), "Conf/Version.dat" gets the
//    package's version, and the journal goes.
TInstallResult InstallUpdatePackage(const TPackageCheck& package, const std::string& programDir,
    const std::atomic<bool>& cancel, const TInstallProgress& progress, std::string& problem,
    const TSwapHook& afterSwap = {});

// At start-up: an install stopped while staging is rolled back, one stopped during the swap
// is completed (with its version recorded). False when there was nothing to do or the
// program folder is locked by a running install.
bool RecoverPendingUpdate(const std::string& programDir);

// The journal's name in the program folder.
inline constexpr char JournalName[] = ".~vnt-journal";
