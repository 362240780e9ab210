#include "platform/core/ProcessStart.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string commandLineOf(const std::string& path, const std::vector<std::string>& arguments) {
    std::string line = path;
    for (const std::string& a : arguments) {
        line += ' ';
        line += a;
    }
    return line;
}

// Reads the errno a failed exec wrote; 0 when the pipe closed empty (the exec succeeded).
int readExecError(int fd) {
    int error = 0;
    size_t got = 0;
    while (got < sizeof error) {
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(&error) + got, sizeof error - got);
        if (n == 0) {
            return got == 0 ? 0 : EIO;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        got += static_cast<size_t>(n);
    }
    return error;
}

} // namespace

void RunCommandLine(const std::string& path, const std::vector<std::string>& arguments) {
    // Everything the child needs is built before fork: after it only async-signal-safe calls.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        throw std::runtime_error(
            std::strerror(errno) + std::string("\r\n") + commandLineOf(path, arguments));
    }
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::close(report[0]);
        // The grandchild runs the program; the middle child ends at once, so the program is
        // handed to init and never becomes our zombie.
        const pid_t child = ::fork();
        if (child == 0) {
            ::execv(path.c_str(), argv.data());
            const int error = errno;
            [[maybe_unused]] ssize_t n = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        if (child < 0) {
            const int error = errno;
            [[maybe_unused]] ssize_t n = ::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    int error = middle < 0 ? errno : 0;
    ::close(report[1]);
    if (middle > 0) {
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) { }
        // Closed on exec (success) or after the error was written.
        error = readExecError(report[0]);
    }
    ::close(report[0]);
    if (error != 0) {
        throw std::runtime_error(
            std::strerror(error) + std::string("\r\n") + commandLineOf(path, arguments));
    }
}
