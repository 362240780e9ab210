/*
 * Finds the user's folders and name from the environment, with the password entry, Qt or fixed
 * subfolders of the home folder to fall back on. Nothing is cached. The data and config folders
 * build on HomeDir, and WindowsEnvironmentValue maps three Windows names onto the same functions,
 * so a change to one of these reaches its callers here too.
 */
#include "platform/core/UserFolders.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QStandardPaths>

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to nothing counts as unset, so callers may use front() on the result.
    if (v == nullptr || *v == '\0') {
        return std::nullopt;
    }
    return std::string(v);
}

// A field of this user's password entry (getpwuid_r: helpers run on any thread).
std::optional<std::string> PasswordEntry(char* passwd::*field) {
    passwd entry {};
    passwd* found = nullptr;
    std::vector<char> buf(16384);
    // A user without an entry gives 0 with found null, so both are tested. The fields point into
    // buf and are copied before it goes.
    if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr
        || entry.*field == nullptr) {
        return std::nullopt;
    }
    return std::string(entry.*field);
}

std::string WithoutTrailingSlash(std::string path) {
    // The size test keeps the root: "/home/a//" becomes "/home/a", but "/" stays.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool SameTextAscii(std::string_view a, const char* b) {
    return QByteArrayView(a.data(), static_cast<qsizetype>(a.size()))
               .compare(b, Qt::CaseInsensitive)
        == 0;
}

} // namespace

std::string HomeDir() {
    if (auto home = Env("HOME")) {
        return WithoutTrailingSlash(*home);
    }
    if (auto dir = PasswordEntry(&passwd::pw_dir)) {
        return WithoutTrailingSlash(*dir);
    }
    return "/";
}

std::string DataHomeDir() {
    if (auto xdg = Env("XDG_DATA_HOME"); xdg && xdg->front() == '/') {
        return WithoutTrailingSlash(*xdg);
    }
    return HomeDir() + "/.local/share";
}

std::string ConfigHomeDir() {
    if (auto xdg = Env("XDG_CONFIG_HOME"); xdg && xdg->front() == '/') {
        return WithoutTrailingSlash(*xdg);
    }
    return HomeDir() + "/.config";
}

std::string DocumentsDir() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty()) {
        return WithoutTrailingSlash(docs.toStdString());
    }
    return HomeDir() + "/Documents";
}

std::string FolderToOffer(const std::string& folder) {
    struct stat st { };
    // stat follows links, so a link to a folder is accepted and returned as given.
    if (!folder.empty() && folder.front() == '/' && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return folder;
    }
    return HomeDir();
}

std::string UserName() {
    if (auto user = Env("USER")) {
        return *user;
    }
    return PasswordEntry(&passwd::pw_name).value_or(std::string());
}

std::string ProgramDir() {
    if (QCoreApplication::instance() != nullptr) {
        return WithoutTrailingSlash(QCoreApplication::applicationDirPath().toStdString());
    }
    char buf[PATH_MAX];
    // readlink writes no closing NUL, so the string is built from the count it returns.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        return ".";
    }
    std::string exe(buf, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    // "/opt/app/prog" gives "/opt/app"; for "/prog" the slash is at 0 and the root is returned
    // rather than an empty string.
    return slash == 0 ? "/" : exe.substr(0, slash);
}

std::optional<std::string> WindowsEnvironmentValue(std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    // The real variable wins and is looked up in the exact case given; only the three names below
    // ignore case.
    if (auto v = Env(std::string(name).c_str())) {
        return v;
    }
    if (SameTextAscii(name, "APPDATA")) {
        return DataHomeDir();
    }
    if (SameTextAscii(name, "USERPROFILE")) {
        return HomeDir();
    }
    if (SameTextAscii(name, "USERNAME")) {
        auto user = UserName();
        return user.empty() ? std::nullopt : std::optional<std::string>(user);
    }
    return std::nullopt;
}

} // namespace plat
