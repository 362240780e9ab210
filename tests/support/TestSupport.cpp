/*
 * Helpers that the tests share for hex fixtures, environment variables, temporary folders, files
 * and waits on threads. ScopedEnv and TempDir tie a change outside the program to an object's
 * lifetime, so a test that fails early still undoes it. The waits are bounded by kHangGuardMs:
 * WaitUntilAsleep polls the state that the kernel reports for a thread, reading it through
 * ReadFileBytes, and ShellWaitFor writes the same bound into a shell loop.
 */
#include "tests/support/TestSupport.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

std::string Bytes(std::string_view hex) {
    std::string out;
    // The first digit of a pair waits here, and -1 means none is waiting. "0A" stores 0, then
    // pushes 0 * 16 + 10 = 10. Separators leave it alone, so "0 A" gives the same byte.
    int high = -1;
    for (char c : hex) {
        if (c == ' ' || c == ',' || c == '\n') {
            continue;
        }
        int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : (c >= 'a' && c <= 'f')                     ? c - 'a' + 10
                : (c >= 'A' && c <= 'F')                     ? c - 'A' + 10
                                                             : -1;
        if (v < 0) {
            throw std::invalid_argument("bad hex fixture");
        }
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    // A digit still waiting at the end means an odd number of them.
    if (high >= 0) {
        throw std::invalid_argument("odd hex fixture");
    }
    return out;
}

std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) {
            out.push_back(' ');
        }
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. An
    // unset variable leaves old_ empty, which the destructor tells apart from one set to an empty
    // string.
    if (const char* v = std::getenv(name)) {
        old_ = v;
    }
    setenv(name, value.c_str(), 1);
    if (name_ == "TZ") {
        tzset();
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
    if (name_ == "TZ") {
        tzset();
    }
}

TempDir::TempDir() {
    if (!dir_.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
}

std::string TempDir::path() const { return dir_.path().toStdString(); }

std::string TempDir::file(std::string_view name) const { return path() + "/" + std::string(name); }

// A file that cannot be opened reads as an empty string, so callers cannot tell it from an empty
// file.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool PathExists(const std::string& path) {
    struct stat st { };
    // lstat does not follow a link, so one whose target is gone still counts.
    return lstat(path.c_str(), &st) == 0;
}

bool TakesUnnamedFiles(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

std::string ShellWaitFor(const std::string& path) {
    // Steps of 20 ms.
    return "i=0\nwhile [ ! -e '" + path + "' ] && [ $i -lt " + std::to_string(kHangGuardMs / 20)
        + " ]; do sleep 0.02; i=$((i+1)); done\n";
}

int ThreadId() {
    return static_cast<int>(::gettid());
}

bool WaitUntilAsleep(const std::atomic<int>& threadId) {
    for (int waited = 0; waited < kHangGuardMs; ++waited) {
        if (const int id = threadId.load(); id != 0) {
            // The state follows the name, which is in parentheses and may hold anything.
            const std::string text
                = ReadFileBytes("/proc/self/task/" + std::to_string(id) + "/stat");
            // In "12 (a) b) S 1" the last ')' ends the name, and the state stands two characters
            // after it. A thread that has ended gives no text, so the loop goes on until its time
            // is up.
            const size_t close = text.rfind(')');
            if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S') {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::chrono::nanoseconds ThreadCpuTime() {
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace testsupport
