/*
 * Decides where the program's files live and reads and writes the small settings kept there. The
 * constructor settles the user-data folder once, from the INI setting, the default or a temporary
 * folder of this run, and records any trouble in userDataProblem_. The path getters then append
 * fixed names to programDir_, userDataDir_ or documentsDir_, while paths built from a host or user
 * ID pass through ServerPath and UserPath, which give an empty string for a name that cannot be
 * used. The load and save methods build on these getters. The server history is a short list
 * without duplicates, merged from two files.
 */
#include "foundation/srcConfFile.h"

#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Strm.h"
#include "foundation/Unit_Utils.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/SafePathComponent.h"
#include "platform/core/UserFolders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Installed by a program with the colour dialog, on the GUI thread.
TCustomColorHooks customColorHooks;

const char* const DefaultUserData = "%APPDATA%/Vantorelle/";
const char* const DefaultVersion = "v0.9.44l";

// True for a regular file or a link to one; a folder, or a path that cannot be examined, counts as
// absent.
bool FileExists(const std::string& path) {
    struct stat st { };
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder without its trailing slash: "/a/b.lst" gives "/a", while "/b.lst" gives "/" rather
// than an empty string.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The result is a view into the argument, which must outlive it. Blank text returns early, since
// substr would throw for a start of npos.
std::string_view Trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A host or user ID as one folder name: the code page's text in the file system's UTF-8,
// encoded so that it cannot name a folder outside the one it is joined to.
std::optional<std::string> FolderName(std::string_view ansi) {
    return plat::SafePathComponent(plat::AnsiCodec::ToUnicode(ansi).toStdString());
}

// Leaves port untouched on failure, which ParseHostPort relies on. The limit of five digits keeps
// stoi from overflowing: "99999" converts and is then refused by the range test. Signs and blanks
// are refused as well.
bool ParsePort(std::string_view text, int& port) {
    if (text.empty() || text.size() > 5
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const int value = std::stoi(std::string(text));
    if (value > 65535) {
        return false;
    }
    port = value;
    return true;
}

} // namespace

// The first matching key wins. No value means that the file, section or key is missing; a key with
// nothing after the '=' gives an empty string instead, and ChooseUserDataDir treats the two
// differently.
std::optional<std::string> ReadIniValue(
    const std::string& path, std::string_view section, std::string_view key) {
    std::ifstream in(path);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        const std::string_view text = Trimmed(line);
        if (text.empty() || text.front() == ';') {
            continue;
        }
        if (text.front() == '[') {
            // A lone "[" fails the test for ']' first, so size() - 2 cannot wrap below zero. A
            // header without its closing bracket ends the current section.
            inSection = text.back() == ']' && SameText(text.substr(1, text.size() - 2), section);
            continue;
        }
        // The split is at the first '=', so a value may itself contain one: "K=/a=b" gives "/a=b".
        const size_t eq = text.find('=');
        if (inSection && eq != std::string_view::npos
            && SameText(Trimmed(text.substr(0, eq)), key)) {
            return std::string(Trimmed(text.substr(eq + 1)));
        }
    }
    return std::nullopt;
}

TSvrInfo ParseHostPort(std::string_view text) {
    TSvrInfo server;
    ParseHostPort(text, server);
    return server;
}

// The default port is stored first and replaced only by a valid one: "srv:8080" gives 8080, while
// "srv", "srv:" and "srv:70000" all keep DefaultServerPort. Without a colon the whole text becomes
// the host.
void ParseHostPort(std::string_view text, TSvrInfo& server) {
    const size_t colon = text.find(':');
    server.Host = std::string(text.substr(0, colon));
    server.Port = DefaultServerPort;
    if (colon != std::string_view::npos) {
        ParsePort(text.substr(colon + 1), server.Port);
    }
}

namespace {

namespace fs = std::filesystem;

// Why no file can be written in the folder, nor the folder made, as an errno; 0 when it can.
// Nothing is made: the program makes its folders where it writes.
int UnusableFolder(const std::string& folder) {
    std::error_code ec;
    fs::path p = fs::path(folder).lexically_normal();
    for (const fs::path& part : p) {
        if (part.native().size() > NAME_MAX) {
            return ENAMETOOLONG;
        }
    }
    // PATH_MAX counts the terminating null, so a path of exactly that length is already too long.
    if (p.native().size() >= PATH_MAX) {
        return ENAMETOOLONG;
    }
    // Climbs to the nearest ancestor that exists: for "/home/u/x/y" with nothing below "/home/u",
    // it stops at "/home/u". The link itself is examined, so a dangling link stops the climb and
    // is then reported as ENOTDIR. The test for a relative part ends the loop at the root.
    while (!fs::exists(fs::symlink_status(p, ec)) && p.has_relative_path()) {
        p = p.parent_path();
    }
    if (!fs::is_directory(p, ec)) {
        return ENOTDIR;
    }
    // Making an entry in a folder takes both write and search permission.
    return ::access(p.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

// A value as a box can show it: one longer than a name may be is cut to a line, with its
// length.
std::string Shown(const std::string& value) {
    if (value.size() <= NAME_MAX) {
        return value;
    }
    // With a NAME_MAX of 255, a value of 300 bytes becomes its first 64 bytes followed by "...
    // (300 bytes)".
    return value.substr(0, 64) + "... (" + std::to_string(value.size()) + " bytes)";
}

// The run's own folder goes when the last object that names it does.
void RemoveRunFolder(const std::string* folder) {
    // The error_code form is used because this runs as a shared_ptr deleter, where a file system
    // exception must not escape.
    std::error_code ec;
    fs::remove_all(*folder, ec);
    delete folder;
}

} // namespace

TConfFiles::TConfFiles()
    : TConfFiles(plat::ProgramDir()) { }

// Both folders get a trailing separator, because the getters append names to them directly. An
// empty userDataProblem_ afterwards means that the configured or default folder is in use without
// trouble.
TConfFiles::TConfFiles(const std::string& programDir)
    : programDir_(AddTrailingBackslash(programDir))
    , documentsDir_(AddTrailingBackslash(plat::DocumentsDir())) {
    const TUserDataChoice choice = ChooseUserDataDir();
    // This must be set before the usability test below, which may replace it through UseRunFolder.
    userDataDir_ = choice.folder;
    const std::string setting = "USER_DATA of " + GetConfigIniPath();
    if (!choice.unused.empty()) {
        userDataProblem_ = setting + " is " + choice.unused
            + (choice.written.empty() ? ".\n" : ":\n" + Shown(choice.written) + "\n");
    }
    // Nothing could be saved there, not even the log that would tell of it.
    if (const int error = UnusableFolder(userDataDir_); error != 0) {
        const std::string why = std::string(" cannot be used (") + std::strerror(error) + "):\n";
        // The wording depends on which folder failed: the configured one when the setting was
        // accepted, the default one when the setting had already been rejected.
        userDataProblem_ += choice.unused.empty() ? setting + " names a folder that" + why
                                                  : "The default folder" + why;
        userDataProblem_ += Shown(userDataDir_) + "\n";
        UseRunFolder(userDataProblem_);
    } else if (!choice.unused.empty()) {
        userDataProblem_ += "This run uses the default folder instead:\n" + userDataDir_;
    }
}

// The sign-in and every cache still work, on a folder of this run alone.
void TConfFiles::UseRunFolder(const std::string& why) {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "Vantorelle-XXXXXX").native();
    // When there is no temporary folder mkdtemp is not tried, and the message takes its reason
    // from ec rather than errno. On this path userDataDir_ keeps the unusable folder and
    // runFolder_ stays empty.
    if (ec || ::mkdtemp(pattern.data()) == nullptr) {
        userDataProblem_ = why + "No temporary folder could be made either ("
            + std::strerror(ec ? ec.value() : errno)
            + "): the caches are kept in memory.\nNothing is saved in this run.";
        return;
    }
    // mkdtemp has replaced the X's in pattern in place, so it now holds the real folder name.
    // RemoveRunFolder deletes the string as well as the folder, hence the plain new.
    runFolder_ = std::shared_ptr<const std::string>(new std::string(pattern), RemoveRunFolder);
    userDataDir_ = AddTrailingBackslash(pattern);
    // The caller passes userDataProblem_ itself as why; this works because the whole right side is
    // built before the assignment.
    userDataProblem_ = why
        + "This run uses a temporary folder of its own instead, removed at its end:\n"
        + userDataDir_ + "\nNothing is saved in this run.";
}

// Evaluates the setting afresh, so it names the chosen folder even when this run has moved to a
// temporary one. The path getters use userDataDir_ instead.
std::string TConfFiles::GetUserDataDir() const {
    return ChooseUserDataDir().folder;
}

// Fills in three things: folder, always usable as a prefix; written, the setting as found in the
// file; and unused, the reason it was rejected, empty when it was accepted or absent. May create
// Config.ini although it is const.
TConfFiles::TUserDataChoice TConfFiles::ChooseUserDataDir() const {
    const std::string ini = GetConfigIniPath();
    TUserDataChoice choice;
    std::optional<std::string> value;
    if (FileExists(ini)) {
        value = ReadIniValue(ini, "PATH", "USER_DATA");
    } else {
        // value stays unset on this path, so a first run takes the default without reporting a
        // problem, whether or not the file could be written.
        std::string text = "[PATH]\nUSER_DATA=";
        text += DefaultUserData;
        text += '\n';
        // An installed program folder is usually read-only: run on the default.
        if (!ForceFolders(GetAppConfDir()) || !plat::WriteFileAtomic(ini, text)) {
            std::fprintf(
                stderr, "Cannot write %s; using the default user-data folder\n", ini.c_str());
        }
    }
    std::string folder = ExpandEnvVars(value.value_or(DefaultUserData));
    // Settings may use Windows separators; converting them before the test for a leading '/' lets
    // both styles be judged alike.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (value) {
        choice.written = *value;
        // The order of the tests matters: front() needs a text that is not empty. As an example,
        // "Data\Sub" becomes "Data/Sub", is rejected as not absolute, and the default is used.
        if (value->empty()) {
            choice.unused = "empty";
        } else if (folder.empty()) {
            choice.unused = "too long once its variables are expanded";
        } else if (folder.front() != '/') {
            // It would land wherever the program was started from.
            choice.unused = "not an absolute folder";
        }
    }
    if (!choice.unused.empty()) {
        folder = ExpandEnvVars(DefaultUserData);
    }
    choice.folder = AddTrailingBackslash(folder);
    return choice;
}

// The getters from here to the thesaurus path depend on the program folder alone. They build text
// and create nothing; those that name a folder end in a slash, so that others can append to them.
std::string TConfFiles::GetLauncherPath() const {
    return programDir_ + "Vantorelle";
}
std::string TConfFiles::GetClientPath() const {
    return programDir_ + "Quov";
}
std::string TConfFiles::GetAppConfDir() const {
    return programDir_ + "Conf/";
}
std::string TConfFiles::GetConfigIniPath() const {
    return GetAppConfDir() + "Config.ini";
}
std::string TConfFiles::GetVersionFilePath() const {
    return GetAppConfDir() + "Version.dat";
}
std::string TConfFiles::GetAppColorsPath() const {
    return GetAppConfDir() + "Colors.lst";
}
std::string TConfFiles::GetAppServersPath() const {
    return GetAppConfDir() + "Servers.lst";
}
std::string TConfFiles::GetSkinDir() const {
    return programDir_ + "Skin/";
}
std::string TConfFiles::GetLoginLogoPath() const {
    return GetSkinDir() + "Login_Logo.jpg";
}
std::string TConfFiles::GetAlertBackgroundPath() const {
    return GetSkinDir() + "AlertBG.bmp";
}
std::string TConfFiles::GetAlertCloseImagePath() const {
    return GetSkinDir() + "AlertClose.bmp";
}
std::string TConfFiles::GetSoundDir() const {
    return programDir_ + "Snd/";
}
std::string TConfFiles::GetMsgSoundPath() const {
    return GetSoundDir() + "Receive_Msg.wav";
}
std::string TConfFiles::GetAlarmSoundPath() const {
    return GetSoundDir() + "Alarm.wav";
}
std::string TConfFiles::GetAppDictionaryDir() const {
    return programDir_ + "Dictionaries/";
}
std::string TConfFiles::GetThesaurusPath() const {
    return GetAppDictionaryDir() + "Lexor.adt";
}

// These follow userDataDir_, so they point into the temporary folder when the run uses one.
std::string TConfFiles::GetTempDir() const {
    return userDataDir_ + "Temp/";
}
std::string TConfFiles::GetLogsDir() const {
    return userDataDir_ + "Logs/";
}
std::string TConfFiles::GetUserConfDir() const {
    return userDataDir_ + "Conf/";
}
std::string TConfFiles::GetConnectPath() const {
    return GetUserConfDir() + "Connect.cfg";
}
std::string TConfFiles::GetPositionPath() const {
    return GetUserConfDir() + "Position.cfg";
}
std::string TConfFiles::GetUserServersPath() const {
    return GetUserConfDir() + "Servers.lst";
}
std::string TConfFiles::GetUserColorsPath() const {
    return GetUserConfDir() + "Colors.lst";
}
std::string TConfFiles::GetClientConfigPath() const {
    return GetUserConfDir() + "Client.cfg";
}
std::string TConfFiles::GetUserDictionaryDir() const {
    return userDataDir_ + "Dictionaries/";
}
// The %UserName% part is returned as it stands; it is not expanded here.
std::string TConfFiles::GetUserSpellDictPath() const {
    return GetUserDictionaryDir() + "%UserName%_sp.adl";
}
std::string TConfFiles::GetSpellConfigPath() const {
    return GetUserDictionaryDir() + "Spell.cfg";
}
std::string TConfFiles::GetMsgLogsDir() const {
    return userDataDir_ + "MsgLogs/";
}

// An empty result means that the host gives no usable folder name, and callers must test for it
// before they append or open anything. For a plain host "srv" and "Users.dat", the path is
// userDataDir_ + "srv/Users.dat". The final check covers the joined path, name included.
std::string TConfFiles::ServerPath(std::string_view host, std::string_view name) const {
    const auto folder = FolderName(host);
    if (!folder) {
        return {};
    }
    const std::string path = userDataDir_ + *folder + "/" + std::string(name);
    return plat::IsPathInside(userDataDir_, path) ? path : std::string();
}

// Nests the user below the server: "srv", "ann" and "Memo.lst" give "srv/User/ann/Memo.lst" under
// the user-data folder. The check is made against the server's folder, which is stricter than the
// user-data root: a user ID cannot lead into another server's cache.
std::string TConfFiles::UserPath(
    std::string_view host, std::string_view userId, std::string_view name) const {
    const auto folder = FolderName(userId);
    const std::string server = GetServerDir(host);
    if (!folder || server.empty()) {
        return {};
    }
    const std::string path = server + "User/" + *folder + "/" + std::string(name);
    return plat::IsPathInside(server, path) ? path : std::string();
}

// With an empty name the result is the folder itself, trailing slash included, as UserPath needs
// it.
std::string TConfFiles::GetServerDir(std::string_view host) const {
    return ServerPath(host, "");
}
std::string TConfFiles::GetProjectCacheDir(std::string_view host) const {
    return ServerPath(host, "Prj/");
}
std::string TConfFiles::GetRepoInfoDir(std::string_view host) const {
    return ServerPath(host, "Repo_info/");
}
std::string TConfFiles::GetUsersCachePath(std::string_view host) const {
    return ServerPath(host, "Users.dat");
}
std::string TConfFiles::GetGroupsCachePath(std::string_view host) const {
    return ServerPath(host, "Groups.dat");
}
std::string TConfFiles::GetClassIdCachePath(std::string_view host) const {
    return ServerPath(host, "Classid.dat");
}
std::string TConfFiles::GetUserDir(std::string_view host, std::string_view userId) const {
    return UserPath(host, userId, "");
}
std::string TConfFiles::GetMemoListPath(std::string_view host, std::string_view userId) const {
    return UserPath(host, userId, "Memo.lst");
}
std::string TConfFiles::GetAddressListPath(std::string_view host, std::string_view userId) const {
    return UserPath(host, userId, "Address.lst");
}
std::string TConfFiles::GetFiltersListPath(std::string_view host, std::string_view userId) const {
    return UserPath(host, userId, "Filters.lst");
}
std::string TConfFiles::GetMemoDir(std::string_view host, std::string_view userId) const {
    return UserPath(host, userId, "Memo/");
}

// Lies under the documents folder, so received files are kept even when the user data is in a
// temporary folder.
std::string TConfFiles::GetReceivedFilesDir() const {
    return documentsDir_ + "My Received Files/";
}

// The loopback host and default port stand when there is no file. Once a file exists both fields
// are taken from its record, and the fallbacks are then an empty host and port 0.
void TConfFiles::LoadConnectInfo(TSvrInfo& server) const {
    server.Host = "127.0.0.1";
    server.Port = DefaultServerPort;
    const std::string path = GetConnectPath();
    if (!FileExists(path)) {
        return;
    }
    TStreamData record;
    record.LoadFromFile(path);
    server.Host = record.ReadStringByName("C_SVR", "");
    server.Port = record.ReadIntegerByName("C_PORT", 0);
}

// The setters take the value first and the name second. The names must match those read in
// LoadConnectInfo. The caller learns the result of the save, not that of making the folder.
bool TConfFiles::SaveConnectInfo(const std::string& host, int port) const {
    ForceFolders(GetUserConfDir());
    TStreamData record;
    record.SetStringByName(host, "C_SVR");
    record.SetIntegerByName(port, "C_PORT");
    return record.SaveToFile(GetConnectPath());
}

// The file holds the single string that SaveVersion writes; DefaultVersion applies when there is
// no file.
std::string TConfFiles::GetVersion() const {
    const std::string path = GetVersionFilePath();
    if (!FileExists(path)) {
        return DefaultVersion;
    }
    TStreamData record;
    record.LoadFromFile(path);
    return record.ReadEncString(-1, "");
}

// Writes below the program folder, not the user's, so it needs write access there.
bool TConfFiles::SaveVersion(const std::string& version) const {
    ForceFolders(GetAppConfDir());
    TStreamData record;
    record.WriteEncString(version);
    return record.SaveToFile(GetVersionFilePath());
}

// The load and save below take a set Count as the sign that the hooks are installed, so Set and
// Get must be supplied together with it.
void SetCustomColorHooks(const TCustomColorHooks& hooks) {
    customColorHooks = hooks;
}

// The user's file replaces the installed one entirely; the two are not merged. False means that
// there are no hooks or neither file exists.
bool TConfFiles::LoadCustomColors() const {
    if (!customColorHooks.Count) {
        return false;
    }
    std::string path = GetUserColorsPath();
    if (!FileExists(path)) {
        path = GetAppColorsPath();
        if (!FileExists(path)) {
            return false;
        }
    }
    // One "#rrggbb" line per custom colour, in the dialog's order.
    std::ifstream in(path);
    std::string line;
    // Count() is tested before a line is read. A file with fewer lines than colours leaves the
    // remaining colours as they were.
    for (int k = 0; k < customColorHooks.Count() && std::getline(in, line); ++k) {
        customColorHooks.Set(k, std::string(Trimmed(line)));
    }
    return true;
}

bool TConfFiles::SaveCustomColors() const {
    if (!customColorHooks.Count) {
        return false;
    }
    std::string text;
    for (int k = 0; k < customColorHooks.Count(); ++k) {
        text += customColorHooks.Get(k) + "\n";
    }
    // The folder is made first, and nothing is written when that fails.
    return ForceFolders(GetUserConfDir()) && plat::WriteFileAtomic(GetUserColorsPath(), text);
}

void TServerHistory::AddServer(const std::string& host, int port) {
    Add(host + ":" + std::to_string(port));
}

// A new entry goes to the front, so the list runs from newest to oldest and the cut drops the
// oldest. An entry already present keeps its place and is not moved up.
void TServerHistory::Add(const std::string& entry) {
    if (entry.empty()) {
        return;
    }
    if (!Contains(entry)) {
        items_.insert(items_.begin(), entry);
    }
    if (items_.size() > MaxServers) {
        items_.resize(MaxServers);
    }
}

// The user's file is read first, so its entries come first and win the places when both files
// together exceed MaxServers.
void TServerHistory::LoadMerged(const std::string& installFile, const std::string& userFile) {
    items_.clear();
    AppendLinesOf(userFile);
    AppendLinesOf(installFile);
}

bool TServerHistory::SaveToFile(const std::string& path) const {
    std::string text;
    for (const std::string& entry : items_) {
        text += entry + "\n";
    }
    return ForceFolders(FolderOf(path)) && plat::WriteFileAtomic(path, text);
}

// Compares with SameText, so what counts as a duplicate is decided there and not by plain
// equality.
bool TServerHistory::Contains(std::string_view entry) const {
    return std::any_of(
        items_.begin(), items_.end(), [&](const std::string& e) { return SameText(e, entry); });
}

// Appends at the back, unlike Add, to keep the order of the file. A missing file adds nothing.
void TServerHistory::AppendLinesOf(const std::string& path) {
    if (!FileExists(path)) {
        return;
    }
    std::ifstream in(path);
    std::string line;
    // Entries past the tenth would be dropped anyway.
    while (items_.size() < MaxServers && std::getline(in, line)) {
        // getline leaves the '\r' of a Windows line end in place; kept, it would make the same
        // server look like a different entry.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && !Contains(line)) {
            items_.push_back(line);
        }
    }
}
