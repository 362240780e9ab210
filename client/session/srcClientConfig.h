#pragma once

#include "client/session/srcPositionConfig.h"
#include "client/session/srcSavedStrings.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcConfFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TMessengerUser;

namespace plat {
class SecretStore;
}

// The program's settings ("Client.cfg"), the values of the running session that every
// window reads, and the getters of every per-server and per-user path. Times are seconds.
class TClientConfig {
public:
    // The path map of the running program and the user's Secret Service.
    TClientConfig();
    TClientConfig(
        std::unique_ptr<TConfFiles> confFiles, std::shared_ptr<plat::SecretStore> secrets);
    virtual ~TClientConfig();
    TClientConfig(const TClientConfig&) = delete;
    TClientConfig& operator=(const TClientConfig&) = delete;

    // Every value its default, then "Client.cfg" when it exists; the session is cleared.
    void SetDefaults();
    void LoadFromFile(const std::string& path);
    // Every key by name, keeping the current value when the key is missing or of another
    // kind; a password of an earlier version ("LPW") moves into the protected storage.
    void ReadFromStream(TStreamData& data);
    // Forces the user configuration folder and writes "Client.cfg" there.
    bool Save();
    bool SaveToFile(const std::string& path) const;
    // The 33 keys in file order; "LPW" is always written empty.
    void WriteToStream(TStreamData& data) const;

    // The saved sign-in password of LID on the current main server, kept in the
    // protected storage only; empty when none is saved or no storage answers.
    std::string GetSavedPassword() const;
    bool HasSavedPassword() const { return !GetSavedPassword().empty(); }
    // LID := id; the password, when given, is filed for it (false when no storage
    // answers: then only the ID is saved). A change of ID drops the old ID's entry.
    bool SetSavedSignIn(std::string_view id, std::optional<std::string_view> password);
    // LID and its saved password are cleared.
    void ClearSavedSignIn();

    // Paths; empty when the server host (or, for the user getters, the signed-in user)
    // cannot name a folder.
    std::string GetServerFolder() const;
    std::string GetPrjFolder() const;
    std::string GetProjectFolder(int32_t ignored, int32_t mainProject) const;
    std::string GetOpenedTasksFile(int32_t project, int32_t mainProject) const;
    // kind 'T' for a container folder (log -1), 'L' for a log folder.
    std::string GetCacheFolder(
        int32_t project, int32_t mainProject, char kind, int32_t log, int32_t container) const;
    std::string GetRepoInfoFolder() const;
    std::string GetUsersFile() const;
    std::string GetGroupsFile() const;
    std::string GetClassIDFile() const;
    std::string GetUserFolder() const;
    std::string GetMemoFolder() const;
    std::string GetMemoListFile() const;
    std::string GetAddressListFile() const;
    std::string GetFiltersListFile() const;

    bool IsCurrentUser(std::string_view id, int32_t number) const;

    // LOG_RULE: the digit at a 0-based position, 4 when it is not a digit.
    int GetLogRule(int position) const;
    int LogRuleCount() const { return static_cast<int>(LogRule.size()); }
    void ClearLogRules() { LogRule.clear(); }
    // Rules are 0-9; any other number is not appended.
    void AddLogRule(int rule);

    int32_t ScrollBarWidth = 0;
    std::string LogRule;
    std::unique_ptr<TConfFiles> ConfFiles;
    TSvrInfo Server;
    int32_t FontColor = 0;
    int32_t BackColor = 0;
    std::string Version;
    TMessengerUser* LoginUser = nullptr;
    int32_t LoginUserIndex = -1;
    bool IsAdmin = false;
    bool CanChangeOwners = false;
    bool IsTopCoordinator = false;
    std::string LastFolder;

    // One field per "Client.cfg" key.
    bool FavouriteAlert = true;
    int32_t FavouriteAlertTime = 1200;
    int32_t MyTaskCnt = 50;
    bool MsgAlert = true;
    bool MsgSnd = true;
    bool SuspendMsgSnd = true;
    std::string MsgSndFile;
    bool ArmSnd = true;
    std::string ArmSndFile;
    int32_t SysAway = 900;
    bool SaveMsgLog = true;
    std::string MsgLogPath;
    std::string TransFilePath;
    bool GantName = true;
    bool GantColor = true;
    bool GantToday = true;
    bool GantSave = true;
    int32_t GantSaveTime = 5;
    std::string DiffApp;
    bool BackRepoFile = true;
    uint8_t RepoTransCount = 1;
    bool ChkRepoDir = true;
    int32_t ChkRepoDirTime = 300;
    uint16_t PrjPage = 20;
    uint16_t PrjRow = 20;
    uint16_t TeamTaskRow = 5;
    bool TaskCateVisible = true;
    bool ALogin = false;
    bool SavePW = false;
    std::string LID;
    uint8_t BuddyCaption = 0;

private:
    template <class Self, class Visitor>
    static void VisitKeys(Self& self, std::string& lpw, Visitor&& visit);
    // The protected-storage entry's server: host and port of the main server.
    std::string SecretServer() const;
    std::string ProjectPath(int32_t mainProject) const;
    using TUserPathGetter = std::string (TConfFiles::*)(std::string_view, std::string_view) const;
    std::string UserPath(TUserPathGetter getter) const;

    std::shared_ptr<plat::SecretStore> secrets_;
};

// The one settings object and the one window-geometry object of the run: the main window
// creates them at start-up, saves them and frees them when it is destroyed.
extern std::unique_ptr<TClientConfig> ClientConfig;
extern std::unique_ptr<TPositionConfig> PositionConfig;
