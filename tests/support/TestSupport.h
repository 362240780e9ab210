#pragma once

#include <QTemporaryDir>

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

} // namespace testsupport
