#include "foundation/Unit_Logs.h"

#include "foundation/Unit_FileDir.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

struct LogState {
    std::mutex lock;
    std::string folder;
    std::string suffix;
    int date = 0; // yyyymmdd of the current file
    std::string path;
    TLogClock clock = nullptr;
};

LogState& State() {
    static LogState state;
    return state;
}

plat::TDateTime ReadClock(const LogState& s) {
    return s.clock ? s.clock() : plat::Now();
}

int DateKey(const plat::DateTimeParts& p) {
    return p.year * 10000 + p.month * 100 + p.day;
}

// Under the lock: points the current path at the day of the given time.
void SelectDay(LogState& s, const plat::DateTimeParts& now) {
    s.date = DateKey(now);
    char name[64];
    std::snprintf(name, sizeof name, "%04d%02d%02d", now.year, now.month, now.day);
    s.path = s.folder + name + s.suffix + ".log";
}

const char* LevelTag(int level) {
    switch (level) {
    case 0:
        return "[LOW] ";
    case 1:
        return "[MID] ";
    case 2:
        return "[HIG] ";
    case 3:
        return "[ERR] ";
    default:
        return "";
    }
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Under the lock: appends one whole line, creating the folder and the file when missing.
bool AppendLine(const LogState& s, const std::string& line) {
    constexpr int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
    int fd = open(s.path.c_str(), flags, 0666);
    if (fd < 0 && errno == ENOENT && ForceFolders(s.folder)) {
        fd = open(s.path.c_str(), flags, 0666);
    }
    if (fd < 0) {
        return false;
    }
    const bool written = WriteAll(fd, line);
    const bool closed = close(fd) == 0;
    return written && closed;
}

} // namespace

void OpenLog(const std::string& folder, const std::string& suffix) {
    LogState& s = State();
    std::lock_guard guard(s.lock);
    s.folder = AddTrailingBackslash(folder);
    s.suffix = suffix;
    ForceFolders(s.folder);
    SelectDay(s, plat::DecodeDateTime(ReadClock(s)));
}

void WriteLog(const std::string& message, int level) {
    LogState& s = State();
    std::lock_guard guard(s.lock);
    if (s.folder.empty()) {
        return; // not opened: there is nowhere to write
    }
    const plat::DateTimeParts now = plat::DecodeDateTime(ReadClock(s));
    if (DateKey(now) != s.date) {
        SelectDay(s, now);
    }
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", now.year, now.month,
        now.day, now.hour, now.minute, now.second);
    const std::string line = LevelTag(level) + std::string(stamp) + " - " + message + "\r\n";
    // A full or read-only disk must not take a worker or a window down with it.
    if (!AppendLine(s, line)) {
        std::fprintf(
            stderr, "WriteLog: cannot append to %s: %s\n", s.path.c_str(), std::strerror(errno));
    }
}

void SetLogClock(TLogClock clock) {
    LogState& s = State();
    std::lock_guard guard(s.lock);
    s.clock = clock;
}
