/*
 * Drives the option dialog through its controls and handlers and checks what reaches the settings,
 * the files, the autostart entry and the session. GuiOptionTest works in a temporary home folder
 * with a fake session, and replaces the message boxes and pickers by functions that record the
 * call and answer at once. Settings are compared as snapshots taken before and after, so a change
 * to a setting that should have been left alone shows too. GuiOptionMainTest runs the same dialog
 * over a real main window that talks to a test peer.
 */
#include "client/QuovDetailEnvironment.h"
#include "client/detail/srcDetailFactory.h"
#include "client/detail/srcDetailForm.h"
#include "client/mainwindow/srcClientMain.h"
#include "client/mainwindow/srcOptionMain.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcMyModalForm.h"
#include "client/session/srcOption.h"
#include "foundation/Unit_EncDec.h"
#include "platform/core/Autostart.h"
#include "platform/core/SecretStore.h"
#include "platform/ui/PageControlEx.h"
#include "tests/client/ClientSettingsList.h"
#include "tests/client/FakeDetailView.h"
#include "tests/client/SubsystemStubs.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace testsupport;

namespace {

TEST(SecondsToMinutes, RoundsToTheNearestMinuteAndHalvesToEven) {
    // Halves go to the even minute: 90 s is 1.5 and gives 2, 150 s is 2.5 and gives 2 as well, 210
    // s is 3.5 and gives 4. The largest value guards against an overflow, which adding 30 before
    // the division would cause.
    const std::pair<int32_t, int> cases[] = {
        { 0, 0 },
        { 29, 0 },
        { 30, 0 },
        { 31, 1 },
        { 90, 2 },
        { 150, 2 },
        { 210, 4 },
        { 870, 14 },
        { 900, 15 },
        { 930, 16 },
        { 7200, 120 },
        { -30, 0 },
        { -90, -2 },
        { -91, -2 },
        { INT32_MAX, 35791394 },
    };
    for (const auto& [seconds, minutes] : cases) {
        EXPECT_EQ(SecondsToMinutes(seconds), minutes) << seconds;
    }
}

// The session as the dialog sees it, recording what it was asked.
struct FakeSession : TOptionSession {
    void ApplyGanttOptions() override { ++applied; }
    // The hook runs in the middle of OK, which lets a test see what has been stored by then.
    void ResetCheckCounter() override {
        ++resets;
        if (onReset) {
            onReset();
        }
    }
    void ApplyMyTasksCount() override { ++countsApplied; }
    TSvrInfo MainServer() const override { return main; }
    // The move is recorded first and the server replaced last, so the hook still sees the old one
    // in main.
    void MoveMainServer(const TSvrInfo& server) override {
        moves.push_back(server.Host + ":" + std::to_string(server.Port));
        if (onMove) {
            onMove();
        }
        main = server;
    }
    bool CanConnect(const std::string& host, int port) const override {
        // Without a function of the test's own this is the main window's real connection attempt.
        return connect ? connect(host, port) : TfrmMain::CanConnect(host, port);
    }
    // The same address as the fixture puts into the settings, so that an untouched OK is no move.
    TSvrInfo main { "127.0.0.1", 4321 };
    int applied = 0;
    int resets = 0;
    int countsApplied = 0;
    std::vector<std::string> moves;
    std::function<void()> onReset;
    std::function<void()> onMove;
    std::function<bool(const std::string&, int)> connect;
};

// The settings that differ between two snapshots, as the second has them.
std::vector<std::string> Changed(
    const std::vector<std::string>& before, const std::vector<std::string>& after) {
    std::vector<std::string> out;
    // Entries are compared by position, so both snapshots must list the settings in the same
    // order.
    for (size_t i = 0; i < after.size(); ++i) {
        if (i >= before.size() || before[i] != after[i]) {
            out.push_back(after[i]);
        }
    }
    return out;
}

class GuiOptionTest : public ::testing::Test {
protected:
    GuiOptionTest() {
        // Fills every setting first and then the few that the tests rely on, which would otherwise
        // be overwritten.
        SetEverySetting(*config_);
        config_->Server = { "127.0.0.1", 4321 };
        config_->LastFolder = home_ + "/last";
    }

    std::unique_ptr<TfrmOption> open() {
        auto dialog = std::make_unique<TfrmOption>(nullptr, *config_, session_);
        // Answers at once, since a real box would wait for a user. The text is kept as
        // "caption|text" for comparison.
        dialog->MessageBox = [this](const QString& text, const QString& caption, unsigned) {
            boxes_.push_back((caption + "|" + text).toStdString());
            return IDOK;
        };
        dialog->BrowseFolder = [this](const QString& title, const QString& start) {
            asked_.push_back((title + "|" + start).toStdString());
            // Empty stands for a cancelled picker.
            return folder_;
        };
        dialog->RunFileDialog = [this](QFileDialog& od) {
            // The dialog arrives fully set up but is not shown; its title, filters, default suffix
            // and start folder are noted as one string.
            asked_.push_back((od.windowTitle() + "|" + od.nameFilters().join(";") + "|"
                + od.defaultSuffix() + "|" + od.directory().absolutePath())
                                 .toStdString());
            return file_;
        };
        return dialog;
    }

    // Makes a small file in the home folder and returns its path. Only with the flag does it get
    // the right to be executed, which the check of the diff program depends on.
    std::string file(const std::string& name, bool executable = false) {
        const std::string path = home_ + "/" + name;
        EXPECT_TRUE(WriteFileBytes(path, "RIFF"));
        if (executable) {
            QFile::setPermissions(QString::fromStdString(path),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return path;
    }

    // The order of the members matters: the folder comes first, then the environment that points
    // into it, then the settings, whose paths are worked out from both. They are torn down in
    // reverse.
    TempDir root_;
    const std::string home_ = root_.path();
    ScopedEnv homeEnv_ { "HOME", home_ };
    ScopedEnv dataEnv_ { "XDG_DATA_HOME", home_ + "/data" };
    ScopedEnv configEnv_ { "XDG_CONFIG_HOME", home_ + "/cfg" };
    // A program folder with a blank, quotes and a dollar in its name.
    const std::string prog_ = home_ + "/my \"prog\" $x";
    std::unique_ptr<TClientConfig> config_ = std::make_unique<TClientConfig>(
        std::make_unique<TConfFiles>(prog_), std::make_shared<plat::MemorySecretStore>());
    FakeSession session_;
    std::vector<std::string> boxes_;
    std::vector<std::string> asked_;
    QString folder_;
    QString file_;
};

TEST_F(GuiOptionTest, OpensWithSixPagesAndTheFirstShown) {
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), "Option");
    // 476 x 424, wider only by what a wider face than the form's needs (the next test).
    EXPECT_EQ(dialog->height(), 424);
    EXPECT_GE(dialog->width(), 476);
    // The space beside the pages stays at 120, so extra width goes to the pages and not to the
    // list.
    EXPECT_EQ(dialog->width() - dialog->nbcOption->width(), 476 - 356);
    ASSERT_EQ(dialog->lvOption->count(), 6);
    const char* names[]
        = { "General", "Alerts", "Project Log", "Gantt Chart", "Repository", "Connect" };
    // Choosing a row must change both the title and the page, so the rows and the pages have to be
    // in the same order.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(dialog->lvOption->item(i)->text(), names[i]);
        dialog->lvOption->setCurrentRow(i);
        EXPECT_EQ(dialog->lbTitle->text(), names[i]);
        EXPECT_EQ(dialog->nbcOption->currentIndex(), i);
    }
    EXPECT_TRUE(dialog->edtMsgLogPath->isReadOnly());
    EXPECT_TRUE(dialog->edtDiffApp->isReadOnly());
    EXPECT_FALSE(dialog->lvSvrList->isVisible());
}

TEST_F(GuiOptionTest, OkUntouchedGivesEveryShownSettingBackUnderTheMinuteRules) {
    // None of these comes back unchanged. 930 s is 15.5 minutes and rounds to 16, or 960 s; 870 s
    // is 14.5 and rounds to 14, or 840 s; 7200 s is 120 minutes, which the box caps at 60, or 3600
    // s.
    config_->SysAway = 930;
    config_->FavouriteAlertTime = 870;
    config_->ChkRepoDirTime = 7200;
    const auto before = Settings(*config_);
    auto dialog = open();
    EXPECT_EQ(dialog->seAwayTime->value(), 16);
    EXPECT_EQ(dialog->seFavouriteInterval->value(), 14);
    EXPECT_EQ(dialog->seRepoDirCheck->value(), 60);
    dialog->btnOkClick();

    EXPECT_EQ(Changed(before, Settings(*config_)),
        (std::vector<std::string> {
            "SYS_AWAY=960", "CHK_REPO_DIR_TIME=3600", "FAVOURITE_ALERT_TIME=840" }));
    EXPECT_EQ(config_->Server.Host, "127.0.0.1");
    EXPECT_EQ(config_->Server.Port, 4321);
    EXPECT_EQ(config_->LastFolder, home_ + "/last");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The Gantt options are applied and the counter reset on every OK, changed or not; the server
    // is moved only for a new address.
    EXPECT_EQ(session_.applied, 1);
    EXPECT_EQ(session_.resets, 1);
    EXPECT_TRUE(session_.moves.empty());
    EXPECT_TRUE(boxes_.empty());
    // The settings reach their file only when the program ends.
    EXPECT_FALSE(PathExists(config_->ConfFiles->GetClientConfigPath()));
}

TEST_F(GuiOptionTest, MinuteBoxesShowTheRoundedValueWithinTheirRange) {
    struct Case {
        int32_t stored;
        int shown;
        int32_t saved;
    };
    // The idle time's box allows 1-60 minutes.
    const Case cases[] = {
        { 930, 16, 960 },
        { 870, 14, 840 },
        { 900, 15, 900 },
        { 7200, 60, 3600 },
        { 20, 1, 60 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        config_->SysAway = c.stored;
        auto dialog = open();
        EXPECT_EQ(dialog->seAwayTime->value(), c.shown);
        dialog->btnOkClick();
        EXPECT_EQ(config_->SysAway, c.saved);
    }
}

TEST_F(GuiOptionTest, EachControlChangesOnlyItsOwnSetting) {
    // Whole minutes within the range, here 20, 30 and 10, so that a box nobody touched writes back
    // the same value and does not turn up as a change.
    config_->SysAway = 1200;
    config_->FavouriteAlertTime = 1800;
    config_->ChkRepoDirTime = 600;
    // The ending is in capitals on purpose: the check for sound files has to ignore case.
    const std::string wav = file("ding.WAV");
    const std::string diff = file("differ", true);
    const std::string chosen = home_ + "/picked";
    struct Case {
        const char* name;
        std::function<void(TfrmOption&)> change;
        std::vector<std::string> changed;
    };
    // Each entry gives one action and the settings it may change. Toggled boxes are expected at 1,
    // so the starting settings must have them off. Chosen folders gain a closing slash. The server
    // and the autostart box expect no change in the list, because they are kept elsewhere and
    // checked separately below.
    const Case cases[] = {
        { "away", [](TfrmOption& d) { d.seAwayTime->setValue(7); }, { "SYS_AWAY=420" } },
        { "save log", [](TfrmOption& d) { d.chkSaveMsgLog->toggle(); }, { "SAVE_MSG_LOG=1" } },
        { "log folder", [](TfrmOption& d) { d.btnMsgLogPathClick(); },
            { "MSG_LOG_PATH=" + chosen + "/" } },
        { "received folder", [](TfrmOption& d) { d.btnTransFilePathClick(); },
            { "TRANS_FILE_PATH=" + chosen + "/" } },
        { "favourite alert", [](TfrmOption& d) { d.chkFavouriteAlert->toggle(); },
            { "FAVOURITE_ALERT=1" } },
        { "interval", [](TfrmOption& d) { d.seFavouriteInterval->setValue(45); },
            { "FAVOURITE_ALERT_TIME=2700" } },
        { "top count", [](TfrmOption& d) { d.seMyTasksCount->setValue(9); }, { "MY_TASK_CNT=9" } },
        { "message alert", [](TfrmOption& d) { d.chkMsgAlert->toggle(); }, { "MSG_ALERT=1" } },
        { "message sound", [](TfrmOption& d) { d.chkMsgSnd->toggle(); }, { "MSG_SND=1" } },
        { "suspend", [](TfrmOption& d) { d.chkSuspendMsgSnd->toggle(); }, { "SUSPEND_MSG_SND=1" } },
        { "message file", [](TfrmOption& d) { d.btnBrowseMsgSndClick(); },
            { "MSG_SND_FILE=" + wav } },
        { "alarm", [](TfrmOption& d) { d.chkMemoAlarm->toggle(); }, { "ARM_SND=1" } },
        { "alarm file", [](TfrmOption& d) { d.btnBrowseAlarmSndClick(); },
            { "ARM_SND_FILE=" + wav } },
        { "rules", [](TfrmOption& d) { d.btnResetDefaultRulesClick(); }, { "LOG_RULE=0123" } },
        { "gantt name", [](TfrmOption& d) { d.chkGantShowName->toggle(); }, { "GANT_NAME=1" } },
        { "gantt today", [](TfrmOption& d) { d.chkGantShowToday->toggle(); }, { "GANT_TODAY=1" } },
        { "gantt colour", [](TfrmOption& d) { d.chkGantColorBar->toggle(); }, { "GANT_COLOR=1" } },
        { "gantt save", [](TfrmOption& d) { d.chkGantAutoSave->toggle(); }, { "GANT_SAVE=1" } },
        { "gantt every", [](TfrmOption& d) { d.seGantAutoSave->setValue(30); },
            { "GANT_SAVE_TIME=30" } },
        { "diff", [](TfrmOption& d) { d.btnBrowseDiffAppClick(); }, { "DIFF_APP=" + diff } },
        { "recycle", [](TfrmOption& d) { d.chkBackRepoFile->toggle(); }, { "BACK_REPO_FILE=1" } },
        { "dir check", [](TfrmOption& d) { d.chkRepoDir->toggle(); }, { "CHK_REPO_DIR=1" } },
        { "dir every", [](TfrmOption& d) { d.seRepoDirCheck->setValue(5); },
            { "CHK_REPO_DIR_TIME=300" } },
        { "transfers", [](TfrmOption& d) { d.seRepoTransferCount->setValue(7); },
            { "REPO_TRANS_COUNT=7" } },
        { "server", [](TfrmOption& d) { d.leServer->setText("other"); }, {} },
        { "auto run", [](TfrmOption& d) { d.chkAutoRun->toggle(); }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // OK has changed the settings in the case before, so they are all put back first.
        SetEverySetting(*config_);
        config_->SysAway = 1200;
        config_->FavouriteAlertTime = 1800;
        config_->ChkRepoDirTime = 600;
        config_->Server = { "127.0.0.1", 4321 };
        // The case with another server also moved the fake session, which has to match the
        // settings again.
        session_.main = config_->Server;
        const auto before = Settings(*config_);
        folder_ = QString::fromStdString(chosen);
        // One picker serves both the sounds and the diff program, and each refuses the other's
        // file.
        file_ = QString::fromStdString(c.name == std::string("diff") ? diff : wav);
        auto dialog = open();
        c.change(*dialog);
        dialog->btnOkClick();
        EXPECT_EQ(Changed(before, Settings(*config_)), c.changed);
        const bool server = c.name == std::string("server");
        EXPECT_EQ(config_->Server.Host, server ? "other" : "127.0.0.1");
        EXPECT_EQ(config_->Server.Port, 4321);
        EXPECT_EQ(plat::AutostartEntry("Vantorelle").Exists(), c.name == std::string("auto run"));
        // The entry lies on disk and would be taken as checked by the next dialog.
        plat::AutostartEntry("Vantorelle").Remove();
        EXPECT_TRUE(boxes_.empty()) << testing::PrintToString(boxes_);
    }
}

TEST_F(GuiOptionTest, CancelStoresNothing) {
    const auto before = Settings(*config_);
    auto dialog = open();
    // One change of each kind: a number, a tick, the rule list, the server and the autostart box.
    // The files checked below must not even have been created.
    dialog->seAwayTime->setValue(3);
    dialog->chkGantShowName->toggle();
    dialog->btnResetDefaultRulesClick();
    dialog->leServer->setText("elsewhere");
    dialog->chkAutoRun->toggle();
    dialog->btnCancel->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(Settings(*config_), before);
    EXPECT_EQ(config_->Server.Host, "127.0.0.1");
    EXPECT_EQ(session_.applied + session_.resets, 0);
    EXPECT_TRUE(session_.moves.empty());
    EXPECT_FALSE(PathExists(config_->ConfFiles->GetConnectPath()));
    EXPECT_FALSE(PathExists(config_->ConfFiles->GetUserServersPath()));
    EXPECT_FALSE(plat::AutostartEntry("Vantorelle").Exists());
}

TEST_F(GuiOptionTest, TheCheckCounterIsResetRightAfterTheFavouriteValues) {
    auto dialog = open();
    dialog->seFavouriteInterval->setValue(20);
    dialog->seMyTasksCount->setValue(3);
    dialog->chkMsgAlert->toggle();
    std::string seen;
    // Reads the settings while OK is still at work. The interval of 20 minutes is there as 1200
    // and the count as 3, since the reset counter has to start from the new values.
    session_.onReset = [&] {
        seen = std::to_string(config_->FavouriteAlertTime) + " "
            + std::to_string(config_->MyTaskCnt) + " " + std::to_string(config_->MsgAlert);
    };
    dialog->btnOkClick();
    EXPECT_EQ(seen, "1200 3 0"); // the conversation alert not stored yet
    EXPECT_TRUE(config_->MsgAlert);
    // The main window's list follows the new count at once, and only when it changed.
    EXPECT_EQ(session_.countsApplied, 1);
    open()->btnOkClick();
    EXPECT_EQ(session_.countsApplied, 1);
}

TEST_F(GuiOptionTest, EveryControlStandsInsideItsBox) {
    auto dialog = open();
    const QList<QGroupBox*> boxes = dialog->findChildren<QGroupBox*>();
    ASSERT_FALSE(boxes.isEmpty());
    for (const QGroupBox* box : boxes) {
        // Only direct children are measured, because a widget's geometry is relative to its parent
        // and deeper ones would be compared with the wrong box.
        for (const QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Keeps 8 pixels free at the right edge. The right of a rectangle is its last pixel,
            // hence the minus one: in a box 340 wide a child may reach 331.
            EXPECT_LE(child->geometry().right() + 8, box->width() - 1)
                << box->title().toStdString() << ": " << child->metaObject()->className() << " "
                << child->property("text").toString().toStdString();
        }
    }
    EXPECT_LE(dialog->nbcOption->geometry().right(), dialog->btnCancel->geometry().right());
}

TEST_F(GuiOptionTest, LogRuleButtons) {
    // Each digit is the index of a rule in the combo box, and the order of the digits is the order
    // of the rows: 2, 0 and 1 give the three rows below.
    config_->LogRule = "201";
    auto dialog = open();
    QTreeWidget* list = dialog->lvLogSelRules;
    auto rows = [list] {
        std::vector<std::string> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            out.push_back((list->topLevelItem(i)->text(0) + " " + list->topLevelItem(i)->text(1))
                              .toStdString());
        }
        return out;
    };
    EXPECT_EQ(dialog->cmbLogSelRules->count(), 4);
    EXPECT_EQ(dialog->cmbLogSelRules->currentIndex(), -1);
    EXPECT_EQ(rows(),
        (std::vector<std::string> {
            "#1 Unread Log", "#2 Active Reading Log (Session)", "#3 Unread Reply Log of my Log" }));

    // Each of these three calls is refused with a message of its own and leaves the list as it
    // was.
    dialog->btnAddLogSelRuleClick(); // nothing chosen
    dialog->cmbLogSelRules->setCurrentIndex(0);
    dialog->btnAddLogSelRuleClick(); // already there
    dialog->btnDelLogSelRuleClick(); // nothing selected
    EXPECT_EQ(boxes_,
        (std::vector<std::string> { "Error|Please Select a Rule",
            "Error|You already have a same Rule", "Error|Please Select a Rule" }));
    EXPECT_EQ(list->topLevelItemCount(), 3);

    list->setCurrentItem(list->topLevelItem(0));
    // The remaining rows are numbered afresh, so the numbers always state the position and not the
    // rule.
    dialog->btnDelLogSelRuleClick();
    EXPECT_EQ(rows(),
        (std::vector<std::string> {
            "#1 Active Reading Log (Session)", "#2 Unread Reply Log of my Log" }));

    dialog->cmbLogSelRules->setCurrentIndex(3);
    dialog->btnAddLogSelRuleClick();
    // The added rule 3 stands last, making 013. Two moves up turn that into 301, and a third
    // changes nothing.
    list->setCurrentItem(list->topLevelItem(2));
    dialog->btnUpLogSelRuleClick();
    dialog->btnUpLogSelRuleClick();
    dialog->btnUpLogSelRuleClick(); // the first stays first
    EXPECT_EQ(rows(),
        (std::vector<std::string> { "#1 Last Read Log", "#2 Active Reading Log (Session)",
            "#3 Unread Reply Log of my Log" }));
    // The selection moves along with the row, which is what lets the button be pressed repeatedly.
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    // Rule 3 goes one place down, which gives the 031 that OK stores.
    dialog->btnDownLogSelRuleClick();
    list->setCurrentItem(list->topLevelItem(2));
    dialog->btnDownLogSelRuleClick(); // the last stays last
    dialog->btnOkClick();
    EXPECT_EQ(config_->LogRule, "031");
}

TEST_F(GuiOptionTest, ADamagedRuleKeepsANamelessRowAndIsWrittenBack) {
    // Three characters make three rows. Only rules 0 to 3 have names, so the last two rows stay
    // without one, yet keep their place and number.
    config_->LogRule = "3x9";
    auto dialog = open();
    QTreeWidget* list = dialog->lvLogSelRules;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Last Read Log");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "#2");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "");
    dialog->btnOkClick();
    EXPECT_EQ(config_->LogRule, "349"); // a letter reads as rule 4
}

TEST_F(GuiOptionTest, FolderPickersStartAtTheLastFolderAndRememberTheChoice) {
    // Folders that are there: a last folder that is gone is offered as the home folder.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home_ + "/last")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home_ + "/recv")));
    auto dialog = open();
    // An empty answer leaves both the box and the last folder alone.
    folder_.clear(); // cancelled
    dialog->btnMsgLogPathClick();
    EXPECT_EQ(dialog->edtMsgLogPath->text().toStdString(), "/logs/msg/");
    EXPECT_EQ(config_->LastFolder, home_ + "/last");

    folder_ = QString::fromStdString(home_ + "/recv");
    dialog->btnTransFilePathClick();
    EXPECT_EQ(dialog->edtFileTransPath->text().toStdString(), home_ + "/recv/");
    // The last folder changes as soon as a folder is taken, before OK.
    EXPECT_EQ(config_->LastFolder, home_ + "/recv");
    // A name of 260 characters is refused with a message, and the box keeps its path.
    folder_ = QString::fromStdString(home_ + "/" + std::string(260, 'f'));
    dialog->btnMsgLogPathClick(); // too long to be kept
    EXPECT_EQ(dialog->edtMsgLogPath->text().toStdString(), "/logs/msg/");
    // The third picker starts in the folder that the second one chose.
    EXPECT_EQ(asked_,
        (std::vector<std::string> { "Find Directory|" + home_ + "/last",
            "Find Directory|" + home_ + "/last", "Find Directory|" + home_ + "/recv" }));
    EXPECT_EQ(boxes_,
        (std::vector<std::string> { "Error|It may be deleted or may not be a valid file" }));
}

TEST_F(GuiOptionTest, SoundAndProgramFilesAreCheckedBeforeTheyAreTaken) {
    const std::string bad = "Error|It may be deleted or may not be a valid file";
    const std::string wav = file("a.wav");
    const std::string mp3 = file("a.mp3");
    const std::string plain = file("notes");
    const std::string tool = file("tool", true);
    // The sound dialog starts in the folder of the box's file.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home_ + "/snd")));
    config_->MsgSndFile = home_ + "/snd/now.wav";
    struct Case {
        const char* name;
        std::string chosen;
        bool diff;
        bool taken;
    };
    // A sound must exist and end in wav; a program must exist and be executable. The empty path
    // stands for a cancelled picker.
    const Case cases[] = {
        { "wave", wav, false, true },
        { "other kind", mp3, false, false },
        { "missing", home_ + "/gone.wav", false, false },
        { "cancelled", "", false, false },
        { "program", tool, true, true },
        { "not executable", plain, true, false },
        { "missing program", home_ + "/gone", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.clear();
        asked_.clear();
        // A fresh dialog for each case, and none is ended with OK, so every case starts from the
        // same settings.
        auto dialog = open();
        QLineEdit* box = c.diff ? dialog->edtDiffApp : dialog->edtMsgSnd;
        const QString was = box->text();
        file_ = QString::fromStdString(c.chosen);
        if (c.diff) {
            dialog->btnBrowseDiffAppClick();
        } else {
            dialog->btnBrowseMsgSndClick();
        }
        EXPECT_EQ(box->text().toStdString(), c.taken ? c.chosen : was.toStdString());
        // Cancelling takes nothing but is no mistake either, so it must not bring up a message.
        const bool refused = !c.taken && !c.chosen.empty();
        EXPECT_EQ(boxes_, refused ? std::vector<std::string> { bad } : std::vector<std::string> {});
        // Has to hold before the first entry is read.
        ASSERT_EQ(asked_.size(), 1u);
        // The parts are title, filters, default suffix and start folder. The program picker has no
        // suffix, which leaves two bars side by side.
        EXPECT_EQ(asked_[0],
            c.diff ? "Select diff application|Programs (*)||/usr/bin"
                   : "Browse for sound|Sounds (*.wav)|wav|" + home_ + "/snd");
    }
}

TEST_F(GuiOptionTest, PlayingAMissingSoundTellsSo) {
    auto dialog = open();
    dialog->btnPlayMsgSndClick(); // "/snd/a.wav" does not exist
    // This file exists but has the wrong ending, so existence alone is not enough to play it.
    dialog->edtAlarmSnd->setText(QString::fromStdString(file("alarm.txt")));
    dialog->btnPlayAlarmSndClick();
    EXPECT_EQ(boxes_,
        (std::vector<std::string> { "Error|It may be deleted or may not be a valid file",
            "Error|It may be deleted or may not be a valid file" }));
}

TEST_F(GuiOptionTest, TheAutostartEntryComesAndGoesOnlyOnAChange) {
    plat::AutostartEntry entry("Vantorelle");
    {
        // Each block opens its own dialog, because the box takes its state from the disk at
        // opening. The entry a block leaves behind is where the next one starts.
        auto dialog = open();
        EXPECT_TRUE(dialog->chkAutoRun->isEnabled());
        EXPECT_FALSE(dialog->chkAutoRun->isChecked());
        dialog->chkAutoRun->setChecked(true);
        dialog->btnOkClick();
    }
    // The Exec line is escaped twice: quotes and dollars get a backslash within the quoted
    // argument, and that backslash is doubled by the rule for strings in desktop files. A quote in
    // the path therefore stands in the file behind two backslashes.
    ASSERT_TRUE(entry.Exists());
    // The launcher's path comes back whole from the Exec line, blanks, quotes and "$" too.
    EXPECT_EQ(ReadFileBytes(entry.Path()),
        "[Desktop Entry]\nType=Application\nName=Vantorelle\nExec=\"" + home_
            + "/my \\\\\"prog\\\\\" \\\\$x/Vantorelle\"\n");

    // The box goes by whether the file exists and not by its content. Overwritten text shows
    // whether OK writes the entry again although the box was not changed.
    ASSERT_TRUE(WriteFileBytes(entry.Path(), "kept by hand"));
    {
        auto dialog = open();
        EXPECT_TRUE(dialog->chkAutoRun->isChecked());
        dialog->btnOkClick();
    }
    EXPECT_EQ(ReadFileBytes(entry.Path()), "kept by hand");
    {
        auto dialog = open();
        dialog->chkAutoRun->setChecked(false);
        dialog->btnOkClick();
    }
    EXPECT_FALSE(entry.Exists());
    {
        // Unchecked at opening: an entry that appears meanwhile is not the dialog's to remove.
        auto dialog = open();
        // The box was unchecked at opening and still is, so OK has nothing to do here even though
        // it finds an entry.
        ASSERT_TRUE(entry.Write("/opt/other"));
        dialog->btnOkClick();
        EXPECT_TRUE(entry.Exists());
    }
}

TEST_F(GuiOptionTest, AnAutostartFolderThatCannotBeMadeLeavesTheBoxDisabled) {
    // A plain file now stands where the configuration folder should be, so no folder for the entry
    // can be created below it.
    ASSERT_TRUE(WriteFileBytes(home_ + "/cfg", "a file where the folder would go"));
    auto dialog = open();
    EXPECT_FALSE(dialog->chkAutoRun->isEnabled());
    // Code can tick a box that is disabled for the user, so OK must not act on the tick alone.
    dialog->chkAutoRun->setChecked(true);
    dialog->btnOkClick();
    EXPECT_FALSE(plat::AutostartEntry("Vantorelle").Exists());
}

TEST_F(GuiOptionTest, TheServerHistoryDropsDownAndFillsTheBoxes) {
    const TConfFiles& files = *config_->ConfFiles;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(files.GetAppConfDir())));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(files.GetUserConfDir())));
    // Two lists with one server in common: the user's entries come first and the repeated one is
    // dropped, which leaves three. The lines end in CR and LF, and neither may end up in an entry.
    ASSERT_TRUE(WriteFileBytes(files.GetUserServersPath(), "mine:2000\r\nshared:3000\r\n"));
    ASSERT_TRUE(WriteFileBytes(files.GetAppServersPath(), "shared:3000\r\nsite:word\r\n"));
    auto dialog = open();
    dialog->show();
    ASSERT_EQ(dialog->lvSvrList->count(), 3);
    EXPECT_EQ(dialog->lvSvrList->item(2)->text(), "site:word");

    // The list belongs to the Connect page and can only be visible while that page is shown.
    dialog->lvOption->setCurrentRow(5);
    dialog->btnSvrSelClick();
    EXPECT_TRUE(dialog->lvSvrList->isVisible());
    EXPECT_EQ(dialog->lvSvrList->geometry().right(), dialog->btnSvrSel->geometry().right());
    // The bottom of a rectangle is its last pixel, so one more is the first row below the box, and
    // 3 pixels of gap follow.
    EXPECT_EQ(dialog->lvSvrList->y(), dialog->leServer->geometry().bottom() + 1 + 3);
    // The same button opens the list and closes it again.
    dialog->btnSvrSelClick();
    EXPECT_FALSE(dialog->lvSvrList->isVisible());

    dialog->btnSvrSelClick();
    dialog->lvSvrList->setCurrentRow(2);
    dialog->PickHistoryServer();
    EXPECT_EQ(dialog->leServer->text(), "site");
    EXPECT_EQ(dialog->sePort->value(), 10101); // no number after ':'
    EXPECT_FALSE(dialog->lvSvrList->isVisible());
}

TEST_F(GuiOptionTest, SavingTheServerSignsOutFirstOnlyWhenItChanged) {
    const TConfFiles& files = *config_->ConfFiles;
    {
        // An OK without changes still writes the connect file and the history; it only spares the
        // session the move.
        auto dialog = open();
        dialog->btnOkClick();
    }
    EXPECT_TRUE(session_.moves.empty());
    TSvrInfo saved;
    files.LoadConnectInfo(saved);
    EXPECT_EQ(saved.Host + ":" + std::to_string(saved.Port), "127.0.0.1:4321");
    EXPECT_EQ(ReadFileBytes(files.GetUserServersPath()), "127.0.0.1:4321\n");

    std::string connectAtSignOut;
    // Looks at the file and the settings at the moment of the move. Both still say 4321, so the
    // session is signed out under the old address before the new one is stored.
    session_.onMove = [&] {
        TSvrInfo at;
        files.LoadConnectInfo(at);
        connectAtSignOut = std::to_string(at.Port) + " " + std::to_string(config_->Server.Port);
    };
    {
        auto dialog = open();
        dialog->sePort->setValue(4322);
        dialog->btnOkClick();
    }
    EXPECT_EQ(session_.moves, (std::vector<std::string> { "127.0.0.1:4322" }));
    EXPECT_EQ(connectAtSignOut, "4321 4321");
    files.LoadConnectInfo(saved);
    EXPECT_EQ(saved.Port, 4322);
    EXPECT_EQ(config_->Server.Port, 4322);
    // The newest server goes to the top and the earlier one stays below it.
    EXPECT_EQ(ReadFileBytes(files.GetUserServersPath()), "127.0.0.1:4322\n127.0.0.1:4321\n");
}

TEST_F(GuiOptionTest, ConnectTestTellsWhetherTheServerAnswers) {
    // One port that answers and one that refuses. The fake session has no connect function here,
    // so real connections are attempted.
    peer::TestPeer server;
    peer::RefusingPort refusing;
    struct Case {
        int port;
        std::string box;
    };
    const Case cases[] = {
        { server.Port(), "Success Connect|Success connecting Server" },
        { refusing.Port(),
            "Connect Fail|Can not connect Server (127.0.0.1:" + std::to_string(refusing.Port())
                + ")" },
    };
    auto dialog = open();
    dialog->show();
    for (const Case& c : cases) {
        boxes_.clear();
        // The test must use the port in the box and not the stored one.
        dialog->sePort->setValue(c.port);
        dialog->btnConnTestClick();
        EXPECT_EQ(boxes_, std::vector<std::string> { c.box });
        // The button is disabled during the attempt and has to come back after failure as well as
        // success.
        EXPECT_TRUE(dialog->btnConnTest->isEnabled());
    }
    EXPECT_FALSE(PathExists(config_->ConfFiles->GetConnectPath())); // nothing stored before OK
}

TEST_F(GuiOptionTest, ConnectTestKeepsTheWindowWorking) {
    // The test answers only once the GUI thread has run a timer of its own.
    std::atomic<bool> ticked { false };
    session_.connect = [&](const std::string&, int) {
        // The time limit keeps the test from hanging. If the attempt held up the GUI thread, the
        // timer could not fire, the wait would run out and the result would be the failure box.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ticked && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ticked.load();
    };
    auto dialog = open();
    dialog->show();
    bool disabledMeanwhile = false;
    // Fires from the dialog's event handling while the attempt is still waiting, so it sees the
    // button in its disabled state and then lets the attempt succeed.
    QTimer::singleShot(10, [&] {
        disabledMeanwhile = !dialog->btnConnTest->isEnabled();
        ticked = true;
    });
    dialog->btnConnTestClick();
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_EQ(boxes_, std::vector<std::string> { "Success Connect|Success connecting Server" });
}

// The dialog over a real main window, signed in to the peer.
class GuiOptionMainTest : public ::testing::Test {
protected:
    GuiOptionMainTest() {
        // The peer's address must be on disk before the main window is made, so that the window
        // takes its server from there.
        TConfFiles files;
        QDir().mkpath(QString::fromStdString(files.GetUserConfDir()));
        files.SaveConnectInfo(server_.Host(), server_.Port());
        peer::InstallSampleOrganisation(server_, EncodeString("alice"));
        window_ = std::make_unique<TfrmMain>(&controllers_, QRect(0, 0, 1280, 1024), secrets_);
        // Answers every box at once, since nobody is there to press a button.
        window_->MessageBox = [](const QString&, const QString&, unsigned) { return 1; };
        window_->MainSock()->SetTimeouts(2000, 2000);
        window_->AddDetailView(detail_);
    }
    void signIn() {
        window_->etID->setText(QStringLiteral("alice"));
        window_->etPW->setText(QStringLiteral("pw"));
        window_->btnLoginClick();
        // The tests take state 3 as signed in and state 1 as signed out.
        ASSERT_EQ(window_->MainSock()->State(), 3);
    }

    // Counts the two calls that tell a sign-out and a stored option page apart.
    struct Controllers : StubMainWindowControllers {
        void CloseConversations() override { ++closed; }
        void ResetCheckCounter() override { ++resets; }
        int closed = 0;
        int resets = 0;
    };

    // The environment is set before anything reads a path. The window is declared last and so
    // destroyed first, while the peer and the controllers it uses still exist.
    TempDir home_;
    ScopedEnv dataHome_ { "XDG_DATA_HOME", home_.path() };
    ScopedEnv configHome_ { "XDG_CONFIG_HOME", home_.path() + "/cfg" };
    peer::TestPeer server_;
    std::shared_ptr<plat::MemorySecretStore> secrets_ = std::make_shared<plat::MemorySecretStore>();
    Controllers controllers_;
    // The main window releases it when it closes the view.
    FakeDetailView* detail_ = new FakeDetailView(2);
    std::unique_ptr<TfrmMain> window_;
};

TEST_F(GuiOptionMainTest, TheMenuItemOpensTheFirstPageModally) {
    std::string seen;
    // Triggering the menu item blocks until the dialog closes, so the step that reads and closes
    // it is queued beforehand.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfrmOption*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            seen = "no dialog";
            return;
        }
        seen = dialog->lbTitle->text().toStdString() + " "
            + std::to_string(dialog->nbcOption->currentIndex());
        dialog->btnCancel->click();
    });
    window_->mnOptions->trigger();
    EXPECT_EQ(seen, "General 0");
    // Cancelled, so the counter was not reset.
    EXPECT_EQ(controllers_.resets, 0);
}

TEST_F(GuiOptionMainTest, ShowOptionsOpensThePageAskedForAndGivesTheResult) {
    struct Case {
        int page;
        bool ok;
        std::string seen;
        int result;
    };
    const Case cases[] = {
        { 3, false, "Gantt Chart", mrCancel },
        { 4, true, "Repository", mrOk },
        { 5, false, "Connect", mrCancel },
    };
    FakeSession session;
    // With the same server as in the settings, the case that ends with OK causes no move.
    session.main = ClientConfig->Server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        std::string seen;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<TfrmOption*>(QApplication::activeModalWidget())) {
                seen = dialog->lbTitle->text().toStdString();
                (c.ok ? dialog->btnOk : dialog->btnCancel)->click();
            }
        });
        // The result tells the caller how the dialog was closed, mrOk or mrCancel.
        EXPECT_EQ(ShowOptions(window_.get(), c.page, session), c.result);
        EXPECT_EQ(seen, c.seen);
    }
    // Three dialogs, of which one was closed with OK.
    EXPECT_EQ(session.applied, 1);
}

// The Gantt tab's "Option" button of a project window the program makes: the Gantt page
// over that window.
TEST_F(GuiOptionMainTest, TheGanttOptionButtonOpensTheGanttPageOverItsWindow) {
    std::string copiedRights;
    TDetailFormFactory factory(MainDetailEnvironment(*window_, copiedRights));
    const std::unique_ptr<QWidget> project(factory.CreateDetailView(2)->Window());
    auto* detail = qobject_cast<TfrmDetail*>(project.get());
    ASSERT_TRUE(detail);
    // Stays as it is if the button opens nothing, which makes that failure readable.
    std::string seen = "no dialog";
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<TfrmOption*>(QApplication::activeModalWidget())) {
            // The parent decides which window the dialog lies over; it has to be the project
            // window and not the main one.
            seen = dialog->lbTitle->text().toStdString()
                + (dialog->parentWidget() == detail ? " over the window" : " elsewhere");
            dialog->btnCancel->click();
        }
    });
    detail->btnGanttOption->click();
    EXPECT_EQ(seen, "Gantt Chart over the window");
}

TEST_F(GuiOptionMainTest, OkKeepsTheSessionForTheSameServerAndSignsOutForANewPort) {
    signIn();
    TMainOptionSession session(*window_, &controllers_);
    const std::string servers = ClientConfig->ConfFiles->GetUserServersPath();
    const std::string connectCfg = ClientConfig->ConfFiles->GetConnectPath();
    // Removed so that its presence after OK proves that the dialog wrote it.
    QFile::remove(QString::fromStdString(connectCfg));
    // Counted from here, so that calls made up to the sign-in do not matter.
    const int closedBefore = controllers_.closed;
    {
        TfrmOption dialog(window_.get(), *ClientConfig, session);
        dialog.btnOkClick();
    }
    EXPECT_EQ(window_->MainSock()->State(), 3);
    EXPECT_EQ(controllers_.closed, closedBefore);
    EXPECT_EQ(controllers_.resets, 1);
    // The detail view hears of the new options exactly once, and of nothing else.
    EXPECT_EQ(detail_->calls, std::vector<std::string> { "options refresh" });
    EXPECT_TRUE(PathExists(servers));
    EXPECT_TRUE(PathExists(connectCfg));

    // Nothing answers on this port, so the window cannot end up signed in again and state 1 can be
    // checked.
    peer::RefusingPort other;
    {
        TfrmOption dialog(window_.get(), *ClientConfig, session);
        dialog.sePort->setValue(other.Port());
        dialog.btnOkClick();
    }
    EXPECT_EQ(window_->MainSock()->State(), 1);
    EXPECT_EQ(controllers_.closed, closedBefore + 1); // conversations closed, not only disabled
    // The new port has to arrive in three places: the socket, the settings in memory and the
    // connect file.
    EXPECT_EQ(window_->MainSock()->GetPort(), other.Port());
    EXPECT_EQ(ClientConfig->Server.Port, other.Port());
    TSvrInfo saved;
    ClientConfig->ConfFiles->LoadConnectInfo(saved);
    EXPECT_EQ(saved.Port, other.Port());
}

} // namespace
