#pragma once

#include "foundation/srcConfFile.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CSound;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class TClientConfig;
class TPageControlEx;

namespace plat {
class AutostartEntry;
}

// Seconds shown as whole minutes: the nearest one, a half to the even neighbour.
int SecondsToMinutes(int32_t seconds);

// What the options dialog reaches beyond the settings: the main window's open detail
// windows, the favourites, and the main connection.
class TOptionSession {
public:
    virtual ~TOptionSession() = default;
    // Shows or hides the today line of every open detail window's Gantt chart at once.
    virtual void ApplyGanttOptions() = 0;
    // The next change check of the favourites comes a full interval from now.
    virtual void ResetCheckCounter() = 0;
    // The main window's My Containers list shows as many as the setting now says.
    virtual void ApplyMyTasksCount() = 0;
    // Host and port of the main connection.
    virtual TSvrInfo MainServer() const = 0;
    // Signs the session out with its conversations closed; the connection then uses the
    // server.
    virtual void MoveMainServer(const TSvrInfo& server) = 0;
    // A separate connection to the server opens within 10 s. Runs on a helper thread.
    virtual bool CanConnect(const std::string& host, int port) const = 0;
};

// The one dialog in which the user edits the client settings. OK stores every page into
// the settings in memory (the file is written at program end); Cancel stores nothing.
class TfrmOption : public QDialog {
    Q_OBJECT
public:
    TfrmOption(QWidget* parent, TClientConfig& config, TOptionSession& session);
    ~TfrmOption() override;

    void FormCreate();
    void FormActivate();
    void lvOptionChange();
    void btnOkClick();
    void btnMsgLogPathClick();
    void btnTransFilePathClick();
    void btnPlayMsgSndClick();
    void btnBrowseMsgSndClick();
    void btnPlayAlarmSndClick();
    void btnBrowseAlarmSndClick();
    void btnBrowseDiffAppClick();
    void btnAddLogSelRuleClick();
    void btnDelLogSelRuleClick();
    void btnUpLogSelRuleClick();
    void btnDownLogSelRuleClick();
    void btnResetDefaultRulesClick();
    void btnSvrSelClick();
    void lvSvrListClick();
    void btnConnTestClick();

    void LoadGeneral();
    void SaveGeneral();
    void LoadAlerts();
    void SaveAlerts();
    void LoadLogRules();
    void SaveLogRules();
    void LoadGantt();
    void SaveGantt();
    void LoadRepository();
    void SaveRepository();
    void LoadConnect();
    void SaveConnect();

    void PlaySoundFile(QLineEdit* box);
    void BrowseSoundFile(QLineEdit* box);
    // The row holding the rule, or -1.
    int FindLogRule(int rule) const;
    void AddLogRuleRow(int rule);
    void MoveLogRuleRow(int from, int to);
    void PickHistoryServer();

    // Every box of the dialog; replaceable so that a box need not block.
    std::function<int(const QString& text, const QString& caption, unsigned flags)> MessageBox;
    // Runs the shared file dialog as set up; the chosen file, or empty when cancelled.
    std::function<QString(QFileDialog& dialog)> RunFileDialog;
    // The folder browser with its title and start folder; the chosen folder or empty.
    std::function<QString(const QString& title, const QString& start)> BrowseFolder;

    QListWidget* lvOption;
    QLabel* lbTitle;
    TPageControlEx* nbcOption;
    QWidget* pgGeneral;
    QWidget* pgAlert;
    QWidget* pgPrjLog;
    QWidget* pgGant;
    QWidget* pgRepository;
    QWidget* pgConnect;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QFileDialog* od;

    QCheckBox* chkAutoRun;
    QSpinBox* seAwayTime;
    QCheckBox* chkSaveMsgLog;
    QLineEdit* edtMsgLogPath;
    QPushButton* btnMsgLogPath;
    QLineEdit* edtFileTransPath;
    QPushButton* btnTransFilePath;

    QCheckBox* chkFavouriteAlert;
    QSpinBox* seFavouriteInterval;
    QSpinBox* seMyTasksCount;
    QCheckBox* chkMsgAlert;
    QCheckBox* chkMsgSnd;
    QCheckBox* chkSuspendMsgSnd;
    QLineEdit* edtMsgSnd;
    QToolButton* btnPlayMsgSnd;
    QPushButton* btnBrowseMsgSnd;
    QCheckBox* chkMemoAlarm;
    QLineEdit* edtAlarmSnd;
    QToolButton* btnPlayAlarmSnd;
    QPushButton* btnBrowseAlarmSnd;

    QComboBox* cmbLogSelRules;
    QTreeWidget* lvLogSelRules;
    QPushButton* btnAddLogSelRule;
    QPushButton* btnDelLogSelRule;
    QPushButton* btnUpLogSelRule;
    QPushButton* btnDownLogSelRule;
    QPushButton* btnResetDefaultRules;

    QCheckBox* chkGantShowName;
    QCheckBox* chkGantShowToday;
    QCheckBox* chkGantColorBar;
    QCheckBox* chkGantAutoSave;
    QSpinBox* seGantAutoSave;

    QLineEdit* edtDiffApp;
    QPushButton* btnBrowseDiffApp;
    QCheckBox* chkBackRepoFile;
    QCheckBox* chkRepoDir;
    QSpinBox* seRepoDirCheck;
    QSpinBox* seRepoTransferCount;

    QLineEdit* leServer;
    QToolButton* btnSvrSel;
    QListWidget* lvSvrList;
    QSpinBox* sePort;
    QPushButton* btnConnTest;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildGeneral();
    void fitToContents();
    void buildAlerts();
    void buildLogRules();
    void buildGantt();
    void buildRepository();
    void buildConnect();
    void pickFolder(QLineEdit* box);
    // The shared dialog set up for one pick; the file it gave, or empty.
    QString askFile(const QString& filter, const QString& title, const QString& defaultSuffix,
        const QString& start);
    void renumberLogRules();
    void invalidFile();

    TClientConfig& config_;
    TOptionSession& session_;
    std::unique_ptr<plat::AutostartEntry> autostart_;
    // Whether the entry existed when the dialog opened (only meaningful while enabled).
    bool autoRunWas_ = false;
    TServerHistory history_;
    std::unique_ptr<CSound> sound_;
    bool shown_ = false;
};

// Opens the options dialog on a page (0 General, 1 Alerts, 2 Project Log, 3 Gantt Chart,
// 4 Repository, 5 Connect) with the ordinary modal loop; its result.
int ShowOptions(QWidget* parent, int page, TOptionSession& session);
