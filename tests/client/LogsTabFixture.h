/*
 * Gives the log tests a TTaskLogProcess that talks to a peer inside the test. LogsCtrl stands in
 * for the task tree and supplies the selected task, the server address and the search option.
 * LogsTabFixture sets up configuration, peer, connection and roles in that order, then builds
 * logs_ on top of them and takes it down first. LogChangesFixture goes on from there, selecting
 * the sample container and loading its first page.
 */
#pragma once

// The Logs tab on the loopback peer with the sample logs: a task-tree window with one
// selected container of Apollo, alice signed in, caches in the test's own folder.

#include "client/detail/srcPrjTaskLog.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcCtrl.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjData.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RecordingDetailRoles.h"
#include "tests/peer/PeerLogChanges.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// The task-tree window of the tests: one selected container of Apollo on the peer.
class LogsCtrl : public TfrmCtrl {
public:
    LogsCtrl() {
        service_.PrjNo = service_.MainPrjNo = peer::sample::ApolloPrjNo;
        task_.Rights = std::string(AllRights);
        task_.LastLogDate = 45392.5;
    }
    // Null until Select has been called, which is the state of a tree with nothing selected.
    TTaskBase* GetSelectedTask() override { return selected_ ? &task_ : nullptr; }
    void GetPrjSvrInfo(TSvrInfo& server) override { server = server_; }
    // The option is filled in from the start, but callers get null until a test sets applied_.
    const TSearchLogOption* AppliedLogOption() const override { return applied_ ? &logOption_ : nullptr; }

    // There is one task object: a second call renumbers it, and references from earlier calls then
    // see the new number.
    TTaskInfo& Select(int32_t taskNo) {
        task_.No = taskNo;
        selected_ = true;
        return task_;
    }
    TSvrInfo server_;
    TTaskInfo& Task() { return task_; }
    bool applied_ = false;
    TSearchLogOption logOption_ { "alice" };

private:
    // Declared before task_, which keeps a pointer to it, so it is built first and destroyed last.
    TPrjSvc service_;
    TTaskInfo task_ { &service_ };
    bool selected_ = false;
};

class LogsTabFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because Folder() and the lines below go through this global.
        ClientConfig = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->Server = { peer_.Host(), peer_.Port() };
        ClientConfig->LogRule = "2";
        ClientConfig->PrjRow = 10;
        // rfind with position 0 is a prefix test. It stops the set-up if the cache folder would
        // lie outside the temporary directory.
        ASSERT_EQ(Folder().rfind(dir_.path(), 0), 0u) << Folder();
        peer::InstallSampleLogs(peer_, store_);
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_, peer::sample::AliceNo, "alice"));
        // Filled in here because the address comes from the running peer; GetPrjSvrInfo hands it
        // on.
        ctrl_.server_ = { peer_.Host(), peer_.Port() };
        roles_.ctrlForm = &ctrl_;
        logs_ = std::make_unique<TTaskLogProcess>(roles_, &tools_, &body_);
    }
    // logs_ goes while the connection and configuration still exist. The global connection is then
    // cleared before main_ is destroyed with the fixture.
    void TearDown() override {
        logs_.reset();
        SetMainConnection(nullptr);
        ClientConfig.reset();
        OpenLog("", "");
    }

    int Requests(uint16_t sub) const {
        return static_cast<int>(nettest::RequestsOf(peer_, 8, sub, 0).size());
    }
    // The container's own folder, with 'T' and -1 where LogFolder passes 'L' and a log number.
    std::string Folder() const {
        return ClientConfig->GetCacheFolder(peer::sample::ApolloPrjNo, peer::sample::ApolloPrjNo, 'T', -1,
            peer::sample::LogsTaskNo);
    }
    std::string LogFolder(int32_t logNo) const {
        return ClientConfig->GetCacheFolder(peer::sample::ApolloPrjNo, peer::sample::ApolloPrjNo, 'L', logNo,
            peer::sample::LogsTaskNo);
    }
    // Position of the log among the rows now loaded, or -1 when it is not among them.
    int RowOf(int32_t logNo) const {
        const auto rows = logs_->Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->LogNo == logNo) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Declared first because the environment overrides below read its path while they are being
    // built.
    testsupport::TempDir dir_;
    // The caches go under the user-data folder, which must be the test's own.
    testsupport::ScopedEnv home_ { "HOME", dir_.path() };
    testsupport::ScopedEnv data_ { "XDG_DATA_HOME", dir_.path() + "/.local/share" };
    testsupport::ScopedEnv config_ { "XDG_CONFIG_HOME", dir_.path() + "/.config" };
    nettest::Watchdog watchdog_ { 90 };
    nettest::BoxAnswerer boxes_;
    peer::TestPeer peer_;
    std::shared_ptr<peer::LogStore> store_ = std::make_shared<peer::LogStore>();
    std::unique_ptr<TSockClient> main_;
    LogsCtrl ctrl_;
    RecordingDetailRoles roles_;
    QWidget tools_;
    QWidget body_;
    // Declared last, so it is also destroyed before the widgets and roles it was given.
    std::unique_ptr<TTaskLogProcess> logs_;
};

// The first page of the sample container, with the peer answering the changes of its logs.
class LogChangesFixture : public LogsTabFixture {
protected:
    void SetUp() override {
        LogsTabFixture::SetUp();
        peer::InstallLogChanges(peer_, store_);
        // Replaces the "2" of the base set-up before the first page is loaded.
        ClientConfig->LogRule = "9";
        task_ = &ctrl_.Select(peer::sample::LogsTaskNo);
        ASSERT_EQ(logs_->LoadPage(task_, 1, nullptr), 0);
    }

    // Points into ctrl_, so it stays valid for the whole test.
    TTaskInfo* task_ = nullptr;
};
