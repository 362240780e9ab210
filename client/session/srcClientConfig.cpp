#include "client/session/srcClientConfig.h"

#include "client/session/srcFoundationHooks.h"
#include "client/session/srcSettingsFile.h"
#include "foundation/MessengerTree.h"
#include "foundation/Unit_FileDir.h"
#include "platform/core/SecretStore.h"

#include <QApplication>
#include <QStyle>

#include <type_traits>

std::unique_ptr<TClientConfig> ClientConfig;
std::unique_ptr<TPositionConfig> PositionConfig;

namespace {

// How a key's value is kept in "Client.cfg".
enum class TCfgType { Byte, Word, Integer, Boolean, ShortString, EncodedString };

int32_t SystemScrollBarWidth() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return 0;
    }
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

} // namespace

TClientConfig::TClientConfig()
    : TClientConfig(std::make_unique<TConfFiles>(), std::make_shared<plat::LibSecretStore>()) { }

TClientConfig::TClientConfig(
    std::unique_ptr<TConfFiles> confFiles, std::shared_ptr<plat::SecretStore> secrets)
    : ConfFiles(std::move(confFiles))
    , secrets_(std::move(secrets)) {
    // The files' custom colours reach the colour dialog through foundation's hooks.
    InstallFoundationHooks();
    SetDefaults();
}

TClientConfig::~TClientConfig() = default;

// Every key in file order: visit(key, type, field).
template <class Self, class Visitor>
void TClientConfig::VisitKeys(Self& self, std::string& lpw, Visitor&& visit) {
    using T = TCfgType;
    visit("PRJ_ROW", T::Word, self.PrjRow);
    visit("PRJ_PAGE", T::Word, self.PrjPage);
    visit("TEAMTASK_ROW", T::Word, self.TeamTaskRow);
    visit("TASK_CATE_VISIBLE", T::Boolean, self.TaskCateVisible);
    visit("A_LOGIN", T::Boolean, self.ALogin);
    visit("SavePW", T::Boolean, self.SavePW);
    visit("LID", T::EncodedString, self.LID);
    visit("LPW", T::EncodedString, lpw);
    visit("SYS_AWAY", T::Integer, self.SysAway);
    visit("SAVE_MSG_LOG", T::Boolean, self.SaveMsgLog);
    visit("MSG_LOG_PATH", T::ShortString, self.MsgLogPath);
    visit("TRANS_FILE_PATH", T::ShortString, self.TransFilePath);
    visit("GANT_NAME", T::Boolean, self.GantName);
    visit("GANT_COLOR", T::Boolean, self.GantColor);
    visit("GANT_TODAY", T::Boolean, self.GantToday);
    visit("GANT_SAVE", T::Boolean, self.GantSave);
    visit("GANT_SAVE_TIME", T::Integer, self.GantSaveTime);
    visit("DIFF_APP", T::ShortString, self.DiffApp);
    visit("BACK_REPO_FILE", T::Boolean, self.BackRepoFile);
    visit("REPO_TRANS_COUNT", T::Byte, self.RepoTransCount);
    visit("CHK_REPO_DIR", T::Boolean, self.ChkRepoDir);
    visit("CHK_REPO_DIR_TIME", T::Integer, self.ChkRepoDirTime);
    visit("FAVOURITE_ALERT", T::Boolean, self.FavouriteAlert);
    visit("FAVOURITE_ALERT_TIME", T::Integer, self.FavouriteAlertTime);
    visit("MY_TASK_CNT", T::Integer, self.MyTaskCnt);
    visit("MSG_ALERT", T::Boolean, self.MsgAlert);
    visit("MSG_SND", T::Boolean, self.MsgSnd);
    visit("SUSPEND_MSG_SND", T::Boolean, self.SuspendMsgSnd);
    visit("MSG_SND_FILE", T::ShortString, self.MsgSndFile);
    visit("ARM_SND", T::Boolean, self.ArmSnd);
    visit("ARM_SND_FILE", T::ShortString, self.ArmSndFile);
    visit("BUDDY_CAPTION", T::Integer, self.BuddyCaption);
    visit("LOG_RULE", T::ShortString, self.LogRule);
}

void TClientConfig::SetDefaults() {
    ScrollBarWidth = SystemScrollBarWidth();
    LastFolder = ConfFiles->DocumentsDir();
    Version = ConfFiles->GetVersion();
    ConfFiles->LoadConnectInfo(Server);

    PrjRow = 20;
    PrjPage = 20;
    TeamTaskRow = 5;
    TaskCateVisible = true;
    ALogin = false;
    SavePW = false;
    LID.clear();
    SysAway = 900;
    SaveMsgLog = true;
    MsgLogPath = ConfFiles->GetMsgLogsDir();
    TransFilePath = ConfFiles->GetReceivedFilesDir();
    GantName = true;
    GantColor = true;
    GantToday = true;
    GantSave = true;
    GantSaveTime = 5;
    DiffApp.clear();
    BackRepoFile = true;
    RepoTransCount = 1;
    ChkRepoDir = true;
    ChkRepoDirTime = 300;
    FavouriteAlert = true;
    FavouriteAlertTime = 1200;
    MyTaskCnt = 50;
    MsgAlert = true;
    MsgSnd = true;
    SuspendMsgSnd = true;
    MsgSndFile = ConfFiles->GetMsgSoundPath();
    ArmSnd = true;
    ArmSndFile = ConfFiles->GetAlarmSoundPath();
    BuddyCaption = 0;
    ClearLogRules();
    for (int rule = 0; rule <= 3; ++rule) {
        AddLogRule(rule);
    }

    const std::string path = ConfFiles->GetClientConfigPath();
    if (!path.empty()) {
        LoadFromFile(path);
    }

    LoginUser = nullptr;
    LoginUserIndex = -1;
    IsAdmin = false;
    CanChangeOwners = false;
    IsTopCoordinator = false;
}

void TClientConfig::LoadFromFile(const std::string& path) {
    TStreamData data;
    data.LoadFromFile(path);
    data.Rewind();
    ReadFromStream(data);
}

void TClientConfig::ReadFromStream(TStreamData& data) {
    std::string lpw;
    VisitKeys(*this, lpw, [&](std::string_view key, TCfgType type, auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, std::string>) {
            field = type == TCfgType::EncodedString ? data.ReadEncStringByName(key, field)
                                                    : data.ReadStringByName(key, field);
        } else if constexpr (std::is_same_v<Field, bool>) {
            field = data.ReadBoolByName(key, field);
        } else if (type == TCfgType::Byte) {
            field = static_cast<Field>(data.ReadByteByName(key, static_cast<uint8_t>(field)));
        } else if (type == TCfgType::Word) {
            field = static_cast<Field>(data.ReadWordByName(key, static_cast<uint16_t>(field)));
        } else {
            field = static_cast<Field>(data.ReadIntegerByName(key, field));
        }
    });
    if (ChkRepoDirTime < 120) {
        ChkRepoDirTime = 120;
    }
    if (FavouriteAlertTime < 600) {
        FavouriteAlertTime = 1200;
    }
    // An earlier version kept the password here; it moves to the protected storage, or
    // is dropped when none answers. Either way it is never written back.
    if (!lpw.empty() && !LID.empty()) {
        secrets_->Store(SecretServer(), LID, lpw);
    }
}

bool TClientConfig::Save() {
    ForceFolders(ConfFiles->GetUserConfDir());
    return SaveToFile(ConfFiles->GetClientConfigPath());
}

bool TClientConfig::SaveToFile(const std::string& path) const {
    TStreamData data;
    WriteToStream(data);
    return SaveSettingsFile(data, path);
}

void TClientConfig::WriteToStream(TStreamData& data) const {
    std::string emptyPassword;
    VisitKeys(*this, emptyPassword, [&](std::string_view key, TCfgType type, const auto& field) {
        using Field = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, std::string>) {
            if (type == TCfgType::EncodedString) {
                data.WriteEncStringByName(field, key);
            } else {
                data.WriteStringByName(field, key);
            }
        } else if constexpr (std::is_same_v<Field, bool>) {
            data.WriteBoolByName(field, key);
        } else if (type == TCfgType::Byte) {
            data.WriteByteByName(static_cast<uint8_t>(field), key);
        } else if (type == TCfgType::Word) {
            data.WriteWordByName(static_cast<uint16_t>(field), key);
        } else {
            data.WriteIntegerByName(static_cast<int32_t>(field), key);
        }
    });
}

std::string TClientConfig::SecretServer() const {
    return Server.Host + ":" + std::to_string(Server.Port);
}

std::string TClientConfig::GetSavedPassword() const {
    if (LID.empty()) {
        return {};
    }
    return secrets_->Lookup(SecretServer(), LID).value_or(std::string());
}

bool TClientConfig::SetSavedSignIn(std::string_view id, std::optional<std::string_view> password) {
    if (id != LID && !LID.empty()) {
        secrets_->Remove(SecretServer(), LID);
    }
    LID = std::string(id);
    if (!password || LID.empty()) {
        return true;
    }
    return secrets_->Store(SecretServer(), LID, *password);
}

void TClientConfig::ClearSavedSignIn() {
    if (!LID.empty()) {
        secrets_->Remove(SecretServer(), LID);
    }
    LID.clear();
}

std::string TClientConfig::GetServerFolder() const {
    return ConfFiles->GetServerDir(Server.Host);
}

std::string TClientConfig::GetPrjFolder() const {
    return ConfFiles->GetProjectCacheDir(Server.Host);
}

std::string TClientConfig::ProjectPath(int32_t mainProject) const {
    const std::string prj = GetPrjFolder();
    return prj.empty() ? prj : prj + std::to_string(mainProject) + "/";
}

std::string TClientConfig::GetProjectFolder(int32_t, int32_t mainProject) const {
    return ProjectPath(mainProject);
}

std::string TClientConfig::GetOpenedTasksFile(int32_t project, int32_t mainProject) const {
    const std::string folder = ProjectPath(mainProject);
    return folder.empty() ? folder : folder + "opened_tasks_" + std::to_string(project) + ".lst";
}

std::string TClientConfig::GetCacheFolder(
    int32_t project, int32_t mainProject, char kind, int32_t log, int32_t container) const {
    std::string folder = ProjectPath(mainProject);
    if (folder.empty()) {
        return folder;
    }
    folder
        += container != 0 ? std::to_string(container) + "/" : "P" + std::to_string(project) + "/";
    if (kind != 'T') {
        folder += std::to_string(log) + "/";
    }
    return folder;
}

std::string TClientConfig::GetRepoInfoFolder() const {
    return ConfFiles->GetRepoInfoDir(Server.Host);
}

std::string TClientConfig::GetUsersFile() const {
    return ConfFiles->GetUsersCachePath(Server.Host);
}

std::string TClientConfig::GetGroupsFile() const {
    return ConfFiles->GetGroupsCachePath(Server.Host);
}

std::string TClientConfig::GetClassIDFile() const {
    return ConfFiles->GetClassIdCachePath(Server.Host);
}

// Without a signed-in user the user getters name no folder.
std::string TClientConfig::UserPath(TUserPathGetter getter) const {
    return LoginUser ? ((*ConfFiles).*getter)(Server.Host, LoginUser->UserID) : std::string();
}

std::string TClientConfig::GetUserFolder() const {
    return UserPath(&TConfFiles::GetUserDir);
}

std::string TClientConfig::GetMemoFolder() const {
    return UserPath(&TConfFiles::GetMemoDir);
}

std::string TClientConfig::GetMemoListFile() const {
    return UserPath(&TConfFiles::GetMemoListPath);
}

std::string TClientConfig::GetAddressListFile() const {
    return UserPath(&TConfFiles::GetAddressListPath);
}

std::string TClientConfig::GetFiltersListFile() const {
    return UserPath(&TConfFiles::GetFiltersListPath);
}

bool TClientConfig::IsCurrentUser(std::string_view id, int32_t number) const {
    return LoginUser != nullptr && LoginUser->Number == number && LoginUser->UserID == id;
}

int TClientConfig::GetLogRule(int position) const {
    if (position < 0 || position >= LogRuleCount()) {
        return 4;
    }
    const char c = LogRule[static_cast<size_t>(position)];
    return c >= '0' && c <= '9' ? c - '0' : 4;
}

void TClientConfig::AddLogRule(int rule) {
    if (rule >= 0 && rule <= 9) {
        LogRule += static_cast<char>('0' + rule);
    }
}
