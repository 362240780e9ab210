#pragma once

#include "client/detail/srcDetailFactory.h"
#include "client/mainwindow/srcClientMain.h"
#include "client/repository/srcRepoTabFactory.h"
#include "foundation/Unit_EncDec.h"
#include "foundation/srcConfFile.h"
#include "platform/core/SecretStore.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleHistory.h"
#include "tests/peer/SampleLogEdits.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A main window in a user-data folder of its own whose connection goes to the peer (as
// "Connect.cfg" names it), which serves the sample organisation. Boxes are recorded in
// boxes_ and answered with boxAnswer_.
class MainWindowFixture : public ::testing::Test {
protected:
    MainWindowFixture()
        : dataHome_("XDG_DATA_HOME", home_.path()) {
        TConfFiles files;
        QDir().mkpath(QString::fromStdString(files.GetUserConfDir()));
        files.SaveConnectInfo(server_.Host(), server_.Port());
        positionPath_ = files.GetPositionPath();
        clientPath_ = files.GetClientConfigPath();
        peer::InstallSampleOrganisation(server_, EncodeString("alice"));
    }

    std::unique_ptr<TfrmMain> makeWindow(TMainWindowControllers* controllers = nullptr) {
        auto window = std::make_unique<TfrmMain>(controllers, QRect(0, 0, 1280, 1024), secrets_);
        window->MessageBox = [this](const QString& text, const QString& caption, unsigned) {
            boxes_.push_back((caption + "|" + text).toStdString());
            return boxAnswer_;
        };
        // No delay of a busy machine reaches the limits; tests of a silent server set theirs.
        window->MainSock()->SetTimeouts(testsupport::kHangGuardMs, testsupport::kHangGuardMs);
        return window;
    }

    // The program's own detail windows, as the program composes them.
    void useProgramDetailWindows(TfrmMain& window) {
        TDetailEnvironment environment;
        environment.Host = &window;
        environment.Users = window.UserTree();
        environment.Picker = window.SelectUser();
        environment.Login = [w = &window] { return w->LoginIdentity(); };
        environment.CopiedTaskRights = &copiedRights_;
        environment.CopiedRepoRights = &window.CopiedRepoRights;
        window.SetDetailViewFactory(
            std::make_unique<TDetailFormFactory>(environment, CreateRepositoryTab));
    }

    // The sample projects with their containers, logs and history, as the stand-alone peer
    // serves them, their repository at the given port.
    void serveSampleProjects(int repoPort) {
        auto store = std::make_shared<peer::ProjectStore>();
        store_ = store;
        peer::InstallSampleContainerLookup(server_, store);
        peer::InstallSampleHistory(server_);
        peer::InstallSampleProjectLookup(server_, repoPort);
        auto logs = std::make_shared<peer::LogStore>();
        peer::InstallSampleLogs(server_, logs);
        peer::InstallSampleLogEdits(server_, logs);
        peer::InstallSampleProjectInfo(server_, store, {}, logs);
    }

    // Typed into the main window's box and sent with Enter, as a person does.
    static void typeAddress(TfrmMain& window, const QString& address) {
        QApplication::setActiveWindow(&window);
        QTest::mouseClick(window.cbAddress->lineEdit(), Qt::LeftButton);
        window.cbAddress->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), address);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    void signIn(TfrmMain& window) {
        window.etID->setText(QStringLiteral("alice"));
        window.etPW->setText(QStringLiteral("pw"));
        window.btnLoginClick();
        ASSERT_EQ(window.MainSock()->State(), 3) << testing::PrintToString(boxes_);
    }

    testsupport::TempDir home_;
    testsupport::ScopedEnv dataHome_;
    // The desktop's protected storage, here in memory.
    std::shared_ptr<plat::MemorySecretStore> secrets_ = std::make_shared<plat::MemorySecretStore>();
    peer::TestPeer server_;
    // The containers the sample projects hold now, once served.
    std::shared_ptr<peer::ProjectStore> store_;
    std::string positionPath_;
    std::string clientPath_;
    std::vector<std::string> boxes_;
    int boxAnswer_ = 1;
    std::string copiedRights_;
};
