#pragma once

#include "tests/support/Printers.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

// "03 03 00 44" -> the four bytes; spaces and commas are ignored.
std::string Bytes(std::string_view hex);
// The bytes as upper-case hex pairs separated by single spaces.
std::string Hex(std::string_view bytes);

// Sets an environment variable for the lifetime of the object (tzset() is called for TZ).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A temporary folder removed with everything below it at the end of the test.
class TempDir {
public:
    TempDir();
    std::string path() const;             // without a trailing '/'
    std::string file(std::string_view name) const;

private:
    QTemporaryDir dir_;
};

std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, std::string_view bytes);
// Anything stands at the path, a dangling link too.
bool PathExists(const std::string& path);
// Whether the folder's file system has unnamed files at all (O_TMPFILE).
bool TakesUnnamedFiles(const std::string& folder);

// How long a test waits for what must happen before it calls it a hang: far beyond the
// delays of a busy machine, well short of the run's own limit.
inline constexpr int kHangGuardMs = 20000;

// Whether this is the build under the sanitizers, which make large work many times slower:
// a test of such work makes it smaller there, so that its bounds hold in every build.
#ifdef SUITE_SANITIZED
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// Shell lines that wait until something stands at the path, for a hang guard's time at
// most: a started program then ends when the test says so.
std::string ShellWaitFor(const std::string& path);

// The calling thread's id, for WaitUntilAsleep.
int ThreadId();
// Until a thread of this process has put its id (ThreadId) there and then sleeps in the
// kernel, as in a blocked read; false after a hang guard's time.
bool WaitUntilAsleep(const std::atomic<int>& threadId);

// The calling thread's CPU time: a bound on a computation's cost that other processes on a
// loaded machine do not stretch.
std::chrono::nanoseconds ThreadCpuTime();

} // namespace testsupport
