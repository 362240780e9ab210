#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using TStringList = std::vector<std::string>;

// A server endpoint.
struct TSvrInfo {
    std::string Host;
    int Port = 0;
};

inline constexpr int DefaultServerPort = 10101;

// Host before the first ":" (the whole text without one); the port after it as a decimal
// number of 0..65535, else DefaultServerPort.
TSvrInfo ParseHostPort(std::string_view text);
void ParseHostPort(std::string_view text, TSvrInfo& server);

// The value of key in [section] of an INI file, names without regard to letter case, blanks
// around it trimmed; nothing when the file, the section or the key is missing.
std::optional<std::string> ReadIniValue(
    const std::string& path, std::string_view section, std::string_view key);

// The colour dialog's custom colours as "#rrggbb" texts (plat::CustomColorCount and its
// kin). A program with the dialog installs them, as foundation has none.
struct TCustomColorHooks {
    int (*Count)() = nullptr;
    std::string (*Get)(int index) = nullptr;
    void (*Set)(int index, const std::string& color) = nullptr;
};
void SetCustomColorHooks(const TCustomColorHooks& hooks);

// Where every file and folder of the client lives: the program folder (the program's own
// files), the user-data folder named by the program's "Conf/Config.ini", one folder per
// server and per user inside it, and the documents folder. Folders end with "/". Getters
// only build paths; the code that writes a file creates its folder. A host or user ID is
// encoded into one folder name, so no name leads outside the user-data folder; the
// getters give an empty path for one that cannot be a folder name (an empty one).
class TConfFiles {
public:
    // The program folder is the running program's.
    TConfFiles();
    explicit TConfFiles(const std::string& programDir);
    virtual ~TConfFiles() = default;

    // Reads "USER_DATA" of "[PATH]" from Config.ini, creating the file with the default
    // when there is none; a program folder that cannot be written keeps the default in
    // memory. Environment variables expanded, '/' at the end. An empty value, a relative
    // one, or one too long once expanded gives the default folder.
    std::string GetUserDataDir() const;

    const std::string& ProgramDir() const { return programDir_; }
    // The folder this run uses: the one of Config.ini, else the default; when nothing can be
    // written there, a temporary folder of this run's own, removed with the last copy of
    // this object.
    const std::string& UserDataDir() const { return userDataDir_; }
    // When the run does not use USER_DATA as written: why, naming the setting and the folder
    // used instead, for one box at the start; empty otherwise.
    const std::string& UserDataProblem() const { return userDataProblem_; }
    bool UsesRunFolder() const { return runFolder_ != nullptr; }
    const std::string& DocumentsDir() const { return documentsDir_; }

    std::string GetLauncherPath() const;
    std::string GetClientPath() const;
    std::string GetAppConfDir() const;
    std::string GetConfigIniPath() const;
    std::string GetVersionFilePath() const;
    std::string GetAppColorsPath() const;
    std::string GetAppServersPath() const;
    std::string GetSkinDir() const;
    std::string GetLoginLogoPath() const;
    std::string GetAlertBackgroundPath() const;
    std::string GetAlertCloseImagePath() const;
    std::string GetSoundDir() const;
    std::string GetMsgSoundPath() const;
    std::string GetAlarmSoundPath() const;
    std::string GetAppDictionaryDir() const;
    std::string GetThesaurusPath() const;

    std::string GetTempDir() const;
    std::string GetLogsDir() const;
    std::string GetUserConfDir() const;
    std::string GetConnectPath() const;
    std::string GetPositionPath() const;
    std::string GetUserServersPath() const;
    std::string GetUserColorsPath() const;
    std::string GetClientConfigPath() const;
    std::string GetUserDictionaryDir() const;
    // "%UserName%" stays in the text for the spelling component.
    std::string GetUserSpellDictPath() const;
    std::string GetSpellConfigPath() const;
    std::string GetMsgLogsDir() const;

    std::string GetServerDir(std::string_view host) const;
    std::string GetProjectCacheDir(std::string_view host) const;
    std::string GetRepoInfoDir(std::string_view host) const;
    std::string GetUsersCachePath(std::string_view host) const;
    std::string GetGroupsCachePath(std::string_view host) const;
    std::string GetClassIdCachePath(std::string_view host) const;
    std::string GetUserDir(std::string_view host, std::string_view userId) const;
    std::string GetMemoListPath(std::string_view host, std::string_view userId) const;
    std::string GetAddressListPath(std::string_view host, std::string_view userId) const;
    std::string GetFiltersListPath(std::string_view host, std::string_view userId) const;
    std::string GetMemoDir(std::string_view host, std::string_view userId) const;

    std::string GetReceivedFilesDir() const;

    // "Connect.cfg": 127.0.0.1 and 10101 without the file; with it, "C_SVR" (empty when
    // missing) and "C_PORT" (0 when missing).
    void LoadConnectInfo(TSvrInfo& server) const;
    bool SaveConnectInfo(const std::string& host, int port) const;
    // The version text of "Version.dat"; "v0.9.44l" without the file.
    std::string GetVersion() const;
    // Writes "Version.dat" anew holding only the version, creating the folder when missing;
    // false when it cannot be written.
    bool SaveVersion(const std::string& version) const;
    // The colour dialog's custom colours: loaded from the user's "Colors.lst", else the
    // installation's (else left alone); saved to the user's. False on failure, and without
    // the dialog's hooks.
    bool LoadCustomColors() const;
    bool SaveCustomColors() const;

private:
    std::string ServerPath(std::string_view host, std::string_view name) const;
    std::string UserPath(
        std::string_view host, std::string_view userId, std::string_view name) const;

    struct TUserDataChoice {
        std::string folder;
        std::string unused; // why the written value was not taken; empty when it was
        std::string written; // the value as Config.ini has it
    };
    TUserDataChoice ChooseUserDataDir() const;
    void UseRunFolder(const std::string& why);

    std::string programDir_;
    std::string userDataDir_;
    std::string userDataProblem_;
    // Shared by the copies, so the folder goes with the last of them.
    std::shared_ptr<const std::string> runFolder_;
    std::string documentsDir_;
};

// The most recently used servers as "host:port", newest first, at most 10.
class TServerHistory {
public:
    static constexpr size_t MaxServers = 10;

    TServerHistory() = default;
    virtual ~TServerHistory() = default;

    void AddServer(const std::string& host, int port);
    // A new entry (letter case ignored) goes to the top; one already present keeps its place.
    void Add(const std::string& entry);
    // The user file's entries, then the installation file's, each once, empty lines skipped.
    void LoadMerged(const std::string& installFile, const std::string& userFile);
    // Creates the folder when missing; false when the file cannot be written.
    bool SaveToFile(const std::string& path) const;

    const TStringList& Items() const { return items_; }

private:
    bool Contains(std::string_view entry) const;
    void AppendLinesOf(const std::string& path);

    TStringList items_;
};
