#pragma once

// A project window of the sample project "Apollo" against the test peer, signed in as
// alice, with a detail window of the test's choice; and the session it needs.

#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/srcClientSock.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"

#include <QApplication>
#include <QItemSelectionModel>

#include <memory>
#include <string>
#include <vector>

// The program's configuration, clipboard and main connection for alice, with the peer
// serving the sample organisation and Apollo; the connection is closed with the session.
class ApolloSession {
public:
    ApolloSession(peer::TestPeer& peer, const std::string& confDir, int repoPort) {
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(confDir), nullptr);
        ClientConfig->Server = { peer.Host(), peer.Port() };
        ClientConfig->CanChangeOwners = true;
        TaskClipBoard = std::make_unique<TTaskClipBoard>();
        peer::InstallSampleOrganisation(peer, {}, true);
        peer::InstallSampleProjectLookup(peer, repoPort);
        peer::InstallSampleProjectInfo(peer);
        connected_ = nettest::ConnectMain(main_, peer, peer::sample::AliceNo, "alice");
    }
    ~ApolloSession() {
        TaskClipBoard.reset();
        SetMainConnection(nullptr);
        ClientConfig.reset();
    }
    ApolloSession(const ApolloSession&) = delete;
    ApolloSession& operator=(const ApolloSession&) = delete;
    bool Connected() const { return connected_; }

private:
    std::unique_ptr<TSockClient> main_;
    bool connected_ = false;
};

template <class Detail> struct ApolloWindow {
    Detail detail;
    TfrmTaskControl form;

    ApolloWindow() {
        detail.ctrlForm = &form;
        form.SetDetailWindow(&detail);
        form.SetLoginIdentity({ peer::sample::AliceNo, true, {} });
    }
    // Shown, with Apollo's containers loaded (or those of another sample project).
    bool open(int height = 2000, int32_t prjNo = peer::sample::ApolloPrjNo) {
        form.resize(400, height);
        form.show();
        if (!form.OpenProject(prjNo, -1, 0)) {
            return false;
        }
        QApplication::processEvents();
        return true;
    }
    TTaskInfo& task(int32_t no) { return *form.FindFullNode(no)->Record(); }
    TTaskFullNode* node(int32_t no) { return form.FindFullNode(no); }
    TTaskViewNode* shown(int32_t no) {
        TTaskViewNode* found = nullptr;
        form.TreeProc->DisplayedTree().Tree().ForEach([&](TTaskViewNode* n) {
            if (n->Record() && n->Record()->No == no) {
                found = n;
            }
            return !found;
        });
        return found;
    }
    // The selection of those containers, the first current.
    void select(const std::vector<int32_t>& numbers) {
        QItemSelectionModel* selection = form.tvCtrlTasks->selectionModel();
        selection->clearSelection();
        for (int32_t no : numbers) {
            selection->select(form.TreeProc->DisplayedTree().IndexOf(shown(no)),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        if (!numbers.empty()) {
            selection->setCurrentIndex(form.TreeProc->DisplayedTree().IndexOf(shown(numbers[0])),
                QItemSelectionModel::NoUpdate);
        }
    }
    // Where the container shows in the displayed tree's viewport.
    QPoint pos(int32_t no) {
        const QModelIndex index = form.TreeProc->DisplayedTree().IndexOf(shown(no));
        form.tvCtrlTasks->scrollTo(index);
        return form.tvCtrlTasks->visualRect(index).center();
    }
};
